// What the report model uses of the shell (subsystem 6), the program's main window: enabling its undo and
// redo actions and refreshing its caption. Without it (tests, tools without windows) nothing happens.
#pragma once

namespace qs::api {

class IShellSeam {
public:
    virtual ~IShellSeam() = default;
    static IShellSeam& Absent();

    // Enables "撤销" while the undo stack is not empty and "恢复" while the redo stack is not empty.
    virtual void UpdateUndoActions() = 0;
    // The program title, "——" and the task caption, and the dataset-dependent parts of the window.
    virtual void RefreshCaption() = 0;
};

class TAbsentShellSeam : public IShellSeam {
public:
    void UpdateUndoActions() override {}  // nothing
    void RefreshCaption() override {}     // nothing
};

}  // namespace qs::api
