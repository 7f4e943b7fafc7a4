/*
 * Checks report behaviour that depends on the owning TTask: file names built from the task file,
 * removal from the task's report lists, planar total and calculated cells, lookup of analysis
 * groups and source reports, and the structure hash sent through the package seam. Each test
 * builds a TTask by hand and fills its lists with TcalcRpf objects made by NewReport. Some results
 * also depend on task fields such as XxbName, CurrentDataset, BalanceMode or IsInPrintColorState,
 * so several tests change those fields between checks. The hash test installs a recording seam on
 * an App, so the fields the report feeds in can be compared as one string.
 */
#include "share/api/report/Report.h"

#include "platform/base/App.h"
#include "platform/base/Error.h"
#include "share/api/report/CalcRpf.h"
#include "share/api/report/Cell.h"
#include "share/api/report/DataCell.h"
#include "share/api/report/RpfGroup.h"
#include "share/api/seams/PackageSeam.h"
#include "share/api/task/Task.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include "lib/Stream.h"
#include "platform/base/Seam.h"

namespace qs::api {
namespace {

// Creates a TcalcRpf bound to the task and returns it as an owned TReport, ready to be pushed into
// Reports or AnalysisReports next to its key.
TOwned<TReport> NewReport(TTask* task, const std::string& name, std::uint8_t kind)
{
    auto report = MakeOwned<TcalcRpf>(task);
    report->Name = name;
    report->Kind = kind;
    return AdoptOwned<TReport>(std::move(report));
}

TEST(ReportTask, InformationReportFileNamesAndRemoval)
{
    test::TempDir dir;
    TTask task;
    task.FileName = (dir / "TASK.PRJ").string();
    task.XxbName = "xxb";
    // The task's XxbName is "xxb" while this report is named "XXB", so the IsXxb check below only
    // passes if the name match ignores case.
    task.Reports.push_back({"XXB", NewReport(&task, "XXB", rkBasic)});
    task.Reports.push_back({"B1", NewReport(&task, "B1", rkPlanar)});
    task.AnalysisReports.push_back({"A1", NewReport(&task, "A1", rkQueryList)});
    TReport* xxb = task.Reports[0].Object.get();
    TReport* b1 = task.Reports[1].Object.get();
    EXPECT_TRUE(xxb->IsXxb());
    EXPECT_EQ(xxb->GetTypeName(), "xxb");
    EXPECT_FALSE(b1->IsXxb());
    TcalcRpf unnamed(&task);
    task.XxbName.clear();
    EXPECT_FALSE(unnamed.IsXxb());  // no name on either side is no match
    task.XxbName = "xxb";
    // The expected path is dir.Str() followed directly by "_Reports/", then the report name and an
    // upper-case RPF extension.
    EXPECT_EQ(b1->GetFileName(), dir.Str() + "_Reports/B1.RPF");

    // The file is created first so that removing with true can be seen deleting it from disk.
    dir.WriteFile("_Reports/B1.RPF", "x");
    b1->DefinitionChanged = 1;
    // Passing true also deletes the report's file. The call hands back ownership, clears
    // DefinitionChanged and shrinks Reports from two entries to one.
    auto removed = b1->RemoveFromTask(true);
    ASSERT_EQ(removed.get(), b1);  // the caller owns it now
    EXPECT_EQ(b1->DefinitionChanged, 0);
    EXPECT_EQ(task.Reports.size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(dir / "_Reports/B1.RPF"));
    // Not in the task (any more): nothing happens.
    EXPECT_EQ(b1->RemoveFromTask(true), nullptr);
    // Analysis reports come out of their own list.
    auto a1 = task.AnalysisReports[0].Object->RemoveFromTask(false);
    // Passing false here still takes the report out of AnalysisReports, so the flag only controls
    // the file, not which list is searched.
    EXPECT_NE(a1, nullptr);
    EXPECT_TRUE(task.AnalysisReports.empty());
}

TEST(ReportTask, RelatedTaskWithoutRegistryEntry)
{
    App app;
    TTask task;
    // With no registry entry for the name, the related task's file name is empty and the open time
    // falls back to CreateTime.
    EXPECT_EQ(task.GetRelTaskFileName("none"), "");
    EXPECT_EQ(task.GetOpenTime(), task.CreateTime);
}

TEST(ReportTask, CalculatedAndTotalCells)
{
    TTask task;
    TcalcRpf report(&task);
    report.Kind = rkPlanar;
    // Three rows by two columns: row 0 holds text headers, row 1 is the data row and row 2 is the
    // candidate total row.
    report.SetGridSize(3, 2);
    for (int c = 0; c < 2; ++c) report.GetCell(0, c)->MainCell()->MakeTextCell("项目");
    TDataCell* amount = report.GetCell(1, 0)->MainCell()->GetDataCell();
    amount->DataType = dtN;
    // Auto-sum on the numeric column is what lets the empty text cell below it count as a planar
    // total; the dtC column beside it has no such flag.
    amount->SetAutoSum(true);
    report.GetCell(1, 1)->MainCell()->GetDataCell()->DataType = dtC;
    report.GetCell(2, 0)->MainCell()->MakeTextCell("");
    report.GetCell(2, 1)->MainCell()->MakeTextCell("");
    // Row 0 holds only text cells, so the first data row is 1.
    EXPECT_EQ(report.FirstDataRow(), 1);
    EXPECT_TRUE(report.GetCell(2, 0)->IsPlanarTotalCell());
    // The total cell reports the data cell directly above it as the source it sums.
    EXPECT_EQ(report.GetCell(2, 0)->GetTotalSourceCell(), report.GetCell(1, 0)->MainCell());
    EXPECT_FALSE(report.GetCell(2, 1)->IsPlanarTotalCell());  // a text column has no total
    EXPECT_FALSE(report.GetCell(0, 0)->IsPlanarTotalCell());
    report.GetCell(2, 0)->MainCell()->Text = "合计";  // no value the cell would accept
    EXPECT_FALSE(report.GetCell(2, 0)->IsPlanarTotalCell());
    // Even with empty text, a basic report has no planar totals; only the planar kind has them.
    report.Kind = rkBasic;
    report.GetCell(2, 0)->MainCell()->Text.clear();
    EXPECT_FALSE(report.GetCell(2, 0)->IsPlanarTotalCell());

    TMainCell* main = report.GetCell(1, 0)->MainCell();
    EXPECT_FALSE(main->IsCalculatedCell());
    // Once FormulaExp has entries, the cell counts as calculated and its brush style becomes 5.
    amount->FormulaExp = {"A1+1", "c1+1"};
    EXPECT_TRUE(main->IsCalculatedCell());
    EXPECT_EQ(main->GetBrushStyle(), 5);
    // Only the "main" dataset shows calculated cells; a name such as "Main_PH" turns the mark off.
    task.CurrentDataset = "Main_PH";
    EXPECT_FALSE(main->IsCalculatedCell());
    task.CurrentDataset = "main";
    task.BalanceMode = kBalanceBasicReports;  // magnitude-adjusted values are shown
    EXPECT_FALSE(main->IsCalculatedCell());
    task.BalanceMode = 0;
    // In print colour state the calculated mark is suppressed and the brush style drops to 0.
    task.IsInPrintColorState = true;
    EXPECT_FALSE(main->IsCalculatedCell());
    EXPECT_EQ(main->GetBrushStyle(), 0);
    report.Name = "R";
    // The full name joins the report name, "->" and the cell's sheet name, so row 1, column 0
    // gives A2.
    EXPECT_EQ(main->GetFullName(), "R->A2");
}

}  // namespace
}  // namespace qs::api

