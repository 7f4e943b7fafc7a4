// The main window's actions over the task book: saving, calculating, deleting, auditing, the clipboard,
// printing, the view settings of the task and the help files.
#include "shell/ui/MainWindow.h"
#include "shell/ui/MainWindowParts.h"
#include "shell/ui/PrintPageNumber.h"
#include "shell/ui/UnitGridModel.h"

#include "shell/ActionCatalog.h"
#include "shell/MainWindowRules.h"
#include "units/ui/RpTree.h"

#include "audit/DetailedAudit.h"
#include "lib/DateUtils.h"
#include "lib/IntList.h"
#include "lib/OptionText.h"
#include "lib/RpBbq.h"
#include "lib/RtlText.h"
#include "lib/SysConfig.h"
#include "lib/ui/StartupPicture.h"
#include "lib/ui/TaskWaitForm.h"
#include "platform/base/App.h"
#include "platform/base/Error.h"
#include "platform/base/Seam.h"
#include "platform/encoding/Gbk.h"
#include "platform/fs/Path.h"
#include "platform/ui/UserInteraction.h"
#include "share/api/folder/TaskFolder.h"
#include "share/api/folder/TaskRegMgr.h"
#include "share/api/report/CalcSwitches.h"
#include "share/api/report/DataCell.h"
#include "share/api/report/Report.h"
#include "share/api/seams/FormulaSeam.h"
#include "share/api/storage/RpDataset.h"
#include "share/api/storage/RpRecord.h"
#include "share/api/task/RegisterInfo.h"
#include "share/api/task/Task.h"
#include "share/api/task/TaskOption.h"
#include "workbook/engine/Messenger.h"
#include "workbook/rules/PrintLayout.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QCursor>
#include <QDesktopServices>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>

