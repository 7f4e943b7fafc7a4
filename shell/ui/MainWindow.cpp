/*
 * Builds and runs the program's main window: the action table with its handlers, the menus, the
 * toolbars, the unit panel (a list grid and a tree), the stacked task area, a bottom dock panel
 * and the status bar. Opening a task loads and registers it, logs in, builds the task area through
 * the installable factory (or a plain report list without one), fills the periods and units, and
 * selects a unit; closing asks about unsaved data and then reverses all of this. Every action goes
 * through Trigger, which runs its handler under Guarded, so that errors become messages and
 * cancels stay silent, and then recomputes the enabled and visible states from GatherInputs.
 * m_unitScroll gates the grid and tree change signals, so that reloads made by code do not load
 * unit data.
 */
#include "shell/ui/MainWindow.h"
#include "shell/ui/MainWindowAnalysis.h"
#include "shell/ui/MainWindowAnalysisTools.h"
#include "shell/ui/MainWindowAudit.h"
#include "shell/ui/MainWindowBalance.h"
#include "shell/ui/MainWindowDatasets.h"
#include "shell/ui/MainWindowLoad.h"
#include "shell/ui/MainWindowMail.h"
#include "shell/ui/MainWindowParts.h"
#include "shell/ui/MainWindowPublishDocs.h"
#include "shell/ui/MainWindowRepair.h"
#include "shell/ui/MainWindowRows.h"
#include "shell/ui/MainWindowSameUnit.h"
#include "shell/ui/MainWindowSearch.h"
#include "shell/ui/MainWindowSubmit.h"
#include "shell/ui/MainWindowSummary.h"
#include "shell/ui/MainWindowTaskCopy.h"
#include "shell/ui/MainWindowTaskPackages.h"
#include "shell/ui/MainWindowTaskProps.h"
#include "shell/ui/MainWindowTools.h"
#include "shell/ui/MainWindowTransfers.h"
#include "shell/ui/MainWindowUnitChanges.h"
#include "shell/ui/MainWindowUnitList.h"
#include "shell/ui/MainWindowView.h"
#include "shell/ui/MainWindowZbTools.h"

#include "shell/ActionCatalog.h"
#include "shell/MainWindowRules.h"
#include "shell/SystemSetting.h"
#include "shell/ui/AddUnitDialog.h"
#include "shell/ui/BackupWizard.h"
#include "shell/ui/LoginDialogs.h"
#include "shell/ui/MainShellSeam.h"
#include "shell/ui/RegInfoEditor.h"
#include "shell/ui/RelatedTasksWindow.h"
#include "shell/ui/TaskFolderDialogs.h"
#include "shell/ui/TaskGroupsWindow.h"
#include "shell/ui/UnitGridModel.h"
#include "transport/MailPackage.h"
#include "units/sameunit/SameBbhTool.h"
#include "units/ui/RpTree.h"

#include "lib/DateUtils.h"
#include "lib/IntList.h"
#include "lib/OptionText.h"
#include "lib/RpBbq.h"
#include "lib/RtlText.h"
#include "lib/SysConfig.h"
#include "lib/ui/MenuPath.h"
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
#include "share/api/report/Undo.h"
#include "share/api/seams/AccumSeam.h"
#include "share/api/seams/FormulaSeam.h"
#include "share/api/storage/RpDataset.h"
#include "share/api/storage/RpRecord.h"
#include "share/api/task/Qbe.h"
#include "share/api/task/RegisterInfo.h"
#include "share/api/task/Task.h"
#include "share/api/task/TaskOption.h"
#include "share/api/task/UnitRecords.h"
#include "winkit/ui/HintWindow.h"
#include "workbook/engine/Messenger.h"
#include "workbook/rules/PrintLayout.h"
#include "workbook/ui/BookEvents.h"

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
#include <QItemSelectionModel>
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
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace qs::shell::ui {

namespace {

// A function-local static, so one factory serves every window and exists before first use. It
// stays empty until SetTaskAreaFactory fills it, and OpenTask then falls back to a plain report
// list.
TTaskAreaFactory& AreaFactory()
{
    static TTaskAreaFactory factory;
    return factory;
}

// The zoom items of the view box: fit, then the fixed scales.
// Toggles of the open task's switches (checked from the task when it opens).
const char* const kTaskSwitchActions[] = {"aForbidencalc", "aProtect", "aPrintColor",
                                          "aSetIgnoreAuditnoteExp"};
// Index 0 is fit and index 5 is 100%, the combo's starting item. After a failed commit the combo
// is set back to report->viewRate used as an index, so view rates share this numbering.
const char* const kZoomItems[] = {"自适应", "25%",  "50%",  "75%",  "90%",
                                  "100%",   "120%", "150%", "200%", "400%"};
// The tab-label kinds and the cell-movement directions, each group with one check mark.
const char* const kDirectionActions[] = {"aRowfirst", "aColFirst"};

// While a task opens: the hourglass, the window disabled, the task's wait window with the step's text;
// all put back however the opening ends.
// Saves the task definition under the hourglass.
void SaveDefinition(api::TTask& task)
{
    // The cursor is restored on both paths, in the catch before the rethrow and after a normal
    // save, so a failing save never leaves the hourglass pushed.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        task.SaveAll();
    } catch (...) {
        QApplication::restoreOverrideCursor();
        throw;
    }
    QApplication::restoreOverrideCursor();
}

// A scope guard for opening a task. The constructor pushes the hourglass, disables the window and
// shows the wait window at position 0; the destructor undoes these. Any exit from OpenTask,
// including qs::Abort or an exception, therefore puts the window back.
class TOpening {
public:
    // The wait window is optional: when Find gives null, Step and the destructor skip it.
    explicit TOpening(QWidget& window) : m_window(window), m_wait(App::Instance().Find<lib::TfmWait>())
    {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        m_window.setEnabled(false);
        if (m_wait) {
            m_wait->SetPosition(0);
            m_wait->show();
        }
        Step("正在打开任务文件");
    }
    ~TOpening()
    {
        if (m_wait) m_wait->hide();
        m_window.setEnabled(true);
        QApplication::restoreOverrideCursor();
    }
    // Copying is deleted so that only one guard pops the cursor; a copy would restore it twice.
    TOpening(const TOpening&) = delete;
    TOpening& operator=(const TOpening&) = delete;
    void Step(const std::string& text)
    {
        if (!m_wait) return;
        m_wait->SetCaption(text);
        // The opening runs on the UI thread without returning to the event loop, so repaint paints
        // the new text at once rather than queueing it.
        m_wait->repaint();
    }

private:
    QWidget& m_window;
    lib::TfmWait* m_wait;
};

}  // namespace

// Replaces the shared factory. Only tasks opened afterwards, in any window, use the new one.
void TMainForm::SetTaskAreaFactory(TTaskAreaFactory factory) { AreaFactory() = std::move(factory); }

TMainForm::TMainForm(std::string title, QWidget* parent)
    : QMainWindow(parent), m_title(std::move(title)), m_actions(TActionList::MainActions())
{
    setObjectName(QStringLiteral("MainForm"));
    // Actions come before the toolbar, because BuildToolBar looks up actions with m_qactions.at,
    // which throws for a name not yet created.
    BuildActions();
    BuildToolBar();

    // The working area above, the bottom panel for docked tool windows below (hidden until one docks).
    auto* outer = new QSplitter(Qt::Vertical, this);
    auto* splitter = new QSplitter(outer);
    BuildUnitPanel();
    // The panel is created with this window as parent; addWidget moves it into the splitter.
    splitter->addWidget(m_unitPanel);
    m_taskArea = new QStackedWidget(splitter);
    m_pictures = new QLabel(m_taskArea);
    m_pictures->setObjectName(QStringLiteral("Pictures"));
    static_cast<QLabel*>(m_pictures)->setAlignment(Qt::AlignCenter);
    try {
        lib::LoadStartupPicture(*static_cast<QLabel*>(m_pictures), "BackGround");
    } catch (const std::exception&) {
        // A damaged picture leaves the area plain.
    }
    m_taskArea->addWidget(m_pictures);
    splitter->addWidget(m_taskArea);
    // Only the task area takes extra width, so the unit panel keeps its size when the window is
    // resized.
    splitter->setStretchFactor(1, 1);
    outer->addWidget(splitter);
    m_bottomPanel = new QWidget(outer);
    m_bottomPanel->setObjectName(QStringLiteral("bottomPanel"));
    auto* docked = new QVBoxLayout(m_bottomPanel);
    docked->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_bottomPanel);
    // The working area takes the extra height; the bottom panel keeps its own size once a window
    // docks there.
    outer->setStretchFactor(0, 1);
    m_bottomPanel->hide();
    setCentralWidget(outer);
    m_unitPanel->hide();
    // The pop-ups need the grid and tree that BuildUnitPanel created.
    InstallUnitPopups();

    BuildStatusBar();
    m_autoSave = new QTimer(this);
    // The timer is created stopped. OpenTask starts it with the task's interval, and
    // HandleException restarts it after a failure.
    connect(m_autoSave, &QTimer::timeout, this, [this] { AutoSaveTick(); });
    resize(1024, 720);
    setAcceptDrops(true);
    InstallHubEvents();
    qApp->installEventFilter(this);  // F1 anywhere in the program opens the help
    // Run under Guarded, so a menu set that fails to load is reported and the window is still
    // built.
    Guarded([this] { LoadMenuSet("XVQMenu"); });
    // Messages that name where a command lives read this window's menus.
    lib::SetMainMenu(menuBar());
    // Installed only once actions and menus exist, because the seam calls UpdateActionStates and
    // UpdateCaption on this window.
    InstallShellSeam(*this);
    UpdateCaption();
    UpdateActionStates();
}

