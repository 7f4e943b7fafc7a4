// The rules of the indicator cell picker: its lines (indicator, title and aggregate method separated by the
// character of code 2), the titles it shows, the check of a clicked sheet cell against the allowed kinds,
// "去掉小数" and the acceptance of its rows.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace qs::api {
class TCell;
class TReport;
}  // namespace qs::api

namespace qs::workbook {

inline constexpr char kPickSep = '\x02';

struct TIndicatorLine {
    std::string Indicator;
    std::string Title;
    std::string Method;
    bool operator==(const TIndicatorLine&) const = default;
};

TIndicatorLine SplitIndicatorLine(const std::string& line);
// Trimmed parts joined by the separator.
std::string JoinIndicatorLine(const TIndicatorLine& line);
// The title a line shows: without one pair of surrounding "%" (itself when nothing remains), or the
// indicator when the title is empty.
std::string ShownTitle(const TIndicatorLine& line);

// The text that says which cells the allowed kinds take (the formula form when isFormula).
std::string CellTypeRuleText(const std::string& allowed, bool isFormula);

// What clicking a sheet cell gives while column 2 (indicator) or 3 (title) is current.
struct TPickedCell {
    std::string Error;      // shown, and nothing changes, when not empty
    std::string Indicator;  // the full name for a data cell clicked in column 2
    std::string Title;      // a fixed cell's text in column 3, or the data cell's detail name in column 2
    bool Taken = false;
};
// nullopt when the click does nothing (a cell of an analysis report, a cell without a name, or a
// column other than 2 and 3).
std::optional<TPickedCell> PickIndicatorCell(api::TReport& pickerReport, const std::string& allowed,
                                             api::TCell& cell, int column);

// "去掉小数": the indicator wrapped as "asint(...)" when the row's method is not "百分比" and it names a
// number cell with decimals or compiles (with messages) to a number; else unchanged.
std::string WithoutDecimals(api::TReport& report, const TIndicatorLine& line);

// Accepting: the rows with a non-blank indicator must compile; the first that does not gives its error
// text in error and nullopt; otherwise the lines for the caller.
std::optional<std::vector<std::string>> AcceptIndicatorRows(api::TReport& report, const std::string& allowed,
                                                            const std::vector<TIndicatorLine>& rows,
                                                            std::string& error);

}  // namespace qs::workbook
