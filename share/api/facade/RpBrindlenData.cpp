// The record cursors of the report facades: cells and standard fields of the current record, seeks and
// walks over one data table, and for list reports the rows of one unit and period.
#include <array>

#include "lib/RtlText.h"
#include "platform/xbase/Index.h"
#include "platform/xbase/Table.h"
#include "share/api/Texts.h"
#include "share/api/facade/RpNetTask.h"
#include "share/api/report/Cell.h"
#include "share/api/report/DataCell.h"
#include "share/api/report/Report.h"
#include "share/api/storage/DbfAccess.h"
#include "share/api/storage/RpDataset.h"
#include "share/api/storage/RpRecord.h"
#include "share/api/task/Task.h"

namespace qs::api {

namespace {

// Fields shared by every record, read and written directly by field name rather than through a
// cell.
constexpr std::array<std::string_view, 6> kStandardFields = {"USERID", "BTYPE", "UPID",
                                                             "ISHJ",   "SHTAG", "OPTION"};

// Standard field names are compared exactly: "userid" is a cell name.
bool IsStandardField(std::string_view name)
{
    for (std::string_view field : kStandardFields)
        if (name == field) return true;
    return false;
}

bool IsTextTypeCell(const TDataCell& cell)
{
    // These types are read and written as field text. dtX has its own path in ReadCell and
    // WriteCell; any other type reads as empty and ignores writes.
    switch (cell.DataType) {
    case dtC:
    case dtD:
    case dtI:
    case dtL:
    case dtM:
    case dtN: return true;
    default: return false;
    }
}

// The cell's field is found once per opened table (BoundField), not by name for every value.
std::string ReadCell(TDataCell& cell, xbase::Table& table)
{
    // dtX cells are handled before the text-type check, using the cell's raw value.
    if (cell.DataType == dtX) return cell.GetRawText(table);
    return IsTextTypeCell(cell) ? DbfFieldToText(table, cell.BoundField(table)) : std::string();
}

void WriteCell(TDataCell& cell, xbase::Table& table, std::string_view text)
{
    // dtX writes the raw value, and text types need a bound field or raise kInvalidFieldName.
    // Writes to any other type are silently dropped.
    if (cell.DataType == dtX) {
        cell.WriteRawValue(table, std::string(text));
    } else if (IsTextTypeCell(cell)) {
        xbase::Field* field = cell.BoundField(table);
        if (!field) throw Exception(texts::kInvalidFieldName);
        DbfFieldSetText(table, *field, text);
    }
}

// Puts the table's selected tag back when the work is done, also when it raises.
class TKeepTag {
public:
    // Without an index nothing is saved or restored. A null selected tag is saved and later
    // reselected as it was.
    explicit TKeepTag(TRpDataset& dataset)
        : m_index(dataset.Index()), m_tag(m_index ? m_index->Selected() : nullptr)
    {
    }
    ~TKeepTag()
    {
        if (m_index) m_index->Select(m_tag);
    }
    TKeepTag(const TKeepTag&) = delete;
    TKeepTag& operator=(const TKeepTag&) = delete;

private:
    xbase::TableIndex* m_index;
    xbase::IndexTag* m_tag;
};

// Fixed key parts that RowsKey uses for query-list reports in place of the cursor's own period and
// user.
constexpr char kAnalysisBbq[] = "1900----";
constexpr char kAnalysisUserid[] = "Addition";

}  // namespace

// The cursor's key starts as the task's current period, user and type. Without a task these
// members keep their initial values.
TRpBrindlenData::TRpBrindlenData(TCreateKey key, TRpBrindlen& owner, std::unique_ptr<TRpDataset> ownTable)
    : TFacadeObject(key), m_owner(owner), m_report(owner.ReportObject()), m_ownTable(std::move(ownTable))
{
    if (const TTask* task = m_report.Task) {
        m_bbq = task->CurrentBbq;
        m_userId = task->CurrentUserid;
        m_btype = task->CurrentBtype;
    }
}

TRpBrindlenData::~TRpBrindlenData() = default;

// Only an owned table is released; a cursor over the report's tables holds nothing of its own.
void TRpBrindlenData::CloseFacade() noexcept
{
    TFacadeObject::CloseFacade();
    m_ownTable.reset();
}

TRpDataset& TRpBrindlenData::Dataset()
{
    CheckOpen();
    // The choice is made again on each call: the owned table first, otherwise the report's current
    // table, otherwise its main table. So the main cursor follows changes to CurrentTable. Nearly
    // every cursor method goes through this and raises when the chosen table is missing or
    // inactive.
    TRpDataset* table = m_ownTable
                            ? m_ownTable.get()
                            : (m_report.CurrentTable ? m_report.CurrentTable : m_report.MainTable.get());
    if (!table || !table->Active()) throw Exception(texts::kFacadeNoTable + m_report.Name);
    return *table;
}

xbase::Table& TRpBrindlenData::Table() { return *Dataset().Table(); }

// Planar report, type "9" and D2GatherType 1. Under this rule GetUserId and GetBtype return the
// cursor's key, and FirstRow uses the HZ index.
bool TRpBrindlenData::SummaryUnitRule() const
{
    return m_report.IsPlanar() && m_btype == "9" && m_report.D2GatherType == 1;
}

std::string TRpBrindlenData::RowsKey() const
{
    // Query-list reports always use the fixed key with "0" appended, whatever the cursor's key
    // holds.
    if (m_report.Kind == rkQueryList) return api::MakeRecordKey(kAnalysisBbq, kAnalysisUserid, "0") + "0";
    return api::MakeRecordKey(m_bbq, m_userId, m_btype);
}

void TRpBrindlenData::CopyRecordFrom(IRpReportData& source)
{
    xbase::Table& dest = Table();
    TRpDataset* from = source.GetDataset();
    // Fields are copied only when the source has a table. The key fields are then always set from
    // the source's getters, so they follow the source's summary rule.
    if (from && from->Table()) CopyRecordFields(dest, *from->Table());
    RecSetUserid(dest, source.GetUserId());
    RecSetBtype(dest, source.GetBtype());
    RecSetBbq(dest, source.GetBbq());
}

std::string TRpBrindlenData::GetValue(std::string_view name)
{
    CheckOpen();
    // Standard field names must be exact and uppercase. USERNAME is found by field name, and other
    // names go through FindDataCell. A cell from another report reads as empty, and SetValue
    // ignores it.
    if (IsStandardField(name)) return DbfGetFieldText(Table(), name);
    TDataCell* cell = name == "USERNAME" ? m_report.FindCellByFieldName("USERNAME")
                                         : m_report.FindDataCell(std::string(name));
    if (!cell || cell->GetReport() != &m_report) return {};
    return ReadCell(*cell, Table());
}

void TRpBrindlenData::SetValue(std::string_view name, std::string_view text)
{
    CheckOpen();
    if (IsStandardField(name)) {
        // USERID goes through RecSetUserid; the other standard fields are written as plain field
        // text.
        if (name == "USERID")
            RecSetUserid(Table(), text);
        else
            DbfSetFieldText(Table(), name, text);
        return;
    }
    TDataCell* cell = name == "USERNAME" ? m_report.FindCellByFieldName("USERNAME")
                                         : m_report.FindDataCell(std::string(name));
    if (!cell || cell->GetReport() != &m_report) return;
    WriteCell(*cell, Table(), text);
}

std::string TRpBrindlenData::GetCellValue(int index)
{
    // Table() is fetched first, so a missing table raises before the index is checked.
    xbase::Table& table = Table();
    return ReadCell(m_owner.CheckedDataCell(index), table);
}

void TRpBrindlenData::SetCellValue(int index, std::string_view text)
{
    xbase::Table& table = Table();
    WriteCell(m_owner.CheckedDataCell(index), table, text);
}

std::string TRpBrindlenData::GetCellText(int index)
{
    CheckOpen();
    TDataCell* cell = m_owner.DataCellAt(index);
    if (!cell) return {};
    // Reads the cell's value held in memory, not the table record. A bad index, including -1 from
    // an unknown name, gives an empty string.
    return cell->ShowsAdjustedValue() ? cell->AdjustedText : cell->GetValue();
}

std::string TRpBrindlenData::GetCellTextByName(std::string_view name)
{
    CheckOpen();
    return GetCellText(m_owner.IndexOfCellName(name));
}

int TRpBrindlenData::GetCellCount()
{
    CheckOpen();
    return m_owner.GetCellCount();
}

std::string TRpBrindlenData::GetOption() { return RecGetOption(Table()); }
std::string TRpBrindlenData::GetShTag() { return RecGetField(Table(), "SHTAG"); }
void TRpBrindlenData::SetOption(std::string_view text) { RecSetOption(Table(), text); }
void TRpBrindlenData::SetShTag(std::string_view text) { RecSetShtag(Table(), text); }

void TRpBrindlenData::SetUpid(std::string_view text)
{
    xbase::Table& table = Table();
    // Only xxb reports store an UPID. Others ignore the call, but Table() still raises when there
    // is no table.
    if (m_report.IsXxb()) RecSetUpid(table, text);
}

std::string TRpBrindlenData::GetUpid() { return RecGetUpid(Table()); }

void TRpBrindlenData::SetUserName(std::string_view text)
{
    xbase::Table& table = Table();
    if (m_report.IsXxb()) RecSetUsername(table, text);
}

std::string TRpBrindlenData::GetUserName()
{
    xbase::Table& table = Table();
    return m_report.IsXxb() ? RecGetUsername(table) : std::string();
}

std::string TRpBrindlenData::GetUnitFlags()
{
    CheckOpen();
    xbase::Table* xxb = m_report.Task ? m_report.Task->XxbTable() : nullptr;
    if (!xxb || xxb->Eof()) return {};
    // Two characters: the option mark, then mark B. For example, "10" means only the first is set.
    // The result is empty without a task, without an xxb table, or at Eof.
    return std::string(1, RecIsOptionMarked(*xxb) ? '1' : '0') + (RecIsOptionMarkBSet(*xxb) ? '1' : '0');
}

void TRpBrindlenData::SetUnitFlag(std::string_view text)
{
    CheckOpen();
    // A leading '1' sets mark A, and any other text clears it.
    if (m_report.Task) m_report.Task->SetMarkA(text.starts_with('1'), false);
}

void TRpBrindlenData::SetUserId(std::string_view text) { RecSetUserid(Table(), text); }

std::string TRpBrindlenData::GetUserId()
{
    xbase::Table& table = Table();
    // Under the summary rule, the user is the cursor's key, not the one stored in the record.
    return SummaryUnitRule() ? m_userId : RecGetUserid(table);
}

void TRpBrindlenData::SetBtype(std::string_view text) { RecSetBtype(Table(), text); }

std::string TRpBrindlenData::GetBtype()
{
    xbase::Table& table = Table();
    return SummaryUnitRule() ? std::string("9") : RecGetBtype(table);
}

void TRpBrindlenData::SetBbq(std::string_view text) { RecSetBbq(Table(), text); }
std::string TRpBrindlenData::GetBbq() { return RecGetBbq(Table()); }

int TRpBrindlenData::GetBookmark()
{
    TRpDataset& dataset = Dataset();
    // -1 while positioned before the first record.
    return dataset.Bof() ? -1 : dataset.BookMark();
}

bool TRpBrindlenData::GoToBookmark(int recNo)
{
    TRpDataset& dataset = Dataset();
    // Record numbers run from 1 to RecordCount. Only a successful jump reloads the cursor's key
    // from the record.
    if (recNo < 1 || recNo > dataset.RecordCount() || !dataset.GotoRecNo(recNo)) return false;
    const xbase::Table& table = *dataset.Table();
    m_bbq = RecGetBbq(table);
    m_userId = RecGetUserid(table);
    m_btype = RecGetBtype(table);
    return true;
}

bool TRpBrindlenData::AppendRecord(std::string_view bbq, std::string_view userId, std::string_view btype,
                                   std::string_view userName)
{
    // Always returns true. The cursor's key becomes the appended values.
    AppendKeyRecord(&Table(), bbq, userId, btype, userName, {});
    m_bbq = bbq;
    m_userId = userId;
    m_btype = btype;
    return true;
}

bool TRpBrindlenData::Locate(std::string_view bbq, std::string_view userId, std::string_view btype)
{
    // The cursor's key changes only when the seek succeeds. SeekKey and Seek never change it.
    if (!Dataset().Seek(api::MakeRecordKey(bbq, userId, btype))) return false;
    m_bbq = bbq;
    m_userId = userId;
    m_btype = btype;
    return true;
}

bool TRpBrindlenData::SeekKey(std::string_view key) { return Dataset().Seek(key); }

int TRpBrindlenData::Pack()
{
    TRpDataset& dataset = Dataset();
    xbase::TableIndex* index = dataset.Index();
    // Without an index the call returns kErrParm. On failure the engine's error code is taken, and
    // rc is still returned.
    if (!index) return xbase::code::kErrParm;
    const int rc = index->Pack();
    if (rc != xbase::code::kSuccess) dataset.Table()->GetEngine().TakeErrorCode();
    return rc;
}

int TRpBrindlenData::Delete()
{
    // Success is always reported.
    Dataset().Delete();
    return xbase::code::kSuccess;
}

int TRpBrindlenData::GetRecordCount() { return Dataset().RecordCount(); }
bool TRpBrindlenData::Seek(std::string_view key) { return Dataset().Seek(key); }
bool TRpBrindlenData::SeekNext(std::string_view key) { return Dataset().SeekNext(key); }

bool TRpBrindlenData::First()
{
    TRpDataset& dataset = Dataset();
    dataset.GoTop();
    return !dataset.Eof();
}

bool TRpBrindlenData::Next()
{
    TRpDataset& dataset = Dataset();
    dataset.Next();
    return !dataset.Eof();
}

bool TRpBrindlenData::SeekTree(std::string_view bbq, std::string_view upid)
{
    TRpDataset& dataset = Dataset();
    // The key is the padded period followed by the padded UPID. Dataset() runs first, so a missing
    // table raises even for non-xxb reports, which otherwise just get false.
    return m_report.IsXxb() && dataset.Seek(PadBbq(bbq) + PadUpid(upid));
}

bool TRpBrindlenData::SeekTreeNext(std::string_view bbq, std::string_view upid)
{
    TRpDataset& dataset = Dataset();
    return m_report.IsXxb() && dataset.SeekNext(PadBbq(bbq) + PadUpid(upid));
}

int TRpBrindlenData::SelectTreeIndex()
{
    // Both tag selectors always return 1.
    Dataset().SetTag(kTreeIndexTag);
    return 1;
}

int TRpBrindlenData::SelectMainIndex()
{
    Dataset().SetTag(kMainIndexTag);
    return 1;
}

TRpDataset* TRpBrindlenData::GetDataset() { return &Dataset(); }

// ---------------------------------------------------------------------------------------------------
// The cursor of a list report

int TRpBrindlenData2::GetRecordCount()
{
    // Counts records that match RowsKey by seeking through them. This moves the record pointer.
    TRpDataset& dataset = Dataset();
    const std::string key = RowsKey();
    int count = 0;
    for (bool found = dataset.Seek(key); found; found = dataset.SeekNext(key)) ++count;
    return count;
}

bool TRpBrindlenData2::LocateUnitRows(std::string_view bbq, std::string_view userId, std::string_view btype,
                                      bool includeTotals)
{
    const bool found = Locate(bbq, userId, btype);
    // The totals choice is stored even when the locate fails, and it takes effect at the next
    // FirstRow.
    m_includeTotals = includeTotals;
    return found;
}

bool TRpBrindlenData2::FirstRow()
{
    TRpDataset& dataset = Dataset();
    // Row record numbers are collected first and then visited by NextRow. Records with ISHJ "1"
    // are left out unless totals are included.
    m_rows.Clear();
    m_rowIndex = -1;
    const auto collect = [&](const std::string& key, bool skipTotals) {
        for (bool found = dataset.Seek(key); found; found = dataset.SeekNext(key))
            if (!skipTotals || RecGetIshj(*dataset.Table()) != "1") m_rows.Add(dataset.RecNo());
    };
    if (Report().Kind == rkQueryList) {
        collect(RowsKey(), !m_includeTotals);
    } else {
        // The tag chosen below is put back when this block ends, before the jump to the first row.
        TKeepTag keep(dataset);
        if (!SummaryUnitRule()) {
            dataset.SetTag(kMainIndexTag);
            collect(RowsKey(), !m_includeTotals);
        } else {
            dataset.SetTag(kHzIndexTag);
            // The HZ index leaves out totals by adding "0" to the key instead of reading ISHJ.
            collect(RowsKey() + (m_includeTotals ? "" : "0"), false);
        }
    }
    // With no rows, or a failed jump, the result is false and m_rowIndex stays -1, so NextRow also
    // returns false.
    if (m_rows.Count() == 0 || !dataset.GotoRecNo(m_rows.Get(0))) return false;
    m_rowIndex = 0;
    return true;
}

bool TRpBrindlenData2::NextRow()
{
    TRpDataset& dataset = Dataset();
    // With 3 rows, index 2 is the last row, so NextRow returns false and stays there.
    if (m_rowIndex < 0 || m_rowIndex >= m_rows.Count() - 1) return false;
    ++m_rowIndex;
    return dataset.GotoRecNo(m_rows.Get(m_rowIndex));
}

std::string TRpBrindlenData2::GetIshj() { return RecGetIshj(Table()); }
void TRpBrindlenData2::SetIshj(std::string_view text) { RecSetIshj(Table(), text); }

void TRpBrindlenData2::DeleteRows()
{
    // Deletes every record of the cursor's key. The row list is emptied, so FirstRow must be
    // called again.
    DeleteRecordsOfKey(Table(), m_bbq, m_userId, m_btype, {});
    m_rows.Clear();
    m_rowIndex = -1;
}

bool TRpBrindlenData2::AppendRow(std::string_view bbq, std::string_view userId, std::string_view btype)
{
    // Rows are appended with no user name.
    return AppendRecord(bbq, userId, btype, {});
}

}  // namespace qs::api
