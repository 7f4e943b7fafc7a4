// The program's main window: the menus and tool bar over the action list, the period and zoom boxes, the
// unit panel with the units of the current period, the task's area (the task book, or the start-up
// pictures without a task), the six status panels; it opens and closes the task and keeps its current
// period and unit.
#pragma once

#include "shell/ActionStates.h"
#include "shell/AuditRun.h"
#include "shell/MenuFile.h"
#include "shell/StartUp.h"

#include <QMainWindow>

#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QPushButton;
class QStackedWidget;
class QTableView;
class QTimer;
class QToolBar;
class QToolButton;

namespace qs::api {
class TCell;
class TMainCell;
class TReport;
class TTask;
}  // namespace qs::api
namespace qs::lib {
class TIntList;
}
namespace qs::units::ui {
class TRpTree;
}
namespace qs::workbook {
class TTaskBook;
}

namespace qs::shell {
struct TUnitFilter;
struct TUnitRow;
}  // namespace qs::shell

namespace qs::shell::ui {

class TfmMyFindDialog;
class TUnitGridModel;
struct TFindOptions;

// What the main window asks of the task book that shows the open task's sheets. The workbook installs
// it; without it the task's area shows the task's reports as a list and no data are edited. Each
// operation behind an action does nothing (or answers "nothing there") where the book cannot serve it.
class ITaskArea {
public:
    virtual ~ITaskArea() = default;
    virtual QWidget* Widget() = 0;
    // The task's current key changed: load the data of the new key (newRecord: a unit being added).
    virtual void LoadCurrentKey(bool newRecord) = 0;
    // Commits the shown report's data; withAudit asks the save question and audits.
    virtual void Commit(bool withAudit) = 0;
    virtual bool Modified() const = 0;
    virtual int CurrentReportKind() const = 0;  // -1 without a sheet
    // The task is open and its first unit loaded: show the first sheet after the information sheet.
    virtual void Opened() {}
    // Paints the shown sheet again (a view switch of the task changed).
    virtual void RepaintActive() {}
    // The shown report printed on the program's printer (pages numbered from startPage, 0: as the report
    // says), previewed, or its print settings edited.
    virtual void Print(int /*startPage*/) {}
    virtual void Preview() {}
    virtual void PrintSetup() {}
    // The properties of the shown sheet's selected cell, or of its selected cells.
    virtual void CellProperties() {}

    // ---- the book's sheets ----
    virtual api::TReport* ActiveReport() const { return nullptr; }
    // The book that lower layers reach through the event hub; nullptr without one.
    virtual workbook::TTaskBook* Book() { return nullptr; }
    // Opens the report's sheet when needed and shows it.
    virtual void ShowReport(api::TReport& /*report*/) {}
    // Collects the tabs again (reports whose display condition fails for the current unit drop out).
    virtual void RebuildTabs() {}
    virtual void SetTabLabelKind(int /*mode*/) {}
    virtual void SetZoom(int /*index*/) {}
    // The statistic of the selected cells under the task's aggregate kind; "" when none.
    virtual std::string SelectionAggregate() { return {}; }
    // Whether the sender of a context-menu notice is the sheet tabs (else a sheet).
    virtual bool IsTabsSender(void* /*sender*/) const { return false; }
    // The number of selected records of the shown variable-length sheet; -1 for any other sheet.
    virtual int SelectedRecordCount() const { return -1; }
    // An in-place cell editor of the shown sheet is open.
    virtual bool EditorOpen() const { return false; }
    // Ends the shown sheet's cell edit; cancel drops the typed text.
    virtual void EndEdit(bool /*cancel*/) {}
    // What the book knows of the shown sheet for the action rules (selection, cell, report facts).
    virtual void FillActionInputs(TActionInputs& /*in*/) const {}
    // What the rules decided for the book: the record panel of the information sheet, the save button.
    virtual void ApplyActionOutputs(const TActionOutputs& /*out*/) {}
    // Ends the query-condition input of the shown sheet (the typed condition is kept).
    virtual void EndQueryInput() {}
    // The unit marks changed: what shows them is drawn again.
    virtual void RefreshUnitMarks() {}

