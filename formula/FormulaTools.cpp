/*
 * Rewrites and analyses report formula text. It shifts cell references when rows or columns move,
 * swaps or collects cell names, substitutes SVAL and number marks, and expands ranges into cell
 * lists. It also breaks compiled sum formulas into signed cell names, derives balance relations
 * from comparisons, splits percentage formulas and builds period keys. The token-based functions
 * build a TFormulaCompiler on the report, tokenize, rewrite tokens and then call PutClausesBack
 * with that same compiler's Clauses(), because only it knows what its placeholders replaced.
 * DeriveBalanceRelation builds on DecomposeSumFormula, which reads items through NextCompiledItem
 * and expands ranges through ExpandRangeList.
 */
#include "formula/FormulaTools.h"

#include "formula/Compiler.h"
#include "formula/Texts.h"
#include "lib/NumberText.h"
#include "lib/RtlText.h"
#include "lib/StrUtil.h"
#include "platform/encoding/Gbk.h"
#include "platform/ui/UserInteraction.h"
#include "share/api/report/Cell.h"
#include "share/api/report/DataCell.h"
#include "share/api/report/Report.h"
#include "share/api/task/Task.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace qs::formula {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsNameStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }

// The clauses cut out by the tokenizer, back in place of their placeholders, in order.
std::string PutClausesBack(std::string text, const std::vector<std::string>& clauses)
{
    // Each search resumes after the clause just inserted, so a clause that itself contains the
    // placeholder text is not filled again; surplus clauses are dropped once no placeholder is
    // left.
    std::size_t from = 0;
    for (const std::string& clause : clauses) {
        const std::size_t at = text.find(kClausePlaceholder, from);
        if (at == std::string::npos) break;
        text.replace(at, kClausePlaceholder.size(), clause);
        from = at + clause.size();
    }
    return text;
}

// On deletion the threshold moves past the removed block: pos 5, delta -2 gives 7, so index 7
// lands on 5 while 5 and 6 stay unshifted; on insertion everything from pos on moves.
int ShiftThreshold(int pos, int delta) { return delta < 0 ? pos - delta : pos; }

// A cell name shifted; nullopt when it is no cell name.
std::optional<std::string> ShiftName(std::string_view name, int threshold, int delta, bool byRow)
{
    int row = -1, col = -1;
    if (!lib::ParseCellRef(name, row, col)) return std::nullopt;
    if (byRow) {
        if (row >= threshold) row += delta;
    } else if (col >= threshold) {
        col += delta;
    }
    // The name is rebuilt from parsed values, with row stored zero-based and printed one-based, so
    // its spelling can differ from the input even when nothing moved.
    return lib::ColToLetters(col) + std::to_string(row + 1);
}

// A grid or header cell of the report, resolved as the compiler resolves it.
bool IsCellOf(const api::TReport& report, const std::string& name)
{
    const auto [kind, type] = report.ClassifyCellRef(name);
    // Only kinds 1 and 2 with a type other than a space count as cells here.
    return (kind == 1 || kind == 2) && type != ' ';
}

std::string ReportPartOf(const std::string& ref)
{
    const std::size_t arrow = ref.find("->");
    // For example "R1->A5" gives "R1", and a name without an arrow gives an empty string.
    return arrow == std::string::npos ? std::string() : ref.substr(0, arrow);
}

}  // namespace

std::int64_t RoundHalfAway(long double x)
{
    // Negatives mirror positives, so -2.5 rounds to -3 just as 2.5 rounds to 3.
    if (x < 0) return -RoundHalfAway(-x);
    const long double whole = std::trunc(x);
    // A fraction below 1e-8 counts as noise, so 4.000000001 gives 4 rather than being rounded.
    if (x - whole < 1e-8L) return static_cast<std::int64_t>(whole);
    return static_cast<std::int64_t>(whole) + (x - whole >= 0.5L ? 1 : 0);
}

