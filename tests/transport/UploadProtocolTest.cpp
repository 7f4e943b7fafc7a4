// The upload and download protocol against the stand-in: checks, pieces, commits, polls and their
// failure paths, and a piece upload cut between pieces and resumed.
#include "lib/StringMap.h"
#include "platform/base/App.h"
#include "transport/NewUploadData.h"
#include "transport/RpServer.h"
#include "transport/SplitPackage.h"

#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"
#include "tests/transport/peers/Peers.h"
#include "tests/transport/peers/RecordingProgress.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace qs::transport {
namespace {

using test::Connect;
using test::ErrorOf;
using test::TRecordingProgress;
using test::TReportServer;

// Deterministic bytes: with seed 1, byte 0 is 1 and byte 1 is 32. The i / 977 term shifts the
// pattern so that it does not repeat every 256 bytes, and a different seed gives a different
// source, as in Bytes(3500, 7).
std::string Bytes(std::size_t n, int seed = 1)
{
    std::string data(n, '\0');
    for (std::size_t i = 0; i < n; ++i) data[i] = static_cast<char>((i * 31 + seed + i / 977) & 0xFF);
    return data;
}

// m_home exists before m_env sets QUILLSTACK_HOME, and m_app is constructed after that, following
// declaration order. m_pauses collects the delays that the replaced sleep would have waited.
class UploadProtocolTest : public ::testing::Test {
protected:
    qs::test::TempDir m_home;
    qs::test::ScopedEnv m_env{"QUILLSTACK_HOME", m_home.Path().string()};
    App m_app;
    std::vector<int> m_pauses;

