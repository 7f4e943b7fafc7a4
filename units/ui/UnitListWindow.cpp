/*
 * The unit-list editor dialog: a tree page and a flat list page over one unit list file, which the
 * constructor opens. The tree page pairs a TUnitTreeModel with a detail form, and the list page
 * pairs a TUnitTableModel with the m_filter choice. Every change goes to the table through
 * m_editor first and is then copied into the tree model with Load, Move, AddChild, Remove or
 * Refill, so the tree is not rebuilt. m_editMode is 0 when idle, 1 while an existing unit is being
 * changed and 2 while a new one is being added; most commands call Save first and stop when it
 * refuses. m_loading is set around every change the code makes to the boxes or the current index,
 * so those changes are not taken as user edits or clicks.
 */
#include "units/ui/UnitListWindow.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QDragMoveEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTableView>
#include <QToolBar>
#include <QTreeView>
#include <QVBoxLayout>

#include <cstdio>

#include "lib/AuditItem.h"
#include "lib/FileUtils.h"
#include "lib/NumberText.h"
#include "lib/RtlText.h"
#include "lib/StrUtil.h"
#include "lib/SysConfig.h"
#include "lib/ui/BbqDialogs.h"
#include "platform/base/Error.h"
#include "platform/encoding/Gbk.h"
#include "platform/fs/Path.h"
#include "platform/ui/UserInteraction.h"
#include "platform/ui/qt/QtText.h"
#include "share/api/folder/TaskRegMgr.h"
#include "share/api/task/RegisterInfo.h"
#include "share/api/task/Task.h"
#include "share/api/task/TaskOption.h"
#include "share/api/task/UnitRecords.h"
#include "shell/RegInfo.h"
#include "units/Texts.h"
#include "units/UnitSources.h"
#include "units/ui/ExtractUnitsDialog.h"
#include "winkit/ui/PickEdit.h"