std::string ShiftFormulaCellRefs(api::TReport& report, const std::string& caption, const std::string& formula,
                                 bool byRow, int delta, int pos)
{
    TFormulaCompiler compiler(report);
    const std::optional<TTokenList> tokens = compiler.Tokenize(caption, formula, false);
    // A formula the tokenizer rejects comes back unchanged.
    if (!tokens) return formula;
    const int threshold = ShiftThreshold(pos, delta);
    std::string result;
    bool moved = false;
    for (const std::string& token : *tokens) {
        std::string text = token;
        // Tokens containing '>' are left alone, which keeps references written with "->"
        // unshifted.
        if (token.find('>') == std::string::npos) {
            const auto [kind, type] = report.ClassifyCellRef(token);
            // Only kind 1 references are shifted, unlike IsCellOf, which also accepts kind 2.
            if (kind == 1 && type != ' ')
                if (auto shifted = ShiftName(token, threshold, delta, byRow)) {
                    moved = moved || *shifted != token;
                    text = *shifted;
                }
        }
        // Tokens are rejoined with single spaces, so the result's spacing differs from the input;
        // this is why an unmoved formula returns the original text instead.
        result += text + " ";
    }
    // A formula none of whose cells moved keeps the text as its author wrote it.
    if (!moved) return formula;
    return PutClausesBack(result, compiler.Clauses());
}

std::string ShiftCalcSequence(const std::vector<std::string>& calcCells,
                              const std::vector<std::string>& evalSequence, int pos, int delta, bool byRow)
{
    const int threshold = ShiftThreshold(pos, delta);
    // Names that do not parse as cells pass through unchanged.
    auto shift = [&](const std::string& name) {
        return ShiftName(name, threshold, delta, byRow).value_or(name);
    };
    std::string text;
    for (const std::string& name : calcCells) text += (text.empty() ? "" : " ") + shift(name);
    // For example calcCells {"A5"} and evalSequence {"B6"} with pos 3, delta 1, by row give "A6
    // ||B7"; the separator has no space after it, and with no calc cells the text starts with
    // "||".
    text += text.empty() ? "||" : " ||";
    for (std::size_t i = 0; i < evalSequence.size(); ++i)
        text += (i == 0 ? "" : " ") + shift(evalSequence[i]);
    return text;
}

std::string ReplaceFormulaCellNames(api::TReport& report, const std::string& formula,
                                    const TCellNameCallback& callback, bool withRanges)
{
    TFormulaCompiler compiler(report);
    std::string text = formula;
    // Calc items are expanded before tokenizing, so names inside them are offered to the callback
    // too.
    compiler.ExpandCalcItems(text);
    const std::optional<TTokenList> tokens = compiler.Tokenize("", text, true);
    // Unlike ShiftFormulaCellRefs, a tokenizer failure yields an empty string here, not the input.
    if (!tokens) return {};
    std::string result;
    for (const std::string& token : *tokens) {
        // A token is offered only if it starts with an ASCII letter or underscore; ranges are
        // offered only when withRanges is set, and other tokens only when the compiler classifies
        // them as cells.
        const bool offered =
            IsNameStart(token[0]) &&
            (token.find(':') != std::string::npos ? withRanges : compiler.Classify(token).Kind == tkCell);
        // Tokens are concatenated without separators, and the callback's return value replaces the
        // name.
        result += offered ? callback(token, report) : token;
    }
    return PutClausesBack(result, compiler.Clauses());
}

std::string GetFormulaCellList(api::TReport& report, const std::string& formula)
{
    std::string list;
    ReplaceFormulaCellNames(
        report, formula,
        [&list](const std::string& name, api::TReport&) {
            // Each name gets a leading comma, so A1 and B2 yield ",A1,B2"; repeats are kept and
            // ranges are never offered.
            list += "," + name;
            return name;
        },
        false);
    return list;
}

