// Numbers of the evaluator held as an integer count of a power of ten: what a number text of at most 8
// decimals and 15 significant digits says exactly, so that a number is written out as text only where
// something takes it as text, and read back from text never.
#pragma once

#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

namespace qs::formula {

// count * 10^-decimals, the sign kept apart (for "-0.00000000").
struct TScaled {
    std::int64_t count = 0;
    int decimals = 0;
    bool negative = false;
};

inline constexpr std::int64_t kPowersOfTen[] = {1,      10,      100,      1000,     10000,
                                                100000, 1000000, 10000000, 100000000};
inline constexpr long double kPowersOfTenL[] = {1e0L, 1e1L, 1e2L, 1e3L, 1e4L, 1e5L, 1e6L, 1e7L, 1e8L};

// The number as its text would be read (ReadNumber of Operands.h: one extended division, then a double).
inline double ScaledValue(const TScaled& s)
{
    const long double value = static_cast<long double>(s.count) / kPowersOfTenL[s.decimals];
    return static_cast<double>(s.negative ? -value : value);
}

// A number written with 8 decimals is an integer count of 10^-8. Where that count is certain from the
// double itself, the text is written from it; otherwise the library formats it (false here). The library
// rounds the 15 significant digits of x half up at the 8th decimal: below 10^6 those digits are within
// 0.05 of a count of x * 10^8, and the product is within 0.01 of its true value, so a fraction farther
// than 0.1 from one half rounds the same either way.
inline bool ScaledCount(double x, std::int64_t& count)
{
    const double ax = std::fabs(x);
    if (!(ax < 1e6)) return false;
    const double t = ax * 1e8;
    const double whole = std::floor(t);
    const double frac = t - whole;
    if (std::fabs(frac - 0.5) <= 0.1) return false;
    count = static_cast<std::int64_t>(whole) + (frac > 0.5 ? 1 : 0);
    return true;
}

// The text of a scaled number: [-]digits[.digits] with exactly its decimals.
inline std::string ScaledText(const TScaled& s)
{
    char buffer[40];
    const std::int64_t unit = kPowersOfTen[s.decimals];
    char* end = std::to_chars(buffer, buffer + sizeof buffer, s.count / unit).ptr;
    if (s.decimals > 0) {
        std::int64_t rest = s.count % unit;
        *end++ = '.';
        for (int i = s.decimals - 1; i >= 0; --i) {
            end[i] = static_cast<char>('0' + rest % 10);
            rest /= 10;
        }
        end += s.decimals;
    }
    std::string text;
    text.reserve(static_cast<std::size_t>(end - buffer) + 1);
    if (s.negative) text += '-';
    text.append(buffer, end);
    return text;
}

// A number text exactly as ScaledText writes it ([-]digits[.digits], no leading zeros, at most 8
// decimals and 15 significant digits); false for any other text.
inline bool ScanScaled(std::string_view v, TScaled& s)
{
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    std::size_t i = 0;
    s.negative = !v.empty() && v[0] == '-';
    if (s.negative) ++i;
    const std::size_t intStart = i;
    s.count = 0;
    int digits = 0;
    while (i < v.size() && digit(v[i])) {
        s.count = s.count * 10 + (v[i++] - '0');
        if (s.count != 0 && ++digits > 15) return false;
    }
    const std::size_t intDigits = i - intStart;
    if (intDigits == 0 || (intDigits > 1 && v[intStart] == '0')) return false;
    s.decimals = 0;
    if (i < v.size()) {
        if (v[i++] != '.') return false;
        while (i < v.size() && digit(v[i]) && s.decimals < 9) {
            s.count = s.count * 10 + (v[i++] - '0');
            if (s.count != 0 && ++digits > 15) return false;
            ++s.decimals;
        }
        if (i != v.size() || s.decimals == 0 || s.decimals > 8) return false;
    }
    return true;
}

// x as the evaluator writes a result: the library's text of 8 decimals (FormatNumberPlain(8, x): the 15
// significant digits of the shortest general text, rounded half away from zero at the 8th decimal) as
// a count of 10^-8. Read back, the count gives what that text reads as (a count below 2^63 divides
// exactly as the text is parsed). False for values of 10^10 and above, and for the rare value below
// 10^-3 whose rounding the fast estimate cannot tell, whose text the library writes otherwise.
inline bool ScaleResult(double x, TScaled& s)
{
    s.decimals = 8;
    s.negative = x < 0;
    if (ScaledCount(x, s.count)) return true;
    const double ax = std::fabs(x);
    if (!(ax >= 1e-3 && ax < 1e10)) return false;
    char buffer[40];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, ax, std::chars_format::scientific, 14).ptr;
    // d.dddddddddddddde±XX: fifteen digits, the first of them at 10^exponent.
    std::int64_t digits = 0;
    const char* p = buffer;
    for (; p < end && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9') digits = digits * 10 + (*p - '0');
    if (p == end) return false;
    int exponent = 0;
    std::from_chars(p + (p[1] == '+' ? 2 : 1), end, exponent);
    const int fractionDigits = 14 - exponent;
    if (fractionDigits <= 8) {
        s.count = digits * kPowersOfTen[8 - fractionDigits];
        return true;
    }
    const int dropped = fractionDigits - 8;
    if (dropped > 8) return false;
    const std::int64_t unit = kPowersOfTen[dropped];
    s.count = digits / unit + (digits % unit / kPowersOfTen[dropped - 1] >= 5 ? 1 : 0);
    return true;
}

}  // namespace qs::formula