namespace qs::units::ui {

namespace {

// Writes n as an int into the printf-style format; a result longer than the 256-byte buffer is cut
// short by snprintf.
std::string WithCount(const char* format, std::size_t n)
{
    char buf[256];
    std::snprintf(buf, sizeof buf, format, static_cast<int>(n));
    return buf;
}

}  // namespace

// Opens the list file, hooks the editor to the task, builds the tool bar, the popup menu, the tree
// page with its detail panel and the list page, then makes sure the root unit exists and builds
// the tree. An exception thrown while building reaches ShowUnitListEditor, which reports it.
TfrmUsrList::TfrmUsrList(api::TTask& task, const std::string& fileName, const TCodeBoxHooks& hooks,
                         QWidget* parent)
    : QDialog(parent), m_task(task), m_editor(m_list)
{
    setWindowTitle(QString::fromUtf8(texts::kListCaption));
    setObjectName(QStringLiteral("frmUsrList"));
    m_list.Open(fileName, true);
    m_period = task.CurrentBbq;
    m_editor.TaskTag = task.TaskTag;
    m_editor.UserIdTitle = task.Option ? task.Option->UserIdTitle : std::string();
    // The task's unit-code audit, with the upper code "--".
    m_editor.AuditCode = [this](const std::string& code, std::string& note, bool& warnOnly) {
        const lib::TAuditItem* audit = m_task.UserCodeAudit.get();
        // The code passes when the task has no unit-code audit or its expression is blank.
        // Otherwise the audit decides, and on failure the note and the warn-only flag go back to
        // the editor.
        if (!audit || lib::Trim(audit->Zz).empty() ||
            shell::PassesUnitCodeAudit(m_task, audit->Zz, code, kRootUpid))
            return true;
        note = audit->Note;
        warnOnly = audit->WarnOnly;
        return false;
    };
    m_editor.Warn = [](const std::string& text) { qs::ui::ShowMessage("警告", text, qs::ui::Icon::Warning); };
    // RunExtraction and ChoosePeriods are public callbacks; ExtractUser and ReflectTree return
    // without acting when the one they need is empty.
    RunExtraction = [this](int& count) { return ExtractUnitsFromData(m_task, m_list, count, this); };
    ChoosePeriods = [this](std::vector<std::string>& periods) {
        return lib::SelectBbqs(m_task.BbqType, periods, this);
    };
    // The overwrite-or-skip question, with a don't-ask-again box, that the import routines ask
    // through m_question.
    m_question.Dialog = [](const std::string& text) {
        return qs::ui::Port().ShowChoice(
            {"请确定", text, {texts::kDontAskAgain}, {texts::kOverwrite, texts::kSkip}});
    };

    auto* layout = new QVBoxLayout(this);
    auto* bar = new QToolBar(this);
    layout->addWidget(bar);
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    // Each action gets an object name because Action(name) later finds it with findChild to enable
    // it or reuse it. Renaming one silently drops it from UpdateActions and UpdateButtons.
    auto make = [&](const char* caption, const char* name, auto slot) {
        auto* a = new QAction(QString::fromUtf8(caption), this);
        a->setObjectName(QString::fromUtf8(name));
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    auto action = [&](const char* caption, const char* name, auto slot) {
        QAction* a = make(caption, name, slot);
        bar->addAction(a);
        return a;
    };
    auto popup = [&](const char* caption, const char* name, auto slot) {
        QAction* a = make(caption, name, slot);
        PopupMenu1->addAction(a);
        return a;
    };
    // In the tree view, a summary focus gets a new child unit and any other focus gets a new
    // sibling.
    action("新增", "ToolButton2", [this] {
        if (!Save() || m_listView) return;
        if (TUnitNode* f = Focused()) f->IsSummary() ? AddChild() : AddBrother();
    });
    // In the tree view, a focused summary unit is deleted with all its lower units. Otherwise
    // DeleteSingle runs, which deletes the selected units and re-hangs their lower units, or
    // deletes the list row.
    action("删除", "ToolButton4", [this] {
        if (!m_listView && Focused() && Focused()->IsSummary())
            DeleteAll();
        else
            DeleteSingle();
    });
    action("保存", "ToolButton1", [this] { Save(); });
    m_cmdTreeList = action("列表显示", "cmdTreeList", [this] { SwitchView(); });
    // Turns the submission marks in the tree captions on or off. labelyb, which ShowUnit fills
    // with the count, is visible only while the marks are on.
    QAction* submit = action("上报情况", "cmdviewSubmit", [this] {
        m_treeModel->SetSubmissionView(!m_treeModel->SubmissionView());
        labelyb->setVisible(m_treeModel->SubmissionView());
        if (m_treeModel->SubmissionView()) ShowUnit(Focused());
    });
    submit->setCheckable(true);
    // The tool bar shows the short captions.
    action("整理报表树型结构", "ReflectXXB", [this] {
        ReflectTree();
    })->setIconText(QStringLiteral("整理结构"));
    // The menu shows the text and the tool bar shows the icon text, so the two captions differ.
    submit->setText(QStringLiteral("察看填报情况"));
    submit->setIconText(QStringLiteral("上报情况"));
    action("退出", "ToolButton14", [this] {
        if (Save()) close();
    });
    popup("添加同级单位", "addBrother", [this] { AddBrother(); });
    popup("添加下级单位", "addChild", [this] { AddChild(); });
    popup(texts::kExtractUnits, "extractUser", [this] { ExtractUser(); });
    popup("清空报表户", "clearuser", [this] { Clear(); });
    popup("删除单位", "delSingle", [this] { DeleteSingle(); });
    popup("删除单位及其下级单位", "delAll", [this] { DeleteAll(); });
    PopupMenu1->addSeparator();
    popup("导出到文本文件", "N17", [this] { ExportText(); });
    popup("从文本文件导入", "N18", [this] { ImportText(); });
    // RebuildTaskMenu fills this menu again each time the tree's context menu opens.
    m_taskMenu = PopupMenu1->addMenu(QString::fromUtf8(texts::kImportFromTask));
    m_taskMenu->setObjectName(QStringLiteral("N20"));
    PopupMenu1->addSeparator();
    PopupMenu1->addAction(m_cmdTreeList);
    QMenu* show = PopupMenu1->addMenu(QStringLiteral("显示"));
    show->setObjectName(QStringLiteral("N12"));
    const char* filters[] = {"显示所有单位", "仅显示已上报单位", "仅显示未上报单位",
                             "仅显示不在树型结构中的单位"};
    // The index of each entry is the m_filter value that Passes switches on: 0 is all units, 1
    // units in the information table, 2 units not in it, and 3 units outside the tree.
    for (int kind = 0; kind < 4; ++kind) {
        QAction* item = show->addAction(QString::fromUtf8(filters[kind]));
        item->setCheckable(true);
        connect(item, &QAction::triggered, this, [this, kind] { SetFilter(kind); });
    }
    // The checks are set from m_filter each time the menu opens, because SetFilter is also called
    // directly by SwitchView.
    connect(show, &QMenu::aboutToShow, this, [this, show] {
        for (int kind = 0; kind < 4; ++kind) show->actions()[kind]->setChecked(kind == m_filter);
    });
    // SwitchView shows this menu only in the list view.
    show->menuAction()->setVisible(false);
    // ToggleDetails flips m_details and keeps this check in step with it.
    QAction* details = popup("详细信息", "cmdViewInfo", [this] { ToggleDetails(); });
    details->setCheckable(true);
    details->setChecked(true);
    PopupMenu1->addAction(submit);
    // The tool bar's ReflectXXB action is looked up by name so that the same action also appears
    // in the popup.
    PopupMenu1->addAction(Action("ReflectXXB"));
    popup("刷新树", "cmdRefresh", [this] { RefreshTree(); });
    // ShowCounts writes the base and summary counts here while the list view is shown.
    m_panel1 = new QLabel(this);
    m_panel1->setObjectName(QStringLiteral("Panel1"));
    bar->addWidget(m_panel1);

    m_pages = new QStackedWidget(this);
    layout->addWidget(m_pages);
    auto* edit = new QSplitter(this);
    m_tree = new QTreeView(edit);
    m_tree->setObjectName(QStringLiteral("TrvUserList"));
    m_tree->setHeaderHidden(true);
    m_tree->setUniformRowHeights(true);
    m_treeModel = std::make_unique<TUnitTreeModel>(m_list);
    m_tree->setModel(m_treeModel.get());
    m_tree->setDragEnabled(true);
    m_tree->setAcceptDrops(true);
    m_tree->setDropIndicatorShown(true);
    m_tree->setAutoScroll(false);  // the window scrolls a drag near the edges itself (DragScrollLines)
    m_tree->setDragDropMode(QAbstractItemView::DragDrop);
    // The model cannot see the window's selection, so it asks the window about each drop and has
    // the window perform it.
    m_treeModel->CanDropOn = [this](TUnitNode& target) { return CanDrop(target); };
    m_treeModel->DropOn = [this](TUnitNode& target) { return Drop(target); };
    // The expected count comes from the unit's YSBHS field for summary units and is 0 for base
    // units. The model computes the mark only once per node, so the mark does not change after an
    // edit until the node is read again.
    m_treeModel->Submission = [this](const TUnitNode& node) {
        xbase::Table* info = OpenInfoTable(m_task);  // without an information report nothing is reported
        const int expected = node.IsSummary() ? ExpectedCountOf(m_editor.FieldsOf(node.RecNo).Ysbhs) : 0;
        return SubmissionMark(info, m_period, node.Code, node.IsSummary(), expected);
    };
    auto* panel = new QWidget(edit);
    palWork = panel;
    panel->setObjectName(QStringLiteral("palWork"));
    auto* form = new QFormLayout(panel);
    // Every text change calls Changed, which ignores the change while m_loading is set, so filling
    // the form does not start an edit.
    auto box = [&](const char* name, int max) {
        auto* e = new QLineEdit(panel);
        e->setObjectName(QString::fromUtf8(name));
        e->setMaxLength(max);
        connect(e, &QLineEdit::textChanged, this, [this] { Changed(); });
        return e;
    };
    // The default titles are used only when the task has no Option at all; an Option whose titles
    // are empty shows empty titles.
    const std::string codeTitle = task.Option ? task.Option->UserIdTitle : std::string("单位代码");
    const std::string nameTitle = task.Option ? task.Option->UserNameTitle : std::string("单位名称");
    edtUpid = box("edtUpid", 20);
    edtUpid->setReadOnly(true);
    // What the user types goes into the segmented code box; edtUserId mirrors it, out of sight.
    edtUserId = box("edtUserId", 20);
    // edtUserId is placed far outside the panel. Boxes reads the code from it, and CodeChanged and
    // Save copy CodeBox's text into it first.
    edtUserId->setGeometry(-10000, -10000, 10, 10);
    CodeBox = new winkit::TIpEdit(panel);
    CodeBox->setObjectName(QStringLiteral("IPEDIT"));
    if (hooks.Setup) hooks.Setup(*CodeBox);
    // When the setup hook adds no segments, a single field of the unit code width is used.
    if (CodeBox->Count() == 0) CodeBox->AddField(api::kUnitCodeWidth);
    CodeBox->OnChange = [this] { CodeChanged(); };
    m_codeName = hooks.CodeName;
    // With one segment, a code picked from its drop list is looked up at once.
    CodeBox->OnPicked = [this](int) {
        if (CodeBox->Count() == 1) FillNameFromCode();
    };
    // The drop list is filled only when the hooks supply FillSegment; without it the callback
    // returns false.
    CodeBox->OnDropDown = [fill = hooks.FillSegment](int segment, QWidget* dropDown) {
        return fill && fill(segment, dropDown);
    };
    Spd_Idc = new QPushButton(QStringLiteral("IDC"), panel);
    Spd_Idc->setObjectName(QStringLiteral("Spd_Idc"));
    // The IDC button is shown only for tasks whose user id is an IDC.
    Spd_Idc->setVisible(task.UseridIsIdc);
    connect(Spd_Idc, &QPushButton::clicked, this, [this, fill = hooks.FillOrgCode] {
        if (fill) fill(*CodeBox);
    });
    auto* codeRow = new QHBoxLayout;
    codeRow->setSpacing(5);
    codeRow->addWidget(CodeBox);
    codeRow->addWidget(Spd_Idc);
    codeRow->addStretch();
    edtUserName = box("edtUserName", 100);
    edtEmail = box("edtEmail", 30);
    edtTel1 = box("edtTel1", 18);
    edtTel2 = box("edtTel2", 18);
    edtFax = box("edtFax", 15);
    edtYSBHS = box("edtYSBHS", 6);
    cbbBtype = new QComboBox(panel);
    cbbBtype->setObjectName(QStringLiteral("cbbBtype"));
    // Index 0 means summary and index 1 means base. ShowUnit, Boxes, KindShown and ClearBoxes all
    // rely on this order, and index -1 gives an empty kind.
    cbbBtype->addItems({QStringLiteral("汇总"), QStringLiteral("基层")});
    // While the form is being filled, the kind change is ignored. ShowUnit and ClearBoxes call
    // KindShown themselves.
    connect(cbbBtype, &QComboBox::currentIndexChanged, this, [this] {
        if (m_loading) return;
        Changed();
        KindShown();
    });
    form->addRow(QStringLiteral("上级代码："), edtUpid);
    form->addRow(Q(codeTitle + "："), codeRow);
    form->addRow(Q(nameTitle + "："), edtUserName);
    auto* kindLabel = new QLabel(QStringLiteral("单位类型："), panel);
    form->addRow(kindLabel, cbbBtype);
    Label9 = new QLabel(QStringLiteral("应上报户数："), panel);
    Label9->setObjectName(QStringLiteral("Label9"));
    form->addRow(Label9, edtYSBHS);
    form->addRow(QStringLiteral("电子邮件："), edtEmail);
    form->addRow(QStringLiteral("电话1："), edtTel1);
    form->addRow(QStringLiteral("电话2："), edtTel2);
    form->addRow(QStringLiteral("传真："), edtFax);
    Memo_userNote = new QPlainTextEdit(panel);
    Memo_userNote->setObjectName(QStringLiteral("Memo_userNote"));
    Memo_userNote->setReadOnly(true);
    Memo_userNote->setMaximumHeight(60);
    form->addRow(Memo_userNote);
    labelyb = new QLabel(panel);
    labelyb->setObjectName(QStringLiteral("labelyb"));
    labelyb->setVisible(false);
    form->addRow(labelyb);
    auto* buttons = new QHBoxLayout;
    btnAddContinue = new QPushButton(QStringLiteral("确认并继续添加"), panel);
    btnOk = new QPushButton(QStringLiteral("保存"), panel);
    btnCancel = new QPushButton(QStringLiteral("取消"), panel);
    btnAddContinue->setObjectName(QStringLiteral("btnAddContinue"));
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    buttons->addWidget(btnAddContinue);
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    form->addRow(buttons);
    connect(btnOk, &QPushButton::clicked, this, [this] { Save(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { Cancel(); });
    connect(btnAddContinue, &QPushButton::clicked, this, [this] {
        if (Save()) AddBrother();
    });
    // When summary units cannot be entered, the kind box is hidden but still holds the value that
    // Boxes reads.
    if (!lib::CanInputHzh()) {
        kindLabel->hide();
        cbbBtype->hide();
    }
    m_pages->addWidget(edit);
    // These are the widgets whose keys eventFilter handles: Enter, Up and Down move the focus and
    // Ctrl+Enter saves. CodeBox's fields are numbered from 1.
    m_detailBoxes = {edtUserName, cbbBtype, edtYSBHS,       edtEmail, edtTel1,
                     edtTel2,     edtFax,   btnAddContinue, btnOk,    btnCancel};
    for (int i = 1; i <= CodeBox->Count(); ++i) m_detailBoxes.push_back(CodeBox->Field(i));
    for (QWidget* w : m_detailBoxes) w->installEventFilter(this);
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    layout->addWidget(StatusBar1);
    // With mouse tracking on, MouseMove reaches the viewport filter with no button pressed, so the
    // status bar shows the selection count as the mouse moves.
    m_tree->setMouseTracking(true);
    m_tree->viewport()->installEventFilter(this);
    m_tree->installEventFilter(this);
    m_treeModel->IsMember = [this](const TUnitNode& node) { return IsMember(node); };
    m_tree->setContextMenuPolicy(Qt::CustomContextMenu);
    // A right-click on a node first saves and selects that node, and no menu opens if that fails.
    // Over empty space the menu opens with the actions that need an item turned off.
    connect(m_tree, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        TUnitNode* node = m_treeModel->NodeOf(m_tree->indexAt(at));
        if (node && !RightClick(*node)) return;
        RebuildTaskMenu();
        UpdateActions(node != nullptr);
        PopupMenu1->exec(m_tree->viewport()->mapToGlobal(at));
    });

    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("DBGrid1"));
    m_tableModel = std::make_unique<TUnitTableModel>(m_list);
    // Filter 3 leaves out the registered unit itself, matched by its code and by a kind that
    // agrees with the registration type (summary when there is no RegInfo or RegisterType is 0).
    // It keeps the units whose upper code is not in the tree. m_treeMemo is handed to UpidInTree
    // and is cleared before each Reload and each export.
    m_tableModel->Passes = [this](const TUnitTableModel::TRow& unit) {
        const std::string& code = unit.Code;
        const std::string& btype = unit.Btype;
        switch (m_filter) {
        case 1: return InInfoTable(code, btype);
        case 2: return !InInfoTable(code, btype);
        case 3: {
            const auto reg = m_task.RegInfo ? m_task.RegInfo->UserId : std::string();
            const bool summaryReg = !m_task.RegInfo || m_task.RegInfo->RegisterType == 0;
            if (code == lib::Trim(reg) && (btype == kSummaryKind) == summaryReg) return false;
            return !m_editor.UpidInTree(unit.Upid, &m_treeMemo);
        }
        default: return true;
        }
    };
    // If reading the submit log throws, the column shows an empty date and painting goes on.
    m_tableModel->SubmitDate = [this](const std::string& code, const std::string& btype) {
        try {
            return m_task.GetSubmitLog().GetSubmitDate(m_period, code, btype);
        } catch (const std::exception&) {
            return std::string();
        }
    };
    m_tableModel->Counted = [this] { ShowCounts(); };
    m_grid->setModel(m_tableModel.get());
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setContextMenuPolicy(Qt::CustomContextMenu);
    // UpdateActions(false) turns off the tree-only actions; in the list view delSingle stays on.
    connect(m_grid, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        UpdateActions(false);
        PopupMenu1->exec(m_grid->viewport()->mapToGlobal(at));
    });
    m_pages->addWidget(m_grid);

    // The handler ignores changes while m_loading is set and changes to the node that is already
    // focused, so SetFocusNode moving the current index does not start Click again.
    connect(m_tree->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
                if (m_loading) return;
                if (TUnitNode* node = m_treeModel->NodeOf(current); node && node != m_focused) Click(*node);
            });
    // The root unit, then the tree.
    const std::string regCode = m_task.RegInfo ? m_task.RegInfo->UserId : std::string();
    const std::string regName = m_task.RegInfo ? m_task.RegInfo->UserName : std::string();
    // EnsureRoot runs before BuildTree because BuildTree finds the root's record by RootCode.
    m_editor.EnsureRoot(regCode, regName);
    BuildTree();
    LoadColumnWidths();
}