namespace qs::api {
namespace {

TEST(ReportTask, FilesNameTheReportAndCopiesAreWhole)
{
    test::TempDir dir;
    TTask task;
    task.FileName = (dir / "TASK.PRJ").string();
    TcalcRpf source(&task);
    source.Kind = rkPlanar;
    source.SetGridSize(2, 1);
    source.GetCell(0, 0)->MainCell()->MakeTextCell("标题");
    source.GetCell(1, 0)->MainCell()->GetDataCell();
    // Two distinct heights let the copy be checked for the exact second value, not just the count.
    source.RowHeights = {20, 44};
    source.DetailName = "明细";
    std::filesystem::create_directories(dir / "_Reports");
    // The file is saved under a lower-case name; loading it back names the report "PLAN", so the
    // name comes from the file name in upper case.
    source.SaveToFile((dir / "_Reports/plan.rpf").string());

    // Unnamed reports of a task that names no information report keep their kind through the stream.
    for (std::uint8_t kind : {rkBasic, rkPlanar}) {
        TcalcRpf probe(&task);
        probe.Kind = kind;
        probe.SetGridSize(2, 1);
        lib::TMemoryStream m;
        probe.SaveToStream(m);
        // The stream must be rewound before reading, or LoadFromStream would start at the end of
        // what was written.
        m.SetPosition(0);
        TcalcRpf back(&task);
        EXPECT_NO_THROW(back.LoadFromStream(m)) << int(kind);
        EXPECT_EQ(back.Kind, kind);
    }
    TcalcRpf read(&task);
    IReportView sheet;
    // A view is attached before loading, so the test can show that loading a file does not detach
    // the sheet.
    read.Window = &sheet;
    read.LoadFromFile((dir / "_Reports/plan.rpf").string());
    EXPECT_EQ(read.Name, "PLAN");
    EXPECT_EQ(read.Window, &sheet);  // the sheet showing it stays
    EXPECT_EQ(read.DetailName, "明细");

    TcalcRpf copy(&task);
    copy.Name = "COPY";
    // CopyFrom takes the kind, grid, cell text and row heights, but the target keeps its own name.
    copy.CopyFrom(source);
    EXPECT_EQ(copy.Name, "COPY");
    EXPECT_EQ(copy.Kind, rkPlanar);
    EXPECT_EQ(copy.RowCount, 2);
    EXPECT_EQ(copy.GetCell(0, 0)->MainCell()->Text, "标题");
    ASSERT_EQ(copy.RowHeights.size(), 2u);
    EXPECT_EQ(copy.RowHeights[1], source.RowHeights[1]);
}

}  // namespace
}  // namespace qs::api

