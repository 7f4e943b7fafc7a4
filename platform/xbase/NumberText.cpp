/*
 * Parses and prints decimal number texts with "." as the point. TrimBlanks strips blanks and NUL
 * bytes, and ParseNumber uses it before demanding that the whole text be one number. LeadingNumber
 * takes only the numeric prefix of a text, reading atof-style. FixedText and FormatGeneral go the
 * other way, printing a double with fixed decimals or in general form.
 */
#include "platform/xbase/NumberText.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace qs::xbase {

namespace {

// NUL, tab, CR and LF count as blanks along with the space.
bool IsBlank(char c) noexcept { return c == ' ' || c == '\0' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

std::string_view TrimBlanks(std::string_view text) noexcept
{
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

bool ParseNumber(std::string_view text, double& value) noexcept
{
    text = TrimBlanks(text);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    // std::from_chars refuses a leading '+', so one is stripped first; a second one (as in "++5")
    // is refused here.
    if (text.empty() || text.front() == '+') return false;
    // from_chars refuses "inf"/"nan" only with the right format flags; a number text never needs them.
    for (char c : text)
        if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || c == 'e' || c == 'E' || c == '+'))
            return false;
    double v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // The parse must consume the whole text: "1.5-2" stops at '-' and fails.
    if (ec != std::errc() || end != text.data() + text.size()) return false;
    value = v;
    return true;
}

double LeadingNumber(std::string_view text) noexcept
{
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // Anything but a digit or point after the optional sign gives 0, so "--5" and "abc" both read
    // as 0.
    if (text.empty() || !(text.front() == '.' || (text.front() >= '0' && text.front() <= '9'))) return 0;
    double v = 0;
    // The fixed format reads no exponent: "1e5" reads as 1.
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v, std::chars_format::fixed);
    if (ec != std::errc()) return 0;
    return negative ? -v : v;
}

int DigitsAt(std::string_view text, std::size_t pos, std::size_t n) noexcept
{
    int v = 0;
    // For example, DigitsAt("2024-05", 5, 2) gives 5, and DigitsAt("2024-5", 5, 2) gives -1
    // because the text ends first.
    for (std::size_t i = pos; i < pos + n; ++i) {
        if (i >= text.size() || text[i] < '0' || text[i] > '9') return -1;
        v = v * 10 + (text[i] - '0');
    }
    return v;
}

std::string FixedText(double value, int decimals)
{
    static constexpr double kScale[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8, 1e9,
                                        1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18};
    // Clamping to 0..18 keeps the index inside kScale.
    decimals = decimals < 0 ? 0 : decimals > 18 ? 18 : decimals;
    double scale = kScale[decimals];
    double scaled = value * scale;
    // Round the scaled value only where it is exact enough to matter; huge values print as they are.
    if (std::fabs(scaled) < 1e15) value = std::round(scaled) / scale;
    char buf[400];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
    // If to_chars fails, the text is empty.
    std::string s(buf, ec == std::errc() ? end : buf);
    // For example, -0.001 with 2 decimals prints as "-0.00", which holds no nonzero digit, so the
    // sign goes and "0.00" is left.
    if (!s.empty() && s[0] == '-' && s.find_first_of("123456789") == std::string::npos) s.erase(0, 1);
    return s;
}

std::string FormatGeneral(double value)
{
    // Since -0 == 0, negative zero also prints as "0".
    if (value == 0) return "0";
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.15G", value);
    std::string s = buf;
    std::size_t e = s.find('E');
    if (e == std::string::npos) return s;
    // "1E+20" -> "1E20", "1E-05" -> "1E-5".
    std::string mant = s.substr(0, e);
    std::string exp = s.substr(e + 1);
    bool neg = exp[0] == '-';
    exp.erase(0, 1);
    // The sign character is dropped first, then leading zeros: "-05" becomes "5", giving "1E-5".
    exp.erase(0, exp.find_first_not_of('0'));
    return mant + "E" + (neg ? "-" : "") + exp;
}

}  // namespace qs::xbase
