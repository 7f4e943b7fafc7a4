// The dialog "修改报表户代码": the current unit's new code and upper code, checked, confirmed and carried
// into every period (or the current one).
#pragma once

#include <QDialog>

#include <functional>
#include <string>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace qs::api {
class TTask;
}

namespace qs::units::ui {

class TFormModifyUserInfo : public QDialog {
public:
    // editOrgCode: "IDC", the organisation code completed from the selected text.
    TFormModifyUserInfo(api::TTask& task, std::function<std::string(const std::string&)> editOrgCode = {},
                        QWidget* parent = nullptr);

    // "确定": false keeps the dialog open (a check failed); closes it otherwise.
    bool Accept();
    // The change after "确定" with something changed: the danger question, then the data change.
    bool Changed() const { return m_changed; }

    QLineEdit* NewUpid() const { return m_newUpid; }
    QLineEdit* NewCode() const { return m_newCode; }
    QCheckBox* AllPeriods() const { return m_allPeriods; }
    QLabel* NameLabel() const { return m_name; }

private:
    void FillOrgCode();

    api::TTask& m_task;
    std::function<std::string(const std::string&)> m_editOrgCode;
    QLineEdit* m_newUpid = nullptr;
    QLineEdit* m_newCode = nullptr;
    QCheckBox* m_allPeriods = nullptr;
    QLabel* m_name = nullptr;
    QPushButton* m_idc = nullptr;
    bool m_changed = false;
};

// The dialog on the task's current unit; true when a change was made.
bool ModifyCurrentUnitCode(api::TTask& task, std::function<std::string(const std::string&)> editOrgCode = {});

}  // namespace qs::units::ui
