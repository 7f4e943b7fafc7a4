/*
 * Backs the task dialogs of the report server. It picks the newest task of each guid, proposes a
 * folder for a new task, and parses the BI sources text. It keeps login fields, with a scrambled
 * password, under a key prefix in a settings map, and finds the unit a login stands for. It
 * downloads a task package, writes that unit into the unpacked task's registration, and packs and
 * publishes a task. The server's HTTP reply cap and its progress pointer are set only for one
 * call; small guard structs put them back on return and on exception alike.
 */
#include "transport/ServerTasks.h"

#include <algorithm>
#include <filesystem>

#include "lib/BlockCipher.h"
#include "lib/FileUtils.h"
#include "lib/FolderOps.h"
#include "lib/RtlText.h"
#include "lib/StringMap.h"
#include "lib/uProgress.h"
#include "platform/fs/Path.h"
#include "share/api/folder/TaskFolder.h"
#include "share/api/task/RegisterInfo.h"
#include "transport/TaskPackage.h"
#include "transport/Texts.h"

namespace qs::transport {

std::vector<TServerTaskInfo> NewestTaskPerGuid(const std::vector<TServerTaskInfo>& tasks)
{
    std::vector<TServerTaskInfo> newest;
    for (const TServerTaskInfo& task : tasks) {
        // A linear search over the kept tasks, so a guid keeps the slot of its first appearance
        // and a newer task replaces it in place. Example: A "2", B "1", A "3" gives A "3", B "1".
        auto same = std::find_if(newest.begin(), newest.end(),
                                 [&](const TServerTaskInfo& kept) { return kept.guid == task.guid; });
        if (same == newest.end())
            newest.push_back(task);
        else if (task.publishDate > same->publishDate)
            *same = task;
    }
    // The filter runs after the newest is chosen, so an older task of a guid whose newest is out
    // of date does not come back.
    std::erase_if(newest, [](const TServerTaskInfo& task) { return task.outofdate; });
    return newest;
}

std::string ProposeServerTaskFolder(const std::string& caption, const std::string& workFolder)
{
    std::string folder = fs::SafeJoin(workFolder, lib::CleanFileName(caption) + ".QVF");
    // The result always ends with "/".
    if (folder.back() != '/') folder += '/';
    return folder;
}

std::vector<std::pair<std::string, std::string>> ParseBiSources(const std::string& text)
{
    std::vector<std::pair<std::string, std::string>> sources;
    std::size_t start = 0;
    // "<=" lets the last line be read when it has no line break. A text ending in "\n" yields one
    // more empty line, which the blank check skips; empty text yields no source.
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!lib::Trim(line).empty()) {
            // Only the first comma splits: "7,Sales,East" gives ("7", "Sales,East"), and a line
            // with no comma gives an empty name.
            const std::size_t comma = line.find(',');
            if (comma == std::string::npos)
                sources.emplace_back(line, std::string());
            else
                sources.emplace_back(line.substr(0, comma), line.substr(comma + 1));
        }
        start = end + 1;
    }
    return sources;
}

std::string ReadScrambledSecret(const lib::TStringMap& map, std::string_view key)
{
    const std::string stored = map.ReadString(key, "");
    // An absent or empty value skips decryption.
    if (stored.empty()) return {};
    try {
        return lib::DesDecryptHex(stored);
    } catch (const std::exception&) {
        // A value that is no scrambled password is never taken as the password itself.
        return {};
    }
}

void WriteScrambledSecret(lib::TStringMap& map, std::string_view key, const std::string& pass, bool keep)
{
    // Writing an empty value when the password is not kept, or is empty, also clears any password
    // stored before.
    map.WriteString(key, keep && !pass.empty() ? lib::DesEncryptHex(pass) : "");
}

namespace {

// Example: prefix "publish.server" and name "url" give "publish.server.url".
std::string Key(std::string_view prefix, const char* name) { return std::string(prefix) + "." + name; }

void Hint(lib::IProgress* progress, const std::string& text)
{
    if (progress) progress->SetHint(text);
}

void Log(lib::IProgress* progress, const std::string& text)
{
    if (progress) progress->AddMessage(text);
}

}  // namespace

TServerTaskLogin LoadServerTaskLogin(const lib::TStringMap& map, std::string_view prefix)
{
    TServerTaskLogin login;
    login.url = map.ReadString(Key(prefix, "url"), "");
    login.ssl = map.ReadBool(Key(prefix, "ssl"), false);
    login.user = map.ReadString(Key(prefix, "user"), "");
    login.savePass = map.ReadBool(Key(prefix, "savepass"), false);
    // When savePass is false, the stored ".pass" is not read and pass stays empty.
    if (login.savePass) login.pass = ReadScrambledSecret(map, Key(prefix, "pass"));
    return login;
}