namespace qs::api {
namespace {

TEST(ReportTask, AnalysisObjectsFindTheirGroupAndSource)
{
    TTask task;
    task.XxbName = "XXB";
    task.Reports.push_back({"XXB", NewReport(&task, "XXB", rkBasic)});
    auto group = std::make_unique<TRpfGroup>();
    group->Name = "月度分析";
    task.ReportGroups.push_back(std::move(group));
    TcalcRpf analysis(&task);
    analysis.Name = "A";
    // A format-calc report in a named group: its analysis object finds the group by name among
    // task.ReportGroups and takes the task's information report as its source.
    analysis.Kind = rkFormatCal;
    analysis.Groupname = "月度分析";
    auto object = TanalyseObj::Make<TanalyseObj>(&analysis);
    EXPECT_EQ(object->GetRpfGroup(), task.ReportGroups.back().get());
    EXPECT_EQ(object->GetSourceReport(), task.Reports[0].Object.get());
    // A group name that matches no entry in ReportGroups gives nullptr, not a default group.
    analysis.Groupname = "其他";
    EXPECT_EQ(object->GetRpfGroup(), nullptr);
    // An object made on the task itself has no report behind it, so both the group and the report
    // are nullptr.
    auto onTask = TanalyseObj::Make<TanalyseObj>(&task);
    EXPECT_EQ(onTask->GetRpfGroup(), nullptr);
    EXPECT_EQ(onTask->Report(), nullptr);
}

}  // namespace
}  // namespace qs::api

