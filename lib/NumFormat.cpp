/*
 * Produces and rounds number texts by editing their decimal digits rather than through binary
 * arithmetic. ExpandExponent turns exponent forms into plain digits, RoundDecimalText rounds the
 * digits half away from zero with IncrementDigits carrying, and RoundShortestText, RoundNumStr and
 * FormatNumber feed it texts made from doubles or from the general format. AmountToChinese builds
 * amounts word by word in groups of four digits from a two-decimal rounded text, and the remaining
 * helpers write and check date texts.
 */
#include "lib/NumFormat.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>

#include "lib/DateUtils.h"
#include "lib/Texts.h"
#include "platform/base/Error.h"

namespace qs::lib {

using namespace texts;

namespace {

bool IsDigit(char c) noexcept { return c >= '0' && c <= '9'; }

// Adds one to the digit at `last` and carries to the left over "9" digits, stepping over the point; a
// carry that runs out of digits puts "1" in front of them (after any sign).
void IncrementDigits(std::string& s, std::size_t end)
{
    // From the end, "1.99" becomes "2.00"; "-9.9" carries past both nines, stops at "-" and gives
    // "-10.0"; "999" runs out of characters and gives "1000".
    std::size_t i = end;
    while (i > 0) {
        const char c = s[i - 1];
        if (c == '.') {
            --i;
            continue;
        }
        if (!IsDigit(c)) break;
        if (c != '9') {
            s[i - 1] = static_cast<char>(c + 1);
            return;
        }
        s[i - 1] = '0';
        --i;
    }
    s.insert(i, 1, '1');
}

// "1.25E16" -> "12500000000000000": the mantissa's point moved by the exponent.
std::string ExpandExponent(std::string_view mantissa, std::string_view exponentText)
{
    std::int32_t e = 0;
    // An exponent that is not an integer leaves the text rejoined as it was.
    if (!TryStrToInt(exponentText, e)) return std::string(mantissa) + "E" + std::string(exponentText);
    std::string sign;
    if (!mantissa.empty() && mantissa.front() == '-') {
        sign = "-";
        mantissa.remove_prefix(1);
    }
    const std::size_t point = mantissa.find('.');
    const bool hasPoint = point != std::string_view::npos;
    const std::string intPart(mantissa.substr(0, point));
    const std::string frac(hasPoint ? mantissa.substr(point + 1) : std::string_view());
    std::string result;
    // Moving the point left: "1.25" with -3 gives "0." + "00" + "1" + "25" = "0.00125"; "125" with
    // -1 lands inside the integer digits, "12.5".
    if (e < 0) {
        const std::size_t k = static_cast<std::size_t>(-static_cast<long long>(e));
        if (k < intPart.size())
            result = intPart.substr(0, intPart.size() - k) + "." + intPart.substr(intPart.size() - k) + frac;
        else
            result = "0." + std::string(k - intPart.size(), '0') + intPart + frac;
    } else if (e > 0) {
        const std::size_t k = static_cast<std::size_t>(e);
        // Moving right: "1.25" with 16 gets 14 zeros appended; with 1 the point lands inside the
        // fraction, "12.5".
        if (frac.size() <= k)
            result = intPart + frac + std::string(k - frac.size(), '0');
        else
            result = intPart + frac.substr(0, k) + "." + frac.substr(k);
    } else {
        result = hasPoint ? intPart + "." + frac : intPart;
    }
    return sign + result;
}

}  // namespace

bool IsPlainFloatStr(std::string_view s) noexcept
{
    long double v = 0;
    return TryStrToFloat(s, v) && s.find_first_of("Ee") == std::string_view::npos;
}

bool IsNumChar(char ch) noexcept { return IsDigit(ch) || ch == '.'; }

std::string RoundDecimalText(std::string_view numText, int decimals)
{
    std::string t(numText);
    if (const std::size_t e = t.find_first_of("Ee"); e != std::string::npos)
        t = ExpandExponent(std::string_view(t).substr(0, e), std::string_view(t).substr(e + 1));
    const std::size_t point = t.find('.');
    if (decimals <= 0) {
        // On the digits, so that values above 2^53 keep every digit.
        if (point != std::string::npos) {
            // Only the first dropped digit decides and the sign stays out of the increment, so
            // "2.5" gives "3" and "-2.5" gives "-3". For negative decimals the fraction is only
            // cut here, and rounding happens at the cut below.
            const bool up = decimals == 0 && point + 1 < t.size() && t[point + 1] >= '5' && t[point + 1] <= '9';
            t.resize(point);
            if (up) IncrementDigits(t, t.size());
        }
        if (decimals < 0) {
            // Tens, hundreds, ...: the digit at the cut decides, the digits after it become zeros.
            const std::size_t first = !t.empty() && (t[0] == '-' || t[0] == '+') ? 1 : 0;
            const auto cut = static_cast<std::size_t>(-static_cast<long long>(decimals));
            const std::size_t digits = t.size() - first;
            // Fewer digits than the cut round to zero: "75" at -3 gives "0".
            if (digits < cut) return "0";
            const std::size_t at = t.size() - cut;
            const bool up = t[at] >= '5' && t[at] <= '9';
            std::fill(t.begin() + static_cast<std::ptrdiff_t>(at), t.end(), '0');
            // "1250" at -2: the digit at the cut is "5", so "1200" goes up at the hundreds to
            // "1300"; "50" at -2 carries into a new digit, "100".
            if (up) IncrementDigits(t, at);
            // A result of only zeros is written as "0" without a sign: "49" at -2 gives "00" and
            // "-4" at -1 gives "-0", both returned as "0".
            if (t.find_first_not_of('0', first) == std::string::npos) return "0";
        }
        return t;
    }
    const auto want = static_cast<std::size_t>(decimals);
    if (point == std::string::npos) {
        // An integer text gets a point and Decimals zeros: "3" at 2 gives "3.00".
        t += '.';
        t.append(want, '0');
        return t;
    }
    const std::size_t have = t.size() - point - 1;
    if (have <= want) {
        t.append(want - have, '0');
        return t;
    }
    // "2.675" at 2: the dropped digit is "5", so "2.67" rounds up to "2.68".
    const char dropped = t[point + 1 + want];
    t.resize(point + 1 + want);
    if (dropped >= '5' && dropped <= '9') IncrementDigits(t, t.size());
    return t;
}

std::string RoundShortestText(double x, int decimals)
{
    // The fixed form of the largest and of the smallest doubles takes some 330 characters.
    char buf[400];
    // Without a precision, to_chars writes the shortest fixed text that reads back as x.
    const auto res = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed);
    // Infinities and NaN convert without an error code, so isfinite is what rejects them.
    if (res.ec != std::errc() || !std::isfinite(x))
        throw Exception("invalid number: " + FloatToStrGeneral(x));
    return RoundDecimalText(std::string_view(buf, static_cast<std::size_t>(res.ptr - buf)), decimals);
}

