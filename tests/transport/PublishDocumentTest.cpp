// Document publishing below the window: the document list and its deletions, the "publishdocument.*"
// settings (task map first, option.cfg otherwise, passwords scrambled and only when remembered), the
// viewer's address and login, the origin the upload is kept to, and the files made and posted to the
// report server's stand-in as the parts "pkg" + index.
#include "transport/PublishDocument.h"

#include "lib/FileUtils.h"
#include "lib/Md5.h"
#include "lib/StringMap.h"
#include "platform/base/App.h"
#include "platform/base/Error.h"
#include "platform/base/Seam.h"
#include "platform/encoding/Gbk.h"
#include "scripts/sampletask/SampleTask.h"
#include "share/api/report/Report.h"
#include "share/api/seams/ChartSeam.h"
#include "share/api/task/Task.h"
#include "tests/support/TempDir.h"
#include "tests/transport/peers/Peers.h"
#include "transport/HttpSession.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace qs::transport {
namespace {

namespace fsys = std::filesystem;

// One report's name, alias and detail name, and the row text expected from them.
struct ReportNames {
    const char* name;
    const char* alias;
    const char* detail;
    const char* shown;
};

TEST(PublishDocument, RowsAndDeletions)
{
    // A row shows the name followed by the alias in parentheses. When there is no alias it uses
    // the detail name, and when there is neither it uses the name again, as "B3(B3)" shows.
    const ReportNames cases[] = {
        {"B1", "利润", "利润表详细", "B1(利润)"},
        {"B2", "", "资产负债表", "B2(资产负债表)"},
        {"B3", "", "", "B3(B3)"},  // nothing but the name
    };
    std::vector<std::unique_ptr<api::TReport>> reports;
    TPublishDocument document;
    for (const ReportNames& c : cases) {
        auto report = std::make_unique<api::TReport>(nullptr);
        report->Name = c.name;
        report->Alias = c.alias;
        report->DetailName = c.detail;
        document.items.push_back({c.name, report.get()});
        reports.push_back(std::move(report));
    }
    std::vector<std::string> added{"/d/a.doc", "/d/b(1).xls", "/d/c.jpg"};
    // Report rows come first, then one row per added document, so 3 reports and 3 documents give 6
    // rows, with the documents at indices 3 to 5.
    std::vector<TPublishRow> rows = PublishRows(document, added);
    ASSERT_EQ(rows.size(), 6u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(rows[i].text, cases[i].shown);
        EXPECT_EQ(rows[i].type, "报表");
    }
    EXPECT_EQ(rows[4].text, "/d/b(1).xls");
    EXPECT_EQ(rows[4].type, "文档");

    // A document row removes exactly that document (its "(" is no report name); a report row the report
    // named before its first "(".
    RemovePublishRow(rows[4], document, added);
    EXPECT_EQ(added, (std::vector<std::string>{"/d/a.doc", "/d/c.jpg"}));
    EXPECT_EQ(document.items.size(), 3u);
    // Removing row 1 takes out B2, keeps the order of the remaining reports and leaves the
    // document list untouched.
    RemovePublishRow(rows[1], document, added);
    ASSERT_EQ(document.items.size(), 2u);
    EXPECT_EQ(document.items[0].name, "B1");
    EXPECT_EQ(document.items[1].name, "B3");

    // In a chart document each item's name is the row text, and removal goes by that name.
    TPublishDocument charts;
    charts.kind = TPublishDocument::pdCharts;
    charts.items = {{"销售", nullptr}, {"成本", nullptr}};
    rows = PublishRows(charts, {});
    EXPECT_EQ(rows[1].text, "成本");
    EXPECT_EQ(rows[1].type, "统计图");
    RemovePublishRow(rows[1], charts, added);
    ASSERT_EQ(charts.items.size(), 1u);
    EXPECT_EQ(charts.items[0].name, "销售");
}

TEST(PublishDocument, SettingsTaskMapFirstPasswordsOnlyWhenRemembered)
{
    lib::TStringMap task, option;
    // Nothing stored: "记住密码" starts unticked.
    EXPECT_FALSE(LoadPublishDocSettings(task, option).savePass);

    // On save, the spaces around the user are trimmed. With remembering on, the password is
    // written to both maps scrambled, yet it reads back exactly as given.
    TPublishDocSettings s{"127.0.0.1:8080/rs", " 张三 ", "p&w=1", true, true};
    SavePublishDocSettings(s, task, option);
    for (const lib::TStringMap* map : {&task, &option}) {
        EXPECT_EQ(map->ReadString("publishdocument.brindlenuser", ""), "张三");
        const std::string stored = map->ReadString("publishdocument.brindlenpass", "");
        EXPECT_FALSE(stored.empty());
        EXPECT_EQ(stored.find("p&w"), std::string::npos) << "the password is kept scrambled";
    }
    // The URL is also written to option's "connection.server.url1" key.
    EXPECT_EQ(option.ReadString("connection.server.url1", ""), "127.0.0.1:8080/rs");
    TPublishDocSettings read = LoadPublishDocSettings(task, option);
    EXPECT_EQ(read.url, "127.0.0.1:8080/rs");
    EXPECT_EQ(read.pass, "p&w=1");
    EXPECT_TRUE(read.ssl);

    // The task map's URL decides where every key comes from.
    option.WriteString("publishdocument.brindlenuser", "other");
    // While the task map holds a URL, the user comes from it even though option now holds another.
    // Blanking that URL switches reading to option.
    EXPECT_EQ(LoadPublishDocSettings(task, option).user, "张三");
    task.WriteString("publishdocument.brindlenurl", "");
    EXPECT_EQ(LoadPublishDocSettings(task, option).user, "other");

    // Not remembered: both maps lose the password.
    s.savePass = false;
    SavePublishDocSettings(s, task, option);
    EXPECT_EQ(task.ReadString("publishdocument.brindlenpass", "x"), "");
    EXPECT_EQ(option.ReadString("publishdocument.brindlenpass", "x"), "");
    EXPECT_EQ(LoadPublishDocSettings(task, option).pass, "");
}

TEST(PublishDocument, ViewerAddressLoginAndOrigin)
{
    // A URL without a scheme gets http or https from the ssl flag. A URL with a scheme keeps it
    // whatever the flag says. "client/ie/viewer.jsp" is then appended after one slash.
    const struct {
        const char* url;
        bool ssl;
        const char* viewer;
    } viewers[] = {
        {"127.0.0.1:8080/rs", false, "http://127.0.0.1:8080/rs/client/ie/viewer.jsp"},
        {"rs.example.cn", true, "https://rs.example.cn/client/ie/viewer.jsp"},
        {"http://rs.example.cn/a/", true, "http://rs.example.cn/a/client/ie/viewer.jsp"},
    };
    for (const auto& c : viewers) EXPECT_EQ(PublishViewerUrl(c.url, c.ssl), c.viewer) << c.url;
    // Nothing of the login goes into the address; the body is form-encoded GBK.
    EXPECT_EQ(PublishViewerLogin("管 理", "a&b=c"), "id=%B9%DC+%C0%ED&pw=a%26b%3Dc");

    // The origin is the scheme and host in lower case with the port, and 80 or 443 is filled in
    // when no port is given. User information, path and query are dropped and IPv6 brackets are
    // kept. Text without "//" gives an empty origin.
    const struct {
        const char* url;
        const char* origin;
    } origins[] = {
        {"http://127.0.0.1:8080/rs/", "http://127.0.0.1:8080"},
        {"HTTP://RS.Example.cn/x?y", "http://rs.example.cn:80"},
        {"https://u:p@rs.example.cn", "https://rs.example.cn:443"},
        {"http://[::1]:81/", "http://[::1]:81"},
        {"rs.example.cn/x", ""},
        {"about:blank", ""},
    };
    for (const auto& c : origins) EXPECT_EQ(UrlOrigin(c.url), c.origin) << c.url;

    // The page is joined below the server's address without adding a second slash.
    EXPECT_EQ(PublishTargetUrl("http://127.0.0.1:8080/rs/", "client/ie/receive.jsp"),
              "http://127.0.0.1:8080/rs/client/ie/receive.jsp");
    // Whatever the page names stays below the server's address.
    EXPECT_EQ(UrlOrigin(PublishTargetUrl("http://127.0.0.1:8080/", "@evil.example/x")),
              "http://127.0.0.1:8080");
    // A server address without a scheme is refused with an exception instead of being joined.
    EXPECT_THROW(PublishTargetUrl("127.0.0.1:8080/", "x"), Exception);
}

// Reports are written as HTML naming the report; a report that cannot be written is passed over; charts
// become ".jpg" files named after the chart.
class FakeExport : public api::TAbsentChartSeam {
public:
    class Chart : public api::TChatInfo {
    public:
        void LoadFromFile(const std::string&) override {}
    };
    std::unique_ptr<api::TChatInfo> MakeChart() override { return std::make_unique<Chart>(); }
    void SaveReportAsHtml(api::TReport& report, const std::string& fileName) override
    {
        // Throwing for the report named by failing lets a test check that one failed export does
        // not stop the others.
        if (report.Name == failing) throw Exception("cannot write " + report.Name);
        lib::WriteFileText("<html><body>" + report.Name + "</body></html>", fileName);
    }
    void SaveChartAsJpeg(api::TTask&, const std::string& chartName, const std::string& fileName) override
    {
        // The content is a fixed prefix plus the chart name, which is enough for the conversion
        // and posting to carry.
        lib::WriteFileText("\xFF\xD8\xFF" + chartName, fileName);
    }
    std::string failing;
};

class PublishDocumentPost : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The seam takes ownership, so the raw pointer kept in exporter is valid only while app
        // holds the seam.
        auto owned = std::make_unique<FakeExport>();
        exporter = owned.get();
        InstallSeam<api::IChartSeam>(app, std::move(owned));
    }

    // The MD5 of a file as text, compared with what the report server recorded for each part.
    static std::string Md5Of(const std::string& file) { return lib::MD5DigestToStr(lib::MD5File(file)); }

    App app;
    FakeExport* exporter = nullptr;
    qs::test::TempDir folder, docs;
};

