/*
 * Implements the tree calculator's operators and built-in functions, each as a function that takes
 * the value provider and the argument list and fills a result TValue. Arguments are evaluated on
 * demand through helpers that raise the illegal-formula error for a missing index, so an argument
 * count is checked only where an argument is read. OperatorImpl and FindTreeFunction map an
 * operator index or a function id to its implementation, and a function id with no entry maps to
 * NullImpl. Apart from If, which copies the chosen argument whole, no implementation sets the
 * result's type letter. FormatNumber and DecimalRound serve FORMAT and ROUND.
 */
#include "formula/tree/Funcimpl.h"

#include "formula/BuiltinsCommon.h"
#include "formula/FuncTable.h"
#include "formula/Texts.h"
#include "lib/DateUtils.h"
#include "lib/Escape.h"
#include "lib/NumberText.h"
#include "lib/RpBbq.h"
#include "lib/RtlText.h"
#include "lib/StrUtil.h"
#include "platform/encoding/Gbk.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <random>

namespace qs::formula::tree {

namespace {

using P = IValueProvider;
using A = TArguments;

// Each entry gives the symbol, the index, the result type letter and the operand count. An entry's
// index equals its position, which OperatorInfo relies on. The "func", "(" and ")" entries carry
// '*' and zero operands.
constexpr std::array<TOperatorinfo, kOperatorCount> kOperators = {{
    {"+", 0, 'N', 2},
    {"-", 1, 'N', 2},
    {"*", 2, 'N', 2},
    {"/", 3, 'N', 2},
    {"~", 4, 'N', 1},
    {"<", 5, 'L', 2},
    {"<=", 6, 'L', 2},
    {">", 7, 'L', 2},
    {">=", 8, 'L', 2},
    {"=", 9, 'L', 2},
    {"<>", 10, 'L', 2},
    {"&", 11, 'L', 2},
    {"|", 12, 'L', 2},
    {"!", 13, 'L', 1},
    {"^", 14, 'C', 2},
    {"func", 15, '*', 0},
    {"(", 16, '*', 0},
    {")", 17, '*', 0},
}};

// A floating-point result the platform would have raised for (an invalid operation, an overflow).
long double Checked(long double x)
{
    // A NaN or infinity, such as the square root of -1, raises kInvalidFloat instead of being
    // stored as a number.
    if (!std::isfinite(x)) throw Exception(texts::kInvalidFloat);
    return x;
}

const TParam& Arg(const A& args, std::size_t i)
{
    // A missing argument raises rather than reading past the list, e.g. Power called with one
    // argument.
    if (i >= args.size()) throw Exception(texts::kIllegal);
    return args[i];
}

long double F(P& p, const A& args, std::size_t i) { return Arg(args, i).AsFloat(p); }
int I(P& p, const A& args, std::size_t i) { return Arg(args, i).AsInteger(p); }
std::string S(P& p, const A& args, std::size_t i) { return Arg(args, i).AsString(p); }
double D(P& p, const A& args, std::size_t i) { return Arg(args, i).AsDate(p); }
bool B(P& p, const A& args, std::size_t i) { return Arg(args, i).AsBoolean(p); }

// ---- operators ----

template <int Op>
void Arithmetic(P& p, const A& args, TValue& r)
{
    // Both operands are evaluated left to right before they are combined. Division has its own
    // Divide, so only Op 0 to 2 are handled here.
    const long double a = F(p, args, 0);
    const long double b = F(p, args, 1);
    if constexpr (Op == 0) r.SetNumber(a + b);
    if constexpr (Op == 1) r.SetNumber(a - b);
    if constexpr (Op == 2) r.SetNumber(a * b);
}

void Divide(P& p, const A& args, TValue& r)
{
    const long double a = F(p, args, 0);
    const TValue& b = Arg(args, 1).Eval(p);
    // A null divisor, or one whose magnitude is below 1e-7, gives a null result rather than an
    // error; e.g. 5 / 0.00000005 is null. The dividend has already been evaluated by then.
    if (b.IsNull() || std::fabs(b.AsFloat()) < 1e-7L) {
        r.SetNull(true);
        return;
    }
    r.SetNumber(a / b.AsFloat());
}

void Negate(P& p, const A& args, TValue& r) { r.SetNumber(-F(p, args, 0)); }

template <int Op>
void Compare(P& p, const A& args, TValue& r)
{
    // CompareParams yields the sign of the comparison, and each Op maps that sign to one relation.
    const int c = CompareParams(p, Arg(args, 0), Arg(args, 1));
    bool b = false;
    if constexpr (Op == 5) b = c < 0;
    if constexpr (Op == 6) b = c <= 0;
    if constexpr (Op == 7) b = c > 0;
    if constexpr (Op == 8) b = c >= 0;
    if constexpr (Op == 9) b = c == 0;
    if constexpr (Op == 10) b = c != 0;
    r.SetBoolean(b);
}

// && and || short-circuit, so the second argument is not evaluated when the first already decides
// the result.
void And(P& p, const A& args, TValue& r) { r.SetBoolean(B(p, args, 0) && B(p, args, 1)); }
void Or(P& p, const A& args, TValue& r) { r.SetBoolean(B(p, args, 0) || B(p, args, 1)); }
void Not(P& p, const A& args, TValue& r) { r.SetBoolean(!B(p, args, 0)); }
void Concat(P& p, const A& args, TValue& r)
{
    // The left text is read into a local first because the two operands of + have no fixed
    // evaluation order; this keeps left before right.
    std::string a = S(p, args, 0);
    r.SetString(a + S(p, args, 1));
}

// ---- numbers ----

void Sum(P& p, const A& args, TValue& r)
{
    // With no arguments the sum is 0.
    long double s = 0;
    for (const TParam& a : args) s += a.AsFloat(p);
    r.SetNumber(s);
}

void Ave(P& p, const A& args, TValue& r)
{
    // AVE of no arguments is null, not a division by zero.
    if (args.empty()) return NullImpl(p, args, r);
    long double s = 0;
    for (const TParam& a : args) s += a.AsFloat(p);
    r.SetNumber(s / static_cast<long double>(args.size()));
}

template <bool Largest>
void Extreme(P& p, const A& args, TValue& r)
{
    if (args.empty()) return NullImpl(p, args, r);
    long double best = args[0].AsFloat(p);
    for (std::size_t i = 1; i < args.size(); ++i) {
        const long double x = args[i].AsFloat(p);
        if (Largest ? x > best : x < best) best = x;
    }
    r.SetNumber(best);
}

void Power(P& p, const A& args, TValue& r)
{
    const long double a = F(p, args, 0);
    // A power with no real value, e.g. -8 to the power 1/3, gives NaN and so raises.
    r.SetNumber(Checked(std::pow(a, F(p, args, 1))));
}

template <long double (*Fn)(long double)>
void Math(P& p, const A& args, TValue& r)
{
    r.SetNumber(Checked(Fn(F(p, args, 0))));
}

long double Sqrt(long double x) { return std::sqrt(x); }
long double Ln(long double x) { return std::log(x); }
long double Sin(long double x) { return std::sin(x); }
long double Cos(long double x) { return std::cos(x); }
long double Tan(long double x) { return std::tan(x); }
long double Sinh(long double x) { return std::sinh(x); }
long double Exp(long double x) { return std::exp(x); }

void Log(P& p, const A& args, TValue& r)
{
    const long double base = F(p, args, 0);
    // The logarithm of the second argument to the base of the first is taken as a ratio: LOG(2, 8)
    // = ln 8 / ln 2 = 3. Base 1 makes the divisor 0, so the infinite result raises.
    r.SetNumber(Checked(std::log(F(p, args, 1)) / std::log(base)));
}

template <int Id>
void NotSupported(P&, const A&, TValue&)
{
    // The message names the function from the function table, or the bare id when the table has no
    // entry for it.
    const TFuncinfo* info = GetFuncinfos().GetById(Id);
    throw ERR_FUNC_NOT_SURPORTED(info ? info->Name : std::to_string(Id));
}

// n!/(k!(n-k)!) the way 32-bit integers compute it: the k factors multiplied (wrapping), then divided in
// turn by 1 to k.
void Combinations(P& p, const A& args, TValue& r)
{
    // Example: n = 5, k = 3 gives the product 5·4·3 = 60, then 60/1 = 60, 60/2 = 30, 60/3 = 10. A
    // k of zero or less leaves 1.
    const int n = I(p, args, 0);
    const int k = I(p, args, 1);
    std::uint32_t product = 1;
    // Once a factor of zero (or 32 factors of two) made the product 0 it stays 0.
    for (int i = 0; i < k && product != 0; ++i)
        product *= static_cast<std::uint32_t>(n) - static_cast<std::uint32_t>(i);
    auto value = static_cast<std::int32_t>(product);
    for (int i = 1; i <= k && value != 0; ++i) value /= i;
    r.SetInteger(value);
}

void Fact(P& p, const A& args, TValue& r)
{
    const int n = I(p, args, 0);
    long double f = 1;
    // The loop stops once f is infinite, and Checked then raises; a negative n gives 1.
    for (int i = 2; i <= n && std::isfinite(f); ++i) f *= i;
    r.SetNumber(Checked(f));
}

// INT truncates toward zero: -2.7 gives -2.
void Int(P& p, const A& args, TValue& r) { r.SetNumber(std::trunc(F(p, args, 0))); }

template <bool Even>
void Parity(P& p, const A& args, TValue& r)
{
    const int n = I(p, args, 0);
    const bool isEven = n % 2 == 0;
    // A value already of the wanted parity stays; otherwise it moves one step away from zero:
    // EVEN(3) = 4, EVEN(-3) = -4, ODD(4) = 5. The step is taken in long double, so the int range
    // is not exceeded.
    r.SetNumber(isEven == Even ? n : static_cast<long double>(n) + (n < 0 ? -1 : 1));
}

void Mod(P& p, const A& args, TValue& r)
{
    const int a = I(p, args, 0);
    const int b = I(p, args, 1);
    if (b == 0) throw Exception(texts::kDivisionByZero);
    // Any a % -1 is 0; answering directly never computes INT_MIN % -1, which is undefined in C++.
    r.SetInteger(b == -1 ? 0 : a % b);
}

void Pi(P&, const A&, TValue& r) { r.SetNumber(3.1415926535897932385L); }

void Product(P& p, const A& args, TValue& r)
{
    long double x = 1;
    for (const TParam& a : args) x *= a.AsFloat(p);
    r.SetNumber(x);
}

void Rand(P&, const A&, TValue& r)
{
    // A fresh generator is seeded from the steady clock on each call, so no state is shared
    // between calls.
    std::mt19937_64 generator(
        static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
    r.SetNumber(std::uniform_real_distribution<double>(0.0, 1.0)(generator));
}

void Sign(P& p, const A& args, TValue& r)
{
    const long double x = F(p, args, 0);
    r.SetInteger(x > 0 ? 1 : x < 0 ? -1 : 0);
}

// The second argument is the number of decimals, and negative counts round to tens, hundreds and
// so on.
long double Scale(P& p, const A& args) { return std::pow(10.0L, static_cast<long double>(I(p, args, 1))); }

void Round(P& p, const A& args, TValue& r)
{
    const long double a = F(p, args, 0);
    const long double scale = Scale(p, args);
    // ROUND(2.345, 2) scales to 234.49999999999997, which DecimalRound takes to 235, giving 2.35.
    r.SetNumber(Checked(DecimalRound(a * scale) / scale));
}

void Trunc(P& p, const A& args, TValue& r)
{
    const long double a = F(p, args, 0);
    const long double scale = Scale(p, args);
    r.SetNumber(Checked(std::trunc(a * scale) / scale));
}

long double Variance(P& p, const A& args)
{
    // This is the population variance, divided by n: for 2 and 4 the mean is 3, the squares sum to
    // 2, and 2 / 2 = 1.
    if (args.empty()) throw Exception(texts::kDivisionByZero);
    std::vector<long double> xs;
    long double sum = 0;
    for (const TParam& a : args) {
        xs.push_back(a.AsFloat(p));
        sum += xs.back();
    }
    const long double mean = sum / static_cast<long double>(xs.size());
    long double squares = 0;
    for (long double x : xs) squares += (x - mean) * (x - mean);
    return squares / static_cast<long double>(xs.size());
}

void Var(P& p, const A& args, TValue& r) { r.SetNumber(Variance(p, args)); }
void StDev(P& p, const A& args, TValue& r) { r.SetNumber(std::sqrt(Variance(p, args))); }
void Abs(P& p, const A& args, TValue& r) { r.SetNumber(std::fabs(F(p, args, 0))); }
void AsNum(P& p, const A& args, TValue& r) { r.SetNumber(F(p, args, 0)); }
void AsDate(P& p, const A& args, TValue& r) { r.SetDate(D(p, args, 0)); }
void AsBool(P& p, const A& args, TValue& r) { r.SetBoolean(B(p, args, 0)); }
void AsInt(P& p, const A& args, TValue& r) { r.SetInteger(I(p, args, 0)); }

// ---- texts (positions count GBK bytes, as the stored texts do) ----

std::string Gbk(P& p, const A& args, std::size_t i) { return enc::Utf8ToGbk(S(p, args, i)); }

void Left(P& p, const A& args, TValue& r)
{
    // Positions count bytes of the GBK form, so a Chinese character counts 2.
    const std::string t = Gbk(p, args, 0);
    r.SetString(builtins::GbkSlice(t, 0, I(p, args, 1)));
}

void Right(P& p, const A& args, TValue& r)
{
    const std::string t = Gbk(p, args, 0);
    const auto size = static_cast<std::int64_t>(t.size());
    const int n = I(p, args, 1);
    // The slice starts n bytes before the end, clamped at 0: for "abcde" and 2 it takes the bytes
    // 3 to 5, "de".
    r.SetString(n <= 0 ? std::string() : builtins::GbkSlice(t, std::max<std::int64_t>(0, size - n), size));
}

void Mid(P& p, const A& args, TValue& r)
{
    const std::string t = Gbk(p, args, 0);
    // A negative start is clamped to 0 before the slice end is computed.
    const std::int64_t start = std::max(0, I(p, args, 1));
    const int n = I(p, args, 2);
    r.SetString(n <= 0 ? std::string() : builtins::GbkSlice(t, start, start + n));
}

void Find(P& p, const A& args, TValue& r)
{
    const std::string sub = Gbk(p, args, 0);
    // In FIND the sought text is the first argument; SEARCH below takes it second, ignores ASCII
    // case, and adds 1 to what GbkFind returns.
    r.SetNumber(static_cast<long double>(builtins::GbkFind(sub, Gbk(p, args, 1))));
}

void Search(P& p, const A& args, TValue& r)
{
    const std::string t = enc::AsciiUpper(Gbk(p, args, 0));
    const std::string sub = enc::AsciiUpper(Gbk(p, args, 1));
    r.SetNumber(static_cast<long double>(builtins::GbkFind(sub, t) + 1));
}

void Char(P& p, const A& args, TValue& r)
{
    // Only the low byte of the code is kept: CHAR(321) gives the character of code 65.
    const char c = static_cast<char>(static_cast<unsigned char>(I(p, args, 0) & 0xFF));
    r.SetString(enc::GbkToUtf8(std::string(1, c)));
}

void Code(P& p, const A& args, TValue& r)
{
    const std::string t = Gbk(p, args, 0);
    // An empty text gives 32, the code of a space.
    r.SetInteger(t.empty() ? 32 : static_cast<unsigned char>(t[0]));
}

void Clean(P& p, const A& args, TValue& r)
{
    std::string t = S(p, args, 0);
    // Bytes below 32, the control characters, are dropped. Bytes of multi-byte UTF-8 characters
    // are all 128 or above, so those characters stay whole.
    std::erase_if(t, [](char c) { return static_cast<unsigned char>(c) < 32; });
    r.SetString(t);
}

void Trim(P& p, const A& args, TValue& r) { r.SetString(lib::Trim(S(p, args, 0))); }

void StrCat(P& p, const A& args, TValue& r)
{
    std::string out;
    for (const TParam& a : args) out += a.AsString(p);
    r.SetString(out);
}

void Len(P& p, const A& args, TValue& r) { r.SetInteger(static_cast<int>(Gbk(p, args, 0).size())); }
void Lower(P& p, const A& args, TValue& r) { r.SetString(enc::AsciiLower(S(p, args, 0))); }
void Upper(P& p, const A& args, TValue& r) { r.SetString(enc::AsciiUpper(S(p, args, 0))); }

// count bytes deleted at the 1-based position, then the new text inserted there.
void Replace(P& p, const A& args, TValue& r)
{
    std::string t = Gbk(p, args, 0);
    const std::string insert = Gbk(p, args, 1);
    const int pos = I(p, args, 2);
    const int count = I(p, args, 3);
    const auto size = static_cast<int>(t.size());
    // Example: "abcdef", "XY", 2, 3 erases "bcd" to leave "aef", then inserts at position 2 to
    // give "aXYef". The count is capped at the bytes left, and a position outside the text only
    // inserts, at the front or the end.
    if (pos >= 1 && pos <= size && count > 0)
        t.erase(static_cast<std::size_t>(pos - 1), static_cast<std::size_t>(std::min(count, size - pos + 1)));
    const int at = std::clamp(pos, 1, static_cast<int>(t.size()) + 1);
    t.insert(static_cast<std::size_t>(at - 1), insert);
    r.SetString(enc::GbkToUtf8(t));
}

void Substitute(P& p, const A& args, TValue& r)
{
    const std::string t = S(p, args, 0);
    const std::string from = S(p, args, 1);
    r.SetString(lib::ReplaceAllStr(t, from, S(p, args, 2)));
}

void Rept(P& p, const A& args, TValue& r)
{
    const std::string t = S(p, args, 0);
    const int n = I(p, args, 1);
    // Only counts above the limit raise; zero or a negative count gives the empty text.
    if (n > texts::kReptLimit) throw Exception(texts::kReptTooMany);
    std::string out;
    for (int i = 0; i < n; ++i) out += t;
    r.SetString(out);
}

void Format(P& p, const A& args, TValue& r)
{
    const std::string f = S(p, args, 0);
    r.SetString(FormatNumber(f, F(p, args, 1)));
}

void Value(P& p, const A& args, TValue& r)
{
    long double x = 0;
    // A text that does not read as a number gives null rather than 0.
    if (!lib::TryStrToFloat(S(p, args, 0), x)) return NullImpl(p, args, r);
    r.SetNumber(x);
}

void Same(P& p, const A& args, TValue& r)
{
    const std::string a = enc::AsciiUpper(S(p, args, 0));
    r.SetBoolean(a == enc::AsciiUpper(S(p, args, 1)));
}

void Rmbdx(P& p, const A& args, TValue& r)
{
    const long double x = F(p, args, 0);
    // Amounts of 0.01 or less, negative ones included, give the fixed zero text; the others go
    // through CapitalAmount.
    r.SetString(x <= 0.01L ? std::string("零元整") : builtins::CapitalAmount(x));
}

void Str(P& p, const A& args, TValue& r) { r.SetString(S(p, args, 0)); }

void NumUpper(P& p, const A& args, TValue& r)
{
    r.SetString(lib::FloatToChineseWords(2, static_cast<double>(F(p, args, 0))));
}

// ---- dates ----

double MakeDate(int year, int month, int day)
{
    lib::TDateTime date = 0;
    // An impossible date, such as month 13, raises kInvalidDate.
    if (!lib::TryMakeDate(year, month, day, date)) throw Exception(texts::kInvalidDate);
    return date;
}

void Today(P&, const A&, TValue& r) { r.SetDate(lib::NowLocal()); }

void Date(P& p, const A& args, TValue& r)
{
    const int y = I(p, args, 0);
    const int m = I(p, args, 1);
    r.SetDate(MakeDate(y, m, I(p, args, 2)));
}

void StrToDate(P& p, const A& args, TValue& r)
{
    const std::string t = S(p, args, 0);
    const auto part = [&](std::size_t pos, std::size_t len) {
        // The parts come from the fixed offsets of yyyy-mm-dd, and a piece past the end reads as
        // 0. A short text therefore yields month 0, and MakeDate raises.
        return lib::StrToIntRound(pos < t.size() ? t.substr(pos, len) : std::string(), 0);
    };
    r.SetDate(MakeDate(part(0, 4), part(5, 2), part(8, 2)));
}

struct TYmd {
    int y = 0, m = 0, d = 0;
};
TYmd Decode(double date)
{
    TYmd v;
    lib::DecodeDate(date, v.y, v.m, v.d);
    return v;
}

void DateToStr(P& p, const A& args, TValue& r)
{
    const TYmd v = Decode(D(p, args, 0));
    char buf[48];
    std::snprintf(buf, sizeof buf, "%.4d-%.2d-%.2d", v.y, v.m, v.d);
    r.SetString(buf);
}

void Now(P&, const A&, TValue& r)
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // localtime_r is the POSIX re-entrant form. Only the time of day is returned, as hh:mm:ss
    // text.
    localtime_r(&now, &local);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%.2d:%.2d:%.2d", local.tm_hour, local.tm_min, local.tm_sec);
    r.SetString(buf);
}

void Days(P& p, const A& args, TValue& r)
{
    const TValue& a = Arg(args, 0).Eval(p);
    const bool aNull = a.IsNull();
    const double y = std::trunc(a.AsDate());
    const TValue& b = Arg(args, 1).Eval(p);
    if (aNull || b.IsNull()) return NullImpl(p, args, r);
    const double x = std::trunc(b.AsDate());
    // Both end days count: the same day gives 1, Jan 1 to Jan 3 gives 3, and Jan 3 to Jan 1 gives
    // -3. Both arguments are evaluated before the null check.
    r.SetNumber(x == y ? 1 : x > y ? x - y + 1 : x - y - 1);
}

template <int Part>
void DatePart(P& p, const A& args, TValue& r)
{
    const TYmd v = Decode(D(p, args, 0));
    if constexpr (Part == 0) r.SetInteger(v.y);
    if constexpr (Part == 1) r.SetInteger(v.m);
    if constexpr (Part == 2) r.SetInteger(v.d);
    // The quarter is computed from the month: month 5 gives (5 - 1) / 3 + 1 = 2.
    if constexpr (Part == 3) r.SetInteger((v.m - 1) / 3 + 1);
}

void Weekday(P& p, const A& args, TValue& r) { r.SetInteger(lib::DayOfWeek(D(p, args, 0))); }

void DxDate(P& p, const A& args, TValue& r)
{
    const TYmd v = Decode(D(p, args, 0));
    r.SetString(lib::IntToChineseDigits(v.y) + "年" + lib::IntToChineseDigits(v.m) + "月" +
                lib::IntToChineseDigits(v.d) + "日");
}

void IsQuarterStart(P& p, const A& args, TValue& r)
{
    const int m = I(p, args, 0);
    if (m < 1 || m > 12) return NullImpl(p, args, r);
    r.SetBoolean(m % 3 == 1);
}

void QuarterOfMonth(P& p, const A& args, TValue& r)
{
    std::int32_t m = 0;
    if (!lib::TryStrToInt(lib::Trim(S(p, args, 0)), m)) throw Exception(texts::kNotAnInteger);
    r.SetString(std::to_string((m - 1) / 3 + 1));
}

void WeekOfMonth(P& p, const A& args, TValue& r)
{
    const double date = D(p, args, 0);
    if (date == 0) return NullImpl(p, args, r);  // the zero date (1899-12-30) is no date
    r.SetInteger(lib::WeekOfMonth(date));
}

// ---- logic and the rest ----

void Blank(P& p, const A& args, TValue& r) { r.SetBoolean(Arg(args, 0).Eval(p).IsNull()); }

void If(P& p, const A& args, TValue& r)
{
    const bool condition = B(p, args, 0);
    // Only the chosen branch is evaluated. Assign copies its null flag and type letter as well as
    // its value.
    r.Assign(Arg(args, condition ? 1 : 2).Eval(p));
}

template <bool All>
void Logic(P& p, const A& args, TValue& r)
{
    // The loop stops at the first argument that differs from All. An empty list gives All, so AND
    // of nothing is true and OR of nothing is false.
    for (const TParam& a : args)
        if (a.AsBoolean(p) != All) {
            r.SetBoolean(!All);
            return;
        }
    r.SetBoolean(All);
}

void IsOrgCode(P& p, const A& args, TValue& r)
{
    const std::string a = S(p, args, 0);
    // The text must have 9 characters, the last equal to the check character of the first 8.
    r.SetBoolean(a.size() == 9 && a[8] == lib::OrgCodeCheckChar(a.substr(0, 8)));
}

void MakeOrgCode(P& p, const A& args, TValue& r)
{
    const std::string a = S(p, args, 0);
    if (a.size() != 8) return NullImpl(p, args, r);
    const char check = lib::OrgCodeCheckChar(a);
    // A nonzero second argument puts a hyphen between the 8 characters and the check character.
    r.SetString(I(p, args, 1) != 0 ? a + "-" + check : a + check);
}

void WildMatch(P& p, const A& args, TValue& r)
{
    const std::string a = S(p, args, 0);
    r.SetBoolean(lib::MatchWildcard(S(p, args, 1), a));
}

void In(P& p, const A& args, TValue& r)
{
    const std::string a = S(p, args, 0);
    // An empty text, or one whose first byte sorts below a space, counts as contained.
    if (a < " ") {
        r.SetBoolean(true);
        return;
    }
    // Padding both sides with spaces makes this a whole-word match in a space-separated list:
    // IN("b", "a b c") finds " b " in " a b c ", but "b" is not found in "a bc".
    r.SetBoolean((" " + S(p, args, 1) + " ").find(" " + a + " ") != std::string::npos);
}

void Rank(P& p, const A& args, TValue& r)
{
    // The first argument is evaluated and the range expanded through the provider, but the result
    // is always null.
    Arg(args, 0).Eval(p);
    p.ExpandRange(S(p, args, 1));
    r.SetNull(true);
}

// Ids 100 and 118 share WildMatch, and 112 and 127 share Str. FindTreeFunction gives ids without
// an entry NullImpl.
constexpr TFuncSlot kFunctions[] = {
    {0, &Sum},
    {1, &Ave},
    {2, &Extreme<true>},
    {3, &Extreme<false>},
    {4, &Power},
    {5, &Math<Sqrt>},
    {6, &Log},
    {7, &Math<Ln>},
    {8, &Left},
    {9, &Right},
    {10, &Mid},
    {11, &Find},
    {12, &Search},
    {13, &Today},
    {14, &Blank},
    {15, &If},
    {16, &Math<Sin>},
    {17, &Math<Cos>},
    {18, &Math<Tan>},
    {19, &NotSupported<19>},
    {20, &Math<Sinh>},
    {21, &NotSupported<21>},
    {22, &NotSupported<22>},
    {23, &NotSupported<23>},
    {24, &Combinations},
    {25, &Math<Exp>},
    {26, &Fact},
    {27, &Int},
    {28, &Parity<true>},
    {29, &Parity<false>},
    {30, &Mod},
    {31, &Pi},
    {32, &Product},
    {33, &Rand},
    {34, &Sign},
    {35, &Round},
    {36, &Trunc},
    {37, &Date},
    {38, &StrToDate},
    {39, &DateToStr},
    {40, &Now},
    {41, &Days},
    {42, &DatePart<0>},
    {43, &DatePart<1>},
    {44, &DatePart<2>},
    {45, &Weekday},
    {46, &DxDate},
    {50, &StDev},
    {52, &Var},
    {62, &Char},
    {63, &Code},
    {64, &Clean},
    {65, &Trim},
    {66, &StrCat},
    {67, &Len},
    {68, &Lower},
    {69, &Upper},
    {70, &Replace},
    {71, &Substitute},
    {72, &Rept},
    {73, &Format},
    {74, &Value},
    {75, &Same},
    {76, &Rmbdx},
    {77, &Logic<true>},
    {78, &Logic<false>},
    {82, &DatePart<3>},
    {88, &IsOrgCode},
    {93, &Abs},
    {94, &AsNum},
    {95, &AsDate},
    {96, &AsBool},
    {97, &AsInt},
    {100, &WildMatch},
    {105, &MakeOrgCode},
    {107, &Rank},
    {112, &Str},
    {113, &IsQuarterStart},
    {114, &QuarterOfMonth},
    {118, &WildMatch},
    {119, &NumUpper},
    {127, &Str},
    {128, &In},
    {129, &WeekOfMonth},
};

// ---- FORMAT kinds of their own ----

std::string OctalFormat(const std::string& f, std::int64_t x)
{
    // The spec between % and o/O is width.digits or digits alone: "%8.3o" with 8 prints "10", pads
    // it with zeros to "010", then with spaces to 8 characters. Both numbers are clamped to 0
    // through 1024, and a negative x prints as its 64-bit two's-complement pattern.
    const std::size_t percent = f.find('%');
    const std::size_t letter = f.find_first_of("oO", percent + 1);
    if (letter == std::string::npos) throw Exception(texts::kIllegal);
    const std::string format = f.substr(percent + 1, letter - percent - 1);
    int width = 0, digits = 0;
    const std::size_t point = format.find('.');
    const auto number = [](const std::string& t) {
        std::int32_t n = 0;
        if (!t.empty() && !lib::TryStrToInt(t, n)) throw Exception(texts::kIllegal);
        return std::clamp(n, 0, 1024);
    };
    if (point == std::string::npos) {
        digits = number(format);
    } else {
        width = number(format.substr(0, point));
        digits = number(format.substr(point + 1));
    }
    char buf[32];
    std::snprintf(buf, sizeof buf, "%llo", static_cast<unsigned long long>(x));
    std::string text = buf;
    if (static_cast<int>(text.size()) < digits)
        text.insert(0, static_cast<std::size_t>(digits) - text.size(), '0');
    if (static_cast<int>(text.size()) < width)
        text.insert(0, static_cast<std::size_t>(width) - text.size(), ' ');
    return f.substr(0, percent) + text + f.substr(letter + 1);
}

std::string ChineseDigitFormat(const std::string& f, std::int64_t x)
{
    const std::size_t at = f.find("%U");
    if (at == std::string::npos) throw Exception(texts::kIllegal);
    static constexpr const char* kWords[] = {"零", "一", "二", "三", "四", "五", "六", "七", "八", "九"};
    std::string digits;
    // Characters other than digits, such as a minus sign, pass through: -205 gives the minus sign
    // followed by the words for 2, 0 and 5.
    for (char c : std::to_string(x)) digits += c >= '0' && c <= '9' ? kWords[c - '0'] : std::string(1, c);
    return f.substr(0, at) + digits + f.substr(at + 2);
}

// The nearest integer, halves to the even neighbour.
std::int64_t RoundEven(long double x)
{
    if (!std::isfinite(x) || std::fabs(x) >= 9.2e18L) throw Exception(texts::kInvalidFloat);
    // Under the default rounding mode nearbyint takes halves to the even neighbour: 2.5 gives 2,
    // 3.5 gives 4. Magnitudes from 9.2e18 upward do not fit int64 and raise.
    return static_cast<std::int64_t>(std::nearbyint(x));
}

}  // namespace

// The name is appended directly after the colon of kFuncNotSupported.
ERR_FUNC_NOT_SURPORTED::ERR_FUNC_NOT_SURPORTED(const std::string& name)
    : Exception(texts::kFuncNotSupported + name)
{
}

// at() raises std::out_of_range for an index outside the table.
const TOperatorinfo& OperatorInfo(int index) { return kOperators.at(static_cast<std::size_t>(index)); }

int FindOperator(const std::string& symbol)
{
    for (const TOperatorinfo& op : kOperators)
        if (symbol == op.Symbol && op.Index != kFuncOperator) return op.Index;
    return -1;
}

// Only the null flag is set; the other fields keep what they held.
void NullImpl(IValueProvider&, const TArguments&, TValue& result) { result.SetNull(true); }

TFuncImpl OperatorImpl(int index)
{
    // The order matches the operator indexes 0 to 14. Indexes 15 to 17, for "func", "(" and ")",
    // have no implementation and give nullptr.
    static constexpr std::array<TFuncImpl, 15> kImpls = {
        &Arithmetic<0>, &Arithmetic<1>, &Arithmetic<2>, &Divide,      &Negate, &Compare<5>, &Compare<6>,
        &Compare<7>,    &Compare<8>,    &Compare<9>,    &Compare<10>, &And,    &Or,         &Not,
        &Concat,
    };
    if (index < 0 || index >= static_cast<int>(kImpls.size())) return nullptr;
    return kImpls[static_cast<std::size_t>(index)];
}

TFuncImpl FindTreeFunction(int id)
{
    // The table is built once, on first use, with every slot starting as NullImpl; a later
    // duplicate id in kFunctions would overwrite an earlier one.
    static const std::array<TFuncImpl, kFuncCount> table = [] {
        std::array<TFuncImpl, kFuncCount> t{};
        t.fill(&NullImpl);
        for (const TFuncSlot& slot : kFunctions) t[static_cast<std::size_t>(slot.id)] = slot.fn;
        return t;
    }();
    if (id < 0 || id >= kFuncCount) return nullptr;
    return table[static_cast<std::size_t>(id)];
}

// Rounds halves away from zero, allowing for float error. Example: for 234.49999999999997, whole
// is 234 and e = nearbyint(2.37 + 0.5) - 13 = -10, so the tolerance is 1e-10. Then d = -3e-14,
// which is within the tolerance, so the result is 235. For 1.2, d = -0.3, so the result is 1. Once
// the power reaches 1 the tolerance is 0.05.
long double DecimalRound(long double x)
{
    if (x == 0) return 0;
    long double whole = 0;
    if (!lib::TryStrToFloat(lib::FloatToStrGeneral(x, 15), whole)) throw Exception(texts::kInvalidFloat);
    whole = std::trunc(whole);
    const long double e = std::nearbyint(std::log10(std::fabs(x)) + 0.5L) - 13;
    const long double power = std::pow(10.0L, e);
    const long double tolerance = power >= 1 ? 0.05L : power;
    const long double d = std::fabs(x - whole) - 0.5L;
    if (d >= 0 || std::fabs(d) < tolerance) return x >= 0 ? whole + 1 : whole - 1;
    return whole;
}

std::string FormatNumber(const std::string& f, long double x)
{
    char kind = 0;
    // The kind is the first character after % that is neither a digit nor '.', upper-cased: "%5d"
    // gives 'D', "%.2f" gives 'F'.
    if (const std::size_t percent = f.find('%'); percent != std::string::npos && percent + 1 < f.size()) {
        const std::size_t letter = f.find_first_not_of("0123456789.", percent + 1);
        if (letter != std::string::npos) kind = static_cast<char>(enc::AsciiUpper(f.substr(letter, 1))[0]);
    }
    try {
        builtins::TFormatArgument arg;
        switch (kind) {
        case 'D':
        case 'X':
            arg.isInteger = true;
            // D and X take the value rounded half-even to an integer.
            arg.integer = RoundEven(x);
            return builtins::FormatText(f, arg);
        case 'O': return OctalFormat(f, RoundEven(x));
        case 'U': return ChineseDigitFormat(f, RoundEven(x));
        default: arg.real = x; return builtins::FormatText(f, arg);
        }
    } catch (const std::exception&) {
        // Any failure while formatting, such as an out-of-range value or a spec without its
        // letter, returns the format text unchanged.
        return f;
    }
}

}  // namespace qs::formula::tree
