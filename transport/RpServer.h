// TRpServer: the client of the report server, one object per conversation. Every operation sends one
// form to a page under the server's base URL and reads the tagged reply (TServerResult).
#pragma once

#include "lib/StringMap.h"
#include "transport/HttpSession.h"
#include "transport/ServerResult.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qs::lib {
class IProgress;
}  // namespace qs::lib

namespace qs::transport {

struct TServerTaskInfo {
    std::string id, group, caption, guid, majorVersion, minorVersion, publishDate, publisher;
    bool outofdate = false;
    bool canUploadSub = false;
    std::uint8_t BbqType = 0;
    bool hzhcanviewDoc = false, jchcanviewDoc = false, hzhcanPublishDoc = false, jchcanPublishDoc = false;
};

struct TServerTaskGroupInfo {
    std::string name, caption, description;
    bool tasklevel = false;
};

struct TServerDocGroup {
    std::string name, caption;
};

struct TServerUserInfo {
    std::string unitCode, unitName, unitKind, upperCode, text5, text6, text7, text8;
};

struct TAccessBbhInfo {
    std::string unitCode, unitName, unitKind, text4;
    bool readOnly = false;
};

struct TDownLoadDataParam {
    std::string downloadtype, taskid, bbq;
    bool zip = false;
    std::string date, userid, btype;
    bool recursive = false, includeself = false;
    std::string option, users, reports, outputFile, datasetname;
    bool includeUnsubmitBbh = false;
    std::string client;
};

// The server's base URL: "/" ensured at the end; "https://" (SSL) or "http://" put in front when there
// is no scheme; ":443" added to a host without a port for SSL.
std::string ServerBaseUrl(const std::string& serverUrl, bool useSsl);

class TRpServer {
public:
    TRpServer();
    ~TRpServer();  // logs out when logged in
    TRpServer(const TRpServer&) = delete;
    TRpServer& operator=(const TRpServer&) = delete;

    void SetServerUrl(const std::string& url);
    void SetUseSsl(bool useSsl);
    const std::string& ServerUrl() const noexcept { return m_serverUrl; }
    bool UseSsl() const noexcept { return m_useSsl; }
    std::string BaseUrl() const { return ServerBaseUrl(m_serverUrl, m_useSsl); }
    void Reset();
    // Reads the "proxy.*" keys of option.cfg into the HTTP client (done once at creation).
    void LoadProxySettings();
    void Cancel() { m_http.Cancel(); }
    void SetProgress(lib::IProgress* progress) { m_progress = progress; }
    lib::IProgress* Progress() const noexcept { return m_progress; }

    THttpSession& Http() noexcept { return m_http; }
    const TServerResult& Reply() const noexcept { return m_reply; }

