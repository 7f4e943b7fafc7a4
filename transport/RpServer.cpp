/*
 * Talks to the report server's JSP pages. Each call adds its fields or file parts to the session's
 * request, posts them to a page under the base address, and reads the reply through m_reply. The
 * payload is GBK text, read as lines, tab-separated fields or "<tag>" blocks of key=value lines.
 * Downloads are written into a staged file that replaces the target only when the reply carries a
 * payload. Login calls fill the user id, type and password that later calls such as ListBbhOfUser
 * depend on. Changing the URL or the SSL flag clears that state, and the destructor logs out.
 */
#include "transport/RpServer.h"

#include "lib/Escape.h"
#include "lib/FileUtils.h"
#include "lib/RtlText.h"
#include "lib/StagedFile.h"
#include "lib/Stream.h"
#include "lib/SysConfig.h"
#include "lib/SysInfo.h"
#include "lib/uProgress.h"
#include "platform/base/Error.h"
#include "platform/encoding/Gbk.h"
#include "transport/NetFunc.h"
#include "transport/ProxySettings.h"
#include "transport/Texts.h"

#include <cmath>
#include <cstdio>
#include <optional>

namespace qs::transport {

namespace {

constexpr const char* kClientType = "morvane";

const char* BoolText(bool value) { return value ? "true" : "false"; }

// Keeps empty parts. "a\t\tb" gives "a", "", "b"; an empty text gives one empty part, and a
// trailing separator gives a trailing empty part.
std::vector<std::string> Split(std::string_view text, char separator)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t at = text.find(separator, start);
        // When no separator is left, npos as the length takes the rest of the text.
        parts.emplace_back(text.substr(start, at == std::string_view::npos ? at : at - start));
        if (at == std::string_view::npos) break;
        start = at + 1;
    }
    return parts;
}

// Trimmed, non-empty lines of a payload split at LF.
std::vector<std::string> PayloadLines(const std::string& payload)
{
    std::vector<std::string> lines;
    for (const std::string& line : Split(enc::GbkToUtf8(payload), '\n'))
        if (std::string trimmed = lib::Trim(line); !trimmed.empty()) lines.push_back(std::move(trimmed));
    return lines;
}

// The "<tag>" ... "</tag>" blocks of a payload, each as its "key=value" lines.
std::vector<TPairs> PayloadBlocks(const std::string& payload, const std::string& tag)
{
    std::vector<TPairs> blocks;
    std::string body;
    bool inside = false;
    for (std::string line : Split(enc::GbkToUtf8(payload), '\n')) {
        // Drops a trailing CR, so CR LF payloads match the tag lines exactly.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line == "<" + tag + ">") {
            inside = true;
            body.clear();
        } else if (line == "</" + tag + ">") {
            // A closing tag with no opening tag before it is ignored. A block never closed is
            // dropped, and a second opening tag restarts the body.
            if (inside) blocks.emplace_back(body);
            inside = false;
        } else if (inside) {
            body += line + "\n";
        }
    }
    return blocks;
}

TServerTaskInfo TaskOf(const TPairs& pairs)
{
    // A flag is set only by the exact text "true"; "TRUE" or "1" reads as false.
    const auto flag = [&](const char* key) { return pairs.Value(key) == "true"; };
    TServerTaskInfo task;
    task.id = pairs.Value("id");
    task.group = pairs.Value("group");
    task.caption = pairs.Value("caption");
    task.guid = pairs.Value("guid");
    task.majorVersion = lib::Trim(pairs.Value("majorVersion"));
    task.minorVersion = lib::Trim(pairs.Value("minorVersion"));
    task.publishDate = pairs.Value("publishDate");
    task.publisher = pairs.Value("publisher");
    task.outofdate = flag("outofdate");
    task.canUploadSub = flag("canUploadSub");
    // atoi gives 0 for a missing or non-numeric value, and the result is cut to 8 bits.
    task.BbqType = static_cast<std::uint8_t>(std::atoi(pairs.Value("BbqType").c_str()));
    task.hzhcanviewDoc = flag("hzhcanviewDoc");
    task.jchcanviewDoc = flag("jchcanviewDoc");
    task.hzhcanPublishDoc = flag("hzhcanPublishDoc");
    task.jchcanPublishDoc = flag("jchcanPublishDoc");
    return task;
}

