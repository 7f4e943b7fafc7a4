/*
 * Edits the code groups of a folder in a dialog that shows the selected group three ways: as a
 * grid of rows, as raw text and as a tree. A group is a list of lines: the first holds its
 * structure (the level lengths) and each later one is a tab-separated row, with grid row r showing
 * line r+1; m_code is a working table rebuilt from those lines for the tree and for lookups. Edits
 * stay in the visible view until a commit copies them into the group's lines, and WriteCurrent
 * then writes the group to its file. Changes the editor makes to its own widgets run under TBusy,
 * so the signal handlers skip their checks while they happen. A row or tab change made by the user
 * is undone at once and redone only after the current view has committed.
 */
#include "workbook/ui/CodeGroupEditor.h"

#include "lib/FolderOps.h"
#include "lib/RtlText.h"
#include "lib/StrUtil.h"
#include "platform/base/Error.h"
#include "platform/ui/UserInteraction.h"
#include "platform/ui/qt/QtText.h"
#include "share/api/report/CalcSwitches.h"
#include "share/api/storage/CodeDictionary.h"
#include "share/api/task/Task.h"
#include "winkit/Dialogs.h"
#include "winkit/ui/Treeview.h"
#include "workbook/rules/PropTexts.h"
#include "workbook/ui/CodeGroupDialogs.h"

#include <QAction>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextBlock>
#include <QToolBar>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

#include <filesystem>