    // ---- the operations behind the main window's actions ----
    // Commits with audit and question; true when the book had a summary pending and ran it.
    virtual bool Save()
    {
        Commit(true);
        return false;
    }
    virtual void CalcActive() {}
    virtual void CalcAll() {}
    // Calculates the shown report for each selected unit; false when none is selected.
    virtual bool BatchCalcActive() { return false; }
    // Asks and deletes the report sets of the selected units; true when something was deleted.
    virtual bool DeleteSelectedUnits() { return false; }
    // Audits the shown sheet (its current row with rowOnly), with formulas between reports when between.
    virtual void AuditActive(bool /*rowOnly*/, bool /*between*/) {}
    // Audits the report sets of the selected units (all units of the period with allUnits).
    virtual void BatchAudit(int /*kind*/, bool /*allUnits*/) {}
    virtual void Copy() {}
    // Clears the selected cells (the selected rows of a variable-length sheet).
    virtual void Clear() {}
    virtual void Paste() {}
    virtual void SelectAll() {}
    // The print-all dialog over the task's basic reports, then printing for each selected unit.
    virtual void PrintAll() {}
    // Freezes or unfreezes the rows and columns of the shown sheet (asking for them); true when the shown
    // report has frozen rows or columns afterwards.
    virtual bool ToggleFixedRowsCols() { return false; }

    // ---- the dialogs over the shown sheet and the task ----
    // The formula browser over the task's reports; the formula evaluator on the shown report.
    virtual void FormulaBrowser() {}
    virtual void EvaluateFormula() {}
    // The magnitude adjustment of the shown sheet's selected cells.
    virtual void ScaleCells() {}
    // The shown report's property dialog inside one undo step; true when confirmed (the sheet then shows
    // the report's data again).
    virtual bool ReportProperties() { return false; }
    // The code-group editor (the task's code dictionary is read again afterwards); the code-group
    // properties, true when they changed.
    virtual void EditCodeGroups() {}
    virtual bool CodeGroupProperties() { return false; }
    // The information cells of the selected units copied into their other periods; true when done.
    virtual bool ApplyToOtherPeriods() { return false; }
    // The cell picker over the information report: the lines picked before in, the picked lines out; false
    // when cancelled.
    // Selects the cell of the shown sheet and brings it into view.
    virtual void SelectCell(api::TCell& /*cell*/) {}
    // Enters the text into the cell of the shown sheet as typing does (recalculating what depends on it).
    virtual void EnterCellText(api::TCell& /*cell*/, const std::string& /*text*/) {}
    virtual bool PickInformationCells(std::vector<std::string>& /*lines*/, const std::string& /*allowed*/)
    {
        return false;
    }
};
using TTaskAreaFactory = std::function<std::unique_ptr<ITaskArea>(api::TTask& task, QWidget* parent)>;
class TMainForm;
// Loads a task package (".QZW") into the folder (empty: the loader asks); installed by the transports.
using TPackageLoader =
    std::function<void(TMainForm& form, const std::string& package, const std::string& folder)>;

class TMainForm : public QMainWindow {
public:
    explicit TMainForm(std::string title, QWidget* parent = nullptr);
    ~TMainForm() override;

    // Opens a task folder or task file, closing the open task first. Errors reach the caller.
    void OpenTask(const std::string& fileName);
    // Closes the open task; asks to save changed data unless silent. False when the user cancelled.
    bool CloseTask(bool ask = true);
    api::TTask* Task() const { return m_task.get(); }

    // The start-up request, applied once (on the window's first activation, or at once by Apply).
    void SetAppParam(const TAppParam& param) { m_appParam = param; }
    void ApplyAppParam();

    // The program-wide error handler: shows the filtered message with the caption "提示".
    void HandleException(const std::exception& error);

    void UpdateActionStates();
    void UpdateCaption();
    QAction* Action(const std::string& name) const;
    // Runs an action as its menu item does, its errors going to HandleException.
    void Trigger(const std::string& name);