    // The folder where pieces and resume folders are kept.
    std::string WorkFolder() const { return m_home.Str() + "datapkg/"; }
    // Each upload reports period "2024----", client type and submit tag for task "T1". Its sleep
    // only records the delay, so polls return at once.
    std::unique_ptr<TNewUploadData> MakeUpload(TRpServer& rp, const std::string& package,
                                               const std::string& dataset = "ds1")
    {
        lib::TStringMap options;
        options.WriteString("bbq", "2024----");
        options.WriteString("clientType", "desktop");
        options.WriteString("submittag", "tag1");
        auto upload = std::make_unique<TNewUploadData>(rp, options, dataset, WorkFolder(), package, "T1");
        upload->poll.sleep = [this](int ms) { m_pauses.push_back(ms); };
        return upload;
    }
    // The "index" field of each piece upload, in sending order. It is empty when the package went
    // whole.
    static std::vector<std::string> SentIndexes(const TReportServer& server)
    {
        std::vector<std::string> indexes;
        for (const auto& r : server.RequestsTo("/client/uploadfile.do", "upload"))
            indexes.push_back(r.Field("index"));
        return indexes;
    }
};

// A 100-byte package with a maximum of 100 goes whole in the commit, as the file field "fn", with
// no pieces. Three PROCESSING answers before OK give three 500 ms pauses and four polls, all
// carrying the progress guid PG1 that the commit returned.
TEST_F(UploadProtocolTest, WholePackageAndProcessingPoll)
{
    TReportServer server(
        R"({"datafilemaxsize": "100", "process_statuses": ["PROCESSING", "PROCESSING", "PROCESSING", "OK"]})");
    const auto package = m_home.WriteFile("p.JMZ", Bytes(100));
    auto rp = Connect(server);
    auto upload = MakeUpload(*rp, package.string());
    TRecordingProgress progress;
    EXPECT_TRUE(upload->Upload(&progress));
    EXPECT_EQ(upload->MaxPieceSize(), 100);
    EXPECT_EQ(m_pauses, (std::vector<int>{500, 500, 500}));
    EXPECT_EQ(server.ReadStateFile("committed.bin"), Bytes(100));
    const auto commit = server.RequestsTo("/client/uploaddata.do", "upload");
    ASSERT_EQ(commit.size(), 1u);
    ASSERT_EQ(commit[0].files.size(), 1u);
    EXPECT_EQ(commit[0].files[0].name, "fn");
    EXPECT_EQ(commit[0].Field("datasetname"), "ds1");
    EXPECT_EQ(commit[0].Field("submittag"), "tag1");
    EXPECT_EQ(commit[0].Field("clientType"), "desktop");
    EXPECT_TRUE(SentIndexes(server).empty());
    const auto polls = server.RequestsTo("/client/uploaddata.do", "query");
    ASSERT_EQ(polls.size(), 4u);
    EXPECT_EQ(polls[0].Field("progressguid"), "PG1");
    EXPECT_EQ(polls[0].Field("cancel"), "false");
    EXPECT_EQ(upload->SubmitTime(), "t2");
    EXPECT_TRUE(progress.Logged("数据已接收"));
    EXPECT_EQ(progress.hints.back(), "数据上报成功!");
    // The user check comes with the task id, dataset and period, and precedes the commit.
    const auto check = server.RequestsTo("/client/uploaddata.do", "checkuser");
    ASSERT_EQ(check.size(), 1u);
    EXPECT_EQ(check[0].Field("taskid"), "T1");
    EXPECT_EQ(check[0].Field("dataset"), "ds1");
    EXPECT_EQ(check[0].Field("bbq"), "2024----");
}

// 3500 bytes at 1000 per piece make four pieces, 0 to 3. Piece 0 is sent first, then the server's
// missing list "3,1,2" sets the order of the rest. The commit then carries only the package GUID,
// not a file.
TEST_F(UploadProtocolTest, PiecesFollowTheServersMissingList)
{
    TReportServer server(R"({"datafilemaxsize": "1000", "lack_answers": ["3,1,2"],
                             "merge_statuses": ["PROCESSING", "PROCESSING", "PROCESSING", "COMBINED"]})");
    const auto package = m_home.WriteFile("p.JMZ", Bytes(3500));
    auto rp = Connect(server);
    auto upload = MakeUpload(*rp, package.string());
    TRecordingProgress progress;
    EXPECT_TRUE(upload->Upload(&progress));
    EXPECT_EQ(SentIndexes(server), (std::vector<std::string>{"0", "3", "1", "2"}));
    EXPECT_EQ(m_pauses, (std::vector<int>{500, 500, 500}));  // three PROCESSING answers of the merge
    EXPECT_EQ(server.ReadStateFile("committed.bin"), Bytes(3500));
    const auto pieces = server.RequestsTo("/client/uploadfile.do", "upload");
    EXPECT_EQ(pieces[0].Field("total"), "4");
    EXPECT_EQ(pieces[0].Field("totalsize"), "3500");
    EXPECT_EQ(pieces[0].Field("datasetname"), "ds1");
    const auto merge = server.RequestsTo("/client/uploadfile.do", "query");
    ASSERT_EQ(merge.size(), 4u);
    EXPECT_EQ(merge[0].Field("total"), "4");  // the map keeps its pairs into the poll
    EXPECT_EQ(merge[0].Field("cancel"), "false");
    const auto commit = server.RequestsTo("/client/uploaddata.do", "upload");
    ASSERT_EQ(commit.size(), 1u);
    EXPECT_TRUE(commit[0].files.empty());
    EXPECT_EQ(commit[0].Field("pkgguid"), upload->PackageGuid());
    EXPECT_TRUE(IsGuidText(upload->PackageGuid()));
    EXPECT_TRUE(ListResumeFolders(WorkFolder()).empty());  // pieces deleted after success
    EXPECT_TRUE(progress.Logged("所有分包成功上传!"));
    EXPECT_TRUE(progress.Logged("还未上传的分包号有:3,1,2......"));
}

// A maximum of "100.4" lets a 100-byte package go whole. A 101-byte package is split into two
// pieces, 100 bytes and 1 byte.
TEST_F(UploadProtocolTest, ThePieceSizeBoundary)
{
    for (const std::size_t size : {100u, 101u}) {
        TReportServer server(R"({"datafilemaxsize": "100.4"})");
        const auto package = m_home.WriteFile("p.JMZ", Bytes(size));
        auto rp = Connect(server);
        auto upload = MakeUpload(*rp, package.string());
        EXPECT_TRUE(upload->Upload(nullptr));
        EXPECT_EQ(SentIndexes(server).size(), size == 100 ? 0u : 2u);
        EXPECT_EQ(server.ReadStateFile("committed.bin"), Bytes(size));
    }
}