std::string RoundNumStr(std::string_view numText, int decimals)
{
    // With negative decimals this never rounds; the text is only expanded.
    if (decimals > 8) decimals = 8;
    if (decimals < 0) {
        std::string t(numText);
        if (const std::size_t e = t.find_first_of("Ee"); e != std::string::npos)
            t = ExpandExponent(std::string_view(t).substr(0, e), std::string_view(t).substr(e + 1));
        return t;
    }
    return RoundDecimalText(numText, decimals);
}

std::string InsertThousandSeps(std::string_view numText)
{
    std::string s(numText);
    const std::size_t start = !s.empty() && (s[0] == '-' || s[0] == '+') ? 1 : 0;
    std::size_t end = s.find('.');
    if (end == std::string::npos) end = s.size();
    // "-1234567.89" gets separators before integer positions 5 and 2, giving "-1,234,567.89";
    // three or fewer integer digits get none.
    while (end > start + 3) {
        end -= 3;
        s.insert(end, 1, ',');
    }
    return s;
}

std::string FormatNumber(int decimals, bool thousands, long double x)
{
    // Infinities and NaN keep their general text, which has no digits to round.
    if (!std::isfinite(x)) return FloatToStrGeneral(x);
    std::string s = RoundNumStr(FloatToStrGeneral(x), decimals);
    return thousands ? InsertThousandSeps(s) : s;
}

std::string FormatNumberPlain(int decimals, long double x) { return FormatNumber(decimals, false, x); }

std::string NormalizeFloatText(std::string_view text)
{
    long double v = 0;
    if (!TryStrToFloat(text, v)) return std::string(text);
    // The number is re-read and rewritten through a double, so the result is the general text of
    // that double, not the input's own spelling.
    return FloatToStrGeneral(static_cast<double>(v));
}

