/*
 * Turns a report's audit items into working checks, runs them and describes their failures. A
 * defined item whose formula holds bracketed cell lists is expanded into one working item per list
 * position, and every working item is compiled into report.CompiledAudits, which TAuditor builds
 * on demand before it runs. TAuditor evaluates each selected working item, keeps the stored audit
 * notes in step, records failure level codes and result records, and then runs data-range checks
 * on the cells. During evaluation CalcSwitches().AuditTrace points at a list that gathers the
 * names of the cells read. That list is used to mark cells on the sheet, to split a comparison's
 * cells by side and to name related indicators in failure details.
 */
#include "formula/Audit.h"

#include "formula/CalcContext.h"
#include "formula/Compiler.h"
#include "formula/FormulaTools.h"
#include "formula/Texts.h"
#include "lib/Md5.h"
#include "lib/NumFormat.h"
#include "lib/NumberText.h"
#include "lib/ProgressPort.h"
#include "lib/RtlText.h"
#include "lib/StrUtil.h"
#include "platform/base/App.h"
#include "platform/base/Error.h"
#include "platform/base/Seam.h"
#include "platform/encoding/Gbk.h"
#include "share/api/report/CalcSwitches.h"
#include "share/api/report/Cell.h"
#include "share/api/report/CellEditInfo.h"
#include "share/api/report/DataCell.h"
#include "share/api/report/Report.h"
#include "share/api/seams/AuditSeam.h"
#include "share/api/seams/WorkbookSeam.h"
#include "share/api/task/Task.h"
#include "share/api/task/TaskOption.h"

#include <algorithm>

namespace qs::formula {

namespace {

// Prefix that marks the not-null check: such formulas are never compiled, and they pass only when
// CollectEmptyCells finds no empty required cell.
constexpr std::string_view kNotNullPrefix = "检查非空";

// Any byte of 0x80 or above counts as a name character, so multi-byte characters in names are
// never treated as word boundaries.
bool IsIdentChar(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
           static_cast<unsigned char>(c) >= 0x80;
}

// The bracketed parts of a batch formula: (start of "[", end after "]") outside double quotes, for each
// "[" followed by neither a blank nor a digit.
std::vector<std::pair<std::size_t, std::size_t>> BatchParts(const std::string& formula)
{
    std::vector<std::pair<std::size_t, std::size_t>> parts;
    bool quoted = false;
    for (std::size_t i = 0; i < formula.size(); ++i) {
        const char c = formula[i];
        // Each double quote toggles the quoted state, so a "[" inside a string literal never
        // starts a part.
        if (c == '"') {
            quoted = !quoted;
            continue;
        }
        if (quoted || c != '[' || i + 1 >= formula.size()) continue;
        const char next = formula[i + 1];
        if (next == ' ' || (next >= '0' && next <= '9')) continue;
        // The closing "]" is searched without regard to quotes, and a part without one throws with
        // the whole formula in the message.
        const std::size_t close = formula.find(']', i + 1);
        if (close == std::string::npos) throw Exception(texts::kBatchUnclosed + formula);
        parts.emplace_back(i, close + 1);
        // Resuming after the "]" means a "[" inside a part is never taken as the start of another
        // part. Example: "[A1,A2]+[B1:B2]" gives (0,7) and (8,15).
        i = close;
    }
    return parts;
}

// The cells of one bracketed part: cells as written, ranges row by row with their report part.
std::vector<std::string> PartCells(api::TReport& report, std::string_view inner)
{
    std::vector<std::string> cells;
    // Pieces are split on commas and trimmed. An empty piece, as in "A1,,A2", throws.
    for (const std::string& raw : lib::SplitStr(std::string(inner), ",")) {
        const std::string piece = lib::Trim(raw);
        if (piece.empty()) throw Exception(texts::kBatchEmptyCell + std::string(inner));
        // A piece without ":" is taken as a cell name without any check on it.
        if (piece.find(':') == std::string::npos) {
            cells.push_back(piece);
            continue;
        }
        std::vector<std::string> range;
        if (!ExpandRangeCells(report, piece, range, true)) throw Exception(texts::kBatchBadRange + piece);
        cells.insert(cells.end(), range.begin(), range.end());
    }
    return cells;
}

// The not-null check's single pre-split item.
lib::TExpItemList NotNullItems()
{
    // ItemsPass recognises the not-null check by the text "-" of the first item.
    lib::TExpItemList items(1);
    items[0].kind = 1;
    items[0].text = "-";
    return items;
}

// Fills the item's split fields from Zz: Lzz and Rzz get the side texts, and Lhz and Rhz get their
// compiled forms.
void SplitSides(api::TReport& report, lib::TAuditItem& item)
{
    TComparisonSides sides;
    SplitComparison(report, item.Zz, sides);
    item.Lzz = sides.LeftText;
    item.Rzz = sides.RightText;
    item.Lhz = sides.LeftCompiled;
    item.Rhz = sides.RightCompiled;
}

// The decimals of a number text (digits after its ".").
int DecimalsOf(std::string_view value)
{
    // Only the first "." counts, and only the run of digits right after it: "12.340" gives 3, "5"
    // gives 0 and "1.e5" gives 0.
    const std::size_t dot = value.find('.');
    if (dot == std::string_view::npos) return 0;
    std::size_t n = 0;
    while (dot + 1 + n < value.size() && value[dot + 1 + n] >= '0' && value[dot + 1 + n] <= '9') ++n;
    return static_cast<int>(n);
}

// A number text without trailing zeros after its "." (and without a final ".").
std::string TrimZeros(std::string text)
{
    // Text without a "." is returned unchanged, so the zeros of "100" stay. "3.1400" becomes
    // "3.14", "2.000" becomes "2" and "-0.00" becomes "0".
    if (text.find('.') == std::string::npos) return text;
    while (!text.empty() && text.back() == '0') text.pop_back();
    if (!text.empty() && text.back() == '.') text.pop_back();
    if (text == "-0") text = "0";
    return text;
}

// Replaces the whole-word occurrences of name (not inside a longer name) by text.
std::string ReplaceName(const std::string& s, const std::string& name, const std::string& text)
{
    std::string out;
    std::size_t pos = 0;
    while (true) {
        const std::size_t at = s.find(name, pos);
        if (at == std::string::npos) break;
        // A match with a name character on either side is copied unchanged. Example:
        // ReplaceName("A1+A10", "A1", "x") gives "x+A10".
        const bool before = at > 0 && IsIdentChar(s[at - 1]);
        const bool after = at + name.size() < s.size() && IsIdentChar(s[at + name.size()]);
        out.append(s, pos, at - pos);
        out += before || after ? name : text;
        pos = at + name.size();
    }
    out.append(s, pos, std::string::npos);
    return out;
}

bool LooksLikeCellName(std::string_view item)
{
    if (item.empty()) return false;
    const char first = item.front(), last = item.back();
    // Only the first and last characters are tested, so "A1", "ab12" and "Sum2" all qualify.
    return ((first >= 'A' && first <= 'Z') || (first >= 'a' && first <= 'z')) && last >= '0' && last <= '9';
}

std::string Join(const std::vector<std::string>& list, std::string_view sep)
{
    std::string text;
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (i) text += sep;
        text += list[i];
    }
    return text;
}

void AddOnce(std::vector<std::string>& list, const std::string& code)
{
    // A linear search that keeps the first-seen order of codes.
    if (std::find(list.begin(), list.end(), code) == list.end()) list.push_back(code);
}

// The defined item a working item was made from (by its row number).
const lib::TAuditItem* SourceOf(const api::TReport& report, const lib::TAuditItem& item)
{
    // The first defined item with the same Number wins. With none, AuditItems treats the working
    // item as selected.
    for (int i = 0; i < report.AuditItems.Count(); ++i)
        if (report.AuditItems.GetItem(i).Number == item.Number) return &report.AuditItems.GetItem(i);
    return nullptr;
}

// The trace switch on for a scope (the trace going into list), off again afterwards.
class TTraceOn {
public:
    // Only the evaluations made while this object lives record the cells they read into the list.
    explicit TTraceOn(std::vector<std::string>* list) : m_guard(api::CalcSwitches().AuditTrace, list) {}

private:
    api::TValueGuard<std::vector<std::string>*> m_guard;
};

}  // namespace