// The models are unique_ptr members, so they are destroyed before the QDialog base deletes its
// child views. Detaching them here keeps the views from pointing at destroyed models in the
// meantime.
TfrmUsrList::~TfrmUsrList()
{
    m_tree->setModel(nullptr);
    m_grid->setModel(nullptr);
}

// Any exception counts as not in the table, so filter 1 hides such units and filter 2 shows them.
bool TfrmUsrList::InInfoTable(const std::string& code, const std::string& btype)
{
    try {
        return api::XxbContainsRecord(m_task, m_period, code, btype);
    } catch (const std::exception&) {
        return false;
    }
}

// Reset destroys every node, so the selection, focus and new-node pointers are cleared first. The
// root's first batch of children is fetched, the root is expanded and it becomes the focused,
// selected unit.
void TfrmUsrList::BuildTree()
{
    m_selection.clear();
    m_focused = nullptr;
    m_newNode = nullptr;
    const int rootRec = m_editor.RecordOf(m_editor.RootCode(), kSummaryKind);
    m_treeModel->Reset(rootRec);
    if (TUnitNode* root = m_treeModel->Root()) {
        m_treeModel->Fetch(*root, TUnitTreeModel::kChildBatch);
        m_tree->expand(m_treeModel->IndexOf(root));
        Click(*root);
    }
}