    // The period combo: item 0 "新增...", then the captions of the task's periods.
    QComboBox* PeriodCombo() const { return m_periodCombo; }
    QComboBox* ZoomCombo() const { return m_zoomCombo; }
    QTableView* UnitGrid() const { return m_unitGrid; }
    // The rows of the unit grid: the units of the current period under the task's unit filter.
    TUnitGridModel* UnitModel() const { return m_unitModel; }
    units::ui::TRpTree* UnitTree() const { return m_unitTree; }
    // The unit panel's two views: the list of the period's units, or their tree (refused while a query
    // is active). Leaving a view commits the shown data first.
    void ShowUnitList();
    bool ShowUnitTree();
    bool TreeShown() const;
    QLabel* StatusPanel(int index) const { return m_panels.at(static_cast<std::size_t>(index)); }
    // Selects the period (an index of the task's period list) and the unit (a row of the unit grid).
    void SelectPeriod(int periodIndex);
    void SelectUnitRow(int row);
    // Moves to the unit of that key in the current period; false when the period has no such unit.
    bool LocateUnit(const std::string& userid, const std::string& btype);
    QTimer* AutoSaveTimer() const { return m_autoSave; }
    QToolBar* QuickBar() const { return m_quickBar; }
    // The "X" beside the menus that closes the task.
    QToolButton* ClosePanel() const { return m_closePanel; }
    // Docks a tool window in the bottom panel, which shows; closing the task sends each docked window its
    // close request and hides the panel.
    void DockBottom(QWidget* window);
    QWidget* BottomPanel() const { return m_bottomPanel; }
    ITaskArea* Area() const { return m_area.get(); }
    // After data were imported or changed outside the sheets: the periods and units read again.
    void RefreshTaskData();

    // Adds or opens the report set of a unit for the period and shows it on the information sheet;
    // initialise carries the unit's information from its latest earlier period.
    void AddUnitRecord(const std::string& bbq, const std::string& upid, bool initialise,
                       const std::string& name, const std::string& btype, const std::string& userid);
    // An installation registered as one base unit gets its own unit in a period that has no unit yet.
    void EnsureOwnUnit();
    // Reads the units of the current period again and shows the current unit among them.
    void RefreshUnitRecords();
    // After units were deleted: no current unit, the units read again and the first one made current (or
    // none), the grid's selection cleared, the tree built again on the current unit when it is shown.
    void ReloadUnitsAfterDeletion();
    void LocateCurrentUnit();
    // Offers to save a selective-summary result that is shown ("是否保存选择汇总数据?").
    void AskSaveSelectiveSum();
    // The one entry of the audit actions: the task's level scope follows the option's levels for the run.
    void RunAudit(const TAuditRunOption& option, bool applyScope);
    void ShowReport(api::TReport& report);
    // Opens a help file: 0 the system help ("HelpFile"), 1 the function list ("FuncFile"), 2 the quick
    // guide ("manualfile"); a missing file is reported.
    void ShowHelp(int kind);
    // Loads the menu set (a "system.cfg" key naming a menu file): the menu bar, and the first time a set
    // loads, the sheet pop-up and the tool bar. False when the set names no file that exists.
    bool LoadMenuSet(const std::string& set);
    // The menu style 0 simple, 1 standard, 2 full: its set loaded and kept as system.cfg "Menu".
    void SetMenuStyle(int style);
    // The expand item of the menu named parentName was chosen: the full menu set stands in for the short
    // one while that menu is dropped down.
    void ExpandMenu(const std::string& parentName);
    // A menu of the bar closed: an expanded menu goes back to the short set.
    void MenuDropDownClosed();
    bool MenuExpanded() const { return m_menuExpanded; }
    // The sheet pop-up menu as the menu file defined it (empty: the built-in one).
    const std::vector<TMenuElement>& PopupDefinition() const { return m_popupMenu; }
    // The find-and-replace window (shown by "查找替换") and what its buttons do on the shown sheet.
    TfmMyFindDialog& FindDialog() const { return *m_findDialog; }
    void FindInSheet(const TFindOptions& options);
    void ReplaceInSheet(const TFindOptions& options);
    // Status panel 4 from the selection of the shown sheet.
    void UpdateAggregatePanel();
    // The units ticked in the tree or selected in the grid (record numbers of the information table).
    void GetSelectedUnits(lib::TIntList& recNos) const;

