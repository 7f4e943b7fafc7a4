// The submit-data wizard's engine: the "submit.*" settings of the ways, the server URL list, the units per
// scope and per period with the ignore questions, the overwrite-all captions and the value filter; and the
// runs of a lower-level copy of the sample task, one period and then two, into a folder, onto pyftpdlib,
// through aiosmtpd and onto the report server's stand-in (whole and in pieces), read back by the
// independent package reader.
#include "lib/BlockCipher.h"
#include "lib/RtlText.h"
#include "lib/StringMap.h"
#include "lib/SysConfig.h"
#include "packages/CustomSubmit.h"
#include "packages/DefaultSubmit.h"
#include "platform/base/Error.h"
#include "platform/encoding/Gbk.h"
#include "platform/xbase/Index.h"
#include "platform/xbase/Table.h"
#include "share/api/report/Cell.h"
#include "share/api/task/TaskOption.h"
#include "transport/Ftp.h"
#include "transport/Smtp.h"
#include "transport/SubmitData.h"

#include "tests/support/ScopedEnv.h"
#include "tests/support/packages/PackageFixture.h"
#include "tests/transport/peers/Peers.h"
#include "tests/transport/peers/RecordingProgress.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>

namespace qs::transport {
namespace {

namespace stdfs = std::filesystem;
using test::ErrorOf;

// ---- settings ----

TEST(SubmitSettings, TaskMapFirstOptionFallbackBothWritten)
{
    lib::TStringMap task, option;
    option.WriteString("submit.ftphost", "ftp.option.cn");
    option.WriteString("submit.ftpusername", "optuser");
    option.WriteString("submit.ftppassword", lib::DesEncryptHex("optpass"));
    option.WriteString("submit.ftpsavepass", "true");
    task.WriteString("submit.ftpuser", "ignored without a host");

    // No host in the task map: the whole page comes from option.cfg.
    TSubmitFtpSettings ftp = LoadSubmitFtpSettings(task, option);
    EXPECT_EQ(ftp.host, "ftp.option.cn");
    EXPECT_EQ(ftp.user, "optuser");
    EXPECT_EQ(ftp.pass, "optpass");
    EXPECT_EQ(ftp.port, "21");
    EXPECT_EQ(ftp.dir, "/");

    // Saved: both stores, the password scrambled; read back from the task map.
    ftp.host = "ftp.task.cn";
    ftp.user = "taskuser";
    ftp.pass = "p w";
    SaveSubmitFtpSettings(ftp, task, option);
    EXPECT_EQ(option.ReadString("submit.ftphost", ""), "ftp.task.cn");
    EXPECT_EQ(option.ReadString("submit.ftpusername", ""), "taskuser");
    EXPECT_EQ(task.ReadString("submit.ftpuser", ""), "taskuser");
    for (const auto& [map, key] :
         {std::pair{&task, "submit.ftppass"}, std::pair{&option, "submit.ftppassword"}}) {
        EXPECT_NE(map->ReadString(key, ""), "p w");
        EXPECT_EQ(lib::DesDecryptHex(map->ReadString(key, "")), "p w");
    }
    EXPECT_EQ(LoadSubmitFtpSettings(task, option).user, "taskuser");

    // Not remembered: no password is stored anywhere.
    ftp.savePass = false;
    SaveSubmitFtpSettings(ftp, task, option);
    EXPECT_EQ(task.ReadString("submit.ftppass", "x"), "");
    EXPECT_EQ(option.ReadString("submit.ftppassword", "x"), "");

    // Mail: the recipient alone falls back to option.cfg when the task map has a host but no recipient.
    lib::TStringMap mailTask, mailOption;
    mailOption.WriteString("submit.emailsendto", "up@bureau.cn");
    mailTask.WriteString("submit.emailhost", "smtp.task.cn");
    TSubmitMailSettings mail = LoadSubmitMailSettings(mailTask, mailOption);
    EXPECT_EQ(mail.host, "smtp.task.cn");
    EXPECT_EQ(mail.sendTo, "up@bureau.cn");
    EXPECT_EQ(mail.port, "25");
    mail.pass = "secret";
    mail.savePass = true;
    SaveSubmitMailSettings(mail, mailTask, mailOption);
    for (const lib::TStringMap* map : {&mailTask, &mailOption}) {
        EXPECT_EQ(map->ReadString("submit.emailhost", ""), "smtp.task.cn");
        EXPECT_EQ(lib::DesDecryptHex(map->ReadString("submit.emailpass", "")), "secret");
    }
    // A stored value that is no scrambled password is none, never the text itself.
    mailTask.WriteString("submit.emailpass", "plain text");
    EXPECT_EQ(LoadSubmitMailSettings(mailTask, mailOption).pass, "");

    // Server: URL from option.cfg when the task has none; the login from the task map only.
    lib::TStringMap serverTask, serverOption;
    serverOption.WriteString("submit.jvserverurl", "http://server.cn/");
    serverOption.WriteString("submit.serveruser", "not read");
    TSubmitServerSettings server = LoadSubmitServerSettings(serverTask, serverOption, "320100000000000");
    EXPECT_EQ(server.url, "http://server.cn/");
    EXPECT_EQ(server.user, "320100000000000");
    server.user = "U1";
    server.pass = "pw";
    server.savePass = false;
    SaveSubmitServerLogin(server, serverTask);
    EXPECT_EQ(serverTask.ReadString("submit.serverpass", "x"), "");
    server.savePass = true;
    SaveSubmitServerLogin(server, serverTask);
    EXPECT_EQ(LoadSubmitServerSettings(serverTask, serverOption, "").pass, "pw");
}

TEST(SubmitSettings, ServerUrlListAndSender)
{
    lib::TStringMap option;
    for (int i = 1; i <= 12; ++i) SaveServerUrlList("http://s" + std::to_string(i) + "/", option);
    std::vector<std::string> urls = LoadServerUrlList(option);
    ASSERT_EQ(urls.size(), 10u);
    EXPECT_EQ(urls.front(), "http://s12/");
    EXPECT_EQ(urls.back(), "http://s3/");
    SaveServerUrlList("http://s5/", option);  // reused: not duplicated, order kept
    EXPECT_EQ(LoadServerUrlList(option), urls);

    const struct {
        const char *account, *host, *sender;
    } cases[] = {
        {"me@bureau.cn", "smtp.other.cn", "me@bureau.cn"},
        {"me", "SMTP.Bureau.CN", "me@bureau.cn"},
        {"me", "mail.bureau.cn", "me@mail.bureau.cn"},
    };
    for (const auto& c : cases) EXPECT_EQ(SubmitSenderAddress(c.account, c.host), c.sender) << c.host;
}

// ---- the engine on the sample task ----

using packages::test::kBbq;
constexpr char kOtherBbq[] = "2024----";

class SubmitData : public packages::test::PackageFixture {
protected:
    void SetUp() override
    {
        PackageFixture::SetUp();
        // Failing audits are submitted without asking.
        m_task.Option->UpLoadErrUserMode = 2;
        m_task.BbqList = {kOtherBbq, kBbq};
        // The unit list stands on a base unit.
        m_task.CurrentUserid = m_sample.Units[1].UserId;
        m_task.CurrentBtype = "0";
    }

