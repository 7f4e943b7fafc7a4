/*
 * Converts between numbers and their texts for the rest of the library. Integer parsing accepts
 * blanks, a sign and hexadecimal prefixes; float parsing first checks a plain decimal shape with
 * DecimalBody, takes QuickDecimal for short texts without an exponent and from_chars otherwise,
 * and the default-value and rounding readers build on those two. FloatToStrGeneral writes the
 * locale-free general text that the Chinese number writers spell out through PlainDecimalText. The
 * hex, duration, check-character, cell-name and version helpers share no state.
 */
#include "lib/NumberText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <optional>
#include <string_view>

#include "lib/StrUtil.h"
#include "lib/Texts.h"

namespace qs::lib {

int HexDigit(char c) noexcept
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    // -1 marks a non-hex character, which TryStrToInt and HexToStr test for.
    return -1;
}

namespace {

const char* const kChineseDigits[10] = {"零", "一", "二", "三", "四", "五", "六", "七", "八", "九"};

std::string ChineseDigitsOf(std::string_view digits)
{
    std::string out;
    for (char c : digits)
        if (c >= '0' && c <= '9') out += kChineseDigits[c - '0'];
    return out;
}

// The decimal digits of a value read out: fixed notation also where the general text would need an
// exponent, so that every character is a digit or the point.
std::string PlainDecimalText(long double value)
{
    std::string text = FloatToStrGeneral(value);
    // Text without an exponent already holds only digits and at most a point; otherwise twenty
    // fixed decimals are printed and the trailing zeros and a bare point removed, so 1E-5 becomes
    // "0.00001".
    if (text.find('E') == std::string::npos) return text;
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.20Lf", value);
    text = buffer;
    while (text.back() == '0') text.pop_back();
    if (text.back() == '.') text.pop_back();
    return text;
}

}  // namespace

bool TryStrToInt(std::string_view s, std::int32_t& value) noexcept
{
    std::size_t i = 0;
    while (i < s.size() && s[i] == ' ') ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    bool hex = false;
    // Hex starts with "$", "x" or "X" directly, or with "0x" or "0X"; a "0" followed by anything
    // else is read as decimal.
    if (i < s.size() && (s[i] == '$' || s[i] == 'x' || s[i] == 'X')) {
        hex = true;
        ++i;
    } else if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
        hex = true;
        i += 2;
    }
    // A sign or prefix with nothing after it is not a number.
    if (i >= s.size()) return false;
    std::uint64_t magnitude = 0;
    for (; i < s.size(); ++i) {
        const int d = hex ? HexDigit(s[i]) : (s[i] >= '0' && s[i] <= '9' ? s[i] - '0' : -1);
        if (d < 0) return false;
        magnitude = magnitude * (hex ? 16 : 10) + static_cast<unsigned>(d);
        // Checking after every digit stops the 64-bit magnitude from overflowing on long inputs.
        if (magnitude > 0xFFFFFFFFull) return false;
    }
    if (hex) {
        const std::uint32_t bits = static_cast<std::uint32_t>(magnitude);
        const std::int32_t v = static_cast<std::int32_t>(bits);
        // Hexadecimal takes any 32-bit pattern as two's complement: "$FFFFFFFF" gives -1, and
        // "-$1" also gives -1 through unsigned negation.
        value = negative ? static_cast<std::int32_t>(0u - bits) : v;
        return true;
    }
    // Decimal values must fit int32, so "-2147483648" passes while "2147483648" fails.
    if (negative ? magnitude > 2147483648ull : magnitude > 2147483647ull) return false;
    const std::int64_t signedValue =
        negative ? -static_cast<std::int64_t>(magnitude) : static_cast<std::int64_t>(magnitude);
    value = static_cast<std::int32_t>(signedValue);
    return true;
}

