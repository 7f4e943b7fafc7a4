// "计算累计值" offscreen against a fake accumulator: what the dialog proposes, the refusals that keep it
// open, and what the action hands to the accumulator.
#include "audit/ui/CalcAccumDialog.h"

#include "formula/Install.h"
#include "platform/base/App.h"
#include "platform/base/Seam.h"
#include "platform/ui/UserInteraction.h"
#include "share/api/report/Report.h"
#include "share/api/task/Task.h"
#include "tests/support/QtAppTest.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/TempDir.h"
#include "tests/support/api/SampleTaskFixture.h"

#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QTabWidget>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace qs::audit::ui {
namespace {

// Records what reaches the imports; a list holding "BAD" fails the pair check as the imports would.
struct TFakeAccum {
    // Set only by WriteAccumSettings, so it stays empty when the dialog is cancelled or refuses.
    std::optional<api::TAccumSettings> written;
    // Every (this-term, sum) pair handed to CheckAccumPair, in call order; the tests compare only
    // the first members.
    std::vector<std::pair<std::string, std::string>> checked;
    std::string report;
    std::vector<std::string> periods;
    api::TAccumSettings prepared;
    // Set only by RunForUnits; RunAll leaves it empty, which the tests read as the whole set of
    // units.
    std::optional<std::vector<std::int64_t>> units;  // nullopt: every unit
    bool ran = false;
};

// Computes nothing. Prepare records the cells and periods, RunAll marks the run, and RunForUnits
// marks it and keeps the record numbers, all in the shared log.
class TFakeAccumulator : public api::IAccumulator {
public:
    explicit TFakeAccumulator(TFakeAccum& log) : m_log(log) {}
    void Prepare(const api::TAccumSettings& cells, const std::vector<std::string>& periods) override
    {
        m_log.prepared = cells;
        m_log.periods = periods;
    }
    void RunAll() override { m_log.ran = true; }
    void RunForUnits(const std::vector<std::int64_t>& recNos) override
    {
        m_log.ran = true;
        m_log.units = recNos;
    }

private:
    // Held by reference, so the fixture's log must outlive every accumulator; it does, as a
    // fixture member.
    TFakeAccum& m_log;
};

class TFakeAccumSeam : public api::TAbsentAccumSeam {
public:
    TFakeAccumSeam(TFakeAccum& log, api::TAccumSettings stored) : m_log(log), m_stored(std::move(stored)) {}
    // Hands back the settings given at construction and reports success every time.
    bool ReadAccumSettings(const api::TTask&, api::TAccumSettings& settings) override
    {
        settings = m_stored;
        return true;
    }
    void WriteAccumSettings(const api::TTask&, const api::TAccumSettings& settings) override
    {
        m_log.written = settings;
    }
    bool CheckAccumPair(api::TTask&, api::TReport&, const std::string& thisCells,
                        const std::string& sumCells) override
    {
        m_log.checked.emplace_back(thisCells, sumCells);
        // Both sides are searched together, so "BAD" on either side fails: ("B1", "BAD") fails,
        // ("B1", "B2") passes.
        if ((thisCells + sumCells).find("BAD") == std::string::npos) return true;
        // The error is shown here before the refusal, as the imports do; the tests expect exactly
        // one new message for each failed check.
        qs::ui::ShowError("本期指标表元和累计指标表元数目不匹配！");
        return false;
    }
    std::unique_ptr<api::IAccumulator> MakeAccumulator(api::TTask&, api::TReport& report) override
    {
        // Keeps the name of the report the accumulator is made for, so a test can tell which
        // report accumulates.
        m_log.report = report.Name;
        return std::make_unique<TFakeAccumulator>(m_log);
    }

private:
    TFakeAccum& m_log;
    api::TAccumSettings m_stored;
};

class CalcAccumDialog : public test::QtAppTest {
protected:
    void SetUp() override
    {
        ui = &test::InstallScriptedUi();
        formula::Install(app);
        test::LoadSampleTask(task, dir.Str() + "sample");
        // Three known periods replace the loaded list, so the tests can name what is offered and
        // what is ticked.
        task.BbqList = {"2024----", "2025----", "2026----"};
        // The seam shares the log by reference but copies stored as it stands now.
        InstallSeam<api::IAccumSeam>(app, std::make_unique<TFakeAccumSeam>(log, stored));
    }
    api::TReport& B1() { return *task.FindReport("B1"); }

