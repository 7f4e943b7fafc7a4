// The lookups behind the functions that read other rows, reports, tasks and periods.
#include "formula/RowValues.h"

#include "formula/FormulaTools.h"
#include "formula/OutTables.h"
#include "formula/RpParser.h"
#include "lib/NumberText.h"
#include "lib/RpBbq.h"
#include "lib/RtlText.h"
#include "lib/StrUtil.h"
#include "platform/base/Error.h"
#include "platform/encoding/Gbk.h"
#include "platform/fs/Path.h"
#include "platform/xbase/Field.h"
#include "platform/xbase/Index.h"
#include "platform/xbase/Table.h"
#include "share/api/folder/TaskFolder.h"
#include "share/api/report/CalcSwitches.h"
#include "share/api/report/Cell.h"
#include "share/api/report/DataCell.h"
#include "share/api/report/Report.h"
#include "share/api/seams/WorkbookSeam.h"
#include "share/api/storage/DbfAccess.h"
#include "share/api/storage/RpDataset.h"
#include "share/api/storage/RpRecord.h"
#include "share/api/storage/TablePosition.h"
#include "share/api/task/Task.h"

#include <algorithm>
#include <optional>

namespace qs::formula {

namespace {

// Null when the report has no main table; callers treat that as "no value" rather than an error.
xbase::Table* TableOf(const api::TReport& report)
{
    return report.MainTable ? report.MainTable->Table() : nullptr;
}

// True in sheet mode, where mode keys come from the task's current values instead of the
// information report's current record.
bool SheetMode() { return api::CalcSwitches().SheetModeFlag; }

// The engine keeps the code of the last failure until it is read: a lookup leaves none behind, however it
// ends.
class TEngineErrorReset {
public:
    explicit TEngineErrorReset(xbase::Table*& table) : m_table(table) {}
    ~TEngineErrorReset()
    {
        if (m_table) m_table->GetEngine().TakeErrorCode();
    }
    TEngineErrorReset(const TEngineErrorReset&) = delete;
    TEngineErrorReset& operator=(const TEngineErrorReset&) = delete;

private:
    // A reference to the caller's pointer, so a table assigned after construction (as
    // RelatedTaskValue does inside its try) is still the one whose error code is taken on
    // destruction; a pointer still null then is skipped.
    xbase::Table*& m_table;
};

// False also when the table has no index at all.
bool HasTag(xbase::Table& table, std::string_view tag)
{
    xbase::TableIndex* index = xbase::TableIndex::Of(table);
    return index && index->FindTag(tag);
}

bool IsNumericFieldType(char type)
{
    switch (type) {
    case 'B':
    case 'F':
    case 'I':
    case 'N':
    case 'b':
    case 'f':
    case 'i':
    case 'n': return true;
    default: return false;
    }
}

// The value of a field of the current record as an operand: numbers with 8 decimals.
std::string FieldOperand(TCalcContext& host, xbase::Table& table, const xbase::Field& field)
{
    // Every numeric field letter becomes 'N', so a field of type 'F' or 'I' is passed as a number
    // of 8 decimals; other letters pass unchanged.
    const char type = IsNumericFieldType(field.Type()) ? 'N' : field.Type();
    return host.ToOperand(type, 8, api::DbfFieldToText(table, &field));
}

// The row selector's suffix of a variable-length table's key: the total row, or the detail row keyed by
// the selector.
std::string RowSuffix(const std::string& selector)
{
    // Compared in ASCII upper case: "hjh" gives "1", "12" gives "012", and an empty selector gives
    // "0".
    return enc::AsciiUpper(selector) == "HJH" ? "1" : "0" + selector;
}

}  // namespace

// In sheet mode the task's current period, unit and unit type are taken and the result is always
// true; in table mode it is false without an information report table or at its end of file.
bool GetModeKey(api::TTask& task, TModeKey& key)
{
    if (SheetMode()) {
        key = {task.CurrentBbq, task.CurrentUserid, task.CurrentBtype};
        return true;
    }
    const api::TReport* xxb = task.GetXxbReport();
    const xbase::Table* t = xxb ? TableOf(*xxb) : nullptr;
    if (!t || t->Eof()) return false;
    key = {api::RecGetBbq(*t), api::RecGetUserid(*t), api::RecGetBtype(*t)};
    return true;
}

// ---- total rows ----

std::string TotalRowValue(TCalcContext& host, api::TDataCell& cell)
{
    api::TReport* report = cell.GetReport();
    // No report, main cell or cell gives an empty text.
    if (!report || !cell.MainCell || !cell.MainCell->Cell) return {};
    xbase::Table* table = TableOf(*report);
    if (SheetMode()) {
        if (report->RecordPending) {
            // The sheet shows the totals of the record it holds: it reloads first. Without an open sheet
            // the totals shown last are all there is.
            api::ITaskBook* book = api::TaskBook();
            // Without a task book or an open sheet for the report no reload happens, and the
            // totals shown last are read.
            if (api::IRpSheet* sheet = book ? book->FindSheet(*report, false) : nullptr) {
                // Engaged only when the report has a table, so the table's position is put back
                // once the refresh is done.
                std::optional<api::TTablePosition> keep;
                if (table) keep.emplace(*table);
                sheet->RefreshData(0);
                report->RecordPending = 1;
            }
        }
        // The total row is the row right after the first data row: first data row 5 reads row 6 in
        // the cell's column; no data row (negative) gives "".
        const int dataRow = report->FirstDataRow();
        api::TCell* total = dataRow < 0 ? nullptr : report->GetCell(dataRow + 1, cell.MainCell->Cell->Col);
        api::TMainCell* main = total ? total->AreaMain() : nullptr;
        return main ? main->GetDisplayText() : std::string();
    }
    if (!table || !report->Task) return {};
    std::string key;
    // A query list uses the report's own current key; other kinds build the key from the mode and
    // give "" when there is no mode.
    if (report->Kind == api::rkQueryList) {
        key = report->GetCurrentKey();
    } else {
        TModeKey mode;
        if (!GetModeKey(*report->Task, mode)) return {};
        key = api::MakeRecordKey(mode.Bbq, mode.Userid, mode.Btype);
    }
    api::TTablePosition keep(*table);
    // The information report reads its current record without seeking; others seek the key with
    // suffix "1", the total row, and "" when it is missing; the table's position is restored on
    // leaving.
    if (report->IsXxb() || api::SeekKey(*table, key + "1")) return host.On(*report).GetCellValue(cell);
    return {};
}

std::string TotalRowOperand(TCalcContext& host, api::TDataCell& cell)
{
    // The cell's own type letter and decimals decide the operand's form.
    return host.ToOperand(cell.GetTypeChar(), cell.Decimals, TotalRowValue(host, cell));
}

// ---- detail rows in other periods ----

std::string DetailRowValue(TCalcContext& host, const std::string& name, bool useMainIndex, int offset)
{
    api::TReport& report = host.Report();
    xbase::Table* table = TableOf(report);
    // Set up before the try so the engine's error code is taken on every return, the error
    // marker's path included.
    TEngineErrorReset reset(table);
    try {
        api::TDataCell* cell = report.FindDataCell(name);
        // An unknown cell name is the one case raised here, so it becomes the error marker; the
        // other missing pieces below give "NULL".
        if (!cell) throw Exception(name);
        if (!table || !report.Task) return "NULL";
        // The index named by useMainIndex must exist on the table; its key cells are the main
        // index cells or the collected D2 key cells.
        const char* tag = useMainIndex ? api::kMainIndexTag : api::kAuxIndexTag;
        if (!HasTag(*table, tag)) return "NULL";
        std::vector<api::TDataCell*> keyCells;
        if (useMainIndex)
            keyCells = report.MainIndexCells;
        else
            api::CollectDataCells(report, report.D2KeyCells, keyCells);
        if (keyCells.empty()) return "NULL";
        TModeKey mode;
        if (SheetMode()) {
            mode = {report.Task->CurrentBbq, report.Task->CurrentUserid, report.Task->CurrentBtype};
        } else {
            if (table->Eof()) return "NULL";
            mode = {api::RecGetBbq(*table), api::RecGetUserid(*table), api::RecGetBtype(*table)};
        }
        // Shifted by offset periods in the task's period kind (-1 the previous one); a period that
        // cannot be shifted comes back empty and gives "NULL".
        const std::string period = lib::OffsetBbq(mode.Bbq, report.Task->BbqType, offset);
        if (period.empty()) return "NULL";
        // The key cells' values of the current row, read before the table moves.
        std::string key = api::MakeRecordKey(period, mode.Userid, mode.Btype) + "0";
        for (api::TDataCell* keyCell : keyCells)
            key += api::PadKeyField(host.GetCellValue(*keyCell), keyCell->Width);
        // From here the table is on the chosen index; position and index are put back on every
        // return.
        api::TTablePosition keep(*table, tag);
        // Every record under the key is tried in turn; records whose option text starts with "1"
        // are skipped and the first other one gives the value.
        for (bool found = api::SeekKey(*table, key); found; found = api::SeekNextKey(*table, key))
            if (!api::RecGetOption(*table).starts_with("1"))
                return host.ToOperand(cell->GetTypeChar(), cell->Decimals, cell->GetFieldText(*table));
        return "NULL";
    } catch (const std::exception&) {
        return kErrorMarker;
    }
}

// ---- reports of this or a related task ----

std::string FindPrePeriod(xbase::Table& table, const std::vector<std::string>& periods,
                          const std::string& rowSelector, const std::string& unitType,
                          const std::string& unitCode, const std::string& currentPeriod)
{
    // The periods before the current one, whether or not it is in the list itself.
    const auto end = std::lower_bound(periods.begin(), periods.end(), currentPeriod);
    const std::string suffix = rowSelector.empty() ? std::string() : RowSuffix(rowSelector);
    // Seeks run on the main index; position and index are put back on return.
    api::TTablePosition keep(table, api::kMainIndexTag);
    // Walks back from the latest candidate, so the first hit is the latest earlier period with a
    // record.
    for (auto it = end; it != periods.begin();) {
        --it;
        if (api::SeekKey(table, api::MakeRecordKey(*it, unitCode, unitType) + suffix)) return *it;
    }
    return {};
}

std::string FieldOrExpressionValue(TCalcContext& host, xbase::Table& table, const std::string& name)
{
    // A trimmed name that is a field of the table is read directly, of any type.
    if (const xbase::Field* field = table.FieldByName(lib::Trim(name)))
        return FieldOperand(host, table, *field);
    TRpParser parser;
    parser.SetText(name);
    std::string expression;
    // Each name token must be a numeric field and is replaced by its operand; a text, date or
    // logical literal rejects the whole expression; numbers, operators and other tokens are copied
    // as they are.
    for (int kind = parser.NextToken(); kind != rtEnd; kind = parser.NextToken()) {
        const std::string token(parser.Token());
        if (kind == rtName) {
            const xbase::Field* field = table.FieldByName(token);
            if (!field || !IsNumericFieldType(field->Type())) return kErrorMarker;
            // In parentheses, so that a negative value follows an operator as one operand.
            expression += "(" + FieldOperand(host, table, *field) + ")";
        } else if (kind == rtText || kind == rtDate || kind == rtLogical) {
            return kErrorMarker;
        } else {
            expression += token;
        }
    }
    // Evaluated through the calculating report's context, not the table's: "A-B" becomes "(A's
    // operand)-(B's operand)".
    return host.EvalFormulaText(expression);
}

namespace {

// The own task's period in the target task's kind.
std::string TargetPeriod(const std::string& period, int ownType, int targetType)
{
    // Only the first 8 characters count; a shorter period is padded with '-' to 8, "ab" becoming
    // "ab------", before conversion.
    std::string padded = period.substr(0, 8);
    lib::PadRightTo(padded, 8, '-');
    return BbqToPeriodKey(padded, ownType, targetType);
}

struct TUnitKey {
    std::string Code, Type;
};

// "" the unit of the mode, "*" alone the information report's current unit as a summary unit, "*" and a
// code that code's summary record, a code that base unit.
bool ParseUnitKey(api::TTask& task, const TModeKey& mode, const std::string& unit, TUnitKey& parsed)
{
    // Unit type "0" is a base unit, "9" a summary unit.
    if (unit.empty()) {
        parsed = {mode.Userid, mode.Btype};
        return true;
    }
    if (unit[0] != '*') {
        parsed = {unit, "0"};
        return true;
    }
    parsed = {unit.substr(1), "9"};
    if (parsed.Code.empty()) {
        const xbase::Table* xxb = task.XxbTable();
        // Fails only for a lone "*" when the information report has no table or no current record.
        if (!xxb || xxb->Eof()) return false;
        parsed.Code = api::RecGetUserid(*xxb);
    }
    return true;
}

// period is taken by value because "PRE" is replaced by the found period.
std::string RelatedTaskValue(TCalcContext& host, const std::string& file, const std::string& selector,
                             const std::string& cell, const TUnitKey& unit, std::string period,
                             const std::string& currentPeriod, int targetType)
{
    xbase::Table* table = nullptr;
    TEngineErrorReset reset(table);
    try {
        TOutTable& out = GetOutTableCollection().GetOutTable(file);
        // Assigned inside the try; the reset guard sees it through its reference.
        table = &out.Table();
        if (enc::AsciiUpper(period) == "PRE") {
            period = FindPrePeriod(*table, out.PeriodList(targetType), selector, unit.Type, unit.Code,
                                   currentPeriod);
            // No earlier period with a record is the error marker; a missing record at a known
            // period below is "".
            if (period.empty()) return kErrorMarker;
        }
        std::string key = api::MakeRecordKey(period, unit.Code, unit.Type);
        // Planar tables always take a row suffix, "0" even for an empty selector.
        if (out.Planar) key += RowSuffix(selector);
        if (!api::SeekKey(*table, key)) return {};
        return FieldOrExpressionValue(host, *table, cell);
    } catch (const std::exception&) {
        return kErrorMarker;
    }
}

std::string OwnReportValue(TCalcContext& host, api::TReport& report, const std::string& selector,
                           const std::string& cell, const std::string& key)
{
    TCalcContext there = host.On(report);
    // Kinds from rkFormatCal up have no table to seek: the cell text is evaluated as a formula on
    // that report at once.
    if (report.Kind >= api::rkFormatCal) return there.EvalFormulaText(cell);
    xbase::Table* table = TableOf(report);
    if (!table) return {};
    // Forces table mode for the rest of the call so the report's cells are read from its table
    // record, not from a sheet.
    api::TSwitchGuard tableMode(api::CalcSwitches().SheetModeFlag, false);
    api::TTablePosition keep(*table, api::kMainIndexTag);
    // Only planar reports add the selector's row suffix to the key.
    if (!api::SeekKey(*table, report.Kind == api::rkPlanar ? key + RowSuffix(selector) : key)) return {};
    // As an operand, like a related task's field: a text value is never taken for a cell reference.
    if (const xbase::Field* field = table->FieldByName(lib::Trim(cell)))
        return FieldOperand(host, *table, *field);
    // An expression over the report's cells, read at the unit's record of the information report.
    api::TReport* xxb = report.Task ? report.Task->GetXxbReport() : nullptr;
    // No information report or table gives "".
    xbase::Table* xxbTable = xxb ? TableOf(*xxb) : nullptr;
    if (!xxbTable) return {};
    api::TTablePosition keepXxb(*xxbTable, api::kMainIndexTag);
    // Both tables are placed at the same unit and period before evaluation; both positions are put
    // back on return.
    if (!api::SeekKey(*xxbTable, key)) return {};
    return there.EvalFormulaText(cell);
}

}  // namespace

// Failures before the data file is found give "NULL"; failures after it (unit, missing report,
// seek errors) give the error marker.
std::string TaskCellValue(TCalcContext& host, const std::string& taskName, const std::string& reportText,
                          const std::string& cell, const std::string& unit, const std::string& period)
{
    api::TTask* task = host.Task();
    if (!task) return "NULL";
    std::string selector, reportName = reportText;
    // Split at the first '@': "HJH@R1" gives selector "HJH" and report "R1".
    if (const std::size_t at = reportText.find('@'); at != std::string::npos) {
        selector = reportText.substr(0, at);
        reportName = reportText.substr(at + 1);
    }
    reportName = lib::Trim(reportName);
    if (reportName.empty()) reportName = host.Report().Name;
    // The report name becomes a file name: nothing outside the data folder is reached through it.
    if (!fs::IsSafeFileName(reportName)) return "NULL";
    std::uint8_t targetType = 0;
    // Fails when the task name gives no period kind; targetType is what the own period is
    // converted to.
    if (!api::GetRelTaskBbqType(*task, taskName, targetType)) return "NULL";

    TModeKey mode;
    if (!GetModeKey(*task, mode)) return "NULL";
    // The mode's period in the target's kind, used as the base for "@n" and as the limit for
    // "PRE".
    const std::string current = TargetPeriod(mode.Bbq, task->BbqType, targetType);
    std::string target;
    // An explicit period is converted to the target kind, but "PRE" stays to be resolved once the
    // table is known.
    if (!period.empty() && period[0] != '@') {
        target = enc::AsciiUpper(period) == "PRE" ? period : TargetPeriod(period, task->BbqType, targetType);
    } else {
        target = current;
        // "@-1" is one period back from the current; "@" with no number, or with text that is not
        // a number, is an offset of 0.
        if (!period.empty())
            target = lib::OffsetBbq(target, targetType, lib::StrToIntDefault(period.substr(1), 0));
    }
    if (target.empty()) return "NULL";

    const bool related = !lib::Trim(taskName).empty();
    std::string file;
    try {
        if (related) {
            const std::string taskFile = task->GetRelTaskFileName(lib::Trim(taskName));
            // The related task file's folder with its trailing separator; with no separator at all
            // rfind gives npos, plus one is 0, and the folder is empty.
            const std::string folder = taskFile.substr(0, fs::ToSlashes(taskFile).rfind('/') + 1);
            // The report's data file under the related task's data\Main folder.
            file = fs::Resolve(folder, "data\\Main\\" + reportName + ".dbf");
        } else {
            file = fs::Resolve(task->GetDatasetPath(), reportName + ".dbf");
        }
    } catch (const std::exception&) {
        return "NULL";
    }
    if (!fs::FileExists(file)) return "NULL";

    TUnitKey unitKey;
    if (!ParseUnitKey(*task, mode, unit, unitKey)) return kErrorMarker;
    if (related) return RelatedTaskValue(host, file, selector, cell, unitKey, target, current, targetType);

    // The own report must be loaded and have a table; otherwise the error marker.
    api::TReport* report = task->FindReport(reportName);
    xbase::Table* table = report ? TableOf(*report) : nullptr;
    if (!table) return kErrorMarker;
    TEngineErrorReset reset(table);
    try {
        if (enc::AsciiUpper(target) == "PRE") {
            // For the own task "PRE" searches the task's period list before the current period.
            target = FindPrePeriod(*table, task->BbqList, selector, unitKey.Type, unitKey.Code, current);
            if (target.empty()) return kErrorMarker;
        }
        return OwnReportValue(host, *report, selector, cell,
                              api::MakeRecordKey(target, unitKey.Code, unitKey.Type));
    } catch (const std::exception&) {
        return kErrorMarker;
    }
}

}  // namespace qs::formula