std::string ReplaceSval(const std::string& formula, const std::string& value)
{
    std::string replacement = value;
    // A value that is empty or starts with a control character becomes NULL; anything else not
    // already starting with a quote, and not NULL itself, is wrapped in double quotes.
    if (replacement < " ")
        replacement = "NULL";
    else if (replacement[0] != '"' && replacement != "NULL")
        replacement = "\"" + replacement + "\"";
    std::string text = formula;
    // The search goes on after each inserted value, so a value that itself holds "SVAL" is not replaced
    // again and again.
    std::size_t from = 0;
    for (;;) {
        // The match is case-insensitive because it searches an ASCII-uppercased copy whose
        // positions line up with the original.
        const std::size_t at = enc::AsciiUpper(text).find("SVAL", from);
        if (at == std::string::npos) return text;
        std::size_t end = at + 4;
        while (end < text.size() && (text[end] == ' ' || text[end] == '(')) ++end;
        if (end < text.size()) ++end;
        text.replace(at, end - at, replacement);
        from = at + replacement.size();
    }
}

std::string ReplaceNumberMark(const std::string& text, int number, bool asNumber)
{
    // Every two-byte mark becomes either the decimal number or that number as column letters.
    return lib::ReplaceAllStr(text, "\x02\x02", asNumber ? std::to_string(number) : lib::ColToLetters(number));
}

// Matches "@-" anywhere, including inside quoted text.
bool HasPrevPeriodRef(std::string_view text) { return text.find("@-") != std::string_view::npos; }

bool HasBracketName(std::string_view text)
{
    bool quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '"')
            quoted = !quoted;
        else if (!quoted && text[i] == '[' && i + 1 < text.size() && text[i + 1] != ' ' && !IsDigit(text[i + 1]))
            return true;
    }
    return false;
}

std::vector<std::string> ListTaskReferencedReports(const api::TTask& task)
{
    std::vector<std::string> list;
    // Both report lists are scanned in order, items without an object are skipped, and names are
    // kept once each in first-seen order, compared case-sensitively.
    for (const auto* reports : {&task.Reports, &task.AnalysisReports})
        for (const api::TReportItem& item : *reports) {
            if (!item.Object) continue;
            for (const std::string& name : lib::SplitStr(lib::Trim(item.Object->RelationshipRps), " "))
                if (!name.empty() && std::find(list.begin(), list.end(), name) == list.end())
                    list.push_back(name);
        }
    return list;
}

bool ExpandRangeCells(api::TReport& current, const std::string& range, std::vector<std::string>& list,
                      bool withParts)
{
    const std::size_t colon = range.find(':');
    int r1 = -1, c1 = -1, r2 = -1, c2 = -1;
    if (colon == std::string::npos || !lib::ParseCellRef(range.substr(0, colon), r1, c1) ||
        !lib::ParseCellRef(range.substr(colon + 1), r2, c2)) {
        // A malformed range is reported to the user through the compiler; an unresolvable report
        // part below fails without a message.
        TFormulaCompiler(current).ShowError(texts::kRangeCellsPre + range + texts::kRangeCellsPost);
        return false;
    }
    // The report part is taken from the first end only and uppercased before it is resolved.
    const std::string part = enc::AsciiUpper(ReportPartOf(range.substr(0, colon)));
    const api::TReport* report = part.empty() ? &current : current.ResolveReport(part);
    if (!report) return false;
    // Bounds are normalized with min and max, so "C3:A1" covers the same cells as "A1:C3".
    for (int r = std::min(r1, r2); r <= std::max(r1, r2); ++r)
        for (int c = std::min(c1, c2); c <= std::max(c1, c2); ++c) {
            // Positions covered by another cell's span are skipped; only main cells are listed.
            if (!report->IsMainCellAt(r, c)) continue;
            std::string name = lib::CellName(r, c);
            if (withParts && !part.empty()) name = part + "->" + name;
            // The list is appended to, not reset, and names already in it are not added twice.
            if (std::find(list.begin(), list.end(), name) == list.end()) list.push_back(name);
        }
    return true;
}

bool ExpandRangeList(api::TReport& current, const std::string& text, std::vector<std::string>& list,
                     bool withParts)
{
    for (const std::string& piece : lib::SplitStr(text, ","))
        if (piece.find(':') == std::string::npos || !ExpandRangeCells(current, piece, list, withParts)) {
            list.clear();
            return false;
        }
    return true;
}