TUnitNode* TfrmUsrList::Focused() const { return m_focused; }

// The current index is moved under m_loading so that currentChanged does not call Click for a node
// this code is already focusing. ShowUnit then refreshes the form.
void TfrmUsrList::SetFocusNode(TUnitNode* node)
{
    m_focused = node;
    m_loading = true;
    m_tree->setCurrentIndex(m_treeModel->IndexOf(node));
    m_loading = false;
    ShowUnit(node);
}

// Returns false when the click is refused; leaving a node whose edits fail to save puts the focus
// back on it. Ctrl toggles a node in the selection, but only among siblings of the focused node,
// and never removes the last member. Shift adds every sibling whose row lies between the focused
// node and the clicked one and keeps the earlier members; for example, focus on row 2 and a click
// on row 5 adds rows 2 to 5. The root has no parent, so Shift cannot select it. A plain click
// makes the node the only member.
bool TfrmUsrList::Click(TUnitNode& node, Qt::KeyboardModifiers modifiers)
{
    if (&node != m_focused && !Save()) {
        SetFocusNode(m_focused);
        return false;
    }
    TUnitNode* focused = m_focused;
    if ((modifiers & Qt::ControlModifier) && focused) {
        if (node.Parent != focused->Parent) return true;
        auto it = std::find(m_selection.begin(), m_selection.end(), &node);
        if (it != m_selection.end() && m_selection.size() > 1)
            m_selection.erase(it);
        else if (it == m_selection.end())
            m_selection.push_back(&node);
        if (&node == focused && m_selection.size() >= 1 && it != m_selection.end())
            SetFocusNode(m_selection.back());
        UpdateActions();
        m_tree->viewport()->update();
        return true;
    }
    if ((modifiers & Qt::ShiftModifier) && focused) {
        if (node.Parent != focused->Parent || !node.Parent) return false;
        const int a = m_treeModel->IndexOf(focused).row(), b = m_treeModel->IndexOf(&node).row();
        for (int row = std::min(a, b); row <= std::max(a, b); ++row) {
            TUnitNode* sibling = node.Parent->Children[static_cast<std::size_t>(row)].get();
            if (std::find(m_selection.begin(), m_selection.end(), sibling) == m_selection.end())
                m_selection.push_back(sibling);
        }
        SetFocusNode(&node);
        return true;
    }
    m_selection = {&node};
    SetFocusNode(&node);
    return true;
}

// The form is filled only when details are shown and the node has a record; a new node (RecNo -1)
// keeps the boxes as StartAdd left them. For the root unit (root code and upper code "--"), every
// box but the expected count is disabled. Base units show 0 as their expected count. In the
// submission view the label shows the node's mark count under a summary caption or a base caption,
// depending on the kind.
void TfrmUsrList::ShowUnit(TUnitNode* node)
{
    m_loading = true;
    if (m_details && node && node->RecNo > 0) {
        const TUnitFields f = m_editor.FieldsOf(node->RecNo);
        edtUpid->setText(Q(f.Upid));
        edtUserId->setText(Q(f.UserId));
        edtUserName->setText(Q(f.UserName));
        edtEmail->setText(Q(f.EMail));
        edtTel1->setText(Q(f.Tel1));
        edtTel2->setText(Q(f.Tel2));
        edtFax->setText(Q(f.Fax));
        CodeBox->SetText(f.UserId);
        cbbBtype->setCurrentIndex(f.Btype == kSummaryKind ? 0 : f.Btype == kBaseKind ? 1 : -1);
        edtYSBHS->setText(f.Btype == kSummaryKind ? Q(f.Ysbhs) : QStringLiteral("0"));
        KindShown();
        const bool root = enc::SameText(f.UserId, m_editor.RootCode()) && lib::Trim(f.Upid) == kRootUpid;
        for (QWidget* w : std::initializer_list<QWidget*>{edtUserId, edtUserName, edtEmail, edtTel1, edtTel2,
                                                          edtFax, cbbBtype, CodeBox, Spd_Idc})
            w->setEnabled(!root);
        labelyb->clear();
        if (m_treeModel->SubmissionView()) {
            const int count = m_treeModel->MarkOf(*node).Count;
            labelyb->setText(
                Q((f.Btype != kBaseKind ? "实际上报户数：" : "上报次数：") + std::to_string(count)));
        }
    }
    m_loading = false;
    UpdateButtons();
}

// The first user edit of an existing unit turns idle (0) into changing (1); an add in progress (2)
// stays 2.
void TfrmUsrList::Changed()
{
    if (m_loading) return;
    if (m_editMode == 0) m_editMode = 1;
    UpdateButtons();
}

// Text after the first blank is cut off under m_loading, so this handler does not run again for
// its own SetText. The name is then looked up from the code that is left.
void TfrmUsrList::CodeChanged()
{
    if (m_loading) return;
    std::string text = CodeBox->Text();
    // A "code name" line picked from a drop list: only the code stays in the box.
    if (const std::size_t blank = text.find(' '); blank != std::string::npos) {
        text.resize(blank);
        m_loading = true;
        CodeBox->SetText(text);
        m_loading = false;
        FillNameFromCode();
    }
    edtUserId->setText(Q(text));  // counts as a change of the unit
}

// When the hook finds no name for the code, the name box is left as it is.
void TfrmUsrList::FillNameFromCode()
{
    if (!m_codeName) return;
    if (const std::optional<std::string> name = m_codeName(*CodeBox)) edtUserName->setText(Q(*name));
}