    std::unique_ptr<TUpLoadData> Wizard(int scope)
    {
        auto wizard = std::make_unique<TUpLoadData>(m_task);
        wizard->SetProgress(&m_progress);
        if (scope) wizard->FirstNext(scope);
        return wizard;
    }

    // Units (as "id/kind") of a list of record numbers.
    std::vector<std::string> Ids(const lib::TIntList& list)
    {
        xbase::Table& xxb = *m_task.XxbTable();
        std::vector<std::string> ids;
        for (std::int32_t i = 0; i < list.Count(); ++i) {
            api::DbfGoRecord(xxb, list.Get(i));
            ids.push_back(api::RecGetBbq(xxb).substr(0, 4) + ":" + api::RecGetUserid(xxb) + "/" +
                          lib::Trim(api::RecGetBtype(xxb)));
        }
        return ids;
    }
    std::string Id(std::size_t u, const char* period = kBbq) const
    {
        return std::string(period).substr(0, 4) + ":" + m_sample.Units[u].UserId + "/" +
               m_sample.Units[u].Btype;
    }

    // Files of the temporary folder with the extension.
    std::size_t TempFiles(const std::string& ext) const
    {
        std::size_t n = 0;
        for (const auto& entry : stdfs::directory_iterator(m_temp.Path()))
            if (entry.path().extension() == ext) ++n;
        return n;
    }

