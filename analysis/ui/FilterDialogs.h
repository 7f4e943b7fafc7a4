// "过滤条件" (one named filter) and "过滤条件管理器" (all of them, in a checkable tree of groups; also the
// chooser that combines checked filters into one condition).
#pragma once

#include <QDialog>

#include <functional>
#include <memory>
#include <string>

#include "analysis/FilterManager.h"

class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace qs::api {
class TReport;
class TTask;
}  // namespace qs::api

namespace qs::analysis::ui {

// Runs a dialog of this file instead of exec() when set (tests drive nested dialogs so).
std::function<int(QDialog&)>& FilterDialogRunner();
int RunFilterDialog(QDialog& dialog);

// The formula editor the pick buttons open: a logical formula on the report under the caption.
using TConditionEditor =
    std::function<bool(api::TReport* report, const std::string& caption, std::string& formula)>;
TConditionEditor& ConditionEditor();

class TfrmFilterEditor : public QDialog {
public:
    TfrmFilterEditor(api::TTask& task, const TFilter2* filter, TFilterNameCheck nameCheck,
                     QWidget* parent = nullptr);
    // The pick button: the formula editor on the information report.
    void PickCondition();
    // "确定": true when the checks pass (the dialog then closes).
    bool TryAccept();
    TFilterInput Input() const;

    QLineEdit* nameEdit;
    QLineEdit* conditionEdit;
    QComboBox* reportBox;
    QLineEdit* groupEdit;

private:
    api::TTask& m_task;
    const TFilter2* m_filter;
    TFilterNameCheck m_nameCheck;
};

// The editor on a new filter (stored into filter) or an existing one; true on "确定".
bool NewFilterCondition(api::TTask& task, TFilter2& filter, const TFilterNameCheck& nameCheck,
                        QWidget* owner = nullptr);
bool EditFilterCondition(api::TTask& task, TFilter2& filter, const TFilterNameCheck& nameCheck,
                         QWidget* owner = nullptr);

class TfrmFilterManager : public QDialog {
public:
    TfrmFilterManager(api::TTask& task, bool chooseMode, QWidget* parent = nullptr);
    ~TfrmFilterManager() override;

    TFilterManager& Manager() { return *m_manager; }
    TFilterNode* SelectedNode() const;
    void Select(const TFilterNode* node);
    QTreeWidgetItem* ItemOf(const TFilterNode* node) const;

    void AddFilter();
    void EditSelected();
    void DeleteChosen();
    void ClearAll();
    void ClearIllegal();
    void CheckAll(bool checked);
    void ImportFile();
    void ExportFile();
    // "确定": the list handed to the task and its file; false (dialog open) when that failed.
    bool TryAccept();
    // The combined condition of the choose mode.
    std::string Condition() const { return m_condition; }

    QTreeWidget* tree;
    QGroupBox* logicBox;
    QRadioButton* andButton;
    QRadioButton* orButton;

private:
    void Rebuild(const TFilterNode* select);

    api::TTask& m_task;
    bool m_chooseMode;
    std::unique_ptr<TFilterManager> m_manager;
    std::string m_condition;
    bool m_building = false;
};

// The manager in manage mode; true when closed with "确定".
bool ManageFilters(api::TTask& task, QWidget* owner = nullptr);
// The manager in choose mode; true and the combined condition on "确定".
bool ChooseFilters(api::TTask& task, std::string& condition, QWidget* owner = nullptr);

}  // namespace qs::analysis::ui
