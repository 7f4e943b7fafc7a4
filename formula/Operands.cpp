/*
 * Turns operand texts into plain values, numbers and logicals for the formula evaluator. Literal
 * operands are classified by their first character and handled here; cell and "@" references go
 * through the IOperandResolver, and what it returns is then treated like a literal. Numbers are
 * read first by an exact short-decimal path and otherwise by the library's extended parse.
 * TNoReferences raises on any reference, for texts made of constants only.
 */
#include "formula/Operands.h"

#include "lib/NumberText.h"
#include "platform/base/Error.h"

#include <algorithm>
#include <cstdint>

namespace qs::formula {

bool HasNumericStart(std::string_view v) noexcept
{
    if (v.empty()) return false;
    const char c = v[0];
    return c == '+' || c == '-' || c == '.' || (c >= '0' && c <= '9');
}

namespace {

// A plain decimal of at most 15 significant digits ([-]digits[.digits]) is an exact integer divided by an
// exact power of ten. One extended division rounds it as the library's extended parse does, and the
// double then holds what the library's reading gives.
bool ReadPlainDecimal(std::string_view v, double& x) noexcept
{
    static constexpr long double kPowers[] = {1e0L, 1e1L, 1e2L,  1e3L,  1e4L,  1e5L,  1e6L,  1e7L,
                                              1e8L, 1e9L, 1e10L, 1e11L, 1e12L, 1e13L, 1e14L, 1e15L};
    std::size_t i = 0;
    const bool negative = !v.empty() && v[0] == '-';
    if (negative) ++i;
    std::uint64_t mantissa = 0;
    int digits = 0, decimals = 0;
    bool point = false, any = false;
    for (; i < v.size(); ++i) {
        const char c = v[i];
        if (c >= '0' && c <= '9') {
            any = true;
            // Leading zeros are not significant: "007.50" ends with digits 3 (7, 5, 0), mantissa
            // 750 and decimals 2, giving 750 / 100 = 7.5.
            if (mantissa != 0 || c != '0') ++digits;
            // Capping significant digits at 15 keeps mantissa below 10^15, far inside 64 bits;
            // longer numbers go to the library parse.
            if (digits > 15) return false;
            mantissa = mantissa * 10 + static_cast<std::uint64_t>(c - '0');
            if (point) ++decimals;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            // A second point, a sign after the first position, a leading "+", an exponent or any
            // other character sends the text to the library parse.
            return false;
        }
    }
    // A text without a digit ("-", ".") is refused here; more than 15 decimals would index past
    // kPowers.
    if (!any || decimals > 15) return false;
    const long double value = static_cast<long double>(mantissa) / kPowers[decimals];
    x = static_cast<double>(negative ? -value : value);
    return true;
}

}  // namespace

bool ReadNumber(std::string_view v, double& x) noexcept
{
    // Texts the short path refuses are read by lib::TryStrToFloat in extended precision and then
    // narrowed to double.
    if (ReadPlainDecimal(v, x)) return true;
    long double value = 0;
    if (!lib::TryStrToFloat(v, value)) return false;
    x = static_cast<double>(value);
    return true;
}

std::string Unquote(std::string_view v)
{
    // The two end characters are dropped without checking that they are quotes.
    if (v.size() < 2) return {};
    return std::string(v.substr(1, v.size() - 2));
}

std::string Quote(std::string_view t)
{
    std::string out;
    out.reserve(t.size() + 2);
    out += '"';
    out += t;
    out += '"';
    return out;
}

namespace {

// An empty operand counts as a word, so the later x[0] reads never touch an empty string.
bool IsWord(std::string_view x) { return x.empty() || x == "NULL" || x == "TRUE" || x == "FALSE"; }

}  // namespace

std::string OperandValue(IOperandResolver& resolver, const std::string& x)
{
    std::string v;
    // Every first byte below 'A' lands here: digits, signs, '.', '#', '@' and the double quote. A
    // quoted text is therefore kept as it is and unquoted at the end, like a resolved value.
    if (IsWord(x) || x[0] == '#' || static_cast<unsigned char>(x[0]) < 'A') {
        if (x[0] == '@') {
            v = resolver.EarlierPeriodValue(x, false);
        } else {
            v = x;
        }
    } else if (x[0] == '"') {
        v = Unquote(x);
    } else {
        v = resolver.CellOperand(x);
    }
    // Literal and resolved values alike: "NULL" becomes "" and a quoted text loses its quotes.
    if (v == "NULL") return {};
    if (!v.empty() && v[0] == '"') return Unquote(v);
    return v;
}

double OperandNumber(IOperandResolver& resolver, const std::string& x)
{
    if (IsNullText(x)) return 0;
    const char c = x[0];
    double number = 0;
    // A number literal that does not parse gives 0, while a reference whose value does not parse
    // gives kNotANumber.
    if ((c >= '0' && c <= '9') || c == '.' || c == '-') return ReadNumber(x, number) ? number : 0;
    // An "@" operand is read unconverted, as its stored text. Any other operand goes to
    // CellOperand.
    const std::string v = c == '@' ? resolver.EarlierPeriodValue(x, false) : resolver.CellOperand(x);
    if (IsNullText(v)) return 0;
    return ReadNumber(v, number) ? number : kNotANumber;
}

std::string OperandBool(IOperandResolver& resolver, const std::string& x)
{
    if (x == "TRUE" || x == "FALSE") return x;
    if (x == "NULL" || x.empty()) return "FALSE";
    const std::string v =
        !x.empty() && x[0] == '@' ? resolver.EarlierPeriodValue(x, false) : resolver.CellOperand(x);
    if (v.empty()) return "FALSE";
    // Only "" or "FALSE" from the resolver is false; every other resolved text counts as true.
    return v == "FALSE" ? "FALSE" : "TRUE";
}

std::string ResolveComparand(IOperandResolver& resolver, const std::string& x)
{
    if (IsWord(x) || x[0] == '#' || x[0] == '"') return x;
    // Comparisons take the converted form (asOperand true), so both sides are operand texts of
    // their cell's type.
    if (x[0] == '@') return resolver.EarlierPeriodValue(x, true);
    if (static_cast<unsigned char>(x[0]) < 'A') return x;
    return resolver.CellOperand(x);
}

std::string NextArgument(std::string_view arguments, std::size_t& pos)
{
    if (pos >= arguments.size()) return {};
    // With | standing for the separator, "a|b" gives "a" with pos 1, then "b" with pos 3, then "".
    // Two separators in a row give an empty argument.
    if (arguments[pos] == kItemSeparator) ++pos;
    const std::size_t end = std::min(arguments.find(kItemSeparator, pos), arguments.size());
    std::string arg(arguments.substr(pos, end - pos));
    pos = end;
    return arg;
}

std::string TNoReferences::CellOperand(const std::string& ref) { throw Exception("no cell " + ref); }

std::string TNoReferences::EarlierPeriodValue(const std::string& ref, bool)
{
    throw Exception("no earlier period for " + ref);
}

}  // namespace qs::formula
