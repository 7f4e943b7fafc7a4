/*
 * Implements the audit seam over two windows made on first use: the audit window and the check-all
 * window. Bind ties both to the task whose audit arrives and forgets their contents when another
 * task comes or when the task book's window is destroyed. Single audits replace the audit window's
 * lines; batch audits append them and list each report in the check-all window. Message lines go
 * to a viewer through a replaceable runner. Balance calls go to the balance module, and the open
 * list sheets are then bound to their tables again.
 */
#include "audit/ui/Install.h"

#include "audit/Texts.h"
#include "audit/balance/Balance.h"
#include "audit/balance/PlanarBalance.h"
#include "audit/ui/BalanceDialogs.h"
#include "audit/ui/FormAudit.h"
#include "audit/ui/FormCheckAll.h"
#include "audit/ui/UiCommon.h"
#include "audit/ui/ViewAuditResult.h"
#include "formula/Texts.h"
#include "platform/base/Seam.h"
#include "share/api/report/CalcSwitches.h"
#include "share/api/report/Report.h"
#include "share/api/task/Task.h"
#include "workbook/ui/D2Grid.h"
#include "workbook/ui/RpPropertyForm.h"
#include "workbook/ui/RpSheet.h"
#include "workbook/ui/TaskBook.h"

#include <QCoreApplication>
#include <QListWidget>