namespace qs::workbook {

namespace {

// Column 0 shows the read-only row number, so a grid row holds kGridCols - 1 cells, in columns 1
// onward; column 1 is the code.
constexpr int kGridCols = kCaptionCount;

void Info(const std::string& text) { winkit::ShowInfoBox(text); }

// Runs a toolbar action and shows any std::exception it throws in an error box, so no exception
// leaves the Qt slot.
template <class F>
void Guarded(F&& work)
{
    try {
        work();
    } catch (const std::exception& e) {
        winkit::ShowExceptionBox(e);
    }
}

// The editor changing its own widgets: their signals run no checks meanwhile.
class TBusy : public api::TSwitchGuard {
public:
    // Sets the flag to true for the guard's lifetime; every signal handler below returns early
    // while m_busy is set.
    explicit TBusy(bool& flag) : api::TSwitchGuard(flag, true) {}
};

}  // namespace

TFormEditCode::TFormEditCode(const std::string& folder, const std::string& taskFolder, QWidget* parent)
    : QDialog(parent), m_taskFolder(taskFolder)
{
    // The dialogs run through these members, so the editor's code paths can be driven with
    // replacements that do not open modal windows.
    RunStructureDialog = [this](std::string& name, std::vector<int>& lengths) {
        return EditCodeStructure(this, name, lengths);
    };
    RunSelectFiles = [this](const std::string& dir, std::vector<std::string>& files,
                            const std::string& caption) { return SelectCodeFiles(this, dir, files, caption); };
    RunCaptionDialog = [this](std::vector<std::string>& lines) { return EditCodeCaptions(this, lines); };
    // Gives an empty string when the user cancels, and ImportFromTask treats that as "do nothing".
    RunTaskFileDialog = [] {
        const auto file = qs::ui::Port().OpenFileName("选择任务", "", {{"任务文件(*.PRJ)", "*.PRJ;*.prj"}});
        return file.value_or(std::string());
    };
    BuildUi();
    m_set.Load(folder);
    {
        // The list is filled under the guard, so its row-change handler does not treat each
        // insertion as the user picking a group.
        TBusy busy(m_busy);
        for (const TCodeGroup& group : m_set.Groups()) GroupList->addItem(Q(group.Name));
    }
    if (GroupList->count() > 0) {
        TBusy busy(m_busy);
        GroupList->setCurrentRow(0);
    }
    // m_listRow is the row the editor accepts as current; the list handler compares against it to
    // tell a real choice from a revert.
    m_listRow = GroupList->currentRow();
    // No checks are needed here because no group was shown before.
    ShowGroup(false);
}

TFormEditCode::~TFormEditCode()
{
    // Writes the shown group back to its file on destruction; any error is swallowed because there
    // is no one left to tell.
    try {
        WriteCurrent();
    } catch (...) {  // NOLINT(bugprone-empty-catch): a failed write on the way out has no one to tell
    }
}

void TFormEditCode::BuildUi()
{
    setWindowTitle(Q(kEditCodeCaption));
    auto* layout = new QVBoxLayout(this);
    ToolBar = new QToolBar(this);
    layout->addWidget(ToolBar);
    // Connects an action to a member function through Guarded; the tooltip is set only when the
    // hint is non-empty.
    const auto add = [this](const char* text, const char* hint, auto slot) {
        QAction* action = ToolBar->addAction(QString::fromUtf8(text));
        if (*hint) action->setToolTip(QString::fromUtf8(hint));
        connect(action, &QAction::triggered, this,
                [this, slot] { Guarded([this, slot] { (this->*slot)(); }); });
        return action;
    };
    add("增加代码组", "", &TFormEditCode::AddGroup);
    add("删除代码组", "", &TFormEditCode::DeleteGroup);
    add("修改结构", "", &TFormEditCode::ChangeGroup);
    add("代码定位", "定位代码（Ctrl+F）", &TFormEditCode::LocateCode)
        ->setShortcut(QKeySequence(QStringLiteral("Ctrl+F")));
    QAction* save = ToolBar->addAction(QStringLiteral("保存"));
    save->setToolTip(QStringLiteral("保存当前改动（Ctrl+S）"));
    save->setShortcut(QKeySequence(QStringLiteral("Ctrl+S")));
    // Save returns bool, so it cannot go through the add helper, which calls void members.
    connect(save, &QAction::triggered, this, [this] { Guarded([this] { Save(); }); });
    add("从任务导入", "从其他任务导入代码组", &TFormEditCode::ImportFromTask);
    add("从文本导入", "从文本导入代码组", &TFormEditCode::ImportFromText);
    add("导出到文本", "", &TFormEditCode::ExportToText);
    add("存入代码库", "存入系统代码库", &TFormEditCode::StoreToLibrary);
    add("导出代码库", "导出系统代码库中的代码组", &TFormEditCode::TakeFromLibrary);
    TitleAction = add("编辑标题", "", &TFormEditCode::EditTitles);
    QAction* quit = ToolBar->addAction(QStringLiteral("退出"));
    // Quitting goes through reject, which asks about unsaved changes first.
    connect(quit, &QAction::triggered, this, [this] { reject(); });

    auto* body = new QHBoxLayout;
    GroupList = new QListWidget(this);
    body->addWidget(GroupList);
    Views = new QTabWidget(this);
    auto* segmented = new QWidget(Views);
    auto* segLayout = new QVBoxLayout(segmented);
    RowBar = new QToolBar(segmented);
    connect(RowBar->addAction(QStringLiteral("增加")), &QAction::triggered, this, [this] { AddRow(); });
    connect(RowBar->addAction(QStringLiteral("删除")), &QAction::triggered, this, [this] { DeleteRow(); });
    connect(RowBar->addAction(QStringLiteral("清空")), &QAction::triggered, this, [this] { ClearRows(); });
    segLayout->addWidget(RowBar);
    Grid = new QTableWidget(1, kGridCols, segmented);
    Grid->verticalHeader()->hide();
    Grid->installEventFilter(this);
    segLayout->addWidget(Grid);
    Views->addTab(segmented, Q(kViewSegmented));
    Memo = new QPlainTextEdit(Views);
    Memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    Views->addTab(Memo, Q(kViewText));
    Tree = new QTreeWidget(Views);
    Tree->setHeaderHidden(true);
    Views->addTab(Tree, Q(kViewTree));
    body->addWidget(Views, 1);
    layout->addLayout(body, 1);
    auto* status = new QStatusBar(this);
    // Three status panels: 0 names the view, 1 shows saved or unsaved, 2 shows the structure.
    for (QLabel*& panel : m_panels) {
        panel = new QLabel(status);
        status->addWidget(panel);
    }
    layout->addWidget(status);
    SetPanel(0, kViewSegmented);

    // The new row is put back to m_listRow first; SelectGroup moves to it again only if the user
    // confirms leaving the current group, so a cancel leaves the list unchanged.
    connect(GroupList, &QListWidget::currentRowChanged, this, [this](int row) {
        if (m_busy || row == m_listRow) return;
        const int wanted = row;
        {
            TBusy busy(m_busy);
            GroupList->setCurrentRow(m_listRow);
        }
        Guarded([this, wanted] { SelectGroup(wanted); });
    });
    // The tab is reverted to m_view in the same way; SwitchView sets the new index only once the
    // current view has committed.
    connect(Views, &QTabWidget::currentChanged, this, [this](int index) {
        if (m_busy) return;
        const View wanted = static_cast<View>(index);
        {
            TBusy busy(m_busy);
            Views->setCurrentIndex(m_view);
        }
        Guarded([this, wanted] { SwitchView(wanted); });
    });
    // Without a group there is nowhere to store the typed value, so it is blanked again under the
    // guard, which keeps this handler from running a second time.
    connect(Grid, &QTableWidget::cellChanged, this, [this](int row, int col) {
        if (m_busy) return;
        if (m_current < 0) {
            Info(kAddGroupFirst);
            TBusy busy(m_busy);
            Grid->item(row, col)->setText(QString());
            return;
        }
        TestRow(row, col);
    });
    // Runs when the cursor leaves a cell. A move out of a row with an error is undone, and column
    // 0 is skipped to column 1 because it only holds the row number.
    connect(Grid, &QTableWidget::currentCellChanged, this, [this](int row, int col, int prevRow, int prevCol) {
        if (m_busy || row < 0) return;
        if (!CanLeaveCell(prevRow, row)) {
            TBusy busy(m_busy);
            Grid->setCurrentCell(prevRow, prevCol);
            return;
        }
        if (col == 0) {
            TBusy busy(m_busy);
            Grid->setCurrentCell(row, 1);
        }
        // The row being left is written into the group when it has changed; the lines are
        // re-sorted only when the cursor moves to another row after the code column was edited.
        if (m_rowModified && prevRow == m_editRow && prevRow >= 0)
            CommitRow(prevRow, row != prevRow && m_codeEdited);
    });
    connect(Memo, &QPlainTextEdit::textChanged, this, [this] {
        if (m_busy) return;
        m_textModified = true;
        SetPanel(1, kUnsaved);
    });
}

// Panel indexes 0 to 2 follow the labels made in BuildUi.
std::string TFormEditCode::PanelText(int panel) const { return S(m_panels[panel]->text()); }

void TFormEditCode::SetPanel(int panel, const std::string& text) { m_panels[panel]->setText(Q(text)); }

// Parses the group's first line; the result is empty when no group is shown or the group has no
// lines.
std::vector<int> TFormEditCode::CurrentLengths() const
{
    std::vector<int> lengths;
    if (m_current >= 0 && !m_set.Groups()[static_cast<std::size_t>(m_current)].Lines.empty())
        ParseStructureLine(m_set.Groups()[static_cast<std::size_t>(m_current)].Lines.front(), lengths);
    return lengths;
}

void TFormEditCode::LoadWorkingTable()
{
    // Cleared first, so with no group, or with lines the table cannot read, m_code ends up empty.
    m_code.Clear();
    if (m_current < 0) return;
    const TCodeGroup& group = m_set.Groups()[static_cast<std::size_t>(m_current)];
    try {
        m_code.LoadFromStrings(group.Lines, group.Name, false);
    } catch (const std::exception&) {  // NOLINT(bugprone-empty-catch): a group the table cannot read shows empty
    }
}

// ---- showing ----

void TFormEditCode::ShowGroup(bool checks)
{
    // With checks on, the shown group must commit and be written before the list's current row
    // replaces m_current; a failed commit keeps the old group on screen.
    if (checks && m_current >= 0) {
        if (!CommitCurrentView(true)) return;
        WriteCurrent();
    }
    m_current = GroupList->currentRow();
    LoadWorkingTable();
    FillViews();
    SetPanel(2, kStructurePanel + StructureText(CurrentLengths()));
}

void TFormEditCode::FillViews()
{
    // Every view is refilled under the guard, so programmatic edits to the grid or memo do not
    // count as user changes.
    TBusy busy(m_busy);
    FillGrid();
    QStringList text;
    if (m_current >= 0)
        for (const std::string& line : m_set.Groups()[static_cast<std::size_t>(m_current)].Lines)
            text << Q(line);
    Memo->setPlainText(text.join(QLatin1Char('\n')));
    Tree->clear();
    if (m_current >= 0) winkit::LoadCodeTreeView(*Tree, m_code, "", 0, api::TCode::MaxLevels, "");
    RefreshCaptions();
    // The memo now equals the group's lines, so its textChanged from setPlainText must not leave
    // the text flagged as modified.
    m_textModified = false;
}

void TFormEditCode::FillGrid()
{
    TBusy busy(m_busy);
    std::vector<std::string> lines;
    if (m_current >= 0) lines = m_set.Groups()[static_cast<std::size_t>(m_current)].Lines;
    // One grid row per line after the structure line, and never fewer than one: structure plus 3
    // rows gives 3 grid rows, and structure alone gives 1 empty row.
    const int rows = std::max(1, static_cast<int>(lines.size()) - 1);
    Grid->clearContents();
    Grid->setRowCount(rows);
    for (int r = 0; r < rows; ++r) {
        std::vector<std::string> cells;
        // Cells beyond those the line provides are left blank, so a short line still fills every
        // column with an item.
        if (static_cast<std::size_t>(r) + 1 < lines.size())
            cells = lib::SplitStr(lines[static_cast<std::size_t>(r) + 1], "\t");
        for (int c = 1; c < kGridCols; ++c)
            Grid->setItem(r, c,
                          new QTableWidgetItem(c - 1 < static_cast<int>(cells.size())
                                                   ? Q(cells[static_cast<std::size_t>(c - 1)])
                                                   : QString()));
    }
    RenumberGrid();
    // A freshly filled grid matches the group, so all pending row state and error messages are
    // dropped.
    m_rowModified = false;
    m_errorRow = -1;
    m_rowError.clear();
    m_codeError.clear();
}

void TFormEditCode::RenumberGrid()
{
    TBusy busy(m_busy);
    for (int r = 0; r < Grid->rowCount(); ++r) {
        auto* item = new QTableWidgetItem(QString::number(r + 1));
        // Enabled but neither selectable nor editable, so the number cannot be changed by the
        // user.
        item->setFlags(Qt::ItemIsEnabled);
        Grid->setItem(r, 0, item);
    }
}

void TFormEditCode::RefreshCaptions()
{
    // Defaults apply with no group; a group's caption file is padded or cut to kCaptionCount
    // labels, one for each grid column.
    std::vector<std::string> captions = DefaultCodeCaptions();
    if (m_current >= 0) {
        captions = ReadCaptionLines(m_set.FileOf(m_set.Groups()[static_cast<std::size_t>(m_current)].Name));
        captions.resize(kCaptionCount);
    }
    QStringList labels;
    for (const std::string& c : captions) labels << Q(c);
    Grid->setHorizontalHeaderLabels(labels);
}

bool TFormEditCode::SwitchView(View view)
{
    if (view == m_view) return true;
    // The code is taken before committing because the refilled view loses the cursor; it is found
    // again quietly in the new view afterwards.
    const std::string code = CodeUnderCursor();
    if (m_current >= 0) {
        // A view with an error refuses the switch; the tab stays where the currentChanged handler
        // put it back.
        if (!CommitCurrentView(true)) return false;
        WriteCurrent();
    }
    m_view = view;
    {
        TBusy busy(m_busy);
        Views->setCurrentIndex(view);
    }
    FillViews();
    // The row tools and the caption editor apply only to the grid.
    RowBar->setVisible(view == vSegmented);
    TitleAction->setVisible(view == vSegmented);
    SetPanel(0, view == vSegmented ? kViewSegmented : view == vText ? kViewText : kViewTree);
    if (!code.empty()) LocateInView(code, true);
    return true;
}

std::string TFormEditCode::CodeUnderCursor() const
{
    switch (m_view) {
    case vSegmented: {
        const QTableWidgetItem* item = Grid->currentRow() >= 0 ? Grid->item(Grid->currentRow(), 1) : nullptr;
        return item ? S(item->text()) : std::string();
    }
    case vText: return CodeOfLine(S(Memo->textCursor().block().text()));
    case vTree: {
        const QTreeWidgetItem* item = Tree->currentItem();
        // A tree item's text starts with its code, so the first space-separated word is taken.
        return item ? S(item->text(0).section(QLatin1Char(' '), 0, 0)) : std::string();
    }
    }
    return {};
}

// ---- editing the grid ----

std::vector<std::string> TFormEditCode::GridRowCells(int row) const
{
    std::vector<std::string> cells;
    for (int c = 1; c < kGridCols; ++c) {
        const QTableWidgetItem* item = Grid->item(row, c);
        cells.push_back(item ? S(item->text()) : std::string());
    }
    return cells;
}

std::vector<std::vector<std::string>> TFormEditCode::GridRows() const
{
    std::vector<std::vector<std::string>> rows;
    for (int r = 0; r < Grid->rowCount(); ++r) rows.push_back(GridRowCells(r));
    return rows;
}

// Checks the edited row against every row. The check run with true gives the row error, which
// blocks leaving the row; the one run with false gives the code error, which blocks leaving the
// code cell. An empty row only gets the "row empty" message.
void TFormEditCode::TestRow(int row, int col)
{
    const auto rows = GridRows();
    const std::vector<int> lengths = CurrentLengths();
    const std::vector<std::string>& cells = rows[static_cast<std::size_t>(row)];
    const bool empty = JoinRowCells(cells).empty();
    const std::string code = cells[0];
    m_rowError =
        empty ? std::string(kCodeRowEmpty)
              : CodeFaultMessage(CheckCodeRow(rows, row, lengths, true), row, code, CodeLengthOf(lengths));
    m_codeError =
        empty ? std::string()
              : CodeFaultMessage(CheckCodeRow(rows, row, lengths, false), row, code, CodeLengthOf(lengths));
    m_errorRow = m_rowError.empty() ? -1 : row;
    m_errorCol = m_codeError.empty() ? -1 : col;
    // m_codeEdited records whether column 1 changed since the cursor entered this row; moving to a
    // new row resets it.
    if (row != m_editRow) m_codeEdited = false;
    m_editRow = row;
    m_editCol = col;
    m_codeEdited = m_codeEdited || col == 1;
    // A row with an error is never counted as modified; otherwise it counts as modified once its
    // joined cells differ from the stored line, and stays so until committed.
    if (m_rowError.empty()) {
        const auto& lines = m_set.Groups()[static_cast<std::size_t>(m_current)].Lines;
        const std::size_t index = static_cast<std::size_t>(row) + 1;
        const std::string old = index < lines.size() ? lines[index] : std::string();
        m_rowModified = m_rowModified || JoinRowCells(cells) != old;
    }
    if (!m_rowError.empty() || m_rowModified) SetPanel(1, kUnsaved);
}

bool TFormEditCode::CanLeaveCell(int row, int newRow)
{
    // Only the row with the current error can hold the cursor; every other row may be left freely.
    if (row < 0 || row != m_errorRow || row >= Grid->rowCount()) return true;
    // An empty last row is the row being added: leaving it is no error.
    if (row == Grid->rowCount() - 1 && JoinRowCells(GridRowCells(row)).empty()) return true;
    // A bad code keeps the cursor in the code cell even within its row, while a row error only
    // stops moving to another row.
    if (!m_codeError.empty() && m_errorCol == 1) {
        Info(m_codeError);
        return false;
    }
    if (!m_rowError.empty() && newRow != row) {
        Info(m_rowError);
        return false;
    }
    return true;
}

void TFormEditCode::CommitRow(int row, bool resort)
{
    auto& lines = m_set.Groups()[static_cast<std::size_t>(m_current)].Lines;
    const std::size_t index = static_cast<std::size_t>(row) + 1;
    // An empty group first gets a blank structure line, so row 0 still lands at index 1.
    if (lines.empty()) lines.emplace_back();
    if (index >= lines.size()) lines.resize(index + 1);
    lines[index] = JoinRowCells(GridRowCells(row));
    m_rowModified = false;
    m_codeEdited = false;
    SetPanel(1, kSaved);
    // Re-sorting can move the row, so the grid is refilled and the cursor put back on the same
    // code.
    if (resort) {
        const std::string code = GridRowCells(row)[0];
        NormaliseGroupLines(lines);
        LoadWorkingTable();
        FillGrid();
        LocateInView(code, false);
    } else {
        LoadWorkingTable();
    }
}

bool TFormEditCode::CommitGrid(bool withMessages)
{
    if (m_current < 0) return true;
    // The error row is checked again, since its cells may have changed since TestRow; an empty
    // last row counts as one being added and passes.
    if (withMessages && m_errorRow >= 0 && m_errorRow < Grid->rowCount()) {
        const auto rows = GridRows();
        const std::vector<std::string>& cells = rows[static_cast<std::size_t>(m_errorRow)];
        const bool lastEmpty = m_errorRow == Grid->rowCount() - 1 && JoinRowCells(cells).empty();
        const std::vector<int> lengths = CurrentLengths();
        const std::string error = lastEmpty ? std::string()
                                  : JoinRowCells(cells).empty()
                                      ? std::string(kCodeRowEmpty)
                                      : CodeFaultMessage(CheckCodeRow(rows, m_errorRow, lengths, true),
                                                         m_errorRow, cells[0], CodeLengthOf(lengths));
        if (!error.empty()) {
            if (m_view != vSegmented) {
                m_view = vSegmented;
                TBusy busy(m_busy);
                Views->setCurrentIndex(vSegmented);
                SetPanel(0, kViewSegmented);
            }
            {
                TBusy busy(m_busy);
                Grid->setCurrentCell(m_errorRow, 1);
            }
            // The message is prefixed with the 1-based row number, e.g. row index 4 is reported as
            // row 5.
            Info(FillFmt(kRowErrorFmt, {std::to_string(m_errorRow + 1)}) + error);
            Grid->setFocus();
            return false;
        }
    }
    auto& lines = m_set.Groups()[static_cast<std::size_t>(m_current)].Lines;
    // Rebuilds the lines as the structure line plus every non-empty grid row, so blank rows
    // vanish; NormaliseGroupLines then brings them into order.
    std::vector<std::string> out{lines.empty() ? std::string() : lines.front()};
    for (int r = 0; r < Grid->rowCount(); ++r) {
        std::string line = JoinRowCells(GridRowCells(r));
        if (!line.empty()) out.push_back(std::move(line));
    }
    NormaliseGroupLines(out);
    lines = std::move(out);
    LoadWorkingTable();
    // Silent commits refill the grid to show the new order; with messages the grid is left as the
    // user has it.
    if (!withMessages) FillGrid();
    m_errorRow = -1;
    m_rowError.clear();
    m_codeError.clear();
    m_rowModified = false;
    return true;
}

bool TFormEditCode::CommitText(bool withMessages)
{
    if (m_current < 0) return true;
    std::vector<std::string> lines;
    for (const QString& line : Memo->toPlainText().split(QLatin1Char('\n')))
        if (!lib::Trim(S(line)).empty()) lines.push_back(S(line));
    int errorLine = -1;
    const std::string error = CheckGroupText(lines, errorLine);
    if (!error.empty()) {
        if (withMessages) {
            if (m_view != vText) {
                m_view = vText;
                TBusy busy(m_busy);
                Views->setCurrentIndex(vText);
                SetPanel(0, kViewText);
            }
            Info(error);
            Memo->setFocus();
            // The offending line among the memo's lines (blank ones included).
            int seen = -1;
            const QTextDocument* doc = Memo->document();
            for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
                if (lib::Trim(S(block.text())).empty()) continue;
                if (++seen == errorLine) {
                    QTextCursor cursor(block);
                    cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
                    Memo->setTextCursor(cursor);
                    break;
                }
            }
        }
        return false;
    }
    NormaliseGroupLines(lines);
    m_set.Groups()[static_cast<std::size_t>(m_current)].Lines = lines;
    // The memo is rewritten to show the normalised lines only on a commit with messages.
    if (withMessages) {
        QStringList text;
        for (const std::string& line : lines) text << Q(line);
        TBusy busy(m_busy);
        Memo->setPlainText(text.join(QLatin1Char('\n')));
    }
    LoadWorkingTable();
    m_textModified = false;
    return true;
}

