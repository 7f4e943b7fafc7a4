// The batch change of unit codes: the list's editing refusals and its text file read leniently, and runs
// over two datasets of the sample task read back per dataset by an independent reader (the pairs' records
// move, a taken new code keeps both units and is logged, summary units stay, a second run changes
// nothing, a stopped run leaves its list with the states to be finished, a run killed in a child process
// leaves sound tables and a list whose rerun finishes the change); the change by formula: its
// formula checks, the proposals against the information table read independently, and a run with an
// unticked row and a taken code read back per dataset.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <sstream>

#include "formula/Install.h"
#include "platform/base/App.h"
#include "platform/base/Error.h"
#include "platform/xbase/Table.h"
#include "scripts/sampletask/SampleTask.h"
#include "share/api/report/Report.h"
#include "share/api/storage/RpDataset.h"
#include "share/api/storage/RpRecord.h"
#include "share/api/task/Task.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/TempDir.h"
#include "tests/support/api/KillCheck.h"
#include "tests/support/api/RecordingProgress.h"
#include "tests/support/api/SampleTaskFixture.h"
#include "tests/units/UnitsTestRead.h"
#include "units/BatchCodeChange.h"
#include "units/FormulaCodeChange.h"
#include "units/Install.h"
#include "units/Texts.h"

namespace qs::units {
namespace {

TEST(BatchCodeList, EditingRefusals)
{
    TUpdateUserinfos list;
    list.AddPair(" A1 ", "B1", "甲");
    EXPECT_EQ(list.Items[0], (TUpdateUserinfo{"A1", "B1", "甲", usWaiting}));
    const std::vector<std::array<std::string, 3>> refused = {
        {"", "X", texts::kOldCodeEmpty},
        {"X", "  ", texts::kNewCodeEmpty},
        {"X", "X", texts::kCodesEqual},
        {"a1", "Z", "旧代码a1已存在!"},
        {"Y", "b1", "新代码b1已存在,可能导致代码重复!"},
    };
    for (const auto& [src, dst, message] : refused) {
        try {
            list.AddPair(src, dst);
            ADD_FAILURE() << src << ">" << dst << " accepted";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), message);
        }
    }
    list.AddPair("A2", "B2");
    list.Modify(1, "B1");  // no duplicate check when a row is changed
    EXPECT_EQ(list.Items[1].DstId, "B1");
    EXPECT_THROW(list.Modify(-1, "Q"), Exception);
    EXPECT_THROW(list.Modify(0, " "), Exception);
    EXPECT_EQ(list.Find("USERNAME", "甲"), 0);
    EXPECT_EQ(list.Find("dstid", "none"), -1);
}

TEST(BatchCodeList, TextFileIsReadLeniently)
{
    TUpdateUserinfos list;
    list.AppendText("A1(甲公司)>B1\r\n\r\n   A2>B2  \r\nA3(x>B3\nA4(乙)>B4");
    const std::vector<TUpdateUserinfo> expected = {
        {"A1", "B1", "甲公司", usWaiting},
        {"A2", "B2", "", usWaiting},
        {"A3(x", "B3", "", usWaiting},
        {"A4", "B4", "乙", usWaiting},
    };
    EXPECT_EQ(list.Items, expected);
    EXPECT_EQ(list.ToText(), "A1(甲公司)>B1\r\nA2()>B2\r\nA3(x()>B3\r\nA4(乙)>B4\r\n");
    qs::test::TempDir dir;
    App app;
    list.SaveToFile(dir.Str() + "list.txt");
    TUpdateUserinfos again;
    again.LoadFromFile(dir.Str() + "list.txt");
    EXPECT_EQ(again.Items.size(), 4u);
    EXPECT_EQ(again.Items[0], expected[0]);
    EXPECT_EQ(again.Items[1], expected[1]);
}

// "BBQ|USERID|BTYPE" of table -> its record lines.
using TRows = qs::test::TRowsByKey;