    bool CreateGroup(const std::string& caption, const std::string& description);
    void DownloadData(const TDownLoadDataParam& param);
    void DownloadTask(const std::string& taskid, const std::string& outFile, const std::string& file);
    bool FindTask(const std::string& guid, const std::string& majorVersion, bool noTaskLevel,
                  TServerTaskInfo& task);
    void GetLoginInfo(const std::string& cookieName, const std::string& cookieValue, const std::string& btype,
                      const std::string& bbhid, bool readPassword);
    bool ListUser(const std::string& userid, const std::string& btype, TServerUserInfo& info);
    bool IsAdmin() const { return m_userType == "admin"; }
    bool IsUser() const { return m_userType == "user"; }
    void ListBbhOfUser(const std::string& group, const std::string& taskid, std::vector<TAccessBbhInfo>& units);
    void ListBbq(const std::string& taskid, const std::string& userid, const std::string& btype,
                 std::vector<std::string>& periods);
    void ListDocGroups(const std::string& taskid, const std::string& bbq, std::vector<TServerDocGroup>& groups);
    void GetTaskGroups(bool refresh, std::vector<TServerTaskGroupInfo>& groups);
    void ListTasks(const std::string& group, const std::string& outofdate, std::vector<TServerTaskInfo>& tasks);
    void ListGroups();
    void Logout();
    bool LoginAdmin(const std::string& id, const std::string& pw);
    bool LoginTask(const std::string& taskid, const std::string& id, const std::string& pw,
                   const std::string& tp);
    bool LoginGroup(const std::string& group, const std::string& id, const std::string& pw,
                    const std::string& tp);
    void UploadDocuments(const std::string& taskid, const std::string& bbq, bool overwrite,
                         const std::vector<std::string>& files, const std::string& password,
                         const std::string& docgroup);
    // options: pairs sent as fields, in key order.
    void Publish(const lib::TStringMap& options, const std::string& group, bool renameData, bool recalcAllData,
                 bool writeCodeGroupToDb, const std::string& oldtask, const std::string& package);
    // The reply's message text.
    std::string UploadData(const std::string& taskid, const std::string& package, const std::string& page,
                           const std::string& dataset, const std::string& clientType,
                           const std::string& submittag);
    void ListCodes(const std::string& page, const std::string& outFile, bool recursive, bool includeself,
                   const std::string& topcode, bool zip, bool listdata, const std::string& code,
                   const std::string& op, const std::string& pwd, const std::string& id);
    // Never raise for a failed request: result begins "OK", "FAIL" or "EXCEPTION". A cancel still raises.
    // The payload (inflated when the reply says so) streams into a staged file beside outFile, which takes
    // its place only when the result is "OK".
    void Request(const std::string& page, const lib::TStringMap& map, std::string& result,
                 const std::string& sessionid, const std::string& outFile, std::string& message);
    // Request with the payload in memory (at most kMaxControlReply bytes): for replies that carry no file.
    void RequestText(const std::string& page, const lib::TStringMap& map, std::string& result,
                     std::string& payload, std::string& message);
    // The payload text of "OK"; empty on every failure.
    std::string ListBids();

    bool LoggedIn() const noexcept { return m_loggedIn; }
    const std::string& LoginGroupName() const noexcept { return m_loginGroup; }
    const std::string& LoginTaskId() const noexcept { return m_loginTaskId; }
    const std::string& UserId() const noexcept { return m_userId; }
    const std::string& UserType() const noexcept { return m_userType; }
    const std::string& Password() const noexcept { return m_password; }
    const std::string& UserName() const noexcept { return m_userName; }
    const std::string& Title() const noexcept { return m_title; }
    const std::string& Department() const noexcept { return m_department; }
    const lib::TStringMap& LoginInfo() const noexcept { return m_loginInfo; }

    // The most bytes a reply may have (payloads written to files included).
    static constexpr std::uint64_t kMaxReply = std::uint64_t{1} << 31;
    // The most bytes of a reply's head, and of a payload held in memory (replies that carry no file).
    static constexpr std::uint64_t kMaxControlReply = std::uint64_t{4} << 20;

private:
    // Sends the request's fields to the page (joined to the base URL) and reads the reply as it arrives:
    // the payload goes to the sink, else into the reply (at most kMaxControlReply bytes).
    void Send(const std::string& page, TPayloadSink sink = {});
    // Send, then raise the message unless the result is "OK".
    void SendChecked(const std::string& page, TPayloadSink sink = {});
    bool LoginTo(const char* key, const std::string& value, const std::string& id, const std::string& pw,
                 const std::string& tp);
    // SendChecked with the payload streamed into outFile (raw, or inflated when asked and the reply says
    // "format=zip"); missingText is raised when the reply has no payload, an empty one lets it go.
    void DownloadTo(const std::string& page, const std::string& outFile, bool inflate, const char* missingText);

    std::string m_serverUrl;
    bool m_useSsl = false;
    THttpSession m_http;
    TServerResult m_reply;
    bool m_loggedIn = false;
    bool m_groupsLoaded = false;
    std::vector<TServerTaskGroupInfo> m_groups;
    std::vector<TServerTaskInfo> m_tasks;
    lib::IProgress* m_progress = nullptr;
    std::string m_loginGroup;
    std::string m_loginTaskId;
    std::string m_userId;
    std::string m_userType;
    std::string m_password;
    std::string m_userName;
    std::string m_title;
    std::string m_department;
    lib::TStringMap m_loginInfo;
};

}  // namespace qs::transport
