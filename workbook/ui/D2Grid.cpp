/*
 * Shows a list report's records as grid rows, one column per main cell of the report. Column
 * layout, totals, record posting, deletion, audits and paste rules come from `m_rules`, and the
 * base `TMyDBGrid` handles cell movement, editing and selection. Each grid registers itself in a
 * static list while alive. The calculation's grid-cell events, installed once into the messenger,
 * use that list to find a report's grid and read or write its current row. Edits change the
 * record's strings and the running totals. When a sheet is given, it is told to repaint total
 * cells, update its backup mark and scroll to the current cell. Painting adds the insert mark, the
 * drop button, the outer borders and the audit-tag lines to each cell.
 */
#include "workbook/ui/D2Grid.h"

#include "formula/CalcReport.h"
#include "lib/CanvasUtils.h"
#include "lib/RtlText.h"
#include "platform/base/Error.h"
#include "platform/base/Seam.h"
#include "platform/ui/UserInteraction.h"
#include "platform/xbase/Field.h"
#include "platform/xbase/Table.h"
#include "share/api/report/CalcSwitches.h"
#include "share/api/report/Cell.h"
#include "share/api/report/DataCell.h"
#include "share/api/report/Report.h"
#include "share/api/seams/AuditSeam.h"
#include "share/api/storage/RpDataset.h"
#include "share/api/storage/RpRecord.h"
#include "share/api/task/Task.h"
#include "winkit/EditorRules.h"
#include "winkit/ui/Controls.h"
#include "winkit/ui/HintWindow.h"
#include "winkit/ui/RpgridBoxes.h"
#include "workbook/engine/Messenger.h"
#include "workbook/rules/EditPermission.h"
#include "workbook/rules/SheetClip.h"
#include "workbook/rules/Texts.h"
#include "workbook/ui/RpSheet.h"

#include <QApplication>
#include <QComboBox>
#include <QCursor>

#include <algorithm>

namespace qs::workbook {

namespace {

// Selected rows paint with `kHighlight` as background and `kHighlightText` as text colour.
constexpr qs::ui::TColor kHighlight = 0x8000000D;
constexpr qs::ui::TColor kHighlightText = 0x8000000E;
// Every hint of the grid (notes, insert hint) uses this id, so showing one replaces the other and
// hiding by id removes either.
constexpr int kGridHintId = 0x5107;

// The grids alive now, so that the calculation's grid-cell events find the one of a report.
std::vector<TRpDBGrid*>& LiveGrids()
{
    // Filled by each grid's constructor and emptied by its destructor, so it holds only grids that
    // still exist.
    static std::vector<TRpDBGrid*> grids;
    return grids;
}

// The hourglass for the scope.
class TGridWaitCursor {
public:
    // Paired with the destructor, so the cursor is restored on every way out of the scope,
    // exceptions included; copying is forbidden so the restore happens once per override.
    TGridWaitCursor() { QApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); }
    ~TGridWaitCursor() { QApplication::restoreOverrideCursor(); }
    TGridWaitCursor(const TGridWaitCursor&) = delete;
    TGridWaitCursor& operator=(const TGridWaitCursor&) = delete;
};

// In sheet mode a formula of a list report reads and writes the current row of its open grid.
void InstallGridCellEvents()
{
    TMessenger& hub = Messenger();
    // A handler is set only when none exists yet, so the first grid installs it and later grids or
    // other installers are not replaced; the handler looks the grid up on each call.
    if (!hub.OnGetGridCellText)
        hub.OnGetGridCellText = [](api::TReport* report, api::TDataCell* cell, std::string& text) {
            // With no live grid for the report, or a null cell, nothing happens and `text` keeps
            // what the caller passed.
            if (TRpDBGrid* grid = FindReportGrid(report); grid && cell) grid->GetCurrentCellText(*cell, text);
        };
    if (!hub.OnSetGridCellText)
        hub.OnSetGridCellText = [](api::TReport* report, api::TDataCell* cell, const std::string& text) {
            if (TRpDBGrid* grid = FindReportGrid(report); grid && cell) grid->SetCurrentCellText(*cell, text);
        };
}

}  // namespace

// Linear search by report identity; when two grids show the same report, the one registered first
// is returned.
TRpDBGrid* FindReportGrid(const api::TReport* report)
{
    for (TRpDBGrid* grid : LiveGrids())
        if (&grid->Report() == report) return grid;
    return nullptr;
}

TRpDBGrid::TRpDBGrid(api::TReport& report, TRpSheet* sheet, QWidget* parent)
    : TMyDBGrid(parent), m_rules(report), m_sheet(sheet)
{
    // Registered before the events are installed, so a formula evaluated from now on can reach
    // this grid.
    LiveGrids().push_back(this);
    InstallGridCellEvents();
    // Lets the rules fill the new record's fields just before the dataview posts it.
    Dataview().OnBeforePost = [this](winkit::TRpDataview&) { m_rules.InitNewRecord(); };
    m_rules.OnTotalCellChanged = [this](api::TMainCell& cell) { ShowTotalCell(cell); };
    // Columns are built last, after both callbacks are in place.
    m_rules.BuildColumns();
}

