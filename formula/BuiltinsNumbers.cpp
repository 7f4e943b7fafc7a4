// Built-in functions on numbers: powers, logarithms and angles, integer parts, rounding, conversions of
// texts to numbers, and numbers written in Chinese.
#include "formula/BuiltinsCommon.h"
#include "formula/FormulaTools.h"
#include "formula/Texts.h"
#include "lib/NumFormat.h"
#include "lib/StrUtil.h"

#include <array>
#include <cmath>
#include <random>

namespace qs::formula::builtins {

// ---- Chinese amounts and numerals ----

constexpr std::array<const char*, 10> kCapitalDigits = {"零", "壹", "贰", "叁", "肆",
                                                        "伍", "陆", "柒", "捌", "玖"};
constexpr std::array<const char*, 10> kPlainDigits = {"零", "一", "二", "三", "四",
                                                      "五", "六", "七", "八", "九"};

// One group of four digits: 仟, 佰 and 拾 after the non-zero digits, 零 for the gaps.
namespace {

std::string GroupText(std::string_view g)
{
    const int c1 = g[0] - '0', c2 = g[1] - '0', c3 = g[2] - '0', c4 = g[3] - '0';
    std::string s = kCapitalDigits[static_cast<std::size_t>(c1)];
    if (c1 != 0) s += "仟";
    if (c2 != 0)
        s += std::string(kCapitalDigits[static_cast<std::size_t>(c2)]) + "佰";
    else if (c1 != 0)
        s += "零";
    if (c3 != 0)
        s += std::string(kCapitalDigits[static_cast<std::size_t>(c3)]) + "拾";
    else if (c2 != 0)
        s += "零";
    if (c4 != 0) s += kCapitalDigits[static_cast<std::size_t>(c4)];
    return s;
}

}  // namespace

std::string CapitalAmount(long double x)
{
    std::string fraction;
    const long double f = x - std::trunc(x);
    if (f != 0) {
        const auto jiao = static_cast<std::size_t>(std::trunc(f * 10 + 0.0001L));
        const auto fen = static_cast<std::size_t>(RoundHalfAway(f * 100 + 0.0001L) % 10);
        if (jiao > 9) Fail();  // a fraction within 0.0001 of a whole yuan has no jiao digit
        if (jiao != 0) {
            fraction = std::string(kCapitalDigits[jiao]) + "角";
            if (fen != 0) fraction += std::string(kCapitalDigits[fen]) + "分";
        } else {
            fraction = std::string("零") + kCapitalDigits[fen] + "分";
        }
    }
    if (x < 1) return fraction + "整";
    const long double whole = std::trunc(x + 0.000001L);
    if (whole >= 1e16L) Fail();  // sixteen digits at most
    std::string digits = std::to_string(static_cast<std::int64_t>(whole));
    digits.insert(0, 16 - digits.size(), '0');
    const std::string_view d = digits;
    const auto nonZero = [&](int i) { return d.substr(static_cast<std::size_t>(i) * 4, 4) != "0000"; };
    const auto group = [&](int i) { return GroupText(d.substr(static_cast<std::size_t>(i) * 4, 4)); };
    std::string text;
    if (nonZero(0)) text += group(0) + "万";
    if (nonZero(1))
        text += group(1) + "亿";
    else if (nonZero(0))
        text += "零";
    if (nonZero(2))
        text += group(2) + "万";
    else if (nonZero(1))
        text += "零";
    if (nonZero(3))
        text += group(3);
    else if (nonZero(2))
        text += "零";
    if (text.starts_with("零")) text.erase(0, std::string_view("零").size());
    text += "元" + fraction + "整";
    for (auto [from, to] : {std::pair{"零零", "零"}, {"零元", "元"}, {"零万", "万"}, {"零亿", "亿"}})
        text = lib::ReplaceAllStr(text, from, to);
    return text;
}

namespace {

// A floating-point result that C++ would give silently as an infinity or NaN, or that no double holds
// (a value stored in a cell is one), fails instead.
long double Checked(long double x)
{
    if (!std::isfinite(static_cast<double>(x))) Fail();
    return x;
}

std::string Power(TArgs& a)
{
    const long double base = a.Number();
    const long double exponent = a.Number();
    if (exponent == 0) return F8(1);
    if (base < 0 && exponent != std::trunc(exponent)) Fail();
    if (base == 0 && exponent < 0) Fail();
    return F8(Checked(std::pow(base, exponent)));
}

std::string Sqrt(TArgs& a)
{
    const long double x = a.Number();
    if (x < 0) Fail();
    return F8(std::sqrt(x));
}

std::string Log(TArgs& a)
{
    const long double base = a.Number();
    const long double x = a.Number();
    if (base <= 0 || x <= 0) Fail();
    const long double lnBase = std::log(base);
    if (lnBase == 0) Fail();  // base 1
    return F8(Checked(std::log(x) / lnBase));
}

std::string Ln(TArgs& a)
{
    const long double x = a.Number();
    if (x <= 0) Fail();
    return F8(std::log(x));
}

std::string Sin(TArgs& a) { return F8(std::sin(static_cast<long double>(a.Number()))); }
std::string Tan(TArgs& a) { return F8(Checked(std::tan(static_cast<long double>(a.Number())))); }
std::string Exp(TArgs& a) { return F8(Checked(std::exp(static_cast<long double>(a.Number())))); }

std::string Int(TArgs& a)
{
    return IntegerText(RoundToInteger(std::trunc(static_cast<long double>(a.Number()))));
}

// EVEN and ODD: the magnitude pushed up to the next integer of the wanted parity, the sign put back.
std::string ToParity(TArgs& a, bool even)
{
    const long double x = a.Number();
    std::int64_t i = RoundToInteger(std::fabs(x) + 0.499999L);
    if ((i % 2 == 0) != even) ++i;
    return IntegerText(x < 0 ? -i : i);
}
std::string Even(TArgs& a) { return ToParity(a, true); }
std::string Odd(TArgs& a) { return ToParity(a, false); }

std::string Mod(TArgs& a)
{
    const std::int64_t dividend = a.Integer();
    const std::int64_t divisor = a.Integer();
    if (divisor == 0) Fail();
    if (divisor == -1) return "0";  // the one quotient that overflows
    return IntegerText(dividend % divisor);
}

std::string Pi(TArgs&) { return "3.1415926"; }

std::string Rand(TArgs&)
{
    static std::mt19937_64 generator{std::random_device{}()};
    return F8(std::uniform_real_distribution<double>(0.0, 1.0)(generator));
}

std::string Sign(TArgs& a)
{
    const double x = a.Number();
    return x > 0 ? "1" : x < 0 ? "-1" : "0";
}

// TRUNC: x and the decimals n read, x scaled by 10^n.
struct TScaled {
    int decimals;
    long double scale, value;
};

TScaled ReadScaled(TArgs& a)
{
    const long double x = a.Number();
    const int n = a.Count();
    if (n > 300 || n < -300) Fail();
    const long double scale = std::pow(10.0L, static_cast<long double>(n));
    return {n, scale, Checked(x * scale)};
}

// Half away from zero on the decimal digits of x as written, not on x * 10^n in binary, where 1.005 * 100
// falls just below the half.
std::string Round(TArgs& a)
{
    const double x = a.Number();
    const int n = a.Count();
    if (n > 300 || n < -300 || !std::isfinite(x)) Fail();
    long double rounded = 0;
    if (!lib::TryStrToFloat(lib::RoundShortestText(x, n), rounded)) Fail();
    return lib::FormatNumberPlain(n, Checked(rounded));
}

std::string Trunc(TArgs& a)
{
    const TScaled s = ReadScaled(a);
    long double whole = std::trunc(s.value);
    // 2.3 is stored just below 2.3; its 23 tenths must not lose the last one.
    if (std::fabs(s.value - whole) > 1 - 1e-8L) whole += s.value < 0 ? -1 : 1;
    return F8(whole / s.scale);
}

std::string Abs(TArgs& a) { return F8(std::fabs(static_cast<long double>(a.Number()))); }

std::string Range(TArgs& a)
{
    IBuiltinHost& host = a.Host();
    const double x = host.Number(a.Raw());
    const double lo = host.Number(a.Raw());
    const double hi = host.Number(a.Raw());
    if (x <= lo) return F8(lo);
    return F8(std::min(x, hi));
}

std::string Value(TArgs& a)
{
    std::string text = a.Value();
    std::erase(text, ',');
    double x = 0;
    if (!ReadNumber(text, x)) Fail();
    return F8(x);
}

// ASNUM and ASINT: the value as a number text, or "NULL" for no value.
bool AsNumberText(TArgs& a, std::string& text, double& x)
{
    text = a.ValueNotError();
    if (IsNoValue(text)) return false;
    if (text[0] == '"') text = Unquote(text);
    // 0.000001 is what the conversion gives for a text that is no number.
    if (!ReadNumber(text, x) || x == 0.000001) Fail();
    return true;
}

std::string AsNum(TArgs& a)
{
    std::string text;
    double x = 0;
    return AsNumberText(a, text, x) ? text : "NULL";
}

std::string AsInt(TArgs& a)
{
    std::string text;
    double x = 0;
    return AsNumberText(a, text, x) ? IntegerText(RoundToInteger(std::trunc(static_cast<long double>(x))))
                                    : "NULL";
}

std::string Str(IBuiltinHost& host, std::string_view arguments)
{
    try {
        TArgs a(host, arguments);
        return Quote(IntegerText(a.Integer()));
    } catch (const std::exception&) {
        return "NULL";
    }
}

// Negative numbers are written as "负" and the amount or numerals of their magnitude.
std::string Rmbdx(TArgs& a)
{
    const long double x = a.Number();
    if (std::fabs(x) < 0.01L) return Quote("零元整");
    return Quote((x < 0 ? texts::kNegative : "") + CapitalAmount(std::fabs(x)));
}

std::string NumUpper(TArgs& a)
{
    const long double signedX = a.Number();
    const long double x = std::fabs(signedX);
    std::string text = CapitalAmount(std::trunc(x));
    for (auto [from, to] : {std::pair{"元", ""}, {"整", ""}, {"佰", "百"}, {"仟", "千"}, {"拾", "十"}})
        text = lib::ReplaceAllStr(text, from, to);
    for (std::size_t i = 1; i < kCapitalDigits.size(); ++i)
        text = lib::ReplaceAllStr(text, kCapitalDigits[i], kPlainDigits[i]);
    const std::string shortest = lib::FormatNumberPlain(-1, x);
    const std::size_t point = shortest.find('.');
    if (point != std::string::npos) {
        const std::string decimals = shortest.substr(point + 1, 8);
        if (!decimals.empty()) {
            text += "点";
            for (char c : decimals) text += kPlainDigits[static_cast<std::size_t>(c - '0')];
        }
    }
    while (text.ends_with("零")) text.resize(text.size() - std::string_view("零").size());
    return Quote((signedX < 0 ? texts::kNegative : "") + text);
}

constexpr TBuiltinEntry kEntries[] = {
    {4, &Guarded<Power>},  {5, &Guarded<Sqrt>},   {6, &Guarded<Log>},        {7, &Guarded<Ln>},
    {16, &Guarded<Sin>},   {18, &Guarded<Tan>},   {25, &Guarded<Exp>},       {27, &Guarded<Int>},
    {28, &Guarded<Even>},  {29, &Guarded<Odd>},   {30, &Guarded<Mod>},       {31, &Guarded<Pi>},
    {33, &Guarded<Rand>},  {34, &Guarded<Sign>},  {35, &Guarded<Round>},     {36, &Guarded<Trunc>},
    {74, &Guarded<Value>}, {76, &Guarded<Rmbdx>}, {93, &Guarded<Abs>},       {94, &Guarded<AsNum>},
    {97, &Guarded<AsInt>}, {112, &Str},           {119, &Guarded<NumUpper>}, {130, &Guarded<Range>},
};

}  // namespace

std::span<const TBuiltinEntry> NumberBuiltins() { return kEntries; }

}  // namespace qs::formula::builtins
