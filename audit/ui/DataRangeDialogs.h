// "取值范围设置": the value ranges of a task's number cells, whether they take part in audits (as logic or
// as plausibility audit) and which indicators the search for values out of range looks at; and
// "指标范围编辑", the range of one indicator.
#pragma once

#include <QDialog>

#include <functional>
#include <string>

class QCheckBox;
class QLineEdit;
class QRadioButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace qs::api {
class TTask;
}

namespace qs::audit::ui {

class TFrmEditZbDataRange : public QDialog {
public:
    // changeMode: the indicator is given and cannot be edited.
    TFrmEditZbDataRange(const std::string& indicator, const std::string& name, const std::string& range,
                        bool changeMode, QWidget* parent = nullptr);
    // "确定": an empty indicator is refused ("指标不能为空!") and the dialog stays.
    void Confirm();
    std::string Indicator() const;
    std::string Range() const;
    QLineEdit& IndicatorEdit() const { return *m_indicator; }
    QLineEdit& RangeEdit() const { return *m_range; }

private:
    QLineEdit* m_indicator = nullptr;
    QLineEdit* m_name = nullptr;
    QLineEdit* m_range = nullptr;
};

// The dialog for a new row (false when cancelled) and for a row's range.
bool EditIndicatorRange(std::string& indicator, std::string& range);
bool EditIndicatorRangeOf(const std::string& indicator, const std::string& name, std::string& range);

class TFrmZbDataRangeSet : public QDialog {
public:
    // One row per number cell of the task that has a range, ticked when the selection holds it.
    explicit TFrmZbDataRangeSet(api::TTask& task, QWidget* parent = nullptr);

    // "增加" with what the edit dialog gave: the cell must exist ("指标:%s不存在!"), hold numbers
    // ("指标:%s不是数值型表元!") and not be listed yet ("指标:%s已经存在!"); the new row is not ticked.
    void AddRow(const std::string& indicator, const std::string& range);
    void DeleteSelectedRow();
    // "修改": the selected row's range through the edit dialog.
    void ModifySelectedRow();
    void CheckAll(bool checked);
    // "确定": the ranges go to the cells (a cell without a row loses its range, a changed report is marked
    // for saving), the mode and the ticked indicators to the selection and its file.
    void Confirm();

    QCheckBox& TakesPartBox() const { return *m_takesPart; }
    QRadioButton& LogicButton() const { return *m_logic; }
    QRadioButton& PlausibilityButton() const { return *m_plausibility; }
    QTreeWidget& Rows() const { return *m_rows; }
    // What "修改" asks for the range (the edit dialog unless replaced).
    std::function<bool(const std::string& indicator, const std::string& name, std::string& range)> RangeEditor;
    std::function<bool(std::string& indicator, std::string& range)> RowEditor;

private:
    QTreeWidgetItem* AddItem(const std::string& caption, const std::string& range,
                             const std::string& fullName, bool checked);
    void ApplyEnabling();

    api::TTask& m_task;
    QCheckBox* m_takesPart = nullptr;
    QRadioButton* m_logic = nullptr;
    QRadioButton* m_plausibility = nullptr;
    QTreeWidget* m_rows = nullptr;
};

// The settings dialog, modal; true when closed with "确定".
bool ShowDataRangeSettings(api::TTask& task);

}  // namespace qs::audit::ui