api::TAuditNoteKey CurrentNoteKey(api::TTask& task)
{
    api::TAuditNoteKey key;
    // The key comes from the report fields BBQ, USERID and BTYPE. Only USERID is trimmed.
    if (const api::TReport* xxb = task.GetXxbReport()) {
        key.Bbq = xxb->GetFieldText("BBQ");
        key.Userid = lib::Trim(xxb->GetFieldText("USERID"));
        key.Btype = xxb->GetFieldText("BTYPE");
    }
    // A missing report or a blank BBQ replaces all three fields with the task's current values.
    if (lib::Trim(key.Bbq).empty()) {
        key.Bbq = task.CurrentBbq;
        key.Userid = task.CurrentUserid;
        key.Btype = task.CurrentBtype;
    }
    return key;
}

std::string RowKeyOf(api::TReport& report)
{
    // Only planar reports have a row key. The first key cell name that resolves to a data cell
    // gives the value, and names without one are skipped.
    if (!report.IsPlanar()) return {};
    for (const std::string& name : report.GetKeyCellNames())
        if (api::TDataCell* cell = report.FindDataCell(name)) return TCalcContext(report).GetCellValue(*cell);
    return {};
}

// ---- batch formulas ----

std::vector<std::string> ExpandMacroValues(api::TReport& report, const std::string& formula)
{
    // Error boxes of the formula engine stay off while the bracketed ranges are expanded.
    api::TSwitchGuard silent(api::CalcSwitches().FormulaErrorBoxFlag, false);
    const auto parts = BatchParts(formula);
    // A formula without bracketed parts is its own single text.
    if (parts.empty()) return {formula};
    std::vector<std::vector<std::string>> cells;
    for (const auto& [start, end] : parts)
        cells.push_back(PartCells(report, std::string_view(formula).substr(start + 1, end - start - 2)));
    // The first part sets the count. A later part may be longer, and its extra cells are ignored.
    // Example: "[A1,A2]>=[B1,B2,B3]" gives "A1>=B1" and "A2>=B2".
    const std::size_t count = cells.front().size();
    for (const auto& list : cells)
        if (list.size() < count) throw Exception(texts::kBatchCountPre + formula + texts::kBatchCountPost);
    std::vector<std::string> texts;
    for (std::size_t k = 0; k < count; ++k) {
        std::string text;
        std::size_t pos = 0;
        for (std::size_t p = 0; p < parts.size(); ++p) {
            // Each text copies the formula between parts and puts the k-th cell of each part in
            // its brackets' place.
            text.append(formula, pos, parts[p].first - pos);
            text += cells[p][k];
            pos = parts[p].second;
        }
        text.append(formula, pos, std::string::npos);
        texts.push_back(std::move(text));
    }
    return texts;
}

void TExpandBatchObject::AddExpression(const std::string& name, const std::string& text)
{
    // An expression entry, which Expand turns into a list of texts when it holds bracketed names.
    m_entries.push_back({name, text, false, false, {}});
}

void TExpandBatchObject::AddText(const std::string& name, const std::string& text)
{
    // A literal entry, whose macros Expand gathers into m_macros.
    m_entries.push_back({name, text, true, false, {}});
}