TEST_F(PublishDocumentPost, TwoReportsAndADocumentArriveAsThreeParts)
{
    api::TReport b1(nullptr), b2(nullptr);
    b1.Name = "B1";
    b1.Alias = "利润/表";  // a name that would leave the folder
    b2.Name = "B2";
    TPublishDocument document;
    document.items = {{"B1", &b1}, {"B2", &b2}};
    const std::string added = docs.WriteFile("说明.doc", "document body").string();

    const std::vector<std::string> files =
        ConvertPublishDocuments(nullptr, document, {added}, folder.Str(), nullptr);
    ASSERT_EQ(files.size(), 3u);
    // A report's file is named after its alias with the "/" removed, in the folder given, with
    // ".HTML". B2 has no alias, so its name is used, and the added document is listed as its own
    // path.
    EXPECT_EQ(files[0], folder.Str() + "利润表.HTML");
    EXPECT_EQ(files[1], folder.Str() + "B2.HTML");
    EXPECT_EQ(files[2], added);

    test::TReportServer server;
    THttpSession session;
    // All the files go in one request. Part i is named "pkg" + i, and each part's MD5 matching its
    // file shows the bytes arrived intact.
    PostPublishFiles(session, server.Url() + "client/ie/receive.jsp", files);
    const auto requests = server.RequestsTo("/client/ie/receive.jsp");
    ASSERT_EQ(requests.size(), 1u);
    const auto& parts = requests[0].files;
    ASSERT_EQ(parts.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(parts[i].name, "pkg" + std::to_string(i));
        EXPECT_EQ(parts[i].md5, Md5Of(files[i])) << "part " << i << " as the stand-in read it";
    }
    EXPECT_EQ(parts[0].fileName, "利润表.HTML");

    // The generated files go; the user's document stays.
    DeleteGeneratedFiles(files, {added});
    EXPECT_FALSE(fsys::exists(files[0]));
    EXPECT_FALSE(fsys::exists(files[1]));
    EXPECT_TRUE(fsys::exists(added));
}