bool ExpandRangeFullNames(api::TReport& report, const std::string& range, std::vector<std::string>& list)
{
    const std::size_t colon = range.find(':');
    if (colon == std::string::npos) return false;
    const std::string first = range.substr(0, colon), last = range.substr(colon + 1);
    // Both ends must name the same report, compared case-insensitively.
    if (!enc::SameText(ReportPartOf(first), ReportPartOf(last))) return false;
    auto rowOf = [](const std::string& name) {
        const std::size_t digit =
            name.find_first_of("0123456789", name.rfind('>') == std::string::npos ? 0 : name.rfind('>') + 1);
        return digit == std::string::npos ? -1 : lib::StrToIntDefault(name.substr(digit), -1);
    };
    const int row1 = rowOf(first), row2 = rowOf(last);
    // The first row must be at least 1 and the range must not run upward.
    if (row1 <= 0 || row2 < row1) return false;
    if (!report.FindCell(first) || !report.FindCell(last)) return false;
    const api::TReport* owner = report.ResolveReport(enc::AsciiUpper(ReportPartOf(last)));
    int r = -1, c1 = -1, c2 = -1;
    if (!owner || !lib::ParseCellRef(first, r, c1) || !lib::ParseCellRef(last, r, c2)) return false;
    // Rows are one-based in names and zero-based here; for "R->B3:R->D5" rows 2 to 4 and columns B
    // to D are visited.
    for (int row = row1 - 1; row <= row2 - 1; ++row)
        for (int col = std::min(c1, c2); col <= std::max(c1, c2); ++col) {
            api::TCell* cell = owner->GetCell(row, col);
            api::TMainCell* main = cell ? cell->MainCell() : nullptr;
            // The first missing, fixed or non-data cell ends that row only; later rows are still
            // scanned, and the function returns true even if it added nothing.
            if (!main || main->IsFixCell() || !main->GetDataCell()) break;
            list.push_back(owner->Name + "->" + lib::CellName(row, col));
        }
    return true;
}

std::string NextCompiledItem(std::string_view compiled, std::size_t& pos)
{
    // Skips one separator and returns the text up to the next one, leaving pos on that separator;
    // at the end an empty item is returned.
    if (pos < compiled.size() && compiled[pos] == kItemSep) ++pos;
    if (pos >= compiled.size()) return {};
    const std::size_t end = std::min(compiled.find(kItemSep, pos), compiled.size());
    std::string item(compiled.substr(pos, end - pos));
    pos = end;
    return item;
}

bool DecomposeSumFormula(api::TReport& report, const std::string& compiled, std::vector<std::string>& list)
{
    if (!IsValidCompiled(compiled)) return false;
    // Reading starts at index 1, so the first character of the compiled text is never read as an
    // item.
    std::size_t pos = 1;
    while (pos < compiled.size()) {
        const std::string item = NextCompiledItem(compiled, pos);
        if (item == "+") continue;
        // A minus or "~" negates the name pushed last, so the items A1, B1, "-" yield A1 and -B1;
        // a sign with nothing before it rejects the formula.
        if (item == "-" || item == "~") {
            if (list.empty()) return false;
            list.back() = "-" + list.back();
            continue;
        }
        if (item == "(") {
            std::vector<std::string> args;
            for (;;) {
                if (pos >= compiled.size()) return false;
                std::string arg = NextCompiledItem(compiled, pos);
                // A nested group rejects the formula, as does a group left open at the end of the
                // text.
                if (arg == "(") return false;
                if (arg == ")") break;
                args.push_back(std::move(arg));
            }
            // A group must end with a "0" item, which is dropped before its arguments are checked.
            if (args.empty() || args.back() != "0") return false;
            args.pop_back();
            for (const std::string& arg : args) {
                if (arg.find(':') != std::string::npos) {
                    if (!ExpandRangeList(report, arg, list, arg.find("->") != std::string::npos))
                        return false;
                } else if (IsCellOf(report, arg)) {
                    list.push_back(arg);
                } else {
                    return false;
                }
            }
            continue;
        }
        if (!IsCellOf(report, item)) return false;
        list.push_back(item);
    }
    return true;
}

