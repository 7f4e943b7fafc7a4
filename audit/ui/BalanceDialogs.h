// The rounding balance's dialogs: "舍位平衡设置" (coefficient, decimals, unit text of the task) and
// "数量级调整" (the coefficient that divides the stored values), "舍位平衡表头设置" (the header cell of a
// report that shows the unit text while balanced values are shown), with the questions of balance mode.
#pragma once

#include <QDialog>

#include <optional>
#include <string>

class QComboBox;
class QLineEdit;
class QSpinBox;

namespace qs::api {
class TReport;
class TTask;
}  // namespace qs::api

namespace qs::audit::ui {

class Tadjustsetform : public QDialog {
public:
    explicit Tadjustsetform(api::TTask& task, QWidget* parent = nullptr);
    // "确定": a coefficient that is no plain number is refused ("计量单位调整数量级必须为数字!") and
    // nothing changes; otherwise the task takes the three settings and the dialog closes.
    void Confirm();
    QLineEdit& AdjustEdit() const { return *m_adjust; }
    QSpinBox& DecimalsEdit() const { return *m_decimals; }
    QLineEdit& UnitTextEdit() const { return *m_unitText; }

private:
    api::TTask& m_task;
    QLineEdit* m_adjust = nullptr;
    QSpinBox* m_decimals = nullptr;
    QLineEdit* m_unitText = nullptr;
};

class TScaleForm : public QDialog {
public:
    explicit TScaleForm(QWidget* parent = nullptr);
    // The text is a plain number other than 0; else "请输入数值！" or "怎么可以是0？" and the focus goes
    // back to the list.
    bool CheckValue();
    // "确定": the value checked, then "全套任务中的报表数据将除以…"; No keeps the dialog open.
    void Confirm();
    double Value() const;
    QComboBox& Param() const { return *m_param; }

private:
    QComboBox* m_param = nullptr;
};

class TAdjustDataHeadForm : public QDialog {
public:
    explicit TAdjustDataHeadForm(api::TReport& report, QWidget* parent = nullptr);
    // "确定": the report's AdjustDatahead becomes the chosen cell's name, empty without a choice.
    void Confirm();
    QComboBox& Heads() const { return *m_heads; }

private:
    api::TReport& m_report;
    QComboBox* m_heads = nullptr;
};

void ShowBalanceSettings(api::TTask& task);
// The header-cell dialog of the report; true on OK.
bool ShowAdjustHeadDialog(api::TReport& report);
// The coefficient of the magnitude dialog; nullopt when cancelled.
std::optional<double> AskMagnitude();
// "调出上次保存的舍位平衡结果" (0) or "重新进行舍位平衡" (1); -1 when cancelled.
int AskBalanceAgain();

}  // namespace qs::audit::ui
