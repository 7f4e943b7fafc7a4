// Built-in functions on texts. Positions and lengths count the bytes of the text in the GBK code page
// (a Chinese character counts two); a cut never keeps half a character: a character of which a byte lies
// outside the range taken is left out whole.
#include "formula/BuiltinsCommon.h"
#include "formula/Texts.h"
#include "lib/Escape.h"
#include "lib/NumFormat.h"
#include "lib/RtlText.h"
#include "platform/base/Error.h"
#include "platform/encoding/Gbk.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace qs::formula::builtins {

// ---- FORMAT: the platform's format rules for one argument, interpreted here ----

namespace {

constexpr int kMaxFormatWidth = 1024;

// Digits at pos as a number (at most kMaxFormatWidth); -1 when there are none.
int ReadFormatNumber(std::string_view f, std::size_t& pos)
{
    if (pos >= f.size() || f[pos] < '0' || f[pos] > '9') return -1;
    int n = 0;
    while (pos < f.size() && f[pos] >= '0' && f[pos] <= '9') {
        n = n * 10 + (f[pos++] - '0');
        if (n > kMaxFormatWidth) Fail();
    }
    return n;
}

// "1.50000000000000E+000": digits significant digits, the exponent signed with at least three digits.
std::string ScientificText(long double x, int digits)
{
    char buf[96];
    std::snprintf(buf, sizeof buf, "%.*LE", std::clamp(digits, 1, 18) - 1, x);
    std::string s = buf;
    const std::size_t e = s.find('E');
    std::string exponent = s.substr(e + 2);
    while (exponent.size() > 1 && exponent[0] == '0') exponent.erase(0, 1);
    if (exponent.size() < 3) exponent.insert(0, 3 - exponent.size(), '0');
    return s.substr(0, e + 2) + exponent;
}

// x with exactly decimals digits after the point, halves rounded away from zero on the written digits.
std::string FixedText(long double x, int decimals)
{
    if (std::fabs(x) >= 1e18L) return ScientificText(x, 18);
    if (decimals <= 8) return lib::FormatNumberPlain(decimals, x);
    char buf[96];
    std::snprintf(buf, sizeof buf, "%.*Lf", std::min(decimals, 18), x);
    return buf;
}

std::string FormatOne(char type, int precision, const TFormatArgument& arg)
{
    switch (type) {
    case 'D': {
        if (!arg.isInteger) Fail();
        std::string digits = std::to_string(arg.integer < 0 ? -static_cast<std::uint64_t>(arg.integer)
                                                            : static_cast<std::uint64_t>(arg.integer));
        if (precision > static_cast<int>(digits.size()))
            digits.insert(0, static_cast<std::size_t>(precision) - digits.size(), '0');
        return arg.integer < 0 ? "-" + digits : digits;
    }
    case 'E':
        if (arg.isInteger) Fail();
        return ScientificText(arg.real, precision < 0 ? 15 : precision);
    case 'F':
        if (arg.isInteger) Fail();
        return FixedText(arg.real, precision < 0 ? 2 : precision);
    case 'G':
        if (arg.isInteger) Fail();
        return lib::FloatToStrGeneral(arg.real, std::clamp(precision < 0 ? 15 : precision, 1, 18));
    case 'N':
        if (arg.isInteger) Fail();
        return lib::InsertThousandSeps(FixedText(arg.real, precision < 0 ? 2 : precision));
    case 'M':  // the currency format of the Chinese regional settings: ¥1,234.50 and ¥-1.00
        if (arg.isInteger) Fail();
        return "¥" + lib::InsertThousandSeps(FixedText(arg.real, precision < 0 ? 2 : precision));
    case 'X': {
        if (!arg.isInteger) Fail();
        char buf[32];
        std::snprintf(buf, sizeof buf, "%llX", static_cast<unsigned long long>(arg.integer));
        std::string digits = buf;
        if (precision > static_cast<int>(digits.size()))
            digits.insert(0, static_cast<std::size_t>(precision) - digits.size(), '0');
        return digits;
    }
    default:  // S, P, U and anything else do not take this argument
        Fail();
    }
}

}  // namespace

// The characters of a GBK text that lie wholly within [begin, end), back in UTF-8.
std::string GbkSlice(std::string_view gbk, std::int64_t begin, std::int64_t end)
{
    std::string out;
    for (std::size_t pos = 0; pos < gbk.size();) {
        const std::size_t len = enc::GbkCharLength(gbk, pos);
        const auto start = static_cast<std::int64_t>(pos);
        if (start >= begin && start + static_cast<std::int64_t>(len) <= end) out.append(gbk.substr(pos, len));
        pos += len;
    }
    return enc::GbkToUtf8(out);
}