TMainForm::~TMainForm()
{
    // Removed first, so no application events reach a window that is half torn down.
    qApp->removeEventFilter(this);
    if (SystemSettingUsed()) SaveSystemSetting(SystemSetting());
    // The cell-note choice goes into the installation's settings at once.
    lib::SysConfig().WriteBool("ShowNote", m_qactions.at("AViewCellNote")->isChecked());
    try {
        lib::SaveConfigFiles();
    } catch (const std::exception& error) {
        // Reported rather than rethrown, since an exception leaving a destructor would end the
        // program.
        HandleException(error);
    }
    RemoveHubEvents();
    // The seam goes before the area and the task, so nothing reached through it can see them being
    // destroyed.
    RemoveShellSeam(*this);
    DropPivotWindow(*this);  // its sheet goes before the book
    // The area was built on a reference to the task, so it must go before the task.
    m_area.reset();
    m_task.reset();
}

void TMainForm::BuildActions()
{
    // The handler map is filled first, and the QActions follow for every catalog action. Only an
    // action that has a handler is ever enabled or placed in a menu.
    BuildBookActions();
    BuildDialogActions();
    BuildShellDialogs();
    InstallSummaryActions(*this, m_handlers);
    InstallBalanceActions(*this, m_handlers);
    InstallDatasetActions(*this, m_handlers);
    InstallSameUnitActions(*this, m_handlers);
    InstallTaskCopyActions(*this, m_handlers);
    InstallTransferActions(*this, m_handlers);
    InstallSubmitActions(*this, m_handlers);
    InstallLoadActions(*this, m_handlers);
    InstallMailActions(*this, m_handlers);
    InstallRepairActions(*this, m_handlers);
    InstallTaskPropActions(*this, m_handlers);
    InstallSearchActions(*this, m_handlers);
    InstallToolActions(*this, m_handlers);
    InstallViewActions(*this, m_handlers);
    InstallUnitListActions(*this, m_handlers);
    InstallUnitChangeActions(*this, m_handlers);
    InstallRowActions(*this, m_handlers);
    InstallAuditActions(*this, m_handlers);
    InstallAnalysisActions(*this, m_handlers);
    InstallAnalysisToolActions(*this, m_handlers);
    InstallZbToolActions(*this, m_handlers);
    InstallTaskPackageActions(*this, m_handlers);
    InstallPublishDocActions(*this, m_handlers);
    BuildUnitActions();
    m_handlers["aOpenTask"] = [this] { OpenTaskDialog(); };
    m_handlers["aClosetask"] = [this] { CloseTask(true); };
    m_handlers["aExit"] = [this] { close(); };
    m_handlers["aAddBBQ"] = [this] { AddPeriod(); };
    m_handlers["aPrint"] = [this] { Print(); };
    m_handlers["apreview"] = [this] {
        if (m_area) m_area->Preview();
    };
    m_handlers["aprintcfg"] = [this] {
        if (m_area) m_area->PrintSetup();
    };
    m_handlers["aCellprop"] = [this] {
        if (m_area) m_area->CellProperties();
    };
    // Switches of the open task, kept in its definition.
    m_handlers["aForbidencalc"] = [this] {
        // The field is passed by reference, so ToggleTaskSwitch flips the task's own flag and the
        // action's check mark together.
        ToggleTaskSwitch("aForbidencalc", m_task->ForbidenCalc);
        if (m_area) m_area->RepaintActive();
    };
    m_handlers["aProtect"] = [this] {
        ToggleTaskSwitch("aProtect", m_task->InProtect);
        qs::ui::ShowMessage("提示", m_task->InProtect ? "系统处于保护状态！" : "已经取消保护状态！",
                            qs::ui::Icon::Information);
        // The caption shows the protection state, and the action states depend on it.
        UpdateCaption();
        UpdateActionStates();
    };
    m_handlers["aPrintColor"] = [this] {
        ToggleTaskSwitch("aPrintColor", m_task->IsInPrintColorState);
        if (m_area) m_area->RepaintActive();
    };
    m_handlers["aSetIgnoreAuditnoteExp"] = [this] {
        ToggleTaskSwitch("aSetIgnoreAuditnoteExp", m_task->Option->ignoreAuditNoteExp);
    };
    m_handlers["aAddUser"] = [this] { AddUser(); };
    m_handlers["aBackup"] = [this] {
        // The callback gets the file about to be backed up: true lets the backup go on. When that
        // file is the open task (both paths resolved and compared case-insensitively), the user
        // must agree and the task must close.
        BackupTask(this, "", [this](const std::string& taskFile) {
            if (!m_task || !enc::SameText(fs::Resolve(m_task->FileName), fs::Resolve(taskFile))) return true;
            if (!qs::ui::Confirm("您要备份的任务已经打开，您是否要关闭当前任务并继续？")) return false;
            return CloseTask(true);
        });
    };
    m_handlers["aRestore"] = [this] {
        // A restored task is opened through OpenTask, which closes the current one first.
        RestoreTask(this, "", [this](const std::string& file) { OpenTask(file); });
    };
    m_handlers["aUnreg"] = [this] { ShowUnregisterTask(this, m_task ? m_task->FileName : std::string()); };
    m_handlers["aExportTask"] = [this] {
        if (!m_task) return;
        // Typed but uncommitted edits are committed, with the usual question, before the task is
        // exported.
        if (m_area) m_area->Commit(true);
        ExportTaskDialog(this, *m_task);
    };
    m_handlers["aEditreginfo"] = [this] { EditRegistration(); };
    m_handlers["MangeTaskGroup"] = [this] { ManageTaskGroups(this); };
    m_handlers["aRelateTask"] = [this] {
        if (!m_task || !m_task->RelTasks) return;
        if (m_area) m_area->Commit(true);
        // The task is marked modified only when the editor reports a change.
        if (EditRelatedTasks(m_task->Caption, *m_task->RelTasks, m_task->FileName, this))
            m_task->Modified = true;
    };
    m_handlers["aModifyTaskCaption"] = [this] { ModifyTaskCaption(); };
    m_handlers["aSaveReports"] = [this] {
        if (!m_task) return;
        if (m_area) m_area->Commit(true);
        // The read-only check comes after the commit, so entered data is kept even when the
        // definition may not be saved.
        if (m_task->IsReadOnlyUser()) throw Exception("只读用户,不允许保存任务格式!");
        SaveDefinition(*m_task);
    };
    m_handlers["aManageUserList"] = [this] { ManageUsers(*m_task); };
    m_handlers["aModifyPassword"] = [this] { ChangePassword(*m_task); };
    m_handlers["aLoginLog"] = [this] {
        // The log can be cleared from its window: only a task administrator may open it.
        if (m_task->LoginUser.Role != 0) throw Exception("你不是任务管理员，不能察看登录日志！");
        ShowLoginLog(*m_task);
    };
    m_handlers["AViewCellNote"] = [this] {
        // The check mark is flipped by hand and any shown hint is hidden at once. Without an open
        // task, only the installation setting written by the destructor keeps the choice.
        QAction* note = m_qactions.at("AViewCellNote");
        note->setChecked(!note->isChecked());
        winkit::GetHintWindow().HideHint(0);
        if (!m_task) return;
        m_task->ViewCellNote = note->isChecked();
        m_task->Modified = true;
    };

    for (const TAction& action : m_actions.Items()) {
        // An action without a caption shows its name.
        auto* qa = new QAction(Q(action.Caption.empty() ? action.Name : action.Caption), this);
        qa->setObjectName(Q(action.Name));
        // The name is copied by value into the lambda, so the slot does not depend on the loop's
        // reference.
        const std::string name = action.Name;
        // The handler is looked up by name at trigger time, and each trigger gets Guarded and a
        // state update.
        connect(qa, &QAction::triggered, this, [this, name] { Trigger(name); });
        m_qactions[action.Name] = qa;
    }
    // m_qactions.at throws when a listed name is missing from the catalog, so every name here must
    // be a catalog action.
    for (const char* name : kTaskSwitchActions) m_qactions.at(name)->setCheckable(true);
    for (const char* name : kTabLabelActions) m_qactions.at(name)->setCheckable(true);
    for (const char* name : kAggregateActions) m_qactions.at(name)->setCheckable(true);
    for (const char* name : kDirectionActions) m_qactions.at(name)->setCheckable(true);
    m_qactions.at("aPrintEmptryReport")->setCheckable(true);
    for (const char* name : {"aBalance", "aHighLightBalanceRoots"}) m_qactions.at(name)->setCheckable(true);
    // The cell notes' hover text as the installation last had it.
    m_qactions.at("AViewCellNote")->setCheckable(true);
    // The starting state comes from the installation settings, and it is unchecked when the key is
    // absent.
    m_qactions.at("AViewCellNote")->setChecked(lib::SysConfig().ReadBool("ShowNote", false));
    BuildMenuStyleActions();
    // Menu styles and view actions are set up after the checkable flags, which they may read.
    SetUpViewActions(*this);
    // Shortcuts the way the menus always showed them.
    const std::pair<const char*, QKeySequence> shortcuts[] = {
        {"aPost", QKeySequence::Save},
        {"aCopy", QKeySequence::Copy},
        {"aCut", QKeySequence::Cut},
        {"aPaste", QKeySequence::Paste},
        {"aSelectall", QKeySequence::SelectAll},
        {"undo", QKeySequence::Undo},
        {"Redo", QKeySequence::Redo},
        {"aCalcAll", QKeySequence(Qt::Key_F9)},
        {"aAuditAll", QKeySequence(Qt::Key_F10)},
        {"aProtect", QKeySequence(Qt::Key_F5)},
        {"aPrintColor", QKeySequence(Qt::Key_F6)},
        {"aAddBBQ", QKeySequence(Qt::CTRL | Qt::Key_N)},
        {"aReplace", QKeySequence(Qt::CTRL | Qt::Key_H)},
        {"aDeleteRow", QKeySequence(Qt::CTRL | Qt::Key_Delete)},
        {"aBalance", QKeySequence(Qt::Key_F4)},
        {"aBatchBalance", QKeySequence(Qt::CTRL | Qt::Key_F4)},
        {"AChangedirMain", QKeySequence(Qt::CTRL | Qt::Key_M)},
        {"aSplitData", QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_U)},
        {"aPublishZud", QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_O)}};
    // Each name must exist, because at throws for an unknown action.
    for (const auto& [name, keys] : shortcuts) m_qactions.at(name)->setShortcut(keys);
    SetUnitShortcuts();
    // Only what this program can do goes into the menus.
    for (const TMenuGroup& group : BuiltInMenu()) {
        QMenu* menu = nullptr;
        for (const TActionCaption& item : group.Items) {
            if (!m_handlers.count(std::string(item.Name))) continue;
            if (!menu) menu = menuBar()->addMenu(Q(std::string(group.Caption)));
            menu->addAction(m_qactions.at(std::string(item.Name)));
        }
        if (!menu) continue;
        // The submenus filled as their menu opens.
        const auto addRunTime = [&](const char* caption, const char* name) {
            QMenu* sub = menu->addMenu(QString::fromUtf8(caption));
            sub->setObjectName(QString::fromUtf8(name));
            // The submenu stays empty until its parent menu opens and fills it.
            ConnectRunTimeSubmenu(*menu, *sub);
        };
        // The group caption chooses which run-time submenus a menu gets.
        if (std::string_view(group.Caption) == "任务") {
            AddActiveTasksMenu(*menu);
            addRunTime("查看其他任务数据", "OtherTasks");
        }
        if (std::string_view(group.Caption) == "报表户") addRunTime("录入报表", "mInputData");
    }
}