TRpDBGrid::~TRpDBGrid()
{
    auto& grids = LiveGrids();
    // Erase-remove drops every entry of this grid.
    grids.erase(std::remove(grids.begin(), grids.end(), this), grids.end());
}

void TRpDBGrid::ShowTotalCell(api::TMainCell& cell)
{
    // Without a sheet, a changed total is not repainted by the grid.
    if (m_sheet) m_sheet->InvalidateCell(cell);
}

void TRpDBGrid::PrepareGridDataset()
{
    api::TRpDataset* table = m_rules.PrepareDataset();
    SetDataset(table);
    // Both ends of the range are the same value, the key with "0" appended; a key "K" gives "K0"
    // to "K0".
    const std::string range = m_rules.Key() + "0";
    Dataview().SetRange(m_rules.RangeTag(), range, range);
    Dataview().Filter = m_rules.RecordFilter();
    // The page size is taken before the refresh, so the first page is read with the current row
    // height.
    UpdatePageSize();
    RefreshRows(true, false);
}

const TRowTexts& TRpDBGrid::RowTexts(int row)
{
    // Rows outside the page return the shared empty row, so callers may ask for any row number
    // without checking.
    if (row < 0 || row >= Dataview().Count()) return m_emptyRow;
    return Dataview().GetRecord(row).Strings;
}

bool TRpDBGrid::GetCurrentCellText(const api::TDataCell& cell, std::string& text)
{
    // Returns false, leaving `text` untouched, when the cell is not a column of this grid or there
    // is no current cell.
    const int col = ColumnIndexOf(cell.MainCell);
    if (col < 0 || !HasCurrentCell()) return false;
    GetCellText(CurRow, col, text);
    return true;
}

bool TRpDBGrid::SetCurrentCellText(const api::TDataCell& cell, const std::string& text)
{
    const int col = ColumnIndexOf(cell.MainCell);
    // Goes through `SetCellValue`, so the totals and the sheet's backup mark follow a formula's
    // write as they follow a typed one.
    if (col < 0 || CurRow < 0 || CurRow >= Dataview().Count()) return false;
    SetCellValue(CurRow, col, text);
    InvalidateCell(CurRow, col);
    return true;
}

void TRpDBGrid::Resize()
{
    api::TReport& report = Report();
    api::TRpDataset* table = GetDataset();
    // A grid bound to a table other than the report's main one, outside the summary view, is bound
    // back to the main table, which is opened first when needed.
    if (table && table != report.MainTable.get() && !m_rules.ShowsSummaryView()) {
        if (!report.MainTable || !report.MainTable->Active()) report.OpenDataTable();
        if (api::TRpDataset* main = report.MainTable.get()) {
            m_rules.Bind(main);
            SetDataset(main);
            // The page holds the other table's records: they are read again from the main one.
            Refresh();
        }
    }
    TMyDBGrid::Resize();
}

void TRpDBGrid::DropChangeMarks()
{
    // Only the two markers are cleared; the records' own `Changed` flags stay as they are.
    Modified = false;
    m_rules.TotalsChanged = false;
}

void TRpDBGrid::RefreshRows(bool reloadTotals, bool keepPage)
{
    // `keepPage` skips reading the page again; totals are reloaded only when asked.
    if (!keepPage) Refresh();
    if (reloadTotals) {
        m_rules.LoadTotalsFromRecord();
        m_rules.ShowTotals();
        // Cleared after showing, so freshly loaded totals do not count as an edit.
        m_rules.TotalsChanged = false;
    }
}

void TRpDBGrid::Reload(bool goFirst)
{
    // A read-only grid never reloads.
    if (IsReadOnly()) return;
    TGridWaitCursor cursor;
    m_rules.Reload();
    // With `goFirst` false, the page shown is not refreshed after the rules reload.
    if (goFirst) RefreshRows(false, false);
}

// ---------------------------------------------------------------------------------------------------
// Geometry and texts

int TRpDBGrid::ColCount() { return m_rules.ColCount(); }

int TRpDBGrid::ColumnLeft(int n)
{
    // Returns 0 for the first column or an empty grid; `n` past the last column is clamped to
    // `ColCount`.
    if (n < 1 || m_rules.ColCount() == 0) return 0;
    api::TReport& report = Report();
    api::TMainCell* first = m_rules.ColumnCell(0);
    api::TMainCell* before = m_rules.ColumnCell(std::min(n, ColCount()) - 1);
    // The offset in report coordinates from the first column's left edge: a first left of 100 and
    // 260 at `GetRightCol` of column n-1 give 160.
    return report.GetColLeft(before->GetRightCol()) - report.GetColLeft(first->GetCell()->Col);
}

