/*
 * Pure text rules for mail. They check that the settings a transport needs are filled in, parse a
 * mail date header, and recognise task and data mail subjects. They also split recipient lists and
 * host:port text and encode GBK text with tilde escapes. Each function works only on its
 * arguments, with no shared state. Values are trimmed of control characters and blanks before they
 * are judged, and failures give a neutral value: a 0 date, an empty string, the default port, or a
 * result with ok false.
 */
#include "transport/MailRules.h"

#include "platform/encoding/Gbk.h"
#include "share/api/task/MailParam.h"
#include "transport/Texts.h"

#include <algorithm>
#include <charconv>
#include <sstream>

namespace qs::transport {

namespace {

// Every byte at or below a space, control characters included, counts as blank; bytes of multibyte
// text are above 0x7F and stay.
std::string_view TrimBlanks(std::string_view text)
{
    while (!text.empty() && static_cast<unsigned char>(text.front()) <= ' ') text.remove_prefix(1);
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ') text.remove_suffix(1);
    return text;
}

// Trimmed, it compares at or below a single blank.
bool IsBlankEntry(std::string_view text) { return TrimBlanks(text) <= std::string_view(" "); }

// The whole text must be a number with an optional leading '-'; an empty text, "12a" or an
// out-of-range value fails.
bool ReadNumber(std::string_view text, int& value)
{
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() && !text.empty();
}

// Only lower-case three-letter names match: "mar" gives "03", "nov" gives "11", and anything else
// gives an empty string.
std::string MonthNumber(std::string_view name)
{
    static const char* const kMonths[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                          "jul", "aug", "sep", "oct", "nov", "dec"};
    for (int i = 0; i < 12; ++i)
        if (name == kMonths[i]) return (i < 9 ? "0" : "") + std::to_string(i + 1);
    return {};
}

// Only ASCII letters change; bytes of Chinese text pass through unchanged.
std::string Upper(std::string_view text)
{
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c); });
    return out;
}

}  // namespace

// Empty when ok; otherwise the field name followed by the must-enter or faulty suffix.
std::string TMailCheckResult::Message() const
{
    if (ok) return {};
    return name + (missing ? texts::kMustEnter : texts::kFaulty);
}

// Each fail overwrites the previous one, so the result names the last problem found in check
// order: with All and both servers blank, the SMTP server is reported.
TMailCheckResult CheckMailParam(const api::TMailParam& p, TMailCheck mode)
{
    TMailCheckResult result;
    const auto fail = [&](const char* name, bool missing) {
        result.ok = false;
        result.missing = missing;
        result.name = name;
    };
    if (mode == TMailCheck::All || mode == TMailCheck::Pop3) {
        if (IsBlankEntry(p.POP3Server))
            fail(texts::kNamePop3Server, true);
        else if (IsBlankEntry(p.POP3Account))
            fail(texts::kNamePop3Account, true);
        else if (IsBlankEntry(p.POP3Password))
            fail(texts::kNamePop3Password, true);
    }
    if (mode == TMailCheck::All || mode == TMailCheck::Smtp) {
        if (IsBlankEntry(p.SMTPServer))
            fail(texts::kNameSmtpServer, true);
        else if (IsBlankEntry(p.SMTPAccount))
            fail(texts::kNameSmtpAccount, true);
        else if (IsBlankEntry(p.MyEmail))
            fail(texts::kNameMyEmail, true);
        // The '@' test runs even after a missing field was recorded, and a MyEmail without '@'
        // replaces that earlier result as faulty.
        if (!IsBlankEntry(p.MyEmail) && p.MyEmail.find('@') == std::string::npos)
            fail(texts::kNameMyEmail, false);
        // The verification password is required only when NeedAuth is set.
        if (p.NeedAuth && IsBlankEntry(p.VerPassword)) fail(texts::kNameVerPassword, true);
    }
    if (mode == TMailCheck::All) {
        // The superior addresses are optional: only a filled one without '@' fails, and only under
        // All.
        if (!IsBlankEntry(p.UpEmail1) && p.UpEmail1.find('@') == std::string::npos)
            fail(texts::kNameUpEmail1, false);
        else if (!IsBlankEntry(p.UpEmail2) && p.UpEmail2.find('@') == std::string::npos)
            fail(texts::kNameUpEmail2, false);
    }
    return result;
}

bool IsValidEmail(std::string_view text)
{
    // At least one character is needed on each side of the first '@': "a@b" passes, while "@b" and
    // "a@" fail.
    const std::size_t at = text.find('@');
    return at != std::string_view::npos && at >= 1 && at + 1 < text.size();
}