bool SplitComparison(api::TReport& report, const std::string& formula, TComparisonSides& sides)
{
    std::string op;
    std::size_t at = formula.find(">=");
    if (at != std::string::npos) {
        op = ">=";
    } else {
        // This search starts at index 1 and skips '>' after '-', so "->" in a reference is never
        // taken as an operator.
        for (std::size_t i = 1; i < formula.size(); ++i)
            if (formula[i] == '>' && formula[i - 1] != '-') {
                at = i;
                op = ">";
                break;
            }
        // With no ">=" or '>', candidates are tried in this order, so "<=" wins over its own '<'.
        for (const char* candidate : {"<=", "<", "="}) {
            if (!op.empty()) break;
            if ((at = formula.find(candidate)) != std::string::npos) op = candidate;
        }
    }
    if (op.empty()) return false;
    sides.LeftText = formula.substr(0, at);
    sides.RightText = formula.substr(at + op.size());
    sides.LeftCompiled = CompileFormulaSilent(report, "", sides.LeftText);
    sides.RightCompiled = CompileFormulaSilent(report, "", sides.RightText);
    // Both sides are filled in even when false is returned because a side did not compile.
    return IsValidCompiled(sides.LeftCompiled) && IsValidCompiled(sides.RightCompiled);
}

bool DeriveBalanceRelation(api::TReport& report, const std::string& formula, TBalanceRelation& relation)
{
    std::string op;
    std::size_t at = formula.find('=');
    if (at != std::string::npos) {
        op = "=";
        // An '=' preceded by '<' or '>' moves at back one so the operator becomes "<=" or ">=".
        if (at > 0 && (formula[at - 1] == '<' || formula[at - 1] == '>'))
            op.insert(op.begin(), formula[--at]);
    } else if ((at = formula.find('<')) != std::string::npos) {
        op = "<";
    } else {
        for (std::size_t i = 0; i < formula.size(); ++i)
            if (formula[i] == '>' && (i == 0 || formula[i - 1] != '-')) {
                at = i;
                op = ">";
                break;
            }
    }
    if (op.empty()) return false;
    const std::string leftText = formula.substr(0, at), rightText = formula.substr(at + op.size());
    auto cellOf = [&](const std::string& side) {
        std::string name = lib::Trim(side);
        // One leading minus is ignored when deciding whether a side is a single cell.
        if (!name.empty() && name[0] == '-') name.erase(0, 1);
        return IsCellOf(report, name) ? name : std::string();
    };
    auto fullName = [&](const std::string& name) {
        return name.find("->") == std::string::npos ? report.Name + "->" + name : name;
    };
    const std::string leftCell = cellOf(leftText), rightCell = cellOf(rightText);
    if (!leftCell.empty() && !rightCell.empty()) {
        relation = {fullName(leftCell), {fullName(rightCell)}, rightText, op};
        return true;
    }
    // A cell compared with a literal 0 gives no relation.
    if ((lib::Trim(leftText) == "0" && !rightCell.empty()) ||
        (lib::Trim(rightText) == "0" && !leftCell.empty()))
        return false;
    // One side a cell, the other a sum of cells.
    auto relate = [&](const std::string& cell, const std::string& sumText, const std::string& relOp) {
        std::vector<std::string> names;
        if (!DecomposeSumFormula(report, CompileFormulaSilent(report, "", sumText), names)) return false;
        if (api::TDataCell* data = report.FindDataCell(cell); data && data->HasCompiledFormula()) {
            std::vector<std::string> own;
            const std::string ownReportPart = ReportPartOf(cell);
            api::TReport* owner = ownReportPart.empty() ? &report : report.ResolveReport(ownReportPart);
            // A relation that merely restates the cell's own sum formula, with the same names
            // case-insensitively, is rejected.
            if (owner && DecomposeSumFormula(*owner, data->FormulaExp.Hz, own) && SameStringSet(own, names))
                return false;
        }
        relation.Target = fullName(cell);
        relation.Source = sumText;
        relation.Operator = relOp;
        relation.List.clear();
        for (const std::string& name : names) {
            const bool minus = name[0] == '-';
            const std::string plain = minus ? name.substr(1) : name;
            // Each listed name keeps its sign and becomes report-qualified, so "-B2" becomes "-"
            // plus the report name, "->" and "B2".
            relation.List.push_back((minus ? "-" : "") + fullName(plain));
        }
        return true;
    };
    if (!leftCell.empty()) {
        if (relate(leftCell, rightText, op)) return true;
        return false;
    }
    if (!rightCell.empty()) {
        std::string mirrored = op;
        // The operator is flipped so the cell reads as the target: "A1+B1 <= C1" becomes target C1
        // with ">=", while "=" stays the same.
        if (op[0] == '<')
            mirrored[0] = '>';
        else if (op[0] == '>')
            mirrored[0] = '<';
        return relate(rightCell, leftText, mirrored);
    }
    return false;
}

