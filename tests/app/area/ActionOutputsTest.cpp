// What the action rules decide for the task book: the information sheet's record panel.
#include "tests/app/area/AreaWindow.h"

#include "shell/ui/MainWindow.h"

#include <functional>

namespace qs::app {
namespace {

using ActionOutputs = AreaWindow;

TEST_F(ActionOutputs, TheInformationSheetsRecordPanelFollowsTheTaskState)
{
    shell::ui::TMainForm form("Q");
    form.SetAppParam(Request(1));
    form.ApplyAppParam();
    ASSERT_NE(form.Task(), nullptr);
    api::TTask& task = *form.Task();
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
        EXPECT_EQ(!panel.isHidden(), c.shown) << c.state;
        EXPECT_EQ(panel.isEnabled(), c.enabled) << c.state;
        c.set(task, false);
    }
}

}  // namespace
}  // namespace qs::app
