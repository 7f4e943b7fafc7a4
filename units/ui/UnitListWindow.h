// The window "报表户清单": the task's unit list as a tree under the registered unit, with the detail panel
// that edits the focused unit, and a flat list with display filters. Every change goes into the table at
// once through the unit list's rules (units/UnitListEditor.h).
#pragma once

#include <QDialog>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "share/api/storage/UserList.h"
#include "units/UnitListEditor.h"
#include "units/UnitTextFile.h"
#include "units/ui/UnitListModels.h"

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QStatusBar;
class QPushButton;
class QStackedWidget;
class QTableView;
class QTreeView;
class QWidget;

namespace qs::api {
class TTask;
}
namespace qs::winkit {
class TIpEdit;
}

namespace qs::units::ui {

// What the shell lends the window for its code box: the registration editor's code helpers.
struct TCodeBoxHooks {
    std::function<void(winkit::TIpEdit& box)> Setup;  // the segments of the task's code format
    std::function<bool(int segment, QWidget* dropDown)> FillSegment;  // a segment's drop list
    std::function<void(winkit::TIpEdit& box)> FillOrgCode;            // "IDC"
    // The name the first segment's code group gives the box's code (nullopt: none).
    std::function<std::optional<std::string>(const winkit::TIpEdit& box)> CodeName;
};

class TfrmUsrList : public QDialog {
public:
    TfrmUsrList(api::TTask& task, const std::string& fileName, const TCodeBoxHooks& hooks = {},
                QWidget* parent = nullptr);
    ~TfrmUsrList() override;

    // Commands of the window.
    void AddChild();
    void AddBrother();
    bool Save();  // true when nothing is pending afterwards
    void Cancel();
    void DeleteSingle();
    void DeleteAll();
    // Answers how many units "数据整理" dropped.
    int RefreshTree();
    void SwitchView();
    void SetFilter(int kind);
    void ExportText();
    void ImportText();
    void Clear();
    // "从报表数据中提取报表户": the extraction dialog, then "刷新树" and the count.
    void ExtractUser();
    // "从其他任务导入": the sub-items (one a registered task but the open one), and the import of one.
    void RebuildTaskMenu();
    QMenu* TaskMenu() const { return m_taskMenu; }
    void ImportFromTask(const std::string& taskFile);
    // "整理报表树型结构": the list's upper codes carried into the information table.
    void ReflectTree();

    // The extraction dialog (count: the units it wrote); false when it did not run.
    std::function<bool(int& count)> RunExtraction;
    // The periods offered for "整理报表树型结构" (all ticked); false when the choice was cancelled.
    std::function<bool(std::vector<std::string>& periods)> ChoosePeriods;
    // Told after "整理报表树型结构" changed the information table (the main window rebuilds its tree).
    std::function<void()> InfoTreeChanged;

    // The multi-selection (nodes of one parent; the focused node among them), and the focus.
    TUnitNode* Focused() const;
    const std::vector<TUnitNode*>& Selection() const { return m_selection; }
    // Focus moves as a click does: alone, with Ctrl (toggle) or with Shift (range); false when refused.
    bool Click(TUnitNode& node, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    // Space in the tree: with more than one unit selected the focused one leaves the selection.
    void SpacePressed();
    // A right click on a node: the pending edit is saved first; the node is focused unless it is selected.
    bool RightClick(TUnitNode& node);
    // "已选择" n "户" while two or more units are selected, else nothing.
    std::string SelectionStatus() const;
    // "详细信息": shows or hides the detail panel.
    void ToggleDetails();
    // The actions' enabling; overItem: the mouse is over a node.
    void UpdateActions(bool overItem = true);
    QAction* Action(const char* name) const;
    // Drops the selection on a node (after the question); false when the drop is refused.
    bool CanDrop(TUnitNode& target);
    bool Drop(TUnitNode& target);

    int EditMode() const { return m_editMode; }
    bool ListView() const { return m_listView; }
    // What Panel1 shows; in the list view a count still going on is finished first.
    std::string PanelText() const;
    TUnitTreeModel& TreeModel() { return *m_treeModel; }
    TUnitTableModel& TableModel() { return *m_tableModel; }
    QTreeView* Tree() const { return m_tree; }
    QTableView* Grid() const { return m_grid; }
    TUnitListEditor& Editor() { return m_editor; }
    api::TUserList& List() { return m_list; }

    // The detail boxes (published names as objectName).
    QLineEdit *edtUpid, *edtUserId, *edtUserName, *edtEmail, *edtTel1, *edtTel2, *edtFax, *edtYSBHS;
    QComboBox* cbbBtype;
    QPushButton *btnOk, *btnCancel, *btnAddContinue, *Spd_Idc;
    winkit::TIpEdit* CodeBox;
    QPlainTextEdit* Memo_userNote;
    QLabel *labelyb, *Label9;
    QWidget* palWork;
    QStatusBar* StatusBar1;
    QMenu* PopupMenu1;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildTree();
    void ShowUnit(TUnitNode* node);
    void ClearBoxes();
    void StartAdd(TUnitNode& parent, bool asChild);
    void Changed();
    void CodeChanged();
    // The name box takes the name the code group gives the box's code, when it gives one.
    void FillNameFromCode();
    void KindShown();
    bool IsMember(const TUnitNode& node) const;
    void UpdateButtons();
    void SetFocusNode(TUnitNode* node);
    TUnitFields Boxes() const;
    // Panel1's counts of the list view's units.
    void ShowCounts();
    void LoadColumnWidths();
    void SaveColumnWidths();
    std::string WidthFile() const;
    bool InInfoTable(const std::string& code, const std::string& btype);

    api::TTask& m_task;
    api::TUserList m_list;
    TUnitListEditor m_editor;
    TOverwriteQuestion m_question;
    std::unique_ptr<TUnitTreeModel> m_treeModel;
    std::unique_ptr<TUnitTableModel> m_tableModel;
    QTreeView* m_tree = nullptr;
    QTableView* m_grid = nullptr;
    QStackedWidget* m_pages = nullptr;
    QLabel* m_panel1 = nullptr;
    QAction* m_cmdTreeList = nullptr;
    QMenu* m_taskMenu = nullptr;
    std::vector<QWidget*> m_detailBoxes;  // Enter, Up and Down move between these
    std::vector<TUnitNode*> m_selection;
    TUnitNode* m_focused = nullptr;
    TUnitNode* m_newNode = nullptr;  // the unsaved "新节点"
    int m_editMode = 0;
    bool m_loading = false;
    std::function<std::optional<std::string>(const winkit::TIpEdit& box)> m_codeName;
    int m_dragStartY = 0;  // where the mouse went down in the tree's view
    bool m_listView = false;
    bool m_details = true;
    bool m_deletedInList = false;
    int m_filter = 0;
    TUnitListEditor::TTreeMemo m_treeMemo;  // filter 3's answers while the list does not change
    std::string m_period;
};

// The lines the tree scrolls while a drag moves at y in a view of that height, the drag having started at
// startY: 3 up within 20 pixels of the top edge when moving up from the start, 3 down within 20 pixels of
// the bottom edge otherwise, else none.
int DragScrollLines(int y, int viewHeight, int startY);

// Opens the window modally over the unit list file of the task: 2 when it was shown, 0 when refused (a
// base-unit registration). infoTreeChanged: told when the window changed the information table's upper codes.
int ShowUnitListEditor(const std::string& fileName, api::TTask& task,
                       const std::function<void()>& infoTreeChanged = {}, const TCodeBoxHooks& hooks = {});

}  // namespace qs::units::ui