// Summary is kind index 0. The note below the form shows the task option's title text for the
// chosen kind, or nothing when the task has no Option.
void TfrmUsrList::KindShown()
{
    const bool summary = cbbBtype->currentIndex() == 0;
    edtYSBHS->setEnabled(summary);
    Label9->setEnabled(summary);
    // The box shows that it does not apply: the inactive caption's text colour behind it, else the window's.
    QPalette colours = edtYSBHS->palette();
    colours.setColor(QPalette::Base, summary ? palette().color(QPalette::Active, QPalette::Base)
                                             : QColor::fromRgb(TUnitTreeModel::kInactiveCaptionText));
    edtYSBHS->setPalette(colours);
    const api::TTaskOption* option = m_task.Option.get();
    Memo_userNote->setPlainText(option ? Q(summary ? option->hzUserTitle : option->baseUserTitle) : QString());
}

// OK and Cancel need an edit in progress, "confirm and continue" needs an add in progress, and the
// tool bar's add needs the idle tree view.
void TfrmUsrList::UpdateButtons()
{
    btnOk->setEnabled(m_editMode != 0);
    btnCancel->setEnabled(m_editMode != 0);
    btnAddContinue->setEnabled(m_editMode == 2);
    if (QAction* save = Action("ToolButton1")) save->setEnabled(m_editMode != 0);
    if (QAction* add = Action("ToolButton2")) add->setEnabled(m_editMode == 0 && !m_listView);
    UpdateActions();
}

// Returns null when no action has that object name; every caller checks for null.
QAction* TfrmUsrList::Action(const char* name) const { return findChild<QAction*>(QString::fromUtf8(name)); }

// A sibling can be added only in the tree view, outside the submission view, while idle, with one
// non-root unit selected and the pointer over an item. A child can be added to a focused summary
// unit that is the root, or that meets the sibling conditions. For example, with the summary root
// focused, addChild is on and addBrother is off. Text import (N18) follows addChild.
void TfrmUsrList::UpdateActions(bool overItem)
{
    const bool tree = !m_listView;
    const TUnitNode* f = Focused();
    const bool one = m_selection.size() == 1;
    const bool brother =
        tree && !m_treeModel->SubmissionView() && overItem && m_editMode == 0 && f && f->Parent && one;
    const bool child = tree && f && (!f->Parent || brother) && f->IsSummary();
    const bool anySummary =
        std::any_of(m_selection.begin(), m_selection.end(), [](const TUnitNode* n) { return n->IsSummary(); });
    const std::pair<const char*, bool> states[] = {
        {"addBrother", brother},
        {"addChild", child},
        {"delAll", tree && anySummary},
        {"delSingle", m_listView || !m_selection.empty()},
        {"cmdViewInfo", tree},
        {"cmdviewSubmit", tree},
        {"ReflectXXB", tree},
        {"cmdRefresh", tree && m_editMode == 0},
        {"N18", child},
        {"extractUser", tree && m_editMode == 0 && one && f && f->IsSummary()},
    };
    for (const auto& [name, enabled] : states)
        if (QAction* a = Action(name)) a->setEnabled(enabled);
    if (m_taskMenu) m_taskMenu->menuAction()->setEnabled(tree);
}

bool TfrmUsrList::IsMember(const TUnitNode& node) const
{
    return std::find(m_selection.begin(), m_selection.end(), &node) != m_selection.end();
}

// Empty unless at least two units are selected.
std::string TfrmUsrList::SelectionStatus() const
{
    return m_selection.size() >= 2 ? "已选择" + std::to_string(m_selection.size()) + "户" : std::string();
}

// Space drops the focused unit from a multi-selection and focuses the last member left. It needs
// two or more members and a successful save.
void TfrmUsrList::SpacePressed()
{
    if (m_selection.size() <= 1 || !m_focused || !Save()) return;
    std::erase(m_selection, m_focused);
    SetFocusNode(m_selection.back());
    m_tree->viewport()->update();
}

// A right-click on a member keeps the whole selection so that the menu acts on all of it; on any
// other node it acts as a plain click. When the save fails, the focus goes to the code box and no
// menu opens.
bool TfrmUsrList::RightClick(TUnitNode& node)
{
    if (!Save()) {
        CodeBox->setFocus();
        return false;
    }
    return IsMember(node) || Click(node);
}

void TfrmUsrList::ToggleDetails()
{
    m_details = !m_details;
    if (QAction* info = Action("cmdViewInfo")) info->setChecked(m_details);
    palWork->setVisible(m_details);
    if (m_details) ShowUnit(Focused());
}

// The fields are listed in the order the TUnitFields initializer takes them: code, name, upper
// code, kind, mail, two phones, fax and expected count. Kind index 0 gives the summary kind, 1
// gives base, and anything else gives an empty kind.
TUnitFields TfrmUsrList::Boxes() const
{
    const int kind = cbbBtype->currentIndex();
    return {S(edtUserId->text()), S(edtUserName->text()),
            S(edtUpid->text()),   kind == 0 ? kSummaryKind : kind == 1 ? kBaseKind : "",
            S(edtEmail->text()),  S(edtTel1->text()),
            S(edtTel2->text()),   S(edtFax->text()),
            S(edtYSBHS->text())};
}

// A new unit starts as a base unit with expected count 0. The upper code box is left for StartAdd
// to set.
void TfrmUsrList::ClearBoxes()
{
    m_loading = true;
    for (QLineEdit* e : {edtUserId, edtUserName, edtEmail, edtTel1, edtTel2, edtFax}) {
        e->clear();
        e->setEnabled(true);
    }
    CodeBox->SetText("");
    CodeBox->setEnabled(true);
    Spd_Idc->setEnabled(true);
    cbbBtype->setEnabled(true);
    cbbBtype->setCurrentIndex(1);
    edtYSBHS->setText(QStringLiteral("0"));
    KindShown();
    m_loading = false;
}

// Appends a placeholder node with RecNo -1, which gets a record only when Save adds the unit;
// m_newNode lets Cancel remove it. The current index moves under m_loading so that Click, and with
// it Save, does not run for the placeholder. The upper code box receives the parent's code, and
// edit mode 2 marks the add.
void TfrmUsrList::StartAdd(TUnitNode& parent, bool asChild)
{
    m_treeModel->Load(parent);
    m_tree->expand(m_treeModel->IndexOf(&parent));
    auto& node = m_treeModel->AddChild(parent, -1);
    node.Name = texts::kNewNode;
    node.RecNo = -1;
    m_newNode = &node;
    m_selection.clear();
    m_focused = &node;
    m_loading = true;
    m_tree->setCurrentIndex(m_treeModel->IndexOf(&node));
    m_loading = false;
    ClearBoxes();
    m_loading = true;
    edtUpid->setText(Q(parent.Code));
    m_loading = false;
    m_editMode = 2;
    (void)asChild;
    UpdateButtons();
    CodeBox->setFocus();
}

// The new unit goes under the focused unit, which must be a summary unit in the tree view, once
// any edit is saved.
void TfrmUsrList::AddChild()
{
    TUnitNode* f = Focused();
    if (!f || !f->IsSummary() || m_listView || !Save()) return;
    StartAdd(*f, true);
}

// The new unit goes under the focused unit's parent. The root has no parent, so it is refused with
// a message.
void TfrmUsrList::AddBrother()
{
    TUnitNode* f = Focused();
    if (!f || m_listView || !Save()) return;
    if (!f->Parent) {
        qs::ui::ShowError(texts::kNoSiblingOfRoot);
        return;
    }
    StartAdd(*f->Parent, false);
}