// At least 1, so a zero or negative height in the report still gives visible rows.
int TRpDBGrid::DefaultRowHeight() { return std::max(1, Report().Planar_DataRowHeight); }

int TRpDBGrid::RowHeight()
{
    // Zoomed and truncated, never below 1: height 20 at zoom 1.5 gives 30, and at zoom 0.01 gives
    // 0.2, which truncates to 0 and is raised to 1.
    return std::max(1, static_cast<int>(static_cast<float>(DefaultRowHeight()) * Report().ZoomY));
}

void TRpDBGrid::GetCellText(int row, int col, std::string& text)
{
    // The raw text, as copied and edited; `GetDisplayText` below gives the formatted text that is
    // painted.
    text = m_rules.RowColumnText(RowTexts(row), col);
}

void TRpDBGrid::GetDisplayText(int row, int col, std::string& text)
{
    text = m_rules.DisplayText(RowTexts(row), col);
}

void TRpDBGrid::SetCellValue(int row, int col, const std::string& text)
{
    // A row outside the page or a column without a field of the record is silently ignored.
    if (row < 0 || row >= Dataview().Count()) return;
    winkit::TRecord& record = Dataview().GetRecord(row);
    const int field = m_rules.ColumnFieldIndex(col);
    if (field < 0 || field >= record.Count()) return;
    std::string& slot = record.Strings[static_cast<std::size_t>(field)];
    // An unchanged value returns here, so the record is not marked changed and the totals stay as
    // they are.
    if (slot == text) return;
    const std::string old = slot;
    slot = text;
    record.Changed = true;
    // Rows the rules call special are kept out of the totals; other rows move the column's total
    // from `old` to `text`.
    if (!m_rules.IsSpecialRow(record.Strings)) m_rules.AddChangeToTotal(col, old, text);
    if (m_sheet) m_sheet->UpdateBackupMark();
}

// The row is ignored; normalising depends on the column only.
void TRpDBGrid::NormalizeValue(int, int col, std::string& result, const std::string& value)
{
    result = m_rules.NormalizeValue(col, value);
}

bool TRpDBGrid::IsValidValue(int, int col, const std::string& text)
{
    api::TDataCell* data = m_rules.ColumnData(col);
    // A column without a data cell accepts any text.
    return !data || data->IsValidValue(text);
}

void TRpDBGrid::GetColumnDefault(int col, std::string& text) { text = m_rules.ColumnDefault(col); }

// ---------------------------------------------------------------------------------------------------
// Column boxes

winkit::TBoxRef TRpDBGrid::CreateColumnBox(int col)
{
    api::TDataCell* data = m_rules.ColumnData(col);
    // Columns without a data cell, or whose cell uses no box, get an empty box reference.
    if (!data || !data->UsesBox()) return {};
    return winkit::NewColumnBox(*data);
}

void TRpDBGrid::BoxValueChanged(winkit::IFormatedBox& box, std::string& value, bool& flag)
{
    TMyDBGrid::BoxValueChanged(box, value, flag);
    // The box window is repainted after the base has handled the new value.
    box.GetWindow().Invalidate();
}

// ---------------------------------------------------------------------------------------------------
// Editing

bool TRpDBGrid::IsReadOnly() { return m_rules.IsReadOnly(); }

bool TRpDBGrid::CanInsert() { return m_rules.CanInsert(); }

bool TRpDBGrid::CanEdit(int row, int col)
{
    // `CheckCanEdit` raises when editing is forbidden; here that becomes a plain false, and a
    // column without a main cell is checked with a null cell.
    try {
        CheckCanEdit(Report(), m_rules.ColumnCell(col) ? m_rules.ColumnCell(col)->GetCell() : nullptr);
    } catch (const std::exception&) {
        return false;
    }
    return m_rules.CanEditColumn(RowTexts(row), col);
}

void TRpDBGrid::BeginEdit(int row, int col)
{
    // The grid moves to the cell even when editing is then refused.
    MoveToCell(row, col);
    api::TMainCell* main = m_rules.ColumnCell(col);
    // Unlike `CanEdit`, this call lets the exception reach the caller; a refusal by the rules
    // returns quietly on the next line.
    CheckCanEdit(Report(), main ? main->GetCell() : nullptr);
    if (!CanEdit(row, col)) return;
    // Editing starts with an empty selection, and the whole grid is repainted to drop the
    // highlight.
    if (Selection().Count() > 0) {
        ClearSelection();
        InvalidateAll(false);
    }
    TMyDBGrid::BeginEdit(row, col);
}

std::unique_ptr<winkit::TEditor> TRpDBGrid::CreateEditor()
{
    return std::make_unique<winkit::TRpEditor>(GetHandle());
}

