/*
 * Builds the selective-calculation dialog with two tick lists on tabs: the task's reports and its
 * periods. The unit-scope radio sits on a hidden widget. Confirm keeps the dialog open until both
 * lists have a tick. Choice maps the ticked rows back to report objects, and SelectCalcDialog runs
 * the dialog modally and returns that choice.
 */
#include "audit/ui/SelectCalcDialog.h"

#include "audit/ui/CheckLists.h"
#include "lib/ui/WindowHelpers.h"
#include "platform/ui/UserInteraction.h"
#include "share/api/report/Report.h"
#include "share/api/task/Task.h"

#include <QButtonGroup>
#include <QFont>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace qs::audit::ui {

namespace {

QString Q(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

TfrmSelectCalc::TfrmSelectCalc(api::TTask& task, int selectedUnits, QWidget* parent)
    : QDialog(parent), m_task(task)
{
    setWindowTitle(QStringLiteral("选择计算"));
    auto* layout = new QVBoxLayout(this);
    auto* tabs = new QTabWidget(this);
    m_reports = AddCheckPage(*tabs, "选择报表", "选择要计算的报表");
    // Items with a null Object are skipped here and in Choice, so list rows match the filtered
    // vector. For example, Reports [A, null, B] gives rows A and B, and ticking row 1 yields B.
    for (const api::TReportItem& item : task.Reports)
        if (item.Object) AddTicked(*m_reports, Q(item.Object->Name + " (" + item.Object->DetailName + ")"));
    m_periods = AddCheckPage(*tabs, "报表期", "选择要计算的报表期");
    AddPeriodItems(*m_periods, task);
    // The page "高级选项" is not shown; its choice still counts.
    auto* hidden = new QWidget(this);
    m_selectedOnly = AddUnitScope(*hidden, selectedUnits);
    hidden->hide();
    layout->addWidget(tabs);
    lib::AddOkCancelRow(*this, *layout, [this] { Confirm(); });
}

workbook::TSelectCalcInfo TfrmSelectCalc::Choice() const
{
    workbook::TSelectCalcInfo choice;
    std::vector<api::TReport*> reports;
    for (const api::TReportItem& item : m_task.Reports)
        if (item.Object) reports.push_back(item.Object.get());
    for (int row : Ticked(*m_reports)) choice.Reports.push_back(reports.at(static_cast<std::size_t>(row)));
    choice.Periods = TickedPeriods(*m_periods);
    choice.SelectedUnitsOnly = m_selectedOnly->isChecked();
    return choice;
}

void TfrmSelectCalc::Confirm()
{
    // Reports are checked before periods, so with both empty only the report message appears.
    if (Ticked(*m_reports).empty()) {
        qs::ui::ShowError("至少选择一张报表!");
        return;
    }
    if (Ticked(*m_periods).empty()) {
        qs::ui::ShowError("至少选择一个报表期!");
        return;
    }
    accept();
}

std::optional<workbook::TSelectCalcInfo> SelectCalcDialog(api::TTask& task, int selectedUnits)
{
    TfrmSelectCalc dialog(task, selectedUnits);
    // Choice is read only after acceptance, while the dialog still exists; a cancel gives nullopt.
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.Choice();
}

}  // namespace qs::audit::ui
