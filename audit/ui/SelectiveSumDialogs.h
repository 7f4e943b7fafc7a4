// "选择汇总", the options of a selective summary, and "保存选择汇总结果", the key its result is stored under.
#pragma once

#include "audit/summary/SelectiveSum.h"

#include <QDialog>

#include <functional>
#include <string>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace qs::api {
class TTask;
}

namespace qs::audit::ui {

class TFmSelectiveSumOption : public QDialog {
public:
    // selectedCount: the units selected in the unit list.
    TFmSelectiveSumOption(api::TTask& task, int selectedCount, QWidget* parent = nullptr);

    // "确定": the condition must be a logical expression on the information report, the first period not
    // after the last one and some report checked; a failure keeps the dialog open.
    void Confirm();
    // What the dialog holds (Units are the caller's to fill).
    TSelectiveSumOption Result() const;
    void CheckAll(bool checked);

    QCheckBox& OnlySelectedBox() const { return *m_onlySelected; }
    QLineEdit& ConditionEdit() const { return *m_condition; }
    QPushButton& ConditionButton() const { return *m_conditionButton; }
    QGroupBox& PeriodGroup() const { return *m_periods; }
    QComboBox& FirstPeriodBox() const { return *m_first; }
    QComboBox& LastPeriodBox() const { return *m_last; }
    QComboBox& UnitNameBox() const { return *m_unitName; }
    QListWidget& ReportList() const { return *m_reports; }
    // What "..." asks for the condition (the formula wizard unless replaced): true with the new text.
    std::function<bool(std::string& condition)> ConditionEditor;

private:
    void ApplyEnabling();
    void EditCondition();

    api::TTask& m_task;
    std::string m_currentName;
    QCheckBox* m_onlySelected = nullptr;
    QLabel* m_conditionLabel = nullptr;
    QLineEdit* m_condition = nullptr;
    QPushButton* m_conditionButton = nullptr;
    QGroupBox* m_periods = nullptr;
    QComboBox* m_first = nullptr;
    QComboBox* m_last = nullptr;
    QComboBox* m_unitName = nullptr;
    QListWidget* m_reports = nullptr;
};

// Shows the options without blocking the main window and waits until they are closed; false when
// cancelled.
bool ShowSelectiveSumOptions(api::TTask& task, int selectedCount, TSelectiveSumOption& option);

class TFmSaveSelectiveSum : public QDialog {
public:
    TFmSaveSelectiveSum(const std::string& code, const std::string& name, QWidget* parent = nullptr);
    // "确定": both the code ("用户代码必须填写！") and the name ("用户名称必须填写！") are required.
    void Confirm();
    std::string Code() const;
    std::string Name() const;
    QLineEdit& CodeEdit() const { return *m_code; }
    QLineEdit& NameEdit() const { return *m_name; }

private:
    QLineEdit* m_code = nullptr;
    QLineEdit* m_name = nullptr;
};

// Asks for the key and stores the shown result in "Main_SS" for the current period (BTYPE "0", the
// registered unit as the upper unit), recording the result's description under it. False when
// cancelled. The data reports' modified marks are cleared in either case.
bool SaveSelectiveSumResult(api::TTask& task);

}  // namespace qs::audit::ui
