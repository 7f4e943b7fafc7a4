/*
 * Rules of a planar report's data grid that need no window. They map the data cells of the
 * report's first data row to grid columns and table fields, choose which records of the unit's key
 * range are listed, and colour and format the cells. They also decide edit rights and check, post,
 * delete, paste and audit records. PrepareDataset must run before the rest: it builds the columns,
 * opens the table, takes the key, binds the main table or a summary view, and sets the row filter
 * that RangeRecords applies. A row travels as TRowTexts, one text per table field in field order.
 * Deletes and pastes keep the totals and the parent-code rows in step through AddValuesToTotals
 * and AddToParentCodes.
 */
#include "workbook/rules/GridRules.h"

#include "lib/DateUtils.h"
#include "lib/NumFormat.h"
#include "lib/NumberText.h"
#include "lib/RtlText.h"
#include "lib/StrUtil.h"
#include "lib/SysInfo.h"
#include "platform/base/Error.h"
#include "platform/base/Seam.h"
#include "platform/encoding/Gbk.h"
#include "platform/fs/Path.h"
#include "platform/xbase/Field.h"
#include "platform/xbase/Table.h"
#include "share/api/report/CalcSwitches.h"
#include "share/api/report/Cell.h"
#include "share/api/report/DataCell.h"
#include "share/api/report/KeepCurrentTable.h"
#include "share/api/report/Report.h"
#include "share/api/seams/AnalysisSeam.h"
#include "share/api/seams/AuditSeam.h"
#include "share/api/seams/FormulaSeam.h"
#include "share/api/seams/UnitSeam.h"
#include "share/api/storage/Code.h"
#include "share/api/storage/CodeDictionary.h"
#include "share/api/storage/RpDataset.h"
#include "share/api/storage/RpRecord.h"
#include "share/api/storage/TablePosition.h"
#include "share/api/task/ChangeLog.h"
#include "share/api/task/RegisterInfo.h"
#include "share/api/task/Task.h"
#include "workbook/rules/EditPermission.h"
#include "workbook/rules/Texts.h"

#include <algorithm>
#include <array>

