// Which running copy shows another task's data, what a new copy is given, and the units offered for adding
// subordinates under the current one.
#include "shell/OtherTasks.h"

#include "formula/Install.h"
#include "lib/OptionText.h"
#include "platform/base/App.h"
#include "share/api/task/RegisterInfo.h"
#include "share/api/task/Task.h"
#include "shell/StartUp.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/TempDir.h"
#include "tests/support/api/SampleTaskFixture.h"

#include <map>

#include <gtest/gtest.h>

namespace qs::shell {
namespace {

TEST(OtherTasks, TheCopyWithTheTaskWinsElseTheLastFreeOne)
{
    const std::string file = "/t/Other.QVF/TASK.PRJ";
    struct Case {
        const char* name;
        std::map<std::int32_t, std::string> open;  // what each copy answers to "activetask"
        std::int32_t chosen;
        std::vector<std::int32_t> asked;
    };
    const Case cases[] = {
        {"task open in the second copy", {{11, ""}, {12, file}, {13, ""}}, 12, {11, 12}},
        {"letter case ignored", {{11, "/t/other.qvf/task.prj"}}, 11, {11}},
        {"last free copy", {{11, ""}, {12, "/t/A.QVF/TASK.PRJ"}, {13, ""}}, 13, {11, 12, 13}},
        {"no copy can take it", {{11, "/t/A.QVF/TASK.PRJ"}}, 0, {11}},
        {"no copies", {}, 0, {}},
    };
    for (const Case& c : cases) {
        std::vector<std::int32_t> copies, asked;
        for (const auto& [handle, task] : c.open) copies.push_back(handle);
        const std::int32_t chosen = ChooseTaskCopy(
            copies,
            [&](std::int32_t handle) {
                asked.push_back(handle);
                return c.open.at(handle);
            },
            file);
        EXPECT_EQ(chosen, c.chosen) << c.name;
        EXPECT_EQ(asked, c.asked) << c.name;
    }
}

class OtherTasksOnSample : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::InstallScriptedUi();
        formula::Install(app);
        sample = test::LoadSampleTask(task, Folder());
        task.RegInfo->UserId = "REG001";
        task.RegInfo->UserName = "登记单位";
        task.CurrentBbq = sample.Periods[0];
    }
    std::string Folder() const { return dir.Str() + "Sample.QVF"; }
    void On(std::size_t unit, const std::string& upid)
    {
        task.CurrentUserid = sample.Units[unit].UserId;
        task.CurrentBtype = sample.Units[unit].Btype;
        task.CurrentUpid = upid;
    }

    App app;
    test::TempDir dir;
    sample::TSampleTask sample;
    api::TTask task;
};

TEST_F(OtherTasksOnSample, ANewCopyGetsTheFolderAndTheRequestAsSeparateArguments)
{
    // The unit name holds blanks and quotes: nothing of it may split or end an argument.
    const std::string request = OtherTaskRequest(sample.Periods[1], "32 \"0\" 1", "0");
    const std::vector<std::string> args = NewCopyArguments("/opt/q/quillstack", task.FileName, request);
    ASSERT_EQ(args.size(), 3u);
    EXPECT_EQ(args[0], "/opt/q/quillstack");
    EXPECT_EQ(args[2], request);
    // The new copy reads them back as its start-up request.
    const TAppParam param = ParseCommandLine({args[1], args[2]}).Param;
    EXPECT_FALSE(param.FileName.empty()) << args[1];
    EXPECT_EQ(param.Bbq, sample.Periods[1]);
    EXPECT_EQ(param.Bbh, "32 \"0\" 1");
    EXPECT_EQ(param.Btype, "0");
    EXPECT_EQ(lib::ReadOption(request, "fn"), "");  // the folder travels as the first argument
}

TEST_F(OtherTasksOnSample, SubordinatesAreOfferedUnderTheCurrentSummaryUnitOrItsUpperUnit)
{
    const sample::TSampleUnit& summary = sample.Units[0];
    struct Case {
        const char* name;
        std::size_t unit;
        std::string upid;
        std::string period;
        std::string offered;
    };
    const Case cases[] = {
        {"a summary unit is current", 0, "", sample.Periods[0], summary.UserId},
        {"a base unit: its upper unit", 1, summary.UserId, sample.Periods[0], summary.UserId},
        {"an upper unit without a record", 1, "NOSUCH", sample.Periods[0], "REG001"},
        {"a period without the unit", 0, "", "2099----", "REG001"},
    };
    for (const Case& c : cases) {
        On(c.unit, c.upid);
        task.CurrentBbq = c.period;
        EXPECT_EQ(SubordinateUpperUnit(task).Userid, c.offered) << c.name;
    }
    task.CurrentBbq = sample.Periods[0];
    On(1, summary.UserId);
    const std::vector<TSubordinateItem> items = SubordinateItems(SubordinateUpperUnit(task));
    ASSERT_EQ(items.size(), 2u);
    const std::string caption = summary.UserName + "（" + summary.UserId + "）";
    EXPECT_EQ(items[0].Caption, "增加“" + caption + "“的下级汇总报表");
    EXPECT_EQ(items[0].Btype, "9");
    EXPECT_EQ(items[1].Caption, "增加“" + caption + "”的下级报表");
    EXPECT_EQ(items[1].Btype, "0");
    EXPECT_EQ(items[1].Upid, summary.UserId);
}

TEST_F(OtherTasksOnSample, TheSubordinateMenuNeedsTheTaskSwitchAndASummaryUnit)
{
    for (const bool allowed : {false, true})
        for (const std::size_t unit : {0u, 1u}) {
            task.AllowInputSubNodeData = allowed;
            On(unit, "");
            EXPECT_EQ(SubordinateMenuEnabled(task), allowed && unit == 0) << allowed << unit;
        }
}

}  // namespace
}  // namespace qs::shell
