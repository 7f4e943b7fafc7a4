// The program's main window: the menus and tool bar over the action list, the period and zoom boxes, the
// unit panel with the units of the current period, the task's area (the task book, or the start-up
// pictures without a task), the six status panels; it opens and closes the task and keeps its current
// period and unit.
#pragma once

#include "shell/ActionStates.h"
#include "shell/StartUp.h"

#include <QMainWindow>

#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class QAction;
class QComboBox;
class QLabel;
class QPushButton;
class QStackedWidget;
class QTableWidget;
class QTimer;

namespace qs::api {
class TTask;
}
namespace qs::units::ui {
class TRpTree;
}

namespace qs::shell::ui {

// What the main window asks of the task book that shows the open task's sheets. The workbook installs
// it; without it the task's area shows the task's reports as a list and no data are edited.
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
    // The shown report printed on the program's printer, previewed, or its print settings edited.
    virtual void Print() {}
    virtual void Preview() {}
    virtual void PrintSetup() {}
    // The properties of the shown sheet's selected cell, or of its selected cells.
    virtual void CellProperties() {}
};
using TTaskAreaFactory = std::function<std::unique_ptr<ITaskArea>(api::TTask& task, QWidget* parent)>;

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
    QTableWidget* UnitGrid() const { return m_unitGrid; }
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

    // Another running copy's command (the instance protocol): "activetask" gives the open task's file,
    // "locate" (lines "fn", "bbq", "bbh", "btype") opens and shows that task, period and unit and answers
    // "OK"; any other command gives "".
    std::string AnswerInstanceCommand(const std::string& cmd, const std::string& param);
    // One item dropped on the window: a task folder (".QVF") opens its task; anything else is ignored.
    bool OpenDroppedItem(const std::string& path);

    static void SetTaskAreaFactory(TTaskAreaFactory factory);

protected:
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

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
                        const std::string& userid, bool force);
    void AddPeriod();
    void AutoSaveTick();
    // Commits, flips a switch of the open task with its action's check mark and marks the task changed.
    void ToggleTaskSwitch(const char* action, bool& value);
    void MarkTaskSwitches();
    void OpenTaskDialog();
    TActionInputs GatherInputs() const;

    std::string m_title;
    std::unique_ptr<api::TTask> m_task;
    std::unique_ptr<ITaskArea> m_area;
    TAppParam m_appParam;
    TActionList m_actions;
    std::map<std::string, QAction*> m_qactions;
    std::map<std::string, std::function<void()>> m_handlers;
    QComboBox* m_periodCombo = nullptr;
    QComboBox* m_zoomCombo = nullptr;
    QTableWidget* m_unitGrid = nullptr;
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
    int m_periodIndex = -1;
    bool m_unitScroll = false;  // moves in the unit grid load data only once the grid is filled
};

}  // namespace qs::shell::ui