void TRpDBGrid::ShowEditor(const qs::ui::TRect& rect, const std::string& text)
{
    // The cast holds because `CreateEditor` always makes a `TRpEditor`.
    auto& editor = static_cast<winkit::TRpEditor&>(Editor());
    api::TDataCell* data = m_rules.ColumnData(CurCol);
    api::TTask* task = Report().Task;
    // Without a data cell for the current column, the editor stays hidden.
    if (!data) return;
    editor.BindCell(*data, task ? task->CodeDictionary.get() : nullptr, task && task->IsQueryMode());
    editor.PlaceEditor(rect);
    editor.SetText(text);
    editor.SetVisible(true);
    FocusEditor();
}

bool TRpDBGrid::EndEdit(bool cancel)
{
    // Read before the base call, which ends the edit; the audit runs only when an edit was really
    // ended, not cancelled, and the task audits automatically.
    const bool wasEditing = Editing;
    const bool ended = TMyDBGrid::EndEdit(cancel);
    api::TTask* task = Report().Task;
    if (wasEditing && !cancel && task && task->AutoAudit)
        qs::Seam<api::IAuditSeam>().AuditReport(*task, Report(), false, true);
    return ended;
}

void TRpDBGrid::CellValueChanged(int, int col)
{
    // In balance mode a changed cell triggers no recalculation.
    if (InBalanceMode(Report())) return;
    if (api::TDataCell* data = m_rules.ColumnData(col)) Report().RecalcAfterChange(*data);
}

void TRpDBGrid::CellChanged(int row, int col)
{
    if (!m_sheet) return;
    // The cell rectangle is shifted by the first column cell's origin in the sheet: origin
    // (100,40) and cell (10,20,60,40) make the sheet show (110,60,160,80).
    api::TMainCell* first = m_rules.ColumnCell(0);
    if (!first) return;
    const lib::TRect origin = first->GetRect();
    const qs::ui::TRect r = GetCellRect(row, col);
    m_sheet->EnsureVisible(
        {origin.Left + r.Left, origin.Top + r.Top, origin.Left + r.Right, origin.Top + r.Bottom});
}

void TRpDBGrid::UpdateCurrentRecord()
{
    // The list formulas' current record: the current row's.
    const int recNo = GetRecNo(CurRow);
    if (auto* calc = dynamic_cast<formula::TcalcRpf*>(&Report()))
        calc->CurrentRowRecNo = recNo > 0 ? recNo : -1;
    if (api::TRpDataset* table = GetDataset(); table && table->Table() && recNo > 0)
        api::DbfGoRecord(*table->Table(), recNo);
}

// ---------------------------------------------------------------------------------------------------
// Rows

void TRpDBGrid::SelectRow(int row, bool select)
{
    // Parent-code rows can never be selected.
    if (m_rules.IsParentCodeRow(RowTexts(row))) return;
    TMyDBGrid::SelectRow(row, select);
}

int TRpDBGrid::PostRecord(int row)
{
    if (row < 0 || row >= Dataview().Count()) return row;
    winkit::TRecord& record = Dataview().GetRecord(row);
    bool byPage = false;
    int slot = -1;
    // When `PostRow` calls the lambda, the dataview posts the row itself and gives the slot;
    // otherwise `PostRow` returns the record number it wrote.
    const int written = m_rules.PostRow(record.Strings, record.RecNo, [&] {
        byPage = true;
        slot = Dataview().PostRecord(row);
        return -1;
    });
    // The written record number is kept, the row is marked unchanged and the rows around it are
    // read again; the new slot is found by record number.
    if (!byPage) {
        record.RecNo = written;
        record.Changed = false;
        Dataview().ReloadAround(row);
        slot = Dataview().IndexOfRecNo(written);
    }
    // Posting always marks a pivot-tool report as modified.
    if (IsPivotToolReport(Report())) Report().Modified = 1;
    // When the posted record is no longer on the page, the old row is kept, clamped into the rows
    // that exist.
    return slot < 0 ? std::clamp(row, 0, RowCount() - 1) : slot;
}

void TRpDBGrid::CancelRow(int row)
{
    if (row < 0 || row >= Dataview().Count()) return;
    winkit::TRecord& record = Dataview().GetRecord(row);
    // A record never stored has nothing to restore, so cancelling removes it.
    if (record.IsNew()) {
        DeleteRow(row);
        return;
    }
    // The edited numbers are taken before the base cancel puts the stored texts back.
    std::vector<double> edited;
    m_rules.RowNumbers(record.Strings, true, false, edited);
    const bool special = m_rules.IsSpecialRow(record.Strings);
    TMyDBGrid::CancelRow(row);
    // Only when the same record is still at that row and is not special, the numbers of the
    // restored texts, started from the edited ones, are added to the totals, so the totals follow
    // the restored values.
    if (row < Dataview().Count() && Dataview().GetRecord(row).RecNo == record.RecNo && !special) {
        std::vector<double> stored = edited;
        m_rules.RowNumbers(Dataview().GetRecord(row).Strings, false, true, stored);
        m_rules.AddValuesToTotals(stored);
    }
}