TEST_F(PublishDocumentPost, AFailedReportKeepsItsIndexAndChartsWithoutChartAreSkipped)
{
    api::TReport b1(nullptr), b2(nullptr);
    b1.Name = "B1";
    b2.Name = "B2";
    exporter->failing = "B1";
    TPublishDocument document;
    document.items = {{"B1", &b1}, {"B2", &b2}};
    const std::vector<std::string> files =
        ConvertPublishDocuments(nullptr, document, {}, folder.Str(), nullptr);
    // The failed report still takes index 0, a path with no file behind it, so B2 keeps index 1.
    // Posting skips the missing file and sends only "pkg1".
    ASSERT_EQ(files.size(), 2u);
    EXPECT_FALSE(fsys::exists(files[0]));
    test::TReportServer server;
    THttpSession session;
    PostPublishFiles(session, server.Url() + "client/ie/receive.jsp", files);
    const auto requests = server.RequestsTo("/client/ie/receive.jsp");
    ASSERT_EQ(requests.size(), 1u);
    ASSERT_EQ(requests[0].files.size(), 1u);
    EXPECT_EQ(requests[0].files[0].name, "pkg1");

    // Charts: the task's own, in order, up to the first empty name; a name without chart is skipped.
    const qs::test::TempDir taskDir;
    sample::MakeSampleTask(taskDir.Str());
    // The chart files are written under _Chart in a folder made into the sample task, so the
    // opened task knows these two charts.
    taskDir.WriteFile("_Chart/销售.cht", enc::Utf8ToGbk("[Chart]\r\nTitle=销售额\r\n"));
    taskDir.WriteFile("_Chart/成本.cht", "[Chart]\r\nTitle=C\r\n");
    auto task = api::TTask::Open(taskDir.Str() + "TASK.PRJ", true);
    ASSERT_GE(task->IndexOfChart("销售"), 0);
    TPublishDocument charts;
    charts.kind = TPublishDocument::pdCharts;
    // "成本" is converted, "没有" has no chart and is skipped, and "销售" follows. The empty name then
    // ends the list, so the second "成本" is never reached.
    charts.items = {{"成本", nullptr}, {"没有", nullptr}, {"销售", nullptr}, {"", nullptr}, {"成本", nullptr}};
    const std::vector<std::string> pictures =
        ConvertPublishDocuments(task.get(), charts, {}, folder.Str(), nullptr);
    EXPECT_EQ(pictures, (std::vector<std::string>{folder.Str() + "成本.jpg", folder.Str() + "销售.jpg"}));
}

}  // namespace
}  // namespace qs::transport
