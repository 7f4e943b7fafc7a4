// What the report model uses of the shell (subsystem 6), the program's main window: enabling its undo and
// redo actions, refreshing its caption, and naming where an action sits in its menus. Without it (tests,
// tools without windows) nothing happens and no action has a menu path.
#pragma once

#include <string>

namespace qs::api {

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
};

class TAbsentShellSeam : public IShellSeam {
public:
    void UpdateUndoActions() override {}                                                           // nothing
    void RefreshCaption() override {}                                                              // nothing
    std::string GetActionMenuPath(const std::string&, const std::string&) override { return {}; }  // empty
};

}  // namespace qs::api