// On a FAIL check the upload goes through the older page and returns false although the server
// received the data. Resuming is then refused, since that path cannot continue.
TEST_F(UploadProtocolTest, CheckAnswers)
{
    const auto package = m_home.WriteFile("p.JMZ", Bytes(50));
    {
        TReportServer server(R"({"check": "FAIL"})");
        auto rp = Connect(server);
        auto upload = MakeUpload(*rp, package.string());
        TRecordingProgress progress;
        EXPECT_FALSE(upload->Upload(&progress));  // the older page took it
        EXPECT_EQ(server.ReadStateFile("old_upload.bin"), Bytes(50));
        EXPECT_TRUE(progress.Logged("旧页面上报成功"));
        // The upload hands its progress to the connection.
        EXPECT_EQ(rp->Progress(), &progress);
        EXPECT_EQ(ErrorOf([&] { upload->ContinueUpload("{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}", nullptr); }),
                  "服务器不支持不能续传!");
    }
    const struct {
        const char* scenario;
        const char* error;
    } failures[] = {
        {R"({"check": "EXCEPTION"})", "client/x\r\n检查异常"},
        {R"({"check": "REFUSE"})", "用户不能上报"},
        {R"({"datafilemaxsize": "0"})", "服务器返回的datafilemaxsize无效:0"},
        {R"({"datafilemaxsize": "abc"})", "服务器返回的datafilemaxsize无效:abc"},
        {R"({"html_error": true})", "服务器返回错误页面!\r\nInternal error"},
    };
    // Each failing answer stops the upload before any commit is sent. Only the start of the
    // message is compared, so text the server adds after it does not matter.
    for (const auto& f : failures) {
        TReportServer server(f.scenario);
        auto rp = Connect(server);
        auto upload = MakeUpload(*rp, package.string());
        const std::string error = ErrorOf([&] { upload->Upload(nullptr); });
        EXPECT_EQ(error.substr(0, std::string(f.error).size()), f.error) << f.scenario << " gave " << error;
        EXPECT_TRUE(server.RequestsTo("/client/uploaddata.do", "upload").empty());
    }
    // A plugin client skips the check entirely: true, with no request sent.
    TReportServer plugin(R"({"check": "FAIL"})");
    auto rp = Connect(plugin);
    lib::TStringMap options;
    options.WriteString("client", "plugin");
    EXPECT_TRUE(CheckTaskUpload(*rp, "T1", options));
    EXPECT_TRUE(plugin.Requests().empty());
}

TEST_F(UploadProtocolTest, ServerEndingsFailTheUpload)
{
    const auto big = m_home.WriteFile("big.JMZ", Bytes(2500));
    const struct {
        const char* scenario;
        const char* error;
    } cases[] = {
        {R"({"datafilemaxsize": "1000", "merge_statuses": ["PROCESSING", "EXCEPTION"]})",
         "服务器合并分包失败:EXCEPTION"},
        {R"({"datafilemaxsize": "1000", "merge_statuses": ["CANCEL"]})", "服务器合并分包失败:CANCEL"},
        {R"({"datafilemaxsize": "1000", "process_statuses": ["PROCESSING", "EXCEPTION"]})",
         "数据上报终止:处理信息"},
        {R"({"datafilemaxsize": "1000", "no_progressguid": true})", "上报数据返回progressguid为空\r\n"},
        {R"({"datafilemaxsize": "1000", "merge_statuses": ["ENDLESS"]})", "等待服务器处理超时!已查询次数:5"},
        {R"({"datafilemaxsize": "1000", "hostile_guid": "..\\..\\evil"})", "拆分包上传失败!"},
    };
    for (const auto& c : cases) {
        TReportServer server(c.scenario);
        auto rp = Connect(server);
        auto upload = MakeUpload(*rp, big.string());
        // With at most 5 polls, the ENDLESS scenario ends with a timeout after five queries
        // instead of looping.
        upload->poll.maxPolls = 5;
        TRecordingProgress progress;
        const std::string error = ErrorOf([&] { upload->Upload(&progress); });
        EXPECT_EQ(error.substr(0, std::string(c.error).size()), c.error) << c.scenario << " gave " << error;
    }
    // A piece-set GUID that climbs out of the work folder must not create anything next to it.
    EXPECT_FALSE(std::filesystem::exists(m_home / "evil"));
}

