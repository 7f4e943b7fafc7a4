// Every operation of the report-server client against the stand-in.
#include "lib/BlockCipher.h"
#include "lib/StringMap.h"
#include "lib/SysConfig.h"
#include "platform/base/App.h"
#include "transport/RpServer.h"
#include "transport/Texts.h"

#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"
#include "tests/transport/peers/Peers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>

namespace qs::transport {
namespace {

using test::Connect;
using test::ErrorOf;
using test::TReportServer;

// A kibibyte figure of /proc/self/status ("VmRSS", "VmHWM") in bytes.
std::int64_t StatusBytes(const std::string& key)
{
    // Reads the file line by line and stops at the first line that begins with the key and a
    // colon; the figure there is in kibibytes.
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(key + ":", 0) == 0) return std::atoll(line.c_str() + key.size() + 1) * 1024;
    // -1 when no line matches, including when the file cannot be opened.
    return -1;
}

// How far the peak resident memory of this process rose above what it held when the call began.
std::int64_t PeakGrowth(const std::function<void()>& call)
{
    // Resetting the peak makes VmHWM measure only this call rather than the largest footprint of
    // any earlier test in the process.
    std::ofstream("/proc/self/clear_refs") << "5";  // the peak starts again from the present
    const std::int64_t before = StatusBytes("VmRSS");
    call();
    // Peak during the call minus resident size before it: 100 MiB before and a 130 MiB peak give
    // 30 MiB. A large transfer held whole in memory would show up here.
    return StatusBytes("VmHWM") - before;
}

// Bytes in one mebibyte, 1048576, for the memory bounds below.
constexpr std::int64_t kMiB = 1 << 20;

// Whether the file holds size bytes counting 0 to 255 over and over (what "generated_task" sends).
bool HoldsGenerated(const std::filesystem::path& file, std::size_t size)
{
    std::ifstream in(file, std::ios::binary);
    // One period of the expected pattern, bytes 0 through 255.
    std::string block(256, '\0');
    for (int i = 0; i < 256; ++i) block[i] = static_cast<char>(i);
    // 65536 is a multiple of 256, so every chunk begins at the start of a period and can be
    // compared slice by slice against the same block.
    std::string chunk(65536, '\0');
    std::size_t total = 0;
    // A short final read sets failbit, but gcount still holds the bytes it did get, so the tail is
    // checked too.
    while (in.read(chunk.data(), static_cast<std::streamsize>(chunk.size())) || in.gcount() > 0) {
        const auto got = static_cast<std::size_t>(in.gcount());
        for (std::size_t at = 0; at < got; at += 256)
            if (chunk.compare(at, std::min<std::size_t>(256, got - at), block, 0,
                              std::min<std::size_t>(256, got - at)) != 0)
                return false;
        total += got;
    }
    // A file that matches the pattern but stops early or runs on still fails here.
    return total == size;
}

// Members start in declaration order: the temporary folder exists before QUILLSTACK_HOME is
// pointed at it, and App is built only after the variable is set.
class RpServerTest : public ::testing::Test {
protected:
    qs::test::TempDir m_home;
    qs::test::ScopedEnv m_env{"QUILLSTACK_HOME", m_home.Path().string()};
    App m_app;
};

TEST_F(RpServerTest, LoginFlowsCarryTheSessionCookie)
{
    // This scenario makes the server demand the session cookie, with J42 as its value.
    TReportServer server(R"({"require_jsession": true, "jsession": "J42"})");
    auto rp = Connect(server);
    // Only the first 12 bytes, the four UTF-8 characters of the expected text, are compared, so
    // any detail that follows does not matter.
    EXPECT_EQ(ErrorOf([&] { rp->LoginTask("T1", "U1", "bad", ""); }).substr(0, 12), "密码错误");
    EXPECT_FALSE(rp->LoggedIn());
    EXPECT_TRUE(rp->LoginTask("T1", "U1", "pw1", "user"));
    EXPECT_TRUE(rp->LoggedIn());
    EXPECT_EQ(rp->UserId(), "U1");
    EXPECT_EQ(rp->UserType(), "user");
    EXPECT_EQ(rp->UserName(), "张三");
    EXPECT_EQ(rp->Title(), "经理");
    EXPECT_EQ(rp->Department(), "办公室");
    // A failed login leaves the client logged out, and the next login succeeds on the same object.
    EXPECT_EQ(rp->Password(), "pw1");  // as typed, not read from the server
    EXPECT_EQ(rp->LoginInfo().ReadString("department", ""), "办公室");
    // Two requests: the rejected one and the successful one, so index 1 is the accepted login.
    const auto login = server.RequestsTo("/client/logintask.jsp");
    ASSERT_EQ(login.size(), 2u);
    // The field order is fixed, and the password field pw comes last.
    EXPECT_EQ(login[1].FieldNames(), (std::vector<std::string>{"taskid", "id", "tp", "pw"}));
    EXPECT_EQ(login[1].method, "POST");  // a password is never in a URL
    EXPECT_TRUE(login[1].query.empty());
    const auto info = server.RequestsTo("/client/getlogininfo.jsp");
    ASSERT_EQ(info.size(), 1u);
    // getlogininfo must carry the cookie the server issued, or the scenario's session check
    // refuses it.
    EXPECT_NE(info[0].cookie.find("JSESSIONID=J42"), std::string::npos);
    EXPECT_EQ(info[0].FieldNames(), (std::vector<std::string>{"bbhid", "btype"}));
    // Destroying the client sends exactly one logout request.
    rp.reset();  // logs out
    EXPECT_EQ(server.RequestsTo("/client/loginout.jsp").size(), 1u);
}

TEST_F(RpServerTest, LoginAdminAndLoginInfoWithoutId)
{
    // The login info has no id line, and its lines end in CRLF.
    TReportServer server(R"({"login_info": "tp=admin\r\nname=a"})");
    auto rp = Connect(server);
    rp->SetUseSsl(false);
    const std::string error = ErrorOf([&] { rp->LoginAdmin("admin", "pw1"); });
    // The error lists an empty session name and value.
    EXPECT_EQ(error, "无法获得用户登陆信息\r\nSESSIONNAME:\r\nSESSIONVALUE:\r\n可能是超时!");
    EXPECT_FALSE(rp->LoggedIn());
    // Here the info does carry an id and uses bare LF line ends, and the admin login now succeeds.
    server.SetScenario(R"({"login_info": "id=root\ntp=admin\npw=x"})");
    EXPECT_TRUE(rp->LoginAdmin("admin", "pw1"));
    EXPECT_TRUE(rp->IsAdmin());
    EXPECT_FALSE(rp->IsUser());
    EXPECT_EQ(rp->Password(), "");  // not read for this login
    std::vector<TAccessBbhInfo> units;
    rp->ListBbhOfUser("g", "T1", units);
    // ListBbhOfUser returns no units when the logged-in user is an administrator.
    EXPECT_TRUE(units.empty());  // an administrator
}

TEST_F(RpServerTest, LoginInfoWithoutIdFailsOnAReusedClient)
{
    TReportServer server;
    auto rp = Connect(server);
    rp->SetUseSsl(false);
    ASSERT_TRUE(rp->LoginTask("T1", "U1", "pw1", ""));
    ASSERT_EQ(rp->UserId(), "U1");
    // The same client logs in again; the server's answer now has no id.
    server.SetScenario(R"({"login_info": "taskid=T1\ntp=user\nname=b"})");
    // Both the full login and a direct GetLoginInfo call must fail the same way.
    for (const auto& login : std::vector<std::function<void()>>{
             [&] { rp->LoginTask("T1", "U1", "pw1", ""); }, [&] { rp->GetLoginInfo("", "", "", "", false); }})
        EXPECT_EQ(ErrorOf(login), "无法获得用户登陆信息\r\nSESSIONNAME:\r\nSESSIONVALUE:\r\n可能是超时!");
    // The earlier user id is not kept after the failed login.
    EXPECT_EQ(rp->UserId(), "");
}

TEST_F(RpServerTest, ListingOperations)
{
    TReportServer server;
    auto rp = Connect(server);
    std::vector<TServerTaskInfo> tasks;
    // The default scenario answers with two tasks that differ in each checked field.
    rp->ListTasks("g1", "", tasks);
    ASSERT_EQ(tasks.size(), 2u);
    EXPECT_EQ(tasks[0].id, "T1");
    EXPECT_EQ(tasks[0].caption, "任务一");
    EXPECT_EQ(tasks[0].majorVersion, "2");
    EXPECT_TRUE(tasks[0].canUploadSub);
    EXPECT_FALSE(tasks[0].outofdate);
    EXPECT_EQ(tasks[0].BbqType, 3);
    EXPECT_FALSE(tasks[1].canUploadSub);  // only exactly "true"
    EXPECT_TRUE(tasks[1].outofdate);
    EXPECT_EQ(tasks[1].BbqType, 0);

    TServerTaskInfo task;
    // The first request to listtask.jsp is the ListTasks call, so the two FindTask calls are at
    // indices 1 and 2.
    EXPECT_TRUE(rp->FindTask("{G}", "2", true, task));
    EXPECT_EQ(task.id, "T1");
    EXPECT_FALSE(rp->FindTask("{X}", "2", false, task));
    const auto finds = server.RequestsTo("/client/listtask.jsp");
    // Passing true adds the notasklevel field; with false, as the next check shows, the field is
    // left out.
    EXPECT_EQ(finds[1].FieldNames(), (std::vector<std::string>{"guid", "majorVersion", "notasklevel"}));
    EXPECT_EQ(finds[2].FieldNames(), (std::vector<std::string>{"guid", "majorVersion"}));

    std::vector<TServerTaskGroupInfo> groups;
    rp->GetTaskGroups(false, groups);
    // The second call with false is served from the client's cache; the request count below stays
    // at 1.
    rp->GetTaskGroups(false, groups);  // cached
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].caption, "组一");
    EXPECT_EQ(groups[0].description, "a\nb");
    EXPECT_TRUE(groups[0].tasklevel);
    EXPECT_EQ(server.RequestsTo("/client/listgroup.jsp").size(), 1u);
    // Passing true refetches even though a cached list exists.
    rp->GetTaskGroups(true, groups);
    EXPECT_EQ(server.RequestsTo("/client/listgroup.jsp").size(), 2u);

    std::vector<std::string> periods;
    rp->ListBbq("T1", "", "", periods);
    EXPECT_EQ(periods, (std::vector<std::string>{"2024----", "2025----"}));
    // A non-empty user and btype add the userid and btype fields that the first call left out.
    rp->ListBbq("T1", "U1", "0", periods);
    EXPECT_EQ(server.RequestsTo("/client/listbbq.jsp")[1].FieldNames(),
              (std::vector<std::string>{"taskid", "userid", "btype"}));

    std::vector<TServerDocGroup> docs;
    rp->ListDocGroups("T1", "2024----", docs);
    ASSERT_EQ(docs.size(), 1u);
    EXPECT_EQ(docs[0].caption, "文档");

    TServerUserInfo user;
    EXPECT_TRUE(rp->ListUser("U1", "0", user));
    EXPECT_EQ(user.unitName, "单位一");
    EXPECT_EQ(user.upperCode, "9");
    EXPECT_EQ(user.text5, "f6");
    EXPECT_EQ(user.text8, "f7");
    // A btype of 9 gets no user back, and the call returns false.
    EXPECT_FALSE(rp->ListUser("U1", "9", user));
    EXPECT_EQ(server.RequestsTo("/client/listuser.jsp")[0].Field("clienttype"), "morvane");

    // The user units are listed only after a task login.
    rp->LoginTask("T1", "U1", "pw1", "");
    std::vector<TAccessBbhInfo> units;
    rp->ListBbhOfUser("g", "T1", units);
    ASSERT_EQ(units.size(), 2u);
    EXPECT_EQ(units[0].unitCode, "001");
    EXPECT_TRUE(units[0].readOnly);
    EXPECT_EQ(units[1].unitKind, "9");
    EXPECT_FALSE(units[1].readOnly);

    EXPECT_EQ(rp->ListBids(), "bid1\nbid2");
    server.SetScenario(R"({"bids_fail": true})");
    // A refused or failing bid listing yields an empty string rather than an exception.
    EXPECT_EQ(rp->ListBids(), "");
    server.SetScenario(R"({"html_error": true})");
    EXPECT_EQ(rp->ListBids(), "");
}