void TRpDBGrid::DeleteRow(int row)
{
    if (row < 0 || row >= Dataview().Count()) return;
    winkit::TRecord& record = Dataview().GetRecord(row);
    // With a key cell, a stored record is deleted through the rules, which also handle the
    // parent-code rows.
    if (m_rules.KeyCellData() && !record.IsNew()) {
        // Its parent-code rows change or go with it: the page is read again.
        m_rules.DeleteRecords({record.RecNo});
        Dataview().Reload();
    } else {
        // Otherwise the row goes from the page alone, and its numbers are added to the totals only
        // for a stored, non-special row.
        std::vector<double> values;
        m_rules.RowNumbers(record.Strings, true, false, values);
        const bool counted = !record.IsNew() && !m_rules.IsSpecialRow(record.Strings);
        Dataview().DeleteRecord(row);
        if (counted) m_rules.AddValuesToTotals(values);
    }
    m_rules.ShowTotals();
    // The grid's change marker is cleared, and a current row left past the end moves to the last
    // row.
    Modified = false;
    if (CurRow > RowCount() - 1) MoveToCell(RowCount() - 1, CurCol);
}

bool TRpDBGrid::DeleteCurrentRow()
{
    if (!HasCurrentCell() || CurRow >= Dataview().Count()) return false;
    // Parent-code rows are refused with a message, not deleted.
    if (m_rules.IsParentCodeRow(RowTexts(CurRow))) {
        qs::ui::ShowInfo(kGridSubtotalNotDeleted);
        return false;
    }
    return TMyDBGrid::DeleteCurrentRow();
}

void TRpDBGrid::SelectAllRows()
{
    TGridWaitCursor cursor;
    // Every record is taken only for a query-list report with group-definition cells; the rules
    // decide the range otherwise.
    const bool all = Report().Kind == api::rkQueryList && Report().HasGroupDefCells();
    ClearSelection();
    // The selection holds record numbers, not row indexes.
    for (int recNo : m_rules.RangeRecords(all)) Selection().Add(recNo);
    InvalidateAll(false);
}

void TRpDBGrid::DeleteSelectedRows()
{
    // While the rules list subordinate totals, selected rows are not deleted.
    if (m_rules.ListsSubordinateTotals()) return;
    std::vector<int> list;
    for (int i = 0; i < Selection().Count(); ++i) list.push_back(Selection().Get(i));
    m_rules.DeleteRecords(list);
    ClearSelection();
    RefreshRows(false, false);
}

bool TRpDBGrid::DeleteSelectedWithConfirm()
{
    // A forbidden report raises here, before any question is asked.
    CheckCanEdit(Report(), nullptr);
    // Two or more selected rows are confirmed by count first; otherwise only the current row goes,
    // without a question.
    if (Selection().Count() > 1) {
        const std::string question =
            kGridConfirmDeletePrefix + std::to_string(Selection().Count()) + kGridConfirmDeleteSuffix;
        if (qs::ui::Port().ShowMessage({kGridConfirmCaption, question, qs::ui::Icon::Question,
                                        qs::ui::Buttons::YesNo, 0, false}) != qs::ui::Answer::Yes)
            return false;
        DeleteSelectedRows();
        return true;
    }
    const int oldRowCount = RowCount();
    if (!DeleteCurrentRow()) return false;
    // Repaints using the row count from before the deletion, so the vanished last row is cleared
    // from the screen.
    RedrawRows(oldRowCount);
    return true;
}

void TRpDBGrid::DeleteAllRows()
{
    m_rules.DeleteAllRecords();
    ClearSelection();
    RefreshRows(false, false);
}

// ---------------------------------------------------------------------------------------------------
// Copy, paste and audits

std::string TRpDBGrid::GetCopyText()
{
    std::string text;
    // Each row becomes one clip record: a field per column, flagged numeric by its data cell, plus
    // the row's `OPTION` field.
    const auto add = [&](const TRowTexts& row) {
        std::vector<TClipField> fields;
        for (int col = 0; col < ColCount(); ++col) {
            api::TDataCell* data = m_rules.ColumnData(col);
            fields.push_back({m_rules.RowColumnText(row, col), data && data->IsNumeric()});
        }
        text += GridRecordClipText(fields, false, m_rules.RowField(row, "OPTION"));
    };
    // Without a selection, only the current cell's text is copied, or nothing when there is no
    // current cell.
    if (Selection().Count() == 0) {
        if (HasCurrentCell()) GetCellText(CurRow, CurCol, text);
        return text;
    }
    api::TRpDataset* table = GetDataset();
    if (!table || !table->Table()) return text;
    xbase::Table& t = *table->Table();
    // Selected records are read from the table in selection order, all fields in field order; a
    // record that cannot be reached is skipped.
    for (int i = 0; i < Selection().Count(); ++i) {
        if (api::DbfGoRecord(t, Selection().Get(i)) <= 0) continue;
        TRowTexts row;
        for (int f = 1; f <= t.NumFields(); ++f) row.push_back(api::RecGetField(t, t.FieldJ(f).Name()));
        add(row);
    }
    return text;
}

