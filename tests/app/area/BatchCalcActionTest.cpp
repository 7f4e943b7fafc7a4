// "当前表计算全部": the shown report calculated on the tables for every selected unit, and what the run
// leaves behind when it ends or is aborted half-way.
#include "tests/app/area/AreaWindow.h"
#include "tests/support/api/RawTable.h"

#include "audit/ui/SelectCalcDialog.h"
#include "lib/NumberText.h"
#include "lib/uProgress.h"
#include "lib/ui/Install.h"
#include "platform/xbase/Table.h"
#include "share/api/report/CalcSwitches.h"
#include "share/api/storage/RpDataset.h"
#include "share/api/storage/RpRecord.h"

#include <QListWidget>
#include <QRadioButton>
#include <QTableView>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>

namespace qs::app {
namespace {

class BatchCalcAction : public AreaWindow {
protected:
    // Adds the rows of the sample's units to the grid's selection; their codes as found, sorted.
    std::vector<std::string> SelectUnits(QTableView& grid, std::initializer_list<std::size_t> units) const
    {
        std::vector<std::string> ids;
        for (int row = 0; row < grid.model()->rowCount(); ++row) {
            const std::string id = grid.model()->index(row, 0).data(Qt::UserRole).toString().toStdString();
            for (std::size_t unit : units)
                if (id == sample.Units[unit].UserId) {
                    grid.selectionModel()->select(grid.model()->index(row, 0),
                                                  QItemSelectionModel::Select | QItemSelectionModel::Rows);
                    ids.push_back(id);
                }
        }
        std::sort(ids.begin(), ids.end());
        return ids;
    }
    // Writes a wrong profit (B3, the formula B1-B2) into every unit's record of both periods.
    void SpoilProfits(api::TTask& task)
    {
        api::TReport& b1 = *task.FindReport("B1");
        xbase::Table& table = *b1.CurrentTable->Table();
        profitField = b1.FindDataCell("B3")->GetDbFieldName();
        incomeField = b1.FindDataCell("B1")->GetDbFieldName();
        costField = b1.FindDataCell("B2")->GetDbFieldName();
        for (const std::string& bbq : sample.Periods)
            for (const sample::TSampleUnit& unit : sample.Units) {
                ASSERT_TRUE(api::SeekRecordKey(table, bbq, unit.UserId, unit.Btype));
                api::RecSetField(table, profitField, "-1");
            }
        ASSERT_EQ(table.Flush(), 0);
        file = b1.GetDataTableFileName();
    }
    // The units whose record of the later period holds income minus cost as its profit.
    std::vector<std::string> CalculatedUnits() const
    {
        std::vector<std::string> units;
        for (const std::string& key : CalculatedRecords())
            if (key.starts_with(sample.Periods[1] + "|"))
                units.push_back(key.substr(sample.Periods[1].size() + 1));
        return units;
    }
    // "period|unit" of every record that holds income minus cost as its profit, sorted.
    std::vector<std::string> CalculatedRecords() const
    {
        const TRawTable raw(test::ReadFileBytes(file));
        std::vector<std::string> units;
        for (const std::string& record : raw.Records) {
            if (TRawTable::Deleted(record)) continue;
            const auto number = [&](const std::string& field) {
                return lib::StrToDoubleDef(raw.Text(record, field), -999);
            };
            if (number(profitField) == number(incomeField) - number(costField))
                units.push_back(raw.Text(record, "BBQ") + "|" + raw.Text(record, "USERID"));
        }
        std::sort(units.begin(), units.end());
        return units;
    }
    std::string file, profitField, incomeField, costField;
};

TEST_F(BatchCalcAction, CalculatesTheShownReportForTheSelectedUnitsAndRestoresTheKeyAndModes)
{
    std::vector<std::string> selected;
    {
        shell::ui::TMainForm form("Q");
        form.SetAppParam(Request(1));
        form.show();
        form.ApplyAppParam();
        ASSERT_NE(form.Task(), nullptr);
        api::TTask& task = *form.Task();
        SpoilProfits(task);
        form.ShowReport(*task.FindReport("B1"));
        // Two of the three base units: the current one and another (a summary unit's profit is summed,
        // not calculated).
        selected = SelectUnits(*form.UnitGrid(), {3, 1});
        ASSERT_EQ(selected.size(), 2u);
        ASSERT_TRUE(CalculatedUnits().empty());
        api::CalcSwitches().SheetModeFlag = true;

        form.Trigger("aBatchCalc");
        EXPECT_TRUE(api::CalcSwitches().SheetModeFlag);
        EXPECT_FALSE(api::CalcSwitches().BatchModeFlag);
        EXPECT_TRUE(lib::HZWaitObj().IsFinished());
        EXPECT_EQ(task.CurrentUserid, sample.Units[1].UserId);
        EXPECT_EQ(task.CurrentBbq, sample.Periods[1]);
        EXPECT_TRUE(form.close());
    }
    EXPECT_EQ(CalculatedUnits(), selected);
    EXPECT_TRUE(scripted->Messages().empty()) << testing::PrintToString(scripted->Messages());
}

// The user aborts while the second unit is calculated: the run ends at the next step with the key, the
// modes and the progress window as they were.
TEST_F(BatchCalcAction, AnAbortEndsTheRunAtTheNextStepAndRestoresEverything)
{
    lib::ui::Install(app);  // the wait window, whose steps let the abort button through
    shell::ui::TMainForm form("Q");
    form.SetAppParam(Request(2));
    form.show();
    form.ApplyAppParam();
    ASSERT_NE(form.Task(), nullptr);
    api::TTask& task = *form.Task();
    SpoilProfits(task);
    form.ShowReport(*task.FindReport("B1"));
    form.UnitGrid()->selectAll();
    api::CalcSwitches().SheetModeFlag = true;
    scripted->AnswerMessage(ui::Answer::Yes);  // "您确实希望终止吗？"
    // Each step lets one round of events through: the abort comes at the second step.
    QTimer::singleShot(0, [] { QTimer::singleShot(0, [] { lib::HZWaitObj().AskAbort(); }); });

    form.Trigger("aBatchCalc");
    EXPECT_TRUE(scripted->AllAnswered());
    EXPECT_TRUE(api::CalcSwitches().SheetModeFlag);
    EXPECT_FALSE(api::CalcSwitches().BatchModeFlag);
    EXPECT_TRUE(lib::HZWaitObj().IsFinished());
    EXPECT_EQ(task.CurrentUserid, sample.Units[2].UserId);
    EXPECT_EQ(task.CurrentBbq, sample.Periods[1]);
    EXPECT_TRUE(form.close());
    const std::vector<std::string> done = CalculatedUnits();
    EXPECT_FALSE(done.empty());
    EXPECT_LT(done.size(), sample.Units.size() - 1);  // not every base unit
}

// "选择计算" refuses an empty choice of reports or periods, and proposes the unit scope from the selection.
TEST_F(BatchCalcAction, TheSelectiveCalculationDialogRefusesAnEmptyChoice)
{
    shell::ui::TMainForm form("Q");
    form.SetAppParam(Request(1));
    form.ApplyAppParam();
    ASSERT_NE(form.Task(), nullptr);
    for (const int selected : {1, 2}) {
        audit::ui::TfrmSelectCalc dialog(*form.Task(), selected);
        EXPECT_EQ(dialog.SelectedOnly().isChecked(), selected > 1);
        EXPECT_EQ(dialog.Periods().count(), static_cast<int>(sample.Periods.size()));
    }
    std::vector<std::string> refusals;
    bool stillOpen = false;
    test::WhenModalShown<audit::ui::TfrmSelectCalc>([&](audit::ui::TfrmSelectCalc& dialog) {
        EXPECT_EQ(dialog.Reports().count(), static_cast<int>(sample.Reports.size()));
        for (int i = 0; i < dialog.Reports().count(); ++i)
            dialog.Reports().item(i)->setCheckState(Qt::Unchecked);
        dialog.Confirm();
        dialog.Reports().item(1)->setCheckState(Qt::Checked);
        for (int i = 0; i < dialog.Periods().count(); ++i)
            dialog.Periods().item(i)->setCheckState(Qt::Unchecked);
        dialog.Confirm();
        stillOpen = dialog.isVisible();
        refusals = scripted->Messages();
        dialog.reject();
    });
    form.Trigger("aselectcalc");
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(refusals, (std::vector<std::string>{"至少选择一张报表!", "至少选择一个报表期!"}));
}

// Only the selected units, both periods, one report: each selected unit is calculated once per period and
// nothing else; the key is the one shown before.
TEST_F(BatchCalcAction, TheSelectiveCalculationTakesTheChosenPeriodsOfTheSelectedUnits)
{
    std::vector<std::string> expected;
    {
        shell::ui::TMainForm form("Q");
        form.SetAppParam(Request(1));
        form.show();
        form.ApplyAppParam();
        ASSERT_NE(form.Task(), nullptr);
        api::TTask& task = *form.Task();
        SpoilProfits(task);
        QTableView& grid = *form.UnitGrid();
        grid.clearSelection();  // the current unit's row is selected when the window opens
        for (const std::string& id : SelectUnits(grid, {2, 3}))
            for (const std::string& bbq : sample.Periods) expected.push_back(bbq + "|" + id);
        std::sort(expected.begin(), expected.end());
        ASSERT_EQ(expected.size(), 4u);
        bool proposedSelected = false;
        test::WhenModalShown<audit::ui::TfrmSelectCalc>([&](audit::ui::TfrmSelectCalc& dialog) {
            proposedSelected = dialog.SelectedOnly().isChecked();
            for (int i = 0; i < dialog.Reports().count(); ++i)
                dialog.Reports().item(i)->setCheckState(
                    dialog.Reports().item(i)->text().startsWith(QStringLiteral("B1 ")) ? Qt::Checked
                                                                                       : Qt::Unchecked);
            dialog.Confirm();
        });
        form.Trigger("aselectcalc");
        EXPECT_TRUE(proposedSelected);
        EXPECT_EQ(task.CurrentUserid, sample.Units[1].UserId);
        EXPECT_EQ(task.CurrentBbq, sample.Periods[1]);
        EXPECT_FALSE(api::CalcSwitches().BatchModeFlag);
        EXPECT_TRUE(form.close());
    }
    EXPECT_EQ(CalculatedRecords(), expected);
}

}  // namespace
}  // namespace qs::app
