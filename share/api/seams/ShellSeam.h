// What the report model uses of the shell (subsystem 6), the program's main window: enabling its undo and
// redo actions, refreshing its caption, naming where an action sits in its menus, and the task open in it.
// Without it (tests, tools without windows) nothing happens, no action has a menu path and no task is open.
#pragma once

#include <string>
#include <vector>

namespace qs::api {

class TTask;

class IShellSeam {
public:
    virtual ~IShellSeam() = default;
    static IShellSeam& Absent();

    // Enables "撤销" while the undo stack is not empty and "恢复" while the redo stack is not empty.
    virtual void UpdateUndoActions() = 0;
    // The program title, "——" and the task caption, and the dataset-dependent parts of the window.
    virtual void RefreshCaption() = 0;
    // The captions of the main-menu items that lead to the action's item, joined by the separator, without
    // their accelerator suffixes; empty when no menu item runs the action.
    virtual std::string GetActionMenuPath(const std::string& actionName, const std::string& separator) = 0;
    // The task open in the main window; nullptr when none is.
    virtual TTask* GetOpenTask() = 0;

    // ---- what the submit-data wizard asks of the shell ----
    // The program's folders (system settings), each ending with "/": the working folder, the folder of
    // submitted data ("上报数据") and the folder of data packages ("数据包").
    virtual std::string WorkFolder() = 0;
    virtual std::string UpsendDir() = 0;
    virtual std::string DataPackageDir() = 0;
    // The units selected in the main window's unit tree (or list), and whether the tree is shown.
    virtual int UnitTreeSelectionCount() = 0;
    virtual bool UnitTreeShown() = 0;
    // Record numbers of the information table: every unit of the current period (allOfPeriod) or the units
    // selected in the unit list, else the current unit.
    virtual std::vector<int> SelectedUnits(bool allOfPeriod) = 0;
    // ---- end of the submit-data wizard's block ----

    // ---- loading task packages ----
    // Closes the task open in the main window (asking to keep its changes); false when it stays open.
    virtual bool CloseOpenTask() = 0;
    // Registers a task file through the main window, which asks for the registration information when the
    // task lacks it, and opens it when open is set; false when the user declined the registration.
    virtual bool RegisterTaskFile(const std::string& taskFile, bool open) = 0;
};

class TAbsentShellSeam : public IShellSeam {
public:
    void UpdateUndoActions() override {}                                                           // nothing
    void RefreshCaption() override {}                                                              // nothing
    std::string GetActionMenuPath(const std::string&, const std::string&) override { return {}; }  // empty
    TTask* GetOpenTask() override { return nullptr; }  // nullptr: no task is open

    std::string WorkFolder() override;                            // the program folder
    std::string UpsendDir() override;                             // WorkFolder() + "上报数据/"
    std::string DataPackageDir() override;                        // WorkFolder() + "数据包/"
    int UnitTreeSelectionCount() override { return 0; }           // none selected
    bool UnitTreeShown() override { return false; }               // not shown
    std::vector<int> SelectedUnits(bool) override { return {}; }  // none: the caller takes its own default

    // ---- loading task packages ----
    bool CloseOpenTask() override { return true; }                              // true: none is open
    bool RegisterTaskFile(const std::string&, bool) override { return false; }  // false: declined
};

}  // namespace qs::api
