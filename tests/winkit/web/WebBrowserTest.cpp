// One smoke test of the browser host: a local page whose script calls the external object and gets its
// answer back. Chromium cannot start everywhere (no sandbox rights, no GPU emulation): then the test is
// skipped with the reason.
#include "winkit/web/WebBrowser.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <QWebEnginePage>

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace qs::winkit {
namespace {

// What the page's scripts call as window.external.
class Automation : public QObject {
    Q_OBJECT
public:
    Q_INVOKABLE QString Publish(const QString& report) { return QStringLiteral("published:") + report; }
};

// Chromium frees some of its objects through a base of another size, which the address sanitizer of the
// test build takes for a fault, and keeps caches to the end; both are not ours. The program starts
// itself again once with those two checks off, before Chromium is loaded.
void RestartWithoutChromiumFalseAlarms()
{
    const char* options = std::getenv("ASAN_OPTIONS");
    if (options && std::string(options).find("new_delete_type_mismatch=0") != std::string::npos) return;
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    const std::string cmdline((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> args;
    for (std::size_t at = 0; at < cmdline.size();) {
        const std::size_t end = cmdline.find('\0', at);
        args.push_back(cmdline.substr(at, end - at));
        at = end == std::string::npos ? cmdline.size() : end + 1;
    }
    if (args.empty()) return;
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    setenv("ASAN_OPTIONS",
           (std::string(options ? options : "") +
            ":new_delete_type_mismatch=0:detect_leaks=0:intercept_tls_get_addr=0")
               .c_str(),
           1);
    ::execv("/proc/self/exe", argv.data());
}

class WebBrowserHost : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        RestartWithoutChromiumFalseAlarms();
        // Chromium's sandbox refuses to run as root, and there is no GPU under the offscreen platform.
        setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0);
        setenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu --no-sandbox", 0);
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
        static int argc = 1;
        static char name[] = "quillstack_tests";
        static char* argv[] = {name, nullptr};
        s_app = std::make_unique<QApplication>(argc, argv);
    }
    static void TearDownTestSuite() { s_app.reset(); }
    static inline std::unique_ptr<QApplication> s_app;
};

TEST_F(WebBrowserHost, PageScriptsReachTheExternalObjectAndHelpGoesToTheDesktop)
{
    test::TempDir dir;
    const auto page = dir.WriteFile(
        "viewer.html",
        "<html><body><script>"
        "document.addEventListener('externalready', function () {"
        "  window.qsExternal.Publish('资产负债表', function (answer) { document.title = answer; });"
        "});"
        "</script></body></html>");
    Automation automation;
    TZoCWebBrowser browser;
    browser.OnGetExternal = [&automation] { return &automation; };
    QSignalSpy loaded(browser.page(), &QWebEnginePage::loadFinished);
    browser.Navigate(page.string());
    if (!loaded.wait(20000) || !loaded.first().first().toBool())
        GTEST_SKIP() << "Qt WebEngine could not load a local page here";
    const QString answer = QStringLiteral("published:资产负债表");
    for (int waited = 0; browser.title() != answer && waited < 10000; waited += 50) QTest::qWait(50);
    EXPECT_EQ(browser.title().toStdString(), answer.toStdString());

    EXPECT_FALSE(browser.ShowHelp());  // no help file: the browser's own behaviour
    std::string opened;
    browser.HelpOpener = [&opened](const std::string& file) {
        opened = file;
        return false;  // no program for it
    };
    browser.HelpFile = "/opt/help/report.chm";
    EXPECT_TRUE(browser.ShowHelp());  // handled, although nothing could show it
    EXPECT_EQ(opened, "/opt/help/report.chm");
}

}  // namespace
}  // namespace qs::winkit

#include "WebBrowserTest.moc"