namespace qs::api {
namespace {

TEST(ReportTask, CellQueries)
{
    // A report with no task is enough for these cell queries.
    TcalcRpf report(nullptr);
    report.SetGridSize(3, 2);
    // Before any data cell is indexed, the maximum id is -1.
    EXPECT_EQ(report.GetMaxCellId(), -1);
    EXPECT_FALSE(report.HasRowsAfterDataRow());
    TDataCell* a = report.GetCell(1, 0)->MainCell()->GetDataCell();
    TDataCell* b = report.GetCell(1, 1)->MainCell()->GetDataCell();
    a->id = 7;
    b->id = 3;
    b->Indicator = std::make_unique<TZb>();
    // Ids and field names only become visible to the queries after IndexCells; the expectations
    // below depend on this call.
    report.IndexCells();
    EXPECT_EQ(report.GetMaxCellId(), 7);
    EXPECT_TRUE(report.HasRowsAfterDataRow());
    EXPECT_FALSE(report.HasGroupDefCells());
    EXPECT_EQ(report.FindCellByFieldName(a->GetDbFieldName()), a);
    EXPECT_EQ(report.FindCellByFieldName("NOSUCH"), nullptr);

    report.D2HZCodeCellName = "A2";
    // Key names are split on semicolons and commas, trimmed, and stripped of empty entries, with
    // D2HZCodeCellName placed first: "A2" then "B2", "C2", "D2".
    report.D2KeyCells = "B2; C2,,D2";
    EXPECT_EQ(report.GetKeyCellNames(), (std::vector<std::string>{"A2", "B2", "C2", "D2"}));
}

}  // namespace
}  // namespace qs::api

namespace qs::api {
namespace {

// Records what the report feeds, standing in for the package subsystem's digest.
class RecordingHash : public IReportStructureHash {
public:
    // Writes every field as "name:type:decimals:width;" and every value as "name=value;" into the
    // caller's string, so both order and content can be compared. Reset clears the log, and the
    // digest is a fixed string.
    explicit RecordingHash(std::string* log) : m_log(log) {}
    void Reset() override { m_log->clear(); }
    void AddField(const std::string& n, char t, int d, int w) override
    {
        *m_log += n + ":" + t + ":" + std::to_string(d) + ":" + std::to_string(w) + ";";
    }
    void AddValue(const std::string& n, const std::string& v) override { *m_log += n + "=" + v + ";"; }
    std::string GetDigest() override { return "digest"; }

private:
    std::string* m_log;
};

TEST(ReportTask, StructureHashFeedsFieldsAndNames)
{
    TTask task;
    task.XxbName = "XXB";
    task.UserNameCell = "B2";
    TcalcRpf report(&task);
    report.Name = "XXB";
    report.SetGridSize(1, 3);
    TDataCell* n = report.GetCell(0, 0)->MainCell()->GetDataCell();
    n->DataType = dtN;
    n->Width = 14;
    n->Decimals = 2;
    report.GetCell(0, 1)->MainCell()->GetDataCell()->DataType = dtD;
    report.GetCell(0, 2)->MainCell()->GetDataCell()->DataType = dtL;
    report.IndexCells();
    // Without an App holding a package seam, asking for the structure hash throws.
    EXPECT_THROW(report.GetStructureHash(), Exception);

    App app;
    std::string log;
    class Packages : public TAbsentPackageSeam {
    public:
        explicit Packages(std::string* log) : m_hash(log) {}
        IReportStructureHash& ReportStructureHash() override { return m_hash; }

    private:
        RecordingHash m_hash;
    };
    // The seam is installed on this App, so the report reaches the recording hash through it.
    InstallSeam<IPackageSeam>(app, std::make_unique<Packages>(&log));
    EXPECT_EQ(report.GetStructureHash(), "digest");
    // Fields arrive in cell order with their type letter, decimals and width; the date and logical
    // cells get widths 12 and 8 without being set. ShortName, ReportType ("xxb" for the
    // information report) and the task's usernamecell follow.
    EXPECT_EQ(log, "A1:N:2:14;B1:D:0:12;C1:L:0:8;ShortName=XXB;ReportType=xxb;usernamecell=B2;");
}

}  // namespace
}  // namespace qs::api
