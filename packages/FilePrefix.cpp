/*
 * Reads and checks the head of a banner package, maps a task's caption to a two-letter import
 * prefix, packs such prefixes into integer codes, and takes a tax text file's name apart into unit
 * code and period. ReadDataPackageHeader reads with a bounded line reader, converts the head line
 * from GBK and parses it through ParseDataPackageHead. The prefix functions chain together: a
 * caption gives a prefix through PrefixRules, and FilePrefixCode turns that prefix, or a file's
 * base name, into the code that UnitFromFileName and PeriodFromFileName switch on.
 */
#include "packages/FilePrefix.h"

#include "lib/OptionText.h"
#include "lib/StrUtil.h"
#include "packages/PackageText.h"
#include "packages/Texts.h"
#include "platform/base/Error.h"
#include "platform/base/Seam.h"
#include "platform/encoding/Gbk.h"
#include "share/api/seams/ShellSeam.h"
#include "share/api/task/Task.h"

#include <fstream>
#include <vector>

namespace qs::packages {

namespace {

// One kind of data: its import prefix and the caption words that mark it, all of which must occur
// in the listed order.
struct TPrefixRule {
    const char* prefix;
    std::vector<std::string> words;
};

const std::vector<TPrefixRule>& PrefixRules()
{
    // The rules are tried from top to bottom, and the first one whose words all match wins, so a
    // caption that satisfies two rules gets the earlier rule's prefix.
    static const std::vector<TPrefixRule> rules = {
        {"DB", {"电", "月报"}}, {"KT", {"统", "月报"}},           {"WB", {"五", "日", "报"}},
        {"XB", {"旬", "报"}},   {"HG", {"税", "户", "管"}},       {"JS", {"统一", "发票", "结算"}},
        {"FP", {"发票", "销"}}, {"PG", {"普通", "发票", "管理"}}, {"ZS", {"重点", "税源"}},
    };
    return rules;
}

std::string_view BaseName(std::string_view fileName)
{
    const std::size_t slash = fileName.find_last_of("\\/");
    // Both separators are accepted, so Windows and Linux paths give the same base name; a name
    // without any separator is returned whole.
    return slash == std::string_view::npos ? fileName : fileName.substr(slash + 1);
}

// Characters from..to (1-based, inclusive) of the name; shorter when the name is.
std::string Chars(std::string_view name, std::size_t from, std::size_t to)
{
    // A start past the end gives an empty string, and substr clamps the count, so "AB12" from 3 to
    // 6 gives "12".
    if (from > name.size()) return {};
    return std::string(name.substr(from - 1, to - from + 1));
}

}  // namespace

void ParseDataPackageHead(std::string_view headLine, TDataPackageHeader& header)
{
    header.Id = lib::ReadListOption(headLine, "id");
    header.Caption = lib::ReadListOption(headLine, "caption");
    header.UserId = lib::ReadListOption(headLine, "userid");
    header.UserName = lib::ReadListOption(headLine, "username");
    header.Guid = lib::ReadListOption(headLine, "guid");
    header.MajorVersion = lib::ReadListOption(headLine, "majorVersion");
    header.Format = lib::ReadListOption(headLine, "format");
    header.Bbq = lib::ReadListOption(headLine, "bbq");
    header.HeadLine = std::string(headLine);
}

namespace {

// One line of at most kMaxHeadLine bytes (without its end); false at the end of the file or for a longer
// line, so that a large file that is no package is never read whole.
constexpr std::size_t kMaxHeadLine = 64 * 1024;
bool ReadHeadLine(std::istream& in, std::string& line)
{
    line.clear();
    for (int ch; (ch = in.get()) != std::char_traits<char>::eof();) {
        if (ch == '\n') break;
        // The size is tested before the byte is appended, so a line of exactly kMaxHeadLine bytes
        // is still accepted and only one more byte that is not a line end fails.
        if (line.size() == kMaxHeadLine) return false;
        line += static_cast<char>(ch);
    }
    // An empty read at the end of the stream means no line; a last line that has no line end is
    // still returned. A file that cannot be opened ends up here too, so it raises the same "not a
    // valid package" error.
    if (line.empty() && !in) return false;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
}

}  // namespace

void ReadDataPackageHeader(const std::string& fileName, TDataPackageHeader& header)
{
    std::ifstream in(fileName, std::ios::binary);
    std::string line;
    bool found = false;
    // Blank lines are skipped, and the first other line decides: found is set only when that line
    // is exactly "<package>".
    while (ReadHeadLine(in, line)) {
        if (line.empty()) continue;
        found = line == "<package>";
        break;
    }
    if (!found || !ReadHeadLine(in, line)) throw Exception(texts::kNotAValidPackage);
    // The head line is GBK bytes, so it is converted before its options are parsed.
    ParseDataPackageHead(enc::GbkToUtf8(line), header);
    if (header.Id != kBannerId) throw Exception(texts::kNotAValidPackage);
}

void SetHeaderUserId(TDataPackageHeader& header, std::string_view value) { header.UserId = value; }
void SetHeaderUserName(TDataPackageHeader& header, std::string_view value) { header.UserName = value; }
void SetHeaderBbq(TDataPackageHeader& header, std::string_view value) { header.Bbq = value; }
void SetHeaderBtype(TDataPackageHeader& header, std::string_view value) { header.Btype = value; }
void SetHeaderUpid(TDataPackageHeader& header, std::string_view value) { header.Upid = value; }

std::string TaskCaptionToFilePrefix(std::string_view caption)
{
    for (const TPrefixRule& rule : PrefixRules())
        if (lib::ContainsInOrder(caption, rule.words)) return rule.prefix;
    return {};
}

std::int32_t FilePrefixCode(std::string_view fileName)
{
    const std::string name = enc::AsciiUpper(BaseName(fileName));
    std::uint32_t code = 0;
    std::size_t letters = 0;
    // Example: "db2403.txt" is upper-cased to "DB2403.TXT". 'D' and 'B' are packed as 68*256+66 =
    // 17474, which is kPrefixDB, and the '2' ends the loop. At most four letters are taken.
    while (letters < name.size() && letters < 4 && name[letters] >= 'A' && name[letters] <= 'Z') {
        code = code * 256 + static_cast<unsigned char>(name[letters]);
        ++letters;
    }
    return static_cast<std::int32_t>(code);
}

std::string GetCurrentTaskKindPrefix()
{
    const api::TTask* task = Seam<api::IShellSeam>().GetOpenTask();
    return task ? TaskCaptionToFilePrefix(task->Caption) : std::string();
}

std::int32_t GetCurrentTaskKindCode()
{
    const std::string prefix = GetCurrentTaskKindPrefix();
    return prefix.empty() ? 0 : FilePrefixCode(prefix);
}

std::string UnitFromFileName(std::string_view fileName)
{
    const std::string_view name = BaseName(fileName);
    // The unit code sits at a fixed place after the prefix. PG names carry a shorter period, so
    // their code starts earlier. WB and XB names keep their period letter in the seventh
    // character, so their code starts one place later.
    switch (FilePrefixCode(name)) {
    case kPrefixDB:
    case kPrefixFP:
    case kPrefixHG:
    case kPrefixJS:
    case kPrefixKT: return Chars(name, 7, 13);
    case kPrefixPG: return Chars(name, 5, 11);
    case kPrefixWB:
    case kPrefixXB: return Chars(name, 8, 14);
    default: return {};
    }
}

std::string PeriodFromFileName(std::string_view fileName)
{
    const std::string_view name = BaseName(fileName);
    const std::int32_t code = FilePrefixCode(name);
    switch (code) {
    case kPrefixDB:
    case kPrefixFP:
    case kPrefixHG:
    case kPrefixJS:
    // Example: "DB2403…" gives "20" + "2403" + "--" = "202403--", and a PG name such as "PG24…"
    // gives "2024----".
    case kPrefixKT: return "20" + Chars(name, 3, 6) + "--";
    case kPrefixPG: return "20" + Chars(name, 3, 4) + "----";
    case kPrefixWB:
    case kPrefixXB: {
        const char last = code == kPrefixWB ? 'F' : 'C';
        // The seventh character is the period letter: A to F for WB and A to C for XB. For
        // example, "WB2403C…" gives "2024" "03" + "0" + "3" = "20240303". A name shorter than
        // seven characters yields '\0', which is below 'A' and so raises.
        const char letter = name.size() >= 7 ? static_cast<char>(enc::AsciiUpper(name.substr(6, 1))[0]) : '\0';
        if (letter < 'A' || letter > last) throw Exception(FillIn(texts::kBadPeriodLetter, {name}));
        return "20" + Chars(name, 3, 6) + '0' + static_cast<char>('1' + (letter - 'A'));
    }
    default: return {};
    }
}

}  // namespace qs::packages
