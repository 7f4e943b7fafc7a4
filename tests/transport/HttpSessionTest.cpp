// The HTTP client against real peers: the report server's stand-in (HTTP and HTTPS) and tinyproxy.
#include "lib/Stream.h"
#include "lib/uProgress.h"
#include "platform/base/App.h"
#include "transport/HttpSession.h"

#include "tests/transport/peers/Peers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

namespace qs::transport {
namespace {

using test::TReportServer;

std::string ErrorOf(THttpSession& session, const std::string& url)
{
    try {
        session.GetText(url);
    } catch (const std::exception& e) {
        return e.what();
    }
    return "(no error)";
}

class HttpSessionTest : public ::testing::Test {
protected:
    THttpSession Session() { return {}; }
    App m_app;
};

TEST_F(HttpSessionTest, GetAndPostChoicesReachTheServer)
{
    TReportServer server;
    THttpSession session;
    session.SetUseSystemProxy(false);
    // A short query goes in the URL, appended with "&" to one that is there.
    session.Request().AddField("name", "税 a");
    EXPECT_NE(session.GetText(server.Url() + "echo?x=1").find("GET"), std::string::npos);
    // Over 300 characters: a URL-encoded POST in GBK.
    session.Request().AddField("long", std::string(300, 'y'));
    session.GetText(server.Url() + "echo");
    // A password field is never in a URL.
    session.Request().AddField("id", "u");
    session.Request().AddField("pw", "secret");
    session.GetText(server.Url() + "echo");
    const auto requests = server.RequestsTo("/echo");
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].query, "x=1&name=%CB%B0+a");
    EXPECT_EQ(requests[0].Field("name"), "税 a");
    EXPECT_EQ(requests[0].acceptEncoding, "deflate");
    EXPECT_EQ(requests[1].method, "POST");
    EXPECT_EQ(requests[1].contentType, "application/x-www-form-urlencoded; charset=GBK");
    EXPECT_EQ(requests[1].Field("long"), std::string(300, 'y'));
    EXPECT_EQ(requests[2].method, "POST");
    EXPECT_EQ(requests[2].query, "");
    EXPECT_EQ(requests[2].Field("pw"), "secret");
}

TEST_F(HttpSessionTest, ARedirectedPostIsSentAgainWhole)
{
    TReportServer server;
    const auto file = server.Dir().WriteFile("in/p.JMZ", std::string(300000, 'r'));
    THttpSession session;
    session.SetUseSystemProxy(false);
    // A 307 keeps the method and the body: both kinds of POST body go again to the new place.
    session.Request().AddField("long", std::string(400, 'z'));
    EXPECT_NO_THROW(session.GetText(server.Url() + "redirect?code=307"));
    session.Request().AddField("taskid", "T");
    session.Request().AddFile("fn", file.string());
    EXPECT_NO_THROW(session.GetText(server.Url() + "redirect?code=307"));
    const auto requests = server.RequestsTo("/echo");
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].Field("long"), std::string(400, 'z'));
    EXPECT_EQ(requests[1].method, "POST");
    EXPECT_EQ(requests[1].Field("taskid"), "T");
    ASSERT_EQ(requests[1].files.size(), 1u);
    EXPECT_EQ(requests[1].files[0].size, 300000);
}

TEST_F(HttpSessionTest, MultipartUploadStreamsTheFile)
{
    TReportServer server;
    const auto file =
        server.Dir().WriteFile("in/数据.JMZ", std::string(200000, 'q') + std::string("\0\r\n--", 5));
    THttpSession session;
    session.SetUseSystemProxy(false);
    std::vector<std::pair<std::int64_t, std::int64_t>> progress;
    session.OnProgress = [&](std::int64_t done, std::int64_t total) { progress.emplace_back(done, total); };
    session.Request().AddField("taskid", "T");
    session.Request().AddFile("fn", file.string());
    session.GetText(server.Url() + "echo");
    const auto requests = server.RequestsTo("/echo");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].contentType.rfind("multipart/form-data; boundary=--------", 0), 0u);
    ASSERT_EQ(requests[0].files.size(), 1u);
    EXPECT_EQ(requests[0].files[0].fileName, "数据.JMZ");
    EXPECT_EQ(requests[0].files[0].type, "application/octor-stream");
    EXPECT_EQ(requests[0].files[0].size, 200005);
    EXPECT_EQ(requests[0].Field("taskid"), "T");
    // Sending reports up to the whole body, which is what Content-Length announced; then the reply.
    const auto sent =
        std::find(progress.begin(), progress.end(),
                  std::pair<std::int64_t, std::int64_t>(requests[0].contentLength, requests[0].contentLength));
    EXPECT_NE(sent, progress.end());
    EXPECT_GT(requests[0].contentLength, 200005);
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back().first, progress.back().second);  // the reply, whose length was announced
}

