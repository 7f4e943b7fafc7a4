#include "tests/app/area/AreaWindow.h"

#include "audit/summary/Install.h"
#include "audit/ui/SelectiveSumDialogs.h"
#include "lib/RtlText.h"
#include "platform/ui/UserInteraction.h"
#include "platform/xbase/NumberText.h"
#include "platform/xbase/Table.h"
#include "share/api/report/DataCell.h"
#include "share/api/report/Report.h"
#include "share/api/storage/DbfAccess.h"
#include "share/api/storage/RpDataset.h"
#include "share/api/storage/RpRecord.h"
#include "share/api/task/Task.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>

#include <gtest/gtest.h>

namespace qs::app {
namespace {

// The main window's summary over the sample task, registered as its summary unit's installation. B1 takes
// part in summary; its income cell is summed.
class SummaryAction : public AreaWindow {
protected:
    SummaryAction() { audit::InstallSummary(app); }

    // Opens the window on a unit of the second period, with B1 marked for summary and the summary unit's
    // income emptied, so that only a summary brings it back.
    void Open(shell::ui::TMainForm& form, std::size_t unit)
    {
        form.SetAppParam(Request(unit));
        form.ApplyAppParam();
        ASSERT_NE(form.Task(), nullptr) << testing::PrintToString(scripted->Messages());
        form.Task()->FindReport("B1")->IsAutoSum = 1;
        xbase::Table& b1 = B1(form);
        ASSERT_TRUE(api::SeekRecordKey(b1, sample.Periods[1], sample.Units[0].UserId, "9"));
        api::DbfSetFieldText(b1, Income(form), "");
        ASSERT_EQ(b1.Flush(), 0);
    }
    static xbase::Table& B1(shell::ui::TMainForm& form)
    {
        return *form.Task()->FindReport("B1")->MainTable->Table();
    }
    static std::string Income(shell::ui::TMainForm& form)
    {
        return form.Task()->FindReport("B1")->DataCells[0]->GetDbFieldName();
    }
    // The summary unit's income in the second period; "none" without a record.
    std::string SummedIncome(shell::ui::TMainForm& form)
    {
        xbase::Table& b1 = B1(form);
        if (!api::SeekRecordKey(b1, sample.Periods[1], sample.Units[0].UserId, "9")) return "none";
        return api::DbfGetFieldText(b1, Income(form));
    }
    std::string Expected() const { return xbase::FormatGeneral(sample::TSampleTask::AmountOf(0, 1)); }
};

TEST_F(SummaryAction, BaseOrSummaryUnitSumsTheSummaryUnitAfterTheQuestion)
{
    struct Case {
        std::size_t unit;
        int answer;
        bool summed;
    };
    // A base unit sums its upper unit, a summary unit itself; a cancel sums nothing. Re-summing the lower
    // units of the registered unit leaves its own record where it is.
    // The third base unit has lost its upper code: it belongs to the registered unit, and re-summing the
    // lower units attaches it there.
    for (const Case& c : {Case{1, 1, true}, Case{0, 1 | ui::kChoiceCheck1, true}, Case{2, 2, false},
                          Case{3, 1 | ui::kChoiceCheck1, true}}) {
        shell::ui::TMainForm form("Q");
        Open(form, c.unit);
        if (c.unit == 3) {
            xbase::Table& xxb = *form.Task()->XxbTable();
            ASSERT_TRUE(api::SeekRecordKey(xxb, sample.Periods[1], sample.Units[3].UserId, "0"));
            api::DbfSetFieldText(xxb, "UPID", "");
            ASSERT_EQ(xxb.Flush(), 0);
        }
        scripted->AnswerChoice(c.answer);
        form.Trigger("aSum");
        EXPECT_TRUE(scripted->AllAnswered()) << testing::PrintToString(scripted->Messages());
        const auto& shown = scripted->History().back();
        EXPECT_EQ(shown.caption, "汇总确认");
        EXPECT_EQ(shown.text.substr(0, shown.text.find("\r\n")),
                  "您需要重新汇总\"" + sample.Units[c.unit].UserName + "\"吗？");
        EXPECT_EQ(SummedIncome(form), c.summed ? Expected() : "") << c.unit;
        xbase::Table& xxb = *form.Task()->XxbTable();
        ASSERT_TRUE(api::SeekRecordKey(xxb, sample.Periods[1], sample.Units[0].UserId, "9"));
        EXPECT_NE(lib::Trim(api::RecGetUpid(xxb)), sample.Units[0].UserId);
        EXPECT_EQ(form.Task()->CurrentUserid, sample.Units[c.unit].UserId);
        form.close();
    }
}

TEST_F(SummaryAction, MissingSummaryRecordIsMadeAndSummedWhenSaved)
{
    shell::ui::TMainForm form("Q");
    Open(form, 1);
    api::TTask& task = *form.Task();
    for (const char* report : {"XXB", "B1", "B2"})
        api::DeleteRecordsOfKey(*task.FindReport(report)->MainTable->Table(), sample.Periods[1],
                                sample.Units[0].UserId, "9", nullptr);
    form.RefreshUnitRecords();
    scripted->AnswerChoice(1);
    form.Trigger("aSum");
    const auto& shown = scripted->History().back();
    EXPECT_EQ(shown.text.substr(0, shown.text.find("\r\n")),
              "系统将产生\"" + sample.Units[0].UserName + "\"的汇总报表!");
    EXPECT_EQ(SummedIncome(form), Expected()) << testing::PrintToString(scripted->Messages());
    xbase::Table& xxb = *task.XxbTable();
    ASSERT_TRUE(api::SeekRecordKey(xxb, sample.Periods[1], sample.Units[0].UserId, "9"));
    EXPECT_EQ(lib::Trim(api::RecGetUpid(xxb)), "--");
    EXPECT_EQ(api::RecGetUsername(xxb), sample.Units[0].UserName);
}

TEST_F(SummaryAction, CycleOfUpperUnitsIsReported)
{
    shell::ui::TMainForm form("Q");
    Open(form, 0);
    // The summary unit's upper unit is a summary unit whose upper unit is the summary unit.
    xbase::Table& xxb = *form.Task()->XxbTable();
    ASSERT_TRUE(api::SeekRecordKey(xxb, sample.Periods[1], sample.Units[0].UserId, "9"));
    api::RecSetUpid(xxb, "320100000000777");
    ASSERT_EQ(xxb.Flush(), 0);
    api::AppendKeyRecord(&xxb, sample.Periods[1], "320100000000777", "9", "上级", sample.Units[0].UserId);
    ASSERT_EQ(xxb.Flush(), 0);
    scripted->AnswerChoice(1);
    form.Trigger("aSum");
    const std::vector<std::string> messages = scripted->Messages();
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back(),
              "报表户上下级关系循环" + sample.Units[0].UserId + "(" + sample.Units[0].UserName + ")!");
    EXPECT_EQ(SummedIncome(form), "");  // nothing summed
}

TEST_F(SummaryAction, DatasetSwitchesGoToTheReservedDatasetsAndBack)
{
    shell::ui::TMainForm form("Q");
    Open(form, 1);
    api::TTask& task = *form.Task();
    form.Trigger("AChangedirMain");  // already the main dataset: nothing
    form.Trigger("aChangeDataset");
    form.Trigger("aViewSelectiveSum");
    EXPECT_EQ(scripted->Messages(),
              (std::vector<std::string>{"舍位平衡数据集不存在！", "选择汇总数据集不存在！"}));
    EXPECT_EQ(task.CurrentDataset, "main");

    // The rounding-balance dataset holds a copy of the main one; the period and unit stay where they were.
    std::filesystem::copy(task.GetDataPath() + "main", task.GetDataPath() + "main_PH",
                          std::filesystem::copy_options::recursive);
    struct Step {
        const char* action;
        std::string dataset;
    };
    for (const Step& step : {Step{"aChangeDataset", "Main_PH"}, Step{"aChangeDataset", "main"},
                             Step{"aChangeDataset", "Main_PH"}, Step{"AChangedirMain", "main"}}) {
        form.Trigger(step.action);
        EXPECT_EQ(task.CurrentDataset, step.dataset) << step.action;
        EXPECT_EQ(task.CurrentBbq, sample.Periods[1]) << step.action;
        EXPECT_EQ(task.CurrentUserid, sample.Units[1].UserId) << step.action;
        EXPECT_EQ(form.PeriodCombo()->currentIndex(), 2) << step.action;
    }
    EXPECT_EQ(scripted->Messages().size(), 2u) << testing::PrintToString(scripted->Messages());
}

// The selective summary's options show without being modal (a local event loop waits for them): the
// top-level windows are polled until they appear.
void WhenSelectiveOptionsShown(std::function<void(audit::ui::TFmSelectiveSumOption&)> act)
{
    auto tries = std::make_shared<int>(0);
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [act, tries, poll] {
        for (QWidget* window : QApplication::topLevelWidgets())
            if (auto* dialog = dynamic_cast<audit::ui::TFmSelectiveSumOption*>(window);
                dialog && dialog->isVisible()) {
                act(*dialog);
                *poll = nullptr;
                return;
            }
        if (++*tries < 500) {
            QTimer::singleShot(10, *poll);
        } else {
            ADD_FAILURE() << "the options did not show";
            *poll = nullptr;
        }
    };
    QTimer::singleShot(0, *poll);
}

// Every table file of the task folder with its bytes.
std::map<std::string, std::string> TableBytes(const std::string& folder)
{
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        std::string ext = entry.path().extension().string();
        for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (!entry.is_regular_file() || (ext != ".dbf" && ext != ".fpt" && ext != ".cdx")) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        files[entry.path().string()] = bytes.str();
    }
    return files;
}