TEST_F(RpServerTest, DownloadsAndUploads)
{
    TReportServer server;
    // The content has an embedded NUL, so the length is given explicitly to keep all 8 bytes.
    const auto package = server.Dir().WriteFile("pkg.bin", std::string("PK\0\1data", 8));
    server.SetScenario(R"({"download_file": ")" + package.string() + R"("})");
    auto rp = Connect(server);
    TDownLoadDataParam param;
    param.taskid = "T1";
    param.bbq = "2024";
    param.outputFile = (server.Dir() / "out.bin").string();
    // The reply's payload is written byte for byte to outputFile.
    rp->DownloadData(param);
    EXPECT_EQ(qs::test::ReadFileBytes(server.Dir() / "out.bin"), std::string("PK\0\1data", 8));
    const auto down = server.RequestsTo("/client/downloaddata.jsp");
    // The period "2024" is sent as "2024----".
    EXPECT_EQ(down[0].Field("bbq"), "2024----");
    EXPECT_EQ(down[0].FieldNames(),
              (std::vector<std::string>{"taskid", "bbq", "zip", "clienttype", "date", "downloadtype",
                                        "userid", "btype", "includeself", "recursive", "includeUnsubmitBbh",
                                        "client", "users"}));
    server.SetScenario(R"({"no_payload": true})");
    // A reply without a payload raises an error for both the data and the task download.
    EXPECT_EQ(ErrorOf([&] { rp->DownloadData(param); }), "failed to download data!");
    EXPECT_EQ(ErrorOf([&] { rp->DownloadTask("T1", param.outputFile, ""); }), "failed to download task!");
    server.SetScenario("{}");
    rp->DownloadTask("T1", (server.Dir() / "task.bin").string(), "a.jwt");
    EXPECT_EQ(qs::test::ReadFileBytes(server.Dir() / "task.bin"), "TASKBYTES");

    // The server's reply text is returned to the caller.
    EXPECT_EQ(rp->UploadData("T1", package.string(), "/client/uploaddata.jsp", "ds", "plugin", "tag"),
              "旧页面上报成功");
    const auto up = server.RequestsTo("/client/uploaddata.jsp");
    ASSERT_EQ(up.size(), 1u);
    EXPECT_EQ(up[0].FieldNames(),
              (std::vector<std::string>{"taskid", "datasetname", "clientType", "clientver", "submittag"}));
    ASSERT_EQ(up[0].files.size(), 1u);
    // The uploaded file's form name is the file name without its extension, while UploadDocuments
    // below keeps the full name.
    EXPECT_EQ(up[0].files[0].name, "pkg");
    EXPECT_EQ(server.ReadStateFile("old_upload.bin"), std::string("PK\0\1data", 8));

    // An empty document list is refused with an error.
    EXPECT_EQ(ErrorOf([&] { rp->UploadDocuments("T1", "2024", true, {}, "", ""); }), "没有可以发布的文档");
    rp->UploadDocuments("T1", "2024", true, {package.string()}, "p", "");
    EXPECT_EQ(server.RequestsTo("/client/uploaddoc.jsp")[0].files[0].name, "pkg.bin");

    lib::TStringMap options;
    options.WriteString("zeta", "1");
    options.WriteString("alpha", "2");
    rp->Publish(options, "g1", true, false, true, "", package.string());
    const auto publish = server.RequestsTo("/client/publish.jsp");
    // The fixed fields come first and the option keys follow in sorted order, so alpha precedes
    // zeta although zeta was written first.
    EXPECT_EQ(publish[0].FieldNames(),
              (std::vector<std::string>{"group", "writeCodeGroupToDb", "renameData", "alpha", "zeta"}));
    EXPECT_EQ(publish[0].files[0].name, "package");

    // The file is checked byte for byte against the payload the server sent.
    rp->ListCodes("client/listcodes.jsp", (server.Dir() / "codes.txt").string(), true, false, "", true, false,
                  "C", "list", "secret", "me");
    EXPECT_EQ(qs::test::ReadFileBytes(server.Dir() / "codes.txt"),
              "\xB4\xFA\xC2\xEB\xB1\xED\xC4\xDA\xC8\xDD");
    const auto codes = server.RequestsTo("/client/listcodes.jsp");
    // The request is a POST even though it carries a query-style path.
    EXPECT_EQ(codes[0].method, "POST");  // "pwd" travels in the body
    EXPECT_TRUE(rp->CreateGroup("c", "d"));
}