void TExpandBatchObject::Expand()
{
    for (TEntry& entry : m_entries) {
        // Literal text uses "<#=" and "#>" as delimiters when it holds "<#=", and "%" on both
        // sides otherwise. The extracted pieces of every literal entry go into the shared
        // m_macros.
        if (entry.Literal) {
            const bool angle = entry.Text.find("<#=") != std::string::npos;
            std::string result;
            lib::ExtractBracketed(angle ? "<#=" : "%", angle ? "#>" : "%", entry.Text, result, m_macros);
            entry.Text = std::move(result);
        } else if (HasBracketName(entry.Text)) {
            entry.HasList = true;
            entry.List = m_expander(entry.Text);
        }
    }
    // Starting at the current size expands only the macros added since the last call, so
    // m_macroLists stays index-aligned with m_macros. A macro without bracketed names gets an
    // empty, non-batch slot.
    for (int i = static_cast<int>(m_macroLists.size()); i < m_macros.Count(); ++i) {
        const std::string& macro = m_macros.GetValue(i);
        if (HasBracketName(macro))
            m_macroLists.emplace_back(true, m_expander(macro));
        else
            m_macroLists.emplace_back(false, std::vector<std::string>{});
    }
}

const TExpandBatchObject::TEntry* TExpandBatchObject::Find(const std::string& name) const
{
    for (const TEntry& entry : m_entries)
        if (entry.Name == name) return &entry;
    return nullptr;
}

int TExpandBatchObject::GetCount(const std::string& name) const
{
    const TEntry* entry = Find(name);
    // Unknown, literal and unexpanded entries count as 1. An expansion that failed gives an empty
    // list and a count of 0.
    if (!entry || entry->Literal || !entry->HasList) return 1;
    return static_cast<int>(entry->List.size());
}

std::string TExpandBatchObject::GetValue(const std::string& name, int index) const
{
    const TEntry* entry = Find(name);
    if (!entry) return {};
    const auto at = static_cast<std::size_t>(index);
    // Each macro name in literal text is replaced by "<#=value#>", so TCalcExpStrInfo::Format
    // evaluates it later. A batch macro gives its index-th text, or empty past its end, and any
    // other macro gives its stored value.
    if (entry->Literal) {
        std::string text = entry->Text;
        for (int i = 0; i < m_macros.Count(); ++i) {
            const auto& [batch, list] = m_macroLists[static_cast<std::size_t>(i)];
            const std::string value =
                batch ? (at < list.size() ? list[at] : std::string()) : m_macros.GetValue(i);
            text = lib::ReplaceAllStr(text, m_macros.GetName(i), "<#=" + value + "#>");
        }
        return text;
    }
    if (!entry->HasList) return entry->Text;
    return at < entry->List.size() ? entry->List[at] : std::string();
}

std::string TCalcExpStrInfo::Format(const std::string& text) const
{
    // The delimiters are chosen as in TExpandBatchObject::Expand. Without an m_value callback
    // every extracted piece becomes empty text.
    const bool angle = text.find("<#=") != std::string::npos;
    lib::TStringMap macros;
    std::string result;
    lib::ExtractBracketed(angle ? "<#=" : "%", angle ? "#>" : "%", text, result, macros);
    for (int i = 0; i < macros.Count(); ++i)
        result = lib::ReplaceAllStr(result, macros.GetName(i), m_value ? m_value(macros.GetValue(i)) : "");
    return result;
}

std::string TCalcExpStrInfo::FormatDetails(const lib::TStringMap& map, const std::string& sep) const
{
    std::vector<std::string> lines;
    for (int i = 0; i < map.Count(); ++i)
        lines.push_back(Format(map.GetName(i)) + "=" + (m_value ? m_value(map.GetValue(i)) : ""));
    return Join(lines, sep);
}

// ---- working items ----

bool IsNotNullFormula(std::string_view formula) { return formula.starts_with(kNotNullPrefix); }

bool TreatsNullAsZero(const api::TTask& task)
{
    // Null is read as zero for tasks whose tag starts with "TJ" or "KT", or whose caption contains
    // either of the two texts.
    return task.TaskTag.starts_with("TJ") || task.TaskTag.starts_with("KT") ||
           task.Caption.find("会统") != std::string::npos || task.Caption.find("月报") != std::string::npos;
}