// The byte position of sub in t at a character start, -1 when absent or when sub is empty.
std::int64_t GbkFind(std::string_view sub, std::string_view t)
{
    if (sub.empty()) return -1;
    for (std::size_t pos = 0; pos < t.size(); pos += enc::GbkCharLength(t, pos))
        if (t.substr(pos).starts_with(sub)) return static_cast<std::int64_t>(pos);
    return -1;
}

// The format text with its one argument put in; fails where the platform's formatting raises.
std::string FormatText(std::string_view f, const TFormatArgument& arg)
{
    std::string out;
    bool argumentUsed = false;
    for (std::size_t pos = 0; pos < f.size();) {
        const char c = f[pos++];
        if (c != '%') {
            out += c;
            continue;
        }
        if (pos >= f.size()) Fail();
        if (f[pos] == '%') {
            out += '%';
            ++pos;
            continue;
        }
        int number = ReadFormatNumber(f, pos);
        if (pos < f.size() && f[pos] == ':') {  // an argument index: only the first argument exists
            if (number != 0) Fail();
            argumentUsed = false;
            ++pos;
            number = ReadFormatNumber(f, pos);
        }
        bool leftAlign = false;
        if (number < 0 && pos < f.size() && f[pos] == '-') {
            leftAlign = true;
            ++pos;
            number = ReadFormatNumber(f, pos);
        }
        const int width = number;
        int precision = -1;
        if (pos < f.size() && f[pos] == '.') {
            ++pos;
            precision = std::max(0, ReadFormatNumber(f, pos));
        }
        if (pos >= f.size() || argumentUsed) Fail();
        const char type = static_cast<char>(f[pos] >= 'a' && f[pos] <= 'z' ? f[pos] - 'a' + 'A' : f[pos]);
        ++pos;
        std::string text = FormatOne(type, precision, arg);
        argumentUsed = true;
        if (width > static_cast<int>(text.size())) {
            const std::string pad(static_cast<std::size_t>(width) - text.size(), ' ');
            text = leftAlign ? text + pad : pad + text;
        }
        out += text;
    }
    return out;
}