class BatchCodeChangeTest : public ::testing::Test {
protected:
    BatchCodeChangeTest()
    {
        qs::test::InstallScriptedUi();
        units::Install(app);
        formula::Install(app);
        sample = qs::test::LoadSampleTask(task, dir.Str() + "task");
        task.LoadBbqList();
        task.CloseDatasetTables();
        // A second dataset: a copy of the main one.
        std::filesystem::copy(Folder("main"), Folder("second"));
    }
    std::string Folder(const std::string& dataset) const
    {
        for (const auto& entry : std::filesystem::directory_iterator(dir.Str() + "task"))
            if (entry.is_directory() &&
                (entry.path().filename() == "data" || entry.path().filename() == "Data"))
                return (entry.path() / (dataset == "main" ? FindMain(entry.path()) : dataset)).string();
        return {};
    }
    static std::string FindMain(const std::filesystem::path& data)
    {
        for (const auto& entry : std::filesystem::directory_iterator(data))
            if (entry.path().filename().string() == "main" || entry.path().filename().string() == "Main")
                return entry.path().filename().string();
        return "main";
    }
    TRows Read(const std::string& dataset) { return qs::test::ReadDatasetFolder(Folder(dataset)); }
    static TRows Moved(const TRows& before, const std::string& from, const std::string& to)
    {
        return qs::test::MovedRows(before, from, to);
    }
    std::string Unit(std::size_t i) const { return sample.Units[i].UserId; }

    qs::test::TempDir dir;
    App app;
    api::TTask task;
    sample::TSampleTask sample;
};

TEST_F(BatchCodeChangeTest, EveryDatasetAndPeriodFollowsTheList)
{
    const TRows mainBefore = Read("main");
    TUpdateUserinfos list;
    list.AddPair(Unit(1), "320100000000021");
    list.AddPair(Unit(2), Unit(3));            // taken: both kept
    list.AddPair(Unit(0), "320100000000009");  // a summary unit: left alone
    std::vector<std::string> lines;
    TBatchRunHooks hooks;
    hooks.Log = [&lines](const std::string& line, bool red) { lines.push_back((red ? "!" : "") + line); };
    RunBatchCodeChange(task, list, hooks);

    const TRows expected = Moved(mainBefore, Unit(1), "320100000000021");
    for (const char* dataset : {"main", "second"}) {
        SCOPED_TRACE(dataset);
        EXPECT_EQ(Read(dataset), expected);
    }
    for (const TUpdateUserinfo& item : list.Items) EXPECT_EQ(item.State, usDone);
    const std::string taken = "!" + task.BbqToCaption(sample.Periods[0]) + "中" + Unit(3) + "已存在";
    EXPECT_NE(std::find(lines.begin(), lines.end(), taken), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), Unit(1) + "@second-->320100000000021"), lines.end());
    EXPECT_FALSE(std::filesystem::exists(PendingListFile(task)));

    // Done items are skipped; their old codes are not looked up again.
    lines.clear();
    RunBatchCodeChange(task, list, hooks);
    EXPECT_TRUE(lines.empty());
    EXPECT_EQ(Read("main"), expected);
}

TEST_F(BatchCodeChangeTest, AStoppedRunIsOfferedAgainAndFinished)
{
    const TRows mainBefore = Read("main");
    TUpdateUserinfos list;
    list.AddPair(Unit(1), "320100000000021");
    list.AddPair(Unit(3), "320100000000023");
    int checks = 0;
    TBatchRunHooks hooks;
    // Stops inside the second item, after its first dataset.
    hooks.CheckCancel = [&checks] {
        if (++checks == 6) throw EAbort();
    };
    EXPECT_THROW(RunBatchCodeChange(task, list, hooks), EAbort);
    task.CloseDatasetTables();

    TUpdateUserinfos pending;
    ASSERT_TRUE(LoadPendingList(task, pending));
    ASSERT_EQ(pending.Items.size(), 2u);
    EXPECT_EQ(pending.Items[0].State, usDone);
    EXPECT_EQ(pending.Items[1].State, usRunning);
    RunBatchCodeChange(task, pending, {});
    EXPECT_FALSE(LoadPendingList(task, pending));
    const TRows expected = Moved(Moved(mainBefore, Unit(1), "320100000000021"), Unit(3), "320100000000023");
    for (const char* dataset : {"main", "second"}) {
        SCOPED_TRACE(dataset);
        EXPECT_EQ(Read(dataset), expected);
    }
}

// A crash in the middle of moving a variable-length report's rows leaves the unit's rows under both codes;
// the rerun finishes the move, while a code that held rows before the run keeps them apart.
TEST_F(BatchCodeChangeTest, ARerunFinishesAStoppedRowMove)
{
    const TRows before = Read("main");
    TUpdateUserinfos list;
    list.AddPair(Unit(1), "320100000000021");
    list.AddPair(Unit(2), Unit(3));  // held rows before: both kept
    int checks = 0;
    TBatchRunHooks hooks;
    hooks.CheckCancel = [&checks] {
        if (++checks == 2) throw EAbort();  // the first item has begun, nothing moved yet
    };
    EXPECT_THROW(RunBatchCodeChange(task, list, hooks), EAbort);
    // What the crash left: one of the unit's rows in the list report already under the new code.
    {
        api::TReport& rows = *task.FindReport("P1");
        rows.OpenDataTable();
        xbase::Table& table = *rows.CurrentTable->Table();
        ASSERT_TRUE(api::SeekRecordKey(table, sample.Periods[0], Unit(1), "0"));
        api::RecSetUserid(table, "320100000000021");
        ASSERT_EQ(table.Flush(), 0);
        ASSERT_TRUE(api::SeekRecordKey(table, sample.Periods[0], Unit(1), "0"));  // more rows remain
    }
    task.CloseDatasetTables();

    TUpdateUserinfos pending;
    ASSERT_TRUE(LoadPendingList(task, pending));
    RunBatchCodeChange(task, pending, {});
    const TRows expected = Moved(before, Unit(1), "320100000000021");
    EXPECT_EQ(Read("main"), expected);
    EXPECT_EQ(Read("second"), expected);
}