namespace {

// The number without its blanks and sign when s is a plain decimal number (digits, one point, an
// exponent); the library parser would also take "inf", "nan" or hex.
std::optional<std::string_view> DecimalBody(std::string_view s, bool& negative, bool& exponent) noexcept
{
    std::size_t b = 0, e = s.size();
    while (b < e && s[b] == ' ') ++b;
    while (e > b && s[e - 1] == ' ') --e;
    std::string_view body = s.substr(b, e - b);
    negative = false;
    exponent = false;
    if (!body.empty() && (body[0] == '+' || body[0] == '-')) {
        negative = body[0] == '-';
        body.remove_prefix(1);
    }
    std::size_t i = 0, digits = 0;
    while (i < body.size() && body[i] >= '0' && body[i] <= '9') ++i, ++digits;
    if (i < body.size() && body[i] == '.') {
        ++i;
        while (i < body.size() && body[i] >= '0' && body[i] <= '9') ++i, ++digits;
    }
    if (digits == 0) return std::nullopt;
    if (i < body.size() && (body[i] == 'e' || body[i] == 'E')) {
        exponent = true;
        ++i;
        if (i < body.size() && (body[i] == '+' || body[i] == '-')) ++i;
        std::size_t expDigits = 0;
        while (i < body.size() && body[i] >= '0' && body[i] <= '9') ++i, ++expDigits;
        // An exponent marker needs at least one digit: "1e" and "1e+" are rejected.
        if (expDigits == 0) return std::nullopt;
    }
    // Any leftover character, such as the letters of "inf", hex digits or a second point, rejects
    // the text.
    if (i != body.size()) return std::nullopt;
    return body;
}

// A plain decimal of at most 19 digits: its digits as a whole number divided by the power of ten of its
// decimals. Both are exact in long double and the division rounds once, to nearest, so the result is the
// correctly rounded value the library parser gives, without its cost.
bool QuickDecimal(std::string_view body, long double& value) noexcept
{
    constexpr long double kPowers[] = {1e0L,  1e1L,  1e2L,  1e3L,  1e4L,  1e5L,  1e6L,  1e7L,  1e8L,  1e9L,
                                       1e10L, 1e11L, 1e12L, 1e13L, 1e14L, 1e15L, 1e16L, 1e17L, 1e18L, 1e19L};
    unsigned long long digits = 0;
    int count = 0, decimals = 0;
    bool point = false;
    for (const char c : body) {
        if (c == '.') {
            point = true;
            continue;
        }
        // More than 19 digits could overflow the unsigned long long, leading zeros included, so
        // such texts go to from_chars instead.
        if (++count > 19) return false;
        digits = digits * 10 + static_cast<unsigned>(c - '0');
        if (point) ++decimals;
    }
    // "12.345" gives 12345 / 1e3.
    value = static_cast<long double>(digits) / kPowers[decimals];
    return true;
}

}  // namespace

bool TryStrToFloat(std::string_view s, long double& value) noexcept
{
    bool negative = false, exponent = false;
    const auto body = DecimalBody(s, negative, exponent);
    if (!body) return false;
    // QuickDecimal reads only digits and a point, so texts with an exponent always take
    // from_chars.
    if (long double quick = 0; !exponent && QuickDecimal(*body, quick)) {
        value = negative ? -quick : quick;
        return true;
    }
    std::string plain(*body);
    if (!plain.empty() && plain[0] == '.') plain.insert(plain.begin(), '0');
    long double parsed = 0;
    const auto result = std::from_chars(plain.data(), plain.data() + plain.size(), parsed);
    // Values out of the long double range, such as "1e99999", make from_chars report an error, so
    // they count as no number.
    if (result.ec != std::errc() || result.ptr != plain.data() + plain.size()) return false;
    value = negative ? -parsed : parsed;
    return true;
}

long double StrToExtendedDef(std::string_view s, long double defaultValue) noexcept
{
    long double v;
    return TryStrToFloat(s, v) ? v : defaultValue;
}

long double StrToDoubleDef(std::string_view s, double defaultValue) noexcept
{
    return StrToExtendedDef(s, defaultValue);
}

std::int32_t StrToIntDefault(std::string_view s, std::int32_t defaultValue) noexcept
{
    std::int32_t v;
    return TryStrToInt(s, v) ? v : defaultValue;
}

std::int32_t StrToIntRound(std::string_view s, std::int32_t defaultValue) noexcept
{
    // nearbyint rounds in the current rounding mode, halves to even in the default mode, so "2.5"
    // gives 2 and "3.5" gives 4; results are then clamped, so "3000000000" gives 2147483647. Text
    // that is no number reads as defaultValue.
    long double r = std::nearbyint(StrToExtendedDef(s, defaultValue));
    constexpr long double lo = std::numeric_limits<std::int32_t>::min();
    constexpr long double hi = std::numeric_limits<std::int32_t>::max();
    if (std::isnan(r)) return defaultValue;
    return static_cast<std::int32_t>(r < lo ? lo : r > hi ? hi : r);
}

bool IsIntegerText(std::string_view s) noexcept
{
    std::int32_t v;
    return TryStrToInt(s, v);
}

