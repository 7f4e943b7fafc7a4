// The task and report text files (version 3.0) written from one small fixed task and compared whole with
// reference files checked line by line by hand; and the rules that the fixed task does not reach.
#include "share/api/task/TaskText.h"

#include "../report/GridFixture.h"
#include "lib/AuditItem.h"
#include "lib/StrUtil.h"
#include "lib/Stream.h"
#include "platform/base/App.h"
#include "platform/base/Seam.h"
#include "platform/encoding/Gbk.h"
#include "share/api/report/ReportText.h"
#include "share/api/seams/PackageSeam.h"
#include "share/api/task/RegisterInfo.h"
#include "share/api/task/RelTaskList.h"
#include "share/api/task/TaskOption.h"
#include "tests/support/Golden.h"

#include <gtest/gtest.h>

namespace qs::api {
namespace {

// Fixed digests in place of the package subsystem's.
class FixedDigests : public TAbsentPackageSeam {
    // ReportHash ignores every field and value it is fed and always returns "RPTHASH", so each
    // report head gets the same digest whatever the layout; the reference files then change only
    // when the written text changes.
    class ReportHash : public IReportStructureHash {
    public:
        void Reset() override {}
        void AddField(const std::string&, char, int, int) override {}
        void AddValue(const std::string&, const std::string&) override {}
        std::string GetDigest() override { return "RPTHASH"; }
    };
    // TaskHash likewise discards each report it is given and always returns "TASKHASH" as the task
    // digest.
    class TaskHash : public ITaskStructureHash {
    public:
        void Reset() override {}
        void AddReport(const std::string&, const std::string&, const std::string&) override {}
        std::string GetDigest() override { return "TASKHASH"; }
    };

public:
    // Both accessors return references to members of this seam, so the hashes live exactly as long
    // as the installed seam.
    IReportStructureHash& ReportStructureHash() override { return m_report; }
    ITaskStructureHash& TaskStructureHash() override { return m_task; }

private:
    ReportHash m_report;
    TaskHash m_task;
};

class TaskTextTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The seam goes into m_app before anything is written; FailuresReachTheCallerOfTheWriter
        // shows that the writers throw when no digest seam is present.
        InstallSeam<IPackageSeam>(m_app, std::make_unique<FixedDigests>());
        task.Name = "T1";
        task.Caption = "测试任务";
        task.Version = 2.1;
        task.BbqType = 1;
        task.XxbName = "XXB";
        task.UserNameCell = "A1";
        task.TaskTag = "SD01";
        task.UseridIsIdc = true;
        // The literals are split after each "\x02" because a C++ hex escape takes every following
        // hex digit: "\x02DM" would read as the byte 0x2D followed by "M".
        task.UseridFormat = {
            "12\x02"
            "单位\x02"
            "DM",
            "x\x02"
            "校验"};
        task.RegInfo->Guid = "{GUID}";
        task.RegInfo->MinorVersion = "{MINOR}";
        task.CalcItems.push_back({"zb1", 1, "XXB->A1", "C\x01x", "g1"});
        // The caption holds a ';', so the reference file also fixes how a separator inside a field
        // is written.
        task.RelTasks->Add("{REL}", "rel", "相关;任务", "{RELMAJOR}");
        // One value carries markup and the other has leading and trailing blanks; the reference
        // file pins how both come out.
        task.CustomProps = {"name=extra;Value=<EXTRA>kept</EXTRA>", "name=note;Value= hello "};

        TReport& xxb = test::AddTaskReport(task, "XXB", rkBasic, 1, dtC);
        xxb.DetailName = "信息表";
        xxb.GetCell(0, 0)->MainCell()->GetDataCell()->id = 1;

        // R1: a title over two columns, a text cell and a numeric cell with a formula.
        TReport& r1 = test::AddTaskReport(task, "R1", rkBasic, 2, dtN);
        // The grid is 2 rows by 2 columns; the merge joins row 0 across columns 0 and 1 so the
        // title spans both.
        r1.SetGridSize(2, 2);
        test::Merge(r1, 0, 0, 0, 1);
        r1.GetCell(0, 0)->MainCell()->MakeTextCell("标题");
        r1.GetCell(1, 0)->MainCell()->MakeTextCell("收入");
        TDataCell& income = *r1.GetCell(1, 1)->MainCell()->GetDataCell();
        income.DataType = dtN;
        income.Width = 14;
        income.Decimals = 2;
        income.id = 5;
        income.AllowNull = 1;
        income.FormulaExp = {"XXB->A1*2", "N\x01y"};
        r1.GetCell(1, 1)->MainCell()->Font.Style = lib::fsBold;
        r1.GetCell(1, 1)->MainCell()->Borders[3] = {255, 1, 0};
        r1.ColWidths = {80, 100};
        r1.RowHeights = {30, 20};
        // IndexCells is called only after the grid, merge and cells are in place, so the index
        // covers the finished layout.
        r1.IndexCells();
        auto audit = std::make_unique<lib::TAuditItem>();
        audit->Zz = "B2>=0";
        audit->Note = "收入 不能为负";
        audit->AuditTag = "SH00000001";
        r1.AuditItems.Add(std::move(audit));
    }

