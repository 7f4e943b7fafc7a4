// Deleting, renaming and replacing a dataset while another program has one of its tables open: every path
// refuses naming the table and leaves every file as it was; once the other program has let go it goes
// through. Within one program a dataset that a view reads is refused too, and what the program keeps open
// on its own account does not stop a delete.
#include "tests/support/api/units/SameUnitToolFixture.h"

#include "units/datasets/DatasetFolders.h"
#include "units/datasets/ExportData.h"
#include "units/sameunit/SameBbhCalc.h"
#include "units/sameunit/SameBbhTool.h"

#include "platform/base/Error.h"
#include "platform/fs/Path.h"
#include "share/api/report/KeepCurrentTable.h"
#include "share/api/task/SameBBHDataSetMgr.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>

namespace qs::units::sameunit::test {
namespace {

namespace stdfs = std::filesystem;

// Every file below the folder with the size and a hash of its bytes, by path relative to it.
std::map<std::string, std::string> TreeBytes(const std::string& folder)
{
    std::map<std::string, std::string> files;
    for (const auto& entry : stdfs::recursive_directory_iterator(folder))
        if (entry.is_regular_file()) {
            std::ifstream in(entry.path(), std::ios::binary);
            const std::string bytes{std::istreambuf_iterator<char>(in), {}};
            files[stdfs::relative(entry.path(), folder).string()] =
                std::to_string(bytes.size()) + ":" + std::to_string(std::hash<std::string>{}(bytes));
        }
    return files;
}

class TablesInUseTest : public SameUnitToolTest {
protected:
    // "main" current again, and "ds" a dataset of its own (the current unit copied).
    void OrdinaryDataset()
    {
        task.SetCurrentDataset("main");
        PutOn(0, 0);
        datasets::CopyDataset(task, selected, "ds", datasets::ooOverwrite);
        PutOn(0, 0);
    }
    std::string Message(const std::function<void()>& run)
    {
        try {
            run();
        } catch (const std::exception& e) {
            return e.what();
        }
        return {};
    }
};

TEST_F(TablesInUseTest, EveryPathThatDeletesOrReplacesADatasetRefusesATableAnotherProgramHolds)
{
    TSameBbhOption option;
    std::unique_ptr<TsamebbhrpfFactory> tool;
    struct Case {
        std::string what;
        std::function<std::string()> prepare;  // the table the other program holds
        std::function<void()> run;
        std::function<bool()> done;  // what the path did once it was let through
    } cases[] = {
        {"deleting a dataset",
         [&] {
             OrdinaryDataset();
             return Folder("ds") + "/B2.Dbf";
         },
         [&] { datasets::DeleteDataset(task, "ds"); }, [&] { return !datasets::DatasetExists(task, "ds"); }},
        {"renaming a dataset",
         [&] {
             OrdinaryDataset();
             return Folder("ds") + "/XXB.Dbf";
         },
         [&] { datasets::RenameDataset(task, "ds", "ds2"); },
         [&] { return datasets::DatasetExists(task, "ds2") && !datasets::DatasetExists(task, "ds"); }},
        {"emptying a dataset",
         [&] {
             OrdinaryDataset();
             return Folder("ds") + "/B1.Dbf";
         },
         [&] { datasets::EmptyDataset(task, "ds"); },
         [&] { return datasets::test::ReadDataset(Folder("ds")).empty(); }},
        {"replacing a dataset by a copy (option 3)",
         [&] {
             OrdinaryDataset();
             AddRecord("ds", "XXB", sample.Periods[0], "OWN", "0", "自有");
             return Folder("ds") + "/XXB.Dbf";
         },
         [&] { datasets::CopyDataset(task, selected, "ds", datasets::ooReplace); },
         [&] {
             return !datasets::test::ReadDataset(Folder("ds"))["XXB"].contains(
                 datasets::test::RowKey(sample.Periods[0], "OWN", "0"));
         }},
        {"the same-unit information table imported from a search",
         [&] {
             task.SetCurrentDataset("main");
             option.Periods = {sample.Periods[0], sample.Periods[1]};
             return Folder("同户1") + "/XXB.Dbf";
         },
         [&] {
             TSameBbhCalcFactory factory(task, option, nullptr);
             factory.LoadPeriods();
             factory.Find();
             factory.ImportResults("同户1");
         },
         [&] { return true; }},
        {"the adjustment tool deleting the marked units",
         [&] {
             task.SetCurrentDataset("同户1");
             task.LoadBbqList();
             tool = std::make_unique<TsamebbhrpfFactory>(MakeList({Row(1), Row(2)}));
             tool->Build(progress);
             return Folder("同户1") + "/XXB.Dbf";
         },
         [&] { EXPECT_EQ(tool->DeleteMarkedUnits(progress).Units, 2); },
         [&] { return !datasets::test::ReadDataset(Folder("同户1"))["XXB"].contains(Key(1, 1)); }},
        // The rows the delete took from the tool's table come back from the list.
        {"the adjustment tool's table made anew",
         [&] { return fs::Resolve(tool->Report().GetDataTableFileName()); },
         [&] { tool->RebuildTable(progress); }, [&] { return ToolRows().count(Row(1).Code + ":True") == 1; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string held = c.prepare();
        const auto before = TreeBytes(task.Folder());
        ASSERT_TRUE(before.contains(stdfs::relative(held, task.Folder()).string())) << held;
        {
            qs::test::TTableHeldElsewhere other(held);
            ASSERT_TRUE(other.Holding());
            EXPECT_EQ(Message(c.run), std::string("无法删除:") + held + "可能其他程序正在使用!");
            EXPECT_EQ(TreeBytes(task.Folder()), before) << "not a file changed";
        }
        EXPECT_EQ(Message(c.run), "");
        EXPECT_TRUE(c.done());
    }
}

TEST_F(TablesInUseTest, ADatasetAViewReadsIsInUseAndCannotBeDeleted)
{
    datasets::CreateDatasetTables(task, "国税");
    datasets::CreateDatasetTables(task, "ds");
    struct Case {
        std::string current;
        std::vector<std::string> inUse, free;
    } cases[] = {
        // The same-unit dataset's other reports are read from its linked dataset.
        {"同户1", {"同户1", "MAIN", "main"}, {"ds", "国税"}},
        {"ds", {"DS"}, {"main", "同户1", "国税"}},
        // Beside a tax-authority dataset the main dataset's tables are open.
        {"国税", {"国税", "main"}, {"ds", "同户1"}},
    };
    for (const Case& c : cases) {
        task.SetCurrentDataset(c.current);
        for (const std::string& name : c.inUse) {
            EXPECT_TRUE(datasets::DatasetInUse(task, name)) << c.current << ": " << name;
            EXPECT_EQ(Message([&] { datasets::DeleteDataset(task, name); }), name + "正在使用无法删除!")
                << c.current << ": " << name;
            EXPECT_TRUE(datasets::DatasetExists(task, name)) << c.current << ": " << name;
        }
        for (const std::string& name : c.free)
            EXPECT_FALSE(datasets::DatasetInUse(task, name)) << c.current << ": " << name;
    }
}

TEST_F(TablesInUseTest, TablesTheProgramKeepsOpenOnItsOwnAccountDoNotStopADelete)
{
    task.SetCurrentDataset("main");
    datasets::CreateDatasetTables(task, "ds");
    // The information table of the same-unit dataset, and a report's table of "ds" read by a formula.
    task.SameBbhDatasets->Rebuild();
    ASSERT_EQ(task.SameBbhDatasets->GroupCount(), 1);
    {
        api::TKeepCurrentTable keep(*task.GetXxbReport());
        ASSERT_NE(task.GetXxbReport()->GetDataset("ds", true), nullptr);
    }
    EXPECT_EQ(Message([&] { datasets::DeleteDataset(task, "同户1"); }), "");
    EXPECT_EQ(Message([&] { datasets::DeleteDataset(task, "ds"); }), "");
    EXPECT_FALSE(datasets::DatasetExists(task, "同户1"));
    EXPECT_FALSE(datasets::DatasetExists(task, "ds"));
    for (const auto& entry : stdfs::directory_iterator(task.GetDataPath()))
        EXPECT_NE(entry.path().filename().string().front(), '.') << entry.path();
}

}  // namespace
}  // namespace qs::units::sameunit::test