bool IsFloatText(std::string_view s) noexcept
{
    // Without an exponent a decimal number of fewer than 4,900 digits is always in range: no parse needed
    // (stored values are checked this way for every cell of every record read).
    bool negative = false, exponent = false;
    const auto body = DecimalBody(s, negative, exponent);
    if (!body) return false;
    if (!exponent && body->size() < 4900) return true;
    long double v;
    return TryStrToFloat(s, v);
}

// NaN on either side makes both comparisons false and gives 2, as for a greater a.
std::uint8_t CompareFloats(long double a, long double b) noexcept { return a < b ? 0 : a == b ? 1 : 2; }

std::string FloatToStrGeneral(long double value, int precision)
{
    if (std::isnan(value)) return "NAN";
    if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
    if (value == 0) return "0";
    if (precision < 1) precision = 1;
    if (precision > 40) precision = 40;
    // The significant digits and the exponent, in characters on the stack (numbers are formatted often).
    char text[96];
    char* end = text;
    // A value that a double holds exactly takes the quick exact conversion, which rounds as printf does.
    if (const auto d = static_cast<double>(value); static_cast<long double>(d) == value) {
        // With precision - 1 decimals, scientific form gives exactly precision significant digits:
        // 1234.5 at precision 15 gives "1.23450000000000e+03".
        end = std::to_chars(text, text + sizeof text - 1, d, std::chars_format::scientific, precision - 1).ptr;
    } else {
        const int n = std::snprintf(text, sizeof text, "%.*Le", precision - 1, value);
        end = text + std::min<int>(std::max(n, 0), static_cast<int>(sizeof text) - 1);
    }
    *end = '\0';  // atoi reads the exponent up to here
    const char* ePos = std::find(text, end, 'e');
    // From "1.2345e+03" the exponent becomes 4, meaning four integer digits.
    const int exponent = std::atoi(ePos + 1) + 1;  // value = 0.digits * 10^exponent
    char digits[64];
    std::size_t count = 0;
    for (const char* p = text; p < ePos; ++p)
        if (*p >= '0' && *p <= '9') digits[count++] = *p;
    while (count > 1 && digits[count - 1] == '0') --count;
    char out[160];
    std::size_t o = 0;
    if (value < 0) out[o++] = '-';
    auto put = [&](const char* from, std::size_t n) {
        std::memcpy(out + o, from, n);
        o += n;
    };
    // The exponent form is chosen when the integer digits would outnumber precision or the value
    // is small: 0.00012 (exponent -3) stays fixed, 0.000012 (exponent -4) becomes "1.2E-5", and
    // 1e20 at precision 15 (exponent 21) becomes "1E20".
    if (exponent > precision || exponent < -3) {
        out[o++] = digits[0];
        if (count > 1) {
            out[o++] = '.';
            put(digits + 1, count - 1);
        }
        out[o++] = 'E';
        // The written exponent is exponent - 1, the scientific one, with no plus sign or padding.
        o = static_cast<std::size_t>(std::to_chars(out + o, out + sizeof out, exponent - 1).ptr - out);
    } else if (exponent <= 0) {
        put("0.", 2);
        // -exponent zeros follow "0.", so exponent -3 with digits "12" gives "0.00012".
        for (int i = 0; i < -exponent; ++i) out[o++] = '0';
        put(digits, count);
    } else {
        const auto intDigits = static_cast<std::size_t>(exponent);
        if (count <= intDigits) {
            put(digits, count);
            // Fewer digits than integer places are padded with zeros: 1.5e6 has digits "15" and
            // exponent 7, giving "1500000".
            for (std::size_t i = count; i < intDigits; ++i) out[o++] = '0';
        } else {
            put(digits, intDigits);
            out[o++] = '.';
            put(digits + intDigits, count - intDigits);
        }
    }
    return std::string(out, o);
}

std::string StrToHex(std::string_view bytes)
{
    // Upper-case digits, two per byte, high nibble first.
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (unsigned char c : bytes) {
        out += kDigits[c >> 4];
        out += kDigits[c & 15];
    }
    return out;
}

std::string HexToStr(std::string_view hex)
{
    std::string out;
    out.reserve(hex.size() / 2);
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        const int hi = HexDigit(hex[i]), lo = HexDigit(hex[i + 1]);
        // An invalid hex character counts as 0 and a final odd character is ignored, so "4g7"
        // gives the single byte 0x40.
        out += static_cast<char>(((hi < 0 ? 0 : hi) << 4) | (lo < 0 ? 0 : lo));
    }
    return out;
}