void TRpDBGrid::PasteText(const std::string& text)
{
    CheckCanEdit(Report(), nullptr);
    // Text with CRLF is pasted as records: the pending row is posted first and the page is read
    // again afterwards.
    if (text.find("\r\n") != std::string::npos) {
        TGridWaitCursor cursor;
        PostRow();
        m_rules.PasteRecords(text);
        RefreshRows(false, false);
        return;
    }
    // A single value goes into the current cell only when it can be edited and the trimmed text
    // parses for its column; otherwise nothing changes.
    if (!HasCurrentCell() || !CanEdit(CurRow, CurCol)) return;
    api::TDataCell* data = m_rules.ColumnData(CurCol);
    std::string normalized;
    if (!data || !data->ParseInput(lib::Trim(text), normalized)) return;
    SetCellText(CurRow, CurCol, normalized);
    InvalidateCell(CurRow, CurCol);
}

std::string TRpDBGrid::AuditRows(int mode, bool refresh, std::vector<TGridAuditRow>* results,
                                 std::vector<std::string>* codes)
{
    std::vector<std::string> own;
    // The caller's code list is filled when given; otherwise a local one receives the codes.
    std::vector<std::string>& list = codes ? *codes : own;
    std::string failed;
    {
        // The hourglass covers only the audit; the refresh below runs after it is gone.
        TGridWaitCursor cursor;
        failed = m_rules.AuditRows(mode, results, list);
    }
    if (refresh) RefreshRows(false, false);
    return failed;
}

void TRpDBGrid::ClearCurrentCell()
{
    // Nothing is cleared while an editor is open or the cell may not be edited.
    if (!HasCurrentCell() || Editing || !CanEdit(CurRow, CurCol)) return;
    SetCellText(CurRow, CurCol, std::string());
    InvalidateCell(CurRow, CurCol);
}

void TRpDBGrid::SetMarkedRecord(int recNo, const std::string& cellNames)
{
    // A mark is set only for -1, for empty names or for names containing ';': "A1;B2" marks the
    // record, "A1" alone changes nothing.
    if (recNo != -1 && !cellNames.empty() && cellNames.find(';') == std::string::npos) return;
    MarkedRecNo = recNo;
    InvalidateAll(false);
}

void TRpDBGrid::SetRowShtag(int row, const std::string& tag)
{
    const int recNo = GetRecNo(row);
    // Rows without a stored record are ignored.
    if (recNo <= 0) return;
    m_rules.SetRecordShtag(recNo, tag);
    winkit::TRecord& record = Dataview().GetRecord(row);
    // The row's texts get the same tag as the stored record, so the repaint shows it without
    // reading the page again.
    m_rules.SetRowField(record.Strings, "SHTAG", tag);
    InvalidateRow(row);
}

// ---------------------------------------------------------------------------------------------------
// Mouse and painting

void TRpDBGrid::MouseDown()
{
    // A click in the grid ends the sheet's editing and empties the sheet's selection before the
    // base handles it.
    if (m_sheet) {
        m_sheet->EndEdit(false);
        Report().SetSelection({}, false);
    }
    TMyDBGrid::MouseDown();
}

bool TRpDBGrid::ShowsInsertButton() { return CanInsert() && !IsPivotToolReport(Report()) && !Editing; }

qs::ui::TRect TRpDBGrid::InsertMarkRect(int row)
{
    const qs::ui::TRect r = GetCellRect(row, 0);
    // The lower half of the first cell, at most 8 px plus margins wide: cell (0,0,50,20) gives
    // (1,10,11,20).
    return {r.Left + 1, (r.Top + r.Bottom) / 2, r.Left + std::min(8, r.Width()) + 3, r.Bottom};
}

namespace {

bool Inside(const qs::ui::TRect& r, qs::ui::TPoint p, int grow)
{
    // `grow` widens the rectangle on every side; the right and bottom edges stay exclusive.
    return p.X >= r.Left - grow && p.X < r.Right + grow && p.Y >= r.Top - grow && p.Y < r.Bottom + grow;
}

}  // namespace

