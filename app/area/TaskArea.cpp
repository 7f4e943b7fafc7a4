/*
 * A book-backed task area is registered with the main form through a factory. Each TBookArea owns
 * a TTaskBook bound to one task and routes the shell's commands to the book, its active sheet or
 * its active report: loading and saving, calculation, audit, clipboard, printing and the editing
 * dialogs. FillActionInputs reports the active sheet's state to the shell's action rules, and
 * ApplyActionOutputs applies their result to the information sheet's audit mark button. PrintAll
 * changes the global printer's copy count for a single run and restores it whether or not printing
 * throws. AreaDialogs is one static set of dialog callbacks shared by every area.
 */
#include "app/area/TaskArea.h"

#include "lib/IntList.h"
#include "lib/ui/QtPrinters.h"
#include "platform/encoding/Gbk.h"
#include "platform/ui/UserInteraction.h"
#include "share/api/Texts.h"
#include "share/api/report/CalcSwitches.h"
#include "share/api/report/Cell.h"
#include "share/api/report/DataCell.h"
#include "share/api/report/Report.h"
#include "share/api/report/Undo.h"
#include "share/api/storage/RpDataset.h"
#include "share/api/storage/RpRecord.h"
#include "share/api/task/Task.h"
#include "shell/ui/PrintPageNumber.h"
#include "workbook/engine/Messenger.h"
#include "workbook/rules/ReportSets.h"
#include "workbook/ui/AdjustCells.h"
#include "workbook/ui/BookEvents.h"
#include "workbook/ui/CellPropsDialog.h"
#include "workbook/ui/CodeGroupEditor.h"
#include "workbook/ui/D2Grid.h"
#include "workbook/ui/FormulaBrowser.h"
#include "workbook/ui/FormulaWizard.h"
#include "workbook/ui/PickUpCells.h"
#include "workbook/ui/PrintDialogs.h"
#include "workbook/ui/ReportPrinting.h"
#include "workbook/ui/RpPropertyForm.h"
#include "workbook/ui/RpSheet.h"
#include "workbook/ui/RpTab.h"
#include "workbook/ui/TaskBook.h"
#include "workbook/ui/UnitInfoAction.h"

#include <QPrinter>
#include <QSpinBox>

#include <algorithm>
#include <limits>
#include <memory>