void TMainForm::BuildToolBar()
{
    // Report, resource and dataset management and task editing, always at hand.
    m_quickBar = addToolBar(QStringLiteral("quickBar"));
    m_quickBar->setObjectName(QStringLiteral("quickBar"));
    m_quickBar->setMovable(false);
    for (const char* name : {"aReportManage", "aXVQDataManager", "aDatasetmanage", "aEdittask"})
        m_quickBar->addAction(m_qactions.at(name));
    QToolBar* bar = addToolBar(QStringLiteral("ToolBar5"));
    bar->setObjectName(QStringLiteral("ToolBar5"));
    // The close panel at the right end of the menu bar: closes the task, shown while one is open.
    m_closePanel = new QToolButton(menuBar());
    m_closePanel->setObjectName(QStringLiteral("bsSkinPanelClose"));
    m_closePanel->setText(QStringLiteral("X"));
    m_closePanel->setAutoRaise(true);
    // The click goes through Trigger, so closing is guarded and followed by a state update like
    // any menu command.
    connect(m_closePanel, &QToolButton::clicked, this, [this] { Trigger("aClosetask"); });
    menuBar()->setCornerWidget(m_closePanel, Qt::TopRightCorner);
    m_closePanel->hide();
    bar->addAction(m_qactions.at("aOpenTask"));
    bar->addAction(m_qactions.at("aPost"));
    bar->addSeparator();
    bar->addWidget(new QLabel(QStringLiteral("报表期："), bar));
    m_periodCombo = new QComboBox(bar);
    m_periodCombo->setObjectName(QStringLiteral("TermComb"));
    m_periodCombo->setMinimumWidth(130);
    bar->addWidget(m_periodCombo);
    // activated is emitted only for a choice made by the user, so the combo resets made by code in
    // PeriodChanged and AddPeriod do not come back here.
    connect(m_periodCombo, &QComboBox::activated, this,
            [this](int index) { Guarded([&] { PeriodChanged(index); }); });
    bar->addWidget(new QLabel(QStringLiteral("    显示： "), bar));
    m_zoomCombo = new QComboBox(bar);
    m_zoomCombo->setObjectName(QStringLiteral("ViewRateComb"));
    for (const char* item : kZoomItems) m_zoomCombo->addItem(QString::fromUtf8(item));
    // Index 5 is 100%.
    m_zoomCombo->setCurrentIndex(5);  // 100%
    bar->addWidget(m_zoomCombo);
    connect(m_zoomCombo, &QComboBox::activated, this, [this](int index) {
        Guarded([&] {
            if (!m_task || !m_area) return;
            try {
                // A failed commit puts the combo back on the active report's view rate and
                // rethrows to Guarded, so the zoom shown matches the sheet.
                m_area->Commit(true);
            } catch (...) {
                if (const api::TReport* report = m_area->ActiveReport())
                    m_zoomCombo->setCurrentIndex(report->viewRate);
                throw;
            }
            // The combo index is passed straight on as the zoom choice.
            m_area->SetZoom(index);
        });
    });
}

