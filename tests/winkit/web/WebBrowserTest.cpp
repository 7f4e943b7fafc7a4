// One smoke test of the browser host: a local page whose script calls the external object and gets its
// answer back. Chromium cannot start everywhere (no sandbox rights, no GPU emulation): then the test is
// skipped with the reason.
#include "winkit/web/WebBrowser.h"

#include "tests/support/ChromiumAppTest.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>
#include <QWebEnginePage>

#include <string>

namespace qs::winkit {
namespace {

// What the page's scripts call as window.external.
class Automation : public QObject {
    Q_OBJECT
public:
    Q_INVOKABLE QString Publish(const QString& report) { return QStringLiteral("published:") + report; }
};

using WebBrowserHost = qs::test::ChromiumAppTest;

TEST_F(WebBrowserHost, PageScriptsReachTheExternalObjectAndHelpGoesToTheDesktop)
{
    qs::test::TempDir dir;
    const auto page = dir.WriteFile(
        "viewer.html",
        "<html><body><script>"
        "document.addEventListener('externalready', function () {"
        "  window.qsExternal.Publish('资产负债表', function (answer) { document.title = answer; });"
        "});"
        "</script></body></html>");
    Automation automation;
    TZoCWebBrowser browser;
    browser.OnGetExternal = [&automation](const QUrl&) { return &automation; };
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
