// The lines of the result window built from the failures of the sample task's audits (comparisons with
// their sides, cells without a comparison, batch items, value ranges, the rows of a list report), the
// choice of showing formulas, the failed rows' keys, and the result files.
#include "audit/AuditResults.h"

#include "formula/Install.h"
#include "lib/FileUtils.h"
#include "lib/Md5.h"
#include "lib/SysConfig.h"
#include "platform/base/App.h"
#include "platform/base/Seam.h"
#include "platform/encoding/Gbk.h"
#include "scripts/sampletask/SampleBuild.h"
#include "scripts/sampletask/SampleTask.h"
#include "share/api/report/DataCell.h"
#include "share/api/task/Task.h"
#include "share/api/task/TaskOption.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/TempDir.h"
#include "tests/support/api/SampleTaskFixture.h"

#include <gtest/gtest.h>

#include <fstream>

namespace qs::audit {
namespace {

// FirstKey gives the first key as added, even a blank " ". JoinKeys leaves blank and empty keys
// out. Reset empties the list, after which FirstKey is "".
TEST(PlanarAuditAllResults, KeysOfTheFailedRows)
{
    struct Case {
        std::vector<std::string> keys;
        const char *first, *joined;
    };
    const Case cases[] = {
        {{}, "", ""},
        {{"水泥", "钢材"}, "水泥", "水泥;钢材"},
        {{" ", "钢材", "", "木材"}, " ", "钢材;木材"},  // blank keys are left out of the joined text
    };
    for (const Case& c : cases) {
        TPlanarAuditAllResultList list;
        int recNo = 1;
        // Row numbers start at 1 and rise with each key.
        for (const std::string& key : c.keys) list.Add(recNo++, key);
        EXPECT_EQ(list.FirstKey(), c.first);
        EXPECT_EQ(list.JoinKeys(";"), c.joined);
        list.Reset();
        EXPECT_EQ(list.Count(), 0);
        EXPECT_EQ(list.FirstKey(), "");
    }
}

TEST(CheckResultItems, LinesKeepNonBlankDetailsAndAnswerNothingOutside)
{
    TCheckResultItemList list;
    // A detail of spaces only is stored as "", and RowNo keeps the given value.
    list.Add("B1", "a", "  ", 3, "B1>0");
    list.Add("B2", "b", "x=1", -1, "");
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.GetItem(0)->Detail, "");
    EXPECT_EQ(list.GetItem(0)->RowNo, 3);
    EXPECT_EQ(list.GetItem(1)->Detail, "x=1");
    // Indexes outside 0..Count()-1, including -1, give nullptr rather than an item.
    EXPECT_EQ(list.GetItem(-1), nullptr);
    EXPECT_EQ(list.GetItem(2), nullptr);
    EXPECT_EQ(list.Texts(), (std::vector<std::string>{"a", "b"}));
    list.Clear();
    EXPECT_EQ(list.GetItem(0), nullptr);
}

class ResultLines : public ::testing::Test {
protected:
    void SetUp() override
    {
        ui = &test::InstallScriptedUi();
        formula::Install(app);
        sample = test::LoadSampleTask(task, dir.Str() + "sample");
        ASSERT_TRUE(test::PutSampleTaskOn(task, sample, 1, 1));
        task.AuditLevelScope.reset();
        // Only level 1 is set, so the audits run level-1 items alone.
        task.AuditLevelScope.set(1);
    }
    api::TReport& Report(const std::string& name) { return *task.FindReport(name); }
    void Set(const std::string& report, const std::string& cell, const std::string& value)
    {
        Report(report).FindDataCell(cell)->Value = value;
    }
    // The lines of the report's audit as it stands.
    TCheckResultItemList Lines(const std::string& name, const TAuditInfoMgr& info = {})
    {
        TCheckResultItemList lines;
        BuildResultLines(Report(name), Seam<api::IAuditSeam>().AuditReportItems(task, Report(name), 0), info,
                         lines);
        return lines;
    }