namespace {

// Positions of a character outside double quotes and parentheses.
std::vector<std::size_t> TopLevelPositions(const std::string& text, char ch)
{
    std::vector<std::size_t> found;
    bool quoted = false;
    int depth = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // Quotes toggle text mode and parentheses change depth; a stray ')' makes depth negative,
        // hiding matches until it is balanced again.
        if (c == '"')
            quoted = !quoted;
        else if (quoted)
            continue;
        else if (c == '(')
            ++depth;
        else if (c == ')')
            --depth;
        else if (c == ch && depth == 0)
            found.push_back(i);
    }
    return found;
}

}  // namespace

bool SplitPercentFormula(const std::string& formula, std::string& numerator, std::string& denominator,
                         double& factor)
{
    const std::vector<std::size_t> slashes = TopLevelPositions(formula, '/');
    // A formula needs a top-level '/' with text after it; otherwise an error box is shown and none
    // of the outputs are set.
    if (slashes.empty() || slashes.front() + 1 >= formula.size()) {
        ui::MessageBoxRequest request;
        request.caption = texts::kPercentCaption;
        request.text = texts::kPercentForm;
        request.icon = ui::Icon::Error;
        request.topmost = true;
        ui::Port().ShowMessage(request);
        return false;
    }
    const std::size_t slash = slashes.front();
    numerator = formula.substr(0, slash);
    const std::vector<std::size_t> stars = TopLevelPositions(formula, '*');
    long double number = 0;
    // The factor is taken only when the last top-level '*' comes after the slash and is followed
    // by 100: "A1/B1*100" gives numerator A1, denominator B1 and factor 100, while "A1/B1*50"
    // keeps "B1*50" as denominator with factor 1.
    if (!stars.empty() && stars.back() > slash &&
        lib::TryStrToFloat(formula.substr(stars.back() + 1), number) && std::fabs(number - 100) < 1e-8L) {
        denominator = formula.substr(slash + 1, stars.back() - slash - 1);
        factor = static_cast<double>(number);
        return true;
    }
    denominator = formula.substr(slash + 1);
    factor = 1.0;
    return true;
}

std::string BbqToPeriodKey(const std::string& period, int sourceKind, int targetKind)
{
    // Only eight-character periods are converted; the first four characters form the year and the
    // next two the month.
    if (period.size() != 8) return {};
    const std::string year = period.substr(0, 4);
    std::string month = period.substr(4, 2);
    switch (targetKind) {
    case 0: return year + "----";
    case 1:
    case 3: return year + month + "--";
    case 2:
        if (sourceKind == 1 || sourceKind == 4 || sourceKind == 5) {
            std::int32_t m = 0;
            // Months 1 to 12 fall into groups of three numbered 1 to 4, so "07" becomes "03"; an
            // unparsable month is kept as it is.
            if (lib::TryStrToInt(month, m)) month = "0" + std::to_string((m - 1) / 3 + 1);
        }
        return year + month + "--";
    case 4:
    case 5:
    case 6:
    case 7:
    case 8:
    case 9: return period;
    // Unknown target kinds yield an empty key.
    default: return {};
    }
}

bool SameStringSet(const std::vector<std::string>& a, const std::vector<std::string>& b)
{
    // Equal sizes are required, and each string in a must match some string in b
    // case-insensitively.
    if (a.size() != b.size()) return false;
    for (const std::string& s : a)
        if (std::none_of(b.begin(), b.end(), [&](const std::string& t) { return enc::SameText(s, t); }))
            return false;
    return true;
}

}  // namespace qs::formula