bool TFormEditCode::CommitCurrentView(bool withMessages)
{
    // The tree view is never edited, so it always commits.
    if (m_view == vText) return !m_textModified || CommitText(withMessages);
    if (m_view == vSegmented) return (!m_rowModified && m_errorRow < 0) || CommitGrid(withMessages);
    return true;
}

void TFormEditCode::WriteCurrent()
{
    // The range test also covers an index left stale after a group is removed.
    if (m_current >= 0 && m_current < static_cast<int>(m_set.Groups().size())) m_set.Save(m_current);
}

bool TFormEditCode::Save()
{
    if (m_current < 0) return true;
    // The tree view has nothing to commit, so Save only writes the file there.
    const bool ok = m_view == vText ? CommitText(true) : m_view == vSegmented ? CommitGrid(true) : true;
    if (!ok) return false;
    WriteCurrent();
    SetPanel(1, kSaved);
    m_rowModified = m_textModified = false;
    return true;
}

// ---- rows ----

void TFormEditCode::AddRow()
{
    if (m_current < 0) {
        Info(kAddGroupFirst);
        return;
    }
    // The pending row is stored before a new row appears, so its edits are not lost.
    if (m_rowModified && m_editRow >= 0 && m_editRow < Grid->rowCount()) CommitRow(m_editRow, false);
    const int last = Grid->rowCount() - 1;
    // A new row is added only when the last row has content, so the grid never ends with more than
    // one empty row.
    if (last < 0 || !JoinRowCells(GridRowCells(last)).empty()) {
        TBusy busy(m_busy);
        Grid->insertRow(last + 1);
        for (int c = 1; c < kGridCols; ++c) Grid->setItem(last + 1, c, new QTableWidgetItem);
        RenumberGrid();
        Grid->setCurrentCell(last + 1, 1);
    }
    SetPanel(1, kUnsaved);
}