// The server cuts the connection at piece index 2, after indexes 0, 1 and 2 were sent. The pieces
// and info.txt stay, holding task, total, piece size, dataset, login id, URL, period and GUID, but
// neither the password field nor the password text.
TEST_F(UploadProtocolTest, AnUploadCutBetweenPiecesIsResumed)
{
    TReportServer server(R"({"datafilemaxsize": "1000", "drop_at_index": 2})");
    const auto package = m_home.WriteFile("p.JMZ", Bytes(3500));
    auto rp = Connect(server);
    rp->LoginTask("T1", "U1", "pw1", "");
    auto upload = MakeUpload(*rp, package.string(), "数据集");
    TRecordingProgress progress;
    EXPECT_EQ(ErrorOf([&] { upload->Upload(&progress); }), "拆分包上传失败!");
    // the pieces and the resume file stay; no password is written
    const auto folders = ListResumeFolders(WorkFolder());
    ASSERT_EQ(folders.size(), 1u);
    lib::TStringMap info;
    info.LoadFromFile(ResumeInfoFile(folders[0]));
    EXPECT_EQ(info.ReadString("taskid", ""), "T1");
    EXPECT_EQ(info.ReadString("total", ""), "4");
    EXPECT_EQ(info.ReadString("datafilemaxsize", ""), "1000");
    EXPECT_EQ(info.ReadString("dataset", ""), "数据集");
    EXPECT_EQ(info.ReadString("server.loginid", ""), "U1");
    EXPECT_EQ(info.ReadString("server.serverurl", ""), rp->BaseUrl());
    EXPECT_EQ(info.ReadString("bbq", ""), "2024----");
    EXPECT_FALSE(info.Exists("server.loginpassword"));
    EXPECT_EQ(qs::test::ReadFileBytes(ResumeInfoFile(folders[0])).find("pw1"), std::string::npos);
    const std::string guid = info.ReadString("guid", "");
    EXPECT_TRUE(IsGuidText(guid));
    EXPECT_EQ(SentIndexes(server), (std::vector<std::string>{"0", "1", "2"}));

    // resumed from "info.txt" alone (no package file): only what the server lacks travels after piece 0
    auto again = Connect(server);
    again->LoginTask("T1", "U1", "pw1", "");
    // The dataset and package names are empty, so everything comes from info and the stored
    // pieces. Piece 0 goes again, then only 2 and 3, which the server lacks. The commit keeps the
    // stored dataset and the total size 3500.
    TNewUploadData resume(*again, info, "", WorkFolder(), "", "T1");
    resume.poll.sleep = [this](int ms) { m_pauses.push_back(ms); };
    EXPECT_TRUE(resume.ContinueUpload(guid, &progress));
    EXPECT_EQ(SentIndexes(server), (std::vector<std::string>{"0", "1", "2", "0", "2", "3"}));
    EXPECT_EQ(server.ReadStateFile("committed.bin"), Bytes(3500));
    const auto commit = server.RequestsTo("/client/uploaddata.do", "upload");
    ASSERT_EQ(commit.size(), 1u);
    EXPECT_EQ(commit[0].Field("datasetname"), "数据集");  // the resumed upload keeps the dataset
    EXPECT_EQ(server.RequestsTo("/client/uploadfile.do", "upload").back().Field("totalsize"), "3500");
    EXPECT_TRUE(ListResumeFolders(WorkFolder()).empty());
}

// ---- download ----

class DownloadProtocolTest : public UploadProtocolTest {
protected:
    // The options hold period "2024" and an "fn" entry that the prepare request must not carry.
    // The sleep only records its delay.
    std::unique_ptr<TNewDownloadData> MakeDownload(TRpServer& rp, const std::string& packageFile)
    {
        lib::TStringMap options;
        options.WriteString("bbq", "2024");
        options.WriteString("fn", "dropped");
        options.WriteString("zip", "true");
        auto download = std::make_unique<TNewDownloadData>(rp, options, "ds", WorkFolder(), packageFile, "T1");
        download->poll.sleep = [this](int ms) { m_pauses.push_back(ms); };
        return download;
    }
    // The extra text is appended after the download_file field, so it must begin with a comma.
    std::string Scenario(const std::string& extra, const std::filesystem::path& source) const
    {
        return "{\"download_file\": \"" + source.string() + "\"" + extra + "}";
    }
};

// A direct payload comes back in one prepare request, with no polls and no pauses, and the output
// equals the source.
TEST_F(DownloadProtocolTest, DirectPayload)
{
    const auto source = m_home.WriteFile("src.JMZ", Bytes(700));
    TReportServer server(Scenario("", source));
    auto rp = Connect(server);
    const std::string out = (m_home / "out.JMZ").string();
    auto download = MakeDownload(*rp, out);
    TRecordingProgress progress;
    download->Download(&progress);
    EXPECT_EQ(qs::test::ReadFileBytes(out), Bytes(700));
    EXPECT_TRUE(m_pauses.empty());
    EXPECT_TRUE(server.RequestsTo("/client/downloaddata.do", "query").empty());
    const auto prepare = server.RequestsTo("/client/downloaddata.do", "download");
    ASSERT_EQ(prepare.size(), 1u);
    EXPECT_FALSE(prepare[0].HasField("fn"));
    EXPECT_EQ(prepare[0].Field("datasetname"), "ds");
    EXPECT_EQ(prepare[0].Field("taskid"), "T1");
}

