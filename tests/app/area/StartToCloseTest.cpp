/*
 * Drives the sample task's main window from opening to closing: a typed and saved value survives
 * reopening, changed data make the close ask, display conditions hide tabs, new periods take
 * units, zoom items set the scale, and a new unit record is written. Each test builds its own
 * TMainForm from AreaWindow's Request for a unit index. A test that reopens the task first closes
 * the earlier window, so the next one reads what was stored on disk.
 */
#include "tests/app/area/AreaWindow.h"

#include "formula/Install.h"
#include "lib/IntList.h"
#include "lib/RtlText.h"
#include "platform/base/App.h"
#include "scripts/sampletask/SampleTask.h"
#include "share/api/report/Cell.h"
#include "share/api/report/DataCell.h"
#include "share/api/report/Report.h"
#include "share/api/storage/RpDataset.h"
#include "share/api/storage/RpRecord.h"
#include "share/api/task/RegisterInfo.h"
#include "share/api/task/Task.h"
#include "share/api/task/TaskOption.h"
#include "tests/support/QtAppTest.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/TempDir.h"
#include "winkit/Install.h"
#include "workbook/ui/Install.h"
#include "workbook/ui/RpSheet.h"
#include "workbook/ui/TaskBook.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QComboBox>

#include <QCloseEvent>
#include <QLabel>
#include <QTableView>
#include <algorithm>

#include <gtest/gtest.h>

