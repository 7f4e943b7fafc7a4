// What the action rules decide for the task book: the information sheet's record panel.
#include "tests/app/area/AreaWindow.h"

#include "shell/ui/MainWindow.h"

#include <functional>
#include <string>
#include <vector>

namespace qs::app {
namespace {

using ActionOutputs = AreaWindow;

// Each case switches one task state on, recomputes the action states, checks the record panel's
// visibility and enabled state, then switches the state back off so the next case starts from the
// plain task.
TEST_F(ActionOutputs, TheInformationSheetsRecordPanelFollowsTheTaskState)
{
    shell::ui::TMainForm form("Q");
    form.SetAppParam(Request(1));
    form.ApplyAppParam();
    ASSERT_NE(form.Task(), nullptr);
    api::TTask& task = *form.Task();
    // Showing the information report makes its sheet the active one, whose audit-mark button is
    // the panel checked below.
    form.ShowReport(*task.GetXxbReport());
    QWidget& panel = form.Area()->Book()->ActiveSheet()->AuditMarkButton();
    struct Case {
        const char* state;
        std::function<void(api::TTask&, bool)> set;
        bool shown, enabled;
    };
    const Case cases[] = {
        {"plain", [](api::TTask&, bool) {}, true, true},
        {"protected", [](api::TTask& t, bool on) { t.InProtect = on; }, true, false},
        {"balance mode", [](api::TTask& t, bool on) { t.BalanceMode = on ? 1 : 0; }, false, false},
    };
    for (const Case& c : cases) {
        c.set(task, true);
        form.UpdateActionStates();
        // The panel counts as shown when it is not hidden; protection keeps it visible but
        // disabled, and balance mode hides it.
        EXPECT_EQ(!panel.isHidden(), c.shown) << c.state;
        EXPECT_EQ(panel.isEnabled(), c.enabled) << c.state;
        c.set(task, false);
    }
}

TEST_F(ActionOutputs, TheSheetReportsWhetherItsSelectedCellsAreBalanceRoots)
{
    shell::ui::TMainForm form("Q");
    form.SetAppParam(Request(1));
    form.ApplyAppParam();
    ASSERT_NE(form.Task(), nullptr);
    api::TReport& report = *form.Area()->ActiveReport();
    api::TDataCell* cell = TypedCell(report);
    ASSERT_NE(cell, nullptr);
    // Making the typed cell current selects it, so it is the only selected cell the inputs below
    // look at.
    form.Area()->Book()->ActiveSheet()->SetCurrentCell(cell->MainCell->GetCell());
    const std::string name = cell->MainCell->GetName();
    struct Case {
        std::vector<std::string> delayed, roots;
        bool allDelayed, allRoots;
    };
    // A delayed list holding only "ZZ1" leaves the selected cell out and gives false, while the
    // roots list matches the cell's own name.
    const Case cases[] = {
        {{}, {}, false, false},
        {{name}, {}, true, false},
        {{"ZZ1"}, {"zz1", name}, false, true},  // names compared without regard to case
    };
    for (const Case& c : cases) {
        report.DelayBalanceRoots = c.delayed;
        report.BalanceRoots = c.roots;
        shell::TActionInputs in;
        form.Area()->FillActionInputs(in);
        EXPECT_EQ(in.AllSelectedAreDelayedRoots, c.allDelayed) << name;
        EXPECT_EQ(in.AllSelectedAreBalanceRoots, c.allRoots) << name;
    }
    // Nothing selected: no root action applies.
    report.SetSelection({}, false);
    // The cell's name is listed here, so the false result can only come from the empty selection.
    report.DelayBalanceRoots = {name};
    shell::TActionInputs none;
    form.Area()->FillActionInputs(none);
    EXPECT_FALSE(none.AllSelectedAreDelayedRoots);
}

}  // namespace
}  // namespace qs::app