void TMainForm::BuildUnitPanel()
{
    m_unitPanel = new QWidget(this);
    m_unitPanel->setObjectName(QStringLiteral("Panel3"));
    auto* layout = new QVBoxLayout(m_unitPanel);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* buttons = new QHBoxLayout;
    m_listButton = new QPushButton(QStringLiteral("列表显示"), m_unitPanel);
    m_treeButton = new QPushButton(QStringLiteral("树型显示"), m_unitPanel);
    // The two buttons act as one pair of choices. ShowUnitList and ShowUnitTree set both of them;
    // the list starts checked and shown.
    for (QPushButton* button : {m_listButton, m_treeButton}) {
        button->setCheckable(true);
        buttons->addWidget(button);
    }
    m_listButton->setChecked(true);
    buttons->addStretch();
    layout->addLayout(buttons);
    connect(m_listButton, &QPushButton::clicked, this, [this] { Guarded([&] { ShowUnitList(); }); });
    connect(m_treeButton, &QPushButton::clicked, this, [this] { Guarded([&] { ShowUnitTree(); }); });

    m_unitPages = new QStackedWidget(m_unitPanel);
    layout->addWidget(m_unitPages);
    m_unitGrid = new QTableView(m_unitPages);
    m_unitModel = new TUnitGridModel(m_unitGrid);
    m_unitGrid->setModel(m_unitModel);
    m_unitGrid->setObjectName(QStringLiteral("DBGrid1"));
    m_unitGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Rows select as a whole and cannot be edited here.
    m_unitGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_unitGrid->verticalHeader()->hide();
    m_unitGrid->horizontalHeader()->setStretchLastSection(true);
    m_unitPages->addWidget(m_unitGrid);
    m_unitGrid->setMouseTracking(true);
    connect(m_unitGrid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current, const QModelIndex& previous) {
                // Only a change of row, not of column, loads a unit, and only while m_unitScroll
                // allows it.
                if (m_unitScroll && current.row() != previous.row())
                    Guarded([&] { UnitRowChanged(current.row()); });
            });
    m_unitTree = new units::ui::TRpTree(m_unitPages);
    // Errors raised inside the tree are reported the same way as action errors.
    m_unitTree->OnError = [this](const std::exception& error) { HandleException(error); };
    m_unitPages->addWidget(m_unitTree);
    m_unitTree->setMouseTracking(true);
    connect(m_unitTree, &QTreeWidget::currentItemChanged, this, [this] {
        // Tree moves load a unit only while the tree page is the one shown.
        if (m_unitScroll && TreeShown()) Guarded([&] { TreeNodeChanged(); });
    });
}

// The tree mode is read from the page on show, not from the buttons.
bool TMainForm::TreeShown() const { return m_unitPages->currentWidget() == m_unitTree; }

void TMainForm::ShowUnitList()
{
    // The buttons are set before anything else. When the list is already shown, that is all this
    // does.
    m_listButton->setChecked(true);
    m_treeButton->setChecked(false);
    if (!TreeShown()) return;
    try {
        // When the commit fails, the buttons are reverted to show the tree, which stays current,
        // and the error propagates.
        if (m_area) m_area->Commit(true);
    } catch (...) {
        m_listButton->setChecked(false);
        m_treeButton->setChecked(true);
        throw;
    }
    m_unitPages->setCurrentWidget(m_unitGrid);
    // In the list, the task's current unit is found again; failing that, the first row becomes
    // current.
    if (m_task && !LocateUnit(m_task->CurrentUserid, m_task->CurrentBtype) && m_unitModel->rowCount() > 0)
        SelectUnitRow(0);
}

bool TMainForm::ShowUnitTree()
{
    // Sets both buttons back from the page actually shown and reports false. It is used for every
    // refusal.
    const auto refuse = [this] {
        m_listButton->setChecked(!TreeShown());
        m_treeButton->setChecked(TreeShown());
        return false;
    };
    // With no task or the tree already shown, nothing changes.
    if (!m_task || TreeShown()) return refuse();
    if (m_area) {
        try {
            m_area->Commit(true);
        } catch (...) {
            refuse();
            throw;
        }
    }
    // The tree is not offered while a query or filter is active.
    if (m_task->IsQueryMode()) return refuse();
    // The tree is rebuilt from the current period each time it is shown.
    LoadUnitTree();
    m_unitPages->setCurrentWidget(m_unitTree);
    m_listButton->setChecked(false);
    m_treeButton->setChecked(true);
    const bool scroll = m_unitScroll;
    // Scrolling is suppressed while the current unit is found in the tree, so finding it does not
    // reload that unit's data.
    m_unitScroll = false;
    m_unitTree->LocateUnit(m_task->GetUserNameCellText(), m_task->CurrentUpid, m_task->CurrentBtype,
                           m_task->CurrentUserid);
    m_unitScroll = scroll;
    return true;
}

void TMainForm::LoadUnitTree()
{
    // The tree's root is the registered unit, and its period and table are those of the task.
    units::TUnitTree& model = m_unitTree->Model();
    const api::TRegisterInfo& reg = *m_task->RegInfo;
    model.RootCode = reg.UserId;
    model.RootUpid = reg.UpId;
    model.RootName = reg.UserName;
    model.Period = m_task->CurrentBbq;
    model.Table = m_task->XxbTable();
    model.CountField.clear();
    // The count field is the first integer cell of the information report whose trimmed detail
    // name is "户数". It stays empty when the report is missing or has no such cell.
    if (const api::TReport* xxb = m_task->GetXxbReport())
        for (const auto& cell : xxb->DataCells)
            if (cell->DataType == api::dtI && lib::Trim(cell->DetailName) == "户数") {
                model.CountField = cell->GetDbFieldName();
                break;
            }
    const bool scroll = m_unitScroll;
    // Rebuilding moves the current node, and this keeps the rebuild from loading a unit.
    m_unitScroll = false;
    m_unitTree->Rebuild();
    m_unitScroll = scroll;
}

void TMainForm::TreeNodeChanged()
{
    units::TUnitNode* node = m_unitTree->SelectedNode();
    if (!node || !m_task) return;
    if (node->RecNo < 0) return;  // a unit without a record in the period shows nothing
    // The summary question and the commit come before the switch. A failure thrown there
    // propagates, and the previous unit stays current.
    AskSaveSelectiveSum();
    if (m_area) m_area->Commit(true);
    // force is false: data reloads only when the shown key changes or the report kind requires it.
    SetCurrentUnit(m_task->CurrentBbq, m_unitTree->Model().GetNodeUpid(*node), node->Btype, node->Code, false);
    FireUnitSelected(m_unitTree);
}

void TMainForm::BuildStatusBar()
{
    // The pop-up of the status bar chooses the statistic of panel 4.
    statusBar()->setContextMenuPolicy(Qt::CustomContextMenu);
    // The menu offers the six aggregate actions, and the one whose index equals the task's
    // SummaryAggregate is checked. There is no menu without a task.
    connect(statusBar(), &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        if (!m_task) return;
        QMenu menu(this);
        for (int kind = 0; kind < 6; ++kind) {
            m_qactions.at(kAggregateActions[kind])->setChecked(kind == m_task->SummaryAggregate);
            menu.addAction(m_qactions.at(kAggregateActions[kind]));
        }
        menu.exec(statusBar()->mapToGlobal(at));
    });
    // Six labels are named Panel0 to Panel5. Only panel 4 takes the spare width; StatusPanel(n)
    // elsewhere addresses them by this index.
    for (int i = 0; i < 6; ++i) {
        auto* panel = new QLabel(statusBar());
        panel->setObjectName(QStringLiteral("Panel%1").arg(i));
        statusBar()->addWidget(panel, i == 4 ? 1 : 0);
        m_panels.push_back(panel);
    }
}

QAction* TMainForm::Action(const std::string& name) const
{
    // Unlike m_qactions.at, an unknown name gives null here instead of throwing.
    const auto it = m_qactions.find(name);
    return it == m_qactions.end() ? nullptr : it->second;
}

void TMainForm::Guarded(const std::function<void()>& work)
{
    // Only EAbort is silent and std::exception is reported. Anything not derived from
    // std::exception passes through to the caller.
    try {
        work();
    } catch (const EAbort&) {
        // A cancel ends the operation without a word.
    } catch (const std::exception& error) {
        HandleException(error);
    }
}

void TMainForm::Trigger(const std::string& name)
{
    const auto it = m_handlers.find(name);
    // Unknown names are ignored. Once the handler has run, failed or not, the action states are
    // recomputed.
    if (it == m_handlers.end()) return;
    Guarded(it->second);
    UpdateActionStates();
}

void TMainForm::HandleException(const std::exception& error)
{
    // A nullopt result from the filter shows no message at all.
    if (const std::optional<std::string> text = FilterExceptionText(error.what()))
        qs::ui::ShowMessage("提示", *text, qs::ui::Icon::Information);
    // AutoSaveTick stops the timer before saving, so it is restarted here after a failure. Without
    // an argument, start reuses the last interval.
    if (m_task && AutoSaveIntervalMs(m_task->AutoSaveInterval) > 0) m_autoSave->start();
}

// ---- opening and closing ----

