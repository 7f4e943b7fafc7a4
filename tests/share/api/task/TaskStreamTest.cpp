/*
 * Tests the binary task stream and the task file on disk. WriteStream and ReadStream must
 * round-trip every part byte for byte, and old streams whose flag bytes leave optional parts out
 * must still load. The version, validity and magic checks raise fixed messages, and a truncated
 * stream throws without changing the task. The TaskFileTest fixture writes TASK.PRJ and report
 * files into a temporary folder and exercises Open, SaveAll, LoadFromFolder and LoadTaskFileOnly.
 * Those tests cover the questions asked through the scripted UI for missing or damaged reports,
 * the wait-window steps and the usage information file.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "lib/AuditItem.h"
#include "lib/Stream.h"
#include "lib/StreamUtil.h"
#include "lib/StringMap.h"
#include "lib/WaitWindow.h"
#include "platform/base/App.h"
#include "platform/base/Seam.h"
#include "share/api/report/CalcRpf.h"
#include "share/api/report/RpfGroup.h"
#include "share/api/task/RegisterInfo.h"
#include "share/api/task/RelTaskList.h"
#include "share/api/task/Task.h"
#include "share/api/task/TaskOption.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/TempDir.h"

namespace qs::api {
namespace {

// Serialises the task into memory and returns the raw bytes, so streams can be compared, cut or
// edited.
std::string Written(TTask& task)
{
    lib::TMemoryStream stream;
    task.WriteStream(stream);
    return stream.Bytes();
}

// A task with every part of the stream filled.
std::unique_ptr<TTask> FullTask()
{
    auto task = std::make_unique<TTask>();
    task->Version = 2.1;
    task->Name = "增值税";
    task->Caption = "增值税月报";
    task->UserCodeAudit->Zz = "len(@Id)=18";
    task->UserCodeAudit->WarnOnly = true;
    task->UpCodeAudit->Zz = "@UpId<>''";
    task->XxbName = "XXB";
    task->UserNameCell = "B2";
    task->BbqType = 3;
    // 300 names push the report count past what one byte can hold.
    for (int i = 0; i < 300; ++i) task->Reports.push_back(TReportItem{"R" + std::to_string(i)});
    task->CalcItems.push_back({"合计", 0, "A1+B1", "Nc1\x01+", "g"});
    task->StreamBits = 5;
    task->UseridFormat = {
        "6\x02"
        "code\x02"
        "1",
        "12"};
    task->TabFmt = 2;
    task->UseridIsIdc = true;
    task->RelTasks->Add("{G1}", "prev", "上年", "{M1}");
    task->Option->DefaultRegMode = 1;
    task->Option->UpLoadErrUserMode = 2;
    task->Option->RecieveUnExistUserMode = 0;
    task->Option->AutoDoD2Table = false;
    task->Option->DeleteNodeOpt = 0;
    task->Option->UserIdTitle = "纳税人识别号";
    task->CodeDefs.push_back({"HY", "code<>''", "", true});
    task->CodeDefs.push_back({"DQ", "", "", false});
    task->AdjustRate = 1000;
    task->ReserveredDec = 2;
    auto group = std::make_unique<TRpfGroup>();
    group->Name = "分析";
    group->Option(3)->FromBBQ = "20240101";
    group->Option(3)->Filter = {"A1>0", "Nc1\x01>"};
    static_cast<TListQueryOption*>(group->Option(4))->QueryType = 1;
    task->ReportGroups.push_back(std::move(group));
    // The option text is the last string before the AutoAudit part; ReaderQuirks and the
    // truncation test cut the stream relative to its end.
    task->Options = "TaskTag=SD01;addprops=\"a=1;b=2\"";
    task->AutoAudit = true;
    return task;
}

TEST(TaskStream, RoundTripOfEveryPart)
{
    auto task = FullTask();
    const std::string first = Written(*task);
    TTask back;
    lib::TMemoryStream stream(first);
    back.ReadStream(stream);
    // Writing what was read must give the first bytes again, so no part is dropped or reordered.
    EXPECT_EQ(Written(back), first);
    EXPECT_EQ(back.Reports.size(), 300u);
    EXPECT_EQ(back.Reports[299].Name, "R299");
    EXPECT_TRUE(back.UserCodeAudit->WarnOnly);
    EXPECT_TRUE(back.UpCodeAudit->WarnOnly);
    EXPECT_EQ(back.Option->UserIdTitle, "纳税人识别号");
    ASSERT_EQ(back.RelTasks->Count(), 1);
    EXPECT_EQ(back.RelTasks->GetEntry(0).Caption, "上年");
    EXPECT_EQ(back.RelTasks->GetEntry(0).MajorVersion, "{M1}");
    EXPECT_EQ(back.ReportGroups[0]->Option(3)->Filter.Hz, "Nc1\x01>");
    EXPECT_TRUE(back.AutoAudit);
    EXPECT_EQ(back.CalcItems, task->CalcItems);
}

// The shortest stream an old writer made: flag byte A without bit 5, so no flag byte B follows.
std::string OldStream(double version, std::uint8_t valid)
{
    // Parts are written in reading order, with values chosen so that the reader takes its shortest
    // path.
    lib::TMemoryStream s;
    lib::WriteStreamPChar(s, "A9E3AD01-7820-11D6-993C-0000E8D31B62");  // magic
    lib::WriteValue(s, version);
    lib::WriteValue<std::uint8_t>(s, valid);
    for (const char* text : {"T", "C"}) lib::WriteStreamPChar(s, text);  // name, caption
    lib::WriteValue<std::uint8_t>(s, 1);                                 // code audits refuse
    for (const char* text : {"", "", "XXB", "B1"}) lib::WriteStreamPChar(s, text);
    lib::WriteValue<std::uint8_t>(s, 0);  // period type
    s.WriteBuffer(
        std::string("\x01"
                    "XXB\0",
                    5));                                // one report name
    s.WriteBuffer(std::string("\0", 1));                // no calculated indicators
    lib::WriteValue<std::uint8_t>(s, 0x03);             // flag byte A: stream bits 3, no optional parts
    s.WriteBuffer(std::string("\0", 1));                // unit-code format: no sections
    s.WriteBuffer(std::string("\x02\x01\x01\x01", 4));  // the four option bytes
    return s.Bytes();                                   // no AutoAudit either
}

TEST(TaskStream, OldStreamWithoutOptionalParts)
{
    TTask task;
    // TabFmt is set before reading to show that a part absent from the stream leaves the field
    // alone.
    task.TabFmt = 7;
    lib::TMemoryStream stream(OldStream(1.0, 1));
    task.ReadStream(stream);
    EXPECT_EQ(task.TabFmt, 7);  // absent parts keep what the task had
    EXPECT_EQ(task.Options, "");
    EXPECT_FALSE(task.AutoAudit);
    EXPECT_FALSE(task.UserCodeAudit->WarnOnly);
    EXPECT_EQ(task.Option->DefaultRegMode, 2);
    EXPECT_EQ(task.Option->UserIdTitle, "单位代码");
    const std::string again = Written(task);
    // Written back with every part: flag A is the stream bits with 0xE0, flag B is 0xF8.
    lib::TMemoryStream back(again);
    TTask reread;
    reread.ReadStream(back);
    EXPECT_EQ(reread.StreamBits, 3);
    // The flag byte follows the report list (count, name, terminator) and the empty indicator
    // list, so the search for those six bytes is offset by 6.
    const std::size_t flagA = again.find(std::string("\x01"
                                                     "XXB\0\0",
                                                     6)) +
                              6;
    EXPECT_EQ(static_cast<unsigned char>(again[flagA]), 0xE3);
    EXPECT_EQ(static_cast<unsigned char>(again[flagA + 4]),
              0xF8);  // after the empty format, TabFmt and the Idc flag
}

TEST(TaskStream, VersionsAndValidity)
{
    struct Case {
        double version;
        std::uint8_t valid;
        const char* error;  // nullptr: accepted
    };
    // The version limit lies between 2.101, which is accepted, and 2.1011, which is rejected. A
    // zero validity byte raises ETASKERROR, while the version error is thrown as some other
    // Exception type.
    const Case cases[] = {
        {2.101, 1, nullptr},
        {1.0, 1, nullptr},
        {2.1011, 1, "当前软件版本与任务版本不一致!\r\n请使用版本为2.1或更高版本的设计系统重新编辑任务!"},
        {2.1, 0, "任务不合法,请重新编辑任务!"},
    };
    for (const Case& c : cases) {
        TTask task;
        lib::TMemoryStream stream(OldStream(c.version, c.valid));
        if (!c.error) {
            EXPECT_NO_THROW(task.ReadStream(stream)) << c.version;
            continue;
        }
        try {
            task.ReadStream(stream);
            ADD_FAILURE() << c.version;
        } catch (const qs::Exception& e) {
            EXPECT_STREQ(e.what(), c.error);
            EXPECT_EQ(dynamic_cast<const ETASKERROR*>(&e) != nullptr, c.valid == 0);
        }
    }
    TTask task;
    // A stream that lacks the magic string is refused with the format message.
    lib::TMemoryStream other(std::string("NOT A TASK\0", 11));
    try {
        task.ReadStream(other);
        FAIL();
    } catch (const qs::Exception& e) {
        EXPECT_STREQ(e.what(), "非法Quillstack文件格式!");
    }
}

TEST(TaskStream, ReaderQuirks)
{
    auto task = FullTask();
    // AdjustRate 0 is written but reads back as 1.0; a second code definition whose name differs
    // only in case is dropped, so the first one's condition stays.
    task->AdjustRate = 0;
    task->CodeDefs.push_back({"hy", "again", "", true});  // repeats HY ignoring case
    std::string bytes = Written(*task);
    // Cutting off the trailing part still reads without error, and AutoAudit stays false.
    bytes.resize(bytes.size() - std::string("TRUE").size() - 1);  // ends right after the option text
    TTask back;
    lib::TMemoryStream stream(bytes);
    back.ReadStream(stream);
    EXPECT_EQ(back.AdjustRate, 1.0);
    EXPECT_FALSE(back.AutoAudit);
    ASSERT_EQ(back.CodeDefs.size(), 2u);
    EXPECT_EQ(back.CodeDefs[0].Condition, "code<>''");
}

TEST(TaskStream, TruncatedStreamsChangeNothing)
{
    auto full = FullTask();
    const std::string bytes = Written(*full);
    // Every cut from byte 40 to the end of the option text is tried in steps of 7. Each must throw
    // the damaged-file message and leave the prefilled Name and the empty report list unchanged.
    const std::size_t optionsEnd = bytes.size() - std::string("TRUE").size() - 1;
    for (std::size_t cut = 40; cut < optionsEnd; cut += 7) {
        TTask task;
        task.Name = "unchanged";
        lib::TMemoryStream stream(bytes.substr(0, cut));
        try {
            task.ReadStream(stream);
            ADD_FAILURE() << "cut at " << cut;
        } catch (const qs::Exception& e) {
            EXPECT_STREQ(e.what(), "任务文件被损坏或网络未连通!") << cut;
        }
        EXPECT_EQ(task.Name, "unchanged");
        EXPECT_TRUE(task.Reports.empty());
    }
}

TEST(TaskStream, CountsTheStreamCannotHold)
{
    TTask task;
    task.RelTasks->Add("g", "a", "c", "m");
    const std::string bytes = Written(task);
    // The related-task count follows the second flag byte 0xF8; make it claim 0x7FFFFFFF entries.
    std::string corrupted = bytes;
    // The pattern is 0xF8 followed by the count 1 as four little-endian bytes, and the count
    // starts one byte after the flag.
    const std::size_t count = corrupted.find(std::string("\xF8\x01\0\0\0", 5)) + 1;
    ASSERT_NE(count, std::string::npos + 1);
    corrupted.replace(count, 4, std::string("\xFF\xFF\xFF\x7F", 4));
    lib::TMemoryStream stream(corrupted);
    TTask back;
    EXPECT_THROW(back.ReadStream(stream), qs::Exception);
    corrupted.replace(count, 4, std::string("\xFF\xFF\xFF\xFF", 4));  // a negative count
    lib::TMemoryStream negative(corrupted);
    EXPECT_THROW(back.ReadStream(negative), qs::Exception);
    // Neither rejected count leaves an entry behind in RelTasks.
    EXPECT_EQ(back.RelTasks->Count(), 0);
}

class TaskFileTest : public ::testing::Test {
protected:
    // Each test gets a scripted UI that records messages and gives the answers queued with
    // AnswerMessage.
    void SetUp() override { ui = &test::InstallScriptedUi(); }
    // A task folder with "TASK.PRJ" and the report files named.
    std::string MakeFolder(const std::string& taskBytes, const std::vector<std::string>& reportFiles)
    {
        // Report files go under _Reports with the .RPF extension, the path the loader names in its
        // messages.
        dir.WriteFile("TASK.PRJ", taskBytes);
        for (const std::string& name : reportFiles) {
            // An empty basic report, written by the report stream.
            TcalcRpf report(nullptr);
            std::filesystem::create_directories(dir / "_Reports");
            report.SaveToFile((dir / ("_Reports/" + name + ".RPF")).string());
        }
        return dir.Str();
    }
    qs::App app;
    test::ScriptedUi* ui = nullptr;
    test::TempDir dir;
};

TEST_F(TaskFileTest, SaveWritesTheSameBytes)
{
    auto full = FullTask();
    const std::string bytes = Written(*full);
    const std::string folder = MakeFolder(bytes, {});
    // Opened by a lowercase name, FileName comes back with the case of the file on disk.
    auto task = TTask::Open(folder + "task.prj", false);
    ASSERT_TRUE(task);
    EXPECT_EQ(task->FileName, folder + "TASK.PRJ");
    ASSERT_EQ(task->ReportGroups.size(), 1u);
    task->Modified = true;
    // SaveAll rewrites TASK.PRJ with exactly the bytes written from FullTask and clears Modified.
    task->SaveAll();
    EXPECT_EQ(test::ReadFileBytes(dir / "TASK.PRJ"), bytes);
    EXPECT_FALSE(task->Modified);
    // Loading reads the registration information and writes "task.ini" back with the task's identity.
    EXPECT_EQ(task->RegInfo->Guid.size(), 38u);
    EXPECT_TRUE(std::filesystem::exists(dir / "task.ini"));
    // The other family's task file is read by the same reader.
    dir.WriteFile("other/TASK.TSK", bytes);
    EXPECT_EQ(TTask::Open((dir / "other/TASK.TSK").string(), false)->Name, "增值税");
}

TEST_F(TaskFileTest, DamagedFileGivesNoTaskAndCannotOverwrite)
{
    auto full = FullTask();
    const std::string bytes = Written(*full);
    // Only the first half of the stream is written, so every read of TASK.PRJ must fail.
    const std::string folder = MakeFolder(bytes.substr(0, bytes.size() / 2), {});
    dir.WriteFile("GOOD.PRJ", bytes);
    std::unique_ptr<TTask> opened;
    // Open throws instead of returning a partly read task, so opened stays empty.
    EXPECT_THROW(opened = TTask::Open(folder + "TASK.PRJ", false), qs::Exception);
    EXPECT_FALSE(opened);
    TTask task;
    EXPECT_THROW(task.LoadFromFile(folder + "TASK.PRJ", false), qs::Exception);
    // After the failed load the task refuses to save, and GOOD.PRJ keeps its bytes.
    EXPECT_THROW(task.SaveToFile(folder + "GOOD.PRJ"), qs::Exception);
    EXPECT_EQ(test::ReadFileBytes(dir / "GOOD.PRJ"), bytes);
    try {
        task.LoadFromFile(folder + "NONE.PRJ", false);
        FAIL();
    } catch (const qs::Exception& e) {
        EXPECT_EQ(e.Message(), "找不到任务文件:" + folder + "NONE.PRJ,可能任务已被移走或者网络未连通!");
    }
}

TEST_F(TaskFileTest, MissingReportFileAsksFirst)
{
    TTask source;
    for (const char* name : {"XXB", "GONE", "B1"}) source.Reports.push_back(TReportItem{name});
    // GONE has no file and B1's file is named in lower case; the answer Yes lets loading go on
    // without GONE, and the answer No makes the same load throw EAbort.
    const std::string folder = MakeFolder(Written(source), {"XXB", "b1"});
    ui->AnswerMessage(ui::Answer::Yes);
    TTask task;
    task.LoadFromFolder(folder, true);
    ASSERT_EQ(task.Reports.size(), 2u);
    EXPECT_EQ(task.Reports[1].Name, "B1");
    EXPECT_EQ(ui->Messages(),
              (std::vector<std::string>{"找不到报表文件:" + folder + "_Reports/GONE.RPF\r\n是否继续?"}));
    ui->AnswerMessage(ui::Answer::No);
    TTask refused;
    EXPECT_THROW(refused.LoadFromFolder(folder, true), qs::EAbort);
}

TEST_F(TaskFileTest, ReportsOpenThroughTheReportStream)
{
    TTask source;
    for (const char* name : {"XXB", "B1", "BAD"}) source.Reports.push_back(TReportItem{name});
    const std::string folder = MakeFolder(Written(source), {"XXB", "B1"});
    {
        // B1 is rewritten with a 2 by 3 grid, so its loaded column count proves it came from its
        // file; BAD holds only half a stream.
        TcalcRpf report(nullptr);
        report.SetGridSize(2, 3);
        lib::TMemoryStream m;
        report.SaveToStream(m);
        dir.WriteFile("_Reports/B1.RPF", m.Bytes());
        dir.WriteFile("_Reports/BAD.RPF", m.Bytes().substr(0, m.Bytes().size() / 2));  // cut short
    }
    ui->AnswerMessage(ui::Answer::Yes);
    TTask task;
    task.LoadFromFolder(folder, true);
    ASSERT_EQ(task.Reports.size(), 2u);
    ASSERT_NE(task.FindReport("b1"), nullptr);
    EXPECT_EQ(task.FindReport("B1")->ColCount, 3);
    EXPECT_EQ(task.FindReport("B1")->Task, &task);
    EXPECT_EQ(task.FindReport("BAD"), nullptr);
    // The damaged report raises one question, answered Yes, and is left out of the list.
    EXPECT_EQ(ui->Messages(), (std::vector<std::string>{"报表:BAD无法打开,可能已被损坏,是否继续?"}));
}

class RecordingWait : public lib::IWaitWindow {
public:
    // Records every call as text, so the test can compare the whole sequence of wait-window
    // updates.
    explicit RecordingWait(std::vector<std::string>& log) : m_log(log) {}
    bool Visible() const override { return true; }
    void SetCaption(const std::string& text) override { m_log.push_back(text); }
    void SetMax(int max) override { m_log.push_back("max " + std::to_string(max)); }
    void SetPosition(int position) override { m_log.push_back("position " + std::to_string(position)); }
    void StepIt() override { m_log.push_back("step"); }

private:
    std::vector<std::string>& m_log;
};

TEST_F(TaskFileTest, WaitWindowFollowsTheOpening)
{
    TTask source;
    for (const char* name : {"XXB", "B1"}) source.Reports.push_back(TReportItem{name});
    const std::string folder = MakeFolder(Written(source), {"XXB", "B1"});
    std::vector<std::string> log;
    app.Install<lib::IWaitWindow>(std::make_unique<RecordingWait>(log));
    TTask task;
    task.LoadFromFolder(folder, true);
    // The expected log: a maximum and a start position, then a caption and a step for each report
    // in order, and the formula caption last.
    EXPECT_EQ(log, (std::vector<std::string>{"max 9", "position 1", "正在打开报表:XXB", "step",
                                             "正在打开报表:B1", "step", "正在初始化任务公式..."}));
}

TEST_F(TaskFileTest, UsageInformationIsWrittenOnlyWhenUsed)
{
    const std::string folder = MakeFolder(Written(*FullTask()), {});
    {
        TTask task;
        // Loading alone, with UseInfMap never set, must not create taskuseinf.ini.
        task.LoadFromFolder(folder, false);
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "taskuseinf.ini"));
    {
        TTask task;
        task.LoadFromFolder(folder, false);
        // Once a map exists, the task writes it as key=value text when it is destroyed at the end
        // of this block.
        task.UseInfMap = std::make_unique<lib::TStringMap>();
        task.UseInfMap->WriteString("opened", "1");
    }
    EXPECT_EQ(test::ReadFileBytes(dir / "taskuseinf.ini"), "opened=1");
}

// The usage information may keep scrambled passwords (the exchange wizards' remembered ones).
TEST_F(TaskFileTest, UsageInformationIsReadableByItsOwnerAlone)
{
    const std::string folder = MakeFolder(Written(*FullTask()), {});
    // Run once with no file and once with an existing file widened to 0644; both times the task
    // leaves it readable and writable by its owner only.
    for (const bool existed : {false, true}) {
        if (existed)
            std::filesystem::permissions(dir / "taskuseinf.ini", static_cast<std::filesystem::perms>(0644));
        {
            TTask task;
            task.LoadFromFolder(folder, false);
            task.GetUseInfMap().WriteString("loaddata.password", "scrambled");
        }
        EXPECT_EQ(std::filesystem::status(dir / "taskuseinf.ini").permissions() & std::filesystem::perms::all,
                  static_cast<std::filesystem::perms>(0600))
            << existed;
    }
}

TEST_F(TaskFileTest, TaskFileOnlyAsksForUnreadableReports)
{
    TTask source;
    for (const char* name : {"A", "B"}) source.Reports.push_back(TReportItem{name});
    const std::string folder = MakeFolder(Written(source), {"A"});
    ui->AnswerMessage(ui::Answer::Yes);
    TTask task;
    // Unlike LoadFromFolder, LoadTaskFileOnly keeps both names in Reports, and it asks only about
    // B, whose file is missing.
    task.LoadTaskFileOnly(folder + "TASK.PRJ");
    EXPECT_EQ(task.Reports.size(), 2u);
    EXPECT_EQ(ui->Messages(), (std::vector<std::string>{"报表:B无法打开,可能已被损坏,是否继续?"}));
    ui->AnswerMessage(ui::Answer::No);
    TTask refused;
    EXPECT_THROW(refused.LoadTaskFileOnly(folder + "TASK.PRJ"), qs::EAbort);
}

TEST(Task, Construction)
{
    TTask task;
    // A new task puts audit levels 1 to 5 in scope, has no second report while Reports is empty,
    // and uses ';' as the AddProps line separator.
    EXPECT_EQ(task.SummaryAggregate, 5);
    EXPECT_TRUE(task.ViewCellNote);
    EXPECT_TRUE(task.RawValuesAsHex);
    EXPECT_TRUE(task.HighlightAuditTag);
    EXPECT_EQ(task.CurrentDataset, "main");
    EXPECT_EQ(task.DbVersion, 1);
    for (int level = 0; level < 8; ++level)
        EXPECT_EQ(task.AuditLevelScope.test(level), level >= 1 && level <= 5);
    EXPECT_EQ(task.GetSecondReport(), nullptr);
    EXPECT_EQ(task.AddProps->LineSep(), ";");
}

}  // namespace
}  // namespace qs::api
