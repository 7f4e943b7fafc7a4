/*
 * Installs the main window's row and calculation handlers. Most of them act on the active sheet's
 * grid, found through ListGrid, when that sheet shows a variable-length (planar) report; fixed
 * sheets get cell-level handling where it applies. The calculation handlers commit the shown data
 * and read the selected units before they run. CollectSubordinateRows, also declared in the
 * header, replaces a grid's rows with the lower units' rows.
 */
#include "shell/ui/MainWindowRows.h"

#include "shell/ui/MainWindow.h"

#include "audit/summary/ListSummary.h"
#include "audit/ui/CalcAccumDialog.h"
#include "audit/ui/SelectCalcDialog.h"
#include "lib/IntList.h"
#include "lib/RtlText.h"
#include "platform/base/Error.h"
#include "platform/ui/UserInteraction.h"
#include "platform/ui/WaitCursor.h"
#include "platform/xbase/Table.h"
#include "share/api/Texts.h"
#include "share/api/report/Cell.h"
#include "share/api/report/DataCell.h"
#include "share/api/report/Report.h"
#include "share/api/report/Undo.h"
#include "share/api/storage/RpDataset.h"
#include "share/api/task/RegisterInfo.h"
#include "share/api/task/Task.h"
#include "workbook/engine/Messenger.h"
#include "workbook/rules/GridRules.h"
#include "workbook/ui/D2Grid.h"
#include "workbook/ui/RpSheet.h"
#include "workbook/ui/TaskBook.h"

