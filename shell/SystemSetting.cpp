/*
 * Keeps the program-wide record of the four working folders. SystemSetting takes the record from
 * the App's store and loads it on first access. LoadSystemSetting reads each key listed in Fields
 * from system.cfg, falls back to a named sub-folder of WorkFolder, and tries to create every
 * folder. SaveSystemSetting writes the non-empty folders back under the same keys, so Fields is
 * the one list used for both reading and writing.
 */
#include "shell/SystemSetting.h"

#include "lib/SysConfig.h"
#include "platform/base/App.h"
#include "platform/fs/Path.h"

#include <array>
#include <utility>

namespace qs::shell {

namespace {

// Each field with its key and the name of its default folder.
std::array<std::pair<std::string TSystemSetting::*, const char*>, 4> Fields()
{
    // Each key string is also looked up in DefaultName, so a new field needs an entry in both
    // places.
    return {{{&TSystemSetting::UpsendDir, "UpsendDir"},
             {&TSystemSetting::AuditFileDir, "AuditFileDir"},
             {&TSystemSetting::DataPackageDir, "DataPackageDir"},
             {&TSystemSetting::Taskdir, "Taskdir"}}};
}

const char* DefaultName(std::string_view key)
{
    if (key == "UpsendDir") return "上报数据";
    if (key == "AuditFileDir") return "审核结果";
    if (key == "DataPackageDir") return "数据包";
    // Any key not matched above, Taskdir here, gets the task-folder default.
    return "任务目录";
}

std::string WithSlash(std::string folder)
{
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder;
}

// The App's copy of the record.
struct TSystemSettingHolder {
    TSystemSetting Setting;
};

}  // namespace

std::string WorkFolder()
{
    const std::string desktop = fs::DesktopDir();
    // The desktop gets a trailing slash added, while the fallback literal already ends in '/'.
    return fs::FolderExists(desktop) ? WithSlash(desktop) : fs::ProgramDir() + "Quillstack工作目录/";
}

void EnsureFolder(const std::string& folder)
{
    // Any std::exception raised while creating the folder is swallowed, so loading the settings
    // goes on.
    try {
        fs::CreateFolders(folder);
    } catch (const std::exception&) {
        // Left for the work that needs the folder to report.
    }
}

void LoadSystemSetting(TSystemSetting& setting)
{
    // The record is marked loaded before any folder is read, so it counts as loaded even when a
    // folder cannot be made.
    setting.Loaded = true;
    const std::string base = WorkFolder();
    for (const auto& [field, key] : Fields()) {
        std::string folder =
            lib::SysConfig().ReadString(key, "").empty() ? std::string() : lib::ReadSysConfigPath(key, "");
        // For example, with base "C:/Users/u/Desktop/" and an empty AuditFileDir, the field
        // becomes "C:/Users/u/Desktop/审核结果/".
        setting.*field = folder.empty() ? base + DefaultName(key) + "/" : WithSlash(std::move(folder));
        EnsureFolder(setting.*field);
    }
}

void SaveSystemSetting(const TSystemSetting& setting)
{
    for (const auto& [field, key] : Fields())
        if (!(setting.*field).empty()) lib::SysConfig().WriteString(key, setting.*field);
}

TSystemSetting& SystemSetting()
{
    TSystemSetting& setting = App::Instance().GetOrCreate<TSystemSettingHolder>().Setting;
    // The first caller pays for reading system.cfg and creating the folders.
    if (!setting.Loaded) LoadSystemSetting(setting);
    return setting;
}

bool SystemSettingUsed()
{
    // Uses Find rather than GetOrCreate and never calls LoadSystemSetting, so asking does not load
    // the record.
    const TSystemSettingHolder* holder = App::Instance().Find<TSystemSettingHolder>();
    return holder && holder->Setting.Loaded;
}

}  // namespace qs::shell