void ExpandAuditItem(api::TReport& report, lib::TAuditItem& item, lib::TAuditItemList& list)
{
    if (!HasBracketName(item.Zz)) {
        const bool notNull = IsNotNullFormula(item.Zz);
        if (!notNull) {
            // An existing Hz is reused. A blank Zz stays uncompiled, and BuildExpItemList then
            // works on an empty Hz.
            if (item.Hz.empty() && !lib::Trim(item.Zz).empty())
                item.Hz = CompileFormulaSilent(report, texts::kAuditCaption + item.Zz, item.Zz);
            SplitSides(report, item);
        }
        auto work = lib::TAuditItem::CreateFrom(item);
        // The not-null check is never compiled or split into sides. Its working item carries the
        // single "-" item.
        if (notNull)
            work->ExpItems = NotNullItems();
        else
            BuildExpItemList(report, work->Hz, work->ExpItems);
        list.Add(std::move(work));
        return;
    }
    // A bracketed range that fails to expand gives an empty list instead of an exception, so the
    // defined item then yields no working items.
    TExpandBatchObject batch([&report](const std::string& formula) {
        try {
            return ExpandMacroValues(report, formula);
        } catch (const Exception&) {
            return std::vector<std::string>{};
        }
    });
    // Each InfoDetail pair becomes a text entry "infodetail<i>" for its name and an expression
    // entry "infodetailexp<i>" for its value, both indexed together with the formula.
    batch.AddExpression("zzexp", item.Zz);
    batch.AddText("infostr", item.Note);
    const int details = item.InfoDetail.Count();
    for (int i = 0; i < details; ++i) {
        batch.AddText("infodetail" + std::to_string(i), item.InfoDetail.GetName(i));
        batch.AddExpression("infodetailexp" + std::to_string(i), item.InfoDetail.GetValue(i));
    }
    batch.Expand();
    item.SubItems->Clear();
    const bool nullAsZero = report.Task && TreatsNullAsZero(*report.Task);
    // One working item per position k of the expanded formula. Its note and details take the k-th
    // texts of their own lists.
    for (int k = 0; k < batch.GetCount("zzexp"); ++k) {
        auto work = lib::TAuditItem::CreateFrom(item);
        work->SetInitialTexts({}, {});
        work->Zz = batch.GetValue("zzexp", k);
        work->Expanded = true;
        // Each expanded formula is compiled on its own. Null is replaced by zero before the items
        // list is built from it.
        work->Hz = CompileFormulaSilent(report, texts::kAuditCaption + work->Zz, work->Zz);
        if (nullAsZero) work->ReplaceNullWithZero();
        BuildExpItemList(report, work->Hz, work->ExpItems);
        work->Note = batch.GetValue("infostr", k);
        work->InfoDetail.Clear();
        for (int i = 0; i < details; ++i)
            work->InfoDetail.WriteString(batch.GetValue("infodetail" + std::to_string(i), k),
                                         batch.GetValue("infodetailexp" + std::to_string(i), k));
        SplitSides(report, *work);
        list.Add(std::move(work));
        // Lets pending messages be handled between items, since expanding many positions can take
        // long.
        lib::ProcessMessages();
    }
}

void BuildWorkingAudits(api::TReport& report, lib::TAuditItemList& list)
{
    // The links of defined items refer to working items of the list being rebuilt: renewed afterwards.
    for (int i = 0; i < report.AuditItems.Count(); ++i)
        if (lib::TAuditItem& item = report.AuditItems.GetItem(i); item.SubItems) item.SubItems->Clear();
    // Reset together with the cleared sub-item lists. PrepareWorkingAudits links the items again
    // after the rebuild.
    report.AuditItemsLinked = 0;
    for (int i = 0; i < report.AuditItems.Count(); ++i)
        ExpandAuditItem(report, report.AuditItems.GetItem(i), list);
}

void PrepareWorkingAudits(api::TReport& report)
{
    // Clear, rebuild and link must run in this order, because links refer to the items of the
    // rebuilt list.
    report.CompiledAudits.Clear();
    BuildWorkingAudits(report, report.CompiledAudits);
    report.LinkAuditItems();
}

std::string AuditItemCode(const lib::TAuditItem& item)
{
    if (!item.Expanded) return item.AuditTag;
    // An expanded item's code adds the MD5 digest text of its own formula, so each position gets a
    // stable code of its own. Equal expanded formulas share a code.
    return item.AuditTag + "." + lib::MD5DigestToStr(lib::MD5String(item.Zz));
}

bool IsInterReportFormula(std::string_view formula)
{
    const std::string f = enc::AsciiUpper(lib::Trim(std::string(formula)));
    // The text is upper-cased and trimmed first, and anything shorter than 4 characters is never
    // inter-report.
    if (f.size() < 4) return false;
    bool quoted = false;
    // "->" counts only outside double quotes.
    for (std::size_t i = 0; i + 1 < f.size(); ++i) {
        if (f[i] == '"')
            quoted = !quoted;
        else if (!quoted && f[i] == '-' && f[i + 1] == '>')
            return true;
    }
    // The function names match anywhere, also inside quotes or inside longer names.
    for (const char* name : {"GETHJH", "ISFILLED", "SUMIF", "COUNTIF"})
        if (f.find(name) != std::string::npos) return true;
    return false;
}

std::string AuditDifferenceText(api::TReport& report, const std::string& leftCompiled,
                                const std::string& rightCompiled)
{
    TCalcContext context(report);
    const std::string l = context.Evaluate(leftCompiled), r = context.Evaluate(rightCompiled);
    double x = 0, y = 0;
    // An unreadable side counts as 0. Example: "10.50" and "3.2" give 7.3 with 2 decimals, which
    // formats as "7.30" and is shown as "7.3".
    if (!ReadNumber(l, x)) x = 0;
    if (!ReadNumber(r, y)) y = 0;
    const int decimals = std::max(DecimalsOf(l), DecimalsOf(r));
    return texts::kDifferencePre + TrimZeros(lib::FormatNumberPlain(decimals, x - y));
}

std::string AuditResultText(api::TReport& report, const TAuditResultList& results)
{
    return AuditFailuresText(report.Name, AuditFailures(report, results));
}

