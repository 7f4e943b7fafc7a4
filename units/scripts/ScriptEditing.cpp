/*
 * Builds the cell lists the update-script editor shows and maps selected cells or formulas onto
 * destination fields of a TReportCouple. It also turns a script into text and back. Formulas are
 * compiled silently against the source report, and their type letter is checked against the
 * destination's before MapFormula is called, so a rejected formula changes nothing.
 * FormulaForCells expands one pattern per cell through ExpandCellPattern and checks every result
 * before mapping any. The report section is cut out of, and put back into, the text written by
 * SaveToStream; GBK is converted to UTF-8 on the way out and back on the way in.
 */
#include "units/scripts/ScriptEditing.h"

#include "units/scripts/Texts.h"

#include "lib/NumberText.h"
#include "lib/StrUtil.h"
#include "lib/Stream.h"
#include "platform/base/Error.h"
#include "platform/encoding/Gbk.h"
#include "share/api/report/DataCell.h"
#include "share/api/report/Report.h"
#include "share/api/seams/FormulaSeam.h"
#include "share/api/task/Task.h"

#include <algorithm>
#include <cstdio>

namespace qs::units::scripts {

namespace {

// ReportSectionOf and LoadWithReportSection share this pair of markers. The start marker includes
// its CR LF, so a section begins on its own first line.
constexpr char kReportStart[] = "<report>\r\n";
constexpr char kReportEnd[] = "</report>";

std::string ItemText(const std::string& field, const api::TDataCell& cell)
{
    // The field, a space and the cell's detail name: field "A1" of a cell named "X" gives "A1 X".
    return field + " " + cell.DetailName;
}

// The name of the source report's cell of a field ("" when the report or the cell is unknown).
std::string SourceCellName(const TReportCouple& couple, const TCellCouple& cell)
{
    // A null script, source task, report or cell gives an empty name instead of raising.
    const TUpdateScript* script = couple.Script;
    api::TReport* report =
        script && script->SourceTask ? script->SourceTask->FindReport(cell.SrcReport) : nullptr;
    api::TDataCell* data = report ? report->FindDataCellByFieldName(cell.SrcExpr) : nullptr;
    return data ? data->DetailName : std::string();
}

// The type check of a compiled formula against the destination's type letter; raises with the user's text.
void CheckFormulaType(char compiledType, char destType)
{
    // Only D, I, L and N are checked; any other destination letter accepts every formula type. N
    // also accepts an integer formula: compiled 'I' passes against 'N' but raises against 'D'.
    switch (destType) {
    case 'D':
        if (compiledType != 'D') throw Exception(texts::kNeedDateFormula);
        break;
    case 'I':
        if (compiledType != 'I') throw Exception(texts::kNeedIntegerFormula);
        break;
    case 'L':
        if (compiledType != 'L') throw Exception(texts::kNeedLogicalFormula);
        break;
    case 'N':
        if (compiledType != 'I' && compiledType != 'N') throw Exception(texts::kNeedNumberFormula);
        break;
    default: break;
    }
}

void CheckCellFormula(api::TReport& srcReport, const std::string& formula, char destType)
{
    // The first character of the compiled text is its type letter. An empty result means the
    // formula did not compile.
    const std::string compiled = api::CompileFormulaSilent(srcReport, "", formula);
    if (compiled.empty()) throw Exception(texts::kBadFormula);
    CheckFormulaType(compiled[0], destType);
}

bool ParseSignedNumber(std::string_view text, int& value)
{
    // A sign followed by at least one digit is required: "+" alone or "3" is rejected.
    if (text.size() < 2 || (text[0] != '+' && text[0] != '-')) return false;
    int n = 0;
    for (std::size_t i = 1; i < text.size(); ++i) {
        // The bound keeps n * 10 + 9 inside int, so very long digit runs fail instead of
        // overflowing. For example, "-12" gives n = 1, then 12, then value -12.
        if (text[i] < '0' || text[i] > '9' || n > 100000000) return false;
        n = n * 10 + (text[i] - '0');
    }
    value = text[0] == '-' ? -n : n;
    return true;
}

}  // namespace

std::string SourceUseKey(int uses)
{
    // Zero or negative uses give a "b" key, which sorts before every "c" key, so unused fields
    // come first.
    if (uses <= 0) return "b00000000";
    char buf[16];
    // Zero-padded hex makes string order match numeric order: 10 uses give "c0000000A", which
    // sorts before "c00000010" for 16 uses.
    std::snprintf(buf, sizeof buf, "c%08X", static_cast<unsigned>(uses));
    return buf;
}

std::vector<TScriptCellItem> ListScriptCells(const api::TReport& report, int order, const TUpdateScript* script)
{
    std::vector<api::TDataCell*> cells = report.DataCells;
    // The by-uses order also sorts with mode 0 here; the stable sort below keeps that order among
    // fields with an equal key.
    api::SortCellList(cells, order == kOrderColumnsFirst ? 1 : 0);
    std::vector<TScriptCellItem> items;
    // Only the information report gets the UPID item. It goes before every cell, and ordering by
    // uses ranks it like the others.
    if (report.IsXxb()) items.push_back({"UPID", 'C', texts::kUpidItem});
    for (api::TDataCell* cell : cells) {
        const std::string field = cell->GetDbFieldName();
        // Cells without a database field cannot be mapped, so they are left out.
        if (field.empty()) continue;
        items.push_back({field, cell->GetTypeChar(), ItemText(field, *cell)});
    }
    // Without a script, the by-uses order stays the mode-0 order.
    if (order == kOrderByUses && script) {
        std::vector<std::pair<std::string, TScriptCellItem>> keyed;
        for (TScriptCellItem& item : items)
            keyed.emplace_back(SourceUseKey(script->CountFieldUses(report.Name, item.Field)), std::move(item));
        std::stable_sort(keyed.begin(), keyed.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        items.clear();
        for (auto& k : keyed) items.push_back(std::move(k.second));
    }
    return items;
}

std::string DescribeMapping(const TReportCouple& couple, const std::string& destField,
                            const std::string& currentSource)
{
    const TCellCouple* cell = couple.FindCellCouple(destField);
    // An unmapped field gives an empty text; ExportCellMapping then leaves off the arrow.
    if (!cell) return {};
    std::string text;
    if (cell->IsFormula())
        text = texts::kFormulaMapping + cell->Formula();
    else if (enc::SameText(cell->SrcExpr, "USERID"))
        text = texts::kUseridMapping;
    else
        text = cell->SrcExpr + " " + SourceCellName(couple, *cell);
    // The comparison ignores case. When the mapping's source report R2 is not the current one, the
    // text becomes, for example, "R2->A1 name".
    if (!enc::SameText(cell->SrcReport, currentSource)) text = cell->SrcReport + "->" + text;
    return text;
}

void MapSelectedCells(TReportCouple& couple, const std::string& srcReport,
                      const std::vector<TScriptCellItem>& srcSelected,
                      const std::vector<TScriptCellItem>& dest, const std::vector<int>& destSelected)
{
    std::vector<const TScriptCellItem*> targets;
    // With 3 selected source items and a start of 5 in a 6-item list, only index 5 is a target.
    // One pair is made, and the other source items are dropped.
    if (destSelected.size() <= 1) {
        const std::size_t start = destSelected.empty() ? 0 : static_cast<std::size_t>(destSelected.front());
        for (std::size_t i = start; i < dest.size() && targets.size() < srcSelected.size(); ++i)
            targets.push_back(&dest[i]);
    } else {
        // at() raises on a selected index that lies outside the destination list.
        if (srcSelected.size() != destSelected.size()) throw Exception(texts::kCountsDiffer);
        for (int i : destSelected) targets.push_back(&dest.at(static_cast<std::size_t>(i)));
    }
    // Each pair is mapped as soon as it is checked, so a later incompatible pair raises after the
    // earlier pairs are already in the couple.
    for (std::size_t i = 0; i < targets.size(); ++i) {
        if (!IsCompatibleCellType(srcSelected[i].Type, targets[i]->Type))
            throw Exception(texts::kCellTypesDiffer);
        couple.MapField(srcReport, srcSelected[i].Field, targets[i]->Field);
    }
}

void SetCellFormula(TReportCouple& couple, api::TReport& srcReport, const std::string& formula,
                    const std::string& destField, char destType)
{
    // The check raises before MapFormula, so a rejected formula leaves the couple unchanged.
    CheckCellFormula(srcReport, formula, destType);
    couple.MapFormula(srcReport.Name, formula, destField);
}

std::string ExpandCellPattern(std::string_view pattern, int n, bool columnLetters)
{
    const auto write = [columnLetters](int v) {
        return columnLetters ? lib::ColToLetters(v) : std::to_string(v);
    };
    std::string out;
    bool quoted = false;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        // A double quote toggles quoting; inside quotes every character, "$" included, is copied
        // unchanged.
        if (c == '"') {
            quoted = !quoted;
            out += c;
        } else if (quoted) {
            out += c;
        } else if (c == '$') {
            out += write(n);
        } else if (c == '(' && i + 2 < pattern.size() && pattern[i + 1] == '$' &&
                   (pattern[i + 2] == '+' || pattern[i + 2] == '-') &&
                   pattern.find(')', i + 3) != std::string_view::npos) {
            const std::size_t close = pattern.find(')', i + 3);
            int offset = 0;
            if (ParseSignedNumber(pattern.substr(i + 2, close - i - 2), offset)) {
                out += write(n + offset);
                i = close;
            } else {
                out += '(';
                i = close - 1;  // the ")" is written next
            }
        } else {
            out += c;
        }
    }
    return out;
}

void FormulaForCells(TReportCouple& couple, api::TReport& srcReport, const std::string& pattern,
                     const std::vector<TScriptCellItem>& destSelected)
{
    std::vector<std::pair<int, int>> at;
    for (const TScriptCellItem& item : destSelected) {
        int row = -1, col = -1;
        if (!lib::ParseCellRef(item.Field, row, col)) throw Exception(texts::kBadCell + item.Field);
        at.emplace_back(row, col);
    }
    // A single cell has no row or column to run along, so fewer than two cells raise.
    if (at.size() < 2) throw Exception(texts::kTwoCellsOrMore);
    const bool oneColumn =
        std::all_of(at.begin(), at.end(), [&](const auto& p) { return p.second == at.front().second; });
    const bool oneRow =
        std::all_of(at.begin(), at.end(), [&](const auto& p) { return p.first == at.front().first; });
    if (!oneColumn && !oneRow) throw Exception(texts::kOneRowOrColumn);
    // n follows each cell's position in the selection, not its own row. Cells parsed at rows 4, 5
    // and 6 of one column give n = 5, 6 and 7; a row run passes the column index to ColToLetters.
    const int first = oneColumn ? at.front().first + 1 : at.front().second;
    // Every formula is checked before any is set, so that a failing one leaves the couple as it was.
    std::vector<std::string> formulas;
    for (std::size_t i = 0; i < destSelected.size(); ++i) {
        formulas.push_back(ExpandCellPattern(pattern, first + static_cast<int>(i), !oneColumn));
        CheckCellFormula(srcReport, formulas.back(), destSelected[i].Type);
    }
    for (std::size_t i = 0; i < destSelected.size(); ++i)
        couple.MapFormula(srcReport.Name, formulas[i], destSelected[i].Field);
}

std::string ExportCellMapping(const TReportCouple& couple, const std::vector<TScriptCellItem>& dest,
                              const std::string& currentSource)
{
    std::string text;
    for (const TScriptCellItem& item : dest) {
        text += enc::GbkPadRight(item.Text, 30);
        const std::string mapping = DescribeMapping(couple, item.Field, currentSource);
        if (!mapping.empty()) text += "\t<--\t" + mapping;
        text += "\r\n";
    }
    return text;
}

std::string ScriptText(TUpdateScript& script)
{
    lib::TMemoryStream stream;
    script.SaveToStream(stream);
    // SaveToStream writes GBK bytes, while the editor works on UTF-8; LoadWithReportSection
    // converts back.
    return enc::GbkToUtf8(stream.Bytes());
}

std::string ReportSectionOf(const std::string& scriptText)
{
    return lib::GetStrBetween(kReportStart, kReportEnd, scriptText);
}

std::string LoadWithReportSection(TUpdateScript& script, const std::string& wholeText,
                                  const std::string& section)
{
    // The edited section replaces the old one between the same markers, and the rest of the text
    // stays as it was.
    const std::string text = lib::ReplaceStrBetween(kReportStart, kReportEnd, section, wholeText);
    lib::TMemoryStream stream(enc::Utf8ToGbk(text));
    script.LoadFromStream(stream);
    return text;
}

}  // namespace qs::units::scripts