void TMainForm::OpenTaskDialog()
{
    const std::optional<std::string> file =
        qs::ui::Port().OpenFileName("装载任务", "", {{"任务文件 (TASK.PRJ)", "TASK.PRJ;task.prj;Task.prj"}});
    // A cancelled file dialog gives nullopt, and nothing happens.
    if (file) OpenTask(*file);
}

void TMainForm::OpenTask(const std::string& fileName)
{
    // When the open task refuses to close, the opening ends silently.
    if (!CloseTask(true)) qs::Abort();
    TOpening opening(*this);
    std::string file = fs::Resolve(fileName);
    // A task folder may be given instead of its file, and the task file inside it is then used.
    if (api::IsTaskFolder(file)) file = fs::Resolve(file, lib::TaskFileName);
    auto task = std::make_unique<api::TTask>();
    // The folder passed to LoadFromFolder keeps its trailing slash, e.g. "/d/t/TASK.PRJ" gives
    // "/d/t/".
    const std::size_t slash = file.find_last_of('/');
    try {
        task->LoadFromFolder(file.substr(0, slash + 1), true);
    } catch (const api::ETASKERROR&) {
        // The task designer, a separate program, can mend it when it is installed.
        QApplication::restoreOverrideCursor();
        const bool offered = OfferDesignerForInvalidTask(*this, file.substr(0, slash + 1));
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // When the designer was offered, the opening ends silently; otherwise the task is reported
        // as invalid.
        if (offered) qs::Abort();
        throw Exception("任务不合法，请用任务设计系统修改查错: " + file);
    }

    api::TRegisterInfo& reg = *task->RegInfo;
    if (task->IsRegistrationIncomplete()) {
        QApplication::restoreOverrideCursor();
        const bool registered = EditTaskRegInfo(*task);
        QApplication::setOverrideCursor(Qt::WaitCursor);
        if (!registered) qs::Abort();
    }
    api::TRpTaskRegMgr& registry = api::GetRpTaskRegMgr();
    // Up to the move into m_task, the task lives only in a local pointer. A version conflict, a
    // failed registration or a cancelled login therefore leaves the window with no task.
    registry.CheckVersionConflict(reg.Guid, reg.MajorVersion, task->FileName);
    RegisterTaskCaption(*task);
    // Cancelling the login aborts the opening silently.
    LoginToTask(*task);

    transport::AdoptDefaultMailParam(*task);
    m_task = std::move(task);
    // No sheet-changed notices while the book is built; one when it stands.
    workbook::TMessenger& hub = workbook::Messenger();
    const bool busy = hub.SuppressSheetChanged;
    // The previous flag is kept and put back, so an opening nested inside suppression does not end
    // it early.
    hub.SuppressSheetChanged = true;
    try {
        opening.Step("正在打开数据库");
        if (AreaFactory()) {
            m_area = AreaFactory()(*m_task, m_taskArea);
            // An empty shown key makes the first SetCurrentUnit load data whatever unit it gets.
            m_shownKey.clear();
        } else {
            auto* reports = new QListWidget(m_taskArea);
            reports->setObjectName(QStringLiteral("ReportList"));
            for (const api::TReportItem& item : m_task->Reports) {
                const api::TReport* report = m_task->FindReport(item.Name);
                reports->addItem(Q(report && !report->DetailName.empty() ? report->DetailName : item.Name));
            }
            m_reportList = reports;
        }
        QWidget* shown = m_area ? m_area->Widget() : m_reportList;
        m_taskArea->addWidget(shown);
        m_taskArea->setCurrentWidget(shown);

        opening.Step("正在处理报表期");
        m_task->LoadBbqList();
        // With no current period yet, the last one in the list becomes current.
        if (m_task->CurrentBbq.empty() && !m_task->BbqList.empty())
            m_task->SetCurrentBbq(m_task->BbqList.back());
        opening.Step("正在处理报表户列表");
        LoadPeriodCombo();
        LoadUnitGrid();
        StatusPanel(1)->setText(Q(lib::BbqKindName(m_task->BbqType)));
        // Scrolling is enabled only after the grid has been loaded, so the selection below is the
        // one that loads the first unit's data.
        m_unitScroll = true;
        opening.Step("正在装载数据......");
        if (m_unitModel->rowCount() > 0) SelectUnitRow(0);
        // The installation's own unit, when it has a summary record in the period, comes first.
        if (!reg.UserId.empty()) LocateUnit(reg.UserId, "9");
        if (m_area) m_area->Opened();
        ApplyTaskViewSettings();
        // A base-unit installation (type 1) keeps the unit panel hidden.
        if (reg.RegisterType != 1) m_unitPanel->show();
        StatusPanel(5)->setText(QStringLiteral("浏览修改"));
        const int interval = AutoSaveIntervalMs(m_task->AutoSaveInterval);
        if (interval > 0) m_autoSave->start(interval);
        // The changes made while opening do not count as modifications, so an immediate close asks
        // nothing.
        m_task->Modified = false;
        m_task->CreateTime = lib::NowLocal();
        UpdateCaption();
        m_task->ViewCellNote = m_qactions.at("AViewCellNote")->isChecked();
        m_task->LoadSuspectUnits();
        // A task that takes its units from the unit list gets them in its only, still empty, period.
        if (m_task->Option && m_task->Option->CopyBBHFromPriorBBQ && m_task->BbqList.size() == 1 &&
            m_unitModel->rowCount() == 0) {
            api::AddUnitsToPeriod(*m_task, BasicReports(), m_task->BbqList.front(), m_task->BbqList.front());
            LoadUnitGrid();
            if (m_unitModel->rowCount() > 0) SelectUnitRow(0);
        }
        EnsureOwnUnit();
    } catch (...) {
        // Teardown goes through CloseTask(false): nothing is asked, the flag is put back, and the
        // error still reaches the caller.
        hub.SuppressSheetChanged = busy;
        CloseTask(false);
        throw;
    }
    hub.SuppressSheetChanged = busy;
    // The notice is sent only when no outer code is suppressing notices.
    if (!busy) SheetChanged();
    UpdateCaption();
    UpdateActionStates();
}

bool TMainForm::CloseTask(bool ask)
{
    // The result is false only when the user cancels a question; errors from commit or save
    // propagate to the caller.
    if (!m_task) return true;
    if (m_task->ShowingComputedResult) {
        // When closing without asking, a shown selective summary is discarded by clearing the
        // report objects' modified marks.
        if (ask)
            AskSaveSelectiveSum();
        else
            for (const api::TReportItem& item : m_task->Reports)
                if (item.Object) item.Object->Modified = 0;
    }
    if (ask && m_area) {
        try {
            // Only a cancel (EAbort) keeps the task open here. Other commit failures propagate to
            // closeEvent, which offers a forced close.
            m_area->Commit(true);  // the task book asks whether to save changed data
        } catch (const EAbort&) {
            return false;
        }
    }
    if (ask && m_task->IsModified()) {
        if (m_task->IsReadOnlyUser()) {
            if (!qs::ui::Confirm("只读用户无法保存任务格式,要关闭任务吗?")) return false;
        } else {
            const qs::ui::Answer answer =
                qs::ui::ConfirmYesNoCancel("报表任务参数（表样、系统设置、打印参数等）已经改变，要保存吗？");
            if (answer == qs::ui::Answer::Cancel) return false;
            if (answer == qs::ui::Answer::Yes) {
                SaveDefinition(*m_task);
            }
        }
    }
    m_autoSave->stop();
    m_unitScroll = false;
    // Before the docked windows and the book go: a running search stops, the pivot lets go of its sheet.
    ReleaseZbTools(*this);
    CloseDockedWindows();
    CloseQbeBar();
    m_area.reset();
    if (m_reportList) {
        m_taskArea->removeWidget(m_reportList);
        delete m_reportList;
        m_reportList = nullptr;
    }
    m_taskArea->setCurrentWidget(m_pictures);
    try {
        // The login is recorded while m_task still exists; the task is released right after.
        RecordLogin(*m_task);
    } catch (const std::exception&) {
        // A log that cannot be written does not keep the task open.
    }
    m_task.reset();
    m_periodCombo->clear();
    m_unitModel->Reload(nullptr);
    m_unitPages->setCurrentWidget(m_unitGrid);
    m_listButton->setChecked(true);
    m_treeButton->setChecked(false);
    m_unitTree->clear();
    m_unitPanel->hide();
    for (QLabel* panel : m_panels) panel->clear();
    // -1 means no period is selected, until LoadPeriodCombo sets it again.
    m_periodIndex = -1;
    UpdateCaption();
    UpdateActionStates();
    return true;
}

