/*
 * Reads and writes a task's registration in three text forms. The first is key=value text, kept as
 * GBK on disk and UTF-8 in memory, where the base-unit condition nests as its own key=value text
 * inside one value. The second is an INI section. The third is name=value line files edited in
 * place, so lines they do not manage survive. Loading the key=value form writes it back after
 * filling empty identifiers with new GUIDs, and the free helpers read or write single name=value
 * lines without a registration object.
 */
#include "share/api/task/RegisterInfo.h"

#include "lib/Escape.h"
#include "lib/FileUtils.h"
#include "lib/FolderOps.h"
#include "lib/IniFile.h"
#include "lib/OptionText.h"
#include "lib/RtlText.h"
#include "lib/StrUtil.h"
#include "lib/SysInfo.h"
#include "platform/encoding/Gbk.h"
#include "platform/fs/Path.h"

#include <filesystem>
#include <optional>

namespace qs::api {

namespace {

constexpr std::string_view kCrLf = "\r\n";
constexpr std::string_view kEq = "=";

// A file of "name=value" lines as the platform's string list handles them: a name matches the text
// before the first "=" of a line, in any case; a line without "=" has no name; every line is kept.
class TNameValueLines {
public:
    // Reads the file when it exists.
    explicit TNameValueLines(const std::string& fileName) : m_fileName(fileName)
    {
        // A missing file starts with no lines, so Save then creates it.
        if (fs::FileExists(fileName)) m_lines = lib::LoadTextLines(lib::LocalPath(fileName));
    }

    std::string Value(std::string_view name) const
    {
        int i = IndexOfName(name);
        if (i < 0) return {};
        const std::string& line = m_lines[static_cast<std::size_t>(i)];
        // IndexOfName matches only lines holding '=', so find always succeeds here. The value is
        // everything after the first '=': "a=b=c" read under "a" gives "b=c".
        return line.substr(line.find('=') + 1);
    }

    // A value replaces the line or is appended; an empty value deletes the line.
    void SetValue(std::string_view name, std::string_view value)
    {
        int i = IndexOfName(name);
        // Deleting drops only the first matching line; later lines with the same name stay.
        if (value.empty()) {
            if (i >= 0) m_lines.erase(m_lines.begin() + i);
            return;
        }
        // The name is written as passed, so a line found as "userid" is rewritten as "UserId".
        std::string line = std::string(name) + "=" + std::string(value);
        if (i < 0)
            m_lines.push_back(std::move(line));
        else
            m_lines[static_cast<std::size_t>(i)] = std::move(line);
    }

    // Every line followed by CR LF.
    void Save() const
    {
        std::string text;
        for (const std::string& line : m_lines) {
            text += line;
            text += kCrLf;
        }
        // The whole text is converted from UTF-8 to GBK and written in one call.
        lib::WriteFileAtomic(m_fileName, enc::Utf8ToGbk(text));
    }

private:
    int IndexOfName(std::string_view name) const
    {
        for (std::size_t i = 0; i < m_lines.size(); ++i) {
            std::size_t eq = m_lines[i].find('=');
            // Names compare case-insensitively and only up to the first '='; the first matching
            // line wins.
            if (eq != std::string::npos && enc::SameText(std::string_view(m_lines[i]).substr(0, eq), name))
                return static_cast<int>(i);
        }
        return -1;
    }

