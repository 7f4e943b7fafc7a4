// The report property dialog's rules over the sample task: the pages a report shows, what is loaded and
// stored back (in order, stopping at the first invalid condition), the colour schemes, the choices of the
// code display levels, the total-codes moves, and the code-group properties rebuilt from the group files.
#include "workbook/rules/ReportProps.h"

#include "formula/Install.h"
#include "platform/base/App.h"
#include "scripts/sampletask/SampleTask.h"
#include "share/api/report/Cell.h"
#include "share/api/report/DataCell.h"
#include "share/api/storage/Code.h"
#include "share/api/task/Task.h"
#include "tests/support/TempDir.h"
#include "tests/support/api/SampleTaskFixture.h"
#include "workbook/rules/CodeGroups.h"
#include "workbook/rules/PropTexts.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace qs::workbook {
namespace {

class SampleProps : public ::testing::Test {
protected:
    void SetUp() override
    {
        // formula::Install runs before the task opens, and app is declared before task, so it
        // outlives the task.
        formula::Install(app);
        task = test::OpenSampleTask(dir.Str() + "sample", sample, 1, 1);
    }
    api::TReport& Report(const std::string& name) { return *task->FindReport(name); }

    App app;
    test::TempDir dir;
    sample::TSampleTask sample;
    std::unique_ptr<api::TTask> task;
};

// The same report B2 is given several kinds in turn. PropertyPagesOf follows Kind except for XXB,
// which as a basic report gets an extra Xxb page that B1 does not.
TEST_F(SampleProps, PagesFollowTheKindOfReport)
{
    using P = TRpPropPage;
    struct Case {
        std::string report;
        int kind;
        std::vector<P> pages;
    };
    const std::vector<Case> cases = {
        {"XXB", api::rkBasic, {P::Basic, P::Xxb}},
        {"B1", api::rkBasic, {P::Basic}},
        {"P1", api::rkPlanar, {P::Basic, P::Planar}},
        {"B2", api::rkQueryList, {P::Basic, P::QueryList}},
        {"B2", api::rkHoriList, {P::Basic, P::HoriList}},
        {"B2", api::rkFormatCal, {P::Basic, P::Analysis}},
        {"B2", api::rkFloatFormatCal, {P::Basic, P::Analysis}},
        {"B2", api::rkView, {P::Basic}},
    };
    for (const Case& c : cases) {
        api::TReport& r = Report(c.report);
        r.Kind = static_cast<std::uint8_t>(c.kind);
        EXPECT_EQ(PropertyPagesOf(r), c.pages) << c.report << " " << c.kind;
    }
    // Five summary modes are offered when true is passed and three otherwise; GatherModeChoice and
    // GatherModeExplanation index the same list of modes.
    EXPECT_EQ(GatherModesOffered(true), 5);
    EXPECT_EQ(GatherModesOffered(false), 3);
    EXPECT_STREQ(GatherModeChoice(3), "按顶级子代码汇总");
    EXPECT_STREQ(GatherModeExplanation(1), "罗列下级单位本表中的全部数据行");
}

TEST_F(SampleProps, LoadedStatesOfTheSwitches)
{
    struct Case {
        std::string report;
        int kind;
        bool autoSumEnabled;
        bool adjustEnabled;
        bool subTotalVisible;
        std::string kindText;
    };
    const std::vector<Case> cases = {
        {"XXB", api::rkBasic, false, true, false, "基本表"},
        {"B1", api::rkBasic, true, true, false, "基本表"},
        {"P1", api::rkPlanar, true, true, true, "变长表"},
        {"B2", api::rkFormatCal, false, true, false, ""},
        {"B2", api::rkQueryList, false, false, false, ""},
    };
    // Kind is changed in place before each load, so the switch states come from the kind and not
    // from the report's stored kind.
    for (const Case& c : cases) {
        api::TReport& r = Report(c.report);
        r.Kind = static_cast<std::uint8_t>(c.kind);
        const TRpPropValues v = LoadReportProps(r);
        EXPECT_EQ(v.AutoSumEnabled, c.autoSumEnabled) << c.report << c.kind;
        EXPECT_EQ(v.NeedAdjustEnabled, c.adjustEnabled) << c.report << c.kind;
        EXPECT_EQ(v.SubTotalVisible, c.subTotalVisible) << c.report << c.kind;
        EXPECT_EQ(v.KindText, c.kindText) << c.report << c.kind;
    }
    const TRpPropValues xxb = LoadReportProps(Report("XXB"));
    EXPECT_EQ(xxb.UnitNameGroupCaption, "单位名称表元");
    EXPECT_EQ(xxb.UnitNameHint, "    用来显示单位名称，用户必须填写。");
    EXPECT_EQ(xxb.UnitNameCell, "B1");
    // The head label shows the rounding-balance head cell's text only when it holds "元".
    api::TReport& b1 = Report("B1");
    b1.AdjustDatahead = "A1";
    EXPECT_EQ(LoadReportProps(b1).HeadLabel, "");
    b1.GetCell(0, 0)->MainCell()->Text = "单位：元";
    EXPECT_EQ(LoadReportProps(b1).HeadLabel, "单位：元");
}

TEST_F(SampleProps, ApplyingStopsAtTheFirstInvalidCondition)
{
    api::TReport& b1 = Report("B1");
    // The values start from a load and are then edited, as the dialog would do before applying.
    TRpPropValues v = LoadReportProps(b1);
    v.Alias = "简";
    v.DetailName = "详细";
    v.NoPrintZero = true;
    v.NeedAdjust = true;
    v.ColorRow = true;
    v.Colors.NumColor = 0x123456;
    v.Colors.FixCellMode = 1;

    struct Case {
        std::string condition;
        std::string error;
        std::string stored;
    };
    const std::vector<Case> cases = {
        {"XXB->B3+1", "显示条件定义非法!", "old"},
        {"((", "显示条件定义非法!", "old"},
        {" XXB->B3>10 ", "", "XXB->B3>10"},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        // dispcondition and Alias are reset before each case, so what is checked afterwards was
        // written by this apply alone.
        b1.dispcondition = "old";
        b1.Alias.clear();
        v.DispCondition = c.condition;
        // A condition that is not logical, or one that does not parse, returns the error and
        // leaves "old" in place. A valid condition is stored with its surrounding spaces trimmed,
        // and an empty one clears it.
        EXPECT_EQ(ApplyReportProps(b1, v), c.error) << c.condition;
        EXPECT_EQ(b1.dispcondition, c.stored) << c.condition;
        // The steps before the condition are stored either way.
        EXPECT_EQ(b1.Alias, "简") << c.condition;
        EXPECT_EQ(b1.DetailName, "详细");
        EXPECT_EQ(b1.PrintZero, 0);
        EXPECT_EQ(b1.NeedAdjust, 1);
        EXPECT_EQ(b1.ColorRow, 1);
        // The single number colour is written into the colour plan for both the dtI and the dtN
        // data types.
        EXPECT_EQ(b1.ColorPlan[api::dtI], 0x123456);
        EXPECT_EQ(b1.ColorPlan[api::dtN], 0x123456);
        EXPECT_EQ(b1.FixCellMode, 1);
        EXPECT_EQ(b1.FixCellDefaultColor, 0);
    }

    // A kind whose adjustment box is disabled stores false; its summary box likewise.
    api::TReport& b2 = Report("B2");
    b2.Kind = api::rkHoriList;
    b2.NeedAdjust = 1;
    b2.IsAutoSum = 1;
    TRpPropValues h = LoadReportProps(b2);
    h.NeedAdjust = true;
    h.AutoSum = true;
    EXPECT_EQ(ApplyReportProps(b2, h), "");
    // Rounding adjustment and summing are disabled for a horizontal list, so both are stored as 0
    // even though the edited values ask for them.
    EXPECT_EQ(b2.NeedAdjust, 0);
    EXPECT_EQ(b2.IsAutoSum, 0);

    // A query list's row condition must be logical.
    b2.Kind = api::rkQueryList;
    TRpPropValues q = LoadReportProps(b2);
    q.RowHeight = 33;
    q.RowCondition = "XXB->B3+1";
    EXPECT_EQ(ApplyReportProps(b2, q), kRowConditionNotLogical);
    // The failed row-condition check stops the apply before the row height is stored.
    EXPECT_NE(b2.Planar_DataRowHeight, 33);
    q.RowCondition = "XXB->B3>1";
    EXPECT_EQ(ApplyReportProps(b2, q), "");
    EXPECT_EQ(b2.Planar_DataRowHeight, 33);
    EXPECT_EQ(b2.RowDisplayexp.Zz, "XXB->B3>1");
    // Only the first character of Hz is checked, and it must be "L".
    EXPECT_EQ(b2.RowDisplayexp.Hz.substr(0, 1), "L");
}

TEST_F(SampleProps, VariableLengthSettingsAreStored)
{
    api::TReport& p1 = Report("P1");
    p1.IsAutoSum = 1;
    TRpPropValues v = LoadReportProps(p1);
    // P1 has no code cell, so the code-only switches below end up stored as 0.
    EXPECT_FALSE(v.HasCodeCell);
    v.AutoSum = true;
    v.GatherType = 2;
    v.SubHJ = true;  // disabled without a code cell
    v.AddCode = true;
    v.CopyData = true;
    v.RowHeight = 40;
    v.SubTotal = true;
    v.DispOption = {1, "", 2};
    v.Specialcodelist = {"01"};
    EXPECT_EQ(ApplyReportProps(p1, v), "");
    EXPECT_EQ(p1.D2GatherType, 2);
    EXPECT_EQ(p1.D2SubHJ, 0);
    // AddCode is stored as 0 just as SubHJ is, while CopyData is stored.
    EXPECT_EQ(p1.AutoAddCode, 0);
    EXPECT_EQ(p1.AutoCopyPrior, 1);
    EXPECT_EQ(p1.Planar_DataRowHeight, 40);
    EXPECT_EQ(p1.hzneedxiaoji, 1);
    // DispOption is {mode, text, level}: mode 1 and level 2 are stored.
    EXPECT_EQ(p1.CodeDispOption.Mode, 1);
    EXPECT_EQ(p1.CodeDispOption.Level, 2);
    EXPECT_EQ(p1.Specialcodelist, std::vector<std::string>{"01"});
    // Without summing the summary mode stays.
    v.AutoSum = false;
    v.GatherType = 1;
    EXPECT_EQ(ApplyReportProps(p1, v), "");
    EXPECT_EQ(p1.D2GatherType, 2);
}

TEST(ColorPlanRules, SchemesSetTheDataColours)
{
    struct Case {
        int mode;
        std::int32_t chr, num, logic, date;
    };
    const std::vector<Case> cases = {
        {0, 0xFFFFFF, 0xFFFF00, 0x99FF80, 0xE4FFBF},
        {1, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF},
        {2, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF},
        {3, 1, 2, 3, 4},  // custom keeps the colours
    };
    for (const Case& c : cases) {
        // Fields in order: char 1, number 2, logic 3, date 4, fixed 5, then the scheme mode.
        TColorPlanEdit edit{1, 2, 3, 4, 5, static_cast<std::uint8_t>(c.mode), 0};
        // Schemes 0..2 overwrite the four data colours and scheme 3 keeps them. The fixed-cell
        // colour 5 survives every scheme.
        ApplyDataScheme(edit);
        EXPECT_EQ(edit.CharCell, c.chr) << c.mode;
        EXPECT_EQ(edit.NumColor, c.num) << c.mode;
        EXPECT_EQ(edit.LogicCell, c.logic) << c.mode;
        EXPECT_EQ(edit.DateCell, c.date) << c.mode;
        EXPECT_EQ(edit.FixCell, 5) << c.mode;
    }
}

TEST(CodeLevelRules, ChoicesLevelsAndLeaves)
{
    EXPECT_EQ(CodeLevelChoices(""),
              (std::vector<std::string>{"全部显示", "只显示从顶级到第           级", "只显示叶子"}));
    // A choice text of a single space gives the same default list as an empty one.
    EXPECT_EQ(CodeLevelChoices(" "), CodeLevelChoices(""));
    EXPECT_EQ(CodeLevelChoices(kCodeAddChoices)[2], "只添加叶子");

    api::TCode code;
    // The codes below have 2, 4 and 5 characters, and three levels are offered for them.
    code.LoadFromStrings({"2\t2\t1", "01\t甲", "0101\t甲一", "01011\t甲一一", "0102\t甲二", "02\t乙"}, "T",
                         false);
    EXPECT_EQ(CodeLevelsOffered(code), 3);
    struct Case {
        int mode, level, initial;
    };
    // Mode 1 keeps the stored level but turns 0 into 1; modes 0 and 2 start at the deepest level,
    // 3.
    for (const Case& c : std::vector<Case>{{1, 2, 2}, {1, 0, 1}, {0, 2, 3}, {2, 1, 3}})
        EXPECT_EQ(InitialCodeLevel(
                      {static_cast<std::uint8_t>(c.mode), "", static_cast<std::uint8_t>(c.level)}, code),
                  c.initial)
            << c.mode << c.level;
    // Only codes with no longer code under them are leaves: 01 and 0101 have children and are left
    // out.
    EXPECT_EQ(LeafCodeLines(code), (std::vector<std::string>{"01011 甲一一", "0102 甲二", "02 乙"}));

    const std::vector<std::string> target{"01", "02"};
    // A drop is allowed only when both flags are true and the code is not already in the target
    // list.
    EXPECT_TRUE(CanDropCode(true, true, target, "03"));
    EXPECT_FALSE(CanDropCode(false, true, target, "03"));  // from the list itself
    EXPECT_FALSE(CanDropCode(true, false, target, "03"));
    EXPECT_FALSE(CanDropCode(true, true, target, "02"));
}

TEST_F(SampleProps, CodeGroupPropertiesFollowTheGroupFiles)
{
    const std::string resource = task->GetResourcePath() + "/";
    SaveGroupFile(resource + "HY.COD", {"2", "01\t甲"});
    SaveGroupFile(resource + "CP.COD", {"2", "01\t乙"});
    // The definition "hy" is matched to the group file HY.COD, while "Gone" has no group file.
    task->CodeDefs = {{"hy", "XXB->B2", "x", true}, {"Gone", "y", "", true}};
    bool changed = false;
    std::vector<TCodeDefRow> rows = LoadCodeDefRows(*task, changed);
    // Rows come sorted by name, CP before HY. CP, which has no definition, gets an empty root and
    // sets changed.
    ASSERT_EQ(rows.size(), 2U);
    EXPECT_TRUE(changed);  // CP has no definition yet
    EXPECT_EQ(rows[0].Name, "CP");
    EXPECT_EQ(rows[0].Root, "");
    EXPECT_EQ(rows[1].Name, "HY");
    EXPECT_EQ(rows[1].Root, "XXB->B2");
    rows[0].Root = " XXB->B1 ";
    // The rebuild trims the root, drops definitions that have no group file, and leaves the third
    // field of HY empty, not "x".
    RebuildCodeDefs(*task, rows);
    ASSERT_EQ(task->CodeDefs.size(), 2U);  // "Gone" has no group file any more
    EXPECT_EQ(task->CodeDefs[0].Name, "CP");
    EXPECT_EQ(task->CodeDefs[0].Condition, "XXB->B1");
    EXPECT_EQ(task->CodeDefs[1].Third, "");

    changed = false;
    // A second load after the rebuild finds every group file defined, so changed stays false.
    LoadCodeDefRows(*task, changed);
    EXPECT_FALSE(changed);
}

}  // namespace
}  // namespace qs::workbook