std::string AmountToChinese(bool upper, double x)
{
    if (x == 0) return kAmountZeroYuan;
    if (!std::isfinite(x)) throw Exception("amount out of range: " + FloatToStrGeneral(x));
    const bool negative = x < 0;
    // Two decimals, half away from zero on the amount as written (2.675, stored just below, gives 2.68).
    const std::string fixed = RoundShortestText(std::fabs(x), 2);
    const std::size_t point = fixed.find('.');
    std::string intDigits = fixed.substr(0, point);
    const std::string cents = fixed.substr(point + 1, 2);
    const std::size_t firstNonZero = intDigits.find_first_not_of('0');
    // Leading zeros go, so below one yuan the integer part is empty and only the jiao and fen
    // parts are written.
    intDigits = firstNonZero == std::string::npos ? std::string() : intDigits.substr(firstNonZero);
    if (intDigits.size() > 16) throw Exception("amount out of range: " + fixed);

    const auto& digitWords = upper ? kAmountDigitsUpper : kAmountDigitsLower;
    const auto& placeWords = upper ? kAmountPlacesUpper : kAmountPlacesLower;
    std::string out = negative ? kAmountNegative : "";
    if (!intDigits.empty()) {
        const std::size_t n = intDigits.size();
        // For 10000500 there are two groups, "1000" and "0500": group 1 writes its "1" with place
        // index 3 and then kAmountWan; group 0 writes one zero word before "5", since the next
        // digit is non-zero, then "5" with place index 2.
        const std::size_t groups = (n + 3) / 4;
        bool nonZeroFromYi = false;  // a non-zero digit in the 亿 group or above
        for (std::size_t g = groups; g-- > 0;) {
            // Digits of group g (0 = rightmost): positions n - 4g - 4 .. n - 4g - 1, clipped on the left.
            const std::size_t endPos = n - 4 * g;
            const std::size_t beginPos = endPos >= 4 ? endPos - 4 : 0;
            bool nonZero = false;
            for (std::size_t i = beginPos; i < endPos; ++i) {
                const int d = intDigits[i] - '0';
                if (d != 0) {
                    out += digitWords[d];
                    // The place index is the digit's position inside its group: 0 for the group's
                    // last digit up to 3 for its first.
                    out += placeWords[endPos - 1 - i];
                    nonZero = true;
                } else if (i + 1 < endPos && intDigits[i + 1] != '0') {
                    out += digitWords[0];
                }
            }
            if (g >= 2) nonZeroFromYi = nonZeroFromYi || nonZero;
            if ((g == 1 || g == 3) && nonZero) out += kAmountWan;
            // Group 2 adds kAmountYi also when its own digits are all zero but group 3 has a
            // non-zero digit, so 1000000000000 (13 digits) writes kAmountWan after group 3 and
            // then kAmountYi.
            if (g == 2 && nonZeroFromYi) out += kAmountYi;
        }
        out += kAmountYuan;
    }
    // A zero jiao digit is skipped without a zero word: 0.05 writes only the fen part.
    if (cents[0] != '0') out += std::string(digitWords[cents[0] - '0']) + kAmountJiao;
    if (cents[1] != '0') out += std::string(digitWords[cents[1] - '0']) + kAmountFen;
    return out;
}

std::string EncodeDateText(int year, int month, int day, std::string_view sep)
{
    // Month and day get a leading zero below 10; the year is written unpadded, so 987 stays "987".
    auto two = [](int v) { return (v < 10 ? "0" : "") + std::to_string(v); };
    return std::to_string(year) + std::string(sep) + two(month) + std::string(sep) + two(day);
}

bool IsValidDateText(std::string_view code) noexcept
{
    std::int32_t y = 0, m = 0, d = 0;
    if (code.size() != 8 || !TryStrToInt(code.substr(0, 4), y) || !TryStrToInt(code.substr(4, 2), m) ||
        !TryStrToInt(code.substr(6, 2), d))
        return false;
    // The year and day lower bounds are checked here; the month and the day's upper bound are left
    // to DaysInMonthOf.
    return y >= 1 && d >= 1 && d <= DaysInMonthOf(y, m);
}

}  // namespace qs::lib