TEST_F(HttpSessionTest, ResponseRules)
{
    TReportServer server;
    THttpSession session;
    session.SetUseSystemProxy(false);
    std::string expected;
    for (int i = 0; i < 1000; ++i) expected += "\xD1\xB9\xCB\xF5\xB5\xC4\xC4\xDA\xC8\xDD";  // GBK text
    EXPECT_EQ(session.GetText(server.Url() + "deflate"), expected);
    EXPECT_EQ(ErrorOf(session, server.Url() + "gzip"),
              "不支持gzip类容\r\nHOST:127.0.0.1;PORT:" + std::to_string(server.Port()) +
                  ";URL:" + server.Url() + "gzip");
    EXPECT_EQ(session.GetText(server.Url() + "privatelength"), "abcdef");
    EXPECT_EQ(session.ContentLength(), 6);
    EXPECT_EQ(ErrorOf(session, server.Url() + "status?code=404"),
              "HTTP ERROR:404  Not Found\r\nHOST:127.0.0.1;PORT:" + std::to_string(server.Port()) +
                  ";URL:" + server.Url() + "status?code=404");
    EXPECT_EQ(ErrorOf(session, "ftp://127.0.0.1/x"),
              "Invalid protocol\r\nHOST:127.0.0.1;PORT:21;URL:ftp://127.0.0.1/x");
    // An inflated reply is capped.
    session.SetMaxReplyBytes(1 << 20);
    EXPECT_NE(ErrorOf(session, server.Url() + "bomb").find("服务器返回的数据超过了允许的大小!"),
              std::string::npos);
    // After failures the session is usable, and the stream's position is kept.
    lib::TMemoryStream stream;
    stream.Write("ab", 2);
    session.Execute(server.Url() + "privatelength", stream);
    EXPECT_EQ(stream.Seek(0, lib::SeekOrigin::Current), 2);
    EXPECT_EQ(stream.Size(), 8);
    EXPECT_FALSE(session.Busy());
}

TEST_F(HttpSessionTest, SchemeFollowsTheSecureFlagAndUserInformationStaysOutOfErrors)
{
    TReportServer server;
    THttpSession session;
    session.SetUseSystemProxy(false);
    session.GetText("127.0.0.1:" + std::to_string(server.Port()) + "/echo");
    EXPECT_EQ(server.RequestsTo("/echo").size(), 1u);
    const std::string error = ErrorOf(
        session, "http://user:topsecret@127.0.0.1:" + std::to_string(server.Port()) + "/status?code=500");
    EXPECT_EQ(error.find("topsecret"), std::string::npos) << error;
    EXPECT_NE(error.find("HTTP ERROR:500"), std::string::npos);
}

TEST_F(HttpSessionTest, ServerBasicAuthentication)
{
    TReportServer server;
    THttpSession session;
    session.SetUseSystemProxy(false);
    const std::string port = std::to_string(server.Port());
    EXPECT_EQ(session.GetText("http://user:secret@127.0.0.1:" + port + "/basic"), "welcome");
    // Without credentials: three answers, the dialog is not there, then the failure.
    const std::string error = ErrorOf(session, "http://127.0.0.1:" + port + "/basic");
    EXPECT_EQ(error.substr(0, error.find("\r\n")), "http服务器验证失败！BASIC");
    // Wrong ones: answered while the rules allow (two re-sends, then the dialog, which declines).
    int asked = 0;
    session.OnAuthDialog = [&](int status, const std::string& scheme) {
        EXPECT_EQ(status, 401);
        EXPECT_EQ(scheme, "BASIC");
        return ++asked < 5;
    };
    const std::size_t before = server.RequestsTo("/basic").size();
    EXPECT_NE(
        ErrorOf(session, "http://user:wrong@127.0.0.1:" + port + "/basic").find("http服务器验证失败！BASIC"),
        std::string::npos);
    EXPECT_EQ(asked, 1);                                         // at most 3 answers: 2 re-sends and 1 dialog
    EXPECT_EQ(server.RequestsTo("/basic").size() - before, 4u);  // the first request and three answers
    EXPECT_EQ(session.AuthAttempts(), 3);
}