// Returns true when there is nothing to save. It copies the code box into edtUserId, checks the
// fields and, when changing, passes the node's old code, kind and caption to the check. A failed
// check or a thrown error keeps the edit mode and returns false, so callers stay on the node. An
// add creates the record, gives the node its record number and makes it the only selected unit. A
// change rewrites the record, and Refill then reads the node's caption again.
bool TfrmUsrList::Save()
{
    if (m_editMode == 0) return true;
    TUnitNode* node = Focused();
    if (!node) return true;
    m_loading = true;
    edtUserId->setText(Q(CodeBox->Text()));
    m_loading = false;
    const TUnitFields unit = Boxes();
    TUnitCheckCase how;
    how.Changing = m_editMode == 1;
    how.BelowRoot = node->Parent != nullptr;
    if (how.Changing) {
        how.OldCode = node->Code;
        how.OldBtype = node->Btype;
        how.NodeCaption = node->Caption();
    }
    const std::string failed = m_editor.Check(unit, how);
    if (!failed.empty()) {
        qs::ui::ShowError(failed);
        CodeBox->setFocus();
        return false;
    }
    try {
        if (m_editMode == 2) {
            const int rec = m_editor.AddUnit(unit);
            node->RecNo = rec;
            m_treeModel->Refill(*node);
            m_newNode = nullptr;
            m_selection = {node};
        } else {
            const std::string oldCode = node->Code;
            const bool wasSummary = node->IsSummary();
            // Lower units not read yet would be sought under the old code afterwards.
            m_treeModel->Load(*node);
            m_editor.ChangeUnit(node->RecNo, unit);
            m_treeModel->Refill(*node);
            // Loaded lower units carry the new upper code already in the table; their nodes stay.
            (void)oldCode;
            (void)wasSummary;
        }
    } catch (const std::exception& e) {
        qs::ui::ShowError(e.what());
        return false;
    }
    m_editMode = 0;
    ShowUnit(node);
    return true;
}

// A pending new node is removed and its parent clicked; m_focused is cleared first so that Click
// treats the parent as a new node, and Save, now idle, lets the click through. A change is undone
// by reloading the form from the record.
void TfrmUsrList::Cancel()
{
    if (m_editMode == 0) return;
    m_editMode = 0;
    if (m_newNode) {
        TUnitNode* parent = m_newNode->Parent;
        m_treeModel->Remove(*m_newNode);
        m_newNode = nullptr;
        m_focused = nullptr;
        if (parent) Click(*parent);
    } else {
        ShowUnit(Focused());
    }
    UpdateButtons();
}

// In the list view, the row's unit is deleted unless it is the root, and the list is reloaded.
// m_deletedInList then makes SwitchView rebuild the tree on the way back. In the tree view, Delete
// during an edit cancels the edit, and the confirmation warns about re-hanging when any selected
// unit is a summary unit.
void TfrmUsrList::DeleteSingle()
{
    if (m_listView) {
        const QModelIndex at = m_grid->currentIndex();
        if (!at.isValid()) return;
        const int rec = m_tableModel->RecordAt(at.row());
        const TUnitKey key = m_editor.KeyOf(rec);
        if (m_editor.IsRoot(key.Code, key.Btype)) {
            qs::ui::ShowMessage("警告", texts::kRootNotDeletable, qs::ui::Icon::Warning);
            return;
        }
        if (!qs::ui::Confirm(texts::kConfirmDeleteRow)) return;
        m_editor.DeleteUnit(rec);
        m_deletedInList = true;
        m_treeMemo.clear();
        m_tableModel->Reload();
        return;
    }
    if (m_editMode != 0) {
        Cancel();
        return;
    }
    TUnitNode* f = Focused();
    if (!f) return;
    if (!f->Parent) {
        qs::ui::ShowError(std::string("\n") + texts::kRootNotDeletable);
        return;
    }
    const bool summary =
        std::any_of(m_selection.begin(), m_selection.end(), [](auto* n) { return n->IsSummary(); });
    if (!qs::ui::Confirm(
            WithCount(summary ? texts::kConfirmDeleteRehang : texts::kConfirmDelete, m_selection.size())))
        return;
    TUnitNode* parent = f->Parent;
    // The parent's other children are read first, so that the re-hung units are not read twice.
    m_treeModel->Load(*parent);
    // DeleteUnit returns the records of the lower units it moved up. When the node was fully read,
    // their nodes move to the parent. Otherwise every moved record is added anew at the parent's
    // end, and children already fetched in a batch go away with the node. For example, an unread
    // node whose delete returns {12, 15} adds two nodes under the parent.
    for (TUnitNode* node : std::vector<TUnitNode*>(m_selection)) {
        const std::vector<int> moved = m_editor.DeleteUnit(node->RecNo);
        // The lower units hang under the parent now: loaded nodes move, the others are added.
        if (node->Loaded) {
            while (!node->Children.empty()) m_treeModel->Move(*node->Children.front(), *parent);
        } else {
            for (int rec : moved) m_treeModel->AddChild(*parent, rec);
        }
        m_treeModel->Remove(*node);
    }
    m_selection.clear();
    m_focused = nullptr;
    Click(*parent);
}

// Each selected unit is deleted with all its lower units in the table, and its node goes with
// them; the parent then becomes the focus.
void TfrmUsrList::DeleteAll()
{
    if (m_editMode != 0) {
        Cancel();
        return;
    }
    TUnitNode* f = Focused();
    if (!f) return;
    if (!f->Parent) {
        qs::ui::ShowError(std::string("\n") + texts::kRootNotDeletable);
        return;
    }
    if (!qs::ui::Confirm(WithCount(texts::kConfirmDeleteAll, m_selection.size()))) return;
    TUnitNode* parent = f->Parent;
    for (TUnitNode* node : std::vector<TUnitNode*>(m_selection)) {
        m_editor.DeleteWithDescendants(node->RecNo);
        m_treeModel->Remove(*node);
    }
    m_selection.clear();
    m_focused = nullptr;
    Click(*parent);
}

// Refused when the focused unit or the target has no record yet. The editor decides with the
// target, the selected records and the focused record.
bool TfrmUsrList::CanDrop(TUnitNode& target)
{
    TUnitNode* f = Focused();
    if (!f || f->RecNo <= 0 || target.RecNo <= 0) return false;
    std::vector<int> selected;
    for (TUnitNode* n : m_selection) selected.push_back(n->RecNo);
    return m_editor.CanDrop(target.RecNo, selected, f->RecNo);
}

// Saves before asking. The table moves the units first, then the nodes follow to the end of the
// target's children, and the target is expanded.
bool TfrmUsrList::Drop(TUnitNode& target)
{
    TUnitNode* f = Focused();
    if (!f || !CanDrop(target)) return false;
    std::vector<int> selected;
    for (TUnitNode* n : m_selection) selected.push_back(n->RecNo);
    if (!Save()) return false;
    char buf[512];
    std::snprintf(buf, sizeof buf, texts::kConfirmMove, static_cast<int>(selected.size()), target.Code.c_str());
    if (!qs::ui::Confirm(buf)) return false;
    // The target's children are read before the move, so that the moved units are not read twice.
    m_treeModel->Load(target);
    m_editor.MoveUnits(selected, target.RecNo);
    for (TUnitNode* n : std::vector<TUnitNode*>(m_selection)) m_treeModel->Move(*n, target);
    m_tree->expand(m_treeModel->IndexOf(&target));
    ShowUnit(f);
    return true;
}

