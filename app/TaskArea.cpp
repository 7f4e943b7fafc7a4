/*
 * Registers with the main form a factory that gives each task a TBookArea. That area owns a
 * TTaskBook bound to the task and answers the area interface through the book's active sheet or
 * active report, doing nothing, or returning -1, when there is none.
 */
#include "app/TaskArea.h"

#include "share/api/report/Report.h"
#include "share/api/task/Task.h"
#include "workbook/ui/CellPropsDialog.h"
#include "workbook/ui/PrintDialogs.h"
#include "workbook/ui/ReportPrinting.h"
#include "workbook/ui/RpSheet.h"
#include "workbook/ui/RpTab.h"
#include "workbook/ui/TaskBook.h"

#include <limits>
#include <memory>

namespace qs::app {

namespace {

class TBookArea : public shell::ui::ITaskArea {
public:
    TBookArea(api::TTask& task, QWidget* parent) : m_task(task), m_book(parent) { m_book.SetTask(&task); }
    QWidget* Widget() override { return m_book.GetHandle(); }
    void LoadCurrentKey(bool newRecord) override
    {
        // Only the active sheet is reloaded, with 1 for a new record and 0 otherwise.
        if (workbook::TRpSheet* sheet = m_book.ActiveSheet()) sheet->RefreshData(newRecord ? 1 : 0);
    }
    // The audit choice is passed as both of SaveCurrentData's flags.
    void Commit(bool withAudit) override { m_book.SaveCurrentData(withAudit, withAudit); }
    bool Modified() const override
    {
        // Every report object of the task is checked, not only the sheets the book shows.
        for (const api::TReportItem& item : m_task.Reports)
            if (item.Object && item.Object->Modified) return true;
        return false;
    }
    int CurrentReportKind() const override
    {
        const api::TReport* report = m_book.GetActiveReport();
        return report ? report->Kind : -1;
    }
    void Opened() override
    {
        // The first sheet after the information sheet.
        if (m_book.Tabs().Count() > 1) m_book.Tabs().RequestSelect(1);
    }
    void RepaintActive() override { m_book.RepaintActiveSheet(); }
    void Print() override
    {
        // Pages 1 to the largest int covers every page of the active report.
        if (api::TReport* report = m_book.GetActiveReport())
            workbook::PrintReportPages(*report, 1, std::numeric_limits<int>::max(), true, 1);
    }
    void Preview() override
    {
        if (api::TReport* report = m_book.GetActiveReport())
            workbook::ShowPrintPreview(*report, m_book.GetHandle());
    }
    void PrintSetup() override
    {
        if (api::TReport* report = m_book.GetActiveReport())
            workbook::ShowPrintSetup(*report, nullptr, m_book.GetHandle());
    }
    void CellProperties() override
    {
        api::TReport* report = m_book.GetActiveReport();
        if (report && workbook::EditSelectedCellProperties(m_task, *report, m_book.GetHandle()))
            m_book.RepaintActiveSheet();
    }

private:
    api::TTask& m_task;
    workbook::TTaskBook m_book;
};

}  // namespace

void UseTaskBook()
{
    // Each call of the factory builds a new area for the given task and parent.
    shell::ui::TMainForm::SetTaskAreaFactory([](api::TTask& task, QWidget* parent) {
        return std::unique_ptr<shell::ui::ITaskArea>(std::make_unique<TBookArea>(task, parent));
    });
}

}  // namespace qs::app