void TFormEditCode::DeleteRow()
{
    if (m_current < 0) return;
    SetPanel(1, kUnsaved);
    const int row = Grid->currentRow();
    if (row < 0) return;
    // Only a row with content needs confirming; an empty row is removed at once.
    if (!JoinRowCells(GridRowCells(row)).empty() &&
        !winkit::ConfirmBox(FillFmt(kAskDeleteRowFmt, {std::to_string(row + 1)})))
        return;
    {
        TBusy busy(m_busy);
        // The row is blanked rather than removed, and the silent CommitGrid then drops it from the
        // lines and refills the grid.
        for (int c = 1; c < kGridCols; ++c) Grid->setItem(row, c, new QTableWidgetItem);
    }
    // The error belonged to the row just blanked, so it must not block the commit.
    m_errorRow = -1;
    CommitGrid(false);
    m_rowModified = true;  // the group differs from its file until saved
    m_editRow = -1;
}

void TFormEditCode::ClearRows()
{
    if (m_current < 0) return;
    TCodeGroup& group = m_set.Groups()[static_cast<std::size_t>(m_current)];
    if (!winkit::ConfirmBox(FillFmt(kAskClearGroupFmt, {group.Name}))) return;
    // Keeps only the structure line, or nothing when the group had none.
    group.Lines.resize(std::min<std::size_t>(group.Lines.size(), 1));
    LoadWorkingTable();
    FillGrid();
    m_rowModified = true;
    m_editRow = -1;
    SetPanel(1, kUnsaved);
}