TEST_F(SummaryAction, ShownSelectiveResultIsAskedForByTheAutoSaveAndTheCloseNeverCommitted)
{
    shell::ui::TMainForm form("Q");
    Open(form, 0);
    api::TTask& task = *form.Task();
    task.AutoSaveInterval = 1;
    auto showResult = [&] {
        WhenSelectiveOptionsShown([](audit::ui::TFmSelectiveSumOption& dialog) { dialog.Confirm(); });
        form.Trigger("aSelectiveSum");
        ASSERT_TRUE(task.ShowingComputedResult) << testing::PrintToString(scripted->Messages());
    };
    // The auto-save's timer fires once.
    auto autoSave = [&] {
        QMetaObject::invokeMethod(form.AutoSaveTimer(), "timeout");
        form.AutoSaveTimer()->stop();
    };

    showResult();
    const std::map<std::string, std::string> before = TableBytes(Folder());
    const std::size_t asked = scripted->Messages().size();
    scripted->AnswerMessage(ui::Answer::No);
    autoSave();
    ASSERT_EQ(scripted->Messages().size(), asked + 1);
    EXPECT_EQ(scripted->Messages().back(), "是否保存选择汇总数据?");
    EXPECT_FALSE(task.ShowingComputedResult) << "No goes back to the stored data";
    EXPECT_TRUE(TableBytes(Folder()) == before) << "the auto-save wrote the shown sums";

    showResult();
    const std::map<std::string, std::string> shown = TableBytes(Folder());
    const std::size_t beforeClose = scripted->Messages().size();
    scripted->AnswerMessage(ui::Answer::No);
    scripted->AnswerMessage(ui::Answer::No);  // the task's changed settings (the summed periods' title)
    EXPECT_TRUE(form.CloseTask(true));
    ASSERT_GT(scripted->Messages().size(), beforeClose);
    EXPECT_EQ(scripted->Messages()[beforeClose], "是否保存选择汇总数据?");
    EXPECT_EQ(form.Task(), nullptr);
    EXPECT_TRUE(scripted->AllAnswered());
    const std::map<std::string, std::string> after = TableBytes(Folder());
    for (const auto& [path, bytes] : shown) {
        const auto it = after.find(path);
        EXPECT_TRUE(it != after.end() && it->second == bytes) << "closing changed " << path;
    }
}

}  // namespace
}  // namespace qs::app