namespace qs::workbook {

bool IsPivotToolReport(const api::TReport& report) { return report.FactoryFlag2 != 0; }

namespace {

// One colour for each level 0 to 9, chosen by GridLevelColor.
constexpr std::array<std::uint32_t, 10> kLevelColors = {0xCCFFFF, 0xCECFFF, 0x9CCFFF, 0xFFCFFF, 0xFFCFCE,
                                                        0xFFFFCE, 0xCEFF63, 0xCECFCE, 0xFF9AFF, 0xCECF63};

}  // namespace

double GridNumber(const std::string& text)
{
    // Every comma is dropped before parsing, so "1,234.5" gives 1234.5. Blank or unparseable text
    // gives 0.
    std::string plain;
    for (char c : text)
        if (c != ',') plain += c;
    long double value = 0;
    return lib::TryStrToFloat(lib::Trim(plain), value) ? static_cast<double>(value) : 0.0;
}

std::uint32_t GridLevelColor(int level)
{
    // A level outside 0 to 9 gets the information background.
    return level >= 0 && level < 10 ? kLevelColors[static_cast<std::size_t>(level)] : kGridInfoBackground;
}

void WithTableMode(api::TRpDataset* table, const std::function<void()>& work)
{
    // Sheet mode stays off for the whole work. With an open table, a TTablePosition is held around
    // the work as well.
    api::TSwitchGuard sheetMode(api::CalcSwitches().SheetModeFlag, false);
    if (table && table->Table()) {
        api::TTablePosition keep(*table->Table());
        work();
    } else {
        work();
    }
}

TPlanarGridRules::TPlanarGridRules(api::TReport& report) : m_report(report) {}

TPlanarGridRules::~TPlanarGridRules() { ForgetSummaryView(); }

void TPlanarGridRules::ForgetSummaryView()
{
    // Before the view is dropped, any pointer to it in the report's CurrentTable or in m_table is
    // moved back to the main table, so neither is left pointing at a freed dataset.
    if (!m_view) return;
    if (m_report.CurrentTable == m_view.get()) m_report.CurrentTable = m_report.MainTable.get();
    if (m_table == m_view.get()) m_table = m_report.MainTable.get();
    m_view.reset();
}

// ---------------------------------------------------------------------------------------------------
// Columns

void TPlanarGridRules::BuildColumns()
{
    m_columns.clear();
    const int row = m_report.FirstDataRow();
    // A report with no data row has no columns.
    if (row < 0) return;
    for (int col = 0; col < m_report.ColCount; ++col) {
        api::TCell* cell = m_report.GetCell(row, col);
        api::TMainCell* main = cell ? cell->AreaMain() : nullptr;
        // Only the origin of an area: a merged data cell is one column.
        if (main && main->IsDataCell() && main->GetCell() == cell) m_columns.push_back(main);
    }
    // resize keeps the totals of columns that remain; PrepareDataset zeroes them all afterwards.
    Totals.resize(m_columns.size(), 0.0);
}

api::TMainCell* TPlanarGridRules::ColumnCell(int col) const
{
    // A column outside 0 to ColCount()-1 has no cell.
    return col >= 0 && col < ColCount() ? m_columns[static_cast<std::size_t>(col)] : nullptr;
}

api::TDataCell* TPlanarGridRules::ColumnData(int col) const
{
    api::TMainCell* main = ColumnCell(col);
    return main ? main->GetDataCell() : nullptr;
}

int TPlanarGridRules::ColumnIndexOf(const api::TMainCell* cell) const
{
    const auto it = std::find(m_columns.begin(), m_columns.end(), cell);
    return it == m_columns.end() ? -1 : static_cast<int>(it - m_columns.begin());
}

int TPlanarGridRules::FieldIndex(std::string_view name) const
{
    xbase::Table* t = m_table ? m_table->Table() : nullptr;
    if (!t || name.empty()) return -1;
    // Table fields are numbered from 1, while the result is 0-based so that it indexes a
    // TRowTexts. Names are compared ignoring case. An empty name or no bound table gives -1.
    for (int i = 1; i <= t->NumFields(); ++i)
        if (enc::SameText(t->FieldJ(i).Name(), name)) return i - 1;
    return -1;
}

int TPlanarGridRules::ColumnFieldIndex(int col) const
{
    api::TDataCell* data = ColumnData(col);
    return data ? FieldIndex(data->GetDbFieldName()) : -1;
}

// ---------------------------------------------------------------------------------------------------
// The table

bool TPlanarGridRules::ListsSubordinateTotals() const
{
    // The subordinate-totals listing needs a basic-kind report with D2GatherType 1 and a task
    // whose current Btype is "9".
    return m_report.IsBasicKind() && m_report.D2GatherType == 1 && m_report.Task &&
           m_report.Task->CurrentBtype == "9";
}

api::TDataCell* TPlanarGridRules::KeyCellData() const
{
    return m_report.HzCodeCell ? m_report.HzCodeCell->GetDataCell() : nullptr;
}

api::TCode* TPlanarGridRules::KeyCodeGroup() const { return m_report.GetHzCodeTable(); }

// Summarising by code needs a key cell and a non-zero D2SubHJ.
bool TPlanarGridRules::SummarisesByCode() const { return KeyCellData() && m_report.D2SubHJ != 0; }

void TPlanarGridRules::Bind(api::TRpDataset* table)
{
    m_table = table;
    // A null table clears m_table but leaves the report's CurrentTable as it was.
    if (table) m_report.CurrentTable = table;
}

api::TRpDataset* TPlanarGridRules::PrepareDataset()
{
    // Non-planar reports get no dataset, and nothing is prepared.
    if (!m_report.IsPlanar()) return nullptr;
    BuildColumns();
    Totals.assign(m_columns.size(), 0.0);
    if (!m_report.MainTable || !m_report.MainTable->Active()) m_report.OpenDataTable();
    // The key as the sheets see it: later walks run in table mode, where the report would take the
    // information report's record instead.
    m_key = m_report.GetCurrentKey();
    // The main table is bound before ForgetSummaryView, so dropping an old view never leaves
    // m_table or CurrentTable on it.
    Bind(m_report.MainTable.get());
    ForgetSummaryView();
    // A shown selective summary put its rows into the summary view table; the stored rows stay as they are.
    if (m_report.Task && m_report.Task->ShowingComputedResult &&
        fs::FileExists(fs::Resolve(m_report.GetHzTableFileName()))) {
        m_view = std::make_unique<api::TRpDataset>();
        {
            api::TKeepCurrentTable keep(m_report);
            // The report's current table is held by TKeepCurrentTable while the view is opened.
            // The view is then bound, so the grid and CurrentTable show its rows.
            m_report.OpenDataset(*m_view, m_report.GetHzTableFileName(), false);
        }
        Bind(m_view.get());
    }
    m_filter = nullptr;
    api::TReport* report = &m_report;
    api::TDataCell* key = KeyCellData();
    // The code-level filter applies when summarising by code with a code group and a non-zero
    // display mode. Otherwise a plain planar report in the subtotal listing gets the subtotal
    // filter, and any other report gets none. The lambdas capture the report, not this object.
    if (key && SummarisesByCode() && KeyCodeGroup() && m_report.CodeDispOption.Mode != 0)
        m_filter = [report] { return report->FilterByCodeLevel(); };
    else if (m_report.Kind == api::rkPlanar && ListsSubordinateTotals())
        m_filter = [report] { return report->FilterSubtotalRows(); };
    return m_table;
}

std::string TPlanarGridRules::RangeTag() const
{
    // The subtotal listing walks the summary index; every other grid walks the main index.
    return ListsSubordinateTotals() && m_report.Kind == api::rkPlanar ? api::kHzIndexTag : api::kMainIndexTag;
}

// ---------------------------------------------------------------------------------------------------
// Rows

std::string TPlanarGridRules::RowField(const TRowTexts& row, std::string_view name) const
{
    const int i = FieldIndex(name);
    // A name the table lacks, or an index past the row's end, gives an empty text.
    return i >= 0 && i < static_cast<int>(row.size()) ? row[static_cast<std::size_t>(i)] : std::string();
}

void TPlanarGridRules::SetRowField(TRowTexts& row, std::string_view name, const std::string& text) const
{
    const int i = FieldIndex(name);
    if (i >= 0 && i < static_cast<int>(row.size())) row[static_cast<std::size_t>(i)] = text;
}

std::string TPlanarGridRules::RowColumnText(const TRowTexts& row, int col) const
{
    const int i = ColumnFieldIndex(col);
    return i >= 0 && i < static_cast<int>(row.size()) ? row[static_cast<std::size_t>(i)] : std::string();
}

bool TPlanarGridRules::IsParentCodeRow(const TRowTexts& row) const
{
    // The OPTION field marks a parent-code row by a leading '1' after trimming.
    return lib::Trim(RowField(row, "OPTION")).starts_with('1');
}

bool TPlanarGridRules::IsSpecialRow(const TRowTexts& row) const
{
    api::TDataCell* key = KeyCellData();
    // With no key cell or an empty special list, no row is special. Otherwise the trimmed code
    // must equal a listed code exactly.
    if (!key || m_report.Specialcodelist.empty()) return false;
    const std::string code = lib::Trim(RowField(row, key->GetDbFieldName()));
    return std::find(m_report.Specialcodelist.begin(), m_report.Specialcodelist.end(), code) !=
           m_report.Specialcodelist.end();
}

std::uint32_t TPlanarGridRules::CellColor(const TRowTexts& row, int rowNumber, int col, bool marked) const
{
    // Checks run in this order: OPTION 'A' gives silver. A parent row ('1') gives silver on a
    // basic report, or else its COLORINDEX level colour. Next come a marked column (red) and a
    // same-unit row whose delete tag is "T" (red). Then striping, and finally the cell's own
    // colour.
    const std::string option = lib::Trim(RowField(row, "OPTION"));
    if (option.starts_with('A')) return kGridSilver;
    if (option.starts_with('1')) {
        if (m_report.IsBasicKind()) return kGridSilver;
        if (FieldIndex("COLORINDEX") >= 0) {
            const int level = static_cast<int>(GridNumber(RowField(row, "COLORINDEX")));
            // A negative level has no colour of its own.
            return level < 0 ? kGridInfoBackground : GridLevelColor(level % 10);
        }
        return kGridInfoBackground;
    }
    api::TMainCell* main = ColumnCell(col);
    if (marked && main && main->Mark != 0) return kGridRed;
    if (m_report.IsSameUnitReport)
        if (api::TDataCell* mark = qs::Seam<api::IUnitSeam>().FindDelTagCell(m_report))
            if (lib::Trim(RowField(row, mark->GetDbFieldName())) == "T") return kGridRed;
    // Rows of the same parity as the first data row are silver. With the first data row 3, row 5
    // is silver and row 4 white.
    if (m_report.ColorRow) return (rowNumber % 2) == (m_report.FirstDataRow() % 2) ? kGridSilver : kGridWhite;
    return main ? main->GetColor() : kGridWhite;
}

std::string DefaultValueText(api::TReport& report, api::TDataCell& data)
{
    // A cell without a compiled default expression has no default.
    if (data.DefaultExp.Hz.empty()) return {};
    return api::FormatCalcResult(report, data.GetTypeChar(), data.Decimals,
                                 api::EvaluateCompiled(report, data.DefaultExp.Hz));
}

std::string TPlanarGridRules::ColumnDefault(int col) const
{
    api::TDataCell* data = ColumnData(col);
    return data ? DefaultValueText(m_report, *data) : std::string();
}

std::string TPlanarGridRules::NormalizeValue(int col, const std::string& value) const
{
    api::TDataCell* data = ColumnData(col);
    // Only numeric columns with a non-blank value are reformatted to the column's Decimals. Text
    // that does not parse is returned as typed.
    if (!data || data->DataType != api::dtN || lib::Trim(value).empty()) return value;
    long double number = 0;
    if (!lib::TryStrToFloat(lib::Trim(value), number)) return value;
    return lib::FormatNumberPlain(data->Decimals, number);
}

std::string TPlanarGridRules::DisplayText(const TRowTexts& row, int col) const
{
    api::TDataCell* data = ColumnData(col);
    if (!data) return {};
    // In the subtotal listing, the first column of a character cell shows the subtotal caption on
    // a row with ISHJ "1" whose USERID is not the current user's.
    if (col == 0 && ListsSubordinateTotals() && data->DataType == api::dtC && m_report.Task &&
        lib::Trim(RowField(row, "USERID")) != lib::Trim(m_report.Task->CurrentUserid) &&
        lib::Trim(RowField(row, "ISHJ")) == "1")
        return kGridSubtotal;
    return data->FormatValue(RowColumnText(row, col));
}

bool TPlanarGridRules::IsReadOnly() const
{
    api::TTask* task = m_report.Task;
    // The grid is read-only for summary-unit data, without a task or with a blank current user,
    // whenever a row filter is set, and while a summary view is shown.
    if (m_report.IsSummaryUnitData() || !task || lib::Trim(task->CurrentUserid).empty() || m_filter ||
        ShowsSummaryView())
        return true;
    // Analysis reports are read-only except temporary-indicator, pivot-tool and same-unit reports.
    if (m_report.IsAnalysisKind() && !m_report.IsTempIndicatorReport && !IsPivotToolReport(m_report) &&
        !m_report.IsSameUnitReport)
        return true;
    return InBalanceMode(m_report) || m_report.IsAuditNoteReport;
}

bool TPlanarGridRules::CanInsert() const
{
    return !IsPivotToolReport(m_report) && !m_report.IsAuditDetailReport() && !IsReadOnly();
}

bool TPlanarGridRules::CanEditColumn(const TRowTexts& row, int col) const
{
    api::TMainCell* main = ColumnCell(col);
    // Editing needs a column cell the report lets the user edit, no summary view and a row that is
    // not a parent-code row.
    return main && !ShowsSummaryView() && m_report.CanEditCell(*main) && !IsParentCodeRow(row);
}

// ---------------------------------------------------------------------------------------------------
// Posting

std::string TPlanarGridRules::TableText(std::string_view field) const
{
    xbase::Table* t = m_table ? m_table->Table() : nullptr;
    // A field missing from the bound table reads as an empty text.
    return t && t->FieldByName(field) ? api::RecGetField(*t, field) : std::string();
}

std::string TPlanarGridRules::AuditCurrentRecord(int mode, std::string* failedCodes)
{
    std::string codes;
    if (m_report.Task)
        codes = qs::Seam<api::IAuditSeam>().AuditReportItems(*m_report.Task, m_report, mode).FailedCodes;
    if (failedCodes) *failedCodes = codes;
    // No failed codes, including the case of no task, gives "1". The single code "0" gives "2".
    // Any other failure gives "0".
    if (codes.empty()) return "1";
    return codes == "0" ? "2" : "0";
}

void TPlanarGridRules::InitNewRecord()
{
    if (!m_table || !m_table->Table()) return;
    xbase::Table& t = *m_table->Table();
    // Runs for edited records too: key fields and SHTAG are rewritten on each post, and ISHJ is
    // written outside the subtotal listing.
    m_report.WriteKeyFields(*m_table);
    std::string shtag;
    {
        api::TSwitchGuard sheetMode(api::CalcSwitches().SheetModeFlag, false);
        // The audit of the record runs with sheet mode off.
        shtag = AuditCurrentRecord(0);
    }
    if (t.FieldByName("SHTAG")) api::RecSetShtag(t, shtag);
    if (!ListsSubordinateTotals() && t.FieldByName("ISHJ")) api::RecSetIshj(t, "0");
}

void TPlanarGridRules::CheckKeyNotEmpty(const TRowTexts& row) const
{
    api::TDataCell* key = KeyCellData();
    // A blank code is refused before the other key cells are checked. Audit-note reports skip the
    // key-cell check.
    if (key && lib::Trim(RowField(row, key->GetDbFieldName())).empty()) throw Exception(kGridCodeEmpty);
    if (m_report.IsAuditNoteReport) return;
    for (api::TDataCell* cell : m_report.KeyCells)
        if (cell && lib::Trim(RowField(row, cell->GetDbFieldName())).empty())
            throw Exception(std::string(kGridKeyCellPrefix) +
                            (cell->MainCell ? cell->MainCell->GetName() : "") + kGridKeyCellSuffix);
}

std::string TPlanarGridRules::CodeSeekKey(const std::string& code) const
{
    api::TDataCell* key = KeyCellData();
    xbase::Table* t = m_table ? m_table->Table() : nullptr;
    const xbase::Field* field = key && t ? t->FieldByName(key->GetDbFieldName()) : nullptr;
    // With no key field in the table, the code is padded to its own length.
    const int width = field ? field->Length() : static_cast<int>(code.size());
    return m_key + "0" + api::PadKeyField(code, width);
}

void TPlanarGridRules::CheckKeyUnique(const TRowTexts& row, int recNo) const
{
    api::TDataCell* key = KeyCellData();
    if (!key || !m_table || !m_table->Table()) return;
    const std::string code = lib::Trim(RowField(row, key->GetDbFieldName()));
    xbase::Table& t = *m_table->Table();
    // The seek uses the main index whatever RangeTag says, and the table's position is held by a
    // TTablePosition while it runs.
    api::TTablePosition keep(t, api::kMainIndexTag);
    const std::string seek = CodeSeekKey(code);
    bool found = m_table->Seek(seek);
    // Its own record is no other record.
    if (found && static_cast<int>(t.RecNo()) == recNo) found = m_table->SeekNext(seek);
    // A parent-code subtotal row of the same code is the grid's own row, no typed one.
    while (found && lib::Trim(api::RecGetOption(t)).starts_with('1')) {
        found = m_table->SeekNext(seek);
        // The row's own record can come up again right after a skipped parent row.
        if (found && static_cast<int>(t.RecNo()) == recNo) found = m_table->SeekNext(seek);
    }
    if (found) throw Exception(kGridCodeExists);
}

void TPlanarGridRules::CheckUnitCode(const TRowTexts& row, int recNo) const
{
    // The check applies only to temporary-indicator reports that have a unit cell. The code must
    // be non-blank and differ from the code of every other record in the range, parent rows
    // included.
    if (!m_report.IsTempIndicatorReport || !m_table || !m_table->Table()) return;
    api::TDataCell* unit = qs::Seam<api::IAnalysisSeam>().FindUseridZbCell(m_report);
    if (!unit) return;
    const std::string field = unit->GetDbFieldName();
    const std::string code = lib::Trim(RowField(row, field));
    if (code.empty())
        throw Exception(std::string(kGridUnitCodePrefix) + (unit->MainCell ? unit->MainCell->GetName() : "") +
                        kGridKeyCellSuffix);
    xbase::Table& t = *m_table->Table();
    api::TTablePosition keep(t);
    for (int rec : RangeRecords(true)) {
        if (rec == recNo || api::DbfGoRecord(t, rec) <= 0) continue;
        if (lib::Trim(api::RecGetField(t, field)) == code)
            throw Exception(std::string(kGridUnitCodeExistsPrefix) + code + kGridUnitCodeExistsSuffix);
    }
}

void TPlanarGridRules::WriteChangeLog(const TRowTexts& row, int recNo) const
{
    api::TTask* task = m_report.Task;
    // Only a stored record (recNo > 0) is logged. Each field whose report cell has a main cell and
    // whose new text differs from the stored one gives one log row.
    if (recNo <= 0 || !task || !m_table || !m_table->Table()) return;
    xbase::Table& t = *m_table->Table();
    api::TTablePosition keep(t);
    if (api::DbfGoRecord(t, recNo) <= 0) return;
    api::TDataCell* key = KeyCellData();
    const std::string code = key ? api::RecGetField(t, key->GetDbFieldName()) : std::string();
    for (int i = 1; i <= t.NumFields() && i <= static_cast<int>(row.size()); ++i) {
        const std::string name = t.FieldJ(i).Name();
        api::TDataCell* cell = m_report.FindCellByFieldName(name);
        if (!cell || !cell->MainCell) continue;
        const std::string& value = row[static_cast<std::size_t>(i - 1)];
        std::string oldShown;
        if (!api::ChangeLogValueDiffers(*cell, value, api::RecGetField(t, name), oldShown)) continue;
        api::TChangeLogRow log;
        log.Bbq = api::RecGetBbq(t);
        log.Userid = api::RecGetUserid(t);
        log.Btype = api::RecGetBtype(t);
        log.RegId = task->RegInfo ? task->RegInfo->UserId : std::string();
        log.Computer = lib::GetComputerNameSimple();
        log.UserName = task->GetUserNameCellText();
        log.Rpf = m_report.Name;
        log.CellName = cell->MainCell->GetFullName();
        log.Value = value;
        log.OldValue = oldShown;
        log.UpdateTime = lib::NowLocal();
        log.Code = code;
        api::WriteChangeLogRow(*task, log);
    }
}

int TPlanarGridRules::WriteRow(const TRowTexts& row, int recNo)
{
    if (!m_table || !m_table->Table()) return -1;
    xbase::Table& t = *m_table->Table();
    // A recNo of 0 or less appends a new record. Otherwise the record must be reachable and not
    // deleted, or the write is refused before any lock is taken.
    if (recNo <= 0) {
        m_table->AppendStart();
    } else {
        if (api::DbfGoRecord(t, recNo) <= 0 || t.Deleted()) throw Exception(kGridRecordUnreachable);
        m_table->RecordLock();
    }
    return PostEdited([&] {
        // Row text i-1 goes to field i. Fields past the row's end keep their values.
        for (int i = 1; i <= t.NumFields() && i <= static_cast<int>(row.size()); ++i)
            m_table->SetFieldText(t.FieldJ(i).Name(), row[static_cast<std::size_t>(i - 1)]);
        InitNewRecord();
    });
}

int TPlanarGridRules::PostEdited(const std::function<void()>& fill)
{
    try {
        fill();
        // The result is the record number after posting, which is how a caller learns the number
        // of an appended record.
        m_table->PostAppend();
        const int written = static_cast<int>(m_table->Table()->RecNo());
        m_table->Unlock();
        return written;
    } catch (...) {
        try {
            // On any failure the edit is cancelled and the lock released, then the original
            // exception goes on.
            m_table->CancelEdit();
            m_table->Unlock();
        } catch (...) {
            // The failure that matters is the one on its way out.
        }
        throw;
    }
}

int TPlanarGridRules::PostRow(const TRowTexts& row, int recNo, const std::function<int()>& post)
{
    // Every check throws before anything is logged or written.
    CheckKeyNotEmpty(row);
    CheckKeyUnique(row, recNo);
    CheckUnitCode(row, recNo);
    // The change log runs before the write because it compares the row with the values still
    // stored.
    WriteChangeLog(row, recNo);
    // Summarising by code bypasses the caller's post and writes the row through
    // WriteRowWithParents.
    const int written = SummarisesByCode() ? WriteRowWithParents(row, recNo) : post();
    // The unit's set of the main dataset and its tax-authority copy stay alike.
    if (api::TTask* task = m_report.Task) task->SyncTaxDatasets();
    return written;
}

int TPlanarGridRules::WriteRowWithParents(const TRowTexts& row, int recNo)
{
    // The old values and code of a stored record leave their parents; the new ones join theirs.
    std::vector<double> oldValues(m_columns.size(), 0.0);
    std::string oldCode;
    xbase::Table& t = *m_table->Table();
    if (recNo > 0) {
        api::TTablePosition keep(t);
        // An unreachable or deleted record leaves zero old values and an empty old code.
        if (api::DbfGoRecord(t, recNo) > 0 && !t.Deleted()) {
            ReadRecordNumbers(false, false, oldValues);
            oldCode = CurrentCode();
        }
    }
    const int written = WriteRow(row, recNo);
    std::vector<double> newValues(m_columns.size(), 0.0);
    RowNumbers(row, false, false, newValues);
    // KeyCellData is non-null here, since this path is taken only when SummarisesByCode holds.
    const std::string newCode = lib::Trim(RowField(row, KeyCellData()->GetDbFieldName()));
    ApplyParentDelta(oldCode, oldValues, newCode, newValues);
    return written;
}

// ---------------------------------------------------------------------------------------------------
// Records

std::string TPlanarGridRules::CurrentCode() const
{
    api::TDataCell* key = KeyCellData();
    return key ? lib::Trim(TableText(key->GetDbFieldName())) : std::string();
}

std::vector<int> TPlanarGridRules::RangeRecords(bool withParentRows) const
{
    std::vector<int> list;
    if (!m_table || !m_table->Table()) return list;
    xbase::Table& t = *m_table->Table();
    api::TTablePosition keep(t);
    // Only records of the key range m_key + "0" on the RangeTag index are walked, and the position
    // is restored by the held TTablePosition.
    api::TTableRange range(t, RangeTag(), m_key + "0", m_key + "0");
    m_table->GoTop();
    while (!m_table->Eof()) {
        // Parent-code rows are skipped unless asked for, and the active filter must accept the
        // record.
        if ((withParentRows || !lib::Trim(api::RecGetOption(t)).starts_with('1')) && (!m_filter || m_filter()))
            list.push_back(static_cast<int>(t.RecNo()));
        // A Skip that does not move one record ends the walk.
        if (m_table->Skip(1) != 1) break;
    }
    return list;
}

void TPlanarGridRules::DeleteRecord(int recNo)
{
    if (!m_table || !m_table->Table()) return;
    xbase::Table& t = *m_table->Table();
    if (api::DbfGoRecord(t, recNo) <= 0 || t.Deleted()) return;
    // The record's kind, numbers and code are read before it is deleted.
    const bool parentRow = lib::Trim(api::RecGetOption(t)).starts_with('1');
    std::vector<double> values(m_columns.size(), 0.0);
    ReadRecordNumbers(true, false, values);
    const std::string code = CurrentCode();
    const bool special = m_report.HzCodeCell &&
                         std::find(m_report.Specialcodelist.begin(), m_report.Specialcodelist.end(), code) !=
                             m_report.Specialcodelist.end();
    m_table->LockAndDelete();
    m_table->Unlock();
    // A deleted parent row changes neither the totals nor the parents.
    if (parentRow) return;
    // Special codes stay out of the totals but still reach their parent codes.
    if (!special) AddValuesToTotals(values);
    if (SummarisesByCode()) AddToParentCodes(code, values);
}

void TPlanarGridRules::DeleteRecords(const std::vector<int>& recNos)
{
    // The subtotal listing deletes nothing, and the totals are not shown again.
    if (ListsSubordinateTotals()) return;
    WithTableMode(m_table, [&] {
        for (int recNo : recNos) DeleteRecord(recNo);
    });
    ShowTotals();
}

void TPlanarGridRules::DeleteAllRecords()
{
    // Parent rows are deleted too, so the totals are zeroed instead of subtracted.
    const std::vector<int> all = RangeRecords(true);
    WithTableMode(m_table, [&] {
        for (int recNo : all) {
            xbase::Table& t = *m_table->Table();
            if (api::DbfGoRecord(t, recNo) <= 0 || t.Deleted()) continue;
            m_table->LockAndDelete();
            m_table->Unlock();
        }
    });
    ZeroTotals();
    ShowTotals();
}

int TPlanarGridRules::PasteRecords(const std::string& text)
{
    if (!m_table || !m_table->Table()) return 0;
    xbase::Table& t = *m_table->Table();
    api::TDataCell* key = KeyCellData();
    api::TCode* group = key ? KeyCodeGroup() : nullptr;
    int appended = 0;
    WithTableMode(m_table, [&] {
        std::size_t at = 0;
        while (at < text.size()) {
            // Lines end at CRLF. Past the last line, at moves beyond the text and the walk stops.
            std::size_t end = text.find("\r\n", at);
            if (end == std::string::npos) end = text.size();
            std::string_view line(text.data() + at, end - at);
            at = end + 2;
            if (lib::Trim(std::string(line)).empty()) continue;
            TRowTexts row(static_cast<std::size_t>(t.NumFields()));
            bool written = false, cancelled = false;
            // Tab-separated pieces fill the columns in order. Pieces beyond ColCount() stay in
            // line for the subtotal check below.
            for (int col = 0; col < ColCount() && !line.empty(); ++col) {
                const std::size_t tab = line.find('\t');
                const std::string piece = lib::Trim(std::string(line.substr(0, tab)));
                line = tab == std::string_view::npos ? std::string_view() : line.substr(tab + 1);
                api::TDataCell* data = ColumnData(col);
                const int field = ColumnFieldIndex(col);
                if (!data || field < 0) continue;
                // A non-leaf code in a key cell that accepts only leaves cancels the whole line.
                if (data == key && data->OnlyAcceptLeaf && group && !piece.empty() &&
                    !group->IsLeafCode(piece)) {
                    cancelled = true;
                    break;
                }
                std::string normalized;
                // A piece that fails ParseInput, or normalises to empty, leaves its field blank. A
                // line with no accepted piece is skipped.
                if (!piece.empty() && data->ParseInput(piece, normalized) && !normalized.empty()) {
                    row[static_cast<std::size_t>(field)] = normalized;
                    written = true;
                }
            }
            // A subtotal row copied from a grid carries "1" after its last column.
            const std::string rest(line);
            if (rest == "1" || rest.ends_with("\t1")) cancelled = true;
            // A record without its code could never be posted from the grid: it is not pasted either.
            if (key && lib::Trim(RowField(row, key->GetDbFieldName())).empty()) cancelled = true;
            if (cancelled || !written) continue;
            const int recNo = WriteRow(row, -1);
            ++appended;
            // The count of appended records already includes this one when the record cannot be
            // re-read for the totals.
            if (api::DbfGoRecord(t, recNo) <= 0) continue;
            std::vector<double> values(m_columns.size(), 0.0);
            ReadRecordNumbers(false, false, values);
            const std::string code = CurrentCode();
            if (std::find(m_report.Specialcodelist.begin(), m_report.Specialcodelist.end(), code) ==
                m_report.Specialcodelist.end())
                AddValuesToTotals(values);
            if (SummarisesByCode()) AddToParentCodes(code, values);
        }
    });
    ShowTotals();
    return appended;
}

std::string TPlanarGridRules::AuditRows(int mode, std::vector<TGridAuditRow>* results,
                                        std::vector<std::string>& codes)
{
    // Mode 2 skips the walk and only joins the codes passed in. The other modes audit every record
    // of the range, parent rows included.
    if (mode != 2 && m_table && m_table->Table()) {
        xbase::Table& t = *m_table->Table();
        const std::vector<int> records = RangeRecords(true);
        WithTableMode(m_table, [&] {
            for (int recNo : records) {
                if (api::DbfGoRecord(t, recNo) <= 0) continue;
                std::string failed;
                const std::string tag = AuditCurrentRecord(mode, &failed);
                if (t.FieldByName("SHTAG")) {
                    m_table->RecordLock();
                    api::RecSetShtag(t, tag);
                    m_table->Unlock();
                }
                // Each failing record is reported with the texts of its columns joined by commas.
                if (!failed.empty() && results) {
                    std::string texts;
                    for (int col = 0; col < ColCount(); ++col) {
                        api::TDataCell* data = ColumnData(col);
                        texts += (col ? "," : "") + (data ? TableText(data->GetDbFieldName()) : std::string());
                    }
                    results->push_back({recNo, texts});
                }
                // Failed codes join the caller's list once each, in the order they first fail.
                for (const std::string& code : lib::SplitStr(failed, ","))
                    if (!code.empty() && std::find(codes.begin(), codes.end(), code) == codes.end())
                        codes.push_back(code);
            }
        });
    }
    std::string joined;
    for (const std::string& code : codes) joined += (joined.empty() ? "" : ",") + code;
    return joined;
}

void TPlanarGridRules::SetRecordShtag(int recNo, const std::string& tag)
{
    if (!m_table || !m_table->Table() || recNo <= 0) return;
    xbase::Table& t = *m_table->Table();
    // Without an SHTAG field, or for an unreachable or deleted record, nothing is written.
    if (!t.FieldByName("SHTAG")) return;
    api::TTablePosition keep(t);
    if (api::DbfGoRecord(t, recNo) <= 0 || t.Deleted()) return;
    m_table->RecordLock();
    api::RecSetShtag(t, tag);
    m_table->Unlock();
}

}  // namespace qs::workbook