bool TFormEditCode::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Grid && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const int row = Grid->currentRow();
        const int last = Grid->rowCount() - 1;
        // Down on a filled last row adds a new row only when that row passes the check; otherwise
        // the error is shown. Either way the key is consumed.
        if (key->key() == Qt::Key_Down && row == last && row >= 0 && !JoinRowCells(GridRowCells(row)).empty()) {
            const auto rows = GridRows();
            const std::vector<int> lengths = CurrentLengths();
            const std::string error =
                CodeFaultMessage(CheckCodeRow(rows, row, lengths, true), row,
                                 rows[static_cast<std::size_t>(row)][0], CodeLengthOf(lengths));
            if (!error.empty())
                Info(error);
            else
                AddRow();
            return true;
        }
        // Up on an empty last row removes it, so a row added by mistake leaves no trace; a single
        // remaining row is kept.
        if (key->key() == Qt::Key_Up && row == last && last > 0 && JoinRowCells(GridRowCells(last)).empty()) {
            TBusy busy(m_busy);
            Grid->removeRow(last);
            Grid->setCurrentCell(last - 1, 1);
            m_errorRow = -1;
            return true;
        }
        if (key->key() == Qt::Key_Delete && (key->modifiers() & Qt::ControlModifier)) {
            DeleteRow();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// ---- groups ----

bool TFormEditCode::ConfirmLeaveGroup()
{
    if (m_current < 0 || !IsModified()) return true;
    const std::string name = m_set.Groups()[static_cast<std::size_t>(m_current)].Name;
    const qs::ui::Answer answer =
        qs::ui::Port().ShowMessage({"请确定", FillFmt(kAskSaveGroupFmt, {name}), qs::ui::Icon::Question,
                                    qs::ui::Buttons::YesNoCancel, 0, true});
    // Yes commits the view holding the edits, with messages, and a failure keeps the user on the
    // group; No rereads the group from its file; Cancel refuses to leave.
    if (answer == qs::ui::Answer::Yes) {
        // The segmented view is committed as a whole with its checks, so that a row with an error never
        // reaches the file.
        const bool ok = m_textModified ? CommitText(true) : CommitGrid(true);
        if (!ok) return false;
        WriteCurrent();
    } else if (answer == qs::ui::Answer::No) {
        m_set.Reload(m_current);
        LoadWorkingTable();
    } else {
        return false;
    }
    m_rowModified = m_textModified = false;
    SetPanel(1, kSaved);
    return true;
}

bool TFormEditCode::SelectGroup(int index)
{
    // Choosing the shown group again needs no prompt.
    if (index == m_current) return true;
    if (!ConfirmLeaveGroup()) return false;
    {
        TBusy busy(m_busy);
        GroupList->setCurrentRow(index);
    }
    m_listRow = index;
    ShowGroup(false);
    return true;
}

void TFormEditCode::AddGroup()
{
    std::string name;
    std::vector<int> lengths;
    if (!RunStructureDialog(name, lengths)) return;
    // Names already in the set are refused, with a message.
    if (m_set.IndexOf(name) >= 0) {
        Info(FillFmt(kNameExistsFmt, {name}));
        return;
    }
    // Pending edits of the shown group are kept, without messages, before another group becomes
    // current.
    if (m_textModified) CommitText(false);
    if (m_rowModified) CommitGrid(false);
    m_set.Add(name, lengths);
    {
        TBusy busy(m_busy);
        GroupList->addItem(Q(name));
        GroupList->setCurrentRow(GroupList->count() - 1);
    }
    m_listRow = GroupList->currentRow();
    ShowGroup(false);
    // The new group exists only in memory until the next save writes it.
    m_rowModified = true;  // written on the next save
    m_editRow = -1;
    SetPanel(1, kUnsaved);
}

void TFormEditCode::ChangeGroup()
{
    if (m_current < 0) return;
    std::string name = m_set.Groups()[static_cast<std::size_t>(m_current)].Name;
    std::vector<int> lengths = CurrentLengths();
    if (!RunStructureDialog(name, lengths)) return;
    // The new name and lengths reach the set and the list before the commit, so a commit that
    // fails leaves them applied but the group unwritten.
    m_set.Change(m_current, name, lengths);
    GroupList->item(m_current)->setText(Q(name));
    if (!CommitCurrentView(true)) return;
    WriteCurrent();
    LoadWorkingTable();
    FillViews();
    SetPanel(2, kStructurePanel + StructureText(CurrentLengths()));
    SetPanel(1, kUnsaved);
}

void TFormEditCode::DeleteGroup()
{
    if (m_current < 0) return;
    const std::string name = m_set.Groups()[static_cast<std::size_t>(m_current)].Name;
    if (!winkit::ConfirmBox(FillFmt(kAskDeleteGroupFmt, {name}))) return;
    m_set.Remove(m_current);
    {
        TBusy busy(m_busy);
        // The list item is removed and deleted together with the group, and the first remaining
        // group, if any, becomes current.
        delete GroupList->takeItem(m_current);
        GroupList->setCurrentRow(GroupList->count() > 0 ? 0 : -1);
    }
    m_listRow = GroupList->currentRow();
    // Cleared so that nothing refers to the removed index before ShowGroup takes the new current
    // row.
    m_current = -1;
    m_rowModified = m_textModified = false;
    ShowGroup(false);
}

void TFormEditCode::LocateCode()
{
    std::vector<std::string> values{""};
    // The input dialog refuses an empty pattern and shows a hint instead of closing.
    const auto refuseEmpty = [](const std::vector<std::string>& v) {
        if (!v.empty() && !v[0].empty()) return true;
        Info(kLocateCaption);
        return false;
    };
    if (!winkit::InputValuesDlg(kLocateCaption, kLocatePrompt, refuseEmpty, {}, values)) return;
    LocateInView(values[0], false);
}

void TFormEditCode::LocateInView(const std::string& pattern, bool quiet)
{
    bool found = false;
    if (m_view == vSegmented) {
        // Selects the first row whose code matches the pattern; rows after it are not checked.
        for (int r = 0; r < Grid->rowCount() && !found; ++r)
            if (CodeMatchesPattern(GridRowCells(r)[0], pattern)) {
                TBusy busy(m_busy);
                Grid->setCurrentCell(r, 1);
                found = true;
            }
    } else if (m_view == vText) {
        const QTextDocument* doc = Memo->document();
        // Starts at the second block, because the memo's first line is the structure line and has
        // no code.
        for (QTextBlock block = doc->begin().next(); block.isValid() && !found; block = block.next())
            if (CodeMatchesPattern(CodeOfLine(S(block.text())), pattern)) {
                Memo->setTextCursor(QTextCursor(block));
                found = true;
            }
    } else {
        // Searches the working table rather than the tree widget, then asks the tree to select the
        // code that matched.
        for (int i = 0; i < m_code.GetCount() && !found; ++i)
            if (CodeMatchesPattern(m_code.GetCode(i), pattern)) {
                found = winkit::SelectCodeInTree(*Tree, m_code.GetCode(i), &m_code) != nullptr;
                if (found) Tree->setFocus();
            }
    }
    if (!found && !quiet) {
        std::string shown = pattern;
        while (!shown.empty() && shown.back() == ' ') shown.pop_back();
        Info(FillFmt(kNoMatchFmt, {shown}));
    }
}

// ---- closing ----

bool TFormEditCode::CanClose()
{
    // A close is allowed without asking when no group is shown or nothing has changed.
    if (m_current < 0 || !IsModified()) return true;
    return ConfirmLeaveGroup();
}

void TFormEditCode::reject()
{
    if (CanClose()) QDialog::reject();
}

void TFormEditCode::closeEvent(QCloseEvent* event)
{
    if (!CanClose()) {
        event->ignore();
        return;
    }
    event->accept();
    // Accepting the event alone would not end exec, so reject is called as well.
    QDialog::reject();  // ends a modal run as the close box does
}

// ---- files ----

bool TFormEditCode::ImportGroupFile(const std::string& fileName, bool report)
{
    // Files the check refuses raise an exception, which Guarded shows to the user.
    if (!IsValidCodeFile(fileName)) throw Exception(fileName + "\r\n" + kNotCodeFile);
    // The group takes the file's name without folder or extension, e.g. "/data/Area.txt" gives
    // "Area".
    const std::string name = std::filesystem::path(fileName).stem().string();
    const int existing = m_set.IndexOf(name);
    if (existing >= 0 && !winkit::ConfirmBox(FillFmt(kAskOverwriteGroupFmt, {name}))) return false;
    // An existing group is overwritten under its own stored name; a new one is appended. Put
    // returns the index the group has in the set.
    const int index = m_set.Put(existing >= 0 ? m_set.Groups()[static_cast<std::size_t>(existing)].Name : name,
                                LoadGroupFile(fileName));
    {
        TBusy busy(m_busy);
        if (existing < 0) GroupList->addItem(Q(name));
        GroupList->setCurrentRow(index);
    }
    m_listRow = index;
    m_rowModified = m_textModified = false;
    ShowGroup(false);
    // The imported group is written at once; with report set, its rows are then checked so the
    // user sees the first problem.
    Save();
    if (report) {
        std::string error;
        if (m_view == vText) {
            std::vector<std::string> lines;
            for (const QString& line : Memo->toPlainText().split(QLatin1Char('\n'))) lines.push_back(S(line));
            int errorLine = -1;
            error = CheckGroupText(lines, errorLine);
        } else {
            const auto rows = GridRows();
            const std::vector<int> lengths = CurrentLengths();
            for (int r = 0; r < static_cast<int>(rows.size()) && error.empty(); ++r)
                if (!JoinRowCells(rows[static_cast<std::size_t>(r)]).empty())
                    error = CodeFaultMessage(CheckCodeRow(rows, r, lengths, true), r,
                                             rows[static_cast<std::size_t>(r)][0], CodeLengthOf(lengths));
        }
        if (!error.empty()) Info(error);
    }
    return true;
}

void TFormEditCode::ImportFromTask()
{
    const std::string taskFile = RunTaskFileDialog();
    if (taskFile.empty()) return;
    // The task's folder keeps a trailing slash, so "_Resource/" can be appended directly.
    const std::string folder = std::filesystem::path(taskFile).parent_path().string() + "/";
    // Importing from the editor's own task would only copy groups onto themselves, so it is
    // skipped.
    if (lib::SameDir(folder, m_taskFolder)) return;
    std::vector<std::string> files;
    if (!RunSelectFiles(folder + "_Resource/", files, kChooseCodeCaption)) return;
    for (const std::string& file : files) {
        if (!IsValidCodeFile(file)) continue;
        // FreeGroupName picks a name not used in the folder, so an import never overwrites an
        // existing group.
        const std::string target = FreeGroupName(m_set.Folder(), std::filesystem::path(file).stem().string());
        const int index = m_set.Put(target, LoadGroupFile(file));
        m_set.Save(index);
        // Each added group is saved and listed without changing the shown group.
        TBusy busy(m_busy);
        GroupList->addItem(Q(target));
    }
}

void TFormEditCode::ImportFromText()
{
    const auto file = qs::ui::Port().OpenFileName("", "", winkit::ParseFileFilter(kTextImportFilter));
    if (!file || file->empty()) return;
    ImportGroupFile(*file, true);
}

void TFormEditCode::ExportToText()
{
    if (m_current < 0) return;
    const TCodeGroup& group = m_set.Groups()[static_cast<std::size_t>(m_current)];
    const auto file =
        qs::ui::Port().SaveFileName("", "", group.Name, winkit::ParseFileFilter(kTextExportFilter));
    if (!file || file->empty()) return;
    SaveGroupFile(*file, group.Lines);
    // After writing, the user may open the exported file in its default application.
    if (winkit::ConfirmBox(FillFmt(kAskViewExportFmt, {group.Name, *file})))
        QDesktopServices::openUrl(QUrl::fromLocalFile(Q(*file)));
}

void TFormEditCode::StoreToLibrary()
{
    if (m_current < 0) return;
    // The view on screen holds the group; committing it checks every rule that the library copy needs.
    if (!CommitCurrentView(true)) return;
    const TCodeGroup& group = m_set.Groups()[static_cast<std::size_t>(m_current)];
    // The library copy is named after the group with the ".COD" extension in the system code
    // folder.
    const std::string target = GetSysCodeDir() + group.Name + ".COD";
    if (std::filesystem::exists(target) && !winkit::ConfirmBox(FillFmt(kAskOverwriteSysGroupFmt, {group.Name})))
        return;
    SaveGroupFile(target, group.Lines);
    Info(FillFmt(kSysGroupSavedFmt, {group.Name}));
}

void TFormEditCode::TakeFromLibrary()
{
    std::vector<std::string> files;
    if (!RunSelectFiles(GetSysCodeDir(), files, kSysCodeCaption)) return;
    // Each file is imported as a group and saved; importing it over an existing group asks first.
    for (const std::string& file : files) ImportGroupFile(file, false);
}

void TFormEditCode::EditTitles()
{
    if (m_current < 0) return;
    const std::string file = m_set.FileOf(m_set.Groups()[static_cast<std::size_t>(m_current)].Name);
    std::vector<std::string> lines = ReadCaptionLines(file);
    // The caption file is written only on OK, and the header is refreshed in either case.
    if (RunCaptionDialog(lines)) WriteCaptionLines(file, lines);
    RefreshCaptions();
}

void EditCodeGroups(const std::string& folder, const std::string& taskFolder, QWidget* parent)
{
    // A path that is not a folder opens no editor.
    if (!lib::IsDirectory(folder)) return;
    TFormEditCode form(folder, taskFolder, parent);
    form.exec();
}

void RunCodeGroupEditor(api::TTask& task, QWidget* parent)
{
    const std::string folder = task.GetResourcePath() + "/";
    EditCodeGroups(folder, task.Folder(), parent);
    // After the editor closes, the task's code dictionary is cleared and reloaded from the same
    // folder, so it holds the groups as edited.
    if (task.CodeDictionary) {
        task.CodeDictionary->Clear();
        task.CodeDictionary->LoadFromFolder(folder);
    }
}

}  // namespace qs::workbook