namespace qs::audit::ui {

// The default runner shows the viewer modally; SetViewerRunner can swap in a runner that does not
// wait.
TAuditWindowsSeam::TAuditWindowsSeam() : m_runViewer([](TfmViewAuditResult& viewer) { viewer.exec(); }) {}

TAuditWindowsSeam::~TAuditWindowsSeam()
{
    // Widgets cannot go after the application object: at the program's end they are left to the system.
    if (!QCoreApplication::instance()) {
        // Releasing gives up ownership, so the unique_ptr members do not delete the widgets when
        // the seam is destroyed.
        static_cast<void>(m_audit.release());
        static_cast<void>(m_checkAll.release());
    }
}

TFormAudit& TAuditWindowsSeam::AuditWindow()
{
    // Nothing is built until an audit needs the window; from then on the same window is reused
    // until the seam goes.
    if (!m_audit) m_audit = std::make_unique<TFormAudit>();
    return *m_audit;
}

TFormCheckAll& TAuditWindowsSeam::CheckAllWindow()
{
    if (!m_checkAll) m_checkAll = std::make_unique<TFormCheckAll>();
    return *m_checkAll;
}

void TAuditWindowsSeam::Bind(api::TTask& task)
{
    // Results of another task never mix with this one's (the one before may be gone).
    if (AuditWindow().Task() != &task) Forget();
    AuditWindow().SetTask(&task);
    CheckAllWindow().SetTask(&task);
    // The windows forget the task when its book goes, which happens when the task closes.
    if (workbook::TTaskBook* book = OpenTaskBook(); book && book->GetHandle() != m_boundBook) {
        m_boundBook = book->GetHandle();
        // The audit window is the connection's context, so the handler is dropped if that window
        // is destroyed first.
        QObject::connect(m_boundBook, &QObject::destroyed, &AuditWindow(), [this] {
            m_boundBook = nullptr;
            Forget();
        });
    }
}

void TAuditWindowsSeam::Forget()
{
    AuditWindow().SetTask(nullptr);
    AuditWindow().CloseIfShown();
    AuditWindow().ClearResults();
    AuditWindow().SetGrid(nullptr, {});
    CheckAllWindow().SetTask(nullptr);
    CheckAllWindow().hide();
    CheckAllWindow().Clear();
}

void TAuditWindowsSeam::RebalanceCurrentUnit(api::TTask& task)
{
    // SheetModeFlag is held at true by the guard for the balance and the refresh of the balanced
    // lists.
    api::TSwitchGuard sheetMode(api::CalcSwitches().SheetModeFlag, true);
    balance::BalanceTask(task, task.NeedBalanceInBalance);
    ShowBalancedLists(task);
}

namespace {

// The sheet of a variable-length table bound again to the report's table as it is open now.
void RefreshListSheet(workbook::TTaskBook& book, api::TReport& report)
{
    workbook::TRpSheet* sheet = book.FindBookSheet(report, false);
    // Reports with no open sheet, or whose sheet has no grid, are skipped.
    if (!sheet || !sheet->Grid()) return;
    sheet->Grid()->PrepareGridDataset();
    sheet->Grid()->RefreshRows(true, false);
}

}  // namespace

void TAuditWindowsSeam::ClearPlanarBalance(api::TTask& task) { balance::ClearPlanarBalance(task); }

void TAuditWindowsSeam::RestorePlanarBalance(api::TTask& task, bool writeBack)
{
    // Only the reports that the restore reports as reopened are refreshed; without an open task
    // book the restore still happens, but no sheet is redrawn.
    const std::vector<api::TReport*> reopened = balance::RestorePlanarBalance(task, writeBack);
    workbook::TTaskBook* book = OpenTaskBook();
    if (!book) return;
    for (api::TReport* report : reopened) RefreshListSheet(*book, *report);
}

api::TReport* TAuditWindowsSeam::GetBalanceWorkReport(api::TTask& task, api::TReport& report)
{
    // Reports that are not balanced lists get no work report, and the caller receives nullptr.
    if (!balance::IsBalancedList(report)) return nullptr;
    return balance::PreparePlanarReport(task, report).Report;
}

bool TAuditWindowsSeam::IsAuditWindowShown(api::TTask&)
{
    // The task is not consulted: either window being visible counts, whichever task it shows.
    return (m_audit && m_audit->isVisible()) || (m_checkAll && m_checkAll->isVisible());
}

void TAuditWindowsSeam::ResetAuditWindow(api::TTask& task)
{
    // Bind runs first, so a different task's state is forgotten before this task's windows are
    // emptied.
    Bind(task);
    AuditWindow().CloseIfShown();
    AuditWindow().ClearResults();
    AuditWindow().SetBatch(false);
    AuditWindow().SetGrid(nullptr, {});
    CheckAllWindow().hide();
    CheckAllWindow().Clear();
}

void TAuditWindowsSeam::ShowAuditResults(api::TTask& task, api::TReport& report,
                                         const api::TReportAudit& audit, bool batch)
{
    // A planar report with no items but with failed codes still goes on: its grid is then null and
    // its record number is -1.
    if (audit.Items.empty() && (!report.IsPlanar() || audit.FailedCodes.empty())) return;  // nothing failed
    Bind(task);
    TFormAudit& window = AuditWindow();
    if (!batch) {
        CheckAllWindow().hide();
        window.setWindowTitle(QString::fromStdString(formula::texts::kAuditResultCaption + report.Name));
        window.ClearMarks();
        window.ClearResults();
        // The failed row of a list report's grid is marked in the grid.
        workbook::TTaskBook* book = OpenTaskBook();
        workbook::TRpSheet* sheet = book && report.IsPlanar() ? book->FindBookSheet(report, false) : nullptr;
        // A grid is passed only for a planar report whose sheet is open and that has at least one
        // item. The record number is then the first item's RecNo; a non-planar report gets a null
        // grid and -1.
        window.SetGrid(sheet && !audit.Items.empty() ? sheet->Grid() : nullptr, report.Name);
        window.SetRecNo(sheet && !audit.Items.empty() ? audit.Items.front().RecNo : -1);
    } else {
        window.setWindowTitle(QString::fromStdString(texts::kAuditCaption));
        // The first report of a batch clears the lines left by a single audit. Later reports of
        // the same batch append, because Batch() is already true.
        if (!window.Batch()) window.ClearResults();
        CheckAllWindow().AddReport(report.Name);
        CheckAllWindow().show();
    }
    // Set after the check above, so the next report of this batch sees the batch state.
    window.SetBatch(batch);
    window.AddReportResults(report, audit);
    // Within a batch no line is chosen, so the sheets are not switched while reports are still
    // arriving.
    window.ShowResults(!batch);
}

void TAuditWindowsSeam::ShowAuditMessages(api::TTask& task, const std::string& title,
                                          const std::vector<std::string>& lines)
{
    // The viewer lives on this stack frame, so the runner must be done with it before returning.
    TfmViewAuditResult viewer(&task, title, lines);
    m_runViewer(viewer);
}

void ShowBalancedLists(api::TTask& task)
{
    // Nothing happens without an open task book or without a running planar balance.
    if (workbook::TTaskBook* book = OpenTaskBook(); book && task.PlanarBalance)
        for (const auto& entry : task.PlanarBalance->Entries) RefreshListSheet(*book, *entry->Report);
}

void RefreshListSheets(const std::vector<api::TReport*>& reports)
{
    if (workbook::TTaskBook* book = OpenTaskBook())
        for (api::TReport* report : reports) RefreshListSheet(*book, *report);
}

void Install(App& app)
{
    InstallSeam<api::IAuditSeam>(app, std::make_unique<TAuditWindowsSeam>());
    // The report property window's "舍位平衡表头设置".
    app.GetOrCreate<workbook::TPropDialogHooks>().EditAdjustHead = [](api::TReport& report) {
        ShowAdjustHeadDialog(report);
    };
}

}  // namespace qs::audit::ui