TEST_F(RpServerTest, AnEndlessReplyEndsWithAnErrorInBoundedMemory)
{
    // Never-ending replies to a login: a head whose block never closes, and a payload without end.
    for (const std::string kind : {"head", "payload"}) {
        // The server offers up to 256 MiB (268435456 bytes) of reply; staying under 64 MiB of
        // growth proves the client stops at its size cap instead of buffering the reply.
        TReportServer server(R"({"endless_pages": {"getlogininfo": ")" + kind +
                             R"("}, "endless_bytes": 268435456})");
        auto rp = Connect(server);
        std::string error;
        const std::int64_t growth =
            PeakGrowth([&] { error = ErrorOf([&] { rp->LoginTask("T1", "U1", "pw1", ""); }); });
        // Only the leading text is compared, so the error may carry further detail.
        EXPECT_EQ(error.substr(0, std::strlen(texts::kReplyTooLarge)), texts::kReplyTooLarge) << kind;
        EXPECT_LT(growth, 64 * kMiB) << kind;
        // A cut-off login leaves the client logged out.
        EXPECT_FALSE(rp->LoggedIn());
    }
}

TEST_F(RpServerTest, ADownloadStreamsIntoItsFile)
{
    constexpr std::size_t kSize = 48u << 20;
    // The target already holds other content, which the download must replace.
    const auto file = m_home.WriteFile("task.JWT", "old task");
    {
        // The server sends kSize bytes, 48 MiB, in the repeating 0 to 255 pattern.
        TReportServer server(R"({"generated_task": )" + std::to_string(kSize) + "}");
        auto rp = Connect(server);
        const std::int64_t growth = PeakGrowth([&] { rp->DownloadTask("T1", file.string(), ""); });
        EXPECT_TRUE(HoldsGenerated(file, kSize));
        EXPECT_LT(growth, 64 * kMiB);
    }
    // A reply broken off leaves the file as it was, and nothing beside it.
    m_home.WriteFile("task.JWT", "old task");
    TReportServer cut(R"({"generated_task": 1000000, "generated_cut": true})");
    auto rp = Connect(cut);
    // "(no error)" is what ErrorOf returns when nothing is thrown, so this asserts that the
    // cut-off reply raised an error.
    EXPECT_NE(ErrorOf([&] { rp->DownloadTask("T1", file.string(), ""); }), "(no error)");
    // The old content survives the failed download.
    EXPECT_EQ(qs::test::ReadFileBytes(file), "old task");
    int entries = 0;
    // Counts every name in the folder that begins with "task.JWT"; only the target itself may
    // exist, so no partial or temporary file is left beside it.
    for (const auto& entry : std::filesystem::directory_iterator(file.parent_path()))
        entries += entry.path().filename().string().rfind("task.JWT", 0) == 0 ? 1 : 0;
    EXPECT_EQ(entries, 1);
}

