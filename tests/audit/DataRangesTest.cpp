// The value-range selection of a task's "_resource\datarange.txt" (the option line read only as a property
// text), the range check of an audit by mode and level scope, and the condition of the search for
// values out of range, over the sample task whose B1->B1 must not be negative.
#include "audit/AuditNotes.h"
#include "audit/DataRanges.h"

#include "formula/Install.h"
#include "lib/FileUtils.h"
#include "platform/base/App.h"
#include "platform/base/Seam.h"
#include "platform/encoding/Gbk.h"
#include "scripts/sampletask/SampleTask.h"
#include "share/api/report/DataCell.h"
#include "share/api/task/Task.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/TempDir.h"
#include "tests/support/api/SampleTaskFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace qs::audit {
namespace {

TEST(DataRangeSelect, TheFileGivesTheModeAndTheSelectedIndicators)
{
    struct Case {
        const char* text;
        int mode;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {"zbdatarangecheck=2\r\n", 2, {}},
        {"B1->B1\r\nB1->B2\r\n", 0, {"B1->B1", "B1->B2"}},
        {"zbdatarangecheck=1;other=3\r\nB1->B1", 1, {"B1->B1"}},
        {"zbdatarangecheck=abc\r\nB1->B1", 0, {"B1->B1"}},
        {"zbdatarangecheck\r\nB1->B1", 0, {"zbdatarangecheck", "B1->B1"}},  // no property text: a name
        {"Zbdatarangecheck = 2\n\nB2->B1\n", 2, {"B2->B1"}},
    };
    for (const Case& c : cases) {
        TDataRangeSelect selection;
        selection.Parse(c.text);
        EXPECT_EQ(selection.Mode, c.mode) << c.text;
        EXPECT_EQ(selection.Names, c.names) << c.text;
        EXPECT_FALSE(selection.IsSelected("B3->B1")) << c.text;  // a file exists: only its names
        const bool listed = std::find(c.names.begin(), c.names.end(), "B1->B1") != c.names.end();
        EXPECT_EQ(selection.IsSelected("b1->b1"), listed) << c.text;  // letter case ignored
    }
    // Without a file every indicator counts as selected; written, the file reads back the same.
    TDataRangeSelect none;
    EXPECT_TRUE(none.IsSelected("B3->B1"));
    test::TempDir dir;
    const std::string file = dir.Str() + "_resource/datarange.txt";
    none.Mode = 2;
    none.SetSelection({"B1->B1", "指标->B2"}, file);
    EXPECT_EQ(lib::LoadFileToStr(file), enc::Utf8ToGbk("zbdatarangecheck=2\r\nB1->B1\r\n指标->B2\r\n"));
    TDataRangeSelect back;
    back.Parse(enc::GbkToUtf8(lib::LoadFileToStr(file)));
    EXPECT_EQ(back.Mode, 2);
    EXPECT_EQ(back.Names, none.Names);
}

class DataRanges : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::InstallScriptedUi();
        formula::Install(app);
        InstallSeam<api::IAuditSeam>(app, std::make_unique<TAuditNotesSeam>());
        sample = test::LoadSampleTask(task, dir.Str() + "sample");
        ASSERT_TRUE(test::PutSampleTaskOn(task, sample, 1, 1));
    }
    static void Write(const std::string& file, const std::string& text)
    {
        std::filesystem::create_directories(std::filesystem::path(file).parent_path());
        std::ofstream(file, std::ios::binary) << text;
    }

    App app;
    test::TempDir dir;
    sample::TSampleTask sample;
    api::TTask task;
};

TEST_F(DataRanges, TheSelectionFollowsTheTaskThatIsOpen)
{
    Write(DataRangeFile(task), "zbdatarangecheck=2\r\n");
    EXPECT_EQ(GetDataRangeSelect(task).Mode, 2);
    EXPECT_FALSE(GetDataRangeSelect(task).IsSelected("B1->B1"));
    api::TTask other;
    test::LoadSampleTask(other, dir.Str() + "other");
    Write(DataRangeFile(other), "zbdatarangecheck=1\r\nB1->B1\r\n");
    EXPECT_EQ(GetDataRangeSelect(other).Mode, 1);
    EXPECT_TRUE(GetDataRangeSelect(other).IsSelected("B1->B1"));
    EXPECT_EQ(GetDataRangeSelect(task).Mode, 2);  // back to the first task: its own file again
}

