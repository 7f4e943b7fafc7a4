// What the task dialogs of the report server make of its replies: the tasks a lower level may load (the
// newest of each guid, none that is out of date), the folder proposed for a downloaded task, and the BI
// data sources an administrator may keep in step with a published task.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "transport/RpServer.h"

namespace qs::api {
class TTask;
}
namespace qs::lib {
class IProgress;
class TStringMap;
}  // namespace qs::lib

namespace qs::transport {

// One task per guid, in the order the guids first appear: the one with the greatest publishDate (compared
// as text; a later one wins only when strictly greater); a guid whose newest task is out of date shows none.
std::vector<TServerTaskInfo> NewestTaskPerGuid(const std::vector<TServerTaskInfo>& tasks);

// The new task's folder for a server caption: the caption without the characters a file name may not
// hold, with ".QVF", below workFolder (ending with "/"). A caption left with nothing usable is refused.
std::string ProposeServerTaskFolder(const std::string& caption, const std::string& workFolder);

// The BI data sources text: one "id,name" a line (CR LF or LF); blank lines skipped.
std::vector<std::pair<std::string, std::string>> ParseBiSources(const std::string& text);

// A password kept in a settings map: scrambled, and only while it is to be kept (else the key is emptied).
// A stored value that is no scrambled password reads as none.
std::string ReadScrambledSecret(const lib::TStringMap& map, std::string_view key);
void WriteScrambledSecret(lib::TStringMap& map, std::string_view key, const std::string& pass, bool keep);

// The login fields of a task dialog of the report server, kept under a prefix ("loadtask.server",
// "publish.server"): ".url", ".ssl", ".user", ".savepass", ".pass".
struct TServerTaskLogin {
    std::string url, user, pass;
    bool ssl = false;
    bool savePass = false;
};
TServerTaskLogin LoadServerTaskLogin(const lib::TStringMap& map, std::string_view prefix);
void SaveServerTaskLogin(const TServerTaskLogin& login, lib::TStringMap& map, std::string_view prefix);

// The unit a group login stands for: an administrator or user login is its user id with the user type as
// kind (the other texts of unit stay); a report unit's comes from the server's unit list.
void ServerLoginUnit(TRpServer& server, const std::string& user, TServerUserInfo& unit);

// The most bytes a downloaded task package may have.
inline constexpr std::uint64_t kMaxServerTaskBytes = std::uint64_t{1} << 30;

// Downloads the task package the server keeps in the server task package of taskid into folder, and
// answers the file. A reply beyond maxBytes is refused.
std::string DownloadServerTask(TRpServer& server, const std::string& taskid, const std::string& folder,
                               std::uint64_t maxBytes = kMaxServerTaskBytes);

// Writes the login's unit into the registration of the task unpacked in taskFolder: the upper unit, the
// unit code and name, a base unit when its kind is "0", else a summary unit.
void RegisterServerUnit(const std::string& taskFolder, const TServerUserInfo& unit);

// What a publish sends besides the package.
struct TServerPublish {
    std::string group;    // the task group (a new task)
    std::string oldtask;  // the server's id of the task updated, empty for a new one
    std::string bids;     // the BI data sources kept in step, joined by ","
    bool withAnalysis = false;
};

// Builds the server task package of the task in a private temporary folder and publishes it; the package
// is removed in every case. Progress (may be null) shows the steps and may cancel.
void PublishServerTask(TRpServer& server, api::TTask& task, const TServerPublish& publish,
                       lib::IProgress* progress);

}  // namespace qs::transport