    App app;
    test::ScriptedUi* ui = nullptr;
    test::TempDir dir;
    sample::TSampleTask sample;
    api::TTask task;
};

TEST_F(ResultLines, ComparisonsCellsBatchItemsAndRanges)
{
    // B2 = -5 and B1 = -1 make the six failures listed below fail together.
    Set("B1", "B2", "-5");
    Set("B1", "B1", "-1");
    TCheckResultItemList lines = Lines("B1");
    // B3=B1-B2, B1>=0, the batch line's B1 and B2, the sum, and the income's range.
    ASSERT_EQ(lines.Count(), 6);
    const TCheckResultItem& sides = *lines.GetItem(0);
    EXPECT_EQ(sides.Text, "▲B1：利润总额应等于营业收入减营业成本 审核公式:B3=B1-B2");
    EXPECT_EQ(sides.Info, "B1(" + Report("B1").GetTitle(2) + ")：利润总额应等于营业收入减营业成本");
    EXPECT_EQ(sides.Formula, "B3=B1-B2");
    EXPECT_EQ(sides.Tag, "SH00000101");
    EXPECT_EQ(sides.RowNo, 1);
    // Cells lists the left side's cells, then "/", then the right side's cells joined by ";".
    EXPECT_EQ(sides.Cells, "B1->B3/B1->B1;B1->B2");
    EXPECT_TRUE(sides.Detail.starts_with("公式左边：")) << sides.Detail;
    EXPECT_NE(sides.Detail.find("\r\n公式右边："), std::string::npos) << sides.Detail;
    EXPECT_NE(sides.Detail.find("\r\n左右差额："), std::string::npos) << sides.Detail;
    EXPECT_EQ(sides.Note, "如果您的数据核实后为实际数据，请在此处说明未通过审核的原因");

    // An item of a batch line keeps its note under the tag and the digest of its own formula.
    const TCheckResultItem& batch = *lines.GetItem(3);
    EXPECT_TRUE(batch.Expanded);
    EXPECT_EQ(batch.Formula, "B2>=0");
    // The digest is the MD5 hex of the item's own formula "B2>=0".
    EXPECT_EQ(batch.Tag, "SH00000104." + lib::MD5DigestToStr(lib::MD5String("B2>=0")));
    EXPECT_NE(batch.Tag, lines.GetItem(2)->Tag);

    // The range check reads no cells, whatever line came before it.
    const TCheckResultItem& range = *lines.GetItem(5);
    EXPECT_EQ(range.RowNo, -1);
    EXPECT_EQ(range.Tag, "CHECKRANGE");
    EXPECT_EQ(range.Detail, "相关指标：");
    EXPECT_EQ(range.Cells, "");
    EXPECT_EQ(range.Text, "▲B1：表元的值超过取值范围! 审核公式:B1->B1>=0");
}

TEST_F(ResultLines, AFormulaWithoutAComparisonNamesTheCellsItRead)
{
    // An empty B2 fails the not-null check: tag SH00000000, RowNo 0, and a detail naming the cell
    // with its DetailName and empty value.
    Set("B1", "B2", "");
    const TCheckResultItemList lines = Lines("B1");
    ASSERT_GE(lines.Count(), 1);
    const TCheckResultItem& notNull = *lines.GetItem(0);
    EXPECT_EQ(notNull.Tag, "SH00000000");
    EXPECT_EQ(notNull.RowNo, 0);
    const api::TDataCell& cost = *Report("B1").FindDataCell("B2");
    EXPECT_EQ(notNull.Detail, "相关指标：B1->B2(" + cost.DetailName + ")=;");
    // The trailing "/" with nothing after it: the check has no right side.
    EXPECT_EQ(notNull.Cells, "B1->B2/");
}

TEST_F(ResultLines, FormulasFollowTheTaskOptionsAndTheNotNullCheckNamesItself)
{
    Set("B1", "B2", "");
    struct Case {
        bool inList, inDetail;
        const char *notNullText, *comparisonText;
        bool memoFormula;
    };
    const Case cases[] = {
        {true, true, "▲B1：至少有一个非空表元为空! 审核公式:检查非空表元!",
         "▲B1：利润总额应等于营业收入减营业成本 审核公式:B3=B1-B2", true},
        {false, true, "▲B1：至少有一个非空表元为空!检查非空表元!", "▲B1：利润总额应等于营业收入减营业成本",
         true},
        {true, false, "▲B1：至少有一个非空表元为空! 审核公式:检查非空表元!",
         "▲B1：利润总额应等于营业收入减营业成本 审核公式:B3=B1-B2", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.inList) + std::to_string(c.inDetail));
        // IsShowAuditExpInList decides whether the formula is added to Text with its label. When
        // it is off, the not-null text still ends in its check name, with no separator.
        // IsShowAuditExpInDetail decides whether the memo opens with the formula block.
        task.Option->IsShowAuditExpInList = c.inList;
        task.Option->IsShowAuditExpInDetail = c.inDetail;
        TAuditInfoMgr info;
        // The rule is read from the task options at this point, so it must be set after the
        // options of this case.
        info.SetRule(TaskFormulaRule(task));
        const TCheckResultItemList lines = Lines("B1", info);
        ASSERT_GE(lines.Count(), 2);
        EXPECT_EQ(lines.GetItem(0)->Text, c.notNullText);
        EXPECT_EQ(lines.GetItem(1)->Text, c.comparisonText);
        const std::string memo = DetailMemoText(*lines.GetItem(0), info);
        EXPECT_EQ(memo.starts_with("审核公式：\r\n  检查非空表元!\r\n"), c.memoFormula) << memo;
        // The tips and the details are in the memo in every case, whatever the options.
        EXPECT_NE(memo.find("审核提示：\r\n  " + lines.GetItem(0)->Info + "\r\n详细信息：\r\n相关指标："),
                  std::string::npos)
            << memo;
    }
}

