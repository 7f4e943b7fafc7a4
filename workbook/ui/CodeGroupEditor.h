// The code-group editor "代码组编辑": the groups of a task's resource folder, one shown at a time in three
// views (a segmented grid, the lines as text, the code tree), every code checked against the group's
// structure, groups added, renamed and deleted, imports from other tasks, text files and the system code
// library, exports, and the caption file of the group's columns. The sub-dialogs it runs are reached
// through replaceable functions, so that tests drive the editor without modal waits.
#pragma once

#include "share/api/storage/Code.h"
#include "workbook/rules/CodeGroups.h"

#include <QDialog>

#include <functional>
#include <string>
#include <vector>

class QAction;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QTabWidget;
class QTableWidget;
class QToolBar;
class QTreeWidget;

namespace qs::api {
class TTask;
}

namespace qs::workbook {

class TFormEditCode : public QDialog {
public:
    enum View { vSegmented = 0, vText = 1, vTree = 2 };

    TFormEditCode(const std::string& folder, const std::string& taskFolder, QWidget* parent = nullptr);
    ~TFormEditCode() override;

    // The sub-dialogs (each runs modally for the user; tests replace them).
    std::function<bool(std::string& name, std::vector<int>& lengths)> RunStructureDialog;
    std::function<bool(const std::string& folder, std::vector<std::string>& files, const std::string& caption)>
        RunSelectFiles;
    std::function<bool(std::vector<std::string>& lines)> RunCaptionDialog;
    // The task file to import from ("" when cancelled).
    std::function<std::string()> RunTaskFileDialog;

    // Operations of the toolbar and the keys.
    void AddGroup();
    void ChangeGroup();
    void DeleteGroup();
    void LocateCode();
    bool Save();
    void AddRow();
    void DeleteRow();
    void ClearRows();
    void ImportFromTask();
    void ImportFromText();
    void ExportToText();
    void StoreToLibrary();
    void TakeFromLibrary();
    void EditTitles();
    // Imports one code file as a group; false when the user declines to overwrite. Raises for a file that
    // is not a code file.
    bool ImportGroupFile(const std::string& fileName, bool report);
    // Switches the view; false when the view left behind cannot be committed.
    bool SwitchView(View view);
    // Asks to leave a changed group; false keeps it.
    bool ConfirmLeaveGroup();
    // Selects the group at index (asking about a changed one first); false when refused.
    bool SelectGroup(int index);

    // Committing a view (with or without messages); false on an error.
    bool CommitGrid(bool withMessages);
    bool CommitText(bool withMessages);

    TCodeGroupSet& Groups() { return m_set; }
    int CurrentGroup() const { return m_current; }
    View CurrentView() const { return m_view; }
    std::string PanelText(int panel) const;
    bool IsModified() const { return m_rowModified || m_textModified; }

    QListWidget* GroupList = nullptr;
    QTabWidget* Views = nullptr;
    QTableWidget* Grid = nullptr;
    QPlainTextEdit* Memo = nullptr;
    QTreeWidget* Tree = nullptr;
    QToolBar* ToolBar = nullptr;
    QToolBar* RowBar = nullptr;
    QAction* TitleAction = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void BuildUi();
    void ShowGroup(bool checks);
    void FillViews();
    void FillGrid();
    void SetPanel(int panel, const std::string& text);
    void LoadWorkingTable();
    std::vector<std::string> GridRowCells(int row) const;
    std::vector<std::vector<std::string>> GridRows() const;
    void TestRow(int row, int col);
    bool CanLeaveCell(int row, int newRow);
    void CommitRow(int row, bool resort);
    void RenumberGrid();
    void RefreshCaptions();
    std::string CodeUnderCursor() const;
    void LocateInView(const std::string& code, bool byPrefixOnly);
    bool CommitCurrentView(bool withMessages);
    void WriteCurrent();
    bool CanClose();
    std::vector<int> CurrentLengths() const;

    TCodeGroupSet m_set;
    std::string m_taskFolder;
    api::TCode m_code;
    int m_current = -1;
    View m_view = vSegmented;
    QLabel* m_panels[3] = {};
    bool m_busy = false;
    bool m_rowModified = false;
    bool m_textModified = false;
    int m_editRow = -1;
    int m_editCol = -1;
    bool m_codeEdited = false;  // the code column of the pending row was edited
    std::string m_rowError;
    std::string m_codeError;
    int m_errorRow = -1;
    int m_errorCol = -1;
    int m_listRow = -1;
};

// Loads every group file of folder and shows the editor modally.
void EditCodeGroups(const std::string& folder, const std::string& taskFolder, QWidget* parent = nullptr);
// The main window's "代码组编辑": the editor on the task's group folder, then the task's code dictionary
// emptied and read again from the folder, so that the sheets see the edited groups.
void RunCodeGroupEditor(api::TTask& task, QWidget* parent = nullptr);

}  // namespace qs::workbook