    std::string m_fileName;
    std::vector<std::string> m_lines;
};

// The key=value text of a file, or nothing when it does not exist.
bool LoadKeyValueText(const std::string& fileName, std::string& text)
{
    // A file that cannot be loaded returns false with text untouched, so the callers' fields keep
    // their values.
    std::optional<std::string> bytes = lib::TryLoadFile(fileName);
    if (!bytes) return false;
    text = enc::GbkToUtf8(*bytes);
    return true;
}

void SaveKeyValueText(const std::string& fileName, const std::string& text)
{
    lib::WriteFileAtomic(fileName, enc::Utf8ToGbk(text));
}

std::vector<std::string> SplitList(const std::string& text)
{
    // An empty setting gives no entries rather than being passed to SplitStr.
    if (text.empty()) return {};
    return lib::SplitStr(text, ",");
}

}  // namespace

// Every value other than 1 maps to "9", and RegisterTypeFromText maps every text but "0" to 0. So
// 1 gives "0" and back 1, and 0 gives "9" and back 0.
std::string RegisterTypeToText(std::uint8_t registerType) { return registerType == 1 ? "0" : "9"; }

std::uint8_t RegisterTypeFromText(std::string_view text) { return text == "0" ? 1 : 0; }

void TRpTaskRegInfo::LoadFromFile(const std::string& fileName)
{
    std::string text;
    if (!LoadKeyValueText(fileName, text)) return;
    Guid = lib::ReadOption(text, "guid");
    MajorVersion = lib::ReadOption(text, "majorVersion");
    MinorVersion = lib::ReadOption(text, "minorVersion");
    RegisterType = RegisterTypeFromText(lib::ReadOption(text, "registerType"));
    RegUser = lib::ReadOption(text, "regUser");
    // Compared case-insensitively: "TRUE" or "true" sets it, and anything else, including a
    // missing key, clears it.
    PassWordNeeded = enc::SameText(lib::ReadOption(text, "passWordNeeded"), "true");
    // The condition is a key=value text of its own, stored as the value of "BaseUserCondition".
    // Its "hzexp" part was escaped on save and is unescaped here.
    std::string condition = lib::ReadOption(text, "BaseUserCondition");
    BaseUserCondition.Zz = lib::ReadOption(condition, "zzexp");
    BaseUserCondition.Hz = lib::UnescapeStr(lib::ReadOption(condition, "hzexp"));
}

void TRpTaskRegInfo::SaveToFile(const std::string& fileName)
{
    std::string condition;
    // Built first so that the whole nested text, with its CR LF separators, is stored as one
    // value.
    lib::SetOptionValue(condition, "zzexp", BaseUserCondition.Zz, kCrLf, kEq);
    lib::SetOptionValue(condition, "hzexp", lib::EscapeStr(BaseUserCondition.Hz), kCrLf, kEq);
    std::string text;
    lib::SetOptionValue(text, "guid", Guid, kCrLf, kEq);
    lib::SetOptionValue(text, "majorVersion", MajorVersion, kCrLf, kEq);
    lib::SetOptionValue(text, "minorVersion", MinorVersion, kCrLf, kEq);
    lib::SetOptionValue(text, "registerType", GetRegisterTypeText(), kCrLf, kEq);
    lib::SetOptionValue(text, "regUser", RegUser, kCrLf, kEq);
    lib::SetOptionBool(text, "passWordNeeded", PassWordNeeded, kCrLf, kEq);
    lib::SetOptionValue(text, "BaseUserCondition", condition, kCrLf, kEq);
    SaveKeyValueText(fileName, text);
}

void TRpTaskRegInfo::LoadUserInfo(const std::string& fileName)
{
    std::string text;
    if (!LoadKeyValueText(fileName, text)) return;
    UpId = lib::ReadOption(text, "upId");
    UserId = lib::ReadOption(text, "userId");
    UserName = lib::ReadOption(text, "userName");
}

void TRpTaskRegInfo::SaveUserInfo(const std::string& fileName)
{
    std::string text;
    lib::SetOptionValue(text, "upId", UpId, kCrLf, kEq);
    lib::SetOptionValue(text, "userId", UserId, kCrLf, kEq);
    lib::SetOptionValue(text, "userName", UserName, kCrLf, kEq);
    SaveKeyValueText(fileName, text);
}

void TRpTaskRegInfo::LoadFromFiles(const std::string& regFile, const std::string& userFile)
{
    LoadFromFile(regFile);
    // Runs between load and save so that identifiers generated for a new or incomplete file are
    // written at once and stay the same on the next load.
    FillMissingIds();
    SaveToFile(regFile);
    LoadUserInfo(userFile);
}

void TRpTaskRegInfo::SaveToFiles(const std::string& regFile, const std::string& userFile)
{
    SaveToFile(regFile);
    if (!userFile.empty()) SaveUserInfo(userFile);
}

void TRpTaskRegInfo::FillMissingIds()
{
    // Each empty field gets a separate CreateGuidText call.
    for (std::string* id : {&Guid, &MajorVersion, &MinorVersion})
        if (id->empty()) *id = lib::CreateGuidText();
}

void TRpTaskRegInfo::ClearUserInfo()
{
    UpId.clear();
    UserId.clear();
    UserName.clear();
}

void TRegisterInfo::LoadFromFile(const std::string& fileName)
{
    lib::TIniFile ini(fileName);
    Guid = lib::Trim(ini.ReadString(kRegInfoSection, "Guid", ""));
    MajorVersion = lib::Trim(ini.ReadString(kRegInfoSection, "MainVersion", ""));
    MinorVersion = lib::Trim(ini.ReadString(kRegInfoSection, "SecondVersion", ""));
    // Here RegisterType is the INI integer, not the "0"/"9" text of the key=value form; a missing
    // key gives 0.
    RegisterType = static_cast<std::uint8_t>(ini.ReadInteger(kRegInfoSection, "RegisterType", 0));
    // Lists are comma-joined in one key, the same form SaveToFile writes with JoinStrings.
    UserList = SplitList(ini.ReadString(kRegInfoSection, "userlist", ""));
    CompatibleGuidList = SplitList(ini.ReadString(kRegInfoSection, "CompatibleGuidList", ""));
    IsInherited = ini.ReadBool(kRegInfoSection, "IsInherited", false);
    AllowEmptyData = ini.ReadBool(kRegInfoSection, "AllowEmptyData", true);
    // Only the source text is read; Hz keeps its value.
    BaseUserCondition.Zz = ini.ReadString(kRegInfoSection, "BaseUserCondition", "");
}

void TRegisterInfo::SaveToFile(const std::string& fileName)
{
    std::string folder = std::filesystem::path(lib::LocalPath(fileName)).parent_path().string();
    // Missing folders are created before TIniFile opens the file; UpdateFile at the end writes the
    // changes.
    if (!folder.empty() && !lib::IsDirectory(folder)) lib::ForceDirs(folder);
    lib::TIniFile ini(fileName);
    ini.WriteString(kRegInfoSection, "Guid", Guid);
    ini.WriteString(kRegInfoSection, "MainVersion", MajorVersion);
    ini.WriteString(kRegInfoSection, "SecondVersion", MinorVersion);
    ini.WriteString(kRegInfoSection, "CompatibleGuidList", lib::JoinStrings(CompatibleGuidList, ","));
    ini.WriteInteger(kRegInfoSection, "RegisterType", RegisterType);
    ini.WriteString(kRegInfoSection, "userlist", lib::JoinStrings(UserList, ","));
    ini.WriteBool(kRegInfoSection, "IsInherited", IsInherited);
    ini.WriteBool(kRegInfoSection, "PassWordNeeded", PassWordNeeded);
    ini.WriteBool(kRegInfoSection, "AllowEmptyData", AllowEmptyData);
    ini.WriteString(kRegInfoSection, "BaseUserCondition", BaseUserCondition.Zz);
    ini.UpdateFile();
}

void TRegisterInfo::LoadUserInfo(const std::string& fileName)
{
    // When the file exists, a missing line sets its field to empty.
    if (!fs::FileExists(fileName)) return;
    TNameValueLines lines(fileName);
    UpId = lines.Value("UpId");
    UserId = lines.Value("UserId");
    UserName = lines.Value("UserName");
}

void TRegisterInfo::SaveUserInfo(const std::string& fileName)
{
    // The file's current SameBBH (false when absent) is read and written back, because
    // WriteUserInfoFile always sets that line.
    WriteUserInfoFile(fileName, UpId, UserId, ReadBoolValue(fileName, "SameBBH", false), UserName);
}

void WriteUserInfoFile(const std::string& fileName, std::string_view upId, std::string_view userId,
                       bool sameBBH, std::string_view userName)
{
    TNameValueLines lines(fileName);
    lines.SetValue("UpId", upId);
    lines.SetValue("UserId", userId);
    lines.SetValue("UserName", userName);
    // Always "true" or "false" and never empty, so this line is never removed.
    lines.SetValue("SameBBH", sameBBH ? "true" : "false");
    lines.Save();
}

bool ReadBoolValue(const std::string& fileName, std::string_view name, bool def)
{
    const std::string value = ReadNameValue(fileName, name);
    // Only the exact text counts: "true" gives true, "True" or "1" give false, and an empty or
    // missing value gives def.
    return value.empty() ? def : value == "true";
}

std::string ReadNameValue(const std::string& fileName, std::string_view name)
{
    if (!fs::FileExists(fileName)) return {};
    return TNameValueLines(fileName).Value(name);
}

}  // namespace qs::api