lib::TDateTime ParseMailDate(std::string_view text)
{
    // Texts of 16 characters or fewer are rejected outright.
    if (text.size() <= 16) return 0;
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    std::string_view rest = lower;
    // Everything up to the first comma (the weekday) and from the first '+' (the zone offset) is
    // cut, leaving "d mon yyyy hh:mm:ss".
    if (const std::size_t comma = rest.find(','); comma != std::string_view::npos)
        rest.remove_prefix(comma + 1);
    rest = TrimBlanks(rest.substr(0, rest.find('+')));
    std::string_view words[3];
    // Three blank-separated words are taken as day, month name and year; missing words stay empty
    // and make the number checks fail.
    for (auto& word : words) {
        const std::size_t blank = rest.find(' ');
        word = rest.substr(0, blank);
        rest = blank == std::string_view::npos ? std::string_view() : rest.substr(blank + 1);
    }
    const std::string month = MonthNumber(words[1]);
    int year = 0, monthNumber = 0, day = 0;
    lib::TDateTime date = 0;
    if (month.empty() || !ReadNumber(words[2], year) || !ReadNumber(month, monthNumber) ||
        !ReadNumber(words[0], day) || !lib::TryMakeDate(year, monthNumber, day, date))
        return 0;
    // The time: the first word of the rest, "hh:mm" or "hh:mm:ss".
    rest = TrimBlanks(rest);
    const std::string_view time = rest.substr(0, rest.find(' '));
    int parts[3] = {0, 0, 0};
    std::size_t start = 0;
    // Up to three colon-separated numbers are read, and a missing or empty part counts as 0, so
    // "9:5" gives 9:05:00 and an empty time gives midnight.
    for (int i = 0; i < 3 && start <= time.size(); ++i) {
        const std::size_t colon = time.find(':', start);
        const std::string_view part =
            time.substr(start, colon == std::string_view::npos ? colon : colon - start);
        if (!part.empty() && !ReadNumber(part, parts[i])) return 0;
        if (colon == std::string_view::npos) break;
        start = colon + 1;
    }
    if (parts[0] > 23 || parts[1] > 59 || parts[2] > 59 || parts[0] < 0 || parts[1] < 0 || parts[2] < 0)
        return 0;
    // The time becomes a fraction of a day: 12:00:00 adds 43200 / 86400 = 0.5.
    return date + (parts[0] * 3600 + parts[1] * 60 + parts[2]) / 86400.0;
}

bool IsTaskMailSubject(std::string_view subject, std::string_view prefix)
{
    // Blanks around the subject are ignored, but the prefix must match exactly, case included.
    return TrimBlanks(subject).substr(0, prefix.size()) == prefix;
}

std::string DataMailPackageName(std::string_view subject)
{
    // In the marked form, the text after the mark is the name, and ".QYD" is added unless it
    // already appears in any case. In the suffix form, the text before the suffix is the name and
    // nothing is added.
    if (const std::size_t mark = subject.find(texts::kDataSubjectMark); mark != std::string_view::npos) {
        std::string name(TrimBlanks(subject.substr(mark + std::string_view(texts::kDataSubjectMark).size())));
        if (Upper(name).find(".QYD") == std::string::npos) name += ".QYD";
        return name;
    }
    if (const std::size_t suffix = subject.find(texts::kDataSubjectSuffix); suffix != std::string_view::npos)
        return std::string(TrimBlanks(subject.substr(0, suffix)));
    return {};
}

// Entries are split at commas and trimmed, and empty ones, such as after a final comma, are
// dropped: "a@x, b@y," gives To a@x and BCC b@y.
TRecipients SplitRecipients(std::string_view recipients)
{
    TRecipients out;
    std::vector<std::string> all;
    std::size_t start = 0;
    while (start < recipients.size()) {
        std::size_t comma = recipients.find(',', start);
        if (comma == std::string_view::npos) comma = recipients.size();
        const std::string_view address = TrimBlanks(recipients.substr(start, comma - start));
        if (!address.empty()) all.emplace_back(address);
        start = comma + 1;
    }
    if (all.empty()) return out;
    out.to = all.front();
    out.bcc.assign(all.begin() + 1, all.end());
    return out;
}

THostPort SplitHostPort(std::string_view text, int defaultPort)
{
    text = TrimBlanks(text);
    THostPort out{std::string(text), defaultPort};
    std::string_view host = text, port;
    // A bracketed host ends at ']'; anything after it other than ":port" leaves the whole text as
    // the host with the default port.
    if (!text.empty() && text.front() == '[') {
        const std::size_t close = text.find(']');
        if (close == std::string_view::npos) return out;
        host = text.substr(1, close - 1);
        if (close + 1 < text.size()) {
            if (text[close + 1] != ':') return out;
            port = text.substr(close + 2);
        }
    } else if (const std::size_t colon = text.find(':');
               colon != std::string_view::npos && text.find(':', colon + 1) == std::string_view::npos) {
        host = text.substr(0, colon);
        port = text.substr(colon + 1);
    }
    int number = 0;
    out.host = std::string(host);
    // A port that is not a number or lies outside 1..65535 keeps the default, so "host:0" gives
    // host with the default port.
    if (ReadNumber(port, number) && number > 0 && number < 65536) out.port = number;
    return out;
}

std::string HzEncode(std::string_view utf8)
{
    const std::string gbk = enc::Utf8ToGbk(utf8);
    std::string out;
    bool gbMode = false;
    // The switch sequence is written only when the mode changes, so consecutive double-byte
    // characters share one "~{" ... "~}" span.
    const auto setMode = [&](bool gb) {
        if (gb != gbMode) out += gb ? "~{" : "~}";
        gbMode = gb;
    };
    for (std::size_t i = 0; i < gbk.size(); ++i) {
        const auto c = static_cast<unsigned char>(gbk[i]);
        if (c < 0x80) {
            setMode(false);
            // A literal '~' is doubled so it is not read as a switch.
            out += c == '~' ? "~~" : std::string(1, static_cast<char>(c));
            continue;
        }
        const auto trail = i + 1 < gbk.size() ? static_cast<unsigned char>(gbk[i + 1]) : 0;
        ++i;  // a lead byte always has its trail in GBK
        // Only pairs in these byte ranges are written, each byte with its high bit cleared; any
        // other double-byte character becomes a single '?'.
        if (c >= 0xA1 && c <= 0xF7 && trail >= 0xA1 && trail <= 0xFE) {
            setMode(true);
            out += static_cast<char>(c & 0x7F);
            out += static_cast<char>(trail & 0x7F);
        } else {
            setMode(false);
            out += '?';
        }
    }
    // The output always ends outside a double-byte span.
    setMode(false);
    return out;
}

}  // namespace qs::transport
