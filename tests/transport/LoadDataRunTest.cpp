#include "transport/LoadDataRun.h"

#include "lib/BlockCipher.h"
#include "lib/StringMap.h"
#include "tests/transport/peers/LoadFixture.h"
#include "transport/Texts.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace qs::transport {
namespace {

using lib::TIntfPtr;
using lib::TMyInterfacedObject;
using test::kBbq;
using test::TProgressLog;

TEST(LoadDataSettings, MapFirstOptionFallbackAndPasswordsOnlyWhenRemembered)
{
    App app;
    lib::TStringMap map, option;
    option.WriteString("loaddata.ftphost", "ftp.option");
    option.WriteString("loaddata.serverurl", "srv.option");
    TLoadDataSettings s = TLoadDataSettings::Read(map, option, "320100");
    EXPECT_EQ(s.ftpHost, "ftp.option");  // the map has no host: option.cfg
    EXPECT_EQ(s.serverUrl, "srv.option");
    EXPECT_EQ(s.serverUserId, "320100");
    EXPECT_EQ(s.ftpDir, "/");
    EXPECT_EQ(s.ftpPort, "21");

    struct Case {
        bool remember;
        std::string stored;
    };
    for (const Case& c : {Case{true, lib::DesEncryptHex("口令 1")}, Case{false, ""}}) {
        s.ftpHost = "ftp.map";
        s.ftpPass = "口令 1";
        s.ftpSavePass = c.remember;
        s.serverPass = "口令 1";
        s.serverSavePass = c.remember;
        s.SaveFtp(map, option);
        s.SaveLogin(map);
        for (const lib::TStringMap* m : {&map, &option}) {
            EXPECT_EQ(m->ReadString("loaddata.ftppass", "?"), c.stored);
            EXPECT_EQ(m->ReadString("loaddata.ftphost", ""), "ftp.map");
        }
        EXPECT_EQ(map.ReadString("loaddata.serverpass", "?"), c.stored);
        EXPECT_FALSE(option.Exists("loaddata.serverpass"));  // the login is kept per task only
        const TLoadDataSettings back = TLoadDataSettings::Read(map, option, "");
        EXPECT_EQ(back.ftpPass, c.remember ? "口令 1" : "");
        EXPECT_EQ(back.serverPass, c.remember ? "口令 1" : "");
    }
    // A stored password that cannot be unscrambled reads as none.
    map.WriteString("loaddata.ftppass", "XYZ");
    map.WriteString("loaddata.ftpsavepass", "true");
    EXPECT_EQ(TLoadDataSettings::Read(map, option, "").ftpPass, "");
}

using LoadDataRunTest = test::TLoadFixture;

TEST_F(LoadDataRunTest, DiskFolderLoadsPackagesAndListsThoseThatFailed)
{
    const std::string folder = (m_dir / "in").string();
    const std::string good = Banner(folder + "/a.QYD");
    std::ofstream(folder + "/b.QYD", std::ios::binary) << "no package at all";
    std::ofstream(folder + "/notes.doc") << "x";

    auto progress = TMyInterfacedObject::Create<TProgressLog>();
    TLoadDataRun run(m_upperFacade, progress);
    run.SetWay(0);
    std::vector<TLoadEntry> entries = run.ListFolder(folder);
    ASSERT_EQ(entries.size(), 2u);  // the ".doc" is no package; sorted by name
    EXPECT_EQ(entries[0].path, good);
    EXPECT_GT(entries[0].time, 0);
    run.LoadDisk(entries);
    run.WriteRunLog();

    EXPECT_EQ(run.LoadedCount(), 1);
    EXPECT_EQ(run.NotLoaded(), std::vector<std::string>{folder + "/b.QYD"});
    EXPECT_EQ(run.Summaries(), SummaryOf(good));
    EXPECT_TRUE(Loaded(m_sample.Units[1]));
    EXPECT_FALSE(Loaded(Missing()));
    const auto& log = run.LogLines();
    EXPECT_TRUE(Has(log, texts::kReadingLoadPackage + good + "..."));
    EXPECT_TRUE(Has(log, std::string(texts::kPackagesHandled) + "1" + texts::kPackagesHandledEnd));
    EXPECT_TRUE(Has(log, "有1个数据包没有被装入，他们是："));
    EXPECT_EQ(log.back(), folder + "/b.QYD");
    EXPECT_EQ(progress->log, log);  // the window's log shows the same lines

    // The log file holds the lines in GBK.
    const std::string logFile = (m_dir / "log.TXT").string();
    run.SaveLog(logFile);
    EXPECT_NE(qs::test::ReadFileBytes(logFile).find(enc::Utf8ToGbk(SummaryOf(good)[2])), std::string::npos);

    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    EXPECT_EQ(test::ErrorOf([&] { run.ListFolder(folder); }), texts::kNoPackagesInFolder);
    std::vector<TLoadEntry> none = entries;
    for (TLoadEntry& e : none) e.checked = false;
    EXPECT_EQ(test::ErrorOf([&] { run.LoadDisk(none); }), texts::kNoPackageToLoad);
}

TEST_F(LoadDataRunTest, WaysAndTextFilesWithoutAnOpenTask)
{
    TLoadDataRun without(nullptr, nullptr);
    TLoadDataRun with(m_upperFacade, nullptr);
    for (int way = 0; way < 4; ++way) {
        EXPECT_EQ(without.IsWayAllowed(way), way == 0 || way == 1) << way;
        EXPECT_EQ(with.IsWayAllowed(way), way != 2) << way;
    }
    const std::string txt = (m_dir / "DB2025.TXT").string();
    std::ofstream(txt) << "x";
    EXPECT_FALSE(without.IsLoadable(txt));
    EXPECT_EQ(test::ErrorOf([&] { without.FindServerTask("127.0.0.1:1", false); }), texts::kTaskNotOpen);
}

TEST_F(LoadDataRunTest, FtpLoadsFromSubfoldersDeletesAfterLoadingAndKeepsNoLocalCopy)
{
    test::TFtpServer server;
    const std::filesystem::path root = server.Root();
    Banner((root / "up" / "a.QYD").string(), {1});
    Banner((root / "up" / "deep" / "b.QYD").string(), {2});
    std::ofstream(root / "up" / "deep" / "c.QYD", std::ios::binary) << "broken";

    auto progress = TMyInterfacedObject::Create<TProgressLog>();
    TLoadDataRun run(m_upperFacade, progress);
    run.SetWay(1);
    server.Configure(run.Ftp(), "chroot");
    EXPECT_EQ(
        test::ErrorOf([&] { run.ConnectFtp("127.0.0.1", std::to_string(server.Port()), "chroot", "wrong"); }),
        texts::kFtpNotReady);
    run.ConnectFtp("127.0.0.1", std::to_string(server.Port()), "chroot", test::TFtpServer::kPassword);

    EXPECT_EQ(run.ListFtp("/up", false).size(), 1u);
    std::vector<TLoadEntry> entries = run.ListFtp("/up", true);
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].path, "/up/a.QYD");
    EXPECT_EQ(entries[1].path, "/up/deep/b.QYD");
    EXPECT_GT(entries[0].time, 0);  // the remote file time
    run.LoadFtp(entries, true);

    EXPECT_EQ(run.LoadedCount(), 2);
    EXPECT_EQ(run.NotLoaded(), std::vector<std::string>{"/up/deep/c.QYD"});
    EXPECT_EQ(run.Summaries()[1], std::string(texts::kFromPackage) + "/up/a.QYD");
    EXPECT_TRUE(Loaded(m_sample.Units[2]));
    // Loaded packages left the server, the refused one stays; no local copy remains.
    EXPECT_FALSE(std::filesystem::exists(root / "up" / "a.QYD"));
    EXPECT_FALSE(std::filesystem::exists(root / "up" / "deep" / "b.QYD"));
    EXPECT_TRUE(std::filesystem::exists(root / "up" / "deep" / "c.QYD"));
    EXPECT_TRUE(TempEmpty());

    // A download that fails part-way leaves no local copy either.
    Banner((root / "up" / "d.QYD").string(), {0});
    std::vector<TLoadEntry> gone = {{"/up/d.QYD", 0, true}, {"/up/missing.QYD", 0, true}};
    EXPECT_NE(test::ErrorOf([&] { run.LoadFtp(gone, false); }), "(no error)");
    EXPECT_TRUE(TempEmpty());
    EXPECT_TRUE(std::filesystem::exists(root / "up" / "d.QYD"));

    // A remote name with ".." is never joined into a local path.
    EXPECT_NE(test::ErrorOf([&] { run.LoadFtp({{"/up/..", 0, true}}, false); }), "(no error)");
}