// The response body as the HTTP client writes it: every byte goes on to the reply's reader at once, so
// nothing of it is held twice.
class TReplyStream : public lib::TStream {
public:
    explicit TReplyStream(TServerResult& reply) : m_reply(reply) {}
    // The stream only receives: Read yields nothing, and Seek reports the size without moving.
    std::size_t Read(void*, std::size_t) override { return 0; }
    std::size_t Write(const void* buffer, std::size_t count) override
    {
        m_reply.Feed(std::string_view(static_cast<const char*>(buffer), count));
        m_size += static_cast<std::int64_t>(count);
        return count;
    }
    std::int64_t Seek(std::int64_t, lib::SeekOrigin) override { return m_size; }
    std::int64_t Size() override { return m_size; }
    void SetSize(std::int64_t) override {}

private:
    TServerResult& m_reply;
    std::int64_t m_size = 0;
};

// A payload written as it arrives into a staged file beside its target (inflated when asked and the
// reply's head says "format=zip"); Commit puts it in place, else the target stays as it was.
class TPayloadFile {
public:
    TPayloadFile(const std::string& target, const TServerResult& reply, bool inflateZip)
        : m_staged(lib::LocalPath(target)), m_reply(reply), m_inflateZip(inflateZip)
    {
    }
    TPayloadSink Sink()
    {
        return [this](std::string_view bytes) { Write(bytes); };
    }
    void Commit()
    {
        Start();
        if (m_inflater) m_inflater->Finish();
        m_staged.Commit();
    }

private:
    // The zip decision is made at the first byte written or at Commit, not in the constructor. The
    // object is built before the request goes out, when the reply's head is not yet there to
    // check.
    void Start()
    {
        if (m_started) return;
        m_started = true;
        if (m_inflateZip && m_reply.IsZip())
            m_inflater.emplace(TRpServer::kMaxReply, [this](std::string_view bytes) { Put(bytes); });
    }
    void Write(std::string_view bytes)
    {
        Start();
        if (m_inflater)
            m_inflater->Write(bytes);
        else
            Put(bytes);
    }
    void Put(std::string_view bytes)
    {
        m_written += bytes.size();
        // A small zipped reply that inflates past kMaxReply throws here, and the target file is
        // left as it was.
        if (m_written > TRpServer::kMaxReply) throw Exception(texts::kReplyTooLarge);
        m_staged.Stream().WriteBuffer(bytes);
    }

    lib::TStagedFile m_staged;
    const TServerResult& m_reply;
    bool m_inflateZip;
    bool m_started = false;
    std::optional<TInflater> m_inflater;
    std::uint64_t m_written = 0;
};

}  // namespace

std::string ServerBaseUrl(const std::string& serverUrl, bool useSsl)
{
    std::string url = serverUrl;
    // The "/" is added before the scheme check, so the host's end can always be found below.
    if (url.empty() || url.back() != '/') url += '/';
    if (url.find("://") == std::string::npos) url = (useSsl ? "https://" : "http://") + url;
    if (useSsl) {
        const std::size_t hostStart = url.find("://") + 3;
        const std::size_t hostEnd = url.find('/', hostStart);
        const std::string host = url.substr(hostStart, hostEnd - hostStart);
        if (host.find(':') == std::string::npos) url.insert(hostEnd, ":443");
    }
    return url;
}