std::vector<api::TAuditFailure> AuditFailures(api::TReport& report, const TAuditResultList& results)
{
    std::vector<api::TAuditFailure> failures;
    TAuditor auditor(report);
    for (const auto& [key, result] : results) {
        api::TAuditFailure& failure = failures.emplace_back();
        failure.Message = result.InfoText;
        failure.Code = result.Code;
        failure.Formula = result.Formula;
        failure.Mark = result.Mark;
        failure.Detail = result.Detail;
        // Without an item, as for a range check, the level follows the mark: the strict mark gives
        // 0 and any other gives 1.
        failure.Level = result.Item ? result.Item->Level : (result.Mark == texts::kStrictMark ? 0 : 1);
        // Only audit items carry the number of the defined item. Range checks get -1.
        failure.RowNo = key == kAuditItemKey ? result.SourceIndex : -1;
        failure.CanEditNote = result.CanEditNote;
        failure.Expanded = result.Expanded;
        failure.RecNo = result.RecNo;
        // The row key of the report's current record, the same for every failure of this call.
        failure.RowKey = RowKeyOf(report);
        // ItemIndex is the position of result.Item in CompiledAudits. It is left unset when the
        // item is not there.
        for (int i = 0; result.Item && i < report.CompiledAudits.Count(); ++i)
            if (&report.CompiledAudits.GetItem(i) == result.Item) failure.ItemIndex = i;
        // A value range has no sides and reads no cells: its detail names none.
        if (key != kAuditItemKey) continue;
        // The formula is evaluated again, side by side, to learn which cells each side reads.
        const TAuditSides sides = auditor.EvalAuditSides(result.Formula);
        failure.Cells = JoinAuditCellNames(sides.LeftCells, sides.RightCells);
        // Without a compiled left side, as for the not-null check or a formula that is not a
        // comparison, the detail names the cells read instead, left cells first and repeats
        // dropped.
        if (!sides.LeftCompiled.empty()) {
            failure.HasSides = true;
            failure.Left = auditor.FormulaWithValues(sides.LeftText, sides.LeftCompiled);
            failure.Right = auditor.FormulaWithValues(sides.RightText, sides.RightCompiled);
            failure.Difference = AuditDifferenceText(report, sides.LeftCompiled, sides.RightCompiled);
        } else {
            std::vector<std::string> cells = sides.LeftCells;
            for (const std::string& cell : sides.RightCells) AddOnce(cells, cell);
            failure.RelatedIndicators = RelatedIndicatorsText(report, cells);
        }
    }
    return failures;
}

std::string AuditFailuresText(const std::string& reportName, const std::vector<api::TAuditFailure>& failures)
{
    std::vector<std::string> lines;
    for (const api::TAuditFailure& failure : failures) {
        // Each failure gives a line of mark, report name, full-width colon, message and formula.
        std::string line = failure.Mark + reportName + "：" + failure.Message;
        if (!failure.Formula.empty()) line += texts::kFormulaPart + failure.Formula;
        lines.push_back(std::move(line));
        // A detail text replaces the lines for the left side, the right side and the difference.
        if (!failure.Detail.empty()) {
            lines.push_back(failure.Detail);
        } else if (failure.HasSides) {
            lines.push_back(texts::kLeftSide + failure.Left);
            lines.push_back(texts::kRightSide + failure.Right);
            lines.push_back(failure.Difference);
        }
    }
    return Join(lines, "\r\n");
}

std::string RelatedIndicatorsText(api::TReport& report, const std::vector<std::string>& cells)
{
    std::string text;
    TCalcContext context(report);
    for (const std::string& entry : cells) {
        if (entry.empty()) continue;
        if (entry[0] == '@') {
            // A cell of an earlier period: its value as the formula read it, an empty one shown empty.
            const std::string compiled = CompileFormulaSilent(report, "", entry);
            std::string value = IsValidCompiled(compiled) ? context.Evaluate(compiled) : std::string();
            // The evaluator's "NULL" is shown as an empty value.
            if (value == "NULL") value.clear();
            text += enc::AsciiUpper(entry) + "=" + value + "; ";
            continue;
        }
        // Names are upper-cased and resolved to the main cell of their area. Fixed cells and cells
        // without data are skipped.
        api::TCell* cell = report.FindCell(enc::AsciiUpper(entry));
        api::TMainCell* main = cell ? cell->AreaMain() : nullptr;
        api::TDataCell* data = main && !main->IsFixCell() ? main->GetDataCell() : nullptr;
        if (!data) continue;
        std::string value = context.GetCellValue(*data);
        double number = 0;
        // A readable numeric value is shown with the cell's own decimals. Other values are shown
        // as read.
        if (data->IsNumeric() && !lib::Trim(value).empty() && ReadNumber(value, number))
            value = lib::FormatNumberPlain(data->Decimals, number);
        text += main->GetFullName();
        if (!data->DetailName.empty()) text += "(" + data->DetailName + ")";
        text += "=" + value + "; ";
    }
    // Entries read "name(detail)=value; ", and the trailing blank of the last one is trimmed.
    return lib::Trim(text);
}

std::string JoinAuditCellNames(const std::vector<std::string>& left, const std::vector<std::string>& right)
{
    // Example: {"a1","b1"} and {"c1"} give "A1;B1/C1". Two empty lists give "/".
    return lib::Trim(enc::AsciiUpper(Join(left, ";") + "/" + Join(right, ";")));
}

// ---- the run ----

std::vector<std::string>* TAuditor::TraceList()
{
    // A report without a task has no trace list, and tracing and marking then do nothing.
    return m_report.Task ? &m_report.Task->AuditTraceList : nullptr;
}

std::string TAuditor::Audit(const TAuditScope& scope, TAuditResultList* results, std::vector<std::string>* codes)
{
    std::vector<std::string> own;
    std::vector<std::string>& list = codes ? *codes : own;
    if (results) results->clear();  // no failure of an earlier run stays, also when nothing is audited
    api::TTask* task = m_report.Task;
    // The report that shows the task's audit details is never audited itself.
    if (task && task->GetAuditDetailReport() == &m_report) return {};
    const bool balance = task && task->BalanceMode != 0;
    // Balance mode forces balanced values on for this call. Otherwise the flag keeps its current
    // value.
    api::TSwitchGuard balanced(api::CalcSwitches().BalancedValuesFlag,
                               balance || api::CalcSwitches().BalancedValuesFlag);
    // Range checks run only when the item pass ends normally. An exempt report yields no codes.
    // The codes come back comma-joined, for example "0,1".
    if (!IsAuditExempt() && AuditItems(scope, results, list)) RangeChecks(results, list);
    return Join(list, ",");
}

