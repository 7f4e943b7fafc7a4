// Where the evaluator's cell values come from and go to: the report objects in sheet mode, the report
// tables at the information report's current record in table mode; stored texts as operands and results
// as stored texts; earlier periods, with the per-report cache of batch calculation; ranges.
#include "formula/CalcContext.h"

#include "formula/CalcReport.h"
#include "formula/Texts.h"
#include "lib/NumFormat.h"
#include "lib/NumberText.h"
#include "lib/RpBbq.h"
#include "lib/RtlText.h"
#include "platform/base/App.h"
#include "platform/base/Error.h"
#include "platform/encoding/Gbk.h"
#include "platform/xbase/Field.h"
#include "platform/xbase/Table.h"
#include "share/api/report/CalcSwitches.h"
#include "share/api/report/Cell.h"
#include "share/api/report/DataCell.h"
#include "share/api/report/Report.h"
#include "share/api/seams/AnalysisSeam.h"
#include "share/api/seams/WorkbookSeam.h"
#include "share/api/storage/RpDataset.h"
#include "share/api/storage/RpRecord.h"
#include "share/api/storage/TablePosition.h"
#include "share/api/task/Task.h"
#include "workbook/engine/Messenger.h"

#include <algorithm>

namespace qs::formula {

namespace {

// The report's main table, or nullptr when the report has no main dataset.
xbase::Table* TableOf(const api::TReport& report)
{
    return report.MainTable ? report.MainTable->Table() : nullptr;
}

// Format-calculation and view reports keep their values in the cell objects, so they read and
// write as in sheet mode even in table mode.
bool IsCalcSheetKind(const api::TReport& report)
{
    return report.Kind == api::rkFormatCal || report.Kind == api::rkView;
}

// These are the type letters whose stored text GetCellValue returns for a basic report in table
// mode; any other type reads as empty there.
bool IsPlainLetter(char type) { return std::string_view("CDEILMN").find(type) != std::string_view::npos; }

// The key of the current record of a table; '' at its end.
std::string RecordKeyOf(const xbase::Table& t)
{
    // At the end of the table the key is empty, so two tables both at their end compare as the
    // same key.
    if (t.Eof()) return {};
    return api::MakeRecordKey(api::RecGetBbq(t), api::RecGetUserid(t), api::RecGetBtype(t));
}

std::string UpperName(std::string name)
{
    // Drops a report prefix up to the last "->", then trims and upper-cases: " rp->a5 " gives
    // "A5".
    if (const std::size_t arrow = name.rfind("->"); arrow != std::string::npos) name.erase(0, arrow + 2);
    return enc::AsciiUpper(lib::Trim(name));
}

// Both current records hold the same key. Their key fields' bytes are compared first (no texts made, as
// this is asked for every cell read and written in table mode); bytes that differ may still spell the
// same key (a NULL field, another width), which the key texts decide.
// The key fields of a table (BBQ, USERID, BTYPE; nullptr where missing), found by name once while the
// table stays open: a few tables are compared for every cell read and written in table mode.
const xbase::Field* const* KeyFields(const xbase::Table& t)
{
    // A fixed cache of eight tables, keyed by serial and filled round-robin: a ninth distinct
    // table overwrites the slot filled longest ago.
    struct TEntry {
        std::uint64_t serial;
        const xbase::Field* fields[3];
    };
    static TEntry cache[8] = {};
    static unsigned next = 0;
    // A serial seen before returns its stored fields without a lookup by name.
    for (const TEntry& e : cache)
        if (e.serial == t.Serial()) return e.fields;
    TEntry& e = cache[next++ % 8];
    e.serial = t.Serial();
    e.fields[0] = t.FieldByName("BBQ");
    e.fields[1] = t.FieldByName("USERID");
    e.fields[2] = t.FieldByName("BTYPE");
    return e.fields;
}

bool SameRecordKey(const xbase::Table& a, const xbase::Table& b)
{
    // At the end of either table no field bytes are read, and the key texts decide.
    if (a.Eof() || b.Eof()) return RecordKeyOf(a) == RecordKeyOf(b);
    const xbase::Field* const* ka = KeyFields(a);
    const xbase::Field* const* kb = KeyFields(b);
    bool same = true;
    for (int i = 0; i < 3; ++i) {
        const xbase::Field* fa = ka[i];
        const xbase::Field* fb = kb[i];
        // A missing or NULL key field, or differing raw bytes, ends the byte check. This does not
        // decide the result; the texts still may.
        if (!fa || !fb || fa->IsNull() || fb->IsNull() || fa->Raw() != fb->Raw()) {
            same = false;
            break;
        }
    }
    // The key texts are built and compared only when the byte check failed.
    return same || RecordKeyOf(a) == RecordKeyOf(b);
}

// A cell of a sorted area shows another unit's value in its place: the value is what it shows, read back
// as typed input (nothing when that text is no value of the cell).
std::string SortedAreaValue(api::TDataCell& cell)
{
    std::string value;
    // The display text is parsed as typed input, and text that does not parse gives an empty
    // value.
    return cell.ParseInput(cell.MainCell->GetDisplayText(), value) ? value : std::string();
}

}  // namespace

bool CurrentKey(bool sheetMode, api::TTask& task, std::string& bbq, std::string& userid, std::string& btype)
{
    // Sheet mode takes the task's current unit, period and type, and never fails.
    if (sheetMode) {
        bbq = task.CurrentBbq;
        userid = task.CurrentUserid;
        btype = task.CurrentBtype;
        return true;
    }
    const api::TReport* xxb = task.GetXxbReport();
    const xbase::Table* t = xxb ? TableOf(*xxb) : nullptr;
    // Table mode takes the information report's current record. It returns false when there is no
    // such table or it is at its end.
    if (!t || t->Eof()) return false;
    bbq = api::RecGetBbq(*t);
    userid = api::RecGetUserid(*t);
    btype = api::RecGetBtype(*t);
    return true;
}

// Without an app the switches are null, and every mode test below then reads false.
TCalcContext::TCalcContext(api::TReport& report)
    : m_report(report), m_switches(App::Exists() ? &api::CalcSwitches() : nullptr)
{
}

bool TCalcContext::SheetMode() const { return m_switches && m_switches->SheetModeFlag; }
bool TCalcContext::BatchMode() const { return m_switches && m_switches->BatchModeFlag; }
bool TCalcContext::BalancedValues() const { return m_switches && m_switches->BalancedValuesFlag; }

void TCalcContext::Trace(const std::string& name) const
{
    // Tracing needs both an audit-trace list and the list-all-failures switch.
    if (!m_switches || !m_switches->AuditTrace || !m_switches->ListAllFailures || name.empty()) return;
    // Lower-case full references, each once; a cell written without its report is this report's.
    std::string entry = enc::AsciiLower(name);
    // For "A5" on report "Rp1" the entry is "rp1->a5". Names beginning with "@" (earlier periods)
    // or already holding "->" keep only the lower-casing.
    if (entry[0] != '@' && entry.find("->") == std::string::npos)
        entry = enc::AsciiLower(m_report.Name) + "->" + entry;
    std::vector<std::string>& list = *m_switches->AuditTrace;
    // Duplicates are kept out by a linear search of the list.
    if (std::find(list.begin(), list.end(), entry) == list.end()) list.push_back(std::move(entry));
}

api::TTask* TCalcContext::Task() { return m_report.Task; }

api::TDataCell* TCalcContext::CurrentCell() { return m_switches ? m_switches->CurrentCell : nullptr; }

api::TReport* ReportOfRef(api::TReport& report, std::string_view ref)
{
    const std::size_t arrow = ref.find("->");
    // Without "->" the reference is this report's. Otherwise the trimmed name before the arrow is
    // resolved, which may give nullptr.
    if (arrow == std::string_view::npos) return &report;
    return report.ResolveReport(lib::Trim(std::string(ref.substr(0, arrow))));
}

std::string TCalcContext::NumberCellText(api::TDataCell& cell)
{
    std::string text = cell.GetValueText();
    if (cell.DataType != api::dtN) return text;
    long double x = 0;
    // Text that is blank or not a number comes back as stored; only a parsed number is reformatted
    // with the cell's decimals.
    if (lib::Trim(text).empty() || !lib::TryStrToFloat(lib::Trim(text), x)) return text;
    return lib::FormatNumber(cell.Decimals, false, x);
}

bool TCalcContext::BringToXxbKey(api::TReport& report)
{
    xbase::Table* t = TableOf(report);
    if (!t) return false;
    // The information report itself, or a report outside a task, has no key to seek, so it counts
    // as at its key unless its table is at the end.
    if (!report.Task || report.IsXxb()) return !t->Eof();
    const api::TReport* xxb = report.Task->GetXxbReport();
    const xbase::Table* x = xxb ? TableOf(*xxb) : nullptr;
    if (!x || x->Eof()) return false;
    // Already on the same key, so no seek is made.
    if (SameRecordKey(*t, *x)) return true;
    // Otherwise the table seeks the information record's key, and the result is false when it has
    // no such record.
    return api::SeekRecordKey(*t, api::RecGetBbq(*x), api::RecGetUserid(*x), api::RecGetBtype(*x));
}

std::string TCalcContext::GetCellValue(api::TDataCell& cell)
{
    api::TReport& r = cell.GetReport() ? *cell.GetReport() : m_report;
    // A cell of another report is read through On(r) for its owner, so that report's kind and
    // table decide.
    if (&r != &m_report) return On(r).GetCellValue(cell);
    // Sheet mode, calculation-sheet kinds and balanced values read the cell objects; any other
    // case reads the tables.
    if (SheetMode() || IsCalcSheetKind(r) || BalancedValues()) {
        // A variable-length report reads its open grid in sheet mode, and otherwise the cell's
        // value text, with numbers reformatted.
        if (r.IsPlanar()) {
            if (SheetMode()) {
                std::string text;
                workbook::Messenger().GetGridCellText(&r, &cell, text);
                return text;
            }
            return NumberCellText(cell);
        }
        // With balanced values, a numeric cell adjusted for the unit reads its adjusted text
        // instead of its value.
        if (BalancedValues() && cell.IsNumeric() && cell.IsUnitAdjust) return cell.AdjustedText;
        if (r.ShowSortText && cell.MainCell && cell.MainCell->Cell &&
            api::IsSortedAreaCell(*cell.MainCell->Cell))
            return SortedAreaValue(cell);
        return cell.GetValue();
    }
    // In table mode, a report that is not basic reads the cell's current text without seeking a
    // record.
    if (r.Kind != api::rkBasic) return NumberCellText(cell);
    // A basic report with no record for the information record's key reads as empty.
    if (!BringToXxbKey(r)) return {};
    return IsPlainLetter(cell.GetTypeChar()) ? NumberCellText(cell) : std::string();
}

void TCalcContext::SetCellValue(api::TDataCell& cell, const std::string& value)
{
    api::TReport* owner = cell.GetReport();
    // As in GetCellValue, a cell of another report is written through its owner's context.
    if (owner && owner != &m_report) {
        On(*owner).SetCellValue(cell, value);
        return;
    }
    api::TReport& r = m_report;
    // Sheet mode and calculation-sheet kinds write the cell objects: the grid for a
    // variable-length report, the adjusted text under balanced values, and the value otherwise.
    if (SheetMode() || IsCalcSheetKind(r)) {
        if (r.IsPlanar()) {
            workbook::Messenger().SetGridCellText(&r, &cell, value);
        } else if (BalancedValues()) {
            cell.AdjustedText = value;
        } else {
            cell.SetValue(value);
        }
        return;
    }
    xbase::Table* t = TableOf(r);
    if (!t) return;
    // A basic report other than the information report that has no record for the current key gets
    // a blank record appended with that key, and the table is moved onto it before the write.
    if (r.Kind == api::rkBasic && r.Task && !r.IsXxb() && !BringToXxbKey(r)) {
        // No record of the unit and period yet: a blank one with the information record's key.
        const api::TReport* xxb = r.Task->GetXxbReport();
        const xbase::Table* x = xxb ? TableOf(*xxb) : nullptr;
        if (!x || x->Eof()) return;
        const int rec =
            api::AppendKeyRecord(t, api::RecGetBbq(*x), api::RecGetUserid(*x), api::RecGetBtype(*x), "", "");
        api::DbfGoRecord(*t, rec);
    }
    // The cell's own table (a cell of no report writes nothing).
    if (owner) cell.WriteValueToDataset(*t, value);
}

namespace {

// A number text exactly as the rounding to the decimals would give it (no blanks, commas or exponent, and
// that many decimals): the common case of stored numbers, taken without copying it around.
bool IsRoundedNumber(const std::string& text, int decimals)
{
    // With 2 decimals "-12.50" passes, while "12.5", "12", "+12" and "1,234.50" do not. With 0
    // decimals only a plain integer such as "12" passes.
    std::size_t i = !text.empty() && text[0] == '-' ? 1 : 0;
    const std::size_t digitsStart = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    if (i == digitsStart) return false;
    if (i == text.size()) return decimals == 0;
    // A point with more than 8 decimals, or with 0 decimals asked for, never counts as rounded.
    if (text[i] != '.' || decimals <= 0 || decimals > 8) return false;
    const std::size_t point = i++;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    return i == text.size() && i - point - 1 == static_cast<std::size_t>(decimals);
}

}  // namespace

std::string TCalcContext::ToOperand(char typeLetter, int decimals, std::string stored)
{
    // A number already in rounded form is returned as is, skipping the trim, the comma removal and
    // RoundNumStr.
    if (typeLetter == 'N' && !BalancedValues() && IsRoundedNumber(stored, decimals)) return stored;
    std::string text = std::move(stored);
    if (typeLetter == 'I' || typeLetter == 'N') {
        text = lib::Trim(text);
        // Thousands commas are removed, so "1,234.5" becomes "1234.5".
        text.erase(std::remove(text.begin(), text.end(), ','), text.end());
    }
    if (IsNullText(text)) return text;
    // With balanced values, numbers stay as trimmed, without rounding.
    if (BalancedValues() && (typeLetter == 'I' || typeLetter == 'N')) return text;
    // Masking off 0x20 folds a lower-case type letter to upper case, so 'c' is handled as 'C'.
    switch (typeLetter & ~0x20) {
    case 'C':
    case 'M': return Quote(text);
    case 'D': {
        auto part = [&](std::size_t from, std::size_t count) {
            return from < text.size() ? text.substr(from, count) : std::string();
        };
        // Eight stored digits yyyymmdd become "#yyyy-mm-dd#"; a shorter text leaves the missing
        // parts empty.
        return "#" + part(0, 4) + "-" + part(4, 2) + "-" + part(6, 2) + "#";
    }
    case 'I': return text;
    case 'L': {
        const std::string upper = enc::AsciiUpper(text);
        // Any logical text other than 1, 0, T or F (in either case) gives an empty operand.
        if (upper == "1" || upper == "T") return "TRUE";
        if (upper == "0" || upper == "F") return "FALSE";
        return {};
    }
    case 'N': return lib::RoundNumStr(text, decimals);
    default:
        // Pictures and objects have no operand form.
        return {};
    }
}

std::string TCalcContext::CellOperandOf(api::TDataCell* cell)
{
    // A missing cell reads as the operand "NULL".
    if (!cell) return "NULL";
    api::TReport* owner = cell->GetReport();
    if (owner && owner != &m_report) return On(*owner).CellOperandOf(cell);
    if (cell->MainCell && m_switches && m_switches->AuditTrace) Trace(cell->MainCell->GetName());
    std::string value = GetCellValue(*cell);
    // A stored "NULL" reads as an empty value before it is converted.
    if (value == "NULL") value.clear();
    return ToOperand(cell->GetTypeChar(), cell->Decimals, std::move(value));
}

const std::string* TCalcContext::PlainNumberOperand(api::TDataCell& cell, const api::TReport* owner)
{
    static const std::string empty;
    // Only sheet mode without balanced values or an audit trace qualifies. nullptr tells the
    // caller to take the full path through CellOperandOf.
    if (!m_switches || !m_switches->SheetModeFlag || m_switches->BalancedValuesFlag || m_switches->AuditTrace)
        return nullptr;
    if (!owner || owner->IsPlanar() || IsCalcSheetKind(*owner) || owner->RecordPending ||
        owner->ShowSortText || cell.DataType != api::dtN)
        return nullptr;
    const std::string& value = cell.Value;
    // An empty or "NULL" value returns the shared empty string. A rounded number returns a pointer
    // to the cell's own value, which stays valid only while the cell keeps that value.
    if (value.empty() || std::string_view(value) == "NULL") return &empty;
    return IsRoundedNumber(value, cell.Decimals) ? &value : nullptr;
}

std::string TCalcContext::CellValueByName(const std::string& ref)
{
    api::TCell* found = m_report.FindCell(ref);
    // A name with no cell raises, with the name appended. When FindDataCell gives no data cell,
    // CellOperandOf returns "NULL".
    if (!found) throw Exception(texts::kNoSuchCell + ref);
    return CellOperandOf(m_report.FindDataCell(ref));
}

std::string TCalcContext::GetCellOperandAt(int row, int col)
{
    api::TCell* cell = m_report.GetCell(row, col);
    api::TMainCell* main = cell ? cell->MainCell() : nullptr;
    // A position that is covered by no main data cell gives an empty operand.
    if (!main || !main->IsDataCell()) return {};
    return CellOperandOf(main->GetDataCell());
}

std::string FormatCalcResult(char typeLetter, int decimals, const std::string& value)
{
    std::string text = value == "NULL" ? std::string() : value;
    const bool quotedType = typeLetter == 'C' || typeLetter == 'E' || typeLetter == 'M';
    // A quoted text result, or a date result starting with '#', is unquoted. Other results follow
    // the per-type rules below.
    if (!text.empty() && ((typeLetter == 'D' && text[0] == '#') || (quotedType && text[0] == '"'))) {
        text = Unquote(text);
    } else {
        switch (typeLetter) {
        // Integers are cut at the point, not rounded: "12.9" is stored as "12".
        case 'I': text = text.substr(0, text.find('.')); break;
        // Logicals are stored as "T" or "F". Lower-case "t" and "f", and "TRUE", map accordingly,
        // and anything else, "FALSE" included, becomes "F".
        case 'L':
            if (text == "t" || text == "f") text = enc::AsciiUpper(text);
            if (text == "TRUE") text = "T";
            if (text != "T" && text != "F") text = "F";
            break;
        case 'N':
            // A number with a point is rounded to the decimals, and then trailing zeros and a bare
            // point are dropped: a rounded "2.50" is stored as "2.5", and "3.00" as "3".
            if (text.find('.') != std::string::npos) {
                text = lib::RoundNumStr(text, decimals);
                if (text.find('.') != std::string::npos) {
                    while (!text.empty() && text.back() == '0') text.pop_back();
                    if (!text.empty() && text.back() == '.') text.pop_back();
                }
            }
            break;
        default: break;
        }
    }
    // Dates lose their dashes, so yyyy-mm-dd is stored as yyyymmdd.
    if (typeLetter == 'D') text.erase(std::remove(text.begin(), text.end(), '-'), text.end());
    return text;
}

void TCalcContext::StoreCellResult(api::TDataCell& cell, const std::string& result, bool repaint)
{
    SetCellValue(cell, FormatCalcResult(cell.GetTypeChar(), cell.Decimals, result));
    // The cell is repainted only when asked and only when it has a main cell.
    if (!repaint || !cell.MainCell) return;
    // The open sheet paints the stored value when it paints the cell next.
    api::TReport* owner = cell.GetReport();
    api::ITaskBook* book = owner ? api::TaskBook() : nullptr;
    // Only an open sheet that FindSheet returns for the owner report is invalidated; when none is
    // found, nothing is painted.
    if (api::IRpSheet* sheet = book ? book->FindSheet(*owner, false) : nullptr)
        sheet->InvalidateCell(*cell.MainCell);
}

void TCalcContext::StoreResultByName(const std::string& ref, const std::string& result, bool repaint)
{
    api::TDataCell* cell = m_report.FindDataCell(ref);
    if (!cell) throw Exception(texts::kNoSuchCell + ref);
    StoreCellResult(*cell, result, repaint);
}

// haveList tells the caller whether a buffer list for that period exists at all. This lets a cell
// missing from an existing list read "NULL" instead of falling back to the table.
std::string TCalcContext::CachedEarlierValue(const std::string& cellName, int count, bool convert,
                                             bool& haveList)
{
    // For count 1 the list key is "@-1".
    const std::string prefix = "@-" + std::to_string(count);
    haveList = false;
    for (auto& list : m_report.PrevPeriodBuffers) {
        if (list.first != prefix) continue;
        haveList = true;
        const std::string name = UpperName(cellName);
        for (auto& item : list.second) {
            if (item.first != name) continue;
            const api::TReport::TCellBufItem& buf = item.second;
            // Without convert, or with no cell recorded for the entry, the buffered text is
            // returned raw.
            if (!convert || !buf.Cell) return buf.Value;
            return ToOperand(buf.Cell->GetTypeChar(), buf.Cell->Decimals, buf.Value);
        }
        return "NULL";
    }
    return "NULL";
}

std::string TCalcContext::EarlierPeriodOperand(const std::string& ref, bool convert)
{
    Trace(ref);
    // ref is "@-", then digits (and points), then the cell reference: "@-1rp->a5" gives count 1
    // and the name "rp->a5". Digits that do not read as an integer give count 0.
    std::size_t p = 2;
    while (p < ref.size() && ((ref[p] >= '0' && ref[p] <= '9') || ref[p] == '.')) ++p;
    const int count = lib::StrToIntDefault(ref.substr(2, p - 2), 0);
    const std::string name = ref.substr(p);
    api::TReport* report = ReportOfRef(m_report, name);
    // A report named before "->" that does not resolve reads as "NULL".
    if (!report) return "NULL";
    TCalcContext there = On(*report);
    // In batch mode the cache is tried first; the table is read only when no list exists for that
    // period.
    if (BatchMode()) {
        bool haveList = false;
        std::string v = there.CachedEarlierValue(name, count, convert, haveList);
        if (haveList) return v;
    }
    return there.EarlierPeriodValueByName(name, count, convert);
}

std::string TCalcContext::EarlierPeriodValueByName(const std::string& name, int count, bool convert)
{
    // Variable-length reports have no earlier-period values.
    if (m_report.IsPlanar()) return "NULL";
    Trace("@-" + std::to_string(count) + name);
    return EarlierPeriodCellValue(m_report.FindDataCell(name), count, convert);
}

std::string TCalcContext::EarlierPeriodCellValue(api::TDataCell* cell, int count, bool convert)
{
    // Fixed cells, and cells without a main cell, have no earlier value.
    if (m_report.IsPlanar() || !cell || !cell->MainCell || cell->MainCell->IsFixCell()) return "NULL";
    // Reached directly in batch mode, only the cache is read, giving "NULL" when it has no list
    // for the period.
    if (BatchMode()) {
        bool haveList = false;
        return CachedEarlierValue(cell->MainCell->GetName(), count, convert, haveList);
    }
    api::TReport* owner = cell->GetReport();
    if (!owner || IsCalcSheetKind(*owner) || !owner->Task) return "NULL";
    xbase::Table* t = TableOf(*owner);
    std::string bbq, userid, btype;
    if (!t || !CurrentKey(SheetMode(), *owner->Task, bbq, userid, btype)) return "NULL";
    // The period count periods back, by the task's period type; the unit and type stay the same.
    const std::string earlier = lib::OffsetBbq(bbq, owner->Task->BbqType, -count);
    api::TTablePosition keep(*t);
    if (!api::SeekRecordKey(*t, earlier, userid, btype)) return "NULL";
    const std::string text = cell->GetFieldText(*t);
    // A field that is missing, or holds only a blank, reads as "NULL".
    if (text.empty() || text == " ") return "NULL";
    if (!convert) return text;
    return ToOperand(cell->GetTypeChar(), cell->Decimals, text);
}

bool TCalcContext::ExpandCellRange(const std::string& range, std::vector<std::string>& list)
{
    std::string text;
    // Control characters and blanks are dropped first, so "A1 : B3" reads as "A1:B3".
    for (char c : range)
        if (static_cast<unsigned char>(c) > 32) text += c;
    const std::size_t colon = text.find(':');
    const std::string first = text.substr(0, colon);
    api::TReport* report = ReportOfRef(m_report, first);
    if (!report) return false;
    int row1 = -1, col1 = -1, row2 = -1, col2 = -1;
    lib::ParseCellRef(first, row1, col1);
    lib::ParseCellRef(colon == std::string::npos ? std::string() : text.substr(colon + 1), row2, col2);
    // A range whose second column comes before its first lists nothing but still succeeds.
    if (col2 < col1) return true;
    TCalcContext there = On(*report);
    // Columns are walked outer and rows inner, so A1:B2 lists A1, A2, B1, B2. Only positions that
    // IsMainCellAt accepts are added.
    for (int col = col1; col <= col2; ++col)
        for (int row = row1; row <= row2; ++row)
            if (report->IsMainCellAt(row, col)) list.push_back(there.GetCellOperandAt(row, col));
    return true;
}

std::string TCalcContext::GetDefaultValue(api::TDataCell& cell)
{
    // A cell with no default expression gets an empty default.
    if (cell.DefaultExp.Hz.empty()) return {};
    return FormatCalcResult(cell.GetTypeChar(), cell.Decimals, Evaluate(cell.DefaultExp.Hz));
}

void TCalcContext::ApplyDefaultValues(bool all)
{
    for (api::TDataCell* cell : m_report.DataCells) {
        // With all false, only cells that have a default are touched. With all true, cells without
        // one are cleared to empty.
        if (!all && cell->DefaultExp.Hz.empty()) continue;
        const std::string value = GetDefaultValue(*cell);
        // Sheet mode writes the cell objects; otherwise the value goes to the table.
        if (SheetMode())
            cell->SetValue(value);
        else
            cell->WriteValueToTable(value);
    }
}

int TCalcContext::CurrentRecordNo()
{
    xbase::Table* t = TableOf(m_report);
    // -1 means there is no current row. Calculation-sheet kinds always give it, and a
    // variable-length report gives the grid's current row number kept on the report.
    if (SheetMode() || IsCalcSheetKind(m_report) || BalancedValues()) {
        if (IsCalcSheetKind(m_report)) return -1;
        if (m_report.IsPlanar()) {
            const auto* calc = dynamic_cast<const TcalcRpf*>(&m_report);
            return calc ? calc->CurrentRowRecNo : -1;
        }
        return t && !t->Eof() ? static_cast<int>(t->RecNo()) : -1;
    }
    if (!t) return -1;
    // A basic report that cannot be brought to the information record's key has no current record.
    if (m_report.Kind == api::rkBasic && !BringToXxbKey(m_report)) return -1;
    return t->Eof() ? -1 : static_cast<int>(t->RecNo());
}

bool TCalcContext::AuditTracing() { return m_switches && m_switches->AuditTrace != nullptr; }

}  // namespace qs::formula
