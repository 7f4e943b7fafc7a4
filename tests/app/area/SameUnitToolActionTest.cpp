// "同户集工具" in the program's windows: offered for a query list of units shown over a same-unit dataset
// only; the units it deletes leave the same-unit dataset, the linked dataset keeps them.
#include "tests/app/area/AreaWindow.h"

#include "analysis/Install.h"
#include "platform/base/Seam.h"
#include "platform/xbase/Table.h"
#include "scripts/sampletask/SampleBuild.h"
#include "share/api/report/LinkObj.h"
#include "share/api/seams/AnalysisSeam.h"
#include "share/api/storage/RpDataset.h"
#include "share/api/storage/RpRecord.h"
#include "units/Install.h"
#include "units/datasets/SameBbhFactory.h"
#include "units/ui/SameBbhToolWindow.h"

#include <QAction>

#include <gtest/gtest.h>

namespace qs::app {
namespace {

class SameUnitToolAction : public AreaWindow {
protected:
    SameUnitToolAction()
    {
        units::Install(app);
        analysis::Install(app);
    }
    // A query list "QL1" of the unit's code, added to the task.
    static api::TReport& AddList(api::TTask& task, const std::string& code)
    {
        auto owned = sample::NewReport(task, "QL1", api::rkQueryList, 2, 1);
        sample::Text(*owned, 0, 0, "代码");
        auto zb = std::make_unique<api::TZb>();
        zb->Expression = "ID()";
        sample::Data(*owned, 1, 0, api::dtC, 20).Indicator = std::move(zb);
        owned->AnalyseObj = Seam<api::IAnalysisSeam>().MakeAnalyseObj(owned->Kind, *owned);
        owned->IndexCells();
        owned->OpenDataTable();
        xbase::Table& rows = *owned->MainTable->Table();
        api::DbfGoRecord(rows, api::AppendKeyRecord(&rows, "1900----", "Addition", "0", "", ""));
        api::RecSetField(rows, "A2", code);
        EXPECT_EQ(rows.Flush(), 0);
        api::TReport& list = *owned;
        task.AddReport(api::AdoptOwned<api::TReport>(std::move(owned)));
        return list;
    }
    // The unit has a record in the period of the current dataset's information table.
    bool HasUnit(api::TTask& task, const std::string& code) const
    {
        return api::SeekRecordKey(*task.XxbTable(), sample.Periods[1], code, "0");
    }
};

TEST_F(SameUnitToolAction, TheMarkedUnitsLeaveTheSameUnitDatasetOnly)
{
    shell::ui::TMainForm form("Q");
    form.SetAppParam(Request(1));
    form.ApplyAppParam();
    api::TTask& task = *form.Task();
    const std::string code = sample.Units[2].UserId;
    api::TReport& list = AddList(task, code);
    units::datasets::BuildSameBbhDataset(task, "同户1", {task.CurrentBbq});
    form.ShowReport(list);
    form.UpdateActionStates();
    EXPECT_FALSE(form.Action("aSamebbhTool")->isEnabled());  // the main dataset
    form.SwitchDataset("同户1");
    form.ShowReport(list);
    form.UpdateActionStates();
    ASSERT_TRUE(form.Action("aSamebbhTool")->isEnabled());
    ASSERT_TRUE(HasUnit(task, code));

    bool shown = false;
    test::WhenModalShown<units::ui::Tfrmsamebbhtool>([&](units::ui::Tfrmsamebbhtool& tool) {
        shown = true;
        scripted->AnswerMessage(qs::ui::Answer::Yes);
        tool.DeleteAction()->trigger();
        tool.QuitAction()->trigger();
    });
    form.Trigger("aSamebbhTool");
    EXPECT_TRUE(shown);
    EXPECT_EQ(task.GetCurrentDataset(), "同户1");
    EXPECT_FALSE(HasUnit(task, code));
    form.SwitchDataset("main");
    EXPECT_TRUE(HasUnit(task, code));  // the linked dataset keeps the unit
}

}  // namespace
}  // namespace qs::app
