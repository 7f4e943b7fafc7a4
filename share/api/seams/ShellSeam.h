// What the report model uses of the shell (subsystem 6), the program's main window: enabling its undo and
// redo actions, refreshing its caption, naming where an action sits in its menus, and the task open in it.
// Without it (tests, tools without windows) nothing happens, no action has a menu path and no task is open.
#pragma once

#include <string>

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
};

class TAbsentShellSeam : public IShellSeam {
public:
    void UpdateUndoActions() override {}                                                           // nothing
    void RefreshCaption() override {}                                                              // nothing
    std::string GetActionMenuPath(const std::string&, const std::string&) override { return {}; }  // empty
    TTask* GetOpenTask() override { return nullptr; }  // nullptr: no task is open
};

}  // namespace qs::api