TRpServer::TRpServer()
{
    m_http.SetMaxReplyBytes(kMaxReply);
    m_http.OnBeforeRequest = [this] {
        if (!m_progress) return;
        m_progress->AddMessage(texts::kSending);
        // Each phase, sending and then receiving, restarts the bar at 0 of a 0..100 range.
        m_progress->SetRange(0, 100, 1, 0);
    };
    m_http.OnBeforeResponse = [this] {
        if (!m_progress) return;
        m_progress->AddMessage(texts::kReceiving);
        m_progress->SetRange(0, 100, 1, 0);
    };
    m_http.OnProgress = [this](std::int64_t done, std::int64_t total) {
        if (!m_progress) return;
        // Small totals do not move the bar. done 250 of total 1000 sets position 25. Messages are
        // processed on every callback, so the window keeps responding.
        if (total > 500)
            m_progress->SetPosition(
                static_cast<int>(std::lround(static_cast<double>(done) * 100.0 / static_cast<double>(total))),
                0);
        m_progress->ProcessMessages();
    };
    LoadProxySettings();
}

TRpServer::~TRpServer()
{
    try {
        Logout();
    } catch (...) {  // a destructor reports nothing
    }
}

void TRpServer::SetServerUrl(const std::string& url)
{
    // Only a changed URL clears the cached groups, tasks and login; setting the same URL keeps
    // them.
    if (url != m_serverUrl) Reset();
    m_serverUrl = url;
}

void TRpServer::SetUseSsl(bool useSsl)
{
    if (useSsl != m_useSsl) Reset();
    m_useSsl = useSsl;
}

void TRpServer::Reset()
{
    m_groupsLoaded = false;
    m_groups.clear();
    m_tasks.clear();
    m_progress = nullptr;
    m_loginGroup.clear();
    m_loginTaskId.clear();
    m_userId.clear();
    m_userType.clear();
    m_password.clear();
    m_http.Disconnect();
}

void TRpServer::LoadProxySettings()
{
    const TProxySettings proxy = TProxySettings::Load(lib::OptionConfig());
    // Every proxy setting is cleared first, so switching the proxy off leaves none of the old
    // values in use.
    m_http.SetUseSystemProxy(false);
    m_http.SetProxyHost("");
    m_http.SetProxyUser("");
    m_http.SetProxyPassword("");
    if (!proxy.useProxy) return;
    m_http.SetUseSystemProxy(proxy.sameIe);
    // Host, port and local bypass are set only for a proxy of its own; the credentials go in for
    // the system proxy too.
    if (!proxy.sameIe) {
        m_http.SetProxyHost(proxy.server);
        m_http.SetProxyPort(proxy.PortNumber());
        m_http.SetBypassLocal(proxy.noLocal);
    }
    m_http.SetProxyUser(proxy.user);
    m_http.SetProxyPassword(proxy.password);
}

void TRpServer::Send(const std::string& page, TPayloadSink sink)
{
    TReplyStream stream(m_reply);
    // The reply's limits and payload sink must be set before Execute, since the stream feeds
    // m_reply as the bytes arrive. Send itself does not check the server's status.
    m_reply.Begin(kMaxControlReply, kMaxControlReply, std::move(sink));
    m_http.Execute(JoinUrl(BaseUrl(), page), stream);
    m_reply.End();
}

void TRpServer::SendChecked(const std::string& page, TPayloadSink sink)
{
    Send(page, std::move(sink));
    // A reply the server marks as not OK becomes an exception carrying the server's message.
    if (!m_reply.IsOk()) throw Exception(m_reply.Message());
}

void TRpServer::DownloadTo(const std::string& page, const std::string& outFile, bool inflate,
                           const char* missingText)
{
    TPayloadFile file(outFile, m_reply, inflate);
    SendChecked(page, file.Sink());
    // With missingText null an empty payload is accepted quietly; otherwise it raises that text.
    // Either way the target file is not touched.
    if (!m_reply.HasPayload()) {
        if (missingText) throw Exception(missingText);
        return;
    }
    file.Commit();
}

bool TRpServer::CreateGroup(const std::string& caption, const std::string& description)
{
    m_http.Request().AddField("caption", caption);
    m_http.Request().AddField("description", description);
    SendChecked("client/creategroup.jsp");
    return true;
}

