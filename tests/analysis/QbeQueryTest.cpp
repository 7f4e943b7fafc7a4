// Query by example: the bar's overall condition checked and stored, and the confirmation list's toggles
// reaching the task's conditions only on "开始".
#include "analysis/QbeQuery.h"

#include "share/api/report/CalcSwitches.h"
#include "share/api/seams/FormulaSeam.h"
#include "tests/analysis/Showcase.h"

#include <gtest/gtest.h>

namespace qs::analysis {
namespace {

class Qbe : public test::Showcase {
protected:
    // The information report that every condition refers to, taken from the fixture's task.
    api::TReport& xxb = *task.GetXxbReport();

    // A condition on a cell of the information report, as the sheet collects it.
    void AddCondition(const std::string& cell, const std::string& typed)
    {
        // The compiled formula is the cell name followed by the typed text, so "B3" plus =\"5\"
        // compiles B3="5". Caption and TypedText are what the confirmation list shows.
        api::TQBEItem& item = task.GetQbeItems().Add();
        item.Report = &xxb;
        item.SetCondition(api::CompileFormulaSilent(xxb, "", cell + typed));
        item.Caption = "XXB->" + cell;
        item.TypedText = typed;
    }
    // Captions of the task's items in order, used to see which items survive Accept.
    std::vector<std::string> TaskCaptions()
    {
        std::vector<std::string> captions;
        for (int i = 0; i < task.GetQbeItems().Count(); ++i)
            captions.push_back(task.GetQbeItems().GetItem(i).Caption);
        return captions;
    }
};

TEST_F(Qbe, OverallConditionIsCheckedAgainstTheInformationReport)
{
    struct Case {
        const char* condition;
        TQbeCheck expected;
    };
    const Case cases[] = {
        {"", TQbeCheck::Valid},         {"   ", TQbeCheck::Valid},
        {"B3=\"5\"", TQbeCheck::Valid}, {"(B3=\"5\")|(B1=\"x\")", TQbeCheck::Valid},
        {"B3", TQbeCheck::NotLogical},  {"B3=", TQbeCheck::NotCompiled},
    };
    // Formula error boxes are off while the guard lives, so only the non-logical case adds a UI
    // message.
    api::TSwitchGuard quiet(api::CalcSwitches().FormulaErrorBoxFlag, false);
    for (const Case& c : cases) {
        const std::size_t before = ui->Messages().size();
        // Blank conditions are valid. "B3" compiles but is not logical, and "B3=" fails to compile
        // without a message.
        EXPECT_EQ(CheckQbeCondition(&task, c.condition), c.expected) << c.condition;
        const bool boxed = ui->Messages().size() > before;
        EXPECT_EQ(boxed, c.expected == TQbeCheck::NotLogical) << c.condition;
        if (boxed) {
            EXPECT_EQ(ui->Messages().back(), "示例查询条件必须为逻辑型表达式!");
        }
    }
    // Without a task, every condition is reported valid.
    EXPECT_EQ(CheckQbeCondition(nullptr, "B3"), TQbeCheck::Valid);
}

TEST_F(Qbe, StoringTrimsAndCompilesTheCondition)
{
    api::TRangeCondition settings;
    // The two flags land in Connector and AllUnits: (false, true) gives 0 and 1, and (true, false)
    // gives 1 and 0. The stored text is trimmed.
    StoreQbeSettings(task, settings, "  B3=\"5\" ", false, true);
    EXPECT_EQ(settings.Text, "B3=\"5\"");
    ASSERT_FALSE(settings.Compiled.empty());
    EXPECT_EQ(settings.Compiled[0], 'L');
    EXPECT_EQ(settings.Connector, 0);
    EXPECT_EQ(settings.AllUnits, 1);

    StoreQbeSettings(task, settings, " ", true, false);  // an empty condition stores no compiled text
    EXPECT_EQ(settings.Text, "");
    EXPECT_EQ(settings.Compiled, "");
    EXPECT_EQ(settings.Connector, 1);
    EXPECT_EQ(settings.AllUnits, 0);
}

TEST_F(Qbe, ConfirmationTogglesAWorkingCopyUntilAccepted)
{
    EXPECT_FALSE(NeedsQueryConfirmation(task));
    // A detail name on B3 shows in the first row, while the B1 row has none.
    xxb.FindDataCell("B3")->DetailName = "从业人数";
    AddCondition("B3", "=\"5\"");
    AddCondition("B1", "=\"甲\"");
    AddCondition("B3", "=\"7\"");
    ASSERT_TRUE(NeedsQueryConfirmation(task));

    // The confirmation works on a copy of the conditions, and toggles change only that copy until
    // Accept.
    TQbeConfirmation confirm(task);
    ASSERT_EQ(confirm.Count(), 3);
    EXPECT_EQ(confirm.Text(0, qcNumber), "1");
    EXPECT_EQ(confirm.Text(2, qcNumber), "3");
    EXPECT_EQ(confirm.Text(0, qcIndicator), "XXB->B3");
    EXPECT_EQ(confirm.Text(0, qcDetailName), "从业人数");
    EXPECT_EQ(confirm.Text(1, qcDetailName), "");
    EXPECT_EQ(confirm.Text(1, qcFormula), "=\"甲\"");
    EXPECT_TRUE(confirm.Checked(1, qcEnabled));
    EXPECT_TRUE(confirm.Checked(1, qcAnd));

    // "OR" switches "AND" off, and back; other columns do not toggle.
    ASSERT_TRUE(confirm.Toggle(1, qcOr));
    EXPECT_FALSE(confirm.Checked(1, qcAnd));
    EXPECT_TRUE(confirm.Checked(1, qcOr));
    EXPECT_FALSE(task.GetQbeItems().GetItem(1).GetIsOr());  // the task is untouched so far
    ASSERT_TRUE(confirm.Toggle(1, qcAnd));
    EXPECT_TRUE(confirm.Checked(1, qcAnd));
    // AND is turned off again, so row 1 ends with OR on.
    ASSERT_TRUE(confirm.Toggle(1, qcAnd));
    EXPECT_FALSE(confirm.Toggle(1, qcFormula));
    EXPECT_FALSE(confirm.Toggle(5, qcEnabled));

    // Disabling row 0 drops it at Accept. B1 then moves to index 0 and carries its OR setting.
    ASSERT_TRUE(confirm.Toggle(0, qcEnabled));
    EXPECT_FALSE(confirm.Checked(0, qcEnabled));
    // IncludeSummary reaches the task as RangeCondition.AllUnits = 1, but only through Accept.
    confirm.IncludeSummary = true;
    confirm.Accept();
    EXPECT_EQ(TaskCaptions(), (std::vector<std::string>{"XXB->B1", "XXB->B3"}));
    EXPECT_TRUE(task.GetQbeItems().GetItem(0).GetIsOr());
    EXPECT_EQ(task.GetQbeItems().GetItem(1).TypedText, "=\"7\"");
    EXPECT_TRUE(task.GetQbeItems().GetItem(1).HasCompiledFormula());
    EXPECT_EQ(task.RangeCondition.AllUnits, 1);
}

TEST_F(Qbe, DisablingEveryConditionLeavesNone)
{
    AddCondition("B3", "=\"5\"");
    AddCondition("B1", "=\"甲\"");
    {
        TQbeConfirmation cancelled(task);  // closed with "取消": nothing changes
        cancelled.Toggle(0, qcEnabled);
        cancelled.IncludeSummary = true;
    }
    EXPECT_EQ(task.GetQbeItems().Count(), 2);
    EXPECT_EQ(task.RangeCondition.AllUnits, 0);
    TQbeConfirmation confirm(task);
    // Disabling every row and accepting empties the task's list, so no confirmation is needed any
    // more.
    for (int row = 0; row < confirm.Count(); ++row) confirm.Toggle(row, qcEnabled);
    confirm.Accept();
    EXPECT_EQ(task.GetQbeItems().Count(), 0);
    EXPECT_FALSE(NeedsQueryConfirmation(task));
}

}  // namespace
}  // namespace qs::analysis
