/*
 * Builds a formula text that tests one field against a typed search condition, chosen by the
 * field's type letter, and returns it only where the report's compiler accepts it, else "". "NULL"
 * in any letter case becomes a blank() test. Text conditions become wildcard, equality or operator
 * tests with a quoted fallback; numbers become operators, equality or interval lists; dates are
 * taken as yyyymmdd; logicals as T or F. Every candidate is compiled silently, so a rejected
 * condition is reported to no one.
 */
#include "formula/QueryCondition.h"

#include "formula/Compiler.h"
#include "lib/NumFormat.h"
#include "lib/RtlText.h"
#include "lib/StrUtil.h"
#include "platform/encoding/Gbk.h"
#include "share/api/report/Cell.h"
#include "share/api/report/Report.h"

#include <vector>

namespace qs::formula {

namespace {

constexpr const char* kQueryCaption = "查询条件";

bool Compiles(api::TReport& report, const std::string& formula)
{
    // An empty formula is refused without compiling, so each builder signals "no usable condition"
    // with "".
    return !formula.empty() && IsValidCompiled(CompileFormulaSilent(report, kQueryCaption, formula));
}

bool StartsWithOperator(const std::string& s)
{
    return !s.empty() && (s[0] == '<' || s[0] == '=' || s[0] == '>');
}

// One bound of an interval: "(" or "[" lower "," upper ")" or "]"; "~" and "-~" are open ends.
struct TBound {
    std::string Text;
    bool Inclusive = false;
    // Only the bare markers are open ends; a bound such as "~5" goes into the formula as text.
    bool Open() const { return Text == "~" || Text == "-~"; }
};

// The formula of an interval list such as "[1,5)", "(~,5]" or "[1,5),(9,~)": a value passes when it lies
// in any of the intervals. An interval open at both ends lets every value pass, and so does the list.
std::string IntervalFormula(const std::string& field, const std::string& condition)
{
    std::vector<std::string> parts;
    std::size_t pos = 0;
    for (;;) {
        // An interval is found by an opening bracket, then the next comma, then the next closing
        // bracket. An incomplete interval ends the scan, and the intervals already found are kept.
        const std::size_t open = condition.find_first_of("([", pos);
        if (open == std::string::npos) break;
        const std::size_t comma = condition.find(',', open);
        const std::size_t close = comma == std::string::npos ? comma : condition.find_first_of(")]", comma);
        if (close == std::string::npos) break;
        const TBound lower{lib::Trim(condition.substr(open + 1, comma - open - 1)), condition[open] == '['};
        const TBound upper{lib::Trim(condition.substr(comma + 1, close - comma - 1)), condition[close] == ']'};
        auto part = [&](const TBound& b, char op) {
            return b.Open() ? std::string()
                            : "(" + field + op + (b.Inclusive ? "=" : "") + enc::AsciiUpper(b.Text) + ")";
        };
        const std::string lo = part(lower, '>'), hi = part(upper, '<');
        // One interval open at both ends empties the whole list, even after other intervals were
        // collected; the empty text then fails to compile and gives no condition.
        if (lo.empty() && hi.empty()) return {};
        // For field F, "[1,5)" gives ((F>=1)&(F<5)) and "(~,5]" gives ((F<=5)). The intervals are
        // joined with "|".
        parts.push_back(!lo.empty() && !hi.empty() ? "(" + lo + "&" + hi + ")" : "(" + lo + hi + ")");
        pos = close + 1;
    }
    return lib::JoinStrings(parts, "|");
}

std::string NumberCondition(const std::string& field, const std::string& condition)
{
    if (condition.empty()) return {};
    // An operator condition is appended as typed ("<5" gives F<5); a leading "=" is replaced by "
    // = ".
    if (condition[0] == '<' || condition[0] == '>') return field + condition;
    if (condition[0] == '=') return field + " = " + condition.substr(1);
    // An interval list needs an opening bracket, a closing bracket and a comma anywhere in the
    // text; anything else is an equality test.
    if (condition.find_first_of("([") != std::string::npos &&
        condition.find_first_of(")]") != std::string::npos && condition.find(',') != std::string::npos)
        return IntervalFormula(field, condition);
    return field + " = " + condition;
}

std::string TextCondition(api::TReport& report, const std::string& field, std::string condition)
{
    if (condition.empty()) return {};
    // A fully quoted condition is an exact match, with no fallback.
    if (condition.size() > 1 && condition.front() == '"' && condition.back() == '"')
        return Compiles(report, field + "=" + condition) ? field + "=" + condition : std::string();
    // Text with no wildcard or operator character becomes a contains match: "abc" gives
    // WildMatch(F,"*abc*").
    if (condition.find_first_of("*?>=<") == std::string::npos) condition = "*" + condition + "*";
    std::string formula, alternative;
    if (condition.find_first_of("*?") != std::string::npos) {
        formula =
            "WildMatch(" + field + "," + (condition[0] == '"' ? condition : "\"" + condition + "\"") + ")";
    } else if (!StartsWithOperator(condition)) {
        formula = field + "=" + condition;
        // Where the condition does not name a main cell of the report, a quoted comparison is kept
        // in case the bare one does not compile.
        api::TCell* cell = report.FindCell(condition);
        if (condition[0] != '"' && !(cell && cell->MainCell()))
            alternative = field + "=\"" + condition + "\"";
    } else if (condition.find('"') == std::string::npos) {
        // ">=abc" gives F>="abc"; an operator with nothing after it compares with "".
        const std::size_t value = condition.find_first_not_of("<=>");
        formula = field + condition.substr(0, value) + "\"" +
                  (value == std::string::npos ? std::string() : condition.substr(value)) + "\"";
    } else {
        formula = field + condition;
    }
    if (Compiles(report, formula)) return formula;
    // An empty alternative is refused by Compiles, so a condition without one gives "".
    return Compiles(report, alternative) ? alternative : std::string();
}

// A date typed as yyyymmdd after an optional operator; "" for a value that is no date of the calendar.
std::string DateCondition(const std::string& field, const std::string& condition)
{
    std::string op = "=", value = condition;
    if (StartsWithOperator(condition)) {
        // The operator is everything before the first digit: ">=20050101" gives ">=" and
        // "20050101". With no digit the value is empty and fails the length test.
        const std::size_t digit = condition.find_first_of("0123456789");
        op = condition.substr(0, digit);
        value = digit == std::string::npos ? std::string() : condition.substr(digit);
    }
    // A shortened date is no date: padding ">=200501" would give the 0th day of a month.
    if (value.size() < 8 || value.find_first_not_of("0123456789") < 8) return {};
    // Only the first 8 characters, all digits by the test above, are used; anything after them is
    // ignored.
    value.resize(8);
    if (!lib::IsValidDateText(value)) return {};
    // Op ">=" and 20050101 give F>=strtodate("2005-01-01").
    return field + op + "strtodate(\"" + value.substr(0, 4) + "-" + value.substr(4, 2) + "-" +
           value.substr(6, 2) + "\")";
}

}  // namespace

std::string QueryConditionFormula(api::TReport& report, const std::string& field,
                                  const std::string& condition, char typeLetter)
{
    std::string formula;
    if (enc::AsciiUpper(condition) == "NULL") {
        formula = "blank(" + field + ")";
    } else {
        switch (typeLetter) {
        // TextCondition has already compiled its result, so it is returned directly.
        case 'C': return TextCondition(report, field, condition);
        case 'D': formula = DateCondition(field, condition); break;
        case 'I':
            // An 'I' field refuses any condition containing a point, intervals such as "[1.5,2)"
            // included, leaving "".
            if (condition.find('.') == std::string::npos) formula = NumberCondition(field, condition);
            break;
        case 'N': formula = NumberCondition(field, condition); break;
        case 'L': {
            const std::string upper = enc::AsciiUpper(condition);
            // Only T or F, in either case, are accepted; other text leaves the formula empty.
            if (upper == "T" || upper == "F") formula = field + "=" + (upper == "T" ? "TRUE" : "FALSE");
            break;
        }
        default: break;
        }
    }
    // Type letters with no builder, and conditions their builder refused, reach here empty and
    // give "".
    return Compiles(report, formula) ? formula : std::string();
}

}  // namespace qs::formula