    App app;
    test::ScriptedUi* ui = nullptr;
    test::TempDir dir;
    api::TTask task;
    TFakeAccum log;
    // In order: this-term cells, accumulated cells, this-term side of the average pair, average
    // cells. The empty third field is what the average pair check receives in the cases below.
    api::TAccumSettings stored{"B1", "B2", "", "B3"};
};

TEST_F(CalcAccumDialog, OpensOnThePeriodsWithTheSettingsAndTheScopeOfTheSelection)
{
    // Zero and one selected units both mean the whole set; only three turns on SelectedOnly.
    for (const int selected : {0, 1, 3}) {
        TfmcalcAccum dialog(task, B1(), stored, selected);
        EXPECT_EQ(dialog.windowTitle().toStdString(), "计算累计值");
        EXPECT_EQ(dialog.Pages().tabText(dialog.Pages().currentIndex()).toStdString(), "报表期");
        EXPECT_EQ(dialog.Periods(), task.BbqList) << "every period ticked";
        EXPECT_EQ(dialog.ThisTermEdit().text().toStdString(), "B1");
        EXPECT_EQ(dialog.AccumulateEdit().text().toStdString(), "B2");
        EXPECT_EQ(dialog.AvgEdit().text().toStdString(), "B3");
        EXPECT_EQ(dialog.SelectedOnly(), selected > 1) << selected << " units selected";
    }
}

TEST_F(CalcAccumDialog, IndicatorChecksKeepThePageAndTheDialog)
{
    // Each case gives the message a leaving check should raise and the this-term sides the pair
    // check should see. "sum target missing" checks no pair, and "no average asked" skips the
    // average pair because both of its fields are empty.
    struct Case {
        const char* name;
        api::TAccumSettings cells;
        const char* message;                    // nullptr: passes
        std::vector<std::string> pairsChecked;  // this-term sides handed to the pair check
    } cases[] = {
        {"sum target missing", {"B1", "", "B1", "B3"}, "指标设置不全！", {}},
        {"sum pair fails", {"BAD", "B2", "", ""}, "本期指标表元和累计指标表元数目不匹配！", {"BAD"}},
        {"average pair fails", {"B1", "B2", "", "BAD"}, "本期指标表元和累计指标表元数目不匹配！", {"B1", ""}},
        {"no average asked", {"B1", "B2", "", ""}, nullptr, {"B1"}},
        {"both pairs pass", {"B1", "B2", "B1", "B3"}, nullptr, {"B1", "B1"}},
    };
    for (const Case& c : cases) {
        TfmcalcAccum dialog(task, B1(), c.cells, 1);
        // The dialog starts on "报表期", so it moves to "设置指标" first; the log is cleared after this
        // step so that only the check made on leaving counts.
        dialog.Pages().setCurrentIndex(0);
        log.checked.clear();
        // Counted here so that only a message raised by leaving the page is compared.
        const std::size_t before = ui->Messages().size();
        dialog.Pages().setCurrentIndex(1);  // leaving "设置指标" checks
        std::vector<std::string> sides;
        for (const auto& pair : log.checked) sides.push_back(pair.first);
        EXPECT_EQ(sides, c.pairsChecked) << c.name;
        // A refusal keeps "设置指标" (index 0); a pass lets the move to page 1 stand.
        EXPECT_EQ(dialog.Pages().currentIndex(), c.message ? 0 : 1) << c.name;
        if (c.message) {
            ASSERT_EQ(ui->Messages().size(), before + 1) << c.name;
            EXPECT_EQ(ui->Messages().back(), c.message) << c.name;
        }
        // "确定" refuses the same way and leaves the dialog open on "设置指标".
        dialog.Pages().setCurrentIndex(2);
        // Confirm runs the same checks from page 2; a refusal sends it back to page 0 without
        // accepting.
        dialog.Confirm();
        EXPECT_EQ(dialog.result(), c.message ? QDialog::Rejected : QDialog::Accepted) << c.name;
        if (c.message) {
            EXPECT_EQ(dialog.Pages().currentIndex(), 0) << c.name;
        }
    }
}

TEST_F(CalcAccumDialog, NoPeriodTickedIsRefusedOnThePeriodPage)
{
    // With the indicators valid, only the missing periods are left to refuse.
    TfmcalcAccum dialog(task, B1(), stored, 1);
    dialog.Pages().setCurrentIndex(2);
    for (int i = 0; i < dialog.PeriodList().count(); ++i)
        dialog.PeriodList().item(i)->setCheckState(Qt::Unchecked);
    dialog.Confirm();
    EXPECT_EQ(ui->Messages().back(), "没有报表期需要计算！");
    // The refusal lands on "报表期", which is index 1, not on the indicator page.
    EXPECT_EQ(dialog.Pages().currentIndex(), 1);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

TEST_F(CalcAccumDialog, ActionWritesTheSettingsAndRunsTheChosenScope)
{
    struct Case {
        std::vector<std::int64_t> selected;
        bool forceAll;
    } cases[] = {{{4, 9, 12}, false}, {{4, 9, 12}, true}, {{7}, false}};
    for (const Case& c : cases) {
        // Reset so that written and units cannot carry over from the previous case.
        log = {};
        // The callback drives the modal dialog that CalcAccumulatedValues shows.
        test::WhenModalShown<TfmcalcAccum>([&c](TfmcalcAccum& dialog) {
            // Lower case shows that the text is written and prepared exactly as typed.
            dialog.AccumulateEdit().setText("b2");
            // Unticks "2025----", so only the first and third periods reach Prepare.
            dialog.PeriodList().item(1)->setCheckState(Qt::Unchecked);
            if (c.forceAll)
                for (QRadioButton* button : dialog.findChildren<QRadioButton*>())
                    if (button->text() == "计算全部报表户") button->setChecked(true);
            dialog.Confirm();
        });
        ASSERT_TRUE(CalcAccumulatedValues(task, c.selected));
        ASSERT_TRUE(log.written);
        EXPECT_EQ(log.written->Accumulate, "b2") << "written as typed";
        EXPECT_EQ(log.written->ThisTerm, "B1");
        EXPECT_EQ(log.report, task.Reports.at(1).Object->Name) << "the task's second report accumulates";
        EXPECT_EQ(log.prepared.Accumulate, "b2");
        EXPECT_EQ(log.periods, (std::vector<std::string>{"2024----", "2026----"}));
        EXPECT_TRUE(log.ran);
        // Units are handed over only when more than one is selected and the all-units button was
        // not chosen.
        if (c.selected.size() > 1 && !c.forceAll)
            EXPECT_EQ(log.units, c.selected);
        else
            EXPECT_FALSE(log.units) << "every unit";
    }
}

TEST_F(CalcAccumDialog, CancelWritesAndRunsNothing)
{
    // Rejecting makes CalcAccumulatedValues return false, and neither the settings nor the
    // accumulator are touched.
    test::WhenModalShown<TfmcalcAccum>([](TfmcalcAccum& dialog) { dialog.reject(); });
    EXPECT_FALSE(CalcAccumulatedValues(task, {1, 2}));
    EXPECT_FALSE(log.written);
    EXPECT_FALSE(log.ran);
}

}  // namespace
}  // namespace qs::audit::ui