void TRpServer::DownloadData(const TDownLoadDataParam& param)
{
    THttpRequest& r = m_http.Request();
    std::string bbq = param.bbq;
    while (bbq.size() < 8) bbq += '-';
    r.AddField("taskid", param.taskid);
    r.AddField("bbq", bbq);
    r.AddField("zip", BoolText(param.zip));
    r.AddField("clienttype", kClientType);
    r.AddField("date", param.date);
    r.AddField("downloadtype", param.downloadtype);
    r.AddField("userid", param.userid);
    r.AddField("btype", param.btype);
    r.AddField("includeself", BoolText(param.includeself));
    r.AddField("recursive", BoolText(param.recursive));
    r.AddField("includeUnsubmitBbh", BoolText(param.includeUnsubmitBbh));
    r.AddField("client", param.client);
    if (!param.datasetname.empty()) r.AddField("datasetname", param.datasetname);
    r.AddField("users", param.users);
    if (!param.reports.empty()) r.AddField("fromreports", param.reports);
    DownloadTo("client/downloaddata.jsp", param.outputFile, false, texts::kNoDataDownloaded);
}

void TRpServer::DownloadTask(const std::string& taskid, const std::string& outFile, const std::string& file)
{
    m_http.Request().AddField("taskid", taskid);
    m_http.Request().AddField("clienttype", kClientType);
    if (!file.empty()) m_http.Request().AddField("file", file);
    DownloadTo("client/downloadtask.jsp", outFile, false, texts::kNoTaskDownloaded);
}

bool TRpServer::FindTask(const std::string& guid, const std::string& majorVersion, bool noTaskLevel,
                         TServerTaskInfo& task)
{
    m_http.Request().AddField("guid", guid);
    m_http.Request().AddField("majorVersion", majorVersion);
    if (noTaskLevel) m_http.Request().AddField("notasklevel", "true");
    SendChecked("client/listtask.jsp");
    task = {};
    // When several task blocks come back, the last one is kept; with none, the empty id makes the
    // result false.
    for (const TPairs& block : PayloadBlocks(m_reply.Payload(), "task")) task = TaskOf(block);
    return !task.id.empty();
}

void TRpServer::GetLoginInfo(const std::string& cookieName, const std::string& cookieValue,
                             const std::string& btype, const std::string& bbhid, bool readPassword)
{
    if (!cookieName.empty()) m_http.SetCookie(cookieName, cookieValue);
    m_http.Request().AddField("bbhid", bbhid);
    m_http.Request().AddField("btype", btype);
    SendChecked("client/getlogininfo.jsp");
    // A reply without an id is a failed login also on a reused client: the previous user's id is no answer.
    m_userId.clear();
    const std::string text = enc::GbkToUtf8(m_reply.Payload());
    const TPairs pairs(text);  // CR LF or LF lines alike
    // Keys match in any case. Every pair is also kept in m_loginInfo, and the password is taken
    // only when readPassword is set.
    for (const auto& [key, value] : pairs.Items()) {
        if (enc::SameText(key, "taskid")) m_loginTaskId = value;
        if (enc::SameText(key, "id")) m_userId = value;
        if (enc::SameText(key, "tp")) m_userType = value;
        if (enc::SameText(key, "pw") && readPassword) m_password = value;
        if (enc::SameText(key, "title")) m_title = value;
        if (enc::SameText(key, "name")) m_userName = value;
        if (enc::SameText(key, "department")) m_department = value;
        m_loginInfo.WriteString(key, value);
    }
    // The error text carries the cookie name and value that were sent, followed by the
    // login-timeout text.
    if (m_userId.empty())
        throw Exception(std::string(texts::kNoLoginInfo) + cookieName + "\r\nSESSIONVALUE:" + cookieValue +
                        "\r\n" + texts::kLoginTimeout);
}

bool TRpServer::ListUser(const std::string& userid, const std::string& btype, TServerUserInfo& info)
{
    THttpRequest& r = m_http.Request();
    r.AddField("userid", userid);
    r.AddField("btype", btype);
    r.AddField("listself", "true");
    r.AddField("listchild", "false");
    r.AddField("clienttype", kClientType);
    SendChecked("client/listuser.jsp");
    std::vector<std::string> f = Split(enc::GbkToUtf8(m_reply.Payload()), '\t');
    // Missing fields become empty strings. The fields are taken in pairs in swapped order: 3
    // before 2, 5 before 4, 7 before 6.
    f.resize(8);
    info = {f[0], f[1], f[3], f[2], f[5], f[4], f[7], f[6]};
    // True only when the server's unit code and kind match the ones asked for.
    return info.unitCode == userid && info.unitKind == btype;
}

