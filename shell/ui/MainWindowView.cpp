/*
 * Runs the main window's view and editing commands. InstallViewActions fills the name-keyed
 * handler map with lambdas that capture the window by reference. SetUpViewActions prepares the
 * check marks, a shortcut and the menu bar's pop-up. The lambdas call local helpers that reach the
 * task through form.Task() and the workbook through form.Area()->Book(), and each helper returns
 * quietly when either is missing. The auto-save setting is an index into kAutoSaveChoices, kept on
 * the task and applied to the timer by ApplyAutoSave after every change or undo.
 */
#include "shell/ui/MainWindowView.h"

#include "analysis/SheetHelpers.h"
#include "lib/FileUtils.h"
#include "lib/ui/WindowHelpers.h"
#include "platform/encoding/Gbk.h"
#include "platform/ui/UserInteraction.h"
#include "platform/ui/qt/QtText.h"
#include "share/api/report/Cell.h"
#include "share/api/report/Report.h"
#include "share/api/report/Undo.h"
#include "share/api/task/Task.h"
#include "shell/MainWindowRules.h"
#include "shell/MenuFile.h"
#include "shell/ui/MainWindow.h"
#include "workbook/ui/RpSheet.h"
#include "workbook/ui/TaskBook.h"

#include <QAction>
#include <QButtonGroup>
#include <QDialog>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QRadioButton>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>

namespace qs::shell::ui {

namespace {

// A choice's position is its button id in AskAutoSaveInterval and the value kept in the task's
// AutoSaveInterval, so reordering the list changes what stored settings mean.
constexpr const char* kAutoSaveChoices[] = {"不自动存盘",         "每隔1分钟自动存盘", "每隔3分钟自动存盘",
                                            "每隔5分钟自动存盘",  "每隔8分钟自动存盘", "每隔10分钟自动存盘",
                                            "每隔30分钟自动存盘", "每隔60分钟自动存盘"};

// With no task, or an interval of zero or less, the timer stops; otherwise start restarts it with
// the new period, so a changed setting takes effect at once.
void ApplyAutoSave(TMainForm& form)
{
    const int interval = form.Task() ? AutoSaveIntervalMs(form.Task()->AutoSaveInterval) : 0;
    if (interval > 0)
        form.AutoSaveTimer()->start(interval);
    else
        form.AutoSaveTimer()->stop();
}

// After an undo or redo: the restored values and settings show.
void RefreshAfterUndo(TMainForm& form)
{
    // An undo can restore the auto-save setting, so the timer is reapplied before the caption and
    // sheet are refreshed.
    ApplyAutoSave(form);
    form.UpdateCaption();
    if (form.Area()) form.Area()->RepaintActive();
}

// strip points at one of the book's bool members, so one helper serves both header strips. The
// flag takes the action's current check state, then visibility, layout and repaint are redone in
// that order so the new layout is what gets drawn.
void ToggleStrip(TMainForm& form, const char* action, bool workbook::TTaskBook::*strip)
{
    QAction* a = form.Action(action);
    workbook::TTaskBook* book = form.Area() ? form.Area()->Book() : nullptr;
    if (!book) return;
    book->*strip = a->isChecked();
    book->UpdateVisibility();
    book->Relayout();
    book->RepaintActiveSheet();
}

void ShowEndSheet(TMainForm& form, bool last)
{
    workbook::TTaskBook* book = form.Area() ? form.Area()->Book() : nullptr;
    if (!book || book->TabSheets().empty()) return;
    // Commit(false) runs on the area before another sheet becomes active; when the wanted end
    // sheet is already active, nothing switches.
    form.Area()->Commit(false);
    workbook::TRpSheet* sheet = last ? book->TabSheets().back().second : book->TabSheets().front().second;
    if (sheet && sheet != book->ActiveSheet()) book->ActivateSheet(*sheet);
}

void HideSheet(TMainForm& form)
{
    workbook::TTaskBook* book = form.Area() ? form.Area()->Book() : nullptr;
    if (!book || !book->ActiveSheet()) return;
    const api::TReport* report = book->GetActiveReport();
    if (report && form.Task() && form.Task()->IsXxbName(report->Name)) {
        qs::ui::ShowMessage("提示", "不能隐藏信息表!", qs::ui::Icon::Information);
        return;
    }
    book->HideActiveSheet();
}

// The selected header cells of the sheet move to the left, the right or the middle of its width.
void AlignHeadCells(TMainForm& form, int alignment)
{
    api::TReport* report = form.Area() ? form.Area()->ActiveReport() : nullptr;
    if (!report) return;
    bool changed = false;
    // alignment comes from the handlers: 0 left, 1 right, 2 centre. Only main header cells with
    // HeadSelected change, and the report is marked modified and repainted only if at least one
    // did.
    for (const auto& entry : report->HeadCells)
        if (api::THeadMainCell* head = entry.second->HeadMainCell(); head && head->HeadSelected) {
            analysis::SetHeadCellAlignment(*head, alignment);
            changed = true;
        }
    if (!changed) return;
    report->Modified = 1;
    form.Area()->RepaintActive();
}

void SaveMenus(TMainForm& form)
{
    const std::optional<std::string> file =
        qs::ui::Port().SaveFileName("保存菜单定义", "", "menu.txt", {{"文本文件 (*.txt)", "*.txt"}});
    if (!file) return;
    // The menu section is converted from UTF-8 to GBK before the file is written; cancelling the
    // save dialog writes nothing.
    lib::WriteFileAtomic(*file, enc::Utf8ToGbk(WriteMenuSection(form.PopupDefinition(), "PopuMenu")));
    qs::ui::ShowMessage("", "OK", qs::ui::Icon::None);
}

}  // namespace

std::function<int(QDialog&)>& AutoSaveRunner()
{
    // Empty unless a test sets it; when set, AskAutoSaveInterval calls it instead of dialog.exec.
    static std::function<int(QDialog&)> runner;
    return runner;
}

int AskAutoSaveInterval(int setting, QWidget* parent)
{
    QDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("自动存盘设置"));
    auto* layout = new QVBoxLayout(&dialog);
    auto* group = new QButtonGroup(&dialog);
    int id = 0;
    for (const char* choice : kAutoSaveChoices) {
        auto* radio = new QRadioButton(Q(choice), &dialog);
        layout->addWidget(radio);
        group->addButton(radio, id++);
    }
    // The setting checks the button with that id, e.g. 3 checks the fourth choice. A setting
    // outside 0..7 checks none, and accepting then yields checkedId -1, which the caller treats as
    // a cancel.
    if (QAbstractButton* current = group->button(setting)) current->setChecked(true);
    lib::AddOkCancelRow(dialog, *layout, [&dialog] { dialog.accept(); });
    const int result = AutoSaveRunner() ? AutoSaveRunner()(dialog) : dialog.exec();
    return result == QDialog::Accepted ? group->checkedId() : -1;
}

