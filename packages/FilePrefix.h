// What several parts share about data files: the head of a banner package file, the two-letter import
// prefix that names the kind of data a task collects and its numeric code, and the unit code and report
// period that a tax text file's name carries.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace qs::packages {

// The head of a banner package as the package lists and the tax text reader fill it.
struct TDataPackageHeader {
    std::string Id;
    std::string Caption;
    std::string UserId;
    std::string UserName;
    std::string Guid;
    std::string MajorVersion;
    std::string Reserved;
    std::string Bbq;
    std::string Format;
    std::string HeadLine;  // the whole head line
    std::string Btype;
    std::string Upid;
    std::string UpLoadOption;
    std::string Extra;
};

// Fills id, caption, userid, username, guid, majorVersion, format and bbq from a head line and keeps it.
void ParseDataPackageHead(std::string_view headLine, TDataPackageHeader& header);
// Reads the head of the banner package file (a Linux path): lines up to the first non-empty one, which
// must be "<package>", then the head line. Raises "this is not a valid package." when that line is not
// "<package>" or the id is not the banner.
void ReadDataPackageHeader(const std::string& fileName, TDataPackageHeader& header);

// The setters of the tax text reader's header keys.
void SetHeaderUserId(TDataPackageHeader& header, std::string_view value);
void SetHeaderUserName(TDataPackageHeader& header, std::string_view value);
void SetHeaderBbq(TDataPackageHeader& header, std::string_view value);
void SetHeaderBtype(TDataPackageHeader& header, std::string_view value);
void SetHeaderUpid(TDataPackageHeader& header, std::string_view value);

// The codes of the import prefixes: the letters as bytes, the first most significant.
inline constexpr std::int32_t kPrefixDB = 17474;
inline constexpr std::int32_t kPrefixKT = 19284;
inline constexpr std::int32_t kPrefixWB = 22338;
inline constexpr std::int32_t kPrefixXB = 22594;
inline constexpr std::int32_t kPrefixHG = 18503;
inline constexpr std::int32_t kPrefixJS = 19027;
inline constexpr std::int32_t kPrefixFP = 18000;
inline constexpr std::int32_t kPrefixPG = 20551;
inline constexpr std::int32_t kPrefixZS = 23123;
// Tasks whose single-unit submissions are banner packages all the same.
inline constexpr std::int32_t kPrefixSDZD = 1396988484;

// The prefix of the first kind whose words all occur in the caption in order; empty when none does.
std::string TaskCaptionToFilePrefix(std::string_view caption);
// The leading letters A to Z of the upper-cased name (after the last "\" or "/") packed into an integer:
// up to four letters, the first highest; 0 when the name does not begin with a letter.
std::int32_t FilePrefixCode(std::string_view fileName);

// The import prefix of the caption of the task open in the main window, and its code; empty and 0 when no
// task is open.
std::string GetCurrentTaskKindPrefix();
std::int32_t GetCurrentTaskKindCode();

// The unit code and the report period a tax text file's name carries, by the prefix of the name; empty
// for other names. A five-day or ten-day name whose period letter is outside its range raises
// texts::kBadPeriodLetter from PeriodFromFileName.
std::string UnitFromFileName(std::string_view fileName);
std::string PeriodFromFileName(std::string_view fileName);

}  // namespace qs::packages
