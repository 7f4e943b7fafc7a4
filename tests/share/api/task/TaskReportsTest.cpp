/*
 * Tests how TTask keeps its reports. SplitReportLists moves the query list and the format
 * calculation report from Reports into AnalysisReports, and name lookup ignores case. Marking
 * visibility flags changed definitions, and WriteStream stores the report names that ReadStream
 * loads again. Every test starts from the same four reports built in SetUp.
 */
#include <gtest/gtest.h>

#include "lib/Stream.h"
#include "lib/StreamRecords.h"
#include "share/api/report/CalcRpf.h"
#include "share/api/task/Task.h"

namespace qs::api {
namespace {

// Builds a TcalcRpf owned as a TReport; the alias is the name plus a fixed suffix, so the captions
// CollectReports forms can be checked.
TOwned<TReport> MakeReport(TTask& task, const std::string& name, std::uint8_t kind)
{
    auto report = MakeOwned<TcalcRpf>(&task);
    report->Name = name;
    report->Alias = name + "简";
    report->Kind = kind;
    return AdoptOwned<TReport>(std::move(report));
}

class TaskReportsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        task.XxbName = "xxb";
        for (auto [name, kind] :
             {std::pair{"XXB", rkBasic}, {"LIST", rkQueryList}, {"B1", rkPlanar}, {"F", rkFormatCal}})
            task.Reports.push_back(TReportItem{name, MakeReport(task, name, kind)});
    }
    TTask task;
};

TEST_F(TaskReportsTest, SplitAndFind)
{
    task.SplitReportLists();
    ASSERT_EQ(task.Reports.size(), 2u);
    EXPECT_EQ(task.Reports[1].Name, "B1");
    ASSERT_EQ(task.AnalysisReports.size(), 2u);
    EXPECT_EQ(task.AnalysisReports[0].Name, "LIST");
    // FindReport matches regardless of case and also searches AnalysisReports.
    EXPECT_EQ(task.FindReport("list"), task.AnalysisReports[0].Object.get());
    EXPECT_TRUE(task.GetXxbReport()->IsXxb());
    EXPECT_FALSE(task.GetSecondReport()->IsXxb());
    // AddReport puts a view report into AnalysisReports, after the existing entries.
    task.AddReport(MakeReport(task, "NEW", rkView));
    EXPECT_EQ(task.AnalysisReports.back().Name, "NEW");
}

TEST_F(TaskReportsTest, VisibilityAndCollections)
{
    // Names match regardless of case; a report left out becomes invisible and is flagged
    // DefinitionChanged, which makes the task modified.
    task.MarkReportsVisible({"xxb", "f"});
    EXPECT_TRUE(task.Reports[0].Object->IsVisible);
    EXPECT_FALSE(task.Reports[1].Object->IsVisible);
    EXPECT_TRUE(task.Reports[1].Object->DefinitionChanged);
    EXPECT_FALSE(task.Reports[0].Object->DefinitionChanged);
    EXPECT_TRUE(task.IsModified());
    // The first argument is a bit set of report kinds; the second selects the caption form, where
    // 1|2 gives name and alias and 2 gives the alias alone.
    const auto basic = task.CollectReports((1 << rkBasic) | (1 << rkPlanar), 1 | 2);
    ASSERT_EQ(basic.size(), 2u);
    EXPECT_EQ(basic[1].first, "B1 B1简");
    EXPECT_EQ(task.CollectReports(1 << rkFormatCal, 2)[0].first, "F简");
}

TEST_F(TaskReportsTest, ModifiedByAnalysisSheets)
{
    task.SplitReportLists();
    EXPECT_FALSE(task.IsModified());
    TReport& sheet = *task.AnalysisReports[1].Object;  // a fixed analysis table keeps values in its definition
    sheet.Modified = 1;
    EXPECT_TRUE(task.IsModified());
    // Once UseSubstitute is set, the sheet's Modified flag no longer makes the task modified.
    sheet.UseSubstitute = 1;
    EXPECT_FALSE(task.IsModified());
}

TEST_F(TaskReportsTest, StoredNameList)
{
    // AuditNote_Sys, the substitute sheet and the report computed from another are left out of the
    // stored names, while the unopened CLOSED item is kept.
    task.Reports.push_back(TReportItem{"AuditNote_Sys", MakeReport(task, "AuditNote_Sys", rkBasic)});
    task.SplitReportLists();
    task.AnalysisReports[0].Object->UseSubstitute = 1;  // the sheet of a dynamic analysis
    task.AnalysisReports[1].Object->SourceReport = &*task.AnalysisReports[0].Object;  // a computed result
    task.AnalysisReports.push_back(TReportItem{"CLOSED"});                            // not opened: kept
    lib::TMemoryStream stream;
    task.WriteStream(stream);
    stream.SetPosition(0);
    TTask back;
    back.ReadStream(stream);
    std::vector<std::string> names;
    for (const TReportItem& item : back.Reports) names.push_back(item.Name);
    EXPECT_EQ(names, (std::vector<std::string>{"XXB", "B1", "CLOSED"}));
}

}  // namespace
}  // namespace qs::api
