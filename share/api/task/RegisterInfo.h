// The registration information of a task: its identity and versions (GUID texts), how and by which
// report unit it was registered on this machine, the computers it is registered on and a few flags.
// TRpTaskRegInfo keeps it in key=value files; TRegisterInfo, which the task holds, in the task folder's
// "task.ini" (section "任务注册信息") and "Userinfo.ini".
//
// What the task does with it (the task keeps two TRegisterInfo objects): before loading the files it sets
// PassWordNeeded, AdminUserId and AdminPassword from its option "pinfo"; then
//     info.LoadFromFiles(<task folder>/task.ini, <task folder>/Userinfo.ini)
// which fills missing identifiers with fresh GUIDs and writes "task.ini" back at once.
#pragma once

#include "lib/Records.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qs::api {

// The report unit that registered a task.
struct TUserInfo {
    std::string UpId;      // upper unit code
    std::string UserId;    // unit code
    std::string UserName;  // unit name
};

// 0 (a summary unit) gives "9", 1 (a base unit) "0"; back, "0" gives 1 and every other text 0.
std::string RegisterTypeToText(std::uint8_t registerType);
std::uint8_t RegisterTypeFromText(std::string_view text);

class TRpTaskRegInfo {
public:
    TRpTaskRegInfo() = default;
    virtual ~TRpTaskRegInfo() = default;
    TRpTaskRegInfo(const TRpTaskRegInfo&) = default;
    TRpTaskRegInfo& operator=(const TRpTaskRegInfo&) = default;

    // The key=value forms; a missing file reads as nothing (the fields keep their values).
    virtual void LoadFromFile(const std::string& fileName);
    virtual void SaveToFile(const std::string& fileName);
    virtual void LoadUserInfo(const std::string& fileName);
    virtual void SaveUserInfo(const std::string& fileName);

    // LoadFromFile, FillMissingIds, SaveToFile (so the registration file is written on every load), then
    // LoadUserInfo.
    void LoadFromFiles(const std::string& regFile, const std::string& userFile);
    // SaveToFile, then SaveUserInfo when userFile is not empty.
    void SaveToFiles(const std::string& regFile, const std::string& userFile);
    // Each of Guid, MajorVersion, MinorVersion that is empty gets a new GUID text.
    void FillMissingIds();
    void ClearUserInfo();
    std::string GetRegisterTypeText() const { return RegisterTypeToText(RegisterType); }

    std::string UpId, UserId, UserName;
    std::string Guid;               // identity of the task, "{...}"
    std::string MajorVersion;       // structure version, a GUID text
    std::string MinorVersion;       // second version, a GUID text
    std::uint8_t RegisterType = 0;  // 0 summary unit, 1 base unit
    std::string RegUser;            // kept only by the key=value form
    bool PassWordNeeded = false;    // from the task option "pinfo"; saved, never read back
    std::string AdminUserId;        // the built-in administrator account (never stored here)
    std::string AdminPassword;
    bool IsInherited = false;
    std::vector<std::string> UserList;            // computers the task is registered on
    std::vector<std::string> CompatibleGuidList;  // further task GUIDs
    bool AllowEmptyData = true;
    lib::TExp BaseUserCondition;  // condition on base units
};

class TRegisterInfo : public TRpTaskRegInfo {
public:
    // "task.ini", section "任务注册信息": other sections and keys stay as they are. PassWordNeeded is
    // written but not read back, BaseUserCondition carries only its source text.
    void LoadFromFile(const std::string& fileName) override;
    // Creates the file's folder (with every missing parent) first.
    void SaveToFile(const std::string& fileName) override;
    // "Userinfo.ini": the lines "UpId", "UserId", "UserName" (names in any case); a missing file leaves
    // the fields as they are.
    void LoadUserInfo(const std::string& fileName) override;
    // Keeps the file's "SameBBH" and every line it does not manage.
    void SaveUserInfo(const std::string& fileName) override;
};

// The section of "task.ini" that holds the registration information.
inline constexpr std::string_view kRegInfoSection = "任务注册信息";

// Sets the lines "UpId", "UserId", "UserName" and "SameBBH" ("true"/"false") of a "Userinfo.ini",
// keeping its other lines; an empty value removes its line. Datasets use it for their folders too.
void WriteUserInfoFile(const std::string& fileName, std::string_view upId, std::string_view userId,
                       bool sameBBH, std::string_view userName);

// Whether the line name of a name=value file is exactly "true"; def when the file or the line is missing
// or the value is empty.
bool ReadBoolValue(const std::string& fileName, std::string_view name, bool def);
// The value of the line name (in any case) of a name=value file; empty when the file or the line is missing.
std::string ReadNameValue(const std::string& fileName, std::string_view name);

}  // namespace qs::api