TEST_F(LoadDataRunTest, ServerDownloadForABaseUnitAndASummaryUnit)
{
    const std::string source = Banner((m_dir / "src" / "src.JMZ").string());
    test::TReportServer server(
        "{\"download_file\": \"" + source + "\", \"task_guid\": \"" + m_upperFacade->GetGuid() +
        "\", \"login_info\": \"taskid=T1\\nid=" + m_sample.Units[1].UserId + "\\ntp=0\\nname=x\"}");
    auto progress = TMyInterfacedObject::Create<TProgressLog>();
    TLoadDataRun run(m_upperFacade, progress);
    run.SetWay(3);
    const std::string url = "127.0.0.1:" + std::to_string(server.Port());
    run.FindServerTask(url, false);
    EXPECT_EQ(run.ServerTask().id, "T1");
    EXPECT_EQ(test::ErrorOf([&] { run.Login(m_sample.Units[1].UserId, "bad"); }), texts::kTaskLoginFailed);
    run.Login(m_sample.Units[1].UserId, "pw1");
    EXPECT_FALSE(run.IsUserAccount());
    EXPECT_EQ(run.DownloadUnit().userId, m_sample.Units[1].UserId);
    EXPECT_EQ(run.DownloadUnit().btype, "0");
    EXPECT_EQ(run.ListPeriods(), (std::vector<std::string>{"2024----", "2025----"}));

    TLoadDataSettings options;
    run.LoadServer({kBbq}, options);
    EXPECT_EQ(run.LoadedCount(), 1);
    EXPECT_TRUE(Loaded(m_sample.Units[2]));
    const std::string caption = m_upperFacade->BbqToCaption(kBbq);
    EXPECT_TRUE(Has(run.LogLines(), texts::kLoadedPrefix + caption + texts::kDataSuffix));
    EXPECT_TRUE(run.Summaries().empty());  // the server way writes no summary
    auto sent = server.RequestsTo("/client/downloaddata.do", "download");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].Field("downloadtype"), "selected users");
    EXPECT_EQ(sent[0].Field("users"), m_sample.Units[1].UserId + ",0");
    EXPECT_EQ(sent[0].Field("bbq"), kBbq);
    EXPECT_TRUE(TempEmpty());

    // A summary unit: the subordinates with the chosen options, the time as one text. The units loaded
    // already are loaded again, asked once.
    m_ui->AnswerChoice(1 | ui::kChoiceCheck1);
    struct Case {
        bool self, children, time;
        std::string includeself, recursive, date;
    };
    for (const Case& c : {Case{true, false, true, "true", "true", "45000 0.5"},
                          Case{false, true, false, "false", "false", ""}}) {
        run.SetDownloadUnit(m_sample.Units[0].UserId, "9");
        options.downSelf = c.self;
        options.downChildren = c.children;
        options.downTime = c.time;
        options.downDate = "45000";
        options.downTime2 = "0.5";
        run.LoadServer({kBbq}, options);
        sent = server.RequestsTo("/client/downloaddata.do", "download");
        EXPECT_EQ(sent.back().Field("downloadtype"), "hzh");
        EXPECT_EQ(sent.back().Field("includeself"), c.includeself);
        EXPECT_EQ(sent.back().Field("recursive"), c.recursive);
        EXPECT_EQ(sent.back().Field("date"), c.date);
        EXPECT_EQ(sent.back().Field("userid"), m_sample.Units[0].UserId);
    }
    options.downDefault = false;
    options.downCustom = true;
    options.selectedBbh = "A,B";
    run.LoadServer({kBbq}, options);
    EXPECT_EQ(server.RequestsTo("/client/downloaddata.do", "download").back().Field("users"), "A,B");
}

