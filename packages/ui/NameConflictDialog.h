// "单位名称冲突": what a load does with a unit whose name in the package differs from the unit list's, and
// "非法数据包": the files a load or an import could not read, with a way to move them aside.
#pragma once

#include "packages/LoadDriver.h"

#include <QDialog>

#include <functional>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

namespace qs::api {
class TTask;
}

namespace qs::packages::ui {

class TfrmDataPackageConflict : public QDialog {
public:
    // The modal result of "终止".
    static constexpr int kAbort = 3;

    // The task whose unit-code audit "确定" applies, and the package's unit code and upper unit.
    TfrmDataPackageConflict(api::TTask* task, std::string userId, std::string upid, QWidget* parent = nullptr);
    ~TfrmDataPackageConflict() override;

    // The name "确定" accepted (trimmed).
    const std::string& FinalName() const noexcept { return m_name; }

    QLabel* Label1;
    QLabel* Label3;
    QComboBox* edtUsername;
    QRadioButton* rdbLoad;
    QRadioButton* rdbDrop;
    QCheckBox* CheckBox1;
    QPushButton* btnOk;
    QPushButton* Button1;

private:
    api::TTask* m_task;
    std::string m_userId, m_upid, m_name;
};

// The dialog's answer for one unit (the driver's name-conflict resolver): asks while ask is on, else
// follows the remembered choice; "终止" raises the silent load abort (an error without a message).
bool ResolveUnitNameConflict(api::ITask& task, api::IUserList& list, std::string& userId, int& choice,
                             bool& ask, const std::string& upid, const std::string& btype,
                             std::string& userName);
// Runs the dialog instead of exec() when set (tests drive it so).
std::function<void(TfrmDataPackageConflict&)>& NameConflictDialogRunner();

// A move of the listed files into a folder; an error it raises is shown and the dialog stays open.
using TMoveBadPackages = std::function<void(const std::string& folder)>;

class TfrmBadpackage : public QDialog {
public:
    TfrmBadpackage(std::vector<std::string> files, TMoveBadPackages move, QWidget* parent = nullptr);
    ~TfrmBadpackage() override;

    // "移动到...": asks for a folder and runs the move action (or moves the files there).
    void MoveTo();

    QPlainTextEdit* memBadPackages;
    QPushButton* btnMoveTo;
    QPushButton* btnClose;

private:
    std::vector<std::string> m_files;
    TMoveBadPackages m_move;
};

// Shows the files that could not be read; without a move action, "移动到..." moves the files themselves
// (a file that cannot be moved stays where it is).
void ShowBadPackages(const std::vector<std::string>& files, TMoveBadPackages move = {},
                     QWidget* parent = nullptr);
// Runs the dialog instead of exec() when set (tests drive it so).
std::function<void(TfrmBadpackage&)>& BadPackagesDialogRunner();

}  // namespace qs::packages::ui
