/*
 * Installs two handlers. One opens the task's unit list editor, with code-box hooks and a tree
 * refresh bound to the open task. The other opens the organisation code tool.
 */
#include "shell/ui/MainWindowUnitList.h"

#include "share/api/task/Task.h"
#include "shell/ui/MainWindow.h"
#include "shell/ui/RegInfoEditor.h"
#include "units/ui/UnitListWindow.h"

namespace qs::shell::ui {

void InstallUnitListActions(TMainForm& form, std::map<std::string, std::function<void()>>& handlers)
{
    handlers["aManageUser"] = [&form, &handlers] {
        api::TTask* task = form.Task();
        if (!task) return;
        // Pending edits are committed before the editor opens.
        if (form.Area()) form.Area()->Commit(true);
        // The window's "整理报表树型结构" changes the upper codes the unit tree shows: "刷新所有节点".
        units::ui::TCodeBoxHooks hooks;
        // Each hook captures the task pointer, so the hooks work on the task that was open when
        // the editor was shown.
        hooks.Setup = [task](winkit::TIpEdit& box) { SetupUnitCodeBox(*task, box); };
        hooks.FillSegment = [task](int segment, QWidget* dropDown) {
            return FillSegmentList(*task, segment, dropDown);
        };
        hooks.FillOrgCode = [task](winkit::TIpEdit& box) { FillOrgCode(*task, box, EditOrgCode); };
        hooks.CodeName = [task](const winkit::TIpEdit& box) { return FirstSegmentCodeName(*task, box); };
        units::ui::ShowUnitListEditor(
            task->GetUserListFileName(), *task,
            [&handlers] {
                if (auto refresh = handlers.find("aRefresh"); refresh != handlers.end() && refresh->second)
                    refresh->second();
            },
            hooks);
    };
    handlers["aIdcTool"] = [&form] {
        // Pending edits are committed only when a task and a sheet area exist. The tool opens with
        // an empty code either way.
        if (form.Task() && form.Area()) form.Area()->Commit(true);
        EditOrgCode("");
    };
}

}  // namespace qs::shell::ui