namespace qs::shell::ui {

namespace {

constexpr const char* kConfirmCaption = "确认";

workbook::TRpSheet* ActiveSheet(TMainForm& form)
{
    workbook::TTaskBook* book = form.Area() ? form.Area()->Book() : nullptr;
    return book ? book->ActiveSheet() : nullptr;
}

// The grid of the shown sheet when it shows a variable-length report (with queryList also a query list).
workbook::TRpDBGrid* ListGrid(TMainForm& form, bool queryList)
{
    workbook::TRpSheet* sheet = ActiveSheet(form);
    const api::TReport* report = sheet ? sheet->Report() : nullptr;
    // Query lists count only when queryList is set: aAddRow passes true, while the deleting and
    // editing handlers pass false.
    if (!report || !(report->Kind == api::rkPlanar || (queryList && report->Kind == api::rkQueryList)))
        return nullptr;
    return sheet->Grid();
}

void CommitShown(TMainForm& form)
{
    if (form.Area()) form.Area()->Commit(true);
}

bool AskYesNo(const std::string& text, qs::ui::Icon icon)
{
    // Any answer other than No counts as consent.
    return qs::ui::Port().ShowMessage({kConfirmCaption, text, icon, qs::ui::Buttons::YesNo, 0, false}) !=
           qs::ui::Answer::No;
}

void EmptyShownSheet(TMainForm& form)
{
    api::TTask* task = form.Task();
    workbook::TRpSheet* sheet = ActiveSheet(form);
    if (!task || !sheet || !sheet->Report()) return;
    // When IsSameBbhDataset holds, clearing is refused with an error before any question is asked.
    if (task->IsSameBbhDataset()) throw Exception("只读数据集，不能清空数据！");
    // Here only an explicit Yes goes ahead, unlike AskYesNo.
    if (qs::ui::Port().ShowMessage({kConfirmCaption, "确实要清空当前表页吗?", qs::ui::Icon::Question,
                                    qs::ui::Buttons::YesNo, 0, false}) != qs::ui::Answer::Yes)
        return;
    api::TReport& report = *sheet->Report();
    if (workbook::TRpDBGrid* grid = ListGrid(form, false)) {
        grid->DeleteAllRows();
        grid->DeleteSelectedRows();
    } else {
        sheet->EndEdit(true);
        // The clearing forms one undo step; setting Modified and sending the modified-changed
        // message mark the report as changed.
        api::TUndoGroup undo(api::texts::kUndoClearSheet);
        // Nothing is read from the table any more: the empty values are what a save writes.
        report.RecordPending = 0;
        report.ClearCellValues();
        report.Modified = 1;
        undo.Commit();
        workbook::Messenger().DoModifiedChanged(&report, true);
    }
    sheet->Repaint(true);
}

void DeleteSelectedRows(TMainForm& form)
{
    workbook::TRpDBGrid* grid = ListGrid(form, false);
    if (!grid) return;
    const int count = grid->Selection().Count();
    // A single selected record is deleted without asking; two or more need confirmation, for
    // example 5 selected asks about 5 records.
    if (count >= 2 &&
        !AskYesNo("你确实要删除选择的" + std::to_string(count) + "条记录吗?", qs::ui::Icon::Question))
        return;
    grid->DeleteSelectedRows();
}

void CollectRecords(TMainForm& form)
{
    api::TTask* task = form.Task();
    if (!task) return;
    CommitShown(form);
    workbook::TRpSheet* sheet = ActiveSheet(form);
    api::TReport* report = sheet ? sheet->Report() : nullptr;
    // Only a unit whose type trims to "9" counts as a summary unit that may collect rows.
    const bool summaryUnit = lib::Trim(task->CurrentBtype) == "9";
    // A summary of the registered unit by way 1 already holds every lower unit's rows.
    if (report && report->IsPlanar() && audit::GatherWayOf(*report) == 1 && summaryUnit && task->RegInfo &&
        lib::Trim(task->CurrentUserid) == lib::Trim(task->RegInfo->UserId))
        return;
    if (!summaryUnit) {
        qs::ui::ShowMessage("提示", "只有汇总节点才能\"罗列的下级数据行\"!", qs::ui::Icon::Information);
        return;
    }
    if (workbook::TRpDBGrid* grid = ListGrid(form, false)) {
        qs::ui::TWaitCursor cursor;
        CollectSubordinateRows(*task, *grid);
    }
}

void SetDefaultValue(TMainForm& form)
{
    workbook::TRpSheet* sheet = ActiveSheet(form);
    api::TReport* report = sheet ? sheet->Report() : nullptr;
    // Summary-unit data get no default values.
    if (!report || report->IsSummaryUnitData()) return;
    if (workbook::TRpDBGrid* grid = ListGrid(form, false)) {
        // On a list grid, the column default goes into the current cell only when that cell is
        // editable and the default is non-empty; fixed reports are handled below.
        if (!grid->HasCurrentCell() || !grid->CanEdit(grid->CurRow, grid->CurCol)) return;
        std::string text;
        grid->GetColumnDefault(grid->CurCol, text);
        if (text.empty()) return;
        grid->SetCellText(grid->CurRow, grid->CurCol, text);
        grid->InvalidateCell(grid->CurRow, grid->CurCol);
        return;
    }
    api::TCell* cell = report->GetSelectedCell();
    api::TMainCell* main = cell ? cell->AreaMain() : nullptr;
    api::TDataCell* data = main && main->IsDataCell() ? main->GetDataCell() : nullptr;
    // On a fixed report, the selected cell's main cell must be an editable data cell with a
    // default expression, and the computed text is written only when it is non-empty.
    if (!data || !report->CanEditCell(*main) || data->DefaultExp.Hz.empty()) return;
    const std::string value = workbook::DefaultValueText(*report, *data);
    if (value.empty()) return;
    data->SetText(value);
    sheet->Repaint(false);
}

// The open task book with the shown data committed and the selected units; nullptr without a book.
workbook::TTaskBook* CommitForCalculation(TMainForm& form, lib::TIntList& selected)
{
    // Needs both an open task and an area; the shown data are committed before the selected units
    // are read.
    workbook::TTaskBook* book = form.Task() && form.Area() ? form.Area()->Book() : nullptr;
    if (!book) return nullptr;
    form.Area()->Commit(true);
    form.GetSelectedUnits(selected);
    return book;
}

}  // namespace

// Deletes all the grid's records, then copies the lower units' rows for the task's current period
// and user from a second handle on the same file into the writing table.
void CollectSubordinateRows(api::TTask& task, workbook::TRpDBGrid& grid)
{
    workbook::TPlanarGridRules& rules = grid.Rules();
    api::TRpDataset* table = rules.Table();
    if (!table || !table->Table()) return;
    xbase::Table& dest = *table->Table();
    rules.DeleteAllRecords();
    // The lower units' rows are read through a handle of their own: appending moves the writing one.
    if (int rc = dest.Flush()) throw xbase::XbaseError(rc, "can not write " + dest.Path());
    const std::unique_ptr<xbase::Table> source = xbase::Table::Open(dest.GetEngine(), dest.Path(), true);
    audit::CopySubordinateRows(task, task.CurrentBbq, task.CurrentUserid, grid.Report(), false, *source, dest,
                               false);
    // A report without a total row shows no totals: its total record keeps what the summary wrote.
    if (grid.Report().HasRowsAfterDataRow()) rules.RecountTotals(false, true);
    // The selection is cleared and the rows refreshed because every record was replaced.
    grid.ClearSelection();
    grid.RefreshRows(false, false);
}

void InstallRowActions(TMainForm& form, std::map<std::string, std::function<void()>>& handlers)
{
    handlers["aEmpty"] = [&form] { EmptyShownSheet(form); };
    handlers["aAddRow"] = [&form] {
        CommitShown(form);
        if (workbook::TRpDBGrid* grid = ListGrid(form, true)) grid->AppendRow();
    };
    handlers["aDeleteRow"] = [&form] {
        api::TTask* task = form.Task();
        workbook::TRpDBGrid* grid = ListGrid(form, false);
        // No row is deleted for a summary unit (type "9") or without a current cell; the row count
        // from before the deletion is passed to RedrawRows.
        if (!task || !grid || lib::Trim(task->CurrentBtype) == "9" || !grid->HasCurrentCell()) return;
        const int rows = grid->RowCount();
        if (grid->DeleteCurrentRow()) grid->RedrawRows(rows);
    };
    handlers["aDeleteSelectRow"] = [&form] { DeleteSelectedRows(form); };
    handlers["aDeleteAllRows"] = [&form] {
        workbook::TRpDBGrid* grid = ListGrid(form, false);
        if (grid && AskYesNo("确实要删除所有数据行吗？", qs::ui::Icon::Information)) grid->DeleteAllRows();
    };
    handlers["aSelectCurrentRow"] = [&form] {
        if (workbook::TRpDBGrid* grid = ListGrid(form, false)) grid->SelectCurrentRow();
    };
    handlers["aCollectRecords"] = [&form] { CollectRecords(form); };
    handlers["aSetDefaultValue"] = [&form] { SetDefaultValue(form); };
    handlers["aBatchCalc"] = [&form] {
        // aBatchCalc only repaints, and only while batch calculation is active in the area.
        if (form.Area() && form.Area()->BatchCalcActive()) form.Area()->RepaintActive();
    };
    handlers["aselectcalc"] = [&form] {
        lib::TIntList selected;
        workbook::TTaskBook* book = CommitForCalculation(form, selected);
        if (!book) return;
        // A cancelled dialog gives no value; the area is repainted only when CalculateSelection
        // reports success.
        const std::optional<workbook::TSelectCalcInfo> choice =
            audit::ui::SelectCalcDialog(*form.Task(), selected.Count());
        if (choice && book->CalculateSelection(*choice)) form.Area()->RepaintActive();
    };
    handlers["acalcleiji"] = [&form] {
        lib::TIntList selected;
        workbook::TTaskBook* book = CommitForCalculation(form, selected);
        if (!book) return;
        std::vector<std::int64_t> recNos;
        // The selected units' numbers are widened to 64-bit record numbers for the accumulation
        // dialog.
        for (int i = 0; i < selected.Count(); ++i) recNos.push_back(selected.Get(i));
        if (!audit::ui::CalcAccumulatedValues(*form.Task(), recNos)) return;
        // After a successful accumulation, the book reloads its data before the active sheet is
        // repainted.
        book->RefreshData(true);
        form.Area()->RepaintActive();
    };
}

}  // namespace qs::shell::ui
