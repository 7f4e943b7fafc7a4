// Built-in functions on the unit and period being worked on, the task's registration and code tables,
// the state of reports and rows, and the cell being calculated. The current unit and period are those of
// the open report set in sheet mode, else those of the information report's current record (batch work).
#include "formula/BuiltinsCommon.h"
#include "formula/RegistrationForm.h"
#include "formula/Texts.h"
#include "lib/NumberText.h"
#include "lib/RpBbq.h"
#include "lib/RtlText.h"
#include "platform/base/Error.h"
#include "platform/encoding/Gbk.h"
#include "platform/xbase/Table.h"
#include "share/api/report/CalcSwitches.h"
#include "share/api/report/Cell.h"
#include "share/api/report/DataCell.h"
#include "share/api/report/Report.h"
#include "share/api/seams/WorkbookSeam.h"
#include "share/api/storage/RpDataset.h"
#include "share/api/storage/RpRecord.h"
#include "share/api/storage/TablePosition.h"
#include "share/api/task/RegisterInfo.h"
#include "share/api/task/Task.h"

#include <algorithm>
#include <vector>

namespace qs::formula::builtins {

namespace {

// Every built-in here reaches the task through this call. A host without a task ends the call
// through Fail(), so the functions below never see a null task.
api::TTask& TaskOf(TArgs& a)
{
    api::TTask* task = a.Host().Task();
    if (!task) Fail();
    return *task;
}

// Registration data is required in the same way: a task without RegInfo fails instead of yielding
// empty codes, which RegisteredId, RegisteredName, UpIdExists and IsUpperUnit depend on.
const api::TRegisterInfo& Registration(api::TTask& task)
{
    if (!task.RegInfo) Fail();
    return *task.RegInfo;
}

bool SheetMode() { return api::CalcSwitches().SheetModeFlag; }

// The information report's table on a record; nullptr when it is not open or stands past its end.
xbase::Table* XxbRecord(api::TTask& task)
{
    xbase::Table* table = task.XxbTable();
    return table && !table->Eof() ? table : nullptr;
}

// bbq is the period text, whose first eight characters Period splits into a 4, 2 and 2 character
// year, month and day; btype "9" marks a summary unit.
struct TUnitKey {
    std::string bbq, userid, upid, btype;
};

// The current period and unit of the mode: the task's in sheet mode, else the information report's
// current record (the task's while that table has none).
TUnitKey CurrentKey(api::TTask& task)
{
    // In table mode every field of the record is trimmed except userid, which is taken exactly as
    // stored.
    if (!SheetMode())
        if (const xbase::Table* t = XxbRecord(task))
            return {lib::Trim(api::RecGetBbq(*t)), api::RecGetUserid(*t), lib::Trim(api::RecGetUpid(*t)),
                    lib::Trim(api::RecGetBtype(*t))};
    return {task.CurrentBbq, task.CurrentUserid, task.CurrentUpid, task.CurrentBtype};
}

std::string Bool(bool b) { return b ? "TRUE" : "FALSE"; }

std::string UserId(TArgs& a) { return Quote(CurrentKey(TaskOf(a)).userid); }
std::string UpId(TArgs& a) { return Quote(CurrentKey(TaskOf(a)).upid); }

std::string UserName(TArgs& a)
{
    api::TTask& task = TaskOf(a);
    // Table mode reads the name stored on the record; sheet mode, or a table with no current
    // record, reads the task's user-name cell.
    if (!SheetMode())
        if (const xbase::Table* t = XxbRecord(task)) return Quote(api::RecGetUsername(*t));
    return Quote(task.GetUserNameCellText());
}

std::string IsSummary(TArgs& a)
{
    // An open registration form decides first; without one, a unit whose btype is "9" counts as a
    // summary unit.
    if (IRegistrationForm* form = OpenRegistrationForm()) return Bool(form->IsSummaryUnit());
    return Bool(CurrentKey(TaskOf(a)).btype == "9");
}

std::string RegisteredId(TArgs& a)
{
    // An argument of 1 selects the unit's own code; any other integer selects its upper unit's
    // code, from the form when one is open, else from the registration.
    const bool own = a.Integer() == 1;
    if (IRegistrationForm* form = OpenRegistrationForm())
        return Quote(own ? form->UnitCode() : form->UpperUnitCode());
    const api::TRegisterInfo& reg = Registration(TaskOf(a));
    return Quote(own ? reg.UserId : reg.UpId);
}

std::string RegisteredName(TArgs& a) { return Quote(enc::AsciiUpper(Registration(TaskOf(a)).UserName)); }

std::string Dataset(TArgs& a) { return Quote(enc::AsciiUpper(TaskOf(a).GetCurrentDataset())); }

std::string ThisReport(TArgs&)
{
    // Each link may be missing; a missing task book, active sheet or report gives the unquoted
    // NULL.
    if (api::ITaskBook* book = api::TaskBook())
        if (api::IRpSheet* sheet = book->GetActiveSheet())
            if (api::TReport* report = sheet->Report()) return Quote(report->Name);
    return "NULL";
}

// 1, 2 or 3 for the tasks of the three families that share formulas, else 0.
int FamilyNumber(api::TTask& task)
{
    // The registration GUID is upper-cased before the comparison, so a lower-case GUID still
    // matches; the matching position plus one is the family number.
    static constexpr const char* kFamilyIds[] = {"{021B6CB9-912C-4824-AE66-62D29331F28F}",
                                                 "{E570D484-67C7-440B-9A76-48E150F6C74E}",
                                                 "{CC6C772B-646D-4271-8475-CB526A070978}"};
    if (!task.RegInfo) return 0;
    for (int i = 0; i < 3; ++i)
        if (enc::AsciiUpper(task.RegInfo->Guid) == kFamilyIds[i]) return i + 1;
    return 0;
}

std::string LoginInfo(TArgs& a)
{
    // Only 3 and 10 give a result; any other number gives an empty text, not a quoted one.
    const double n = a.Number();
    if (n == 3) return Quote("VORN");
    if (n == 10) return Quote(IntegerText(FamilyNumber(TaskOf(a))));
    return "";
}

// The organisation code's check character; none (a blank) for a code with characters it does not allow.
bool OrgCheck(std::string_view code8, char& check)
{
    // The library marks a code it cannot check with a blank, so a blank is never accepted as a
    // check character.
    check = lib::OrgCodeCheckChar(code8);
    return check != ' ';
}

std::string IsOrgCode(TArgs& a)
{
    // The conversion to GBK makes the size a count of GBK bytes. Nine bytes (eight plus the check)
    // are accepted, or ten with a space, dash, dot or slash at index 8. For example, "12345678-X"
    // passes the shape test, and X is then compared with the check computed from "12345678".
    const std::string code = enc::Utf8ToGbk(a.Value());
    const bool separated =
        code.size() == 10 && std::string_view(" -./").find(code[8]) != std::string_view::npos;
    if (code.size() != 9 && !separated) return "FALSE";
    char check = ' ';
    return Bool(OrgCheck(std::string_view(code).substr(0, 8), check) && check == code.back());
}

std::string MakeOrgCode(TArgs& a)
{
    const std::string code = a.Value();
    const bool dash = a.Integer() != 0;
    char check = ' ';
    // Unlike IsOrgCode, the text is not converted, and it must be exactly eight bytes; with a
    // nonzero second argument "12345678" becomes "12345678-" followed by its check.
    if (code.size() != 8 || !OrgCheck(code, check)) return "NULL";
    return Quote(code + (dash ? "-" : "") + check);
}

std::string CodeName(TArgs& a)
{
    const std::string group = a.ValueNotError();
    const std::string code = a.ValueNotError();
    api::TTask& task = TaskOf(a);
    // Column 0 of the code dictionary holds the name; a missing dictionary or a blank name gives
    // the unquoted NULL.
    const std::string text = task.CodeDictionary ? lib::Trim(task.GetCodeField(group, code, 0)) : "";
    return text.empty() ? "NULL" : Quote(text);
}

std::string CodeColumn(TArgs& a)
{
    const std::string group = a.ValueNotError();
    const std::string code = a.ValueNotError();
    const std::string column = enc::AsciiUpper(a.ValueNotError());
    std::int32_t n = 0;
    api::TTask& task = TaskOf(a);
    // A column that does not parse as an integer, or a missing dictionary, gives a quoted empty
    // text, where CodeName would give NULL.
    if (!lib::TryStrToInt(column, n) || !task.CodeDictionary) return "\"\"";
    return Quote(lib::Trim(task.GetCodeField(group, code, n)));
}

std::string Period(TArgs& a)
{
    const std::string n = a.Value();
    api::TTask& task = TaskOf(a);
    const std::string period = CurrentKey(task).bbq;
    const auto piece = [&](int part) {
        static constexpr std::size_t kStart[] = {0, 4, 6}, kLength[] = {4, 2, 2};
        const auto i = static_cast<std::size_t>(part - 1);
        return kStart[i] < period.size() ? period.substr(kStart[i], kLength[i]) : std::string();
    };
    // For period "20240315", 1 gives "2024", 2 gives "03" and 3 gives "15"; a piece that starts
    // past the end of a short period is empty.
    if (n == "1" || n == "2" || n == "3") return Quote(piece(n[0] - '0'));
    double x = 0;
    // Other texts are read as numbers and rounded; an unreadable text counts as 0 and, like any k
    // above 3, gives the whole period.
    const std::int64_t k = ReadNumber(n, x) ? RoundToInteger(x) : 0;
    if (k >= 1 && k <= 3) return Quote(piece(static_cast<int>(k)));
    if (k >= 0) return Quote(period);
    // A negative k shifts the period by k steps of the task's period type; offsets below -100000
    // fail.
    if (k < -100000) Fail();
    const std::string earlier = lib::OffsetBbq(period, task.BbqType, static_cast<int>(k));
    // A shifted period that is not eight characters long falls back to the current period;
    // otherwise it is written as year-month-day with dashes.
    if (earlier.size() != 8) return Quote(period);
    std::string text = earlier.substr(0, 4) + "-" + earlier.substr(4, 2) + "-" + earlier.substr(6, 2);
    while (text.ends_with('-')) text.pop_back();
    return Quote(text);
}

// A report's table on its current record; nullptr when it has none.
xbase::Table* CurrentRecord(const api::TReport& report)
{
    // A report's CurrentTable, when set, takes precedence over its MainTable; IsFilled and
    // FieldValue choose the same way.
    api::TRpDataset* dataset = report.CurrentTable ? report.CurrentTable : report.MainTable.get();
    xbase::Table* table = dataset ? dataset->Table() : nullptr;
    return table && !table->Eof() ? table : nullptr;
}

bool IsPlanarKind(const api::TReport& report)
{
    return report.Kind == api::rkPlanar || report.Kind == api::rkQueryList;
}

std::string IsTotalRow(TArgs& a)
{
    const api::TReport& report = a.Host().Report();
    // Only planar and query-list reports have total rows; a row is one when its option or ishj
    // field trims to "1".
    if (!IsPlanarKind(report)) return "FALSE";
    const xbase::Table* t = CurrentRecord(report);
    return Bool(t && (lib::Trim(api::RecGetOption(*t)) == "1" || lib::Trim(api::RecGetIshj(*t)) == "1"));
}

std::string CheckTag(TArgs& a)
{
    api::TTask& task = TaskOf(a);
    // In sheet mode the information report must first locate the current record, which moves its
    // table; the mark is then read from wherever that table stands.
    if (SheetMode()) {
        api::TReport* xxb = task.GetXxbReport();
        if (!xxb || !xxb->LocateCurrentRecord()) return "FALSE";
    }
    const xbase::Table* t = XxbRecord(task);
    return Bool(t && api::RecIsOptionMarked(*t));
}

// The information report has the record; its position is kept.
bool XxbHasRecord(api::TTask& task, const std::string& bbq, const std::string& userid, const std::string& btype)
{
    xbase::Table* table = task.XxbTable();
    if (!table) return false;
    api::TTablePosition keep(*table, api::kMainIndexTag);
    // The seek runs on the main index tag, and the table's earlier position is kept afterwards, so
    // callers can go on reading the record they were on.
    return api::SeekRecordKey(*table, bbq, userid, btype);
}

std::string UpIdExists(TArgs& a)
{
    api::TTask& task = TaskOf(a);
    const xbase::Table* t = XxbRecord(task);
    if (!t) return "FALSE";
    const std::string userid = api::RecGetUserid(*t);
    const std::string upid = lib::Trim(api::RecGetUpid(*t));
    // The registered unit itself always passes. Any other unit passes only when its upper unit
    // exists as a summary ("9") record in the current period.
    if (userid == Registration(task).UserId) return "TRUE";
    return Bool(XxbHasRecord(task, CurrentKey(task).bbq, upid, "9"));
}

// The code is the current unit's upper unit or one above it along the upper-unit chain.
std::string IsUpperUnit(TArgs& a)
{
    const std::string code = a.Value();
    api::TTask& task = TaskOf(a);
    const TUnitKey key = CurrentKey(task);
    // "--" is accepted for every unit, as is its direct upper unit, before any table is read.
    if (key.upid == code || code == "--") return "TRUE";
    xbase::Table* table = task.XxbTable();
    if (!table) return "FALSE";
    const std::string& regUser = Registration(task).RegUser;
    api::TTablePosition keep(*table, api::kMainIndexTag);
    std::vector<std::string> visited;
    // Each step seeks the summary record of the current upper unit in the same period and moves on
    // to that record's upid; a link missing from the table ends the walk with FALSE.
    for (std::string upper = key.upid;;) {
        if (!api::SeekRecordKey(*table, key.bbq, upper, "9")) return "FALSE";
        const std::string userid = api::RecGetUserid(*table);
        const std::string upid = lib::Trim(api::RecGetUpid(*table));
        if (userid == code || upid == code) return "TRUE";
        // An installation registered without a unit reaches no unit of the chain.
        if (!regUser.empty() && (userid == regUser || upid == regUser)) return "TRUE";
        // A userid seen twice means the chain loops (for example A above B above A), so the walk
        // raises the dead-lock text instead of running forever.
        if (std::find(visited.begin(), visited.end(), userid) != visited.end())
            throw Exception(texts::kDeadLock);
        visited.push_back(userid);
        upper = upid;
    }
}

bool IsFilled(api::TReport& report)
{
    const bool sheet = SheetMode();
    // Cell-based kinds count as filled when any data cell is nonempty: sheet mode reads the value
    // the cell holds, table mode the field text of the current record. In table mode, a report
    // with no current record is not filled.
    if (report.Kind == api::rkFormatCal || report.Kind == api::rkFloatFormatCal ||
        report.Kind == api::rkView || (sheet && report.Kind == api::rkBasic)) {
        xbase::Table* t = sheet ? nullptr : CurrentRecord(report);
        if (!sheet && !t) return false;
        for (api::TDataCell* cell : report.DataCells)
            if (!(sheet ? cell->GetValue() : cell->GetFieldText(*t)).empty()) return true;
        return false;
    }
    if (IsPlanarKind(report)) {
        api::TRpDataset* dataset = report.CurrentTable ? report.CurrentTable : report.MainTable.get();
        xbase::Table* table = dataset ? dataset->Table() : nullptr;
        if (!table) return false;
        api::TTablePosition keep(*table, api::kMainIndexTag);
        // A planar report is filled when its table holds the report's current key followed by "0";
        // the table's position is kept.
        return api::SeekKey(*table, report.GetCurrentKey() + "0");
    }
    return false;
}

std::string IsReportFilled(TArgs& a)
{
    // The argument names the report to test; a name that resolves to no report gives FALSE.
    api::TReport* report = a.Host().Report().ResolveReport(a.Value());
    return Bool(report && IsFilled(*report));
}

std::string FieldValue(TArgs& a)
{
    const std::string ref = a.Value();
    api::TReport& own = a.Host().Report();
    // "report.field" reads the field from the named report's current dataset, and a bare name
    // reads it from the own report; a missing report or table gives a quoted empty text.
    const std::size_t dot = ref.find('.');
    api::TReport* report = dot == std::string::npos ? &own : own.ResolveReport(ref.substr(0, dot));
    if (!report) return Quote("");
    api::TRpDataset* dataset = report->CurrentTable ? report->CurrentTable : report->MainTable.get();
    if (!dataset || !dataset->Table()) return Quote("");
    return Quote(dataset->GetFieldText(dot == std::string::npos ? ref : ref.substr(dot + 1)));
}

std::string Self(IBuiltinHost& host, std::string_view)
{
    // SELF takes no arguments. It names the current cell's main cell and returns that cell's
    // operand; an audit trace, a missing cell or main cell, an empty name or any exception gives
    // NULL.
    try {
        api::TDataCell* cell = host.CurrentCell();
        if (!cell || host.AuditTracing() || !cell->MainCell) return "NULL";
        const std::string name = cell->MainCell->GetFullName();
        return name.empty() ? "NULL" : host.CellOperand(name);
    } catch (const std::exception&) {
        return "NULL";
    }
}

// Several ids share one function (106 and 109, 85 and 110, 86 and 111); every entry except SELF is
// wrapped in Guarded.
constexpr TBuiltinEntry kEntries[] = {
    {79, &Self},
    {83, &Guarded<CodeName>},
    {84, &Guarded<UpId>},
    {85, &Guarded<UserId>},
    {86, &Guarded<UserName>},
    {87, &Guarded<IsSummary>},
    {88, &Guarded<IsOrgCode>},
    {89, &Guarded<CodeColumn>},
    {91, &Guarded<IsReportFilled>},
    {98, &Guarded<RegisteredId>},
    {103, &Guarded<CheckTag>},
    {104, &Guarded<UpIdExists>},
    {105, &Guarded<MakeOrgCode>},
    {106, &Guarded<Period>},
    {109, &Guarded<Period>},
    {110, &Guarded<UserId>},
    {111, &Guarded<UserName>},
    {120, &Guarded<Dataset>},
    {121, &Guarded<RegisteredName>},
    {124, &Guarded<ThisReport>},
    {125, &Guarded<LoginInfo>},
    {126, &Guarded<IsTotalRow>},
    {131, &Guarded<IsUpperUnit>},
    {150, &Guarded<FieldValue>},
};

}  // namespace

std::span<const TBuiltinEntry> UnitBuiltins() { return kEntries; }

}  // namespace qs::formula::builtins