void TRpServer::ListBbhOfUser(const std::string& group, const std::string& taskid,
                              std::vector<TAccessBbhInfo>& units)
{
    units.clear();
    // Only a "user" login asks the server. Types "0" and "9" get their own id as the one unit
    // without a request, and any other type gets an empty list.
    if (m_userType == "user") {
        m_http.Request().AddField("group", group);
        m_http.Request().AddField("taskid", taskid);
        SendChecked("client/listbbhofuser.jsp");
        for (const std::string& line : PayloadLines(m_reply.Payload())) {
            std::vector<std::string> f = Split(line, '\t');
            f.resize(5);
            // A unit is read-only when its fifth field, trimmed, is "readonly".
            units.push_back({f[0], f[1], f[2], f[3], lib::Trim(f[4]) == "readonly"});
        }
    } else if (m_userType == "0" || m_userType == "9") {
        units.push_back({m_userId, "", m_userType, "", false});
    }
}

void TRpServer::ListBbq(const std::string& taskid, const std::string& userid, const std::string& btype,
                        std::vector<std::string>& periods)
{
    m_http.Request().AddField("taskid", taskid);
    // The unit's kind is sent only together with a user id.
    if (!userid.empty()) {
        m_http.Request().AddField("userid", userid);
        m_http.Request().AddField("btype", btype);
    }
    SendChecked("client/listbbq.jsp");
    periods = PayloadLines(m_reply.Payload());
}

void TRpServer::ListDocGroups(const std::string& taskid, const std::string& bbq,
                              std::vector<TServerDocGroup>& groups)
{
    m_http.Request().AddField("taskid", taskid);
    m_http.Request().AddField("bbq", bbq);
    m_http.Request().AddField("listwhat", "group");
    SendChecked("client/listdoc.jsp");
    groups.clear();
    for (const TPairs& block : PayloadBlocks(m_reply.Payload(), "group"))
        groups.push_back({block.Value("name"), block.Value("caption")});
}

void TRpServer::GetTaskGroups(bool refresh, std::vector<TServerTaskGroupInfo>& groups)
{
    // The group list is fetched once and then served from the cache until refresh is asked for.
    if (refresh || !m_groupsLoaded) ListGroups();
    groups = m_groups;
}

void TRpServer::ListTasks(const std::string& group, const std::string& outofdate,
                          std::vector<TServerTaskInfo>& tasks)
{
    if (!group.empty()) m_http.Request().AddField("group", group);
    if (!outofdate.empty()) m_http.Request().AddField("outofdate", outofdate);
    SendChecked("client/listtask.jsp");
    m_tasks.clear();
    // The list is also kept in m_tasks for later use.
    for (const TPairs& block : PayloadBlocks(m_reply.Payload(), "task")) m_tasks.push_back(TaskOf(block));
    tasks = m_tasks;
}

void TRpServer::ListGroups()
{
    SendChecked("client/listgroup.jsp");
    m_groups.clear();
    for (const TPairs& block : PayloadBlocks(m_reply.Payload(), "group"))
        m_groups.push_back({block.Value("name"), block.Value("caption"),
                            lib::UnescapeStr(block.Value("description")), block.Value("tasklevel") == "true"});
    m_groupsLoaded = true;
}

void TRpServer::Logout()
{
    if (!m_loggedIn) return;
    // The flag is cleared before sending, so a failed logout is not tried again, for example by
    // the destructor.
    m_loggedIn = false;
    try {
        Send("client/loginout.jsp");
    } catch (...) {  // logging out never fails
    }
}

bool TRpServer::LoginAdmin(const std::string& id, const std::string& pw)
{
    m_http.Request().AddField("id", id);
    m_http.Request().AddField("pw", pw);
    SendChecked("client/loginadmin.jsp");
    GetLoginInfo("", "", "", "", false);
    m_loggedIn = true;
    return true;
}