// Returns how many units outside the tree were dropped, or 0 when the save fails. Expected counts
// are recounted only in the tree view. The root is ensured again before the tree is rebuilt.
int TfrmUsrList::RefreshTree()
{
    if (!Save()) return 0;
    const int removed = m_editor.DropUnitsOutsideTree();
    if (!m_listView) m_editor.RecountExpected();
    const std::string regCode = m_task.RegInfo ? m_task.RegInfo->UserId : std::string();
    const std::string regName = m_task.RegInfo ? m_task.RegInfo->UserName : std::string();
    m_editor.EnsureRoot(regCode, regName);
    BuildTree();
    return removed;
}

// The reported count is net of the units RefreshTree drops; for example, 50 extracted with 3
// dropped reports 47.
void TfrmUsrList::ExtractUser()
{
    if (m_listView || !Save()) return;
    int count = 0;
    if (!RunExtraction || !RunExtraction(count)) return;
    const int removed = RefreshTree();
    qs::ui::ShowInfo(texts::kImported + std::to_string(count - removed) + texts::kUnitsSuffix);
}

// Lists the tasks that OtherRegisteredTasks returns for this task's guid and major version. Each
// action keeps its own copy of the file name. When there are none, one disabled entry says so.
void TfrmUsrList::RebuildTaskMenu()
{
    m_taskMenu->clear();
    const std::string guid = m_task.RegInfo ? m_task.RegInfo->Guid : std::string();
    const std::string version = m_task.RegInfo ? m_task.RegInfo->MajorVersion : std::string();
    for (const api::TTaskEntry& entry : OtherRegisteredTasks(api::GetRpTaskRegMgr(), guid, version)) {
        QAction* item = m_taskMenu->addAction(Q(entry.Caption));
        const std::string file = entry.FileName;
        connect(item, &QAction::triggered, this, [this, file] { ImportFromTask(file); });
    }
    if (m_taskMenu->isEmpty())
        m_taskMenu->addAction(QString::fromUtf8(texts::kNoOtherTask))->setEnabled(false);
}

void TfrmUsrList::ImportFromTask(const std::string& taskFile)
{
    if (m_listView || !Save()) return;
    int copied = 0;
    try {
        copied = ImportOtherUnitList(m_list, m_editor.RootCode(), UnitListOfTaskFile(taskFile), m_question);
    } catch (const std::exception& e) {
        RefreshTree();  // the units copied before the failure stay and are shown
        qs::ui::ShowError(e.what());
        return;
    }
    RefreshTree();
    qs::ui::ShowInfo(texts::kImported + std::to_string(copied) + texts::kUnitsSuffix + "！");
}

// Needs the information table and at least one period, chosen starting from the task's period
// list. InfoTreeChanged is told when the upper codes have been carried over.
void TfrmUsrList::ReflectTree()
{
    if (m_listView || !Save()) return;
    if (!qs::ui::Confirm(texts::kConfirmReflect)) return;
    xbase::Table* info = OpenInfoTable(m_task);
    if (!info) return;
    std::vector<std::string> periods = m_task.BbqList;
    if (!ChoosePeriods || !ChoosePeriods(periods) || periods.empty()) return;
    const int changed = CarryUpidsIntoInfoTable(m_list, *info, periods, m_editor.RootCode());
    qs::ui::ShowInfo(texts::kReflectDoneBefore + std::to_string(changed) + texts::kReflectDoneAfter);
    ShowUnit(Focused());
    if (InfoTreeChanged) InfoTreeChanged();
}

// After the confirmation, the list is emptied and the tree rebuilt.
void TfrmUsrList::Clear()
{
    if (!qs::ui::Confirm(texts::kConfirmClear)) return;
    m_editor.Clear();
    RefreshTree();
}

// Going to the list shows page 1 and resets the filter to all units, which reloads the list. Going
// back pauses the idle walk, clears the counts and rebuilds the tree when a unit was deleted in
// the list.
void TfrmUsrList::SwitchView()
{
    if (!Save()) return;
    m_listView = !m_listView;
    if (m_listView) {
        m_cmdTreeList->setText(QStringLiteral("树型显示"));
        m_pages->setCurrentIndex(1);
        SetFilter(0);
    } else {
        m_cmdTreeList->setText(QStringLiteral("列表显示"));
        m_tableModel->Pause();
        m_panel1->clear();
        m_pages->setCurrentIndex(0);
        if (m_deletedInList) {
            m_deletedInList = false;
            RefreshTree();
        }
    }
    if (QMenu* show = findChild<QMenu*>(QStringLiteral("N12"))) show->menuAction()->setVisible(m_listView);
    UpdateButtons();
}

// Any filter but 0 makes the model ask Passes; the filter 3 memo is cleared so that it starts
// fresh.
void TfrmUsrList::SetFilter(int kind)
{
    m_filter = kind;
    m_treeMemo.clear();
    m_tableModel->Filtered = kind != 0;
    // The counts show once the model has found every unit (at once unless a long list is still walked).
    m_panel1->clear();
    m_tableModel->Reload();
}

// Base units are the shown units that are not summary units; for example, 120 shown with 15
// summaries gives 105 base.
void TfrmUsrList::ShowCounts()
{
    const int summary = m_tableModel->SummaryCount();
    const int base = m_tableModel->UnitCount() - summary;
    m_panel1->setText(Q("基层户数：" + std::to_string(base) + " 汇总户数：" + std::to_string(summary) + "    "));
}

// In the list view the walk is finished first, so the counts in the panel are whole before the
// text is read.
std::string TfrmUsrList::PanelText() const
{
    if (m_listView) m_tableModel->Finish();
    return S(m_panel1->text());
}

// A name without a dot gets ".txt". The list view exports every unit that passes the current
// filter, and the tree view exports the subtree of each selected unit. Units the writer blanked
// are listed after the count.
void TfrmUsrList::ExportText()
{
    const auto file = qs::ui::Port().SaveFileName("", "", "", {{"文本文件(*.TXT)", "*.TXT;*.txt"}});
    if (!file || file->empty()) return;
    std::string name = *file;
    if (name.find('.') == std::string::npos) name += ".txt";
    TUnitTextWriter writer(m_list);
    if (m_listView) {
        m_treeMemo.clear();
        writer.AddAll([this](api::TUserList& l) {
            return m_tableModel->Passes({l.RecNo(), l.GetUserId(), l.GetBtype(), l.GetUpid()});
        });
    } else {
        for (TUnitNode* n : m_selection) writer.AddSubtree(n->Code, n->Btype);
    }
    writer.Save(name);
    std::string text = texts::kExported + std::to_string(writer.Count()) + texts::kUnitsSuffix;
    if (!writer.Blanked().empty())
        text += std::string("\n") + texts::kExportBlanked + "\n" + lib::JoinStrings(writer.Blanked(), "\n");
    qs::ui::ShowMessage("", text, qs::ui::Icon::None);
}