namespace qs::app {

namespace {

// At least one cell of the report is selected, and every selected one is named in the list.
bool AllSelectedCellsIn(const api::TReport& report, const std::vector<std::string>& names)
{
    // Starts false, so a report with no selected main cell gives false even for an empty name
    // list.
    bool any = false;
    for (const auto& line : report.Cells)
        for (const auto& cell : line) {
            // Empty slots and cells that are not main cells are skipped, so only main cells
            // decide.
            const api::TMainCell* main = cell && cell->IsMaincell() ? cell->OwnMainCell.get() : nullptr;
            if (!main || !main->Selected) continue;
            any = true;
            const std::string name = main->GetName();
            // Names are compared with enc::SameText. With A and B selected and the list {A}, the
            // loop returns false at B.
            if (std::none_of(names.begin(), names.end(),
                             [&](const std::string& n) { return enc::SameText(n, name); }))
                return false;
        }
    return any;
}

class TBookArea : public shell::ui::ITaskArea {
public:
    TBookArea(api::TTask& task, QWidget* parent) : m_task(task), m_book(parent) { m_book.SetTask(&task); }
    ~TBookArea() override
    {
        // The task's formula wizards and cell pickers go with it.
        workbook::CloseFormulaForms(m_task);
        workbook::ClosePickUpForms(m_task);
    }
    // Copies are deleted: the area owns its book and holds a reference to the task.
    TBookArea(const TBookArea&) = delete;
    TBookArea& operator=(const TBookArea&) = delete;
    QWidget* Widget() override { return m_book.GetHandle(); }
    void LoadCurrentKey(bool newRecord) override
    {
        // Every sheet of the tabs (the information sheet among them, which display conditions read).
        m_book.RefreshData(true);
        if (workbook::TRpSheet* sheet = m_book.ActiveSheet(); sheet && newRecord) sheet->RefreshData(1);
    }
    void Commit(bool withAudit) override { m_book.SaveCurrentData(withAudit, withAudit); }
    bool Modified() const override
    {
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
    void Print(int startPage) override
    {
        api::TReport* report = m_book.GetActiveReport();
        if (!report) return;
        // A start page of zero or less prints every page the plain way; a positive one goes
        // through the print manager with that start page.
        if (startPage <= 0) {
            workbook::PrintReportPages(*report, 1, std::numeric_limits<int>::max(), true, 1);
            return;
        }
        QPrinter& printer = lib::GlobalPrinter();
        // When no output file is obtained, nothing is printed.
        if (!workbook::EnsureOutputFile(printer, report->Name)) return;
        workbook::PrintManager().PrintReportList({report}, startPage, printer);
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

    api::TReport* ActiveReport() const override { return m_book.GetActiveReport(); }
    workbook::TTaskBook* Book() override { return &m_book; }
    void ShowReport(api::TReport& report) override { m_book.ShowReport(report); }
    void RebuildTabs() override { m_book.RebuildTabs(); }
    void SetTabLabelKind(int mode) override { m_book.SetTabCaptionMode(mode); }
    void SetZoom(int index) override { m_book.SetZoomIndex(index); }
    std::string SelectionAggregate() override { return m_book.GetSelectionAggregate(); }
    bool IsTabsSender(void* sender) const override { return sender == &m_book.Tabs(); }
    bool EditorOpen() const override
    {
        const workbook::TRpSheet* sheet = m_book.ActiveSheet();
        return sheet && sheet->IsEditing();
    }
    void EndEdit(bool cancel) override
    {
        if (workbook::TRpSheet* sheet = m_book.ActiveSheet()) sheet->EndEdit(cancel);
    }
    int SelectedRecordCount() const override
    {
        const workbook::TRpSheet* sheet = m_book.ActiveSheet();
        const workbook::TRpDBGrid* grid = sheet ? sheet->Grid() : nullptr;
        // Selection() is called through const_cast from this const method. The -1 means there is
        // no sheet or grid, which is different from 0 selected records.
        return grid ? const_cast<workbook::TRpDBGrid*>(grid)->Selection().Count() : -1;
    }
    void FillActionInputs(shell::TActionInputs& in) const override
    {
        const workbook::TRpSheet* sheet = m_book.ActiveSheet();
        // RangeSelected is always set, but when there is no report the other inputs keep whatever
        // the caller put in them.
        in.RangeSelected = sheet && sheet->HasSelectionRange();
        const api::TReport* report = sheet ? sheet->Report() : nullptr;
        if (!report) return;
        if (workbook::TRpDBGrid* grid = sheet->Grid()) in.GridHasCurrentCell = grid->HasCurrentCell();
        api::TCell* cell = report->GetSelectedCell();
        // A header cell is not resolved to a main cell, so the default test below is false for it.
        in.CurrentCellIsHeader = dynamic_cast<const api::THeadCell*>(cell) != nullptr;
        api::TMainCell* main = cell && !in.CurrentCellIsHeader ? cell->AreaMain() : nullptr;
        const api::TDataCell* data = main && main->IsDataCell() ? main->GetDataCell() : nullptr;
        // A default counts when either of its two expression texts, Zz or Hz, is non-empty.
        in.CurrentCellIsDataWithDefault =
            data && (!data->DefaultExp.Zz.empty() || !data->DefaultExp.Hz.empty());
        in.AllSelectedAreDelayedRoots = AllSelectedCellsIn(*report, report->DelayBalanceRoots);
        in.AllSelectedAreBalanceRoots = AllSelectedCellsIn(*report, report->BalanceRoots);
    }
    // The information sheet's record panel (its audit mark) as the action rules decided.
    void ApplyActionOutputs(const shell::TActionOutputs& out) override
    {
        workbook::TRpSheet* sheet = m_book.ActiveSheet();
        // Only the information sheet's button is touched; other sheets are left as they are.
        if (!sheet || !sheet->Report() || !sheet->Report()->IsXxb()) return;
        sheet->AuditMarkButton().setVisible(out.RecordPanelVisible);
        sheet->AuditMarkButton().setEnabled(out.RecordPanelEnabled);
    }
    void EndQueryInput() override
    {
        if (workbook::TRpSheet* sheet = m_book.ActiveSheet()) sheet->EndQueryInput();
    }
    void RefreshUnitMarks() override { m_book.RepaintActiveSheet(); }

    bool Save() override
    {
        // True only when a summary was pending before this save and is no longer pending after it;
        // when nothing was pending, the result is false.
        const bool pending = m_book.SummaryPending;
        m_book.SaveCurrentData(true, true);
        return pending && !m_book.SummaryPending;
    }
    void CalcActive() override { m_book.CalculateActiveSheet(); }
    void CalcAll() override { m_book.CalculateAllSets(); }
    bool BatchCalcActive() override { return m_book.CalculateActiveForUnits(); }
    bool DeleteSelectedUnits() override { return m_book.DeleteReportSets(); }
    // Without formulas between reports only those within the report run (the book's kind 1).
    void AuditActive(bool rowOnly, bool between) override
    {
        // The first argument is the opposite of rowOnly, and between selects kind 0, otherwise 1.
        m_book.AuditActiveSheet(!rowOnly, true, between ? 0 : 1);
    }
    void BatchAudit(int kind, bool allUnits) override
    {
        // The flag is set on the book's request before BatchAudit runs, so every batch audit uses
        // the caller's choice.
        m_book.AuditRequest.AllUnitsOfPeriod = allUnits;
        m_book.BatchAudit(kind);
    }
    void Copy() override
    {
        if (workbook::TRpSheet* sheet = m_book.ActiveSheet()) sheet->CopyToClipboard();
    }
    void Clear() override
    {
        if (workbook::TRpSheet* sheet = m_book.ActiveSheet()) sheet->ClearSelectedCells();
    }
    void Paste() override
    {
        if (workbook::TRpSheet* sheet = m_book.ActiveSheet()) sheet->PasteFromClipboard();
    }
    void SelectAll() override
    {
        workbook::TRpSheet* sheet = m_book.ActiveSheet();
        if (!sheet || !sheet->Report()) return;
        // The pending edit is ended and kept before the selection is replaced with the whole
        // scroll range.
        sheet->EndEdit(false);
        api::TReport& report = *sheet->Report();
        report.SetSelection(report.GetScrollRange(), false);
        m_book.SetSelectAllButtonState(true);
    }
    void PrintAll() override;
    bool ToggleFixedRowsCols() override;

    void FormulaBrowser() override { AreaDialogs().FormulaTree(m_book.GetActiveReport()); }
    void EvaluateFormula() override
    {
        if (api::TReport* report = m_book.GetActiveReport()) AreaDialogs().Evaluate(*report);
    }
    void ScaleCells() override { AreaDialogs().ScaleCells(m_book); }
    bool ReportProperties() override;
    void EditCodeGroups() override { AreaDialogs().CodeGroupEditor(m_task, m_book.GetHandle()); }
    bool CodeGroupProperties() override
    {
        return workbook::EditCodeGroupProperties(m_task, m_book.GetHandle());
    }
    bool ApplyToOtherPeriods() override { return workbook::RunApplyToOtherPeriods(m_book); }
    void SelectCell(api::TCell& cell) override
    {
        workbook::TRpSheet* sheet = m_book.ActiveSheet();
        if (!sheet) return;
        // The cell becomes current before it is selected.
        sheet->SetCurrentCell(&cell);
        sheet->SelectCell(&cell);
    }
    void EnterCellText(api::TCell& cell, const std::string& text) override
    {
        workbook::TRpSheet* sheet = m_book.ActiveSheet();
        if (!sheet) return;
        sheet->SetCurrentCell(&cell);
        // An empty text clears the cell instead of typing into it.
        if (text.empty()) {
            sheet->ClearSelectedCells();
            return;
        }
        sheet->TypeText(text);
        // Ending the edit without cancel keeps the typed text in the cell.
        sheet->EndEdit(false);
    }
    bool PickInformationCells(std::vector<std::string>& lines, const std::string& allowed) override
    {
        // Without an information report the method returns false and no dialog is shown.
        api::TReport* xxb = m_task.GetXxbReport();
        return xxb && workbook::PickUpCellsDlg(*xxb, lines, allowed, false);
    }

private:
    // Prints the reports once, or for each of the selected units in turn.
    void PrintForUnits(const std::vector<api::TReport*>& reports, int startPage);

    api::TTask& m_task;
    workbook::TTaskBook m_book;
};

void TBookArea::PrintAll()
{
    std::vector<api::TReport*> basic;
    for (const api::TReportItem& item : m_task.Reports)
        if (item.Object && item.Object->Kind == api::rkBasic) basic.push_back(item.Object.get());
    workbook::TFormList dialog(m_book.GetHandle());
    dialog.Fill(basic);
    if (dialog.exec() != QDialog::Accepted) return;
    std::vector<api::TReport*> chosen;
    // at() throws on an index outside the offered list.
    for (int index : dialog.CheckedIndexes()) chosen.push_back(basic.at(static_cast<std::size_t>(index)));
    if (chosen.empty()) throw Exception("No Report to Print!");
    int startPage = 0;
    // The start page stays 0 unless the task numbers its pages dynamically; cancelling that
    // question returns before the printer is touched.
    if (m_task.DynamicPageNumber && !shell::ui::AskStartPageNumber(startPage)) return;
    QPrinter& printer = lib::GlobalPrinter();
    const int copies = printer.copyCount();
    // The copy count comes from the dialog's spin box; the old value is put back on both the
    // normal path and the exception path below.
    printer.setCopyCount(dialog.SpinEdit1->value());
    try {
        PrintForUnits(chosen, startPage);
    } catch (...) {
        printer.setCopyCount(copies);
        throw;
    }
    printer.setCopyCount(copies);
}

void TBookArea::PrintForUnits(const std::vector<api::TReport*>& reports, int startPage)
{
    QPrinter& printer = lib::GlobalPrinter();
    // The list is never empty here, because PrintAll throws before calling with no reports; the
    // output file is named after the first report.
    if (!workbook::EnsureOutputFile(printer, reports.front()->Name)) return;
    lib::TIntList selected;
    // The units to print for are the ones currently selected through the messenger.
    workbook::Messenger().GetSelectedUnits(selected);
    workbook::PrintReportsForUnits(m_task, reports, startPage, selected, printer);
}

bool TBookArea::ReportProperties()
{
    workbook::TRpSheet* sheet = m_book.ActiveSheet();
    api::TReport* report = sheet ? sheet->Report() : nullptr;
    if (!report) return false;
    // One undo step however the dialog ends: what it restores is the report as it was before.
    api::TUndoGroup undo(api::texts::kUndoReportProperties);
    // The report is recorded before the dialog runs, so undo brings back its earlier state.
    api::UndoAddObject(report);
    bool confirmed = false;
    try {
        confirmed = workbook::ShowReportPropertyDialog(*report, m_book.GetHandle());
    } catch (...) {
        // The group is committed on the exception path as well, keeping the single step.
        undo.Commit();
        throw;
    }
    undo.Commit();
    // Cancelling leaves the report unmarked and the sheet untouched.
    if (!confirmed) return false;
    report->DefinitionChanged = 1;
    sheet->RefreshData(0);
    sheet->Repaint(true);
    return true;
}

bool TBookArea::ToggleFixedRowsCols()
{
    api::TReport* report = m_book.GetActiveReport();
    // Planar reports and a missing report change nothing; the return value is the current state,
    // which is false when there is no report.
    if (!report || report->IsPlanar()) return report && report->HasFixedRowsCols();
    if (report->HasFixedRowsCols()) {
        m_book.SetFixedRowsCols(0, 0);
    } else {
        // The proposal: the rows and columns before the first data cell.
        lib::TIntPair point{0, 0};
        bool first = true;
        for (api::TDataCell* cell : report->DataCells) {
            if (!cell || !cell->MainCell) continue;
            const api::TCellRange range = cell->MainCell->GetCellRange();
            // Each value is the minimum over the data cells' main ranges. Cells at (row 3, col 2)
            // and (row 5, col 1) give X = 1 and Y = 3; with no data cells the proposal stays at
            // {0, 0}.
            point.X = first ? range.col : std::min(point.X, range.col);
            point.Y = first ? range.row : std::min(point.Y, range.row);
            first = false;
        }
        if (!workbook::ShowFixRowsColsDialog(point, m_book.GetHandle())) return false;
        // The row value, Y, is passed first and the column value, X, second.
        m_book.SetFixedRowsCols(point.Y, point.X);
    }
    report->DefinitionChanged = 1;
    // The result is the state after the change, so the caller can show whether fixed rows or
    // columns are now on.
    return report->HasFixedRowsCols();
}

}  // namespace

TAreaDialogs& AreaDialogs()
{
    // Built once, on the first call, and shared afterwards: the formula tree, evaluation, cell
    // scaling and code group editor callbacks, in that order.
    static TAreaDialogs dialogs{
        [](api::TReport* report) { workbook::ShowFormulaTree(report); },
        [](api::TReport& report) { workbook::ShowEvaluate(report); },
        [](workbook::TTaskBook& book) { workbook::ScaleSelectedCells(book); },
        [](api::TTask& task, QWidget* parent) { workbook::RunCodeGroupEditor(task, parent); }};
    return dialogs;
}

void UseTaskBook()
{
    // Replaces the main form's area factory, so that tasks opened afterwards get this book-backed
    // area.
    shell::ui::TMainForm::SetTaskAreaFactory([](api::TTask& task, QWidget* parent) {
        return std::unique_ptr<shell::ui::ITaskArea>(std::make_unique<TBookArea>(task, parent));
    });
}

}  // namespace qs::app
