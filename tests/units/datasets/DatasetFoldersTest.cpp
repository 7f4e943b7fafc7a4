/*
 * Exercises dataset folder handling: the dialog's name check, the listing and default naming of
 * datasets under the task's data path, and emptying or replacing a dataset folder so that it
 * survives a kill. EmptyDatasetTest fills "ds" with the current unit of both periods and adds a
 * file that is not a table. KillAndRecover runs the work in a child process and kills it either at
 * a chosen commit step, through TDatasetReplacement's step hook, or at a random moment. After each
 * kill, a listing of the data path runs the recovery. The dataset must then read as exactly its
 * old rows or its new ones.
 */
#include "units/datasets/DatasetFolders.h"

#include "tests/support/api/KillCheck.h"
#include "tests/support/api/units/DatasetFixture.h"
#include "units/datasets/ExportData.h"
#include "units/datasets/Texts.h"

#include "platform/xbase/Index.h"
#include "platform/xbase/Table.h"
#include "share/api/task/RegisterInfo.h"

#include <sys/wait.h>
#include <unistd.h>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <random>
#include <thread>

namespace qs::units::datasets::test {
namespace {

namespace stdfs = std::filesystem;

TEST(DatasetNames, TheNameDialogsRule)
{
    // The taken-name refusals come from this list, so the check needs no access to the data
    // folder.
    const std::vector<std::string> reserved = ReservedDatasetNames();
    const std::string bad = texts::kBadIdentifier;
    // The cases show that the typed name is trimmed before checking: " main_ss" is refused as
    // "main_ss", while "  Copy_2024 " is accepted. The taken-name message repeats the name in the
    // case it was typed.
    struct Case {
        std::string typed;
        std::string refusal;  // "" accepted
    } cases[] = {
        {"数据集1", ""},
        {"  Copy_2024 ", ""},
        {"_x", ""},
        {"1st", bad},
        {"-a", bad},
        {".hidden", bad},
        {"", bad},
        {"a/b", bad},
        {"a\\b", bad},
        {"a:b", bad},
        {"a*b", bad},
        {"a?b", bad},
        {"a\"b", bad},
        {"a<b", bad},
        {"a>b", bad},
        {"a|b", bad},
        {"a..b", bad},
        {"a\tb", bad},
        {"main", std::string("main") + texts::kNameTaken},
        {"Main_PH", std::string("Main_PH") + texts::kNameTaken},
        {" main_ss", std::string("main_ss") + texts::kNameTaken},
        {"mainx", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CheckInputDatasetName(c.typed, reserved), c.refusal) << "[" << c.typed << "]";
    EXPECT_EQ(bad, "必须输入有效的标志符！\r\n首字母不能为数字!\r\n不能包含以下字符/\\:*?\"<>|");
    // Reserved names match regardless of case but only as whole names, so "main_p" is not
    // reserved.
    for (const char* name : {"main", "MAIN", "Main_Ph", "main_SS"})
        EXPECT_TRUE(IsReservedDatasetName(name)) << name;
    for (const char* name : {"mainx", "国税", "main_p"}) EXPECT_FALSE(IsReservedDatasetName(name)) << name;
    // This folder-name check is separate from the dialog's check. It throws for parent references,
    // separators, leading-dot work names, empty names and control characters.
    for (const char* name : {"..", "../x", "a/b", ".x.new", "", "a\x01"})
        EXPECT_THROW(CheckDatasetFolderName(name), Exception) << name;
}

TEST_F(DatasetTest, ListsOfferUserDatasetsAndDefaultNamesTakeTheSmallestFreeNumber)
{
    const std::string data = task.GetDataPath();
    // Two reserved folders in mixed case, two user datasets, one same-unit dataset and a leftover
    // dot-prefixed work folder.
    for (const char* name : {"Main_ph", "MAIN_SS", "数据集1", "数据集3", "同户A", ".数据集9.new"})
        stdfs::create_directories(data + name);
    std::ofstream(data + "plain.txt") << "not a folder";
    std::ofstream(data + "同户A/Userinfo.ini") << "SameBBH=true\r\n";
    std::ofstream(data + "数据集3/Userinfo.ini") << "SameBBH=TRUE\r\n";

    // The listing leaves out reserved folders and plain files, and it deletes the leftover work
    // folder as a side effect.
    EXPECT_EQ(ListUserDatasets(data), (std::vector<std::string>{"同户A", "数据集1", "数据集3"}));
    EXPECT_FALSE(stdfs::exists(data + ".数据集9.new")) << "a left work folder goes";
    std::vector<std::string> all = ListAllDatasets(data);
    // The five folders that remain plus the fixture's "main" make 6; "plain.txt" is not counted.
    EXPECT_EQ(all.size(), 6u);
    std::vector<std::string> names = ListUserDatasets(data);
    KeepSameBbhDatasets(task, names);
    // The SameBBH value is compared case-sensitively, so "TRUE" in 数据集3 does not count.
    EXPECT_EQ(names, std::vector<std::string>{"同户A"}) << "only exactly \"true\" makes a same-unit dataset";
    names = ListUserDatasets(data);
    RemoveSameBbhDatasets(task, names);
    EXPECT_EQ(names, (std::vector<std::string>{"数据集1", "数据集3"}));

    // 数据集1 and 数据集3 exist, so 2 is the smallest free number. No same-unit default name is taken
    // yet, so that one gets 1.
    EXPECT_EQ(DefaultDatasetName(data, false), "数据集2");
    EXPECT_EQ(DefaultDatasetName(data, true), "同户数据集1");
    EXPECT_TRUE(DatasetExists(task, "MAIN"));
    EXPECT_TRUE(DatasetExists(task, "main_PH"));
}

// The current unit and its subordinates of the current period copied into the dataset.
void CopyMain(api::TTask& task, const std::string& name)
{
    lib::TIntList none;
    CopyDataset(task, none, name, ooOverwrite);
}

class EmptyDatasetTest : public DatasetTest {
protected:
    // The dataset is copied once from period 0 and then, with overwrite, from period 1, so "ds"
    // holds both periods. Moving back to period 0 leaves the fixture on its usual current record.
    EmptyDatasetTest()
    {
        CopyMain(task, "ds");
        PutOn(1, 0);
        CopyMain(task, "ds");
        PutOn(0, 0);
        std::ofstream(Folder("ds") + "/keep.bdf") << "balance";
    }
    // Each table of the dataset: its live records in record order and in the order of "MainIndex".
    void ExpectTagsAgree(const std::string& dataset)
    {
        for (const std::string& report : sample.Reports)
            qs::test::ExpectTagAgreesWithRecords(*OpenTable(dataset, report), dataset + "/" + report);
    }
    // Kills a replacement of the dataset's folder at random moments and at each step of its commit: after the
    // recovery that the next listing runs the dataset holds its old rows or its new ones, with tags that
    // agree with the records.
    void KillAndRecover(const std::string& dataset, const std::function<void()>& work)
    {
        const std::string folder = Folder(dataset);
        // Each round starts from a copy of the dataset as it is now.
        const std::string backup = dir.Str() + dataset + "-backup";
        stdfs::copy(folder, backup, stdfs::copy_options::recursive);
        auto restore = [&] {
            stdfs::remove_all(folder);
            stdfs::copy(backup, folder, stdfs::copy_options::recursive);
        };
        // One full run without a kill, timed, gives the upper bound for the random kill moments.
        // The old and new rows must differ, or a check could not tell which one survived.
        const TDatasetRows oldRows = ReadDataset(folder);
        const auto start = std::chrono::steady_clock::now();
        ASSERT_EQ(RunChild(work, {}, false), 0);
        const auto took =
            std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
        const TDatasetRows newRows = ReadDataset(folder);
        ASSERT_NE(oldRows, newRows);
        // The fixed seed makes the kill moments repeat from run to run.
        std::mt19937 random(35);
        int oldSeen = 0, newSeen = 0;
        auto check = [&](const std::string& what) {
            // The returned list is ignored; only the recovery pass the listing performs is wanted
            // here.
            ListUserDatasets(task.GetDataPath());  // recovers
            const TDatasetRows rows = ReadDataset(folder);
            const bool isOld = rows == oldRows, isNew = rows == newRows;
            EXPECT_TRUE(isOld || isNew) << what;
            (isOld ? oldSeen : newSeen)++;
            ExpectTagsAgree(dataset);
            for (const auto& entry : stdfs::directory_iterator(task.GetDataPath()))
                EXPECT_NE(entry.path().filename().string().front(), '.') << what << ": " << entry.path();
        };
        // The hook is set in the parent before the child starts and is cleared afterwards, so the
        // parent itself is never killed at a step. The test takes -1 as the status of a killed
        // child.
        for (int step = 0; step < 3; ++step) {
            restore();
            TDatasetReplacement::StepHook() = [step](int at) {
                if (at == step) ::raise(SIGKILL);
            };
            EXPECT_EQ(RunChild(work, {}, false), -1);
            TDatasetReplacement::StepHook() = nullptr;
            check("killed at commit step " + std::to_string(step));
        }
        for (int round = 0; round < 10; ++round) {
            restore();
            // The delay is drawn from 0 to 110% of the full run; for a run of 2000 µs the range is
            // 0..2200 µs. Some runs therefore finish and return 0.
            const int status =
                RunChild(work, std::chrono::microseconds(random() % (took.count() * 11 / 10 + 1)), true);
            EXPECT_TRUE(status == -1 || status == 0) << status;
            check("round " + std::to_string(round));
        }
        // Across the 13 kills, both outcomes must have occurred at least once.
        EXPECT_GT(oldSeen, 0);
        EXPECT_GT(newSeen, 0);
        std::printf("kills: %d left the old dataset, %d the new one\n", oldSeen, newSeen);
    }
};

TEST_F(EmptyDatasetTest, EmptiesEveryTableKeepsOtherFilesAndReopensTheCurrentTables)
{
    ASSERT_FALSE(ReadDataset(Folder("ds")).empty());
    // EmptyDataset must recognise "DS" as the current dataset, which it shows by calling each
    // callback exactly once.
    task.SetCurrentDataset("DS");  // current under another spelling
    int closed = 0, reopened = 0;
    EXPECT_TRUE(EmptyDataset(task, "ds", {[&] { ++closed; }, [&] { ++reopened; }}));
    EXPECT_TRUE(ReadDataset(Folder("ds")).empty());
    EXPECT_TRUE(stdfs::exists(Folder("ds") + "/keep.bdf"));
    EXPECT_TRUE(stdfs::exists(Folder("ds") + "/Userinfo.ini"));
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(reopened, 1);
    // The report tables work on the new files: a record written through them is read back by the reader.
    api::TRpDataset* xxb = task.GetXxbReport()->MainTable.get();
    ASSERT_TRUE(xxb->Active());
    // ReadDataset keys rows as "period|code|0", which is the key counted below.
    api::AppendKeyRecord(xxb->Table(), "2024----", "NEW", "0", "新", "");
    ASSERT_EQ(xxb->Table()->Flush(), 0);
    EXPECT_EQ(ReadDataset(Folder("ds"))["XXB"].count("2024----|NEW|0"), 1u);
    ExpectTagsAgree("ds");
    // The main dataset was not touched.
    EXPECT_FALSE(ReadDataset(Folder("main"))["XXB"].empty());
}

TEST_F(EmptyDatasetTest, ATableAnotherProgramHoldsStopsTheEmptyingBeforeAnythingIsDeleted)
{
    const TDatasetRows before = ReadDataset(Folder("ds"));
    const std::string held = Folder("ds") + "/B2.Dbf";
    qs::test::TTableHeldElsewhere holder(held);
    ASSERT_TRUE(holder.Holding());
    std::string message;
    try {
        EmptyDataset(task, "ds");
    } catch (const Exception& e) {
        message = e.what();
    }
    holder.Stop();
    // The message is made of a fixed prefix, the held table's path and a fixed suffix.
    EXPECT_EQ(message, std::string("无法删除:") + held + "可能其他程序正在使用!");
    EXPECT_EQ(ReadDataset(Folder("ds")), before) << "not one table was emptied";
    // Once the other holder stops, the same call succeeds.
    EXPECT_TRUE(EmptyDataset(task, "ds"));
    EXPECT_TRUE(ReadDataset(Folder("ds")).empty());
}

TEST_F(EmptyDatasetTest, AKilledEmptyingLeavesTheOldDatasetOrTheEmptyOne)
{
    KillAndRecover("ds", [&] { EmptyDataset(task, "ds"); });
}

TEST_F(EmptyDatasetTest, AKilledOption3CopyLeavesTheOldDatasetOrTheNewOne)
{
    // The target holds both periods and a unit of its own; the copy of one unit replaces all of it.
    AddRecord("ds", "XXB", "2024----", "OWN", "0", "自有", "320100000000001");
    KillAndRecover("ds", [&] { CopyDataset(task, selected, "ds", ooReplace); });
}

}  // namespace
}  // namespace qs::units::datasets::test