TEST_F(RpServerTest, RequestNeverRaisesForAFailedRequest)
{
    TReportServer server;
    auto rp = Connect(server);
    lib::TStringMap map;
    map.WriteString("b", "2");
    map.WriteString("A", "1");
    std::string result, message, payload;
    // RequestText reports results through its output strings and does not throw.
    rp->RequestText("client/request.jsp", map, result, payload, message);
    EXPECT_EQ(result, "OK 成功下载!");
    EXPECT_EQ(message, "key=value");
    EXPECT_EQ(payload, "\xC7\xEB\xC7\xF3\xBD\xE1\xB9\xFB");
    // The fields are in byte order, so uppercase A sorts before b, and zip is appended after the
    // caller's fields.
    EXPECT_EQ(server.RequestsTo("/client/request.jsp")[0].FieldNames(),
              (std::vector<std::string>{"A", "b", "zip"}));

    rp->RequestText("client/fail.jsp", map, result, payload, message);
    // A refusal comes back as one result string starting with EXCEPTION and the requested URL, and
    // the payload is cleared.
    EXPECT_EQ(result, "EXCEPTION url=client/fail.jsp\r\n服务器拒绝\r\ndetail=详情");
    EXPECT_EQ(payload, "");
    server.SetScenario(R"({"empty_reply": true})");
    rp->RequestText("client/fail.jsp", map, result, payload, message);
    EXPECT_EQ(result, "FAIL 服务器没有返回任何数据!");
    server.SetScenario(R"({"html_error": true})");
    rp->RequestText("client/fail.jsp", map, result, payload, message);
    // Only the prefix is checked, because the page text follows it.
    EXPECT_EQ(result.rfind("FAIL 服务器返回错误页面!\r\nInternal error", 0), 0u) << result;

    auto away = std::make_unique<TRpServer>();
    // FreePort gives a port with nothing listening, so the connection itself fails.
    away->SetServerUrl("127.0.0.1:" + std::to_string(test::FreePort()));
    away->RequestText("client/x.do?act=y", map, result, payload, message);
    EXPECT_EQ(result, "FAIL 无法访问url:client/x.do?act=y");
    // ListBids also returns an empty string when the server cannot be reached.
    EXPECT_EQ(away->ListBids(), "");
}

