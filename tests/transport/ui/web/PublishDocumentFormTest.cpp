// "发布文档" offscreen against the report server's stand-in, whose viewer page leads the window through
// window.external: the pages and their refusals, the login POSTed (never in an address), the documents
// posted as "pkg0".."pkg2", the page's finish, cancel and step back, the generated files deleted, and a
// page of another origin left without the bridge. Where Chromium cannot start, the browser tests skip
// with the reason.
#include "transport/ui/web/PublishDocumentForm.h"

#include "lib/FileUtils.h"
#include "lib/Md5.h"
#include "lib/StringMap.h"
#include "lib/SysConfig.h"
#include "platform/base/App.h"
#include "platform/base/Error.h"
#include "platform/base/Seam.h"
#include "share/api/report/Report.h"
#include "share/api/seams/ChartSeam.h"
#include "tests/support/ChromiumAppTest.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/TempDir.h"
#include "tests/transport/peers/Peers.h"
#include "winkit/web/WebBrowser.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTreeWidget>
#include <QWebEnginePage>

#include <filesystem>
#include <functional>
#include <memory>

namespace qs::transport::ui {
namespace {

namespace fsys = std::filesystem;
namespace ts = qs::test;

class HtmlExport : public api::TAbsentChartSeam {
public:
    void SaveReportAsHtml(api::TReport& report, const std::string& fileName) override
    {
        lib::WriteFileText(Html(report.Name), fileName);
    }
    static std::string Html(const std::string& name) { return "<html><body>" + name + "</body></html>"; }
};

bool WaitFor(const std::function<bool()>& done, int ms)
{
    for (int waited = 0; !done() && waited < ms; waited += 50) QTest::qWait(50);
    return done();
}

class PublishDocumentFormTest : public ts::ChromiumAppTest {
protected:
    void SetUp() override
    {
        InstallSeam<api::IChartSeam>(app, std::make_unique<HtmlExport>());
        b1.Name = "B1";
        b1.Alias = "利润";
        b2.Name = "B2";
        document.items = {{"B1", &b1}, {"B2", &b2}};
        added = docs.WriteFile("说明.doc", "the user's own document").string();
    }

    std::unique_ptr<TPublishDocumentForm> MakeForm()
    {
        auto form = std::make_unique<TPublishDocumentForm>(nullptr, document);
        form->OnChooseDocuments = [this] { return std::vector<std::string>{"  " + added + " "}; };
        form->show();
        return form;
    }
    // Through both pages to the viewer; false (and the reason) when Chromium cannot load it here.
    bool OpenViewer(TPublishDocumentForm& form, const std::string& url)
    {
        form.AddDocuments();
        form.Next();
        EXPECT_EQ(form.PageName(), "JVParam");
        form.cbUrl->setEditText(QString::fromStdString(url));
        form.edtUser->setText(QStringLiteral("管理员"));
        form.edtPass->setText(QStringLiteral("p&w=1"));
        QSignalSpy loaded(form.browser->page(), &QWebEnginePage::loadFinished);
        form.Next();
        EXPECT_EQ(form.PageName(), "webBrowse");
        return loaded.wait(20000) && loaded.first().first().toBool();
    }
    std::vector<std::string> Marks(const char* step) const
    {
        std::vector<std::string> marks;
        for (const auto& r : server->RequestsTo("/client/ie/mark.jsp"))
            if (r.Field("step") == step)
                marks.push_back(r.Field(std::string(step) == "probe" ? "bridge" : "value"));
        return marks;
    }
    // The HTML files anywhere below the temporary folder.
    std::vector<fsys::path> HtmlLeft() const
    {
        std::vector<fsys::path> left;
        for (const auto& entry : fsys::recursive_directory_iterator(tmp.Path()))
            if (entry.path().extension() == ".HTML") left.push_back(entry.path());
        return left;
    }
    void StartServer(const std::string& scenario)
    {
        server = std::make_unique<test::TReportServer>(scenario);
    }

