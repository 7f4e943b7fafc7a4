#include "formula/Builtins.h"

#include "formula/BuiltinsCommon.h"
#include "formula/FormulaTools.h"
#include "lib/NumFormat.h"

#include <array>
#include <cmath>
#include <limits>

namespace qs::formula {

namespace builtins {

std::string TArgs::ValueNotError()
{
    std::string v = Value();
    if (IsErrorMarker(v)) Fail();
    return v;
}

double TArgs::Number()
{
    const double x = m_host.Number(Raw());
    if (x == kNotANumber) Fail();
    return x;
}

std::int64_t TArgs::Integer() { return RoundToInteger(Number()); }

int TArgs::Count()
{
    const std::int64_t n = Integer();
    if (n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max()) Fail();
    return static_cast<int>(n);
}

std::int64_t RoundToInteger(long double x)
{
    // 2^63: the first value a 64-bit integer cannot hold.
    constexpr long double kLimit = 9223372036854775808.0L;
    if (!std::isfinite(x) || x >= kLimit || x <= -kLimit) Fail();
    return RoundHalfAway(x);
}

std::string F8(long double x)
{
    if (!std::isfinite(static_cast<double>(x))) Fail();
    return lib::FormatNumberPlain(8, x);
}

std::string IntegerText(std::int64_t value) { return std::to_string(value); }

namespace {

// The ids this evaluator leaves without an implementation (the tree calculator has its own for some,
// and SUMIF, COUNTIF and MAXIF arrive as conditional-row blocks): a call gives no value.
std::string NoValue(IBuiltinHost&, std::string_view) { return "NULL"; }

constexpr int kNoValueIds[] = {17,  19,  20,  21,  22,  23,  24,  26,  47,  48,  49,  53,  54,  55,
                               56,  57,  58,  59,  60,  61,  80,  81,  92,  99,  122, 133, 134, 137,
                               138, 139, 140, 141, 142, 143, 144, 145, 146, 147, 148, 149, 151, 152};

}  // namespace

}  // namespace builtins

bool IBuiltinHost::ExpandCellRange(const std::string&, std::vector<std::string>&) { return false; }

TBuiltinFn FindBuiltin(int id)
{
    using namespace builtins;
    // Built on first use: id -> function, nullptr for the ids without an implementation here.
    static const std::array<TBuiltinFn, 153> table = [] {
        std::array<TBuiltinFn, 153> t{};
        for (int noValue : kNoValueIds) t[static_cast<std::size_t>(noValue)] = &NoValue;
        for (auto group : {NumberBuiltins(), TextBuiltins(), DateBuiltins(), UnitBuiltins()})
            for (const TBuiltinEntry& entry : group) t[static_cast<std::size_t>(entry.id)] = entry.fn;
        return t;
    }();
    if (id < 0 || id >= static_cast<int>(table.size())) return nullptr;
    return table[static_cast<std::size_t>(id)];
}

}  // namespace qs::formula