TEST_F(HttpSessionTest, CookiesAreSetAndRead)
{
    TReportServer server;
    THttpSession session;
    session.SetUseSystemProxy(false);
    session.GetText(server.Url() + "client/../setcookie");
    EXPECT_EQ(session.GetCookie("JSESSIONID"), "ABC123");
    session.SetCookie("SID", "v1");
    session.GetText(server.Url() + "echo");
    session.SetCookie("EMPTY", "");
    session.GetText(server.Url() + "echo");
    const auto requests = server.RequestsTo("/echo");
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_NE(requests[0].cookie.find("SID=v1"), std::string::npos);
    EXPECT_NE(requests[0].cookie.find("JSESSIONID=ABC123"), std::string::npos);
    EXPECT_NE(requests[1].cookie.find("js=aa"), std::string::npos);
}

TEST_F(HttpSessionTest, CancelEndsARunningRequest)
{
    TReportServer server;
    THttpSession session;
    session.SetUseSystemProxy(false);
    const auto start = std::chrono::steady_clock::now();
    std::thread canceller([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        session.Cancel();
    });
    bool cancelled = false;
    try {
        session.GetText(server.Url() + "slow?seconds=30");
    } catch (const lib::ECancelException& e) {
        cancelled = std::string(e.what()) == "cancel";
    }
    canceller.join();
    EXPECT_TRUE(cancelled);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_EQ(session.GetText(server.Url() + "privatelength"), "abcdef");  // usable again
}

TEST_F(HttpSessionTest, ASecondRequestWhileOneRunsIsRefused)
{
    TReportServer server;
    THttpSession session;
    session.SetUseSystemProxy(false);
    std::string nested;
    int pumps = 0;
    session.SetPump([&] {
        if (++pumps == 3) nested = ErrorOf(session, server.Url() + "echo");
        if (pumps == 6) session.Cancel();
    });
    EXPECT_THROW(session.GetText(server.Url() + "slow?seconds=30"), lib::ECancelException);
    EXPECT_EQ(nested, "net busy!");
}

TEST_F(HttpSessionTest, TimeoutEndsAStalledReply)
{
    TReportServer server;
    THttpSession session;
    session.SetUseSystemProxy(false);
    session.SetTimeout(1000);
    const auto start = std::chrono::steady_clock::now();
    const std::string error = ErrorOf(session, server.Url() + "slow?seconds=30");
    EXPECT_NE(error.find("HOST:127.0.0.1"), std::string::npos) << error;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(15));
}

// ---- TLS ----

TEST_F(HttpSessionTest, HttpsWithATrustedAuthority)
{
    TReportServer server("{}", TReportServer::Tls::Good);
    THttpSession session;
    session.SetUseSystemProxy(false);
    session.SetCaFile(server.CaFile());
    EXPECT_EQ(session.GetText(server.Url() + "privatelength"), "abcdef");
    EXPECT_TRUE(session.Secure());
    // No redirect from https to http.
    const std::string error = ErrorOf(session, server.Url() + "tohttp");
    EXPECT_NE(error.find("HOST:127.0.0.1"), std::string::npos);
    EXPECT_EQ(error.find("\"method\""), std::string::npos);
}

TEST_F(HttpSessionTest, ExpiredAndWrongHostCertificatesFail)
{
    for (const auto tls : {TReportServer::Tls::Expired, TReportServer::Tls::WrongHost}) {
        TReportServer server("{}", tls);
        THttpSession session;
        session.SetUseSystemProxy(false);
        session.SetCaFile(server.CaFile());
        int asked = 0;
        session.OnUnknownAuthority = [&](const TCertificateInfo&) {
            ++asked;
            return TAuthorityAnswer::AcceptAlways;
        };
        const std::string error = ErrorOf(session, server.Url() + "privatelength");
        EXPECT_EQ(error.rfind("证书验证失败!", 0), 0u) << error;
        EXPECT_EQ(asked, 0);
        EXPECT_TRUE(server.RequestsTo("/privatelength").empty());
    }
}