// A run killed at random moments and before each item and dataset: every table reopens with its tag
// agreeing with its records, and the list offered again finishes the change (nothing changed when the
// kill came before the list was kept).
TEST_F(BatchCodeChangeTest, AKilledRunIsFinishedByTheOfferedList)
{
    const TRows before = Read("main");
    TUpdateUserinfos list;
    const std::vector<std::pair<std::size_t, std::string>> pairs = {
        {1, "320100000000021"}, {3, "320100000000023"}, {2, "320100000000022"}};
    TRows expected = before;
    for (const auto& [unit, code] : pairs) {
        list.AddPair(Unit(unit), code);
        expected = Moved(expected, Unit(unit), code);
    }
    const std::string taskFolder = dir.Str() + "task";
    const std::string backup = dir.Str() + "backup";
    std::filesystem::copy(taskFolder, backup, std::filesystem::copy_options::recursive);
    auto restore = [&] {
        task.CloseReportTables(task.Reports);  // nothing of this process may write to the files replaced
        std::filesystem::remove_all(taskFolder);
        std::filesystem::copy(backup, taskFolder, std::filesystem::copy_options::recursive);
    };
    int checks = 0, killAt = 0;
    TBatchRunHooks hooks;
    hooks.CheckCancel = [&] {
        if (++checks == killAt) ::raise(SIGKILL);
    };
    auto work = [&] {
        TUpdateUserinfos copy = list;
        RunBatchCodeChange(task, copy, hooks);
    };
    int finishedByRerun = 0;
    auto check = [&](const std::string& what) {
        SCOPED_TRACE(what);
        for (const char* dataset : {"main", "second"})
            for (const std::string& report : sample.Reports) {
                api::TRpDataset t;
                t.FileNameOverride = Folder(dataset) + "/" + report + ".Dbf";
                t.Open();
                t.SetTag(api::kMainIndexTag);
                qs::test::ExpectTagAgreesWithRecords(t, std::string(dataset) + "/" + report);
            }
        TUpdateUserinfos pending;
        if (LoadPendingList(task, pending)) {
            EXPECT_EQ(pending.Items.size(), list.Items.size());
            RunBatchCodeChange(task, pending, {});
            task.CloseDatasetTables();
            EXPECT_FALSE(LoadPendingList(task, pending));
            ++finishedByRerun;
        } else if (Read("main") == before) {
            EXPECT_EQ(Read("second"), before);  // killed before the list was kept: nothing changed
            return;
        }
        for (const char* dataset : {"main", "second"}) EXPECT_EQ(Read(dataset), expected) << dataset;
    };

    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(qs::test::RunChild(work, {}, false), 0);
    const auto took =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
    check("whole run");
    // Before each item and each dataset of an item.
    for (killAt = 1; killAt <= 3 * (1 + 2); killAt += 2) {
        restore();
        checks = 0;
        EXPECT_EQ(qs::test::RunChild(work, {}, false), -1) << killAt;
        check("killed at check " + std::to_string(killAt));
    }
    killAt = 0;
    std::mt19937 random(38);
    for (int round = 0; round < 8; ++round) {
        restore();
        const int status =
            qs::test::RunChild(work, std::chrono::microseconds(random() % (took.count() + 1)), true);
        EXPECT_TRUE(status == -1 || status == 0) << status;
        check("killed in round " + std::to_string(round));
    }
    EXPECT_GT(finishedByRerun, 0);
}