bool TAuditor::AuditItems(const TAuditScope& scope, TAuditResultList* results, std::vector<std::string>& codes)
{
    api::TTask* task = m_report.Task;
    const bool balance = task && task->BalanceMode != 0;
    // A balance-mode run on the XXB report audits no items but still allows the range checks.
    if (balance && m_report.IsXxb()) return true;
    if (results) results->clear();
    // Working items are built lazily, only when defined items exist and none are compiled yet.
    if (m_report.CompiledAudits.Count() == 0 && m_report.AuditItems.Count() > 0)
        PrepareWorkingAudits(m_report);
    const api::TCalcSwitches& switches = api::CalcSwitches();
    TCalcContext context(m_report);
    TCalcExpStrInfo info([this](const std::string& name) { return InfoValue(name); });
    for (int i = 0; i < m_report.CompiledAudits.Count(); ++i) {
        const lib::TAuditItem& item = m_report.CompiledAudits.GetItem(i);
        if (const lib::TAuditItem* source = SourceOf(m_report, item); source && !source->Selected) continue;
        const std::string& formula = item.Zz;
        // In balance mode any formula containing "@-", "*", "\" or "IF" is skipped. The test runs
        // on the upper-cased text, so "COUNTIF" is skipped too.
        if (balance) {
            const std::string upper = enc::AsciiUpper(formula);
            if (upper.find("@-") != std::string::npos || upper.find('*') != std::string::npos ||
                upper.find('\\') != std::string::npos || upper.find("IF") != std::string::npos)
                continue;
        }
        if (task && !task->InAuditLevelScope(item.Level)) continue;
        const bool inter = IsInterReportFormula(formula);
        // Option 1 audits only same-report formulas and option 2 only inter-report ones. Without
        // InterReports, inter-report formulas are always skipped.
        if (inter && (!scope.InterReports || scope.Option == 1)) continue;
        if (!inter && scope.Option == 2) continue;

        // The note key is filled only when there is a task. Planar reports key it by their row
        // key, and others by "NULL".
        api::TAuditNoteKey key;
        if (task) {
            key = CurrentNoteKey(*task);
            key.RowKey = m_report.IsPlanar() ? RowKeyOf(m_report) : "NULL";
            key.Formula = formula;
            key.Code = AuditItemCode(item);
            key.Report = m_report.Name;
        }
        // A formula that does not compile fails; only the not-null check has no compiled items.
        const bool notNull = IsNotNullFormula(formula);
        const bool passes = (notNull || !item.ExpItems.empty()) && ItemsPass(item.ExpItems);
        api::IAuditSeam& notes = Seam<api::IAuditSeam>();
        // A passing item removes its stale notes. With an audit-detail report the key's note is
        // deleted. Otherwise the sheet notes of this item and row are deleted, but only when notes
        // are on and needed and the unit type is not "9".
        if (passes) {
            if (!task) continue;
            if (task->HasAuditDetailReport()) {
                if (notes.FindAuditNote(*task, key)) notes.DeleteAuditNote(*task, key);
            } else if (task->AuditNote && task->Option->NeedAuditNote && lib::Trim(key.Btype) != "9") {
                notes.DeleteSheetNotes(*task, m_report, item.Number, RowKeyOf(m_report), formula);
            }
            continue;
        }
        // A failure that already has a stored note can be ignored by the task option.
        if (task && task->HasAuditDetailReport() && task->Option->ignoreAuditNoteExp &&
            notes.FindAuditNote(*task, key))
            continue;
        // Each failing level is recorded once.
        AddOnce(codes, std::to_string(item.Level));
        // Unless all failures are wanted, the first failure ends the pass before its result is
        // added, and Audit then skips the range checks.
        if (!switches.ListAllFailures && !switches.NotInBatch) return false;
        if (!results) continue;
        TAuditItemResult result;
        result.Item = &item;
        result.CanEditNote = item.CanEditAuditNote;
        result.Code = item.AuditTag;
        result.ReportName = m_report.Name;
        result.Formula = formula;
        result.SourceIndex = item.Number;
        result.Expanded = item.Expanded;
        result.Mark = item.Level == 0 ? texts::kStrictMark : texts::kMark;
        // The note and detail texts get their embedded expressions evaluated through InfoValue.
        result.InfoText = info.Format(item.Note);
        result.RecNo = context.CurrentRecordNo();
        result.Detail = info.FormatDetails(item.InfoDetail, "\r\n");
        results->emplace_back(kAuditItemKey, std::move(result));
    }
    return true;
}

void TAuditor::RangeChecks(TAuditResultList* results, std::vector<std::string>& codes)
{
    api::TTask* task = m_report.Task;
    if (!task) return;
    const int mode = Seam<api::IAuditSeam>().DataRangeMode(*task);
    // onlyZero holds when level 0 is in scope and no other level up to the scope's size is.
    bool onlyZero = task->InAuditLevelScope(0);
    for (int level = 1; level < static_cast<int>(task->AuditLevelScope.size()) && onlyZero; ++level)
        if (task->InAuditLevelScope(level)) onlyZero = false;
    // Mode 2 runs when level 0 is in scope. Mode 1 runs unless the scope is level 0 alone, which
    // includes a scope without level 0. Example: a scope of {0} runs mode 2 only. Any other mode
    // never runs.
    const bool runs = (mode == 2 && task->InAuditLevelScope(0)) || (mode == 1 && !onlyZero);
    if (!runs) return;
    TCalcContext context(m_report);
    for (api::TDataCell* cell : m_report.DataCells) {
        if (!cell || !cell->HasDataRange() || !m_report.IsOutOfDataRange(*cell)) continue;
        // A mode 1 range failure counts as level 1, and a mode 2 failure as level 0, the strict
        // one.
        AddOnce(codes, mode == 1 ? "1" : "0");
        if (!results) continue;
        TAuditItemResult result;
        result.Code = texts::kRangeCode;
        result.ReportName = m_report.Name;
        result.Formula = cell->GetDataRangeExp();
        result.Mark = mode == 1 ? texts::kMark : texts::kStrictMark;
        result.InfoText = texts::kRangeInfo;
        result.RecNo = context.CurrentRecordNo();
        results->emplace_back(kRangeCheckKey, std::move(result));
    }
}