namespace qs::app {
namespace {

// Adds nothing to AreaWindow; it only groups these tests.
class StartToClose : public AreaWindow {};

TEST_F(StartToClose, AValueTypedAndSavedIsThereAfterReopening)
{
    api::TCellRange at;
    {
        // Scoped so this window is closed, and its task released, before the second window opens
        // the same task.
        shell::ui::TMainForm form("Q");
        form.SetAppParam(Request(1));
        form.show();
        form.ApplyAppParam();
        ASSERT_NE(form.Task(), nullptr) << testing::PrintToString(scripted->Messages());
        EXPECT_EQ(form.Task()->CurrentUserid, sample.Units[1].UserId);
        // The first sheet after the information sheet is shown, and named in the status bar.
        api::TReport* report = form.Area()->ActiveReport();
        ASSERT_NE(report, nullptr);
        EXPECT_EQ(report->Name, "B1");
        EXPECT_FALSE(form.StatusPanel(2)->text().isEmpty());
        EXPECT_FALSE(form.Action("aPost")->isEnabled());  // nothing typed yet

        api::TDataCell* cell = TypedCell(*report);
        ASSERT_NE(cell, nullptr);
        // Only the cell's position is kept, because the cell object belongs to this window's task,
        // which is gone after close.
        at = cell->MainCell->GetCellRange();
        TypeInto(form, *cell, "4321");
        form.UpdateActionStates();
        ASSERT_TRUE(form.Action("aPost")->isEnabled());
        form.Action("aPost")->trigger();
        // Saving clears the modified flag, so the close below has nothing to ask and no answer is
        // scripted.
        EXPECT_FALSE(form.Area()->Modified());
        // Closing asks nothing more: the data are saved and the definition unchanged.
        EXPECT_TRUE(form.close());
        EXPECT_EQ(form.Task(), nullptr);
    }
    shell::ui::TMainForm form("Q");
    form.SetAppParam(Request(1));
    form.ApplyAppParam();
    ASSERT_NE(form.Task(), nullptr);
    api::TReport* report = form.Area()->ActiveReport();
    ASSERT_NE(report, nullptr);
    // The lambda reads through the report on each call, so after a unit change it shows that
    // unit's record.
    const auto valueAt = [&] {
        return report->GetCell(at.row, at.col)->MainCell()->GetDataCell()->GetValueText();
    };
    EXPECT_EQ(valueAt(), "4321");
    // Another unit shows its own value there.
    form.SelectUnitRow(0);
    EXPECT_NE(form.Task()->CurrentUserid, sample.Units[1].UserId);
    EXPECT_NE(valueAt(), "4321");
    EXPECT_TRUE(scripted->Messages().empty()) << testing::PrintToString(scripted->Messages());
}

TEST_F(StartToClose, ChangedDataAskBeforeTheWindowCloses)
{
    shell::ui::TMainForm form("Q");
    form.SetAppParam(Request(2));
    form.ApplyAppParam();
    ASSERT_NE(form.Task(), nullptr);
    api::TReport& report = *form.Area()->ActiveReport();
    api::TDataCell* cell = TypedCell(report);
    ASSERT_NE(cell, nullptr);
    TypeInto(form, *cell, "77");
    const api::TCellRange at = cell->MainCell->GetCellRange();
    // With this option set, closing with changed data asks the question; the queued No discards
    // the typed 77.
    form.Task()->Option->promtDataChanged = true;  // the task asks before it saves
    scripted->AnswerMessage(ui::Answer::No);       // not saved: the stored value comes back
    EXPECT_TRUE(form.close());
    ASSERT_FALSE(scripted->History().empty());
    EXPECT_EQ(scripted->History().front().text, "数据已经修改，是否保存?");

    // The same unit opened again must show the stored value, not 77.
    shell::ui::TMainForm again("Q");
    again.SetAppParam(Request(2));
    again.ApplyAppParam();
    ASSERT_NE(again.Task(), nullptr);
    EXPECT_NE(again.Area()->ActiveReport()->GetCell(at.row, at.col)->MainCell()->GetDataCell()->GetValueText(),
              "77");
}

TEST_F(StartToClose, AReportWhoseDisplayConditionFailsLeavesTheTabs)
{
    shell::ui::TMainForm form("Q");
    form.SetAppParam(Request(1));
    form.ApplyAppParam();
    ASSERT_NE(form.Task(), nullptr);
    // B2 only for units of more than 25 employees (the sample gives unit i 10 * (i + 1)).
    form.Task()->FindReport("B2")->dispcondition = "B3>25";
    // Rebuilt on each call, because each LocateUnit rebuilds the tabs.
    const auto tabs = [&] {
        std::vector<std::string> names;
        for (const auto& entry : form.Area()->Book()->TabSheets()) names.push_back(entry.first);
        return names;
    };
    const auto has = [](const std::vector<std::string>& names, const char* name) {
        return std::find(names.begin(), names.end(), name) != names.end();
    };
    ASSERT_TRUE(form.LocateUnit(sample.Units[2].UserId, sample.Units[2].Btype));
    EXPECT_TRUE(has(tabs(), "B2"));
    ASSERT_TRUE(form.LocateUnit(sample.Units[1].UserId, sample.Units[1].Btype));
    EXPECT_FALSE(has(tabs(), "B2"));
    EXPECT_TRUE(has(tabs(), "B1"));
    ASSERT_TRUE(form.LocateUnit(sample.Units[3].UserId, sample.Units[3].Btype));
    EXPECT_TRUE(has(tabs(), "B2"));
}

TEST_F(StartToClose, ABaseUnitInstallationFilesForItselfInANewPeriod)
{
    api::TRegisterInfo reg;
    reg.Guid = "{5B0E2A41-0C3D-4F5E-8A9B-1C2D3E4F5A6B}";
    reg.MajorVersion = "{6C1F3B52-1D4E-4A6F-9B0C-2D3E4F5A6B7C}";
    reg.RegisterType = 1;
    reg.UserId = "320999000000001";
    reg.UserName = "本单位";
    // The registration is written into the task folder before OpenTask, so opening the task reads
    // it.
    reg.SaveToFiles(Folder() + "task.ini", Folder() + "Userinfo.ini");
    shell::ui::TMainForm form("Q");
    form.OpenTask(Folder());
    ASSERT_NE(form.Task(), nullptr);
    scripted->AnswerText(std::string("2026----"));
    form.Trigger("aAddBBQ");
    EXPECT_EQ(form.Task()->CurrentBbq, "2026----");
    // In a new period, the registered unit files for itself: the unit grid holds just that one
    // unit, with upid "--" and type "0".
    ASSERT_EQ(form.UnitGrid()->model()->rowCount(), 1) << testing::PrintToString(scripted->Messages());
    EXPECT_EQ(form.Task()->CurrentUserid, reg.UserId);
    EXPECT_EQ(form.Task()->CurrentUpid, "--");
    EXPECT_EQ(form.Task()->CurrentBtype, "0");
    EXPECT_EQ(form.UnitGrid()->model()->index(0, 1).data().toString().toStdString(), reg.UserName);
    EXPECT_EQ(form.Area()->ActiveReport()->Name, "XXB");  // shown on the information sheet
}

TEST_F(StartToClose, ANewPeriodTakesTheUnitsOfThePeriodBeforeWhereTheTaskSaysSo)
{
    shell::ui::TMainForm form("Q");
    form.SetAppParam(Request(2));
    form.ApplyAppParam();
    ASSERT_NE(form.Task(), nullptr);
    const int units = form.UnitGrid()->model()->rowCount();
    ASSERT_GT(units, 1);
    form.Task()->Option->CopyBBHFromPriorBBQ = true;
    // The queued answers are used in order: the period text first, then Yes to take every unit of
    // the list.
    scripted->AnswerText(std::string("2023----"));  // before every period: the units of the first one
    scripted->AnswerMessage(ui::Answer::Yes);       // every unit of the unit list
    form.Trigger("aAddBBQ");
    EXPECT_EQ(form.Task()->CurrentBbq, "2023----");
    EXPECT_EQ(form.PeriodCombo()->currentIndex(), 1);
    EXPECT_EQ(form.UnitGrid()->model()->rowCount(), units) << testing::PrintToString(scripted->Messages());
    // The unit shown before the change, Units[2] from Request(2), is found again in the new
    // period.
    EXPECT_EQ(form.Task()->CurrentUserid, sample.Units[2].UserId);  // the unit shown before, found again
    EXPECT_TRUE(scripted->AllAnswered());
}

TEST_F(StartToClose, EachZoomItemIsTheScaleTheSheetTakes)
{
    shell::ui::TMainForm form("Q");
    form.SetAppParam(Request(1));
    form.ApplyAppParam();
    ASSERT_NE(form.Task(), nullptr);
    api::TReport* report = form.Area()->ActiveReport();
    ASSERT_NE(report, nullptr);
    // Each zoom item is the scale the sheet takes.
    for (const auto& [index, factor] : {std::pair{6, 1.2F}, {4, 0.9F}, {5, 1.0F}}) {
        form.ZoomCombo()->setCurrentIndex(index);
        emit form.ZoomCombo()->activated(index);
        EXPECT_FLOAT_EQ(report->GetZoomFactor(), factor) << form.ZoomCombo()->itemText(index).toStdString();
    }
    // The last item chosen, 5, is what viewRate holds.
    EXPECT_EQ(report->viewRate, 5);
    scripted->AnswerMessage(ui::Answer::No);  // the changed zoom is not kept
    EXPECT_TRUE(form.close());
}

TEST_F(StartToClose, ANewUnitsRecordIsMarkedAndItsListReportTakesItsEarlierRows)
{
    shell::ui::TMainForm form("Q");
    form.SetAppParam(Request(1));
    form.ApplyAppParam();
    ASSERT_NE(form.Task(), nullptr);
    api::TTask& task = *form.Task();
    api::TReport& rows = *task.FindReport("P1");
    // Set in memory before the new period is added, so that aAddBBQ and AddUnitRecord see it.
    rows.AutoCopyPrior = 1;  // the list report carries its rows into a new period
    scripted->AnswerText(std::string("2026----"));
    form.Trigger("aAddBBQ");
    ASSERT_EQ(task.CurrentBbq, "2026----");
    const sample::TSampleUnit& unit = sample.Units[2];
    form.AddUnitRecord("2026----", unit.Upid, true, unit.UserName, unit.Btype, unit.UserId);
    EXPECT_EQ(task.CurrentUserid, unit.UserId);
    EXPECT_EQ(form.Area()->ActiveReport(), task.GetXxbReport());
    // The information record carries its check flag.
    xbase::Table& xxb = *task.XxbTable();
    ASSERT_TRUE(api::SeekRecordKey(xxb, "2026----", unit.UserId, unit.Btype));
    // The information record's option field, trimmed, must read "01".
    EXPECT_EQ(lib::Trim(api::RecGetOption(xxb)), "01");
    // The product rows of 2025 come over with their names, their quantities emptied.
    xbase::Table& table = *rows.MainTable->Table();
    // Collects the detail rows of a key (the key plus ISHJ "0") and pairs the first two data
    // fields of each row.
    const auto names = [&](const std::string& bbq) {
        lib::TIntList recNos;
        // The key's detail rows (ISHJ "0"), not its totals record.
        api::CollectKeyRecNos(table, api::MakeRecordKey(bbq, unit.UserId, unit.Btype) + "0", recNos);
        std::vector<std::pair<std::string, std::string>> found;
        for (int i = 0; i < recNos.Count(); ++i) {
            api::DbfGoRecord(table, recNos.Get(i));
            found.emplace_back(lib::Trim(api::RecGetField(table, rows.DataCells[0]->GetDbFieldName())),
                               lib::Trim(api::RecGetField(table, rows.DataCells[1]->GetDbFieldName())));
        }
        return found;
    };
    const auto before = names("2025----");
    ASSERT_EQ(before.size(), 2u);
    const auto carried = names("2026----");
    ASSERT_EQ(carried.size(), before.size());
    // The names come over in the same order as in 2025, and each quantity is empty.
    for (std::size_t i = 0; i < carried.size(); ++i) {
        EXPECT_EQ(carried[i].first, before[i].first);
        EXPECT_EQ(carried[i].second, "");
    }
    // Opened again, nothing is added twice.
    form.AddUnitRecord("2026----", unit.Upid, true, unit.UserName, unit.Btype, unit.UserId);
    EXPECT_EQ(names("2026----").size(), before.size());
}

}  // namespace
}  // namespace qs::app