    // Another running copy's command (the instance protocol): "activetask" gives the open task's file,
    // "locate" (lines "fn", "bbq", "bbh", "btype") opens and shows that task, period and unit, "reopen"
    // opens the task again where the user stands, "maximise" maximises the window; those answer "OK", any
    // other command gives "".
    std::string AnswerInstanceCommand(const std::string& cmd, const std::string& param);
    // One item dropped on the window (in the Guarded handler): a backup file (".QYC") opens the restore
    // window on it, a package (".QZW") goes to the package loader, a folder ".QVF" opens its task (a missing
    // "TASK.PRJ" is reported), a folder ".JVF" its "TASK.TSK". False for anything else.
    bool OpenDroppedItem(const std::string& path);
    // A task package goes to the installed loader; without one it is refused with a message.
    void LoadTaskPackage(const std::string& package, const std::string& folder);
    static void SetPackageLoader(TPackageLoader loader);
    // Opens the task again on the same sheet, period and unit.
    void ReopenTask();
    // The one way the current dataset changes: its periods fill the period box, no period is current, the
    // unit filter and query texts go; the caption, the grid's events and the cursor come back also after a
    // failure (MainWindowDatasets.cpp).
    void SwitchDataset(const std::string& name);
    // Fills the unit pop-up's "复制数据集到" with the ordinary user datasets and "新建数据集..." (hidden for
    // exactly one selected base unit).
    void FillCopyDatasetMenu(QMenu& menu);
    // Shows the data of the task file at the current period (converted to that task's period kind) and unit
    // in the running copy of the program that has it open, else in one without a task, else in a new copy.
    void OtherTaskClick(const std::string& file);
    // The program a new copy runs (empty: this program).
    static void SetCopyProgram(std::string program);

    static void SetTaskAreaFactory(TTaskAreaFactory factory);

protected:
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void BuildActions();
    void BuildToolBar();
    void BuildUnitPanel();
    void BuildStatusBar();
    void Guarded(const std::function<void()>& work);
    void LoadPeriodCombo();
    void LoadUnitGrid();
    void PeriodChanged(int comboIndex);
    void UnitRowChanged(int row);
    void LoadUnitTree();
    void TreeNodeChanged();
    void SetCurrentUnit(const std::string& bbq, const std::string& upid, const std::string& btype,
                        const std::string& userid, bool force, bool newRecord = false);
    void AddPeriod();
    void AutoSaveTick();
    // Commits, flips a switch of the open task with its action's check mark and marks the task changed.
    void ToggleTaskSwitch(const char* action, bool& value);
    void MarkTaskSwitches();
    void OpenTaskDialog();
    // "录入报表": a new unit's report set for the current period (a new period for a base-unit installation).
    void AddUser();
    // "修改注册信息" and "修改任务标题".
    void EditRegistration();
    void ModifyTaskCaption();
    TActionInputs GatherInputs() const;
    void BuildBookActions();
    void BuildDialogActions();
    void BuildShellDialogs();
    // Takes the unit grid's current row as the current unit.
    void SyncUnit();
    void InstallHubEvents();
    void RemoveHubEvents();
    void SheetChanged();
    void CellHover(api::TMainCell* cell);
    // A cell's description in status panels 2 and 3 (split at the character 2).
    void ShowCellInfo(const std::string& text);
    void UnitsChanged(bool rebuild);
    void QueryExecuted();
    void FireUnitSelected(void* sender);
    void UpdateFixCaption();
    // What opening a task sets from the task: the marks of its switches and view settings, the unit grid's
    // column titles.
    void ApplyTaskViewSettings();
    void SetTabLabelKind(int mode);
    void SetColumnFirst(bool columnFirst);
    void Print();
    void CheckNotProtected() const;
    void CloseDockedWindows();
    std::vector<api::TReport*> BasicReports() const;
    std::string ActionNameOf(const std::string& command) const;
    QAction* MenuItemAction(const TMenuElement& element, QObject* owner);
    void FillMenu(QMenu& menu, const std::vector<TMenuElement>& elements);
    void BuildFileToolBar(const std::vector<TMenuElement>& elements);
    void SyncMenuItems();
    void BuildMenuStyleActions();
    void MarkMenuStyle();

    // ---- query by example (MainWindowQbe.cpp) ----
    // The query-by-example bar over the task's settings; its "退出查询状态" shows all records.
    void ShowQbeBar();
    void CloseQbeBar();
    // The task book's select-all button in query-by-example mode.
    void ToggleQbeBar();
    // Before a query runs: a query started from the bar commits the bar's settings (refused: no query)
    // and its overall condition joins the examples; then the collected conditions are confirmed. False:
    // the query does not run.
    bool PrepareQbeQuery();
    // The query-executed event; from the bar it leaves the query state and runs the query.
    void QbeExecuted(void* sender);

