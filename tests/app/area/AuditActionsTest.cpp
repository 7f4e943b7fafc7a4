// The audit actions of the main window on the sample task's sheet B2, whose only failing item reads
// another report: the active sheet's audit runs formulas between reports only for the actions whose
// option asks for them.
#include "tests/app/area/AreaWindow.h"

#include "audit/DataRanges.h"
#include "audit/ui/CalcItemsEditor.h"
#include "audit/ui/DataRangeDialogs.h"
#include "platform/xbase/Table.h"
#include "share/api/storage/RpDataset.h"
#include "share/api/storage/RpRecord.h"
#include "workbook/rules/TabRules.h"
#include "workbook/ui/RpTab.h"

#include <QAbstractItemModel>
#include <QTableView>

#include <gtest/gtest.h>

namespace qs::app {
namespace {

class AuditActions : public AreaWindow {
protected:
    // The messages the action shows.
    std::vector<std::string> MessagesOf(shell::ui::TMainForm& form, const char* action)
    {
        const std::size_t before = scripted->Messages().size();
        form.Trigger(action);
        const std::vector<std::string> all = scripted->Messages();
        return {all.begin() + static_cast<std::ptrdiff_t>(before), all.end()};
    }
};

TEST_F(AuditActions, TheActiveSheetsAuditTakesFormulasBetweenReportsOnlyWhenAsked)
{
    shell::ui::TMainForm form("Q");
    form.SetAppParam(Request(1));
    form.ApplyAppParam();
    ASSERT_NE(form.Task(), nullptr);
    form.ShowReport(*form.Task()->FindReport("B2"));
    ASSERT_EQ(form.Area()->ActiveReport()->Name, "B2");

    // "审核当前表" audits the formulas within the report: they pass.
    EXPECT_EQ(MessagesOf(form, "aAudit"), std::vector<std::string>{"审核无误！"});
    // "审核当前行" takes those between reports too: the tax against the profit fails.
    const std::vector<std::string> between = MessagesOf(form, "aAuditRow");
    ASSERT_EQ(between.size(), 1u);
    EXPECT_NE(between.front().find("超过了利润总额的20%"), std::string::npos) << between.front();
}

TEST_F(AuditActions, TheValueRangeSearchListsTheUnitsOutOfRange)
{
    shell::ui::TMainForm form("Q");
    form.SetAppParam(Request(1));
    form.ApplyAppParam();
    api::TTask& task = *form.Task();
    // The sample's range of B1->B1 is "@>=0": one base unit gets a negative income.
    api::TReport& b1 = *task.FindReport("B1");
    xbase::Table& table = *b1.CurrentTable->Table();
    const sample::TSampleUnit& bad = sample.Units[2];
    ASSERT_TRUE(api::SeekRecordKey(table, sample.Periods[1], bad.UserId, bad.Btype));
    api::RecSetField(table, b1.FindDataCell("B1")->GetDbFieldName(), "-5");
    ASSERT_EQ(table.Flush(), 0);

    bool asked = false;
    test::WhenModalShown<audit::ui::TFrmZbDataRangeSet>([&](audit::ui::TFrmZbDataRangeSet& dialog) {
        asked = true;
        dialog.Confirm();
    });
    form.Trigger("AQueryDataRange");
    EXPECT_TRUE(asked);
    EXPECT_EQ(task.RangeCondition.Text, "(!(B1->B1>=0))");
    const QAbstractItemModel& units = *form.UnitGrid()->model();
    ASSERT_EQ(units.rowCount(), 1);
    EXPECT_EQ(units.index(0, 0).data(Qt::UserRole).toString().toStdString(), bad.UserId);
    EXPECT_EQ(task.BrowseMode, 0);  // the filter ended the search mode
}

TEST_F(AuditActions, TheIndicatorEditorOpensOverTheDataSheetsAndGivesTheAnalysisBack)
{
    shell::ui::TMainForm form("Q");
    form.SetAppParam(Request(1));
    form.ApplyAppParam();
    api::TTask& task = *form.Task();
    workbook::TTaskBook& book = *form.Area()->Book();
    api::TReport& analysis = AddAnalysisReport(task, "QL1", api::rkQueryList);
    workbook::TRpSheet* sheet = book.FindBookSheet(analysis, true);
    book.ActivateSheet(*sheet);
    ASSERT_EQ(book.TabMode, workbook::tmAnalysis);

    workbook::TTabMode whileOpen = workbook::tmAnalysis;
    std::string firstTab;
    test::WhenModalShown<audit::ui::TfrmCalcitems>([&](audit::ui::TfrmCalcitems& editor) {
        whileOpen = book.TabMode;
        firstTab = book.Tabs().GetItemText(0);
        editor.reject();
    });
    form.Trigger("aEditCaclItems");
    EXPECT_EQ(whileOpen, workbook::tmData);
    EXPECT_NE(firstTab, "【QL1】");
    EXPECT_EQ(book.ActiveSheet(), sheet);
    EXPECT_EQ(book.TabMode, workbook::tmAnalysis);
}

}  // namespace
}  // namespace qs::app