bool TAuditor::IsAuditExempt()
{
    api::TTask* task = m_report.Task;
    // Without a task, a closing formula or an XXB report, the report is never exempt.
    if (!task || !task->CloseAudit || lib::Trim(task->CloseAudit->Zz).empty()) return false;
    api::TReport* xxb = task->GetXxbReport();
    if (!xxb) return false;
    lib::TAuditItem& item = *task->CloseAudit;
    // The closing formula is compiled once and kept in Hz. It is evaluated on the XXB report, and
    // a passing formula exempts this report.
    if (item.Hz.empty()) item.Hz = CompileFormulaSilent(*xxb, texts::kAuditCaption + item.Zz, item.Zz);
    return TAuditor(*xxb).FormulaPasses(item.Hz);
}

bool TAuditor::CollectEmptyCells(std::vector<std::string>& list)
{
    bool found = false;
    TCalcContext context(m_report);
    for (int row = 0; row < m_report.RowCount; ++row)
        for (int col = 0; col < m_report.ColCount; ++col) {
            api::TCell* cell = m_report.GetCell(row, col);
            if (!cell || !cell->IsMaincell()) continue;
            api::TMainCell* main = cell->MainCell();
            if (!main || main->IsFixCell()) continue;
            api::TDataCell* data = main->GetDataCell();
            // Only non-fixed main cells whose data must not be null count, and only when their
            // trimmed value is empty.
            if (!data || data->AllowNull || !lib::Trim(context.GetCellValue(*data)).empty()) continue;
            const std::string name = enc::AsciiLower(main->GetFullName());
            // Names are lower-cased and added once. The result is still true for a cell that was
            // already listed.
            if (std::find(list.begin(), list.end(), name) == list.end()) list.push_back(name);
            found = true;
        }
    return found;
}

bool TAuditor::FormulaPasses(const std::string& compiled)
{
    // "-" stands for the not-null check. It passes when no required cell is empty, and the empty
    // cells' names go to the trace list when there is one.
    if (compiled == "-") {
        std::vector<std::string> scratch;
        std::vector<std::string>* trace = TraceList();
        return !CollectEmptyCells(trace ? *trace : scratch);
    }
    // Only the exact evaluator text "TRUE" passes.
    return TCalcContext(m_report).Evaluate(compiled) == "TRUE";
}

bool TAuditor::ItemsPass(const lib::TExpItemList& items)
{
    // Empty items are treated as the not-null check too. AuditItems reaches this only for not-null
    // formulas, because it fails other empty items first.
    if (items.empty() || items.front().text == "-") return FormulaPasses("-");
    return TCalcContext(m_report).EvaluateItems(items, 'L') == "TRUE";
}

// ---- trace and marks ----

void TAuditor::MarkAuditCells(bool mark, int kind)
{
    std::vector<std::string>* trace = TraceList();
    if (!trace) return;
    api::ITaskBook* book = Seam<api::IWorkbookSeam>().GetTaskBook();
    api::IRpSheet* sheet = book ? book->FindSheet(m_report, false) : nullptr;
    for (const std::string& entry : *trace) {
        // Entries starting with "@" name cells of an earlier period and are not marked. Cells of
        // other reports are skipped as well.
        if (entry.empty() || entry[0] == '@') continue;
        api::TCell* cell = m_report.FindCell(enc::AsciiUpper(entry));
        if (!cell || cell->Report != &m_report) continue;
        api::TMainCell* main = cell->AreaMain();
        if (!main || main->IsFixCell()) continue;
        // Mark stores kind + 1 while marking, so kind 0 gives 1 and kind 1 gives 2. Unmarking sets
        // it to 0, and the sheet cell is invalidated so it repaints.
        main->Mark = static_cast<std::uint8_t>(mark ? kind + 1 : 0);
        if (sheet) sheet->InvalidateCell(*main);
    }
    // Only unmarking clears the trace. After marking, the list still names the marked cells.
    if (!mark) trace->clear();
}

bool TAuditor::TraceAuditItem(int index, const std::string& formula)
{
    // Marks and the trace of an earlier call are cleared first.
    MarkAuditCells(false, 1);
    int kind = 0;
    // An index outside the defined items stands for a range check, whose kind follows the
    // data-range mode: mode 1 gives 1, and anything else gives 0.
    if (index < 0 || index >= m_report.AuditItems.Count()) {
        kind = m_report.Task && Seam<api::IAuditSeam>().DataRangeMode(*m_report.Task) == 1 ? 1 : 0;
    } else {
        kind = m_report.AuditItems.GetItem(index).Level == 0 ? 0 : 1;
    }
    bool passes = true;
    {
        // The trace covers only this compile and evaluation, so the list holds just the cells this
        // formula reads.
        TTraceOn trace(TraceList());
        const std::string compiled =
            IsNotNullFormula(formula) ? "-" : CompileFormulaSilent(m_report, "", formula);
        passes = FormulaPasses(compiled);
    }
    if (!passes) MarkAuditCells(true, kind);
    return passes;
}