void TMainForm::ApplyAppParam()
{
    if (m_appParam.FileName.empty()) return;
    // The parameter is copied and cleared before the work, so a failure or the next activation
    // does not run it again.
    TAppParam param = m_appParam;
    m_appParam.FileName.clear();
    Guarded([&] {
        // The extension is matched case-insensitively, so ".qzw" files are loaded as packages too.
        if (enc::AsciiUpper(param.FileName).ends_with(".QZW")) {
            LoadTaskPackage(param.FileName, param.PackageFolder);
            return;
        }
        // A task with the same file name (case-insensitive) is reused instead of being reopened.
        if (!m_task || !enc::SameText(m_task->FileName, param.FileName)) OpenTask(param.FileName);
        if (!param.Bbq.empty()) {
            const auto& list = m_task->BbqList;
            const auto it = std::find(list.begin(), list.end(), param.Bbq);
            // The period is chosen by its position in BbqList; a period not in the list is
            // ignored.
            if (it != list.end()) SelectPeriod(static_cast<int>(it - list.begin()));
        }
        if (!param.Bbh.empty()) LocateUnit(param.Bbh, param.Btype);
    });
}

void TMainForm::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    // On maximizing or minimizing, pending edits are committed under Guarded, so a failure is only
    // reported.
    if (event->type() == QEvent::WindowStateChange && m_area &&
        (windowState() & (Qt::WindowMaximized | Qt::WindowMinimized)))
        Guarded([&] { m_area->Commit(true); });  // nothing typed is left uncommitted behind the new state
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
        // Activation is where a parameter handed over by another start is applied.
        ApplyAppParam();
        UpdateActionStates();
    }
}

void TMainForm::closeEvent(QCloseEvent* event)
{
    // The window stays open while CloseHeld reports a tool window or the dock panel in use.
    if (CloseHeld(*this)) {
        event->ignore();  // a tool window or the dock panel is still in use; nothing is said
        return;
    }
    bool closed = false;
    try {
        closed = CloseTask(true);
    } catch (const EAbort&) {
        closed = false;  // the user cancelled
    } catch (const std::exception& error) {
        // A failed save must not trap the user in the program: offer to close without it.
        const std::string text = error.what();
        // An empty message gives no offer, and the window stays open.
        if (!text.empty() &&
            qs::ui::Port().ShowMessage({"提示", text + " 要强行关闭吗？", qs::ui::Icon::Question,
                                        qs::ui::Buttons::YesNo}) == qs::ui::Answer::Yes) {
            try {
                // A forced close tears down without asking, and any further error is ignored so
                // the program can end.
                CloseTask(false);
            } catch (...) {
                // Closing anyway: what failed was just reported.
            }
            closed = true;
        }
    }
    if (closed)
        event->accept();
    else
        event->ignore();
}

void TMainForm::dragEnterEvent(QDragEnterEvent* event)
{
    // Only a drag that carries exactly one URL is accepted.
    if (event->mimeData()->hasUrls() && event->mimeData()->urls().size() == 1) event->acceptProposedAction();
}

void TMainForm::dropEvent(QDropEvent* event)
{
    const QList<QUrl> urls = event->mimeData()->urls();
    // The drop is accepted only for one local file that OpenDroppedItem takes.
    if (urls.size() == 1 && urls.front().isLocalFile() &&
        OpenDroppedItem(urls.front().toLocalFile().toStdString()))
        event->acceptProposedAction();
}

// ---- periods and units ----

void TMainForm::LoadPeriodCombo()
{
    m_periodCombo->clear();
    // Item 0 is "新增...", so period i of BbqList sits at combo index i + 1.
    m_periodCombo->addItem(QStringLiteral("新增..."));
    for (const std::string& bbq : m_task->BbqList) m_periodCombo->addItem(Q(m_task->BbqToCaption(bbq)));
    // E.g. with periods [a, b, c] and b current, the combo shows index 2. A current period not in
    // the list selects the last item, index 3.
    if (m_periodCombo->count() > 1) {
        const auto& list = m_task->BbqList;
        const auto it = std::find(list.begin(), list.end(), m_task->CurrentBbq);
        m_periodCombo->setCurrentIndex(it == list.end() ? m_periodCombo->count() - 1
                                                        : static_cast<int>(it - list.begin()) + 1);
    }
    // The index is remembered so that a failed commit or a cancelled new period can put the combo
    // back.
    m_periodIndex = m_periodCombo->currentIndex();
}

void TMainForm::LoadUnitGrid()
{
    const bool scroll = m_unitScroll;
    // Scrolling is suppressed during the reload, so moving to row 0 does not load data.
    m_unitScroll = false;
    m_unitModel->Reload(m_task.get());
    // The grid is greyed while a unit filter caption is set.
    m_unitModel->SetGrey(!workbook::BookEvents().UnitFilterCaption.empty());
    // Like a table, the grid stands on its first record until it is moved.
    if (m_unitModel->rowCount() > 0) m_unitGrid->setCurrentIndex(m_unitModel->index(0, 0));
    m_unitScroll = scroll;
}

void TMainForm::SelectPeriod(int periodIndex)
{
    // Out-of-range indexes are ignored. The change runs under Guarded, so errors are only
    // reported.
    if (!m_task || periodIndex < 0 || periodIndex >= static_cast<int>(m_task->BbqList.size())) return;
    m_periodCombo->setCurrentIndex(periodIndex + 1);
    Guarded([&] { PeriodChanged(periodIndex + 1); });
}

void TMainForm::SelectUnitRow(int row)
{
    if (row < 0 || row >= m_unitModel->rowCount()) return;
    // Setting the row that is already current emits no change signal, so the unit is loaded
    // directly.
    if (m_unitGrid->currentIndex().row() == row)
        Guarded([&] { UnitRowChanged(row); });
    else
        m_unitGrid->setCurrentIndex(m_unitModel->index(row, 0));
}

bool TMainForm::LocateUnit(const std::string& userid, const std::string& btype)
{
    const TUnitList& units = m_unitModel->Units();
    // The unit is found in the grid's list even when the tree is shown. A negative row means it is
    // not in this period.
    const int row = units.RowOfUnit(userid, btype);
    if (row < 0) return false;
    if (!TreeShown()) {
        SelectUnitRow(row);
        return true;
    }
    const TUnitRow& unit = units.Row(row);
    // In tree mode the node is found through the fields of the grid row, and a missing node gives
    // false.
    return m_unitTree->LocateUnit(unit.Username, unit.Upid, unit.Btype, unit.Userid) != nullptr;
}

void TMainForm::PeriodChanged(int comboIndex)
{
    if (!m_task) return;
    try {
        // When the commit fails, the combo goes back to the previous period and the error
        // propagates.
        if (m_area) m_area->Commit(true);
    } catch (...) {
        m_periodCombo->setCurrentIndex(m_periodIndex);
        throw;
    }
    // The current unit is saved before the period switch so the same unit can be found again in
    // the new period.
    const std::string userid = m_task->CurrentUserid, btype = m_task->CurrentBtype;
    if (comboIndex == 0) {
        // Item 0 is the "新增..." entry.
        AddPeriod();
        return;
    }
    m_periodIndex = comboIndex;
    const std::string& bbq = m_task->BbqList.at(static_cast<std::size_t>(comboIndex - 1));
    m_task->SetCurrentBbq(bbq);
    LoadUnitGrid();
    if (TreeShown()) LoadUnitTree();
    // Failing that, the first row is taken. An empty period forces an empty unit, so the area
    // shows no stale data.
    if (userid.empty() || !LocateUnit(userid, btype)) {
        if (m_unitModel->rowCount() > 0)
            SelectUnitRow(0);
        else
            SetCurrentUnit(bbq, "", "", "", true);
    }
}

void TMainForm::EditRegistration()
{
    if (!m_task) return;
    if (m_area) m_area->Commit(true);
    const std::string userid = m_task->CurrentUserid, btype = m_task->CurrentBtype;
    // A cancelled editor leaves everything as it was.
    if (!EditTaskRegInfo(*m_task)) return;
    LoadUnitGrid();
    if (TreeShown()) LoadUnitTree();
    // A base-unit installation (type 1) hides the panel, makes sure its own unit exists and
    // selects it, then recalculates everything.
    if (m_task->RegInfo->RegisterType == 1) {
        // One base unit: no unit panel; its own unit is current and calculated.
        m_unitPanel->hide();
        EnsureOwnUnit();
        if (m_unitModel->rowCount() > 0) SelectUnitRow(0);
        if (m_area) m_area->CalcAll();
    } else {
        m_unitPanel->show();
        if (userid.empty() || !LocateUnit(userid, btype)) {
            if (m_unitModel->rowCount() > 0) SelectUnitRow(0);
        }
    }
    UpdateCaption();
}

