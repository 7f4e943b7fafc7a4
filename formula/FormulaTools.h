// Work on formula texts besides compiling: shifting cell references when rows or columns are inserted or
// deleted, renaming and listing the cells a formula reads, expanding ranges, decomposing sums, splitting
// comparisons and percentages, substituting placeholders; and the system-wide rounding.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace qs::api {
class TReport;
class TTask;
}  // namespace qs::api

namespace qs::formula {

// Rounds half away from zero; a fraction below 1e-8 counts as none.
std::int64_t RoundHalfAway(long double x);

// The formula with the plain cell references of the report shifted after delta rows (byRow) or columns
// were inserted (delta > 0) or deleted (delta < 0) at the 0-based index pos; tokens are followed by one
// blank each. The formula itself when it does not tokenize. Clauses and other-report references keep
// their text.
std::string ShiftFormulaCellRefs(api::TReport& report, const std::string& caption, const std::string& formula,
                                 bool byRow, int delta, int pos);
// The calculation-order text of a report from its calculation list and evaluation sequence, each name
// shifted as above: "A1 B2 ||C3".
std::string ShiftCalcSequence(const std::vector<std::string>& calcCells,
                              const std::vector<std::string>& evalSequence, int pos, int delta, bool byRow);

// Each cell token of the formula (and each range, withRanges) replaced by what the callback gives for it;
// the tokens joined without separators, clauses put back. "" when the formula does not tokenize.
using TCellNameCallback = std::function<std::string(const std::string& name, api::TReport& report)>;
std::string ReplaceFormulaCellNames(api::TReport& report, const std::string& formula,
                                    const TCellNameCallback& callback, bool withRanges);
// The cell tokens of the formula, each preceded by ",", repetitions included.
std::string GetFormulaCellList(api::TReport& report, const std::string& formula);

// Every SVAL() call replaced by the value (quoted unless it is a text constant or NULL; "" gives NULL).
std::string ReplaceSval(const std::string& formula, const std::string& value);
// Every pair of characters of code 2 replaced by the number, or by the column letters of the 0-based
// column number.
std::string ReplaceNumberMark(const std::string& text, int number, bool asNumber);
bool HasPrevPeriodRef(std::string_view text);
// Outside double quotes, a "[" followed by a character that is neither a blank nor a digit.
bool HasBracketName(std::string_view text);
// The distinct names of the reports that the task's reports reference, in order.
std::vector<std::string> ListTaskReferencedReports(const api::TTask& task);

// The main cells of a range (in the report named by its first end, else the current report), row by row;
// with withParts prefixed by the range's report part. Names already in the list are not added again.
bool ExpandRangeCells(api::TReport& current, const std::string& range, std::vector<std::string>& list,
                      bool withParts = false);
// Comma-separated ranges; the first that fails empties the list.
bool ExpandRangeList(api::TReport& current, const std::string& text, std::vector<std::string>& list,
                     bool withParts = false);
// The full names (report->cell) of the data cells of a range of the report, each row up to its first
// cell that is missing, fixed or without data.
bool ExpandRangeFullNames(api::TReport& report, const std::string& range, std::vector<std::string>& list);

// The next item of a compiled text from the 0-based pos (a separator at pos is skipped); pos is left on
// the separator after the item, or at the end.
std::string NextCompiledItem(std::string_view compiled, std::size_t& pos);
// The signed cells of a compiled sum of cells ("-" before subtracted ones); false for anything else.
bool DecomposeSumFormula(api::TReport& report, const std::string& compiled, std::vector<std::string>& list);

struct TComparisonSides {
    std::string LeftText, LeftCompiled, RightText, RightCompiled;
};
bool SplitComparison(api::TReport& report, const std::string& formula, TComparisonSides& sides);

struct TBalanceRelation {
    std::string Target;             // report->cell
    std::vector<std::string> List;  // report->cell, "-" before subtracted cells
    std::string Source;             // the other side as written
    std::string Operator;
};
// The relation an audit formula states between one cell and a sum of cells.
bool DeriveBalanceRelation(api::TReport& report, const std::string& formula, TBalanceRelation& relation);

// Exp1 / Exp2 or Exp1 / Exp2 * 100; anything else shows the permitted forms and gives false.
bool SplitPercentFormula(const std::string& formula, std::string& numerator, std::string& denominator,
                         double& factor);
// A report period converted to the period key of another period kind; "" for a period that is not
// 8 characters long or an unknown kind.
std::string BbqToPeriodKey(const std::string& period, int sourceKind, int targetKind);
// Equal counts and every text of a in b, case ignored.
bool SameStringSet(const std::vector<std::string>& a, const std::vector<std::string>& b);

}  // namespace qs::formula