bool TRpServer::LoginTo(const char* key, const std::string& value, const std::string& id,
                        const std::string& pw, const std::string& tp)
{
    m_http.Request().AddField(key, value);
    m_http.Request().AddField("id", id);
    if (!tp.empty()) m_http.Request().AddField("tp", tp);
    m_http.Request().AddField("pw", pw);
    SendChecked("client/logintask.jsp");
    // The session cookie from the login reply is set for the following requests, so they run in
    // that session.
    const std::string session = m_http.GetCookie("JSESSIONID");
    if (!session.empty()) m_http.SetCookie("JSESSIONID", session);
    GetLoginInfo("", "", "", "", false);
    // The password given here is stored, since GetLoginInfo ran without reading one from the
    // reply.
    m_password = pw;
    m_loggedIn = true;
    return true;
}

bool TRpServer::LoginTask(const std::string& taskid, const std::string& id, const std::string& pw,
                          const std::string& tp)
{
    const bool ok = LoginTo("taskid", taskid, id, pw, tp);
    // Set after the login, so the task id given here overrides any taskid that the login info
    // returned.
    m_loginTaskId = taskid;
    return ok;
}

bool TRpServer::LoginGroup(const std::string& group, const std::string& id, const std::string& pw,
                           const std::string& tp)
{
    const bool ok = LoginTo("group", group, id, pw, tp);
    m_loginGroup = group;
    return ok;
}

void TRpServer::UploadDocuments(const std::string& taskid, const std::string& bbq, bool overwrite,
                                const std::vector<std::string>& files, const std::string& password,
                                const std::string& docgroup)
{
    if (files.empty()) throw Exception(texts::kNoDocuments);
    THttpRequest& r = m_http.Request();
    r.AddField("taskid", taskid);
    r.AddField("bbq", bbq);
    r.AddField("overwrite", BoolText(overwrite));
    if (!docgroup.empty()) r.AddField("docgroup", docgroup);
    if (!password.empty()) r.AddField("password", password);
    for (const std::string& file : files) {
        const std::size_t cut = file.find_last_of("/\\");
        // Each file part is named by the path's last component: "C:\docs\a.html" goes as "a.html".
        r.AddFile(cut == std::string::npos ? file : file.substr(cut + 1), file);
    }
    SendChecked("client/uploaddoc.jsp");
}

void TRpServer::Publish(const lib::TStringMap& options, const std::string& group, bool renameData,
                        bool recalcAllData, bool writeCodeGroupToDb, const std::string& oldtask,
                        const std::string& package)
{
    THttpRequest& r = m_http.Request();
    r.AddField("group", group);
    if (writeCodeGroupToDb) r.AddField("writeCodeGroupToDb", "true");
    if (recalcAllData) r.AddField("recalcAllData", "true");
    if (renameData) r.AddField("renameData", "true");
    // Every option is sent as a field of its own, in the map's order.
    for (int i = 0; i < options.Count(); ++i) r.AddField(options.GetName(i), options.GetValue(i));
    r.AddFile("package", package);
    if (!oldtask.empty()) r.AddField("oldtask", oldtask);
    SendChecked("client/publish.jsp");
}

std::string TRpServer::UploadData(const std::string& taskid, const std::string& package,
                                  const std::string& page, const std::string& dataset,
                                  const std::string& clientType, const std::string& submittag)
{
    THttpRequest& r = m_http.Request();
    r.AddField("taskid", taskid);
    if (!dataset.empty()) r.AddField("datasetname", dataset);
    if (!clientType.empty()) {
        r.AddField("clientType", clientType);
        // The client version is taken from the running module's file version and sent only along
        // with a client type.
        r.AddField("clientver", lib::GetFileVersionText(lib::GetModulePath()));
    }
    if (!submittag.empty()) r.AddField("submittag", submittag);
    r.AddFile("pkg", package);
    std::string target = page.empty() ? "client/uploaddata.jsp" : page;
    // A leading "/" is dropped, so the page is taken relative to the server's base address.
    if (!target.empty() && target.front() == '/') target.erase(0, 1);
    SendChecked(target);
    return m_reply.Message();
}