void TMainForm::ModifyTaskCaption()
{
    if (!m_task) return;
    if (m_area) m_area->Commit(true);
    const std::optional<std::string> answer =
        qs::ui::Port().InputBox("任务标题", "任务标题：", m_task->Caption);
    // Nothing changes on cancel, on a blank title or on the same title.
    if (!answer || lib::Trim(*answer).empty() || *answer == m_task->Caption) return;
    m_task->Caption = *answer;
    UpdateCaption();
    RegisterTaskCaption(*m_task);
    // The task file is written at once and the task counts as unmodified afterwards.
    m_task->SaveToFile(m_task->FileName);
    m_task->Modified = false;
}

void TMainForm::AddUser()
{
    if (!m_task) return;
    if (m_task->CurrentBbq.empty()) {
        qs::ui::ShowMessage("提示", "请先增加报表期，然后才能录入报表！", qs::ui::Icon::Information);
        return;
    }
    // The checks run in this order, and the first that fails throws before any commit.
    if (m_task->InProtect) throw Exception("保护状态下不允许增加报表！");
    if (m_task->IsReadOnlyUser()) throw Exception("只读用户，不允许增加报表！");
    if (m_task->IsSameBbhDataset()) throw Exception("只读数据集，不能编辑！");
    if (m_area) m_area->Commit(true);
    const api::TRegisterInfo& reg = *m_task->RegInfo;
    std::string upid = reg.UserId, btype = "0", userid, name;
    std::string bbq = m_task->CurrentBbq;
    if (reg.RegisterType == 1) {
        // An installation of one base unit adds periods, not units.
        if (!m_task->CurrentUserid.empty()) {
            const std::vector<std::string>& list = m_task->BbqList;
            const std::string proposal = lib::OffsetBbq(list.back(), m_task->BbqType, 1);
            const std::optional<std::string> answer =
                qs::ui::Port().InputBox("新增报表期", "请输入报表期：", proposal);
            if (!answer || answer->empty()) return;
            if (!lib::IsValidBbq(*answer, m_task->BbqType)) throw Exception("报表期不合法: " + *answer);
            if (std::find(list.begin(), list.end(), *answer) != list.end()) throw Exception("报表期已存在！");
            // The new period is appended at the end. Because of the "新增..." item, the combo index
            // equals the new list size: with 3 periods the new one is at index 4.
            m_task->BbqList.push_back(*answer);
            const int index = static_cast<int>(m_task->BbqList.size());
            m_periodCombo->insertItem(index, Q(m_task->BbqToCaption(*answer)));
            m_periodCombo->setCurrentIndex(index);
            m_periodIndex = index;
            m_task->SetCurrentBbq(*answer);
            bbq = *answer;
        }
        // The added record is always the registered unit itself.
        upid = reg.UpId;
        userid = reg.UserId;
        name = reg.UserName;
    } else {
        std::string properties;
        // The dialog returns the unit as option text, and the fields are read by their keys. The
        // kind stays "0" when no btype is given.
        if (!InputNewUnit(this, *m_task, btype, properties, "")) return;
        userid = lib::ReadOption(properties, "userid");
        name = lib::ReadOption(properties, "username");
        upid = lib::ReadOption(properties, "upid");
        if (const std::string kind = lib::ReadOption(properties, "btype"); !kind.empty()) btype = kind;
    }
    // With no unit id, nothing is added.
    if (!userid.empty()) AddUnitRecord(bbq, upid, true, name, btype, userid);
}

