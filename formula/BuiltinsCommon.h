// What the built-in functions of the text evaluator share: reading arguments, the number texts and the
// failure that turns into the error marker. Each group of functions lists its entries in its own file.
#pragma once

#include "formula/Builtins.h"

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

namespace qs::formula::builtins {

// Raised inside a function for a result that is the error marker (a not-a-number argument, a value out
// of range, a floating-point fault).
class TFault : public std::runtime_error {
public:
    TFault() : std::runtime_error("built-in function fault") {}
};

[[noreturn]] inline void Fail() { throw TFault(); }

// The arguments of one call, read in source order; a missing argument reads as "".
class TArgs {
public:
    TArgs(IBuiltinHost& host, std::string_view arguments) : m_host(host), m_arguments(arguments) {}

    IBuiltinHost& Host() { return m_host; }
    bool AtEnd() const { return m_pos >= m_arguments.size(); }
    // The next argument as written (an operand text).
    std::string Raw() { return NextArgument(m_arguments, m_pos); }
    // The next argument's plain value.
    std::string Value() { return m_host.Value(Raw()); }
    // The next argument's plain value; the error marker fails.
    std::string ValueNotError();
    // The next argument as a number; the not-a-number value fails.
    double Number();
    // The next argument rounded half away from zero; fails for values beyond the 64-bit range.
    std::int64_t Integer();
    // Integer() limited to the 32-bit range of counts and positions.
    int Count();

private:
    IBuiltinHost& m_host;
    std::string_view m_arguments;
    std::size_t m_pos = 0;
};

// x rounded half away from zero; fails for values beyond the 64-bit range (and for infinities).
std::int64_t RoundToInteger(long double x);
// The number with exactly eight decimals (2.50000000); a value no double holds, or NaN, fails.
std::string F8(long double x);
// The number as a 64-bit integer text.
std::string IntegerText(std::int64_t value);

// What the conversion functions (ASNUM, ASDATE, ...) take for no value: "", two double quotes or NULL.
inline bool IsNoValue(std::string_view v) { return v.empty() || v == "\"\"" || v == "NULL"; }

// ---- helpers both evaluators share ----

// The characters of a GBK text that lie wholly within [begin, end), back in UTF-8.
std::string GbkSlice(std::string_view gbk, std::int64_t begin, std::int64_t end);
// The byte position of sub in t at a character start, -1 when absent or when sub is empty.
std::int64_t GbkFind(std::string_view sub, std::string_view t);

// The one argument of a format: a whole number (%d, %x) or a floating-point value.
struct TFormatArgument {
    bool isInteger = false;
    std::int64_t integer = 0;
    long double real = 0;
};
// The format text with its one argument put in, by the platform's format rules; fails where they raise.
std::string FormatText(std::string_view f, const TFormatArgument& arg);

// The capital amount text of x (not negative), "整" at its end; fails beyond sixteen digits.
std::string CapitalAmount(long double x);

struct TBuiltinEntry {
    int id;
    TBuiltinFn fn;
};

// A function whose every exception gives the error marker.
template <std::string (*F)(TArgs&)>
std::string Guarded(IBuiltinHost& host, std::string_view arguments)
{
    try {
        TArgs args(host, arguments);
        return F(args);
    } catch (const std::exception&) {
        return kErrorMarker;
    }
}

std::span<const TBuiltinEntry> NumberBuiltins();
std::span<const TBuiltinEntry> TextBuiltins();
std::span<const TBuiltinEntry> DateBuiltins();
std::span<const TBuiltinEntry> UnitBuiltins();

}  // namespace qs::formula::builtins