void TRpDBGrid::ShowNote(int row, int col)
{
    api::TTask* task = Report().Task;
    api::TDataCell* data = m_rules.ColumnData(col);
    // Notes only for the first row shown, so that the balloon does not hide the rows being typed.
    if (!task || !task->ViewCellNote || !data || data->Note.empty() || row != 0) {
        winkit::GetHintWindow().HideHint(kGridHintId);
        return;
    }
    std::string note;
    // The note's lines are joined with CRLF.
    for (const std::string& line : data->Note) note += (note.empty() ? "" : "\r\n") + line;
    const qs::ui::TRect r = GetCellRect(row, col);
    const QPoint corner = GetHandle()->mapToGlobal(QPoint(r.Right, r.Top));
    winkit::GetHintWindow().ShowHint(corner.x(), corner.y(), kGridHintId, note);
}

void TRpDBGrid::MouseMove(qs::ui::TPoint point)
{
    // Within 2 px of the insert mark, only the insert hint is shown and no cell note or hover
    // event follows.
    if (ShowsInsertButton() && HasCurrentCell() && Inside(InsertMarkRect(CurRow), point, 2)) {
        const qs::ui::TRect mark = InsertMarkRect(CurRow);
        const QPoint corner = GetHandle()->mapToGlobal(QPoint(mark.Right, mark.Bottom));
        winkit::GetHintWindow().ShowHint(corner.x(), corner.y(), kGridHintId, kGridInsertHint);
        return;
    }
    int col = 0, row = 0;
    CellAtPoint(point, col, row);
    if (!IsValidCell(row, col)) return;
    ShowNote(row, col);
    Messenger().DoCellHover(m_rules.ColumnCell(col));
}

void TRpDBGrid::MouseUp(qs::ui::TPoint point, bool ctrl)
{
    const int oldRow = CurRow;
    // A click exactly on the mark, without Ctrl, inserts a row after ending any edit, and the
    // click goes no further.
    const bool onMark = MouseSeen && !ctrl && ShowsInsertButton() && !IsReadOnly() && HasCurrentCell() &&
                        Inside(InsertMarkRect(oldRow), point, 0);
    if (onMark) {
        TakeFocus();
        EndEdit(false);
        InsertRow(false);
        return;
    }
    // With Ctrl and no selection yet, the current row is selected before the click is handled.
    if (ctrl && MouseSeen && Selection().Count() == 0 && HasCurrentCell()) SelectRow(oldRow, true);
    int col = 0, row = 0;
    CellAtPoint(point, col, row);
    // Taken before the base call moves the current cell: true only when the click lands on the
    // cell that was already current.
    const bool secondClick =
        MouseSeen && !ctrl && !Editing && HasCurrentCell() && row == CurRow && col == CurCol;
    TMyDBGrid::MouseUp(point, ctrl);
    if (!IsValidCell(row, col)) {
        winkit::GetHintWindow().HideHint(kGridHintId);
        return;
    }
    // The column's cell range in the report is passed on as the selected area of the sheet.
    if (api::TMainCell* main = m_rules.ColumnCell(col)) {
        const auto range = main->GetCellRange();
        Messenger().DoSelectArea(m_sheet, {range.col, range.row, range.rowCount, range.colCount});
    }
    if (secondClick && ShowsDropButton(col) && DropButtonAt(row, col).contains(point.X, point.Y)) {
        // The second click on the drop button opens the editor with its list.
        BeginEdit(row, col);
        // The list opens only if editing started and the editor's window is a combo box.
        if (auto* combo = Editing ? dynamic_cast<winkit::TMyCombobox*>(Editor().GetWindow()) : nullptr)
            combo->Combo().showPopup();
        return;
    }
    ShowNote(row, col);
}