void SaveServerTaskLogin(const TServerTaskLogin& login, lib::TStringMap& map, std::string_view prefix)
{
    map.WriteString(Key(prefix, "url"), login.url);
    map.WriteBool(Key(prefix, "ssl"), login.ssl);
    map.WriteString(Key(prefix, "user"), login.user);
    map.WriteBool(Key(prefix, "savepass"), login.savePass);
    WriteScrambledSecret(map, Key(prefix, "pass"), login.pass, login.savePass);
}

void ServerLoginUnit(TRpServer& server, const std::string& user, TServerUserInfo& unit)
{
    // Administrator and user logins take their unit from the session. Any other login asks the
    // server's unit list by name and type, which fills unit.
    if (server.IsAdmin() || server.IsUser()) {
        unit.unitCode = server.UserId();
        unit.unitKind = server.UserType();
        return;
    }
    server.ListUser(user, server.UserType(), unit);
}

std::string DownloadServerTask(TRpServer& server, const std::string& taskid, const std::string& folder,
                               std::uint64_t maxBytes)
{
    const std::string file = fs::Resolve(folder, "task" + std::string(kTaskPackageExt));
    // The guard is built before the cap is raised, so kMaxReply is restored even when
    // SetMaxReplyBytes or the download throws.
    struct TCap {
        THttpSession& http;
        ~TCap() { http.SetMaxReplyBytes(TRpServer::kMaxReply); }
    } cap{server.Http()};
    server.Http().SetMaxReplyBytes(maxBytes);
    server.DownloadTask(taskid, file, "_Resource\\" + std::string(kInnerTaskPackage));
    return file;
}

void RegisterServerUnit(const std::string& taskFolder, const TServerUserInfo& unit)
{
    const std::string regFile = fs::Resolve(taskFolder, std::string(api::taskfolder::kTaskIni));
    const std::string userFile = fs::Resolve(taskFolder, std::string(api::taskfolder::kUserInfoIni));
    api::TRegisterInfo reg;
    // Loading first keeps every other registration field. Only the four below are overwritten
    // before saving.
    reg.LoadFromFiles(regFile, userFile);
    reg.UpId = unit.upperCode;
    reg.UserId = unit.unitCode;
    reg.UserName = unit.unitName;
    // Kind "0" gives 1; any other kind, empty included, gives 0.
    reg.RegisterType = unit.unitKind == "0" ? 1 : 0;
    reg.SaveToFiles(regFile, userFile);
}

void PublishServerTask(TRpServer& server, api::TTask& task, const TServerPublish& publish,
                       lib::IProgress* progress)
{
    // An update is chosen by a non-empty oldtask alone.
    const bool update = !publish.oldtask.empty();
    if (progress) progress->SetPosition(0, 0);
    Log(progress, texts::kPackingTask);
    const lib::TPrivateTempFolder temp;
    // Both choices carry spBasicReports and spAlways; withAnalysis adds spAnalysisReports.
    const std::uint8_t flags =
        publish.withAnalysis ? spBasicReports | spAnalysisReports | spAlways : spBasicReports | spAlways;
    // The package is built under the private temporary folder, which lives until this function
    // returns.
    const std::string package = BuildServerTaskPackage(task, progress, flags, temp.Path() + "task.tmp");
    Log(progress, texts::kFilesPacked);
    Hint(progress, texts::kTaskPackedHint);
    Log(progress, texts::kTaskPackedLog);
    if (progress) progress->SetPosition(0, 0);

    // Clearing the server's progress on every exit keeps it from holding the caller's progress
    // pointer after this call.
    struct TProgressHandOver {
        TRpServer& server;
        ~TProgressHandOver() { server.SetProgress(nullptr); }
    } handOver{server};
    server.SetProgress(progress);
    Hint(progress, update ? texts::kUpdatingTask : texts::kPublishingTaskNow);
    lib::TStringMap options;
    options.WriteString("bids", publish.bids);
    options.WriteString("clientType", "vorn");
    server.Publish(options, publish.group, false, false, true, publish.oldtask, package);
    Hint(progress, update ? texts::kUpdatedHint : texts::kPublishedHint);
    Log(progress, update ? texts::kUpdatedLog : texts::kPublishedLog);
    // Moving to the maximum shows the publish as complete.
    if (progress) progress->SetPosition(progress->GetMax(0), 0);
}

}  // namespace qs::transport