int BufToHex(const void* buffer, int count, char* out, int outSize) noexcept
{
    // The output must hold two characters per byte; no terminating zero is written.
    if (count < 0 || outSize < 2 * count) return -1;
    const std::string hex =
        StrToHex(std::string_view(static_cast<const char*>(buffer), static_cast<std::size_t>(count)));
    for (std::size_t i = 0; i < hex.size(); ++i) out[i] = hex[i];
    return 2 * count;
}

int HexToBuf(const char* hex, int hexLen, void* out, int count) noexcept
{
    // The destination must hold hexLen / 2 bytes.
    if (hexLen < 0 || count < hexLen / 2) return -1;
    const std::string bytes = HexToStr(std::string_view(hex, static_cast<std::size_t>(hexLen)));
    auto* dest = static_cast<char*>(out);
    for (std::size_t i = 0; i < bytes.size(); ++i) dest[i] = bytes[i];
    return 1 + static_cast<int>(bytes.size());
}

std::string IntToChineseDigits(std::int64_t value)
{
    const std::uint64_t magnitude =
        value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    return (value < 0 ? "负" : "") + ChineseDigitsOf(std::to_string(magnitude));
}

std::string NumberToChineseWords(double value)
{
    static const char* const kPlaces[15] = {"",   "十", "百", "千", "万", "十", "百", "千",
                                            "亿", "十", "百", "千", "万", "十", "百"};
    const std::string sign = value < 0 ? "负" : "";
    const double magnitude = std::fabs(value);
    // Magnitudes of 1e15 and above give the zero word, since kPlaces covers fifteen places.
    if (magnitude >= 1e15) return "零";
    const std::string text = PlainDecimalText(magnitude);
    const std::size_t point = text.find('.');
    const std::string intDigits = text.substr(0, point);
    const std::string fraction = point == std::string::npos ? std::string() : text.substr(point + 1);
    const std::string zero = kChineseDigits[0];
    std::string words;
    for (std::size_t i = 0; i < intDigits.size(); ++i) {
        const std::size_t place = intDigits.size() - 1 - i;
        const int digit = intDigits[i] - '0';
        const std::string placeWord = kPlaces[place];
        words += kChineseDigits[digit];
        // A zero digit writes the zero word, plus the place word only at the 万 and 亿 places; two
        // zeros in a row collapse at once.
        if (digit != 0 || placeWord == "万" || placeWord == "亿") words += placeWord;
        if (EndsWith(words, zero + zero)) words.erase(words.size() - zero.size());
    }
    // The cleanup drops doubled zeros, zeros before 万 and 亿 and a 万 right after 亿: 1000000 builds
    // "一百零零万零" and ends as "一百万", and 10050 ends as "一万零五十".
    words = ReplaceAllStr(words, zero + zero, zero);
    words = ReplaceAllStr(words, zero + "万", "万");
    words = ReplaceAllStr(words, zero + "亿", "亿");
    words = ReplaceAllStr(words, "亿万", "亿");
    // Only the value 0 keeps a final zero word, giving "零".
    if (words.size() > zero.size() && EndsWith(words, zero)) words.erase(words.size() - zero.size());
    // Fraction digits are spelled one by one after 点.
    if (!fraction.empty()) words += "点" + ChineseDigitsOf(fraction);
    return sign + words;
}

std::string FloatToChineseWords(int decimals, double value)
{
    const double whole = std::trunc(value);
    std::string out = NumberToChineseWords(whole);
    if (decimals > 0) {
        // Fraction digits are cut, not rounded, to Decimals places; a whole value still gets 点 and
        // the zero word, because the text of 0 is "0".
        const std::string fractionText = PlainDecimalText(std::fabs(value - whole));
        const std::size_t point = fractionText.find('.');
        const std::string digits = point == std::string::npos ? fractionText : fractionText.substr(point + 1);
        out += "点" + ChineseDigitsOf(digits.substr(0, static_cast<std::size_t>(decimals)));
    }
    return out;
}

void MsToDurationText(std::uint32_t ms, std::string& text)
{
    const char* const units[3] = {texts::kSecond, texts::kMinute, texts::kHour};
    std::uint32_t count = ms / 1000;
    for (const char* unit : units) {
        // Zero units are left out and the rest go in front of what text already holds;
        // milliseconds under a second are dropped. 3725000 ms gives "1" kHour "2" kMinute "5"
        // kSecond.
        if (count % 60 != 0) text = std::to_string(count % 60) + unit + text;
        count /= 60;
    }
}