// Asked for by every unit and row an audit checks: the file is found and read once for the task.
TEST_F(DataRanges, TheRangeFileIsReadOncePerTaskOverAnAuditOf100Units)
{
    task.FindReport("B1")->FindDataCell("B1")->Value = "-1";
    task.AuditLevelScope.set(1);
    Write(DataRangeFile(task), "zbdatarangecheck=1\r\nB1->B1\r\n");
    const TDataRangeFileCounts before = DataRangeFileCounts();
    int failures = 0;
    for (std::size_t unit = 0; unit < 100; ++unit) {
        ASSERT_TRUE(test::PutSampleTaskOn(task, sample, unit % sample.Units.size(), 1));
        task.FindReport("B1")->FindDataCell("B1")->Value = "-1";
        for (const char* report : {"B1", "B2"})
            for (const api::TAuditFailure& failure :
                 Seam<api::IAuditSeam>().AuditReportItems(task, *task.FindReport(report), 0).Items)
                failures += failure.Code == "CHECKRANGE";
    }
    EXPECT_EQ(failures, 100);  // the range check ran, by the file's mode, for every unit
    const TDataRangeFileCounts after = DataRangeFileCounts();
    EXPECT_EQ(after.Resolves - before.Resolves, 1);
    EXPECT_EQ(after.Reads - before.Reads, 1);
}

// A file written by the selection dialog or replaced on disk is read again, without looking the path up.
TEST_F(DataRanges, AChangedRangeFileIsReadAgain)
{
    const std::string file = DataRangeFile(task);
    Write(file, "zbdatarangecheck=1\r\nB1->B1\r\n");
    EXPECT_EQ(GetDataRangeSelect(task).Mode, 1);
    TDataRangeSelect written;  // as the dialog writes it
    written.Mode = 2;
    written.SetSelection({"B2->B4"}, file);
    EXPECT_EQ(GetDataRangeSelect(task).Mode, 2);
    EXPECT_TRUE(GetDataRangeSelect(task).IsSelected("B2->B4"));
    EXPECT_FALSE(GetDataRangeSelect(task).IsSelected("B1->B1"));
    // Replaced by another program: a new file renamed over it, of the same size.
    Write(file + ".new", "zbdatarangecheck=0\r\nB2->B5\r\n");
    std::filesystem::rename(file + ".new", file);
    EXPECT_EQ(GetDataRangeSelect(task).Mode, 0);
    EXPECT_TRUE(GetDataRangeSelect(task).IsSelected("B2->B5"));
    // Gone: every indicator counts again, as with no file.
    std::filesystem::remove(file);
    EXPECT_TRUE(GetDataRangeSelect(task).NoFile);
    EXPECT_EQ(DataRangeFileCounts().Resolves, 1);
    EXPECT_EQ(DataRangeFileCounts().Reads, 3);
}

TEST_F(DataRanges, TheRangeCheckRunsByModeAndAuditScope)
{
    task.FindReport("B1")->FindDataCell("B1")->Value = "-1";  // out of its range
    struct Case {
        int mode;
        std::vector<int> levels;
        const char* mark;  // of the range line, "" when the check does not run
    };
    const Case cases[] = {
        {0, {1, 2, 3, 4, 5}, ""}, {1, {1, 2, 3, 4, 5}, "▲"}, {1, {0}, ""},
        {1, {0, 1}, "▲"},         {2, {1, 2, 3, 4, 5}, ""},  {2, {0}, "●"},
        {2, {0, 1, 2}, "●"},
    };
    for (const Case& c : cases) {
        GetDataRangeSelect(task).Mode = c.mode;
        task.AuditLevelScope.reset();
        for (int level : c.levels) task.AuditLevelScope.set(static_cast<std::size_t>(level));
        const api::TReportAudit audit =
            Seam<api::IAuditSeam>().AuditReportItems(task, *task.FindReport("B1"), 0);
        std::string mark;
        for (const api::TAuditFailure& failure : audit.Items)
            if (failure.Code == "CHECKRANGE") {
                mark = failure.Mark;
                EXPECT_EQ(failure.Message, "表元的值超过取值范围!");
                EXPECT_EQ(failure.Formula, "B1->B1>=0");
                EXPECT_FALSE(failure.HasSides);
            }
        EXPECT_EQ(mark, c.mark) << c.mode << " " << c.levels.size();
    }
}

TEST_F(DataRanges, TheSearchConditionTakesTheSelectedRanges)
{
    TDataRangeSelect selection;  // no file: every range
    EXPECT_EQ(BuildValueRangeCondition(task, selection), "(!(B1->B1>=0))");
    selection.Parse("zbdatarangecheck=1\r\nb1->b1\r\n");
    EXPECT_EQ(BuildValueRangeCondition(task, selection), "(!(B1->B1>=0))");
    selection.Parse("zbdatarangecheck=1\r\n");  // a file with no indicator: an empty condition
    EXPECT_EQ(BuildValueRangeCondition(task, selection), "");
    task.FindReport("B2")->FindDataCell("B4")->dataRange = "@<=100";
    selection.Parse("B1->B1\r\nB2->B4");
    EXPECT_EQ(BuildValueRangeCondition(task, selection), "(!(B1->B1>=0))|(!(B2->B4<=100))");
}

}  // namespace
}  // namespace qs::audit