    test::TRecordingProgress m_progress;
    qs::test::TempDir m_temp;
    qs::test::ScopedEnv m_tmpdir{"TMPDIR", m_temp.Str()};
};

TEST_F(SubmitData, UnitsPerScope)
{
    auto wizard = Wizard(0);
    const struct {
        int scope;
        std::vector<std::size_t> units;
    } cases[] = {
        {packages::kUpLocalNode, {0}},
        {packages::kUpLocalAndDirectSubNode, {1, 2, 3, 0}},
        {packages::kUpAll, {0, 1, 2, 3}},
    };
    for (const auto& c : cases) {
        lib::TIntList list;
        wizard->CollectSubmitUnits(list, c.scope);
        std::vector<std::string> want;
        for (std::size_t u : c.units) want.push_back(Id(u));
        std::vector<std::string> got = Ids(list);
        if (c.scope == packages::kUpAll)
            std::sort(got.begin(), got.end()), std::sort(want.begin(), want.end());
        EXPECT_EQ(got, want) << c.scope;
    }
    // The selected units come from the task book.
    lib::TIntList two;
    Units(two, {2, 3});
    wizard->selectedUnits = [&](bool all) {
        EXPECT_FALSE(all);
        return std::vector<int>{two.Get(0), two.Get(1)};
    };
    lib::TIntList selected;
    wizard->CollectSubmitUnits(selected, packages::kUpSelected);
    EXPECT_EQ(Ids(selected), (std::vector<std::string>{Id(2), Id(3)}));
    EXPECT_EQ(ErrorOf([&] { wizard->CollectSubmitUnits(selected, 7); }), "请选择上报哪些用户的数据");
    EXPECT_EQ(ErrorOf([&] { wizard->FirstNext(0); }), "请选择上报哪些用户的数据");

    // The task's option decides whether the first page is shown; a task registered as a base unit passes it
    // with the selected units (the current unit here), whatever was stored.
    m_task.GetUseInfMap().WriteInteger("submit.userscope", 3);
    m_task.Option->UpLoadOption = 0;
    auto asked = Wizard(0);
    EXPECT_EQ(asked->Prepare(0, false), TUpLoadData::TPrepared::First);
    m_task.RegInfo->RegisterType = 1;
    auto base = Wizard(0);
    EXPECT_EQ(base->Prepare(0, false), TUpLoadData::TPrepared::PassFirst);
    EXPECT_EQ(base->scope, packages::kUpSelected);
    EXPECT_EQ(Ids(base->CurrentUnits()), std::vector<std::string>{Id(1)});
}

TEST_F(SubmitData, UnitTreeQuestion)
{
    m_task.Option->UpLoadOption = packages::kUpAll;
    // Cancel leaves the wizard unopened; Yes passes the first page with the selected units.
    m_ui->AnswerMessage(ui::Answer::Cancel);
    EXPECT_EQ(Wizard(0)->Prepare(3, false), TUpLoadData::TPrepared::Cancelled);
    ASSERT_EQ(m_ui->History().size(), 1u);
    EXPECT_EQ(m_ui->History()[0].text,
              "您选择了3户的报表，您希望上报全部,还是上报所选择的报表户？\r\n\r\n "
              "***选择【是】上报您所选择的报表户；"
              "\r\n ***选择【否】上报全部；\r\n ***选择【取消】中止上报。");
    EXPECT_EQ(m_ui->History()[0].buttons, ui::Buttons::YesNoCancel);
    m_ui->AnswerMessage(ui::Answer::Yes);
    auto yes = Wizard(0);
    EXPECT_EQ(yes->Prepare(1, true), TUpLoadData::TPrepared::PassFirst);
    EXPECT_EQ(yes->scope, packages::kUpSelected);
    EXPECT_TRUE(yes->firstPassed);
    // One unit selected with the tree hidden: no question; the task's scope passes the first page.
    auto none = Wizard(0);
    EXPECT_EQ(none->Prepare(1, false), TUpLoadData::TPrepared::PassFirst);
    EXPECT_EQ(none->scope, packages::kUpAll);
    EXPECT_EQ(m_ui->History().size(), 2u);
}

TEST_F(SubmitData, PeriodListsAndIgnoreQuestions)
{
    // A third period without any record.
    m_task.BbqList = {kOtherBbq, kBbq, "2026----"};
    const std::vector<std::string> periods = {kBbq, kOtherBbq, "2026----"};

    // Scope 1: the missing summary asks; "取消" raises without a message, "忽略" with the box sticks.
    auto local = Wizard(packages::kUpLocalNode);
    m_ui->AnswerChoice(2);
    EXPECT_EQ(ErrorOf([&] { local->BuildPeriodUnitLists(periods); }), "");
    EXPECT_EQ(m_ui->History().back().text, m_task.BbqToCaption("2026----") + " 的数据没有汇总，是否忽略？");
    EXPECT_EQ(m_ui->History().back().items, (std::vector<std::string>{"忽略", "取消", "以后不再询问"}));
    m_ui->AnswerChoice(1 | ui::kChoiceCheck1);
    local->BuildPeriodUnitLists(periods);
    local->BuildPeriodUnitLists(periods);
    EXPECT_EQ(m_ui->History().size(), 2u);
    ASSERT_EQ(local->Periods(), periods);
    EXPECT_EQ(Ids(local->PeriodUnits(0)), std::vector<std::string>{Id(0)});
    EXPECT_EQ(Ids(local->PeriodUnits(1)), std::vector<std::string>{Id(0, kOtherBbq)});
    EXPECT_EQ(local->PeriodUnits(2).Count(), 0);

    // Scope 2 asks its own question; scope 3 ignores a period without its summary record.
    auto direct = Wizard(packages::kUpLocalAndDirectSubNode);
    m_ui->AnswerChoice(1);
    direct->BuildPeriodUnitLists(periods);
    EXPECT_EQ(m_ui->History().back().text, m_task.BbqToCaption("2026----") + " 没有可上报的数据，是否忽略？");
    EXPECT_EQ(Ids(direct->PeriodUnits(1)), (std::vector<std::string>{Id(1, kOtherBbq), Id(2, kOtherBbq),
                                                                     Id(3, kOtherBbq), Id(0, kOtherBbq)}));

    xbase::Table& xxb = *m_task.XxbTable();
    ASSERT_TRUE(api::SeekRecordKey(xxb, kOtherBbq, m_sample.Units[0].UserId, "9"));
    ASSERT_EQ(xxb.Delete(), 0);
    ASSERT_EQ(xxb.Flush(), 0);
    auto all = Wizard(packages::kUpAll);
    m_ui->AnswerChoice(1);
    all->BuildPeriodUnitLists({kBbq, kOtherBbq});
    EXPECT_EQ(all->PeriodUnits(0).Count(), 4);
    EXPECT_EQ(all->PeriodUnits(1).Count(), 0);

    // Scope 4 takes the same units in each period.
    lib::TIntList two;
    Units(two, {1, 3});
    auto chosen = Wizard(0);
    chosen->selectedUnits = [&](bool) { return std::vector<int>{two.Get(0), two.Get(1)}; };
    chosen->FirstNext(packages::kUpSelected);
    chosen->BuildPeriodUnitLists({kOtherBbq});
    EXPECT_EQ(Ids(chosen->PeriodUnits(0)), (std::vector<std::string>{Id(1, kOtherBbq), Id(3, kOtherBbq)}));
}

TEST_F(SubmitData, OverwriteAllCaptionAndValueFilter)
{
    auto wizard = Wizard(packages::kUpAll);
    EXPECT_FALSE(wizard->OverwriteAllOffered());
    m_task.TaskTag = "SDMS";
    EXPECT_TRUE(wizard->OverwriteAllOffered());
    wizard->BuildPeriodUnitLists({kBbq});
    const api::TRegisterInfo& reg = *m_task.RegInfo;
    EXPECT_EQ(wizard->OverwriteAllCaption(), "上级接收数据时替换" + reg.UserId + "(" + reg.UserName + ")的" +
                                                 m_task.BbqToCaption(kBbq) + "的全部数据");
    wizard->BuildPeriodUnitLists({kBbq, kOtherBbq});
    EXPECT_EQ(wizard->OverwriteAllCaption(), "上级接收数据时替换这几期的全部数据");
    m_task.TaskTag.clear();

    // The information table's unit-name cell stands in for BACKUSER: its values are blanked, by name or by
    // index, and only in the information table.
    api::TReport& xxb = *m_task.GetXxbReport();
    const std::string cellName = xxb.DataCells[1]->MainCell->GetName();
    // The backup-date cell is blanked the same way, its name in any case.
    const api::TDataCell* dateCell = xxb.FindCellByFieldName("BACKUPDATE");
    ASSERT_NE(dateCell, nullptr);
    ASSERT_EQ(m_task.BackupDateCell, dateCell->MainCell->GetName());
    const std::string dateName = enc::AsciiLower(m_task.BackupDateCell);
    const int dateIndex = static_cast<int>(std::find(xxb.DataCells.begin(), xxb.DataCells.end(), dateCell) -
                                           xxb.DataCells.begin());
    const struct {
        std::string backUser, report, cell;
        int index;
        bool blanked;
    } cases[] = {
        {"", "XXB", cellName, -1, false},
        {cellName, "xxb", cellName, -1, true},
        {cellName, "XXB", "", 1, true},
        {cellName, "XXB", "", 2, false},
        {cellName, "B1", cellName, -1, false},
        {cellName, "XXB", "", -1, false},
        {cellName, "XXB", dateName, -1, true},
        {cellName, "XXB", "", dateIndex, true},
        {cellName, "B1", dateName, -1, false},
        {"", "XXB", dateName, -1, false},
        {cellName, "XXB", dateName + "X", -1, false},
    };
    for (const auto& c : cases) {
        m_task.BackUserCell = c.backUser;
        std::string value = "v";
        wizard->FilterPackageValue(c.report, c.cell, c.index, value);
        EXPECT_EQ(value.empty(), c.blanked) << c.backUser << " " << c.report << " " << c.cell << " " << c.index;
    }

    // Written packages carry no value of that cell.
    const std::string field = xxb.DataCells[1]->GetDbFieldName();
    xbase::Table& table = *m_task.XxbTable();
    ASSERT_TRUE(api::SeekRecordKey(table, kBbq, m_sample.Units[1].UserId, "0"));
    api::RecSetField(table, field, "BACKMARK");
    ASSERT_EQ(table.Flush(), 0);
    for (const bool marked : {false, true}) {
        m_task.BackUserCell = marked ? cellName : "";
        auto run = Wizard(packages::kUpAll);
        run->ChoosePeriods({kBbq}, packages::kWayDisk);
        const std::string file = File(marked ? "marked.QYD" : "plain.QYD");
        ASSERT_TRUE(run->SubmitToDisk(file));
        EXPECT_EQ(ReadBack(file).find("BACKMARK") == std::string::npos, marked);
    }
}

TEST_F(SubmitData, DiskOneThenTwoPeriods)
{
    auto wizard = Wizard(packages::kUpAll);
    wizard->ChoosePeriods({kBbq}, packages::kWayDisk);
    bool fixed = false;
    const std::string initial = wizard->InitialDiskPath(File("up"), fixed);
    const std::string proposed = "SAMPLE2025(" + m_sample.Units[0].UserId + ").QYD";
    EXPECT_EQ(initial, File("up") + "/" + proposed);
    // The typed extension becomes the package's.
    ASSERT_TRUE(wizard->SubmitToDisk(File("one/data.txt")));
    const std::string one = ReadBack(File("one/data.QYD"));
    EXPECT_NE(one.find("unit|" + m_sample.Units[3].UserId), std::string::npos) << one;
    EXPECT_EQ(m_progress.hints.back(), "请点击\"完成\"按钮退出");
    EXPECT_EQ(m_progress.caption, "数据上报完成。");

    // Two periods: the field is a folder and each file has the driver's name; the current period is back.
    m_ui->AnswerChoice(2 | ui::kChoiceCheck1);  // keep the existing file, and do not ask again
    stdfs::create_directories(File("two"));
    lib::WriteStringToFile(File("two/" + proposed), "older");
    auto two = Wizard(packages::kUpAll);
    two->ChoosePeriods({kOtherBbq, kBbq}, packages::kWayDisk);
    ASSERT_TRUE(two->SubmitToDisk(File("two")));
    EXPECT_EQ(m_task.CurrentBbq, kBbq);
    EXPECT_EQ(qs::test::ReadFileBytes(File("two/" + proposed)), "older");
    const std::string earlier = ReadBack(File("two/SAMPLE2024(" + m_sample.Units[0].UserId + ").QYD"));
    EXPECT_NE(earlier.find(";bbq=2024----;"), std::string::npos) << earlier;
    ASSERT_EQ(m_ui->History().size(), 1u);
    EXPECT_EQ(m_ui->History()[0].text, "文件 " + File("two/" + proposed) + "\r\n已经存在，是否覆盖？");

    // A period without units only logs; an invalid name does not start the run.
    m_task.BbqList.push_back("2026----");
    auto empty = Wizard(packages::kUpLocalNode);
    m_ui->AnswerChoice(1);
    empty->ChoosePeriods({"2026----"}, packages::kWayDisk);
    ASSERT_TRUE(empty->SubmitToDisk(File("empty")));
    EXPECT_TRUE(m_progress.Logged("在报表期 " + m_task.BbqToCaption("2026----") + " 中找不到满足要求的报表户"));
    EXPECT_FALSE(stdfs::exists(File("empty")) && !stdfs::is_empty(File("empty")));
    auto bad = Wizard(packages::kUpAll);
    bad->ChoosePeriods({kBbq}, packages::kWayDisk);
    EXPECT_FALSE(bad->SubmitToDisk(File("bad/a*b.QYD")));
    EXPECT_EQ(m_ui->History().back().text, "\"" + File("bad/a*b.QYD") + "\"\r\n不是合法的文件名！");

    // An audit refusal stops the run with "上报中止": the wizard closes, the period is back.
    m_task.Option->UpLoadErrUserMode = 0;
    auto refused = Wizard(packages::kUpAll);
    refused->ChoosePeriods({kOtherBbq, kBbq}, packages::kWayDisk);
    EXPECT_NE(ErrorOf([&] { refused->SubmitToDisk(File("refused")); }).find("上报中止"), std::string::npos);
    EXPECT_TRUE(refused->CloseRequested());
    EXPECT_FALSE(refused->Busy());
    EXPECT_EQ(m_task.CurrentBbq, kBbq);
}

// A unit whose code names a path (stored before loading refused such codes), submitted alone as a unit
// text file into a/b/c: the name is refused, and nothing is written outside that folder.
TEST_F(SubmitData, AUnitCodeThatNamesAPathNeverLeadsOutOfTheFolder)
{
    const std::string bad = "/../../../idpath-x";
    m_task.TaskTag = "DB";
    xbase::Table& xxb = *m_task.XxbTable();
    for (const char* bbq : {kOtherBbq, kBbq}) {
        if (!api::SeekRecordKey(xxb, bbq, m_sample.Units[1].UserId, "0")) {
            ASSERT_GT(api::AppendKeyRecord(&xxb, bbq, m_sample.Units[1].UserId, "0", "", ""), 0);
        }
        api::RecSetUserid(xxb, bad);
        ASSERT_EQ(xxb.Flush(), 0);
    }
    m_task.CurrentUserid = bad;
    const std::string folder = File("a/b/c");
    stdfs::create_directories(folder);
    const std::string refusal = "unsafe file name: DB25" + bad + ".txt";

    // The period page proposes the name already; the disk page would join it to the folder.
    auto one = Wizard(packages::kUpSelected);
    EXPECT_EQ(ErrorOf([&] { one->ChoosePeriods({kBbq}, packages::kWayDisk); }), refusal);
    bool fixed = false;
    EXPECT_EQ(ErrorOf([&] { one->InitialDiskPath(folder, fixed); }), refusal);
    auto two = Wizard(packages::kUpSelected);
    EXPECT_EQ(ErrorOf([&] {
                  two->ChoosePeriods({kOtherBbq, kBbq}, packages::kWayDisk);
              }),
              "unsafe file name: DB24" + bad + ".txt");
    EXPECT_EQ(ErrorOf([&] { two->SubmitToDisk(folder); }), "unsafe file name: DB24" + bad + ".txt");
    for (const auto& entry : stdfs::recursive_directory_iterator(File("a")))
        EXPECT_TRUE(entry.is_directory()) << entry.path();
}

TEST_F(SubmitData, FtpOneThenTwoPeriods)
{
    test::TFtpServer server;
    stdfs::create_directories(server.Root() / "up");
    auto wizard = Wizard(packages::kUpAll);
    wizard->ChoosePeriods({kBbq}, packages::kWayFtp);
    TSubmitFtpSettings settings;
    settings.host = "127.0.0.1";
    settings.port = std::to_string(server.Port());
    settings.user = "chroot";
    settings.pass = test::TFtpServer::kPassword;
    settings.savePass = false;
    wizard->ConnectFtp(settings);
    EXPECT_EQ(m_task.GetUseInfMap().ReadString("submit.ftphost", ""), "127.0.0.1");
    EXPECT_EQ(m_task.GetUseInfMap().ReadString("submit.ftppass", "x"), "");
    ASSERT_TRUE(wizard->SubmitToFtp(" /up ", "one.txt"));
    EXPECT_NE(ReadBack((server.Root() / "up/one.QYD").string()).find(";bbq=2025----;"), std::string::npos);
    EXPECT_EQ(TempFiles(".tmp"), 0u);

    auto two = Wizard(packages::kUpAll);
    two->ChoosePeriods({kOtherBbq, kBbq}, packages::kWayFtp);
    two->ConnectFtp(settings);
    ASSERT_TRUE(two->SubmitToFtp("/up", ""));
    for (const char* year : {"2024", "2025"}) {
        const std::string facts = ReadBack(
            (server.Root() / ("up/SAMPLE" + std::string(year) + "(" + m_sample.Units[0].UserId + ").QYD"))
                .string());
        EXPECT_NE(facts.find(std::string(";bbq=") + year + "----;"), std::string::npos) << facts;
    }
    EXPECT_EQ(m_task.CurrentBbq, kBbq);

    // A refused upload (a read-only account) names the failure; its temporary file is gone.
    auto refused = Wizard(packages::kUpAll);
    refused->ChoosePeriods({kBbq}, packages::kWayFtp);
    settings.user = "slash";
    refused->ConnectFtp(settings);
    EXPECT_EQ(ErrorOf([&] { refused->SubmitToFtp("/", "x.QYD"); }).rfind("上传失败！\r\n", 0), 0u);
    EXPECT_EQ(TempFiles(".tmp"), 0u);
    EXPECT_EQ(m_task.CurrentBbq, kBbq);
    settings.port = std::to_string(test::FreePort());
    EXPECT_EQ(ErrorOf([&] { refused->ConnectFtp(settings); }), "FTP参数未设置好或服务器未启动。");
}

TEST_F(SubmitData, MailOneThenTwoPeriods)
{
    test::TSmtpServer server("", "", false);
    auto wizard = Wizard(packages::kUpAll);
    wizard->ChoosePeriods({kBbq}, packages::kWayMail);
    TSubmitMailSettings settings;
    settings.host = "127.0.0.1";
    settings.port = std::to_string(server.Port());
    settings.user = "unit";
    EXPECT_EQ(ErrorOf([&] { wizard->ConnectSmtp(TSubmitMailSettings{}); }), "SMTP服务器地址不能为空！");
    wizard->ConnectSmtp(settings);
    ASSERT_TRUE(wizard->SubmitByMail(" up@bureau.cn "));
    EXPECT_EQ(lib::OptionConfig().ReadString("submit.emailsendto", ""), "up@bureau.cn");
    EXPECT_EQ(m_task.GetUseInfMap().ReadString("submit.emailsendto", ""), "up@bureau.cn");

    auto two = Wizard(packages::kUpAll);
    two->ChoosePeriods({kOtherBbq, kBbq}, packages::kWayMail);
    two->ConnectSmtp(settings);
    ASSERT_TRUE(two->SubmitByMail("up@bureau.cn"));
    EXPECT_EQ(TempFiles(".tmp"), 0u);

    const std::string mail = server.ReadMailbox("up@bureau.cn");
    const std::string reg = m_sample.Units[0].UserId;
    for (const auto& [year, count] : {std::pair{"2025", 2}, std::pair{"2024", 1}}) {
        const std::string name = "SAMPLE" + std::string(year) + "(" + reg + ").QYD";
        std::size_t n = 0;
        for (std::size_t at = mail.find("subject\t" + name + "_vendrel_data\n"); at != std::string::npos;
             at = mail.find("subject\t" + name + "_vendrel_data\n", at + 1))
            ++n;
        EXPECT_EQ(n, static_cast<std::size_t>(count)) << mail;
        EXPECT_NE(mail.find("attachment\t" + name + "\t"), std::string::npos) << mail;
    }
    EXPECT_NE(mail.find("from\tunit@127.0.0.1"), std::string::npos) << mail;
    EXPECT_NE(mail.find("body\tcaption:" + m_task.Caption + "\\nGuid:" + std::string(packages::test::kGuid) +
                        "\\nMainVersion:" + packages::test::kMajor),
              std::string::npos)
        << mail;
}

TEST_F(SubmitData, ServerWholeAndInPieces)
{
    test::TReportServer server(std::string("{\"task_guid\": \"") + packages::test::kGuid + "\"}");
    const std::string reg = m_sample.Units[0].UserId;
    const auto run = [&](const std::vector<std::string>& periods, bool saveOnly) {
        auto wizard = Wizard(packages::kUpAll);
        wizard->ChoosePeriods(periods, packages::kWayServer);
        TSubmitServerSettings settings;
        settings.url = server.Url();
        wizard->FindServerTask(settings);
        EXPECT_EQ(wizard->ServerTask().id, "T1");
        return wizard->SubmitToServer(reg, "pw1", false, saveOnly);
    };
    EXPECT_TRUE(run({kBbq}, true));
    EXPECT_EQ(LoadServerUrlList(lib::OptionConfig()).front(), server.Url());
    server.SetScenario(std::string("{\"task_guid\": \"") + packages::test::kGuid +
                       "\", \"datafilemaxsize\": 600}");
    EXPECT_TRUE(run({kOtherBbq, kBbq}, false));
    EXPECT_EQ(m_task.CurrentBbq, kBbq);
    EXPECT_EQ(TempFiles(".JMZ"), 0u);

    const std::vector<test::TRecordedRequest> commits = server.RequestsTo("client/uploaddata.do", "upload");
    ASSERT_EQ(commits.size(), 3u);
    EXPECT_EQ(commits[0].Field("submittag"), "unsubmited");
    EXPECT_EQ(commits[2].Field("submittag"), "submited");
    EXPECT_FALSE(commits[1].HasField("fn"));  // the second went in pieces
    for (const auto& c : commits) EXPECT_EQ(c.Field("clientType"), "VORN");
    const char* const periods[] = {"2025----", "2024----", "2025----"};
    for (int i = 0; i < 3; ++i) {
        const std::string file = (server.State() / "commits" / (std::to_string(i) + ".bin")).string();
        const std::string facts = ReadBack(file);
        EXPECT_NE(facts.find(std::string(";bbq=") + periods[i] + ";"), std::string::npos) << facts;
        EXPECT_NE(facts.find("unit|" + m_sample.Units[3].UserId), std::string::npos) << facts;
    }

    // The server stops processing: the run fails, its temporary file is gone, the period is back.
    server.SetScenario(std::string("{\"task_guid\": \"") + packages::test::kGuid +
                       "\", \"process_statuses\": [\"EXCEPTION\"]}");
    EXPECT_EQ(ErrorOf([&] { run({kOtherBbq, kBbq}, false); }).rfind("数据上报终止:", 0), 0u);
    EXPECT_EQ(TempFiles(".JMZ"), 0u);
    EXPECT_EQ(m_task.CurrentBbq, kBbq);

    // A refused upload check ends the run before a package is written; a refused login keeps the page.
    server.SetScenario(std::string("{\"task_guid\": \"") + packages::test::kGuid +
                       "\", \"check\": \"REFUSE\"}");
    EXPECT_EQ(ErrorOf([&] { run({kBbq}, false); }), "用户不能上报");
    auto wizard = Wizard(packages::kUpAll);
    wizard->ChoosePeriods({kBbq}, packages::kWayServer);
    TSubmitServerSettings settings;
    settings.url = server.Url();
    wizard->FindServerTask(settings);
    EXPECT_FALSE(wizard->SubmitToServer(reg, "wrong", false, false));
    EXPECT_EQ(m_ui->History().back().text, "无法登录！请重新输入用户名和密码！");
    server.SetScenario("{\"task_guid\": \"{other}\"}");
    EXPECT_EQ(ErrorOf([&] { wizard->FindServerTask(settings); }), "在服务器上找不到对应的任务！");
}

TEST_F(SubmitData, ServerRunBlanksTheBackupCellsOfTheUnitsSent)
{
    ASSERT_FALSE(m_task.BackUserCell.empty());
    ASSERT_FALSE(m_task.BackupDateCell.empty());
    xbase::Table& table = *m_task.XxbTable();
    const char* const fields[] = {"BACKUSER", "BACKUPDATE", "USERNAME"};
    std::vector<std::int64_t> records;  // the period sent first
    for (const char* period : {kBbq, kOtherBbq})
        for (const auto& unit : m_sample.Units) {
            ASSERT_TRUE(api::SeekRecordKey(table, period, unit.UserId, unit.Btype)) << unit.UserId;
            records.push_back(table.RecNo());
        }
    // Through a handle of its own: what the run left on the disk.
    const auto read = [&] {
        std::map<std::int64_t, std::vector<std::string>> values;
        auto other = xbase::Table::Open(table.GetEngine(), table.Path(), true);
        for (const std::int64_t rec : records) {
            EXPECT_EQ(other->Go(rec), 0);
            for (const char* field : fields)
                values[rec].push_back(lib::Trim(api::RecGetField(*other, field)));
        }
        return values;
    };
    test::TReportServer server(std::string("{\"task_guid\": \"") + packages::test::kGuid + "\"}");
    // The run does not wait long for a lock it cannot have; the engine's setting is given back after.
    struct TAttempts {
        xbase::Engine& engine;
        int saved;
        ~TAttempts() { engine.lockAttempts = saved; }
    } attempts{table.GetEngine(), table.GetEngine().lockAttempts};
    table.GetEngine().lockAttempts = 1;

    // Alone on the table, and beside another handle that holds a record of the other period.
    for (const bool otherHolds : {false, true}) {
        for (const std::int64_t rec : records) {
            ASSERT_EQ(api::DbfGoRecord(table, rec), rec);
            api::RecSetField(table, "BACKUSER", "back" + std::to_string(rec));
            api::RecSetField(table, "BACKUPDATE", "1");
            ASSERT_EQ(table.Flush(), 0);
        }
        const auto before = read();
        std::unique_ptr<xbase::Table> holder;
        if (otherHolds) {
            holder = xbase::Table::Open(table.GetEngine(), table.Path());
            ASSERT_EQ(xbase::TableIndex::Of(*holder)->LockRecord(records.back()), 0);
        }
        auto wizard = Wizard(packages::kUpAll);
        wizard->ChoosePeriods({kBbq}, packages::kWayServer);
        TSubmitServerSettings settings;
        settings.url = server.Url();
        wizard->FindServerTask(settings);
        ASSERT_TRUE(wizard->SubmitToServer(m_sample.Units[0].UserId, "pw1", false, false)) << otherHolds;
        holder.reset();

        // The units of the period sent lose both marks and keep the rest; the other period is as it was.
        const auto after = read();
        const std::size_t sent = m_sample.Units.size();
        for (std::size_t i = 0; i < records.size(); ++i) {
            const std::vector<std::string>& was = before.at(records[i]);
            const std::vector<std::string>& is = after.at(records[i]);
            ASSERT_FALSE(was[0].empty());
            EXPECT_EQ(is[0].empty(), i < sent) << i << " " << otherHolds;
            EXPECT_EQ(is[1].empty(), i < sent) << i << " " << otherHolds;
            EXPECT_EQ(is[2], was[2]) << i << " " << otherHolds;
            if (i >= sent) {
                EXPECT_EQ(is, was) << i << " " << otherHolds;
            }
        }
    }
}

}  // namespace
}  // namespace qs::transport