TEST_F(BatchCodeChangeTest, CodeFormulasAreChecked)
{
    const std::string notText = texts::kCodeFormulaNotText;
    struct TCase {
        std::string Condition, Code, Refusal;
        bool Compiles;
    };
    const std::vector<TCase> cases = {
        {"", "  ", notText, false},
        {"1+1", "\"A\"", texts::kConditionNotLogical, false},
        {"", "1+2", notText, false},
        {"", "\"A\"^", "", false},  // the compiler reports; the page stays
        {"left(id(),4)=\"3201\"", "\"9\"^id()", "", true},
        {"  ", "mid(id(),2,3)", "", true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Condition + " / " + c.Code);
        try {
            EXPECT_EQ(CheckCodeFormulas(task, c.Condition, c.Code), c.Compiles);
            EXPECT_EQ(c.Refusal, "");
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), c.Refusal);
        }
    }
}

TEST_F(BatchCodeChangeTest, FormulaProposalsFollowTheInformationTable)
{
    const std::vector<std::string> periods = PeriodsNewestFirst(task);
    ASSERT_EQ(periods, (std::vector<std::string>{sample.Periods[1], sample.Periods[0]}));
    const auto proposals = ProposeCodeChanges(task, periods, "left(id(),14)=\"32010000000001\"", "\"9\"^id()");
    // The information table's base units of the prefix, newest period first, each period in code order.
    std::vector<std::string> expected;
    for (const std::string& bbq : periods)
        for (const auto& [key, lines] : Read("main"))
            if (key.rfind("XXB " + bbq + "|32010000000001", 0) == 0) expected.push_back(key.substr(4));
    std::vector<std::string> got;
    for (const TCodeChangeProposal& p : proposals) {
        got.push_back(p.Bbq + "|" + p.SrcId + "|" + p.Btype);
        EXPECT_EQ(p.DestId, "9" + p.SrcId);
        EXPECT_TRUE(p.Checked);
    }
    EXPECT_EQ(got, expected);
    ASSERT_EQ(expected.size(), 6u);
    // No condition: every record of the chosen period, the summary unit too.
    EXPECT_EQ(ProposeCodeChanges(task, {sample.Periods[0]}, "", "id()").size(), 4u);
}

TEST_F(BatchCodeChangeTest, FormulaRunChangesTickedFreeCodesOfTheCurrentDataset)
{
    const TRows before = Read("main");
    const TRows secondBefore = Read("second");
    const std::string newer = sample.Periods[1], older = sample.Periods[0];
    auto proposals =
        ProposeCodeChanges(task, {newer, older}, "left(id(),14)=\"32010000000001\"", "\"9\"^id()");
    ASSERT_EQ(proposals.size(), 6u);
    proposals[0].DestId = Unit(2);  // taken in that period
    proposals[4].Checked = false;   // the older period's second unit stays

    qs::test::TRecordingProgress cancelled;
    cancelled.cancelled = true;
    EXPECT_THROW(RunCodeChangeProposals(task, proposals, cancelled), lib::ECancelException);
    task.CloseDatasetTables();
    EXPECT_EQ(Read("main"), before);

    qs::test::TRecordingProgress progress;
    EXPECT_EQ(RunCodeChangeProposals(task, proposals, progress), 4);
    task.CloseDatasetTables();
    TRows expected = before;
    for (const auto& [bbq, unit] :
         std::vector<std::pair<std::string, std::size_t>>{{newer, 2}, {newer, 3}, {older, 1}, {older, 3}})
        expected = qs::test::MovedRows(expected, Unit(unit), "9" + Unit(unit), bbq);
    EXPECT_EQ(Read("main"), expected);
    EXPECT_EQ(Read("second"), secondBefore);
    EXPECT_TRUE(progress.Logged("ERR:" + Unit(2) + "\t" + sample.Units[1].UserName + "已存在!"));
    // The unticked row is neither logged nor counted: its unit's line shows once, for the newer period.
    EXPECT_EQ(
        std::count(progress.log.begin(), progress.log.end(), "9" + Unit(2) + "\t" + sample.Units[2].UserName),
        1);
    EXPECT_EQ(progress.log.back(), "成功修改4户!");
    EXPECT_EQ(progress.hints, std::vector<std::string>{"正在修改报表户代码...."});
}

TEST_F(BatchCodeChangeTest, ABlankFormulaCodeChangesNothing)
{
    const TRows before = Read("main");
    auto proposals = ProposeCodeChanges(task, {sample.Periods[0]}, "id()=\"" + Unit(1) + "\"", "\"\"");
    ASSERT_EQ(proposals.size(), 1u);
    qs::test::TRecordingProgress progress;
    EXPECT_EQ(RunCodeChangeProposals(task, proposals, progress), 0);
    task.CloseDatasetTables();
    EXPECT_EQ(Read("main"), before);
    EXPECT_TRUE(progress.Logged("ERR:\t" + sample.Units[1].UserName + "新代码为空!"));
}

}  // namespace
}  // namespace qs::units
