// The windows behind the HTTP session's two questions, installed for every new session and driven as a
// user would, against the report server's stand-in: the login asked after a server keeps refusing, and
// the question about a certificate authority this machine does not trust.
#include "transport/ui/AuthDialog.h"
#include "transport/ui/UnknownAuthorityDialog.h"

#include "platform/base/App.h"
#include "tests/support/QtAppTest.h"
#include "tests/transport/peers/Peers.h"
#include "transport/HttpSession.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <exception>
#include <string>
#include <utility>
#include <vector>

namespace qs::transport::ui {
namespace {

std::string ErrorOf(THttpSession& session, const std::string& url)
{
    try {
        session.GetText(url);
    } catch (const std::exception& e) {
        return e.what();
    }
    return "(no error)";
}

class SessionWindowsTest : public qs::test::QtAppTest {
protected:
    void SetUp() override { InstallSessionWindows(); }
    void TearDown() override
    {
        THttpSession::SetSessionSetup(nullptr);
        AuthDialogRunner() = nullptr;
        UnknownAuthorityRunner() = nullptr;
        THttpSession::ForgetAcceptedAuthorities();
    }
    App m_app;
};

// The server refuses twice without credentials; then the dialog asks. Typed right, the request passes and
// later requests of the session send them at once; cancelled, the request fails with the server's refusal.
TEST_F(SessionWindowsTest, TheLoginAskedAfterRefusalsAnswersTheServer)
{
    test::TReportServer server;
    struct Case {
        bool ok;
        const char* password;
        const char* result;
    };
    for (const Case c : {Case{false, "secret", "http服务器验证失败！BASIC"},
                         Case{true, "wrong", "http服务器验证失败！BASIC"}, Case{true, "secret", "welcome"}}) {
        SCOPED_TRACE(std::string(c.password) + (c.ok ? " ok" : " cancel"));
        std::vector<std::string> hints;
        AuthDialogRunner() = [&](TAuthDialog& dialog) {
            hints.push_back(dialog.hintLabel->text().toStdString());
            EXPECT_EQ(dialog.edtPassword->echoMode(), QLineEdit::Password);
            QTest::keyClicks(dialog.edtUser, "user");
            QTest::keyClicks(dialog.edtPassword, c.password);
            QTest::mouseClick(c.ok ? dialog.okButton : dialog.cancelButton, Qt::LeftButton);
        };
        THttpSession session;
        session.SetUseSystemProxy(false);
        const std::string url = "http://127.0.0.1:" + std::to_string(server.Port()) + "/basic";
        const std::string error = ErrorOf(session, url);
        const std::string got =
            error == "(no error)" ? session.GetText(url) : error.substr(0, error.find("\r\n"));
        EXPECT_EQ(got, c.result);
        ASSERT_FALSE(hints.empty());
        EXPECT_NE(hints[0].find("BASIC"), std::string::npos);
        if (std::string(c.result) == "welcome") {
            // Asked once; the next request of the session is answered without asking.
            EXPECT_EQ(hints.size(), 1u);
            const std::size_t before = server.RequestsTo("/basic").size();
            EXPECT_EQ(session.GetText(url), "welcome");
            EXPECT_EQ(hints.size(), 1u);
            EXPECT_LE(server.RequestsTo("/basic").size() - before, 2u);
        }
    }
}

// A proxy's challenge: the proxy user already set is offered, and OK changes the session's proxy login.
TEST_F(SessionWindowsTest, AProxyLoginGoesToTheSessionsProxySettings)
{
    THttpSession session;
    session.SetProxyHost("proxy.example");
    session.SetProxyUser("old");
    AuthDialogRunner() = [](TAuthDialog& dialog) {
        EXPECT_EQ(dialog.edtUser->text().toStdString(), "old");
        EXPECT_NE(dialog.hintLabel->text().toStdString().find("proxy.example"), std::string::npos);
        dialog.edtUser->setText("puser");
        QTest::keyClicks(dialog.edtPassword, "ppass");
        QTest::mouseClick(dialog.okButton, Qt::LeftButton);
    };
    ASSERT_TRUE(session.OnAuthDialog);
    EXPECT_TRUE(session.OnAuthDialog(407, "BASIC"));
    EXPECT_EQ(session.ProxyUser(), "puser");
    EXPECT_TRUE(session.ServerUser().empty());
}

// Each button of the authority question gives its answer; closing it refuses.
TEST_F(SessionWindowsTest, TheAuthorityQuestionsButtonsGiveTheirAnswers)
{
    TCertificateInfo info{"10.1.2.3", "CN=Bureau CA", "CN=Bureau CA", "AA:BB", ""};
    for (const auto& [press, answer] :
         std::vector<std::pair<int, TAuthorityAnswer>>{{0, TAuthorityAnswer::AcceptOnce},
                                                       {1, TAuthorityAnswer::AcceptAlways},
                                                       {2, TAuthorityAnswer::Reject},
                                                       {3, TAuthorityAnswer::Reject}}) {
        TUnknownAuthorityDialog dialog(info);
        dialog.show();
        if (press == 3)
            QTest::keyClick(&dialog, Qt::Key_Escape);
        else
            QTest::mouseClick(std::vector<QPushButton*>{dialog.onceButton, dialog.alwaysButton,
                                                        dialog.rejectButton}[static_cast<std::size_t>(press)],
                              Qt::LeftButton);
        EXPECT_FALSE(dialog.isVisible()) << press;
        EXPECT_EQ(dialog.Answer(), answer) << press;
    }
}

// A new session asks through the window about an authority this machine does not trust, naming the host
// and the certificate; refused the request fails, trusted for the run later sessions no longer ask.
TEST_F(SessionWindowsTest, AnUntrustedAuthorityIsAskedAboutThroughTheWindow)
{
    test::TReportServer server("{}", test::TReportServer::Tls::Good);
    const std::string url = server.Url() + "privatelength";
    bool trust = false;
    std::vector<std::string> shown;
    UnknownAuthorityRunner() = [&](TUnknownAuthorityDialog& dialog) {
        shown.push_back(dialog.hintLabel->text().toStdString() + "|" +
                        dialog.detailsMemo->toPlainText().toStdString());
        dialog.show();
        if (trust)
            QTest::mouseClick(dialog.alwaysButton, Qt::LeftButton);
        else
            QTest::keyClick(&dialog, Qt::Key_Escape);
    };
    THttpSession first;
    first.SetUseSystemProxy(false);
    EXPECT_EQ(ErrorOf(first, url).rfind("证书验证失败!", 0), 0u);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].find("127.0.0.1"), std::string::npos);
    EXPECT_NE(shown[0].find("Stand-in Test Authority"), std::string::npos);
    EXPECT_NE(shown[0].find("SHA-256"), std::string::npos);

    trust = true;
    EXPECT_EQ(first.GetText(url), "abcdef");
    THttpSession second;
    second.SetUseSystemProxy(false);
    EXPECT_EQ(second.GetText(url), "abcdef");
    EXPECT_EQ(shown.size(), 2u);
}

}  // namespace
}  // namespace qs::transport::ui