    ts::TempDir home, tmp, docs, registryDir;
    ts::ScopedEnv homeEnv{"QUILLSTACK_HOME", home.Path().string()};
    ts::ScopedEnv tmpEnv{"TMPDIR", tmp.Path().string()};
    ts::ScopedEnv registryEnv{"QUILLSTACK_REGISTRY_DIR", registryDir.Str()};
    App app;
    ts::ScriptedUi& ui = ts::InstallScriptedUi();
    api::TReport b1{nullptr}, b2{nullptr};
    TPublishDocument document;
    std::string added;
    std::unique_ptr<test::TReportServer> server;
};

// The document page: reports, an added document (trimmed), deletion, the refusal of an empty list; the
// parameter page: the refusal of an empty URL, "记住密码" unticked at first.
TEST_F(PublishDocumentFormTest, PagesAndRefusals)
{
    auto form = MakeForm();
    ASSERT_EQ(form->PageName(), "ShowPublishDoc");
    ASSERT_EQ(form->lvDocs->topLevelItemCount(), 2);
    EXPECT_EQ(form->lvDocs->topLevelItem(0)->text(0).toStdString(), "B1(利润)");
    form->AddDocuments();
    ASSERT_EQ(form->lvDocs->topLevelItemCount(), 3);
    EXPECT_EQ(form->Added(), std::vector<std::string>{added});
    EXPECT_EQ(form->lvDocs->topLevelItem(2)->text(1).toStdString(), "文档");

    form->lvDocs->selectAll();
    form->DeleteDocuments();
    EXPECT_TRUE(form->Document().items.empty());
    EXPECT_TRUE(form->Added().empty());
    form->Next();
    EXPECT_EQ(form->PageName(), "ShowPublishDoc");
    ASSERT_FALSE(ui.Messages().empty());
    EXPECT_EQ(ui.Messages().back(), "没有可发布的文档，请按\"添加按钮\"添加文档，或按\"取消\"按钮，退出！");

    form->AddDocuments();
    lib::OptionConfig().WriteString("connection.server.url1", "");
    form->Next();
    ASSERT_EQ(form->PageName(), "JVParam");
    EXPECT_FALSE(form->chkSavePass->isChecked());
    form->cbUrl->setEditText(QStringLiteral("  "));
    form->Next();
    EXPECT_EQ(form->PageName(), "JVParam");
    EXPECT_EQ(ui.Messages().back(), "服务器的 URL 地址不能为空！");
    form->Back();
    EXPECT_EQ(form->PageName(), "ShowPublishDoc");
}

// The page publishes: the login arrives POSTed, no address carries it, the two reports and the document
// arrive as pkg0..pkg2, the page gets an empty value, and "Finish" closes the window once the call has
// returned, its generated files deleted and the user's document kept.
TEST_F(PublishDocumentFormTest, TheServerPageUploadsAndFinishes)
{
    StartServer("{}");
    auto form = MakeForm();
    if (!OpenViewer(*form, server->Url())) GTEST_SKIP() << "Qt WebEngine could not load a page here";
    ASSERT_TRUE(WaitFor([&] { return !form->isVisible(); }, 30000)) << "the page never finished";
    EXPECT_EQ(form->result(), QDialog::Accepted);

    const auto viewers = server->RequestsTo("/client/ie/viewer.jsp");
    ASSERT_EQ(viewers.size(), 1u);
    EXPECT_EQ(viewers[0].method, "POST");
    EXPECT_EQ(viewers[0].Field("id"), "管理员");
    EXPECT_EQ(viewers[0].Field("pw"), "p&w=1");
    for (const auto& request : server->Requests()) {
        EXPECT_TRUE(request.queryFields.empty() || request.path == "/client/ie/mark.jsp") << request.path;
        EXPECT_EQ(request.query.find("p%26w"), std::string::npos);
    }

    const auto received = server->RequestsTo("/client/ie/receive.jsp");
    ASSERT_EQ(received.size(), 1u);
    const auto& parts = received[0].files;
    ASSERT_EQ(parts.size(), 3u);
    const std::string expected[] = {lib::MD5DigestToStr(lib::MD5String(HtmlExport::Html("B1"))),
                                    lib::MD5DigestToStr(lib::MD5String(HtmlExport::Html("B2"))),
                                    lib::MD5DigestToStr(lib::MD5File(added))};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(parts[i].name, "pkg" + std::to_string(i));
        EXPECT_EQ(parts[i].md5, expected[i]) << i;
    }
    EXPECT_EQ(parts[0].fileName, "利润.HTML");
    EXPECT_EQ(Marks("published"), std::vector<std::string>{""});
    EXPECT_TRUE(HtmlLeft().empty());
    EXPECT_TRUE(fsys::exists(added));
    // Not remembered: no password stored.
    EXPECT_EQ(lib::OptionConfig().ReadString("publishdocument.brindlenpass", "x"), "");
    EXPECT_EQ(lib::OptionConfig().ReadString("connection.server.url1", ""), server->Url());
}

// The page steps back: "about:blank" and the parameter page; going on again renders and posts anew, and
// the page's "Cancel" closes the window; "取消(&C)" after an upload deletes the generated files too.
TEST_F(PublishDocumentFormTest, StepBackPostsAgainAndCancelsDeleteTheFiles)
{
    StartServer(R"({"viewer_end": "StepPrev"})");
    auto form = MakeForm();
    if (!OpenViewer(*form, server->Url())) GTEST_SKIP() << "Qt WebEngine could not load a page here";
    ASSERT_TRUE(WaitFor([&] { return form->PageName() == "JVParam"; }, 30000));
    ASSERT_TRUE(
        WaitFor([&] { return form->browser->url().toString() == QStringLiteral("about:blank"); }, 10000));

    server->SetScenario(R"({"viewer_end": "Cancel"})");
    form->Next();
    ASSERT_TRUE(WaitFor([&] { return !form->isVisible(); }, 30000));
    EXPECT_EQ(form->result(), QDialog::Rejected);
    EXPECT_EQ(server->RequestsTo("/client/ie/receive.jsp").size(), 2u);
    EXPECT_TRUE(HtmlLeft().empty());

    server->SetScenario(R"({"viewer_end": ""})");
    auto second = MakeForm();
    if (!OpenViewer(*second, server->Url())) GTEST_SKIP() << "Qt WebEngine could not load a page here";
    ASSERT_TRUE(WaitFor([&] { return Marks("published").size() == 3; }, 30000));
    EXPECT_EQ(HtmlLeft().size(), 2u);
    second->CancelClicked();
    EXPECT_FALSE(second->isVisible());
    EXPECT_TRUE(HtmlLeft().empty());
    EXPECT_TRUE(fsys::exists(added));
}

// Only pages of the server's own origin get the bridge: the same stand-in under another host name is
// another origin.
TEST_F(PublishDocumentFormTest, APageOfAnotherOriginGetsNoBridge)
{
    const struct {
        const char* host;
        const char* bridge;
    } cases[] = {{"127.0.0.1", "yes"}, {"localhost", "no"}};
    StartServer("{}");
    for (const auto& c : cases) {
        const std::string probe =
            std::string("http://") + c.host + ":" + std::to_string(server->Port()) + "/client/ie/probe.jsp";
        server->SetScenario(R"({"viewer_redirect": ")" + probe + R"("})");
        const std::size_t before = Marks("probe").size();
        auto form = MakeForm();
        if (!OpenViewer(*form, server->Url())) GTEST_SKIP() << "Qt WebEngine could not load a page here";
        ASSERT_TRUE(WaitFor([&] { return Marks("probe").size() > before; }, 30000)) << c.host;
        EXPECT_EQ(Marks("probe").back(), c.bridge) << c.host;
        form->CancelClicked();
    }
    EXPECT_TRUE(server->RequestsTo("/client/ie/receive.jsp").empty());
}

}  // namespace
}  // namespace qs::transport::ui