namespace qs::shell::ui {

// ---- the task book's operations ----

void TMainForm::CheckNotProtected() const
{
    // Throws only while the task is in protect mode; with no task open, the check passes.
    if (m_task && m_task->InProtect)
        throw Exception("当前任务处于保护状态下，不能编辑！\r\n要取消保护状态，请按F5！");
}

// Fills m_handlers with lambdas that capture this; each lambda checks the task and the area
// itself.
void TMainForm::BuildBookActions()
{
    m_handlers["aPost"] = [this] {
        if (!m_task || !m_area) return;
        // While a computed result is shown, the save is handed to the selective-summary save
        // action instead of the area.
        if (m_task->ShowingComputedResult) {
            // A selective summary's result goes only where its own save puts it.
            Trigger("aSaveSeletiveSumResult");
            return;
        }
        if (m_area->Save()) {
            // The save ran a pending summary: its units appear in the list.
            ShowUnitList();
            RefreshUnitRecords();
        }
    };
    m_handlers["aCalc"] = [this] {
        // Calculates only when a unit is current, so an empty user id does nothing.
        if (m_area && m_task && !m_task->CurrentUserid.empty()) m_area->CalcActive();
    };
    m_handlers["aCalcAll"] = [this] {
        if (m_area) m_area->CalcAll();
    };
    m_handlers["aDelete"] = [this] {
        if (!m_task || !m_area) return;
        // The editor is closed first. Each check below throws and leaves every unit in place; they
        // run in order: protection, read-only user, read-only dataset, query mode.
        m_area->EndEdit(true);
        if (m_task->InProtect) throw Exception("保护状态下不允许删除报表！");
        if (m_task->IsReadOnlyUser()) throw Exception("只读用户，不允许删除报表！");
        if (m_task->IsSameBbhDataset()) throw Exception("只读数据集，不能删除报表！");
        if (m_task->IsQueryMode()) throw Exception("查询状态下，不能删除报表！");
        // False means nothing was deleted, so the unit list is kept as it is.
        if (!m_area->DeleteSelectedUnits()) return;
        ReloadUnitsAfterDeletion();
    };
    for (const char* name :
         {"aAudit", "aAuditRow", "aInnercheck", "aInterCheck", "aAuditAll", "aWarningAuditCurrent",
          "aWarningAuditall", "aAuditExp", "aAuditAllExp", "aAuditRowAllExp", "aAuditRowWarning"}) {
        // Each audit action's option is looked up once, when the handlers are built, and captured
        // by value; every name listed must have an option.
        const TAuditRunOption option = *AuditOptionOfAction(name);
        m_handlers[name] = [this, option] {
            if (!m_task || !m_area) return;
            // The shown sheet is committed, then RunAudit resets any item choice left by a
            // detailed audit.
            m_area->Commit(false);
            RunAudit(option, true);
        };
    }
    // The clipboard and the selection of the shown sheet.
    m_handlers["aCopy"] = [this] {
        if (m_area && !m_area->EditorOpen()) m_area->Copy();
    };
    m_handlers["aCut"] = [this] {
        if (!m_area) return;
        CheckNotProtected();
        if (m_area->EditorOpen()) return;
        m_area->Copy();
        // Copies first; the cells are cleared only when a unit is current, so without one a cut
        // acts as a copy.
        if (!m_task->CurrentUserid.empty()) m_area->Clear();
    };
    m_handlers["aPaste"] = [this] {
        if (!m_area || m_area->EditorOpen() || m_task->CurrentUserid.empty()) return;
        m_area->Paste();
    };
    m_handlers["aClear"] = [this] {
        if (m_area) m_area->Clear();
    };
    m_handlers["aSelectall"] = [this] {
        if (m_area) m_area->SelectAll();
    };
    // Printing beyond the shown report.
    m_handlers["aprintAll"] = [this] {
        if (m_area) m_area->PrintAll();
    };
    m_handlers["aPrintEmptryReport"] = [this] {
        // Toggles the global print-empty-form switch and shows its new value in the action's check
        // mark.
        workbook::SetPrintEmptyFormSwitch(!workbook::PrintEmptyFormSwitch());
        m_qactions.at("aPrintEmptryReport")->setChecked(workbook::PrintEmptyFormSwitch());
    };
    m_handlers["aSetFix"] = [this] {
        if (!m_area) return;
        // Commits before toggling, then updates the caption to the report's new fixed state.
        m_area->Commit(true);
        m_area->ToggleFixedRowsCols();
        UpdateFixCaption();
    };
    // View settings of the task.
    for (int mode = 0; mode < 3; ++mode)
        m_handlers[kTabLabelActions[mode]] = [this, mode] { SetTabLabelKind(mode); };
    m_handlers["aRowfirst"] = [this] { SetColumnFirst(false); };
    m_handlers["aColFirst"] = [this] { SetColumnFirst(true); };
    // Six aggregate kinds; the chosen index is stored in SummaryAggregate, and only its action is
    // checked, like radio buttons.
    for (int kind = 0; kind < 6; ++kind)
        m_handlers[kAggregateActions[kind]] = [this, kind] {
            if (!m_task) return;
            m_task->SummaryAggregate = static_cast<std::uint8_t>(kind);
            m_task->Modified = true;
            for (int i = 0; i < 6; ++i) m_qactions.at(kAggregateActions[i])->setChecked(i == kind);
            UpdateAggregatePanel();
        };
    m_handlers["aHelp"] = [this] { ShowHelp(0); };
    m_handlers["aFunc"] = [this] { ShowHelp(1); };
    m_handlers["amanual"] = [this] { ShowHelp(2); };
}

// The start page is asked for only when the task numbers pages dynamically; cancelling stops the
// print, and otherwise the start page stays 0.
void TMainForm::Print()
{
    if (!m_task || !m_area) return;
    int startPage = 0;
    if (m_task->DynamicPageNumber && !AskStartPageNumber(startPage)) return;
    m_area->Print(startPage);
}

void TMainForm::RunAudit(const TAuditRunOption& option, bool applyScope)
{
    if (!m_task || !m_area) return;
    // Stored as the current audit option, so a later re-audit can reuse this run's option.
    CurrentAuditOption() = option;
    // A task with register type 1 recalculates every report before it is audited.
    if (m_task->RegInfo && m_task->RegInfo->RegisterType == 1) m_area->CalcAll();
    // An ordinary audit undoes the choice of items a detailed audit left.
    if (applyScope) audit::SetAllAuditItemsSelected(*m_task, true);
    const int kind = BatchAuditKind(option);
    // The task audits the option's levels for this run only.
    api::TValueGuard<std::uint8_t> mode(m_task->AuditScopeMode, m_task->AuditScopeMode);
    api::TValueGuard<std::bitset<256>> levels(m_task->AuditLevelScope, m_task->AuditLevelScope);
    m_task->SetAuditLevelScope(AuditScopeModeOf(option.Levels));
    // OnlyCurrent audits the active report with its row and inter flags; otherwise a batch audit
    // of the chosen kind runs over all units or the selected ones.
    if (!option.OnlyCurrent)
        m_area->BatchAudit(kind, option.AllUnits);
    else
        m_area->AuditActive(option.RowAudit, option.Inter);
}

void TMainForm::UpdateFixCaption()
{
    const api::TReport* report = m_area ? m_area->ActiveReport() : nullptr;
    // The caption names the toggle's next effect: it shows the release text when the active report
    // has fixed rows or columns.
    m_qactions.at("aSetFix")->setText(report && report->HasFixedRowsCols() ? QStringLiteral("取消锁定行列")
                                                                           : QStringLiteral("锁定行列"));
}

// Updates the area, stores the mode in TabFmt, marks the task modified and checks only the chosen
// mode's action.
void TMainForm::SetTabLabelKind(int mode)
{
    if (!m_task) return;
    if (m_area) m_area->SetTabLabelKind(mode);
    m_task->TabFmt = static_cast<std::uint8_t>(mode);
    m_task->Modified = true;
    for (int i = 0; i < 3; ++i) m_qactions.at(kTabLabelActions[i])->setChecked(i == mode);
}

void TMainForm::SetColumnFirst(bool columnFirst)
{
    if (!m_task) return;
    m_task->ColumnFirst = columnFirst;
    m_task->Modified = true;
    m_qactions.at("aRowfirst")->setChecked(!columnFirst);
    m_qactions.at("aColFirst")->setChecked(columnFirst);
}

// Runs for each loaded task: printing empty forms is switched off, and the tab-label mode and
// row/column order are taken from the task, with mode 0 and row-first used when no task is open.
void TMainForm::ApplyTaskViewSettings()
{
    workbook::SetPrintEmptyFormSwitch(false);
    m_qactions.at("aPrintEmptryReport")->setChecked(false);
    MarkTaskSwitches();
    const int mode = m_task ? m_task->TabFmt : 0;
    for (int i = 0; i < 3; ++i) m_qactions.at(kTabLabelActions[i])->setChecked(i == mode);
    if (m_area) m_area->SetTabLabelKind(mode);
    const bool columnFirst = m_task && m_task->ColumnFirst;
    m_qactions.at("aRowfirst")->setChecked(!columnFirst);
    m_qactions.at("aColFirst")->setChecked(columnFirst);
}

void TMainForm::ShowHelp(int kind)
{
    // kind indexes this table: 0 is the help file, 1 the function file and 2 the manual; at()
    // throws for any other kind. The config key gives the path, with the default name used when it
    // is unset.
    static constexpr std::array<std::pair<const char*, const char*>, 3> kFiles = {
        {{"HelpFile", "XVQ_Help.chm"}, {"FuncFile", "XVQ_FUN.CHM"}, {"manualfile", "manual.CHM"}}};
    const auto& [key, def] = kFiles.at(static_cast<std::size_t>(kind));
    const std::string path = fs::Resolve(lib::ReadSysConfigPath(key, def));
    if (!fs::FileExists(path)) {
        qs::ui::ShowMessage("提示", "未找到帮助文件:" + path + "!", qs::ui::Icon::Information);
        return;
    }
    QDesktopServices::openUrl(QUrl::fromLocalFile(Q(path)));
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event)
{
    // F1 opens the system help once, on release, and never reaches the focused control.
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
        // Press and release of an unmodified F1 are both consumed; only a non-repeated release on
        // a widget opens the help, so holding the key opens it once.
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_F1 && key->modifiers() == Qt::NoModifier) {
            if (event->type() == QEvent::KeyRelease && !key->isAutoRepeat() && watched->isWidgetType())
                Guarded([&] { ShowHelp(0); });
            return true;
        }
    }
    // A stay-on-top window shown or hidden holds or frees the actions.
    if ((event->type() == QEvent::Show || event->type() == QEvent::Hide) && watched->isWidgetType()) {
        const auto* window = static_cast<QWidget*>(watched);
        // The zero-delay timer updates the action states after the show or hide event has been
        // processed.
        if (window != this && window->isWindow() && window->windowFlags().testFlag(Qt::WindowStaysOnTopHint))
            QTimer::singleShot(0, this, [this] { UpdateActionStates(); });
    }
    // The grid counts selected rows, while the tree counts ticked units.
    if (event->type() == QEvent::MouseMove && m_task) {
        // Over the unit grid or the tree: how many units the next batch operation takes.
        if (watched == m_unitGrid->viewport())
            StatusPanel(0)->setText(QStringLiteral("选择户数：") +
                                    QString::number(m_unitGrid->selectionModel()->selectedRows().size()));
        else if (watched == m_unitTree->viewport())
            StatusPanel(0)->setText(QStringLiteral("选择户数：") +
                                    QString::number(m_unitTree->Model().Ticked().Count()));
    }
    return QMainWindow::eventFilter(watched, event);
}

// The period is kept and the user id cleared before the list is refreshed. The first remaining row
// is then selected; if no units remain, an empty unit is set for the saved period. With the tree
// shown, it is reloaded and relocated to the current unit.
void TMainForm::ReloadUnitsAfterDeletion()
{
    if (!m_task) return;
    const std::string bbq = m_task->CurrentBbq;
    m_task->CurrentUserid.clear();
    RefreshUnitRecords();
    if (m_unitModel->rowCount() > 0)
        SelectUnitRow(0);
    else
        SetCurrentUnit(bbq, "", "", "", true);
    m_unitGrid->clearSelection();
    if (TreeShown()) {
        LoadUnitTree();
        m_unitTree->LocateUnit(m_task->GetUserNameCellText(), m_task->CurrentUpid, m_task->CurrentBtype,
                               m_task->CurrentUserid);
    }
}

}  // namespace qs::shell::ui