// Needs the tree view and a focused unit with a code; the units are imported under that code.
// Units outside the tree are then dropped, expected counts recounted and the tree rebuilt, and the
// count reported is net of the dropped units. Refused lines are listed after it.
void TfrmUsrList::ImportText()
{
    TUnitNode* f = Focused();
    if (m_listView || !f || f->Code.empty()) return;
    const auto file = qs::ui::Port().OpenFileName("", "", {{"文本文件(*.TXT)", "*.TXT;*.txt"}});
    if (!file) return;
    TUnitImportResult result;
    try {
        result = ImportUnitText(m_list, m_editor.RootCode(), f->Code, *file, m_question);
    } catch (const std::exception& e) {
        RefreshTree();
        qs::ui::ShowError(e.what());
        return;
    }
    const int removed = m_editor.DropUnitsOutsideTree();
    m_editor.RecountExpected();
    BuildTree();
    std::string text = texts::kImported + std::to_string(result.Handled - removed) + texts::kUnitsSuffix;
    if (!result.Refused.empty()) text += "\n" + lib::JoinStrings(result.Refused, "\n");
    qs::ui::ShowInfo(text);
}

std::string TfrmUsrList::WidthFile() const
{
    return fs::Resolve(m_task.GetTaskPath() + "_Resource\\usercolumnwith.txt");
}

// Without the file every column takes its default width. With it, each column takes its token, or
// 100 when the token is missing or not a number; for example, "80,abc" gives 80, then 100 for the
// rest.
void TfrmUsrList::LoadColumnWidths()
{
    const std::vector<std::string> tokens = lib::SplitStr(lib::LoadFileToStr(WidthFile()), ",");
    for (int c = 0; c < TUnitTableModel::kColumns; ++c) {
        std::int32_t w = TUnitTableModel::kDefaultWidths[c];
        if (fs::FileExists(WidthFile())) {
            w = 100;
            if (static_cast<std::size_t>(c) < tokens.size())
                w = lib::StrToIntDefault(lib::Trim(tokens[static_cast<std::size_t>(c)]), 100);
        }
        m_grid->setColumnWidth(c, w);
    }
}

// Each width is followed by a comma. The empty token after the last one lies past the eighth
// column, so loading ignores it.
void TfrmUsrList::SaveColumnWidths()
{
    std::string text;
    for (int c = 0; c < TUnitTableModel::kColumns; ++c) text += std::to_string(m_grid->columnWidth(c)) + ",";
    try {
        fs::CreateFolders(m_task.GetTaskPath() + "_Resource\\");
        lib::WriteFileAtomic(WidthFile(), text);
    } catch (const std::exception&) {
        // The widths are a convenience: a read-only task folder keeps the old ones.
    }
}

// On the tree viewport, a mouse move shows the selection count, a press records the y that
// DragScrollLines compares against, and a drag move scrolls near the edges. Space on the tree is
// handled by SpacePressed. In the detail boxes, Tab from any code segment jumps to the name,
// Ctrl+Enter saves, Enter clicks a button or moves the focus (backward with Shift), and Up or Down
// moves the focus except in the kind box, where they change the kind.
bool TfrmUsrList::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_tree->viewport() && event->type() == QEvent::MouseMove)
        StatusBar1->showMessage(Q(SelectionStatus()));
    if (watched == m_tree->viewport() && event->type() == QEvent::MouseButtonPress)
        m_dragStartY = static_cast<const QMouseEvent*>(event)->position().toPoint().y();
    if (watched == m_tree->viewport() && event->type() == QEvent::DragMove) {
        const int y = static_cast<const QDragMoveEvent*>(event)->position().toPoint().y();
        if (const int lines = DragScrollLines(y, m_tree->viewport()->height(), m_dragStartY)) {
            QScrollBar& bar = *m_tree->verticalScrollBar();
            bar.setValue(bar.value() + lines * bar.singleStep());  // the bar keeps within its range
        }
    }
    if (event->type() != QEvent::KeyPress) return QDialog::eventFilter(watched, event);
    const auto* key = static_cast<const QKeyEvent*>(event);
    if (watched == m_tree && key->key() == Qt::Key_Space) {
        SpacePressed();
        return true;
    }
    if (std::find(m_detailBoxes.begin(), m_detailBoxes.end(), watched) == m_detailBoxes.end())
        return QDialog::eventFilter(watched, event);
    // Tab leaves the code box from any of its fields for the box after the code's place in the tab order.
    auto* widget = qobject_cast<QWidget*>(watched);
    if (key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier) && widget &&
        CodeBox->isAncestorOf(widget)) {
        edtUserName->setFocus(Qt::TabFocusReason);
        return true;
    }
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    if (enter && (key->modifiers() & Qt::ControlModifier)) {
        Save();
        return true;
    }
    if (enter) {
        if (auto* button = qobject_cast<QPushButton*>(watched))
            button->click();
        else
            focusNextPrevChild(!(key->modifiers() & Qt::ShiftModifier));
        return true;
    }
    if ((key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) && watched != cbbBtype) {
        focusNextPrevChild(key->key() == Qt::Key_Down);
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// Escape cancels the edit instead of reaching QDialog, which would reject the dialog. Delete in
// the idle tree deletes the selection, and Ctrl+Delete deletes it with its lower units.
void TfrmUsrList::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        Cancel();
        return;
    }
    if (event->key() == Qt::Key_Delete && !m_listView && m_editMode == 0 && m_tree->hasFocus()) {
        (event->modifiers() & Qt::ControlModifier) ? DeleteAll() : DeleteSingle();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TfrmUsrList::closeEvent(QCloseEvent* event)
{
    m_selection.clear();
    SaveColumnWidths();
    QDialog::closeEvent(event);
}

// For example, with a 300-pixel view, y 10 after a press at 100 gives -3 and y 290 gives 3. A drag
// begun at y 5 does not scroll up until it rises above its start.
int DragScrollLines(int y, int viewHeight, int startY)
{
    constexpr int kEdge = 20, kLines = 3;
    if (y < kEdge && y < startY) return -kLines;
    if (y > viewHeight - kEdge) return kLines;
    return 0;
}

// Returns 0 without opening when the task is registered as a non-summary unit, and 2 otherwise,
// also when building the window failed and the error was shown. The window runs modally.
int ShowUnitListEditor(const std::string& fileName, api::TTask& task,
                       const std::function<void()>& infoTreeChanged, const TCodeBoxHooks& hooks)
{
    if (task.RegInfo && task.RegInfo->RegisterType != 0) {
        qs::ui::ShowError(texts::kNoUserList);
        return 0;
    }
    std::unique_ptr<TfrmUsrList> window;
    try {
        window = std::make_unique<TfrmUsrList>(task, fileName, hooks);
    } catch (const std::exception& e) {
        qs::ui::ShowError(e.what());
        return 2;
    }
    window->InfoTreeChanged = infoTreeChanged;
    window->exec();
    return 2;
}

}  // namespace qs::units::ui