TEST_F(HttpSessionTest, AnUnknownAuthorityIsAskedAboutPerHost)
{
    TReportServer server("{}", TReportServer::Tls::Good);
    std::vector<TCertificateInfo> asked;
    TAuthorityAnswer answer = TAuthorityAnswer::Reject;
    const auto make = [&] {
        auto session = std::make_unique<THttpSession>();
        session->SetUseSystemProxy(false);
        session->OnUnknownAuthority = [&](const TCertificateInfo& info) {
            asked.push_back(info);
            return answer;
        };
        return session;
    };
    const std::string url = server.Url() + "privatelength";
    // Refused: the request fails, nothing is remembered.
    auto first = make();
    EXPECT_EQ(ErrorOf(*first, url).rfind("证书验证失败!", 0), 0u);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].host, "127.0.0.1");
    EXPECT_NE(asked[0].subject.find("Stand-in Test Authority"), std::string::npos);
    EXPECT_EQ(asked[0].sha256.size(), 95u);
    // Accepted once: this session trusts it, another session asks again.
    answer = TAuthorityAnswer::AcceptOnce;
    EXPECT_EQ(first->GetText(url), "abcdef");
    EXPECT_EQ(first->GetText(url), "abcdef");
    EXPECT_EQ(asked.size(), 2u);
    answer = TAuthorityAnswer::Reject;
    auto second = make();
    EXPECT_EQ(ErrorOf(*second, url).rfind("证书验证失败!", 0), 0u);
    EXPECT_EQ(asked.size(), 3u);
    // Accepted for good: every later session of the run trusts it for that host.
    answer = TAuthorityAnswer::AcceptAlways;
    EXPECT_EQ(second->GetText(url), "abcdef");
    auto third = make();
    EXPECT_EQ(third->GetText(url), "abcdef");
    EXPECT_EQ(asked.size(), 4u);
    // Not for another host name of the same server (the certificate names 127.0.0.1 and localhost).
    answer = TAuthorityAnswer::Reject;
    EXPECT_EQ(ErrorOf(*third, "https://localhost:" + std::to_string(server.Port()) + "/privatelength")
                  .rfind("证书验证失败!", 0),
              0u);
    THttpSession::ForgetAcceptedAuthorities();
}

// ---- proxy ----

TEST_F(HttpSessionTest, ProxyWithBasicAuthentication)
{
    TReportServer server;
    test::TTinyProxy proxy("puser", "ppass");
    THttpSession session;
    session.SetUseSystemProxy(false);
    session.SetBypassLocal(false);
    session.SetProxyHost("127.0.0.1");
    session.SetProxyPort(proxy.Port());
    session.SetProxyUser("puser");
    session.SetProxyPassword("ppass");
    EXPECT_EQ(session.GetText(server.Url() + "privatelength"), "abcdef");
    EXPECT_EQ(session.AuthAttempts(), 2);  // re-sent as it was, then with the credentials
    EXPECT_NE(proxy.Log().find("privatelength"), std::string::npos);

    // Wrong credentials: tinyproxy answers them with 401, which the server's rules then answer (the dialog
    // after two answers); declined, the request fails and never passes the proxy.
    session.SetProxyPassword("wrong");
    std::vector<int> asked;
    session.OnAuthDialog = [&](int status, const std::string& scheme) {
        EXPECT_EQ(scheme, "BASIC");
        asked.push_back(status);
        return false;
    };
    const std::string error = ErrorOf(session, server.Url() + "echo");
    EXPECT_EQ(error.substr(0, error.find("\r\n")), "http服务器验证失败！BASIC");
    EXPECT_EQ(asked, std::vector<int>{401});
    EXPECT_EQ(session.AuthAttempts(), 3);
    EXPECT_TRUE(server.RequestsTo("/echo").empty());

    // Without a proxy user, the challenge after the first re-send is not answered.
    session.SetProxyUser("");
    const std::string noUser = ErrorOf(session, server.Url() + "echo");
    EXPECT_EQ(noUser.substr(0, noUser.find("\r\n")), "http代理验证失败！验证类型为:BASIC");
    EXPECT_EQ(session.AuthAttempts(), 2);

    // Local addresses may bypass the proxy.
    session.SetBypassLocal(true);
    session.OnAuthDialog = nullptr;
    EXPECT_EQ(session.GetText(server.Url() + "privatelength"), "abcdef");
}

}  // namespace
}  // namespace qs::transport