std::string ClockDurationText(std::int64_t ms, bool withinDay)
{
    // Negative durations count as zero, and withinDay keeps hours below 24, so 90061000 ms gives 1
    // hour, 1 minute and 1 second instead of 25 hours. All three units are always written.
    const std::int64_t seconds = ms < 0 ? 0 : ms / 1000;
    const std::int64_t hours = withinDay ? seconds / 3600 % 24 : seconds / 3600;
    return std::to_string(hours) + texts::kHour + std::to_string(seconds / 60 % 60) + texts::kMinute +
           std::to_string(seconds % 60) + texts::kSecond;
}

char OrgCodeCheckChar(std::string_view code) noexcept
{
    static constexpr int kWeights[8] = {3, 7, 9, 10, 5, 8, 4, 2};
    // A wrong length or any character other than a digit, a letter or "#" gives a blank.
    if (code.size() != 8) return ' ';
    int sum = 0;
    for (std::size_t i = 0; i < 8; ++i) {
        const char c = code[i];
        int v;
        if (c >= '0' && c <= '9')
            v = c - '0';
        else if (c >= 'A' && c <= 'Z')
            v = c - 'A' + 10;
        else if (c >= 'a' && c <= 'z')
            v = c - 'a' + 10;
        else if (c == '#')
            v = 36;
        else
            return ' ';
        sum += v * kWeights[i];
    }
    const int r = sum % 11;
    // Remainder 0 gives "0", remainder 1 gives "X" and any other gives the digit 11 - r: for
    // "00000001" the sum is 1 × 2 = 2, giving "9".
    return r == 0 ? '0' : r == 1 ? 'X' : static_cast<char>('0' + 11 - r);
}

std::string ColToLetters(int col)
{
    if (col < 0) return "ERR";
    std::string out;
    // Bijective base 26 with 0 as "A": 25 is "Z", 26 "AA", 701 "ZZ", 702 "AAA". Working in long
    // long keeps col + 1 from overflowing.
    long long n = static_cast<long long>(col) + 1;
    while (n > 0) {
        --n;
        out.insert(out.begin(), static_cast<char>('A' + n % 26));
        n /= 26;
    }
    return out;
}

std::string CellName(int row, int col)
{
    // Row and column count from 0 but are written from 1: (0, 0) is "A1".
    return ColToLetters(col) + std::to_string(static_cast<long long>(row) + 1);
}

void ParseCellName(std::string_view name, int& col, int& row)
{
    col = row = -1;
    if (name.size() < 2) return;
    const auto letter = [](char c) {
        return c >= 'a' && c <= 'z' ? c - 'a' : c >= 'A' && c <= 'Z' ? c - 'A' : -1;
    };
    const int first = letter(name[0]);
    if (first < 0) return;
    std::size_t digits = 1;
    col = first;
    if (const int second = letter(name[1]); second >= 0) {
        // Two letters read as (first + 1) × 26 + second, so "AA" is 26 and "ZZ" is 701, matching
        // ColToLetters for names of up to two letters.
        col = (first + 1) * 26 + second;
        digits = 2;
    }
    // Only decimal digits make a row number (no sign, blanks or hexadecimal forms).
    const std::string_view text = name.substr(digits, 4);
    int number = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return;
        number = number * 10 + (c - '0');
    }
    if (!text.empty() && number > 0) row = number - 1;
}

bool ParseCellRef(std::string_view ref, int& row, int& col)
{
    // Everything up to the last "->" is dropped, so "Sheet->C5" reads as row 4, column 2.
    if (const std::size_t arrow = ref.rfind("->"); arrow != std::string_view::npos)
        ref.remove_prefix(arrow + 2);
    ParseCellName(ref, col, row);
    return row >= 0;
}

std::pair<int, int> CellNameToPoint(std::string_view name)
{
    int row = -1, col = -1;
    // Returning {-1, -1} also resets a column that ParseCellName may have set before failing on
    // the row.
    if (!ParseCellRef(name, row, col)) return {-1, -1};
    return {row, col};
}

std::string VersionText(const std::array<std::int32_t, 4>& version)
{
    return std::to_string(version[0]) + "." + std::to_string(version[1]) + "." + std::to_string(version[2]) +
           "." + std::to_string(version[3]);
}

}  // namespace qs::lib