TAuditSides TAuditor::EvalAuditSides(const std::string& formula)
{
    TAuditSides sides;
    TComparisonSides split;
    SplitComparison(m_report, formula, split);
    sides.LeftText = split.LeftText;
    sides.RightText = split.RightText;
    // An invalid compiled side is dropped.
    sides.LeftCompiled = IsValidCompiled(split.LeftCompiled) ? split.LeftCompiled : std::string();
    sides.RightCompiled = IsValidCompiled(split.RightCompiled) ? split.RightCompiled : std::string();
    auto plain = [](const std::string& text) { return lib::IsPlainFloatStr(lib::Trim(text)); };
    // A side that is a plain number is compiled as "N" plus the separator plus that number, and it
    // is never evaluated below, so it reads no cells.
    if (plain(sides.LeftText)) sides.LeftCompiled = std::string("N") + kItemSep + lib::Trim(sides.LeftText);
    if (plain(sides.RightText))
        sides.RightCompiled = std::string("N") + kItemSep + lib::Trim(sides.RightText);
    std::vector<std::string> scratch;
    // The task's trace list is used when there is one. It is cleared before and after, so
    // afterwards it holds nothing from this call.
    std::vector<std::string>& trace = TraceList() ? *TraceList() : scratch;
    trace.clear();
    {
        TTraceOn on(&trace);
        // Each side is evaluated on its own, so its cells can be told apart from the other side's.
        if (!sides.LeftCompiled.empty() && !sides.RightCompiled.empty()) {
            TCalcContext context(m_report);
            if (!plain(sides.LeftText)) context.Evaluate(sides.LeftCompiled);
            sides.LeftCells = trace;
            trace.clear();
            if (!plain(sides.RightText)) context.Evaluate(sides.RightCompiled);
            sides.RightCells = trace;
            trace.clear();
        } else {
            // Without both sides the whole formula is evaluated and all its cells go to LeftCells.
            // Clearing LeftCompiled sends AuditFailures to its branch for formulas without sides.
            FormulaPasses(IsNotNullFormula(formula) ? "-" : CompileFormulaSilent(m_report, "", formula));
            sides.LeftCompiled.clear();
            sides.LeftCells = trace;
        }
    }
    trace.clear();
    return sides;
}

std::string TAuditor::FormulaWithValues(const std::string& formula, const std::string& compiled)
{
    std::string result = formula;
    // An empty formula, an empty compiled form or a plain number is returned unchanged, without
    // "=value".
    if (formula.empty() || compiled.empty() || lib::IsPlainFloatStr(lib::Trim(formula))) return result;
    std::vector<std::string> seen;
    // Position 0 holds the result type letter, so reading starts after it.
    std::size_t pos = 1;
    while (pos < compiled.size()) {
        const std::string item = lib::Trim(NextCompiledItem(compiled, pos));
        // Items that do not look like cell names, and names already handled, are skipped.
        if (!LooksLikeCellName(item) || std::find(seen.begin(), seen.end(), item) != seen.end()) continue;
        seen.push_back(item);
        const api::TDataCell* cell = m_report.FindCell(item) ? m_report.FindDataCell(item) : nullptr;
        if (!cell || cell->DetailName.empty() || cell->DetailName == item) continue;
        // A cell name is replaced, as a whole word, by its detail name when it has a different
        // one.
        result = ReplaceName(result, item, cell->DetailName);
    }
    TCalcContext context(m_report);
    // A logical result reads as the evaluator writes it (TRUE, FALSE), numbers with their own digits.
    const bool raw = compiled[0] == 'L' || enc::AsciiUpper(formula).find("ROUND") != std::string::npos;
    return result + "=" + (raw ? context.Evaluate(compiled) : context.EvalFormatted(compiled, -1));
}

bool TAuditor::CheckUseridAudit(const std::string& formula, const std::string& id, const std::string& upId)
{
    if (lib::Trim(formula).empty()) return true;
    std::string text = formula;
    // "@upid" and "@id" are matched without regard to case on a lower-cased copy of equal length.
    // Each match is replaced by the quoted value.
    for (const auto& [name, value] :
         {std::pair{std::string("@upid"), upId}, std::pair{std::string("@id"), id}}) {
        std::string out;
        const std::string lower = enc::AsciiLower(text);
        std::size_t pos = 0;
        for (std::size_t at = lower.find(name); at != std::string::npos; at = lower.find(name, pos)) {
            out.append(text, pos, at - pos);
            out += Quote(value);
            pos = at + name.size();
        }
        out.append(text, pos, std::string::npos);
        text = std::move(out);
    }
    // The caption comes from the task option's UserIdTitle when that is set.
    std::string caption = texts::kUnitCodeCaption;
    if (m_report.Task && !m_report.Task->Option->UserIdTitle.empty())
        caption = m_report.Task->Option->UserIdTitle;
    // Compiled with the non-silent compiler. A formula that does not compile fails.
    const std::string compiled = CompileFormula(m_report, caption + texts::kAuditFormulaSuffix, text);
    if (!IsValidCompiled(compiled)) return false;
    return TCalcContext(m_report).Evaluate(compiled) == "TRUE";
}

std::string TAuditor::InfoValue(const std::string& name)
{
    api::TTask* task = m_report.Task;
    // A trimmed name that is one of the task's calc items is replaced by that item's expression.
    // Any other name is compiled as written.
    const std::string expression =
        task && task->IndexOfCalcItem(lib::Trim(name)) >= 0 ? GetCalcItemExpr(*task, lib::Trim(name)) : name;
    const std::string compiled = CompileFormulaSilent(m_report, "", expression);
    // A name that does not compile yields empty text. Logical results come back as raw evaluator
    // text, and others formatted.
    if (!IsValidCompiled(compiled)) return {};
    TCalcContext context(m_report);
    if (compiled[0] == 'L') return context.Evaluate(compiled);
    return context.EvalFormatted(compiled, -1);
}

}  // namespace qs::formula