void SetUpViewActions(TMainForm& form)
{
    for (const char* name : {"aViewrowheader", "aViewColHeader", "aViewStatusbar", "ppShowSimpleMenu"}) {
        form.Action(name)->setCheckable(true);
        // The header and status-bar actions start checked; only the simple-menu toggle starts
        // unchecked.
        form.Action(name)->setChecked(std::string_view(name) != "ppShowSimpleMenu");
    }
    form.Action("aSaveMenus")->setShortcut(QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_F9));
    // "显示收缩菜单" lives in the menu bar's own pop-up.
    form.menuBar()->setContextMenuPolicy(Qt::CustomContextMenu);
    // The pop-up holds only the simple-menu toggle and opens at the click point mapped to screen
    // coordinates.
    QObject::connect(form.menuBar(), &QWidget::customContextMenuRequested, &form, [&form](const QPoint& at) {
        QMenu menu(&form);
        menu.addAction(form.Action("ppShowSimpleMenu"));
        menu.exec(form.menuBar()->mapToGlobal(at));
    });
}

void InstallViewActions(TMainForm& form, std::map<std::string, std::function<void()>>& handlers)
{
    handlers["undo"] = [&form] {
        api::GetUndoFactory().Undo();
        RefreshAfterUndo(form);
    };
    handlers["Redo"] = [&form] {
        api::GetUndoFactory().Redo();
        RefreshAfterUndo(form);
    };
    // The check mark flips with the menu click; the switch follows it.
    handlers["aViewrowheader"] = [&form] {
        ToggleStrip(form, "aViewrowheader", &workbook::TTaskBook::ShowColumnStrip);
    };
    handlers["aViewColHeader"] = [&form] {
        ToggleStrip(form, "aViewColHeader", &workbook::TTaskBook::ShowRowStrip);
    };
    handlers["aViewStatusbar"] = [&form] {
        form.statusBar()->setVisible(form.Action("aViewStatusbar")->isChecked());
        if (form.Area()) form.Area()->RepaintActive();
    };
    handlers["aFirstSheet"] = [&form] { ShowEndSheet(form, false); };
    handlers["aLastSheet"] = [&form] { ShowEndSheet(form, true); };
    handlers["aHideSheet"] = [&form] { HideSheet(form); };
    handlers["aAutoSave"] = [&form] {
        api::TTask* task = form.Task();
        if (!task) return;
        // Pending edits in the area are committed with Commit(false) before the modal dialog
        // opens.
        if (form.Area()) form.Area()->Commit(false);
        const int index = AskAutoSaveInterval(task->AutoSaveInterval, &form);
        // A cancelled or empty choice leaves the task untouched; otherwise the task is marked
        // modified and the timer restarted.
        if (index < 0) return;
        task->AutoSaveInterval = index;
        task->Modified = true;
        ApplyAutoSave(form);
    };
    handlers["ppShowSimpleMenu"] = [&form] {
        const api::TTask* task = form.Task();
        // The simple menu set loads only when the toggle is checked and the task's TaskTag starts
        // with "SD"; every other case, including no task, loads "XVQMenu".
        const bool simple =
            form.Action("ppShowSimpleMenu")->isChecked() && task && task->TaskTag.starts_with("SD");
        form.LoadMenuSet(simple ? "SimpleMenu" : "XVQMenu");
    };
    handlers["aSaveMenus"] = [&form] { SaveMenus(form); };
    handlers["aLeft"] = [&form] { AlignHeadCells(form, 0); };
    handlers["aRight"] = [&form] { AlignHeadCells(form, 1); };
    handlers["aCenter"] = [&form] { AlignHeadCells(form, 2); };
    handlers["aClose"] = [&form] {
        api::TTask* task = form.Task();
        if (!task) return;
        // kind is -1 when there is no area, which the next test treats like a data sheet, so the
        // task closes.
        const int kind = form.Area() ? form.Area()->CurrentReportKind() : -1;
        // On a data sheet the task closes; an analysis sheet goes back to the last data sheet shown, or to
        // the information sheet when that one is gone.
        if (kind == api::rkBasic || kind == api::rkPlanar || kind < 0) {
            form.CloseTask(true);
            return;
        }
        api::TReport* back = form.Area()->Book() ? form.Area()->Book()->LastDataReport : nullptr;
        // The book's remembered data report is used only if it is of a basic kind; otherwise the
        // information report is tried, and with neither the task closes.
        if (!back || !back->IsBasicKind()) back = task->GetXxbReport();
        if (back)
            form.ShowReport(*back);
        else
            form.CloseTask(true);
    };
}

}  // namespace qs::shell::ui