TEST_F(ResultLines, AListReportFailingOnItsRowsGetsOneLineWithTheFirstKey)
{
    api::TReport& p1 = Report("P1");
    struct Case {
        std::vector<std::string> keys;
        const char *text, *detail;
    };
    const Case cases[] = {
        {{"水泥", "钢材"},
         "P1至少有一行变长表数据没有通过审核!(水泥)",
         " 审核不通过的行的关键字值如下：\r\n水泥"},
        {{}, "P1至少有一行变长表数据没有通过审核!", " 审核不通过的行的关键字值如下：\r\n"},
    };
    for (const Case& c : cases) {
        api::TReportAudit audit;
        // A list report with failed codes gives one line with RowNo -1 and no formula. The first
        // row key is added in parentheses, and with no keys the parentheses are left out.
        audit.FailedCodes = "1";
        audit.FailedRowKeys = c.keys;
        TCheckResultItemList lines;
        BuildResultLines(p1, audit, {}, lines);
        ASSERT_EQ(lines.Count(), 1);
        EXPECT_EQ(lines.GetItem(0)->Text, c.text);
        EXPECT_EQ(lines.GetItem(0)->RowNo, -1);
        EXPECT_EQ(lines.GetItem(0)->Formula, "");
        EXPECT_EQ(lines.GetItem(0)->Detail, c.detail);
    }
    // A failing row listed item by item keeps the row's key for its note.
    sample::AddAudit(p1, "B2<22", "数量过大").AuditTag = "SH00000401";
    // Clearing the compiled audits makes the newly added item compile before the rows are audited.
    p1.CompiledAudits.Clear();
    // With true the rows are audited item by item, and the failing line carries the failing row's
    // key as its PlanarKey.
    const api::TReportAudit rows = Seam<api::IAuditSeam>().AuditPlanarRows(task, p1, true);
    TCheckResultItemList lines;
    BuildResultLines(p1, rows, {}, lines);
    ASSERT_EQ(lines.Count(), 1);
    EXPECT_EQ(lines.GetItem(0)->Text, "▲P1：数量过大 审核公式:B2<22");
    EXPECT_EQ(lines.GetItem(0)->PlanarKey, "水泥");
}

TEST_F(ResultLines, ResultFilesAreNamedByTaskAndPeriodAndAppendOrReplace)
{
    lib::SysConfig().WriteString("AuditFileDir", dir.Str() + "results");
    // Names come from the AuditFileDir setting, a prefix for one unit or for many, the task
    // caption and the period's caption.
    const std::string one = AuditResultFileName(task, false), many = AuditResultFileName(task, true);
    const std::string period = task.BbqToCaption(task.CurrentBbq);
    EXPECT_EQ(one, dir.Str() + "results/审核结果" + task.Caption + period + ".txt");
    EXPECT_EQ(many, dir.Str() + "results/多户审核结果" + task.Caption + period + ".txt");

    const std::string file = dir.Str() + "r.txt";
    SaveResultLines(file, {"▲B1：一", "▲B2：二"}, false);
    // Each line is written in GBK and followed by "\r\n".
    EXPECT_EQ(lib::LoadFileToStr(file), enc::Utf8ToGbk("▲B1：一\r\n▲B2：二\r\n"));
    SaveResultLines(file, {"三"}, true);
    EXPECT_EQ(lib::LoadFileToStr(file), enc::Utf8ToGbk("▲B1：一\r\n▲B2：二\r\n三\r\n"));
    SaveResultLines(file, {"四"}, false);  // without appending the file is replaced
    EXPECT_EQ(lib::LoadFileToStr(file), enc::Utf8ToGbk("四\r\n"));
    std::ofstream(file, std::ios::binary) << "old";  // a last line without its line break
    // Appending to a file whose last line has no break adds "\r\n" before the new lines.
    SaveResultLines(file, {"五"}, true);
    EXPECT_EQ(lib::LoadFileToStr(file), enc::Utf8ToGbk("old\r\n五\r\n"));
}

}  // namespace
}  // namespace qs::audit