    // ---- the unit list's actions (MainWindowUnits.cpp) ----
    void BuildUnitActions();
    void SetUnitShortcuts();
    // "示例查询": enters query by example, or leaves it and runs the query.
    void QueryByExample();
    // "浏览修改": runs the query items into the matching list and shows the units that match.
    void BrowseUnits();
    void DisplayAllUnits();
    void RunUnitFilter(const TUnitFilter& filter);
    // Selects the grid's rows for which test holds (every row without a test).
    void SelectGridRows(const std::function<bool(const TUnitRow&)>& test);
    void LocateUserByCode();
    // The unit before (step -1) or after (1) the current one in the grid or the tree.
    void MoveToUnit(int step);
    // The unit filter's caption suffix (the grid is grey while one is set) and the caption rebuilt.
    void SetFilterCaption(const std::string& caption);
    void FocusActiveSheet();
    // The pop-up of the unit grid and tree: the unit actions, the mark actions following the selection.
    void InstallUnitPopups();
    // "活动任务" under the menu: the registered tasks, rebuilt each time it opens.
    void AddActiveTasksMenu(QMenu& parent);
    void ShowUnitPopup(QWidget* view, const QPoint& at);

    // ---- run-time submenus and other copies (MainWindowOtherTasks.cpp) ----
    // "查看其他任务数据": the other registered tasks, each shown by OtherTaskClick.
    void FillOtherTasksMenu(QMenu& menu);
    // The items that add a summary or base unit under the offered upper unit; shown only where allowed.
    void FillSubordinateMenu(QMenu& menu);
    void AddSubordinateUnit(const std::string& upid, const std::string& btype);
    // A submenu of the menu file that is filled when the menu holding it opens.
    void ConnectRunTimeSubmenu(QMenu& parent, QMenu& sub);
    // The sheet pop-up after the action states: its run-time submenus filled, separators and submenus
    // that offer nothing hidden.
    void PrepareSheetPopup(QMenu& menu);

    std::string m_title;
    std::unique_ptr<api::TTask> m_task;
    std::unique_ptr<ITaskArea> m_area;
    TAppParam m_appParam;
    TActionList m_actions;
    std::map<std::string, QAction*> m_qactions;
    std::map<std::string, std::function<void()>> m_handlers;
    QComboBox* m_periodCombo = nullptr;
    QComboBox* m_zoomCombo = nullptr;
    QTableView* m_unitGrid = nullptr;
    TUnitGridModel* m_unitModel = nullptr;
    units::ui::TRpTree* m_unitTree = nullptr;
    QStackedWidget* m_unitPages = nullptr;
    QPushButton* m_listButton = nullptr;
    QPushButton* m_treeButton = nullptr;
    QWidget* m_unitPanel = nullptr;
    QStackedWidget* m_taskArea = nullptr;
    QWidget* m_pictures = nullptr;
    QWidget* m_reportList = nullptr;
    std::vector<QLabel*> m_panels;
    QTimer* m_autoSave = nullptr;
    QToolBar* m_quickBar = nullptr;
    QToolButton* m_closePanel = nullptr;
    QWidget* m_bottomPanel = nullptr;
    // The menu files read this run (path, text), the items built from them with their actions' names, the
    // sheet pop-up's elements from the first set loaded.
    std::map<std::string, std::string> m_menuFiles;
    std::vector<std::pair<QAction*, std::string>> m_menuItems;
    std::vector<TMenuElement> m_popupMenu;
    bool m_menusBuilt = false;
    bool m_menuExpanded = false;
    bool m_buttonCaptions = false;  // the file tool bar's buttons show their captions
    TfmMyFindDialog* m_findDialog = nullptr;
    int m_menuStyle = 1;
    int m_periodIndex = -1;
    bool m_unitScroll = false;  // moves in the unit grid load data only once the grid is filled
    // The key (dataset, period, unit code, unit kind) whose records the sheets show; empty until the area
    // has loaded one. The task's current key may run ahead of it (a period is set before its unit is found
    // again), so a reload is decided against this one.
    std::string m_shownKey;
};

}  // namespace qs::shell::ui