void TRpDBGrid::PaintCell(qs::ui::ICanvas& canvas, int row, int col)
{
    api::TMainCell* main = m_rules.ColumnCell(col);
    if (!main) return;
    const TRowTexts& texts = RowTexts(row);
    const qs::ui::TRect r = GetCellRect(row, col);
    const bool selected = IsRowSelected(row);
    // The marked row is found by record number, so the mark follows the record across pages.
    const bool marked = MarkedRecNo != -1 && GetRecNo(row) == MarkedRecNo;
    const qs::ui::TColor cellColour = m_rules.CellColor(texts, row, col, marked);
    // Selection overrides the cell colour for the fill, but the column box below still gets the
    // cell's own colour.
    const qs::ui::TColor colour = selected ? kHighlight : cellColour;
    {
        qs::ui::TCanvasState state(canvas);
        // Calculated cells use brush style 5 over `kGridSilver`; other cells are filled plainly in
        // the colour.
        const int brush = main->IsCalculatedCell() ? 5 : 0;
        lib::FillCellBackground(canvas, r, colour, static_cast<std::uint8_t>(brush),
                                brush == 5 ? kGridSilver : colour);
    }
    // A copy, so the main cell's own borders are not changed.
    std::array<lib::TBorderLine, 4> borders = main->Borders;
    borders[3] = borders[1];  // rows look alike: the top line also closes the row
    // Selected rows get white borders on all four sides.
    if (selected)
        for (lib::TBorderLine& line : borders) line.Color = static_cast<std::int32_t>(qs::ui::clWhite);
    std::string text;
    GetDisplayText(row, col, text);
    lib::TRect place{r.Left, r.Top, r.Right, r.Bottom};
    // The current cell's drop button covers its right edge: the text keeps left of it.
    if (row == CurRow && col == CurCol && !Editing && ShowsDropButton(col))
        place.Right = std::max(place.Left, DropButtonAt(row, col).left());
    {
        qs::ui::TCanvasState state(canvas);
        main->PaintEx(canvas, false, true, false,
                      {&place, &text, &borders, selected ? &kHighlightText : nullptr});
    }
    if (winkit::IFormatedBox* box = GetColumnBox(row, col))
        PrepareColumnBox(*box, row, col, cellColour, selected);
    // The insert mark is up to four lines, each 1 px shorter at both ends: with left 0, width 50
    // and middle 10, y=10 runs 1..11 and y=13 runs 4..8.
    if (ShowsInsertButton() && col == 0 && row == CurRow) {
        const int right = r.Left + std::min(8, r.Width()) + 3;
        const int middle = (r.Top + r.Bottom) / 2;
        canvas.SetPen({qs::ui::clBlack, 1, 0});
        for (int y = middle; y < r.Bottom && y < middle + 4; ++y) {
            const int inset = y - middle;
            canvas.Line({r.Left + 1 + inset, y}, {right - inset, y});
        }
    }
    api::TTask* task = Report().Task;
    // Only for a record row, and when the task highlights audit tags; the trimmed tag "0" gives a
    // red line, "2" a yellow one and any other tag none.
    if (task && task->HighlightAuditTag && row < Dataview().Count()) {
        const std::string tag = lib::Trim(m_rules.RowField(texts, "SHTAG"));
        if (tag == "0" || tag == "2") {
            const int middle = (r.Top + r.Bottom) / 2;
            canvas.SetPen({tag == "0" ? kGridRed : kGridYellow, 1, 0});
            canvas.Line({r.Left + 2, middle}, {r.Right - 2, middle});
        }
    }
}

void TRpDBGrid::PrepareColumnBox(winkit::IFormatedBox& box, int row, int col, qs::ui::TColor colour,
                                 bool selected)
{
    api::TMainCell* main = m_rules.ColumnCell(col);
    if (!main) return;
    box.SetColor(colour);
    box.SetState(selected ? winkit::kBoxSelected : 0);
    box.SetFont(main->Font);
    box.SetViewRate(winkit::MakeViewRate(Report().ZoomX, Report().ZoomY));
    // Edit permission is taken when the box is prepared and captured by value, so the box answers
    // with it until the next paint.
    const bool canEdit = CanEdit(row, col);
    box.SetOnCanEdit([canEdit](winkit::TFormatedBox&, bool& can) { can = canEdit; });
}

bool TRpDBGrid::ShowsDropButton(int col)
{
    api::TMainCell* main = m_rules.ColumnCell(col);
    api::TTask* task = Report().Task;
    // Whether a column shows a drop button depends on its main cell and the task's code
    // dictionary, when there is a task.
    return main && winkit::ShowsDropButton(*main, task ? task->CodeDictionary.get() : nullptr);
}

QRect TRpDBGrid::DropButtonAt(int row, int col)
{
    const qs::ui::TRect r = GetCellRect(row, col);
    api::TMainCell* main = m_rules.ColumnCell(col);
    if (!main) return {};
    // The button's place follows the report's zoom.
    return CellDropButton(*main, {r.Left, r.Top, r.Right, r.Bottom}, Report().GetZoomFactor());
}

void TRpDBGrid::PaintOver(QPainter& painter)
{
    // The button is drawn over the grid only for the current cell, and not while editing.
    if (Editing || !HasCurrentCell() || !ShowsDropButton(CurCol)) return;
    winkit::DrawDropButton(painter, *GetHandle(), DropButtonAt(CurRow, CurCol));
}

void TRpDBGrid::PaintCells(qs::ui::ICanvas& canvas, const qs::ui::TRect& clip)
{
    TMyDBGrid::PaintCells(canvas, clip);
    // An empty grid returns here, before column cells are looked up.
    if (ColCount() == 0) return;
    const int height = RowTop(RowCount());
    api::TMainCell* first = m_rules.ColumnCell(0);
    api::TMainCell* last = m_rules.ColumnCell(ColCount() - 1);
    // The left border of the first column and the right border of the last one are drawn across
    // the full height of the rows.
    lib::DrawBorderLine(canvas, {0, 0}, {0, height}, first->Borders[0]);
    const int right = ColumnLeft(ColCount());
    lib::DrawBorderLine(canvas, {right, 0}, {right, height}, last->Borders[2]);
}

}  // namespace qs::workbook