void TMainForm::AddPeriod()
{
    const std::vector<std::string>& list = m_task->BbqList;
    // The proposal is the default period of the task's kind when there is none yet; otherwise it
    // is the one after the last period.
    const std::string proposal =
        list.empty() ? lib::DefaultBbq(m_task->BbqType) : lib::OffsetBbq(list.back(), m_task->BbqType, 1);
    const std::optional<std::string> answer = qs::ui::Port().InputBox("新增报表期", "请输入报表期：", proposal);
    // On cancel, an invalid period or a duplicate, the combo goes back to the previous period.
    if (!answer || answer->empty()) {
        m_periodCombo->setCurrentIndex(m_periodIndex);
        return;
    }
    if (!lib::IsValidBbq(*answer, m_task->BbqType)) {
        m_periodCombo->setCurrentIndex(m_periodIndex);
        throw Exception("报表期不合法: " + *answer);
    }
    auto& periods = m_task->BbqList;
    if (std::find(periods.begin(), periods.end(), *answer) != periods.end()) {
        m_periodCombo->setCurrentIndex(m_periodIndex);
        throw Exception("报表期已存在！");
    }
    // The list stays sorted. E.g. with [202301, 202303], 202302 goes in at index 1, combo index 2.
    const auto at = std::lower_bound(periods.begin(), periods.end(), *answer);
    const int index = static_cast<int>(at - periods.begin());
    const std::string userid = m_task->CurrentUserid, btype = m_task->CurrentBtype;
    periods.insert(at, *answer);
    m_periodCombo->insertItem(index + 1, Q(m_task->BbqToCaption(*answer)));
    m_periodCombo->setCurrentIndex(index + 1);
    m_periodIndex = index + 1;
    m_task->SetCurrentBbq(*answer);
    // The units come into the new period: those of the period before it (of the first existing one when it
    // comes first) where the task says so, else a base-unit installation's own unit. A failure here does
    // not keep the new period from being shown; it is reported afterwards.
    std::exception_ptr failure;
    try {
        if (m_task->Option && m_task->Option->CopyBBHFromPriorBBQ && periods.size() > 1) {
            // The source is the period just before the new one. When the new one comes first
            // (index 0), it is periods[1], the previous first period.
            const std::string& source = periods.at(static_cast<std::size_t>(index > 0 ? index - 1 : 1));
            api::AddUnitsToPeriod(*m_task, BasicReports(), source, *answer);
        } else if (m_task->RegInfo && m_task->RegInfo->RegisterType == 1) {
            // The own unit is added with "--" as its upper id.
            AddUnitRecord(*answer, "--", true, m_task->RegInfo->UserName, "0", m_task->RegInfo->UserId);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    LoadUnitGrid();
    if (TreeShown()) LoadUnitTree();
    // The unit that was current is found again in the new period; failing that, the first row is
    // taken, or else an empty unit is forced.
    if (userid.empty() || !LocateUnit(userid, btype)) {
        if (m_unitModel->rowCount() > 0)
            SelectUnitRow(0);
        else
            SetCurrentUnit(*answer, "", "", "", true);
    }
    // Any failure to add units is raised only after the new period is shown.
    if (failure) std::rethrow_exception(failure);
}

std::vector<api::TReport*> TMainForm::BasicReports() const
{
    std::vector<api::TReport*> reports;
    // Only reports whose object is loaded and of the basic kind are included.
    for (const api::TReportItem& item : m_task->Reports)
        if (item.Object && item.Object->IsBasicKind()) reports.push_back(item.Object.get());
    return reports;
}

void TMainForm::UnitRowChanged(int row)
{
    if (!m_task || row < 0) return;
    AskSaveSelectiveSum();
    if (m_area) m_area->Commit(true);
    // The row is checked against the grid after the commit, and a row past the end changes
    // nothing.
    if (row >= m_unitModel->rowCount()) return;
    const TUnitRow& unit = m_unitModel->Units().Row(row);
    SetCurrentUnit(m_task->CurrentBbq, unit.Upid, unit.Btype, unit.Userid, false);
    FireUnitSelected(m_unitGrid);
}

void TMainForm::SetCurrentUnit(const std::string& bbq, const std::string& upid, const std::string& btype,
                               const std::string& userid, bool force, bool newRecord)
{
    api::TTask& task = *m_task;
    // In the "Main" dataset, the period is also remembered as its own period.
    if (enc::SameText(task.CurrentDataset, "Main")) task.MainDatasetBbq = bbq;
    // The key joins dataset, period, unit id and kind with newlines. Two calls for the same unit
    // give the same key, so the data is not reloaded.
    const std::string key = task.CurrentDataset + '\n' + bbq + '\n' + userid + '\n' + btype;
    const bool changed = key != m_shownKey;
    if (bbq != task.CurrentBbq) task.SetCurrentBbq(bbq);
    task.CurrentUserid = userid;
    task.CurrentBtype = btype;
    task.CurrentUpid = upid;
    const int kind = m_area ? m_area->CurrentReportKind() : -1;
    // Data reloads when forced, for a new record, when the key changed, or whenever the active
    // report is of kind 1 or 3.
    if (m_area && (force || changed || newRecord || kind == 1 || kind == 3)) {
        // Balance mode is left before another unit's data loads.
        if (task.BalanceMode != 0) task.LeaveBalanceMode();
        m_area->LoadCurrentKey(newRecord);
        m_shownKey = key;
        // Reports whose display condition fails for this unit drop out of the tabs.
        m_area->RebuildTabs();
    }
    UpdateCaption();
    UpdateActionStates();
}

void TMainForm::AutoSaveTick()
{
    if (!m_task || AutoSaveIntervalMs(m_task->AutoSaveInterval) <= 0) return;
    // The timer stays stopped during the save, so a question raised inside it cannot let another
    // tick start a second save.
    m_autoSave->stop();
    // A failure leaves the timer stopped until the error handler starts it again.
    if (m_task->ShowingComputedResult)
        AskSaveSelectiveSum();  // a shown selective summary is saved only into its own dataset
    else if (m_area && m_area->Modified())
        m_area->Commit(false);
    m_autoSave->start();
}

// ---- states ----

void TMainForm::ToggleTaskSwitch(const char* action, bool& value)
{
    if (!m_task) return;
    // Pending edits are committed without asking before the flip. Modified is set so that closing
    // asks about saving the definition.
    if (m_area) m_area->Commit(false);
    value = !value;
    m_qactions.at(action)->setChecked(value);
    m_task->Modified = true;
}

void TMainForm::MarkTaskSwitches()
{
    // With no task, every switch is shown unchecked.
    m_qactions.at("aForbidencalc")->setChecked(m_task && m_task->ForbidenCalc);
    m_qactions.at("aProtect")->setChecked(m_task && m_task->InProtect);
    m_qactions.at("aPrintColor")->setChecked(m_task && m_task->IsInPrintColorState);
    m_qactions.at("aSetIgnoreAuditnoteExp")->setChecked(m_task && m_task->Option->ignoreAuditNoteExp);
    m_qactions.at("aBalance")->setChecked(m_task && m_task->BalanceMode != 0);
    m_qactions.at("aHighLightBalanceRoots")->setChecked(m_task && m_task->HighlightBalanceRoots);
}

// A visible stay-on-top window of the program (the find window, the check-all window) holds the actions
// while it is open.
static bool IsToolWindowOpen(const QWidget* main)
{
    // The main window itself is excluded.
    for (const QWidget* window : QApplication::topLevelWidgets())
        if (window != main && window->isVisible() && window->windowFlags().testFlag(Qt::WindowStaysOnTopHint))
            return true;
    return false;
}

TActionInputs TMainForm::GatherInputs() const
{
    // With no task, only the window-level fields are filled and the rest keep their defaults.
    TActionInputs in;
    in.ToolWindowOpen = IsToolWindowOpen(this);
    in.AccumulatorInstalled = SeamInstalled<api::IAccumSeam>();
    in.ControlBarVisible = m_quickBar && !m_quickBar->isHidden();
    if (!m_task) return in;
    const api::TTask& task = *m_task;
    in.TaskOpen = true;
    in.ReportKind = m_area ? m_area->CurrentReportKind() : -1;
    in.ReportModified = m_area && m_area->Modified();
    const api::TReport* report = m_area ? m_area->ActiveReport() : nullptr;
    in.InformationReport = report && report == task.GetXxbReport();
    in.SelectiveSumShown = task.ShowingComputedResult;
    in.BalanceMode = task.BalanceMode != 0;
    in.UserRole = task.IsReadOnlyUser() ? 2 : 0;
    in.UnitCurrent = !task.CurrentUserid.empty();
    in.UnitKind = task.CurrentBtype;
    in.MonthOrQuarterPeriods = task.BbqType == lib::bkMonth || task.BbqType == lib::bkQuarter;
    in.QueryMode = task.IsQueryMode();
    in.Protected = task.InProtect;
    in.Dataset = task.CurrentDataset;
    in.RegisteredSummaryUnit = task.RegInfo && task.RegInfo->RegisterType == 0;
    in.RegisteredBaseUnit = task.RegInfo && task.RegInfo->RegisterType == 1;
    in.AdminLogin = task.IsLoginRequired();
    in.UserRole = task.IsLoginRequired() ? task.LoginUser.Role : 0;
    in.TaskTag = task.TaskTag;
    in.HasQbeItems = task.QbeItems && task.QbeItems->Count() > 0;
    in.HasTaxDatasets = task.HasTaxAuthorityDatasets();
    in.SameUnitDataset = task.IsSameBbhDataset();
    if (api::TReport* shown = m_area ? m_area->ActiveReport() : nullptr)
        in.SameUnitToolAccepts = units::sameunit::CanRunSameBbhTool(*shown);
    in.HighlightAuditTags = task.HighlightAuditTag;
    in.HighlightBalanceRoots = task.HighlightBalanceRoots;
    in.SeveralAreas = task.MultiSelection;  // the last area was added with Ctrl or Shift held
    in.CanUndo = api::GetUndoFactory().UndoCount() > 0;
    in.CanRedo = api::GetUndoFactory().RedoCount() > 0;
    // The area fills its own fields after everything else, so its values are the ones used; the
    // pivot flag is set after it.
    if (m_area) m_area->FillActionInputs(in);
    in.PivotToolReport = PivotWindow(*this) != nullptr;
    return in;
}

void TMainForm::UpdateActionStates()
{
    TActionOutputs out;
    // The rules set each action's enabled, visible and caption fields from the inputs; this loop
    // copies them onto the QActions.
    shell::UpdateActionStates(m_actions, GatherInputs(), out);
    for (const TAction& action : m_actions.Items()) {
        QAction* qa = m_qactions.at(action.Name);
        // An action without a handler stays disabled whatever the rules say.
        qa->setEnabled(action.Enabled && m_handlers.count(action.Name) > 0);
        qa->setVisible(action.Visible);
        // The fix action's caption says whether the shown sheet has frozen rows and columns.
        if (!action.Caption.empty() && action.Name != "aSetFix") qa->setText(Q(action.Caption));
        // A base-unit installation's menus offer only the actions of tag 0.
        if (out.MenusUpdated && action.Tag != 0 && !out.NonZeroTagMenuItemsVisible) qa->setVisible(false);
    }
    if (m_area) m_area->ApplyActionOutputs(out);
    // The close panel changes only when the rules report a menu update.
    if (out.MenusUpdated && m_closePanel) m_closePanel->setVisible(out.ClosePanelVisible);
    SyncMenuItems();
}

void TMainForm::UpdateCaption()
{
    TCaptionState state;
    state.Title = m_title;
    if (m_task) {
        state.TaskOpen = true;
        state.TaskCaption = m_task->Caption;
        state.Dataset = m_task->CurrentDataset;
        state.Protected = m_task->InProtect;
        if (m_task->IsSameBbhDataset()) {
            state.SameUnitDataset = true;
            state.LinkedDataset = api::GetLinkedDataset(*m_task, m_task->CurrentDataset);
        }
        state.FilterCaption = workbook::BookEvents().UnitFilterCaption;
        // The matching record numbers of a query are copied into the caption state one by one.
        const lib::TIntList& matching = *m_task->QueryRecNos;
        for (int i = 0; i < matching.Count(); ++i) state.MatchingRecs.push_back(matching.Get(i));
    }
    setWindowTitle(Q(BuildMainCaption(state)));
}

void TMainForm::DockBottom(QWidget* window)
{
    // The window is moved into the panel's layout, and the hidden panel is shown with it.
    window->setParent(m_bottomPanel);
    m_bottomPanel->layout()->addWidget(window);
    window->show();
    m_bottomPanel->show();
}

void TMainForm::CloseDockedWindows()
{
    if (m_bottomPanel->isHidden()) return;
    // Each docked window gets its close request, then the panel goes.
    for (QWidget* window : m_bottomPanel->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) window->close();
    m_bottomPanel->hide();
}

}  // namespace qs::shell::ui