// 3500 bytes at 1000 make four pieces. Of five download requests, the second asks for index 0 and
// the fifth for index 3 under the server's GUID. Afterwards no resume folder and no folder named
// by the GUID remain.
TEST_F(DownloadProtocolTest, PiecesEqualTheSource)
{
    // The server names the piece set: a braced GUID or a plain UUID alike.
    for (const std::string guid :
         {"{11111111-2222-3333-4444-555555555555}", "11111111-2222-3333-4444-555555555555"}) {
        m_pauses.clear();
        const auto source = m_home.WriteFile("src.JMZ", Bytes(3500, 7));
        TReportServer server(Scenario(R"(, "download_mode": "pieces", "datafilemaxsize": "1000",
            "piece_guid": ")" + guid + R"(", "pack_statuses": ["PROCESSING", "OK"], "piece_statuses": ["SPLITING"])",
                                      source));
        auto rp = Connect(server);
        const std::string out = (m_home / "out.JMZ").string();
        // Removing the previous iteration's output makes the comparison below show this
        // iteration's write.
        std::filesystem::remove(out);
        auto download = MakeDownload(*rp, out);
        TRecordingProgress progress;
        EXPECT_EQ(ErrorOf([&] { download->Download(&progress); }), "(no error)") << guid;
        EXPECT_EQ(qs::test::ReadFileBytes(out), Bytes(3500, 7)) << guid;
        EXPECT_EQ(m_pauses, (std::vector<int>{500, 500}));  // one PROCESSING, one SPLITING
        const auto pieces = server.RequestsTo("/client/downloadfile.do", "download");
        ASSERT_EQ(pieces.size(), 5u);
        EXPECT_EQ(pieces[1].Field("lackpkgindexs"), "0");
        EXPECT_EQ(pieces[4].Field("lackpkgindexs"), "3");
        EXPECT_EQ(pieces[4].Field("guid"), guid);
        EXPECT_TRUE(progress.Logged("服务器正在进行大数据包拆分!"));
        EXPECT_TRUE(ListResumeFolders(WorkFolder()).empty());
        EXPECT_FALSE(std::filesystem::exists(WorkFolder() + guid)) << guid;
    }
}

// 2500 bytes make three pieces, so index 7 is refused, and a GUID with "../" is refused before
// use. In both cases no output file appears. On a FAIL check the older page is used, and its
// request carries the period as "2024----" although the options said "2024".
TEST_F(DownloadProtocolTest, HostileAnswersAndTheOlderPage)
{
    const auto source = m_home.WriteFile("src.JMZ", Bytes(2500));
    const std::string out = (m_home / "out.JMZ").string();
    const struct {
        std::string scenario;
        const char* error;
    } cases[] = {
        {R"(, "download_mode": "pieces", "datafilemaxsize": "1000", "piece_guid": "{11111111-2222-3333-4444-555555555555}", "hostile_index": 7)",
         "下载分包失败!"},
        {R"(, "download_mode": "pieces", "datafilemaxsize": "1000", "piece_guid": "../../x")",
         "服务器返回的分包标识无效:../../x"},
    };
    for (const auto& c : cases) {
        TReportServer server(Scenario(c.scenario, source));
        auto rp = Connect(server);
        auto download = MakeDownload(*rp, out);
        TRecordingProgress progress;
        EXPECT_EQ(ErrorOf([&] { download->Download(&progress); }), c.error);
        EXPECT_FALSE(std::filesystem::exists(out));
    }
    TReportServer old(Scenario(R"(, "check": "FAIL")", source));
    auto rp = Connect(old);
    auto download = MakeDownload(*rp, out);
    TRecordingProgress progress;
    download->Download(&progress);
    EXPECT_EQ(qs::test::ReadFileBytes(out), Bytes(2500));
    EXPECT_EQ(old.RequestsTo("/client/downloaddata.jsp")[0].Field("bbq"), "2024----");
    EXPECT_TRUE(progress.Logged("旧页面下载"));
}

}  // namespace
}  // namespace qs::transport
