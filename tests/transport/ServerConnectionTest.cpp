// Saved server connections: "serverconnect.sys" read and written, the active connection, the tested mark,
// and the connection test against the report server's stand-in over http and https.
#include "lib/BlockCipher.h"
#include "lib/FileUtils.h"
#include "platform/base/App.h"
#include "platform/encoding/Gbk.h"
#include "transport/ConnectionRequest.h"
#include "transport/ServerConnection.h"

#include "tests/support/TempDir.h"
#include "tests/transport/peers/Peers.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace qs::transport {
namespace {

TEST(ServerConnections, FileCases)
{
    qs::test::TempDir dir;
    const struct {
        std::string file;
        int count;
        int active;
    } cases[] = {
        {"activeconnectionindex=5\r\n", 0, -1},
        {"activeconnectionindex=-1\r\nname=a;url=http://a/;id=u;pw=\r\n", 1, -1},
        {"activeconnectionindex=1\r\nname=a;url=http://a/;id=u;pw=\r\n", 1, -1},
        {"activeconnectionindex=1\r\nname=a;url=a;id=u;pw=\r\nname=;url=b;id=v;pw=\r\n", 2, 1},
        {"", 0, -1},
    };
    for (const auto& c : cases) {
        const auto file = dir.WriteFile("serverconnect.sys", c.file);
        TServerConnectionMgr mgr;
        // The connection made here is dropped by the load, which is why the first case counts 0.
        mgr.NewConnection();  // emptied by the load
        mgr.LoadFromFile(file.string());
        EXPECT_EQ(mgr.Count(), c.count) << c.file;
        // IndexOf on no active connection gives -1.
        EXPECT_EQ(mgr.IndexOf(mgr.GetActive()), c.active) << c.file;
    }
}

TEST(ServerConnections, SavedAndReadBack)
{
    qs::test::TempDir dir;
    const std::string file = (dir / "serverconnect.sys").string();
    TServerConnectionMgr mgr;
    // An empty name is saved as the URL.
    mgr.Add(MakeConnection("", "http://a.cn/rp", "u1", "p;w=1"));
    TServerConnection& second = mgr.Add(MakeConnection("总局", "b.cn", "\"quoted\" id", "密码"));
    mgr.SetActive(&second);
    mgr.SaveToFile(file);

    const std::string bytes = lib::LoadFileToStr(file);
    // The file starts with the active index, then each connection on a CRLF-ended line.
    EXPECT_EQ(bytes.rfind("activeconnectionindex=1\r\nname=http://a.cn/rp;url=http://a.cn/rp;id=u1;pw=", 0), 0u)
        << bytes;
    // An id containing quotes is wrapped in quotes with each inner quote doubled, and the password
    // is written only in its DesEncryptHex form.
    EXPECT_NE(bytes.find("id=\"\"\"quoted\"\" id\";pw=" + lib::DesEncryptHex("密码") + "\r\n"), std::string::npos)
        << bytes;
    // The plain password never appears in the file, even though its semicolon and equals sign
    // would clash with the field separators.
    EXPECT_EQ(bytes.find("p;w=1"), std::string::npos);
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    // Only the owner may read or write the file.
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    TServerConnectionMgr read;
    read.LoadFromFile(file);
    ASSERT_EQ(read.Count(), 2);
    EXPECT_EQ(read.Get(0)->Name(), "http://a.cn/rp");
    EXPECT_EQ(read.Get(0)->Password(), "p;w=1");
    EXPECT_EQ(read.Get(1)->Name(), "总局");
    EXPECT_EQ(read.Get(1)->Id(), "\"quoted\" id");
    EXPECT_TRUE(read.IsActive(read.Get(1)));
    // SameAccount compares URL and id without regard to case and ignores the name.
    EXPECT_TRUE(read.Get(1)->SameAccount(*MakeConnection("x", "B.CN", "\"QUOTED\" ID", "密码")));
    // An index past the last connection gives nullptr.
    EXPECT_EQ(read.Get(2), nullptr);

    // A password that cannot be unscrambled reads as none and says so.
    TServerConnection damaged;
    // NOTHEX cannot be decoded as hex, so the password cannot be recovered.
    damaged.LoadFromText("name=n;url=u;id=i;pw=NOTHEX");
    EXPECT_EQ(damaged.Password(), "");
    EXPECT_TRUE(damaged.UnreadablePassword());
    damaged.SetPassword("typed again");
    EXPECT_FALSE(damaged.UnreadablePassword());

    // Deleting another account keeps the active one; deleting the active one leaves none.
    read.Delete(0);
    EXPECT_TRUE(read.HasActive());
    read.Remove(read.GetActive());
    EXPECT_FALSE(read.HasActive());
}

TEST(ServerConnections, TestAndTheActiveConnection)
{
    test::TReportServer http;
    test::TReportServer https("{}", test::TReportServer::Tls::Good);
    const std::string plainUrl = http.Url();
    const std::string noScheme = plainUrl.substr(std::string("http://").size());
    std::string error;
    // The URL is accepted with its scheme, without it, and without its trailing slash.
    for (const std::string& url : {plainUrl, noScheme, noScheme.substr(0, noScheme.size() - 1)}) {
        EXPECT_TRUE(TestConnection(MakeConnection("", url, "u", "p").get(), error)) << url << error;
    }
    // Each form of the URL still reaches /test.jsp.
    for (const auto& request : http.RequestsTo("test.jsp")) EXPECT_EQ(request.path, "/test.jsp");
    EXPECT_EQ(http.RequestsTo("test.jsp").size(), 3u);
    EXPECT_TRUE(TestConnection(MakeConnection("", https.Url(), "u", "p").get(), error, https.CaFile()))
        << error;
    // Without the CA file the TLS check fails and an error message is set.
    EXPECT_FALSE(TestConnection(MakeConnection("", https.Url(), "u", "p").get(), error));
    EXPECT_FALSE(error.empty());
    // A null connection fails the test rather than crashing it.
    EXPECT_FALSE(TestConnection(nullptr, error));

    TServerConnectionMgr mgr;
    int shown = 0;
    TServerConnection* made = nullptr;
    // Stands in for the user: the first time it adds a connection, and every time it makes that
    // connection active.
    mgr.ShowManager = [&] {
        ++shown;
        if (!made) made = &mgr.Add(MakeConnection("", plainUrl, "u", "p"));
        mgr.SetActive(made);
    };
    // With nothing active, GetActive opens the manager and returns what the callback made active.
    TServerConnection* first = mgr.GetActive();  // none active: the manager opens
    EXPECT_EQ(shown, 1);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(first, made);
    // This call does not open the manager again, because the connection now passes its test.
    EXPECT_EQ(mgr.GetActive(), made);  // the untested connection passes its test now
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(made->Tested());
    made->SetPassword("changed");
    // Changing the password clears the tested mark.
    EXPECT_FALSE(made->Tested());
    made->SetUrl("http://127.0.0.1:1/");  // nothing listens there: the test fails, the manager opens
    EXPECT_TRUE(mgr.EnsureActive());
    // The new URL fails its test, so the manager opens a second time.
    EXPECT_EQ(shown, 2);
}

TEST(CodeGroups, RequestsOverTheActiveConnection)
{
    App app;  // the program's temporary folder
    test::TReportServer server;
    qs::test::TempDir dir;
    const std::string file = (dir / "codes.txt").string();
    TServerConnectionMgr mgr;
    int shown = 0;
    // The callback sets nothing active, just as if the user cancelled.
    mgr.ShowManager = [&] { ++shown; };  // the user cancels the manager
    TConnctionRequst request(mgr);
    std::vector<std::string> groups = {"kept"};
    request.ListCodeGroups(groups);
    // Without an active connection the caller's list is left untouched.
    EXPECT_EQ(groups, std::vector<std::string>{"kept"});
    EXPECT_FALSE(request.DownloadCodeGroup("行业代码", file, true, false, "01"));
    EXPECT_FALSE(std::filesystem::exists(file));
    // The manager opens once for each of the two calls, and nothing reaches the server.
    EXPECT_EQ(shown, 2);
    EXPECT_TRUE(server.RequestsTo("listcodes.do").empty());

    TServerConnection& active = mgr.Add(MakeConnection("", server.Url(), "u1", "p w"));
    mgr.SetActive(&active);
    groups.clear();
    request.ListCodeGroups(groups);
    EXPECT_EQ(groups, (std::vector<std::string>{"行业代码", "地区代码"}));
    EXPECT_EQ(request.Bound(), &active);
    // The old content must be replaced by the download.
    lib::WriteFileAtomic(file, "old");
    ASSERT_TRUE(request.DownloadCodeGroup("行业代码", file, true, false, "01"));
    // The file is written in GBK, so it is converted back to UTF-8 to compare it.
    EXPECT_EQ(enc::GbkToUtf8(lib::LoadFileToStr(file)), "code=行业代码\r\n01 农业\r\n02 工业\r\n");
    const auto requests = server.RequestsTo("listcodes.do");
    ASSERT_EQ(requests.size(), 2u);
    // The listing request carries the id, the password, op=listall and zip.
    EXPECT_EQ(requests[0].FieldNames(), (std::vector<std::string>{"id", "pwd", "op", "zip"}));
    EXPECT_EQ(requests[0].Field("op"), "listall");
    EXPECT_EQ(requests[1].Field("op"), "list");
    EXPECT_EQ(requests[1].Field("code"), "行业代码");
    EXPECT_EQ(requests[1].Field("id"), "u1");
    EXPECT_EQ(requests[1].Field("zip"), "true");
    EXPECT_EQ(requests[1].Field("includeself"), "false");
    EXPECT_EQ(requests[1].Field("topcode"), "01");
    EXPECT_EQ(requests[1].method, "POST");  // the password never goes into a URL

    // A refusal leaves no file and the list as it was.
    server.SetScenario(R"({"listcodes_fail": true})");
    EXPECT_FALSE(request.DownloadCodeGroup("行业代码", file, true, true, ""));
    // After the refusal the file from the previous successful download no longer exists.
    EXPECT_FALSE(std::filesystem::exists(file));
    groups = {"kept"};
    request.ListCodeGroups(groups);
    EXPECT_EQ(groups, std::vector<std::string>{"kept"});
}

}  // namespace
}  // namespace qs::transport