namespace {

std::string Left(TArgs& a)
{
    const std::string t = enc::Utf8ToGbk(a.Value());
    return Quote(GbkSlice(t, 0, a.Count()));
}

std::string Right(TArgs& a)
{
    const std::string t = enc::Utf8ToGbk(a.Value());
    const auto size = static_cast<std::int64_t>(t.size());
    const int n = a.Count();
    if (n <= 0) return Quote("");
    return Quote(GbkSlice(t, std::max<std::int64_t>(0, size - n), size));
}

std::string Mid(TArgs& a)
{
    const std::string t = enc::Utf8ToGbk(a.Value());
    const std::int64_t start = std::max(0, a.Count());
    const int n = a.Count();
    if (n <= 0) return Quote("");
    return Quote(GbkSlice(t, start, start + n));
}

std::string FindIn(TArgs& a)
{
    const std::string sub = enc::Utf8ToGbk(a.Value());
    const std::string t = enc::Utf8ToGbk(a.Value());
    return IntegerText(GbkFind(sub, t));
}

// Text constants compare without regard to case because the whole argument text is upper-cased; values
// of cells are read as they are stored.
std::string Search(IBuiltinHost& host, std::string_view arguments)
{
    const std::string upper = enc::AsciiUpper(arguments);
    return Guarded<FindIn>(host, upper);
}

std::string Char(TArgs& a)
{
    const auto code = static_cast<unsigned char>(a.Integer() & 0xFF);
    if (code < 32) return Quote(" ");
    return Quote(enc::GbkToUtf8(std::string(1, static_cast<char>(code))));
}

std::string Code(TArgs& a)
{
    const std::string t = enc::Utf8ToGbk(a.Value());
    if (t.empty()) Fail();
    return IntegerText(static_cast<unsigned char>(t[0]));
}

std::string Clean(TArgs& a)
{
    std::string t = a.Value();
    std::erase_if(t, [](char c) { return static_cast<unsigned char>(c) < 32; });
    return Quote(t);
}

std::string Trim(TArgs& a) { return Quote(lib::Trim(a.Value())); }

std::string StrCat(TArgs& a)
{
    IBuiltinHost& host = a.Host();
    std::string out;
    while (!a.AtEnd()) {
        const std::string arg = a.Raw();
        // A quoted text is never a range, whatever it holds.
        if (!arg.empty() && arg[0] != '"' && arg.find(':') != std::string::npos) {
            std::vector<std::string> operands;
            if (!host.ExpandCellRange(arg, operands)) Fail();
            for (const std::string& operand : operands) out += host.Value(operand);
        } else {
            out += host.Value(arg);
        }
    }
    return Quote(out);
}

std::string Len(TArgs& a)
{
    return IntegerText(static_cast<std::int64_t>(enc::GbkWidth(lib::Trim(a.Value()))));
}
std::string Lower(TArgs& a) { return Quote(enc::AsciiLower(a.Value())); }
std::string Upper(TArgs& a) { return Quote(enc::AsciiUpper(a.Value())); }

std::string Replace(TArgs& a)
{
    const std::string t = enc::Utf8ToGbk(a.ValueNotError());
    const std::string inserted = a.ValueNotError();
    const std::int64_t start = std::max(0, a.Count());
    const std::int64_t end = start + std::max(0, a.Count());
    const auto size = static_cast<std::int64_t>(t.size());
    return Quote(GbkSlice(t, 0, start) + inserted + GbkSlice(t, end, size));
}

std::string Substitute(TArgs& a)
{
    const std::string t = a.Value();
    const std::string from = a.Value();
    const std::string to = a.Value();
    if (from.empty()) return Quote(t);
    std::string out;
    for (std::size_t pos = 0;;) {
        const std::size_t hit = t.find(from, pos);
        out.append(t, pos, hit == std::string::npos ? std::string::npos : hit - pos);
        if (hit == std::string::npos) break;
        out += to;
        pos = hit + from.size();
    }
    return Quote(out);
}

std::string Rept(TArgs& a)
{
    const std::string t = a.Value();
    const std::int64_t n = a.Integer();
    if (n > texts::kReptLimit) throw Exception(texts::kReptTooMany);
    std::string out;
    for (std::int64_t i = 0; i < n; ++i) out += t;
    return Quote(out);
}

std::string Format(TArgs& a)
{
    const std::string f = a.Value();
    const long double x = a.Number();
    // The letter after the first "%" (digits and "." skipped) decides whether the number goes in as a
    // whole number.
    TFormatArgument arg;
    if (const std::size_t percent = f.find('%'); percent != std::string::npos) {
        const std::size_t letter = f.find_first_not_of("0123456789.", percent + 1);
        arg.isInteger = letter != std::string::npos && (f[letter] == 'd' || f[letter] == 'D');
    }
    if (arg.isInteger)
        arg.integer = RoundToInteger(x);
    else
        arg.real = x;
    try {
        return Quote(FormatText(f, arg));
    } catch (const TFault&) {
        return "NULL";  // a format the platform's formatting refuses
    }
}

std::string Same(TArgs& a)
{
    const std::string x = a.ValueNotError();
    const std::string y = a.ValueNotError();
    return enc::AsciiUpper(x) == enc::AsciiUpper(y) ? "TRUE" : "FALSE";
}

std::string WildMatch(TArgs& a)
{
    const std::string t = enc::AsciiUpper(a.ValueNotError());
    const std::string pattern = enc::AsciiUpper(a.ValueNotError());
    return lib::MatchWildcard(pattern, t) ? "TRUE" : "FALSE";
}

std::string AsStr(TArgs& a)
{
    std::string v = a.Value();
    if (!v.starts_with('"')) v.insert(0, 1, '"');
    if (v.size() < 2 || !v.ends_with('"')) v += '"';
    return v;
}

std::string In(TArgs& a)
{
    const std::string x = lib::Trim(a.Value());
    if (x.empty()) return "TRUE";
    const std::string list = lib::Trim(a.Value());
    if (list.empty()) return "FALSE";
    return (" " + list + " ").find(" " + x + " ") != std::string::npos ? "TRUE" : "FALSE";
}

std::string AsBool(TArgs& a)
{
    const std::string v = a.ValueNotError();
    if (IsNoValue(v)) return "NULL";
    if (v == "TRUE" || v == "FALSE") return v;
    Fail();
}

constexpr TBuiltinEntry kEntries[] = {
    {8, &Guarded<Left>},
    {9, &Guarded<Right>},
    {10, &Guarded<Mid>},
    {11, &Guarded<FindIn>},
    {12, &Search},
    {62, &Guarded<Char>},
    {63, &Guarded<Code>},
    {64, &Guarded<Clean>},
    {65, &Guarded<Trim>},
    {66, &Guarded<StrCat>},
    {67, &Guarded<Len>},
    {68, &Guarded<Lower>},
    {69, &Guarded<Upper>},
    {70, &Guarded<Replace>},
    {71, &Guarded<Substitute>},
    {72, &Guarded<Rept>},
    {73, &Guarded<Format>},
    {75, &Guarded<Same>},
    {96, &Guarded<AsBool>},
    {100, &Guarded<WildMatch>},
    {118, &Guarded<WildMatch>},
    {127, &Guarded<AsStr>},
    {128, &Guarded<In>},
};

}  // namespace

std::span<const TBuiltinEntry> TextBuiltins() { return kEntries; }

}  // namespace qs::formula::builtins