TEST_F(LoadDataRunTest, ServerRefusals)
{
    test::TReportServer server("{\"task_guid\": \"{other}\", \"login_info\": \"tp=admin\\nid=a\"}");
    TLoadDataRun run(m_upperFacade, nullptr);
    const std::string url = "127.0.0.1:" + std::to_string(server.Port());
    EXPECT_EQ(test::ErrorOf([&] { run.FindServerTask(url, false); }), texts::kLoadTaskNotOnServer);
    server.SetScenario("{\"task_guid\": \"" + m_upperFacade->GetGuid() +
                       "\", \"login_info\": \"tp=admin\\nid=a\"}");
    run.FindServerTask(url, false);
    EXPECT_EQ(test::ErrorOf([&] { run.Login("a", "pw1"); }), texts::kAdminCannotDownload);
    server.SetScenario("{\"task_guid\": \"" + m_upperFacade->GetGuid() +
                       "\", \"login_info\": \"tp=user\\nid=acc\"}");
    run.Login("acc", "pw1");
    ASSERT_TRUE(run.IsUserAccount());
    const std::vector<TAccessBbhInfo> units = run.ListUnits();
    ASSERT_EQ(units.size(), 2u);
    EXPECT_EQ(units[1].unitKind, "9");
}

}  // namespace
}  // namespace qs::transport