    static std::string Written(const std::string& gbk) { return gbk; }

    TTask task;

private:
    App m_app;
};

// Builds paths such as QS_TEST_DATA_DIR + "/text3/R1.JLX".
std::string DataFile(const std::string& name) { return std::string(QS_TEST_DATA_DIR) + "/text3/" + name; }

TEST_F(TaskTextTest, TaskFileIsWrittenAsChecked)
{
    lib::TMemoryStream stream;
    TTaskSave().SaveToStream(stream, task);
    test::CompareWithGolden(stream.Bytes(), DataFile("Task.TSK"));
}

TEST_F(TaskTextTest, ReportFilesAreWrittenAsChecked)
{
    // Each report is written into its own fresh stream, and SCOPED_TRACE names the report whose
    // output differs.
    for (const char* name : {"XXB", "R1"}) {
        SCOPED_TRACE(name);
        lib::TMemoryStream stream;
        TRpSave().SaveToStream(stream, *task.FindReport(name));
        test::CompareWithGolden(stream.Bytes(), DataFile(std::string(name) + ".JLX"));
    }
}

TEST_F(TaskTextTest, FailuresReachTheCallerOfTheWriter)
{
    // A second App that has no package seam installed; the writers are expected to throw rather
    // than leave a partial file unnoticed.
    App bare;  // no digest: the head cannot be written
    lib::TMemoryStream stream;
    EXPECT_THROW(TTaskSave().SaveToStream(stream, task), Exception);
    EXPECT_THROW(TRpSave().SaveToStream(stream, *task.FindReport("R1")), Exception);
}

// A variable-length table writes its summary filter also when it has none; an audit item's detail lines
// keep the order they were given in, not the order of their labels.
TEST_F(TaskTextTest, PlanarFilterLineAndAuditDetailOrder)
{
    TReport& p1 = test::AddTaskReport(task, "P1", rkPlanar, 1, dtN);
    auto audit = std::make_unique<lib::TAuditItem>();
    audit->Zz = "A1>=0";
    audit->AuditTag = "SH00000002";
    audit->InfoDetail.WriteString("本期", "A1");
    audit->InfoDetail.WriteString("上期", "@-1A1");
    audit->InfoDetail.WriteString("Alpha", "A1*2");
    p1.AuditItems.Add(std::move(audit));
    lib::TMemoryStream stream;
    TRpSave().SaveToStream(stream, p1);
    // The writer emits GBK bytes; they are converted to UTF-8 before the split on "\r\n" so that
    // the Chinese literals below can match.
    const std::vector<std::string> lines = lib::SplitStr(enc::GbkToUtf8(stream.Bytes()), "\r\n");
    // Returns the first line that starts with head, or an empty string when no line does.
    const auto line = [&](const std::string& head) {
        for (const std::string& l : lines)
            if (l.starts_with(head)) return l;
        return std::string();
    };
    // No filter was set on P1, yet the line is still written, with both parts empty.
    EXPECT_EQ(line("PlanarGatherFilter="), "PlanarGatherFilter=\"zzexp=;hzexp=\"");
    const std::string item = line("<item ");
    // Insertion order was 本期, 上期, Alpha, and the written order is the same; sorted labels would
    // put Alpha first.
    EXPECT_NE(item.find(" infodetail=\"本期=A1;上期=@-1A1;Alpha=A1*2\""), std::string::npos) << item;

    // The stored line of the item reads back in the same order.
    lib::TAuditItem copy;
    // "b=1;a=2" reads back unchanged, with b still ahead of a.
    copy.InfoDetail.SetText("b=1;a=2");
    EXPECT_EQ(copy.InfoDetail.GetText(), "b=1;a=2");
}

TEST(ReportText, TypeAndZoomNames)
{
    // Code 7 is not in the table; 9 is expected to yield an empty name.
    const std::pair<int, const char*> types[] = {
        {0, "basic"},           {1, "planar"},      {2, "RPType_FormatCal"},
        {3, "RPType_Cal"},      {4, "xxb"},         {5, "RpType_QueryList"},
        {6, "RpType_HoriList"}, {8, "RpType_View"}, {9, ""}};
    for (const auto& [code, name] : types) EXPECT_STREQ(ReportTypeNameOfCode(code), name) << code;
    EXPECT_STREQ(ZoomIndexName(0), "自适应");
    EXPECT_STREQ(ZoomIndexName(9), "400%");
}

}  // namespace
}  // namespace qs::api