TEST_F(RpServerTest, DeflatedRepliesAndHttps)
{
    // Replies are compressed and served over TLS.
    TReportServer server(R"({"deflate_replies": true})", TReportServer::Tls::Good);
    auto rp = std::make_unique<TRpServer>();
    rp->SetUseSsl(true);
    rp->SetServerUrl("127.0.0.1:" + std::to_string(server.Port()));
    // Without this CA file the server's certificate would not be accepted, as the https cases in
    // ServerConnectionTest show.
    rp->Http().SetCaFile(server.CaFile());
    std::vector<std::string> periods;
    rp->ListBbq("T1", "", "", periods);
    EXPECT_EQ(periods.size(), 2u);
}

TEST_F(RpServerTest, ProxySettingsFromTheOptions)
{
    // The global option map is read by each TRpServer when it is constructed, so each make() below
    // sees the keys written so far.
    lib::TStringMap& config = lib::OptionConfig();
    const auto make = [] { return std::make_unique<TRpServer>(); };
    EXPECT_FALSE(make()->Http().UseSystemProxy());  // no key: a direct connection
    config.WriteString("proxy.isuseproxy", "true");
    config.WriteString("proxy.issameIE", "true");
    config.WriteString("proxy.proxyuser", "u");
    EXPECT_TRUE(make()->Http().UseSystemProxy());
    EXPECT_EQ(make()->Http().ProxyUser(), "u");
    config.WriteString("proxy.issameIE", "false");
    config.WriteString("proxy.proxyserver", "proxy.example");
    // An empty port falls back to 80.
    config.WriteString("proxy.proxyport", "");
    config.WriteString("proxy.proxynolocal", "true");
    auto rp = make();
    EXPECT_EQ(rp->Http().ProxyHost(), "proxy.example");
    EXPECT_EQ(rp->Http().ProxyPort(), 80);
    EXPECT_TRUE(rp->Http().BypassLocal());
    config.WriteString("proxy.proxyport", "80a");
    // A port that is not wholly numeric makes construction throw, with the key and value in the
    // message.
    EXPECT_EQ(ErrorOf([&] { make(); }), "代理服务器端口不是数字:proxy.proxyport=80a");
}

TEST_F(RpServerTest, ProxyPasswordIsReadScrambledAndTheProxyCarriesTheRequests)
{
    TReportServer server;
    // The proxy accepts only puser with the password pss2.
    test::TTinyProxy proxy("puser", "pss2");
    lib::TStringMap& config = lib::OptionConfig();
    config.WriteString("proxy.isuseproxy", "true");
    config.WriteString("proxy.proxyserver", "127.0.0.1");
    config.WriteString("proxy.proxyport", std::to_string(proxy.Port()));
    config.WriteString("proxy.proxyuser", "puser");
    // The password is stored in its DesEncryptHex form, so passing through the proxy shows the
    // client decodes it back to pss2.
    config.WriteString("proxy.proxypassword", lib::DesEncryptHex("pss2"));
    auto rp = Connect(server);
    std::vector<std::string> periods;
    rp->ListBbq("T1", "", "", periods);
    EXPECT_EQ(periods.size(), 2u);
    // The proxy's log shows the listing request went through it.
    EXPECT_NE(proxy.Log().find("listbbq.jsp"), std::string::npos);
}

}  // namespace
}  // namespace qs::transport