void TRpServer::ListCodes(const std::string& page, const std::string& outFile, bool recursive, bool includeself,
                          const std::string& topcode, bool zip, bool listdata, const std::string& code,
                          const std::string& op, const std::string& pwd, const std::string& id)
{
    THttpRequest& r = m_http.Request();
    r.AddField("id", id);
    r.AddField("pwd", pwd);
    r.AddField("op", op);
    // The list parameters are sent only for the "list" operation; "zip" goes in every case.
    if (op == "list") {
        r.AddField("code", code);
        r.AddField("listdata", BoolText(listdata));
        r.AddField("topcode", topcode);
        r.AddField("includeself", BoolText(includeself));
        r.AddField("recursive", BoolText(recursive));
    }
    r.AddField("zip", BoolText(zip));
    // Passed with inflate set, so a zipped reply is unpacked into outFile; an empty payload is not
    // an error here.
    DownloadTo(page, outFile, true, nullptr);
}

void TRpServer::Request(const std::string& page, const lib::TStringMap& map, std::string& result,
                        const std::string& sessionid, const std::string& outFile, std::string& message)
{
    message.clear();
    THttpRequest& r = m_http.Request();
    for (int i = 0; i < map.Count(); ++i) {
        // An entry named "fn", in any case, is sent as a file part with its value as the path.
        if (enc::SameText(map.GetName(i), "fn"))
            r.AddFile("fn", map.GetValue(i));
        else
            r.AddField(map.GetName(i), map.GetValue(i));
    }
    if (!sessionid.empty()) r.AddField("sessionid", sessionid);
    r.AddField("zip", "true");
    std::optional<TPayloadFile> file;
    try {
        if (!outFile.empty()) file.emplace(outFile, m_reply, true);
        Send(page, file ? file->Sink() : TPayloadSink());
    } catch (const lib::ECancelException&) {
        throw;
    } catch (const std::exception& e) {
        // Unreachable, or a reply that is not one: the caller reads the first word.
        m_http.Request().Clear();
        const std::string what = e.what();
        // A status of 200 means the server answered but the reply could not be read; the result
        // then starts with "FAIL ". Otherwise it is the cannot-reach text with the page.
        const bool sent = m_http.StatusCode() == 200;
        result = sent ? "FAIL " + what : texts::kCannotReach + page;
        return;
    }
    message = m_reply.Message();
    if (m_reply.IsOk()) {
        result = texts::kDownloaded;
        if (file) {
            if (m_reply.HasPayload())
                file->Commit();
            else
                std::remove(lib::LocalPath(outFile).c_str());
        }
        return;
    }
    // A not-OK reply is described with its page, message and exception detail, one per CRLF line.
    result = "EXCEPTION url=" + page + "\r\n" + m_reply.Message() + "\r\ndetail=" + m_reply.ExceptionText();
}

void TRpServer::RequestText(const std::string& page, const lib::TStringMap& map, std::string& result,
                            std::string& payload, std::string& message)
{
    payload.clear();
    Request(page, map, result, "", "", message);
    // The payload is read only when the result begins with "OK" and the reply holds one.
    if (result.rfind("OK", 0) != 0 || !m_reply.HasPayload()) return;
    try {
        // Reading stops at kMaxControlReply bytes; a failure turns the result into "FAIL " plus
        // the error.
        payload = m_reply.PayloadBytes(kMaxControlReply);
    } catch (const std::exception& e) {
        result = std::string("FAIL ") + e.what();  // a payload that cannot be read
    }
}

std::string TRpServer::ListBids()
{
    try {
        Send("client/listbids.do?act=list");
        // A not-OK reply or any error gives an empty string, so callers cannot tell a failure from
        // an empty list.
        return m_reply.IsOk() ? enc::GbkToUtf8(m_reply.Payload()) : std::string();
    } catch (...) {
        return {};
    }
}

}  // namespace qs::transport
