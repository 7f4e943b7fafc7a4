// The menus the main window fills each time they open, from the registry and the current unit (the other
// tasks, the items that add subordinate units), the sheet pop-up's tidying, and showing another task's
// data in the copy of the program that has it open.
#include "shell/ui/MainWindow.h"
#include "shell/ui/MainWindowParts.h"
#include "shell/ui/MainWindowTaskCopy.h"
#include "shell/ui/MainWindowZbTools.h"

#include "lib/BbqRange.h"
#include "lib/IntList.h"
#include "lib/OptionText.h"
#include "platform/base/App.h"
#include "platform/base/Error.h"
#include "platform/encoding/Gbk.h"
#include "platform/ui/UserInteraction.h"
#include "share/api/folder/Instances.h"
#include "share/api/folder/TaskRegMgr.h"
#include "share/api/task/Task.h"
#include "shell/MainWindowRules.h"
#include "shell/OtherTasks.h"
#include "shell/TaskMenus.h"
#include "shell/ui/AddUnitDialog.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QProcess>
#include <QStringList>

#include <algorithm>
#include <iterator>

namespace qs::shell::ui {

namespace {

// A function-local static keeps the program path set through SetCopyProgram for the rest of the
// run; while it is empty, the running executable is started instead.
std::string& CopyProgram()
{
    static std::string program;
    return program;
}

// The submenus of the sheet pop-up that are hidden when none of their items can be chosen.
constexpr const char* kTidiedSubmenus[] = {"常用多维分析", "临时指标表", "查看其他任务数据"};

}  // namespace

void TMainForm::SetCopyProgram(std::string program) { CopyProgram() = std::move(program); }

// Shows another task's data for the open task's period, user and unit type: a running copy that is
// chosen for the file is told to locate the data, otherwise a new copy is started with the request
// among its arguments.
void TMainForm::OtherTaskClick(const std::string& file)
{
    // Nothing happens without an open task, or when the file is the open task itself, compared
    // case-insensitively.
    if (!m_task || enc::SameText(file, m_task->FileName)) return;
    std::string bbq;
    // The current period is converted from the open task's period type to the period type of the
    // other task's file, so the request names the matching period there.
    lib::ConvertBbq(m_task->BbqType, api::GetTaskFileBbqType(file), m_task->CurrentBbq, bbq);
    std::string request = OtherTaskRequest(bbq, m_task->CurrentUserid, m_task->CurrentBtype);

    auto* messenger = App::Instance().Find<api::TInstanceMessenger>();
    std::vector<std::int32_t> copies;
    if (messenger) {
        lib::TIntList list;
        messenger->FindOtherInstances(list);
        for (int i = 0; i < list.Count(); ++i) copies.push_back(list.Get(i));
    }
    // Each other instance can be asked with the "activetask" command; a nonzero result is the
    // handle of the copy that gets the request, and 0 means a new copy is started.
    const std::int32_t copy = ChooseTaskCopy(
        copies,
        [messenger](std::int32_t handle) { return messenger->SendInstanceCommand(handle, "activetask", ""); },
        file);
    if (copy != 0) {
        // Option fn is added only for a running copy; a new copy gets the file through
        // NewCopyArguments instead.
        lib::WriteOption(request, "fn", file);
        messenger->SendInstanceCommand(copy, "locate", request);
        return;
    }
    const std::string program =
        CopyProgram().empty() ? QCoreApplication::applicationFilePath().toStdString() : CopyProgram();
    const std::vector<std::string> args = NewCopyArguments(program, file, request);
    QStringList arguments;
    // args[0] is the program itself, so the argument list starts at index 1.
    for (std::size_t i = 1; i < args.size(); ++i) arguments << Q(args[i]);
    // A failed start becomes an exception that names the program path.
    if (!QProcess::startDetached(Q(program), arguments)) throw Exception("不能启动程序：" + program);
}

// Rebuilt from nothing each time it opens; each item captures its task's file name by value,
// because the item list is a temporary.
void TMainForm::FillOtherTasksMenu(QMenu& menu)
{
    menu.clear();
    if (!m_task) return;
    for (const TTaskMenuItem& item : OtherTaskItems(api::GetRpTaskRegMgr(), m_task->FileName)) {
        QAction* action = menu.addAction(Q(item.Caption));
        const std::string file = item.FileName;
        connect(action, &QAction::triggered, this, [this, file] { Guarded([&] { OtherTaskClick(file); }); });
    }
}

void TMainForm::FillSubordinateMenu(QMenu& menu)
{
    menu.clear();
    bool enabled = false;
    if (m_task) {
        // Only units returned for the open task's upper unit appear; upid and btype are copied
        // into each handler so they outlive the item list.
        for (const TSubordinateItem& item : SubordinateItems(SubordinateUpperUnit(*m_task))) {
            QAction* action = menu.addAction(Q(item.Caption));
            const std::string upid = item.Upid, btype = item.Btype;
            connect(action, &QAction::triggered, this,
                    [this, upid, btype] { Guarded([&] { AddSubordinateUnit(upid, btype); }); });
        }
        enabled = SubordinateMenuEnabled(*m_task);
    }
    // The submenu's entry is disabled and hidden unless the open task allows adding subordinate
    // units, and it is also hidden when that is allowed but there are no items.
    menu.menuAction()->setEnabled(enabled);
    menu.menuAction()->setVisible(enabled && !menu.isEmpty());
}

// Needs a current period before anything else; pending edits in the shown area are committed
// before the new unit's properties are asked for, and a cancelled dialog or an empty userid adds
// nothing.
void TMainForm::AddSubordinateUnit(const std::string& upid, const std::string& btype)
{
    if (!m_task) return;
    if (m_task->CurrentBbq.empty()) {
        qs::ui::ShowMessage("提示", "请先增加报表期，然后才能录入报表！", qs::ui::Icon::Information);
        return;
    }
    if (m_area) m_area->Commit(true);
    std::string properties;
    if (!InputNewUnit(this, *m_task, btype, properties, "")) return;
    const std::string userid = lib::ReadOption(properties, "userid");
    if (userid.empty()) return;
    // The unit name and userid are read from the option text that InputNewUnit filled in.
    AddUnitRecord(m_task->CurrentBbq, upid, true, lib::ReadOption(properties, "username"), btype, userid);
}

// Only the four submenu names below get items on opening; any other submenu keeps the items read
// from the menu file.
void TMainForm::ConnectRunTimeSubmenu(QMenu& parent, QMenu& sub)
{
    const std::string name = sub.objectName().toStdString();
    // Filled when the menu that holds it opens, so that its visibility is known before it shows.
    if (name == "mInputData")
        connect(&parent, &QMenu::aboutToShow, this, [this, &sub] {
            Guarded([&] {
                // Action states are refreshed before filling, so the other items of the opening
                // menu show current states.
                UpdateActionStates();
                FillSubordinateMenu(sub);
            });
        });
    else if (name == "OtherTasks")
        connect(&parent, &QMenu::aboutToShow, this,
                [this, &sub] { Guarded([&] { FillOtherTasksMenu(sub); }); });
    else if (name == "mSendDatato")
        connect(&parent, &QMenu::aboutToShow, this,
                [this, &sub] { Guarded([&] { FillSendDataToMenu(*this, sub); }); });
    else if (name == "mCopyDataFromTasks")
        connect(&parent, &QMenu::aboutToShow, this, [this, &sub] {
            Guarded([&] {
                UpdateActionStates();
                FillCopyFromTasksMenu(*this, sub);
            });
        });
}

// Before the sheet pop-up shows, it makes sure an other-tasks submenu exists, refills it and the
// temporary-indicator items, tidies the separators, then hides submenus that would show nothing.
void TMainForm::PrepareSheetPopup(QMenu& menu)
{
    // The submenu is looked up among direct children by object name, so repeated openings reuse
    // one submenu instead of adding another each time.
    QMenu* others = menu.findChild<QMenu*>(QStringLiteral("OtherTasks"), Qt::FindDirectChildrenOnly);
    if (!others) {
        others = menu.addMenu(QStringLiteral("查看其他任务数据"));
        others->setObjectName(QStringLiteral("OtherTasks"));
    }
    FillOtherTasksMenu(*others);
    FillTempzbPopup(*this, menu);

    std::vector<TPopupEntry> entries;
    const QList<QAction*> items = menu.actions();
    // entries stays index-aligned with items, so the tidied visibility is written back by
    // position.
    for (const QAction* item : items) entries.push_back({item->isSeparator(), item->isVisible()});
    TidyPopupSeparators(entries);
    for (qsizetype i = 0; i < items.size(); ++i)
        items[i]->setVisible(entries[static_cast<std::size_t>(i)].Visible);
    for (QAction* item : items) {
        QMenu* sub = item->menu();
        if (!sub) continue;
        const QList<QAction*> subItems = sub->actions();
        const bool usable = std::any_of(subItems.begin(), subItems.end(),
                                        [](const QAction* a) { return a->isVisible() && a->isEnabled(); });
        const std::string title = sub->title().toStdString();
        const bool tidied = std::any_of(std::begin(kTidiedSubmenus), std::end(kTidiedSubmenus),
                                        [&](const char* t) { return title == t; });
        // An empty submenu is always hidden; one of the three listed titles is also hidden when
        // none of its items is both visible and enabled, for example when all its items are
        // disabled.
        if (subItems.isEmpty() || (tidied && !usable)) item->setVisible(false);
    }
}

}  // namespace qs::shell::ui
