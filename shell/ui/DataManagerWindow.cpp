/*
 * Shows and edits the program's resource tree in a Qt tree widget: a tasks root and a documents
 * root, with groups, nodes and, under a task node, period items read the first time it is
 * expanded. Each tree item keeps its kind, a raw pointer to its group and its node's index in that
 * group in item roles, so every change to the model is followed by Rebuild, which recreates all
 * items from the model. Menu actions check Available before acting, and node edits go through the
 * node dialog. A chosen task and period is kept as the open request, and the tree is saved to the
 * program folder when the window closes.
 */
#include "shell/ui/DataManagerWindow.h"

#include "lib/SysConfig.h"
#include "lib/ui/WindowHelpers.h"
#include "platform/fs/Path.h"
#include "platform/ui/UserInteraction.h"
#include "platform/ui/qt/QtText.h"
#include "share/api/folder/TaskRegMgr.h"
#include "winkit/Dialogs.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDate>
#include <QDesktopServices>
#include <QDropEvent>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStyle>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>

namespace qs::shell::ui {

namespace {

// The kinds stored under kKindRole. The roles below are custom data slots on column 0: kGroupRole
// holds a TResGroup pointer as quintptr and kIndexRole a node's position in that group's Nodes.
// kPeriodRole holds a task node's period type as an int, or a period item's period as text.
// kLoadedRole marks a task node whose periods were already read.
enum TItemKind { kRootItem = 0, kGroupItem = 1, kNodeItem = 2, kPeriodItem = 3 };
constexpr int kKindRole = Qt::UserRole;
constexpr int kGroupRole = Qt::UserRole + 1;
constexpr int kIndexRole = Qt::UserRole + 2;
constexpr int kPeriodRole = Qt::UserRole + 3;
constexpr int kLoadedRole = Qt::UserRole + 4;
constexpr int kImageRole = Qt::UserRole + 5;

// The tree's images: roots, groups, nodes, a missing document, items without an object of their own.
void SetImage(QTreeWidgetItem* item, int index)
{
    // Indexed by the image number stored under kImageRole: 0 root, 1 group, 2 node, 3 missing
    // file, 4 period. Callers pass only 0 to 4.
    static constexpr QStyle::StandardPixmap kImages[] = {QStyle::SP_DriveHDIcon, QStyle::SP_DirIcon,
                                                         QStyle::SP_FileIcon, QStyle::SP_MessageBoxWarning,
                                                         QStyle::SP_FileDialogDetailedView};
    item->setData(0, kImageRole, index);
    item->setIcon(0, QApplication::style()->standardIcon(kImages[index]));
}

// A document shows its file's own icon, or the missing-file image when the file is gone.
void SetDocumentImage(QTreeWidgetItem* item, const std::string& file)
{
    // Anything that is not an existing regular file, such as a folder or an empty path, gets image
    // 3.
    if (!std::filesystem::is_regular_file(file)) {
        SetImage(item, 3);
        return;
    }
    // One provider serves all calls; kFileIcon is stored so ImageOf can tell a file's own icon
    // from the fixed images.
    static const QFileIconProvider provider;
    item->setData(0, kImageRole, TfrmDatamanage::kFileIcon);
    item->setIcon(0, provider.icon(QFileInfo(Q(file))));
}

// -1 for a null item, so a missing current item matches no kind.
int KindOf(const QTreeWidgetItem* item) { return item ? item->data(0, kKindRole).toInt() : -1; }
TResGroup* GroupOf(const QTreeWidgetItem* item)
{
    // The pointer is only as current as the last Rebuild, which rewrites it on every item.
    return item ? reinterpret_cast<TResGroup*>(item->data(0, kGroupRole).value<quintptr>()) : nullptr;
}
TResNode* NodeOf(const QTreeWidgetItem* item)
{
    // Only node items resolve, and an index past the end of the group's Nodes yields null instead
    // of an element.
    TResGroup* group = GroupOf(item);
    if (!group || KindOf(item) != kNodeItem) return nullptr;
    const auto index = static_cast<std::size_t>(item->data(0, kIndexRole).toInt());
    return index < group->Nodes.size() ? &group->Nodes[index] : nullptr;
}
// The task node an item lies in (itself, or the nearest one above).
QTreeWidgetItem* TaskNodeItem(QTreeWidgetItem* item)
{
    while (item && KindOf(item) != kNodeItem) item = item->parent();
    return item;
}

int CurrentYear() { return QDate::currentDate().year(); }

}  // namespace

// The lambda runs only on the first call, so the tree is loaded once; later calls return the same
// object, with any edits not yet saved.
TDataManager& ProgramDataManager()
{
    static TDataManager tree;
    static const bool loaded = [] {
        tree.LoadFromFolder(fs::ProgramDir());
        return true;
    }();
    (void)loaded;
    return tree;
}

// ---- the node dialog ----

TFmNodeInfo::TFmNodeInfo(int page, QWidget* parent) : QDialog(parent), m_page(page)
{
    setWindowTitle(QStringLiteral("节点信息"));
    auto* layout = new QVBoxLayout(this);
    auto* pages = new QStackedWidget(this);
    auto* taskPage = new QWidget(pages);
    auto* taskForm = new QFormLayout(taskPage);
    // Page 0: the year and the task folder.
    YearEdit = new QSpinBox(taskPage);
    YearEdit->setRange(1900, 9999);
    YearEdit->setValue(CurrentYear());
    TaskBox = new QComboBox(taskPage);
    // Editable, so a folder that is not in the list can be typed.
    TaskBox->setEditable(true);
    api::TRpTaskRegMgr& registry = api::GetRpTaskRegMgr();
    // Offers the folder of each registered task file and skips entries GetEntry refuses; no entry
    // is selected, so the box starts blank.
    for (int i = 0; i < registry.GetCount(); ++i) {
        api::TTaskEntry entry;
        if (registry.GetEntry(i, entry))
            TaskBox->addItem(Q(std::filesystem::path(entry.FileName).parent_path().string()));
    }
    TaskBox->setCurrentIndex(-1);
    auto* taskRow = new QHBoxLayout;
    taskRow->addWidget(TaskBox, 1);
    auto* pickTask = new QPushButton(QStringLiteral("..."), taskPage);
    taskRow->addWidget(pickTask);
    taskForm->addRow(QStringLiteral("年份："), YearEdit);
    taskForm->addRow(QStringLiteral("任务："), taskRow);
    connect(pickTask, &QPushButton::clicked, this, [this] {
        // The file dialog starts in the folder saved under Taskdir; choosing a task.prj puts its
        // folder, not the file, into the box.
        const std::string start = lib::SysConfig().ReadString("Taskdir", "");
        if (const auto file =
                qs::ui::Port().OpenFileName("打开任务", start, {{"报表任务 (task.prj)", "task.prj"}}))
            TaskBox->setEditText(Q(std::filesystem::path(*file).parent_path().string()));
    });
    // Page 1: a document's description and file.
    auto* docPage = new QWidget(pages);
    auto* docForm = new QFormLayout(docPage);
    DescriptionEdit = new QLineEdit(docPage);
    FileEdit = new QLineEdit(docPage);
    auto* docRow = new QHBoxLayout;
    docRow->addWidget(FileEdit, 1);
    auto* pickFile = new QPushButton(QStringLiteral("..."), docPage);
    docRow->addWidget(pickFile);
    docForm->addRow(QStringLiteral("描述："), DescriptionEdit);
    docForm->addRow(QStringLiteral("文件："), docRow);
    // Picking a file also replaces the description with the file's name, e.g. choosing report.xls
    // in any folder sets the description to report.xls.
    connect(pickFile, &QPushButton::clicked, this, [this] {
        if (const auto file =
                qs::ui::Port().OpenFileName("选择文件", S(FileEdit->text()), {{"所有文件 (*)", "*"}})) {
            FileEdit->setText(Q(*file));
            DescriptionEdit->setText(QFileInfo(Q(*file)).fileName());
        }
    });
    // Added in page order, so the constructor's page argument is the stacked index: 0 task, 1
    // document.
    pages->addWidget(taskPage);
    pages->addWidget(docPage);
    pages->setCurrentIndex(page);
    layout->addWidget(pages);
    // OK calls the overridden accept, which routes through TryAccept.
    lib::AddOkCancelRow(*this, *layout, [this] { accept(); });
}

void TFmNodeInfo::SetTask(int year, const std::string& folder)
{
    YearEdit->setValue(year);
    TaskBox->setEditText(Q(folder));
}

void TFmNodeInfo::SetDocument(const std::string& description, const std::string& file)
{
    DescriptionEdit->setText(Q(description));
    FileEdit->setText(Q(file));
}

// Page 0 checks only the folder text and page 1 the description and file; an empty message means
// the input is accepted.
bool TFmNodeInfo::TryAccept()
{
    const std::string error = m_page == 0 ? CheckTaskNode(S(TaskBox->currentText()))
                                          : CheckDocumentNode(S(DescriptionEdit->text()), S(FileEdit->text()));
    if (!error.empty()) {
        winkit::ShowErrorBox(error);
        return false;
    }
    // done is called directly because accept is overridden to call this method; calling accept
    // here would recurse.
    done(QDialog::Accepted);
    return true;
}

// Empty unless a test installs a runner; RunNodeInfo then uses it in place of exec.
std::function<int(TFmNodeInfo&)>& NodeInfoRunner()
{
    static std::function<int(TFmNodeInfo&)> runner;
    return runner;
}

namespace {

int RunNodeInfo(TFmNodeInfo& dialog) { return NodeInfoRunner() ? NodeInfoRunner()(dialog) : dialog.exec(); }

}  // namespace

bool EditTaskNodeInfo(std::string& year, std::string& taskFolder, QWidget* parent)
{
    TFmNodeInfo dialog(0, parent);
    bool number = false;
    // A year that is not a whole number, such as an empty string, falls back to the current year;
    // the spin box keeps the value within 1900 to 9999.
    const int value = Q(year).toInt(&number);
    dialog.SetTask(number ? value : CurrentYear(), taskFolder);
    if (RunNodeInfo(dialog) != QDialog::Accepted) return false;
    // Written back only on OK: the year as decimal text and the folder as typed.
    year = std::to_string(dialog.YearEdit->value());
    taskFolder = S(dialog.TaskBox->currentText());
    return true;
}

bool EditDocumentNodeInfo(std::string& description, std::string& file, QWidget* parent)
{
    TFmNodeInfo dialog(1, parent);
    dialog.SetDocument(description, file);
    if (RunNodeInfo(dialog) != QDialog::Accepted) return false;
    description = S(dialog.DescriptionEdit->text());
    file = S(dialog.FileEdit->text());
    return true;
}

// ---- the window ----

TfrmDatamanage::TfrmDatamanage(TDataManager& tree, QWidget* parent) : QDialog(parent), m_tree(tree)
{
    setWindowTitle(QStringLiteral("资源管理"));
    resize(480, 520);
    auto* layout = new QVBoxLayout(this);
    Tree = new QTreeWidget(this);
    Tree->setHeaderHidden(true);
    Tree->setContextMenuPolicy(Qt::CustomContextMenu);
    // Only the edit key starts in-place editing, leaving double-click for Open.
    Tree->setEditTriggers(QAbstractItemView::EditKeyPressed);
    layout->addWidget(Tree);
    // Documents and their groups are dragged onto groups of the documents root.
    Tree->setDragDropMode(QAbstractItemView::InternalMove);
    // Drag checks and drops on the viewport are handled in eventFilter.
    Tree->viewport()->installEventFilter(this);
    m_menu = new QMenu(this);
    connect(Tree, &QTreeWidget::customContextMenuRequested, this, &TfrmDatamanage::ShowMenu);
    // Periods are read lazily, on a task node's first expansion.
    connect(Tree, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) {
        if (KindOf(item) == kNodeItem && RootOf(item) == kTasksRoot) ExpandTaskNode(item);
    });
    connect(Tree, &QTreeWidget::itemDoubleClicked, this, [this] {
        if (Available().Open) Open();
    });
    connect(Tree, &QTreeWidget::itemChanged, this, [](QTreeWidgetItem* item, int) {
        // Only group captions are edited in place; the edited caption is the group's name.
        if (KindOf(item) == kGroupItem) GroupOf(item)->Name = S(item->text(0));
    });
    Rebuild();
}

void TfrmDatamanage::Rebuild()
{
    // Blocks itemChanged while items are created, so setting captions does not write names back
    // into the groups.
    const QSignalBlocker quiet(Tree);
    Tree->clear();
    // Roots are added in the order of their numbers, and RootOf compares an item's top-level index
    // with those numbers. Only a root's child groups are shown, not any nodes held directly by a
    // root.
    for (int root = kTasksRoot; root <= kDocumentsRoot; ++root) {
        TResGroup& group = m_tree.Root(root);
        auto* item = new QTreeWidgetItem(Tree, {Q(group.Name)});
        item->setData(0, kKindRole, kRootItem);
        SetImage(item, 0);
        item->setData(0, kGroupRole, QVariant::fromValue(reinterpret_cast<quintptr>(&group)));
        for (auto& child : group.Groups) AddGroupItem(item, *child);
        item->setExpanded(true);
    }
}

void TfrmDatamanage::AddGroupItem(QTreeWidgetItem* parent, TResGroup& group)
{
    auto* item = new QTreeWidgetItem(parent, {Q(group.Name)});
    item->setData(0, kKindRole, kGroupItem);
    SetImage(item, 1);
    item->setData(0, kGroupRole, QVariant::fromValue(reinterpret_cast<quintptr>(&group)));
    // Groups are the only editable items; a new caption reaches the model through the itemChanged
    // handler.
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    // RootOf works here because the item is already attached under parent.
    const int root = RootOf(item);
    for (auto& child : group.Groups) AddGroupItem(item, *child);
    for (TResNode& node : group.Nodes) AddNodeItem(item, node, root);
}

QTreeWidgetItem* TfrmDatamanage::AddNodeItem(QTreeWidgetItem* parent, TResNode& node, int root)
{
    TResGroup* group = GroupOf(parent);
    // Task nodes show their name with 年 appended, e.g. 2024 appears as 2024年.
    auto* item = new QTreeWidgetItem(parent, {Q(root == kTasksRoot ? node.Name + "年" : node.Name)});
    item->setData(0, kKindRole, kNodeItem);
    item->setData(0, kGroupRole, QVariant::fromValue(reinterpret_cast<quintptr>(group)));
    // node must be an element of group->Nodes; its offset in that vector becomes the stored index.
    item->setData(0, kIndexRole, static_cast<int>(&node - group->Nodes.data()));
    item->setToolTip(0, Q(node.Path));
    if (root == kDocumentsRoot)
        SetDocumentImage(item, node.Path);
    else
        SetImage(item, 2);
    if (root == kTasksRoot) {
        // A yearly task opens directly; others (and unreadable ones) expand into their periods.
        const std::optional<int> type = TaskPeriodType(TaskNodeFile(node.Path));
        if (!type || *type != 0) item->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
        item->setData(0, kPeriodRole, type ? *type : -1);
    }
    return item;
}

// Climbs to the top-level item; -1 for null.
int TfrmDatamanage::RootOf(const QTreeWidgetItem* item) const
{
    while (item && item->parent()) item = item->parent();
    return item ? Tree->indexOfTopLevelItem(const_cast<QTreeWidgetItem*>(item)) : -1;
}

QTreeWidgetItem* TfrmDatamanage::ItemOf(const void* object) const
{
    // Walks every item, matching node items by node address and all others by group address. It is
    // used after Rebuild to find the new item of a model object whose address survived the
    // rebuild.
    for (QTreeWidgetItemIterator it(Tree); *it; ++it) {
        if (KindOf(*it) == kNodeItem ? static_cast<const void*>(NodeOf(*it)) == object
                                     : static_cast<const void*>(GroupOf(*it)) == object)
            return *it;
    }
    return nullptr;
}

TfrmDatamanage::TAvailable TfrmDatamanage::Available() const
{
    TAvailable a;
    QTreeWidgetItem* item = Tree->currentItem();
    if (!item) return a;
    const int kind = KindOf(item);
    const int root = RootOf(item);
    // New groups go under either root, but nested groups only under the documents root. Group
    // actions need a group item, and node actions a node item.
    a.NewGroup = kind == kRootItem || (kind == kGroupItem && root == kDocumentsRoot);
    a.DeleteGroup = a.Rename = a.NewNode = kind == kGroupItem;
    a.DeleteNode = a.EditNode = kind == kNodeItem;
    // Any document node opens. Under tasks, a node opens only when its stored period type is 0,
    // and a period item only when its period text is not empty; a node with type -1 never opens.
    if (root == kDocumentsRoot)
        a.Open = kind == kNodeItem;
    else
        a.Open = (kind == kNodeItem && item->data(0, kPeriodRole).toInt() == 0) ||
                 (kind == kPeriodItem && !item->data(0, kPeriodRole).toString().isEmpty());
    return a;
}

void TfrmDatamanage::ShowMenu(const QPoint& at)
{
    // The menu is rebuilt on each request and disabled actions are still listed; under the tasks
    // root the group wording becomes 任务.
    const bool tasks = RootOf(Tree->currentItem()) == kTasksRoot;
    const TAvailable a = Available();
    m_menu->clear();
    const auto add = [this](const char* text, bool enabled, void (TfrmDatamanage::*slot)()) {
        QAction* action = m_menu->addAction(Q(text));
        action->setEnabled(enabled);
        // The member pointer is bound to this, so each action runs the same public method that can
        // also be called directly.
        connect(action, &QAction::triggered, this, [this, slot] { (this->*slot)(); });
    };
    add(tasks ? "新建任务" : "新建组", a.NewGroup, &TfrmDatamanage::NewGroup);
    add(tasks ? "删除任务" : "删除组", a.DeleteGroup, &TfrmDatamanage::DeleteGroup);
    QAction* rename = m_menu->addAction(QStringLiteral("重命名"));
    rename->setEnabled(a.Rename);
    connect(rename, &QAction::triggered, this, [this] { Tree->editItem(Tree->currentItem()); });
    add("新建节点", a.NewNode, &TfrmDatamanage::NewNode);
    add("删除节点", a.DeleteNode, &TfrmDatamanage::DeleteNode);
    add("修改节点信息", a.EditNode, &TfrmDatamanage::EditNode);
    add("打开", a.Open, &TfrmDatamanage::Open);
    m_menu->popup(Tree->viewport()->mapToGlobal(at));
}

void TfrmDatamanage::NewGroup()
{
    // Each action rechecks Available itself, because it can be called directly and not only from
    // the menu.
    if (!Available().NewGroup) return;
    TResGroup& parent = *GroupOf(Tree->currentItem());
    // Groups are owned through unique_ptr, so the new group's address survives Rebuild; ItemOf
    // finds its new item, which is then opened for naming.
    TResGroup& group = parent.AddGroup(NewGroupName(parent, RootOf(Tree->currentItem())));
    Rebuild();
    QTreeWidgetItem* item = ItemOf(&group);
    Tree->setCurrentItem(item);
    Tree->editItem(item);
}

void TfrmDatamanage::DeleteGroup()
{
    if (!Available().DeleteGroup) return;
    TResGroup* group = GroupOf(Tree->currentItem());
    if (!qs::ui::Confirm("确实要删除" + group->Name + "吗？")) return;
    // Erasing the owning pointer destroys the group with its subgroups and nodes; Rebuild follows
    // at once because items still hold its address.
    auto& siblings = group->Parent->Groups;
    siblings.erase(
        std::find_if(siblings.begin(), siblings.end(), [&](const auto& g) { return g.get() == group; }));
    Rebuild();
}

void TfrmDatamanage::NewNode()
{
    if (!Available().NewNode) return;
    TResGroup* group = GroupOf(Tree->currentItem());
    // A task node's name is a year, preset to the current one; a cancelled dialog adds nothing.
    TResNode node;
    if (RootOf(Tree->currentItem()) == kTasksRoot) {
        node.Name = std::to_string(CurrentYear());
        if (!EditTaskNodeInfo(node.Name, node.Path, this)) return;
    } else if (!EditDocumentNodeInfo(node.Name, node.Path, this)) {
        return;
    }
    // push_back can move every element of Nodes, so the item is looked up only after Rebuild.
    group->Nodes.push_back(node);
    Rebuild();
    Tree->setCurrentItem(ItemOf(&group->Nodes.back()));
}

void TfrmDatamanage::DeleteNode()
{
    if (!Available().DeleteNode) return;
    QTreeWidgetItem* item = Tree->currentItem();
    // The question quotes the caption, which for a task node includes 年.
    if (!qs::ui::Confirm("确实要删除" + S(item->text(0)) + "吗？")) return;
    TResGroup* group = GroupOf(item);
    // Erasing shifts the indices of the later nodes; Rebuild makes the stored kIndexRole values
    // match again.
    group->Nodes.erase(group->Nodes.begin() + item->data(0, kIndexRole).toInt());
    Rebuild();
}

void TfrmDatamanage::EditNode()
{
    if (!Available().EditNode) return;
    TResNode* node = NodeOf(Tree->currentItem());
    // The dialog edits a copy, so Cancel leaves the node as it was.
    TResNode edited = *node;
    const bool ok = RootOf(Tree->currentItem()) == kTasksRoot
                        ? EditTaskNodeInfo(edited.Name, edited.Path, this)
                        : EditDocumentNodeInfo(edited.Name, edited.Path, this);
    if (!ok) return;
    *node = edited;
    Rebuild();
    // Nodes did not grow, so the node keeps its address and ItemOf finds its rebuilt item.
    Tree->setCurrentItem(ItemOf(node));
}

void TfrmDatamanage::ExpandTaskNode(QTreeWidgetItem* item)
{
    // Periods are read once per item; Rebuild creates fresh items, so they are read again after
    // any model change.
    if (item->data(0, kLoadedRole).toBool()) return;
    item->setData(0, kLoadedRole, true);
    const TResNode* node = NodeOf(item);
    const int type = item->data(0, kPeriodRole).toInt();
    std::vector<TPeriodItem> periods;
    try {
        // The node's name is the year. A read failure is shown and leaves the period list empty,
        // which the check below reports.
        periods = BuildPeriodNodes(node->Name, TaskYearPeriods(TaskNodeFile(node->Path), node->Name), type);
    } catch (const std::exception& error) {
        winkit::ShowErrorBox(error.what());
    }
    // Declared as std::function so the lambda can call itself for nested period lists; each period
    // item stores its period text under kPeriodRole.
    const std::function<void(QTreeWidgetItem*, const std::vector<TPeriodItem>&)> add =
        [&add](QTreeWidgetItem* parent, const std::vector<TPeriodItem>& list) {
            for (const TPeriodItem& period : list) {
                auto* child = new QTreeWidgetItem(parent, {Q(period.Caption)});
                child->setData(0, kKindRole, kPeriodItem);
                SetImage(child, 4);
                child->setData(0, kPeriodRole, Q(period.Period));
                add(child, period.Children);
            }
        };
    add(item, periods);
    // With no periods the arrow is removed and the user is told. The item stays marked as loaded,
    // so expanding it again reads nothing.
    if (item->childCount() == 0) {
        item->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicator);
        qs::ui::ShowMessage("提示", NoPeriodDataText(S(item->text(0))), qs::ui::Icon::Information);
    }
}

void TfrmDatamanage::Open()
{
    if (!Available().Open) return;
    QTreeWidgetItem* item = Tree->currentItem();
    // A document opens with the system's default handler for its file, once the file is found to
    // still exist.
    if (RootOf(item) == kDocumentsRoot) {
        const std::string file = NodeOf(item)->Path;
        if (!std::filesystem::is_regular_file(file)) {
            qs::ui::ShowMessage("提示", "文件不存在！", qs::ui::Icon::Information);
            return;
        }
        QDesktopServices::openUrl(QUrl::fromLocalFile(Q(file)));
        return;
    }
    // For a period item, climbs to the task node that holds the task file.
    QTreeWidgetItem* taskItem = TaskNodeItem(item);
    const TResNode* node = NodeOf(taskItem);
    // A period item supplies its stored period, and a yearly node its name, which is the year;
    // either is passed through PadPeriod.
    const std::string period =
        KindOf(item) == kPeriodItem ? S(item->data(0, kPeriodRole).toString()) : node->Name;
    m_request = {TaskNodeFile(node->Path), PadPeriod(period)};
    // Closing ends exec, and ShowDataManager then returns this request.
    close();
}

bool TfrmDatamanage::MoveTo(QTreeWidgetItem* item, QTreeWidgetItem* target)
{
    // Only items under the documents root move, and only into a group item there.
    if (RootOf(item) != kDocumentsRoot || RootOf(target) != kDocumentsRoot || KindOf(target) != kGroupItem)
        return false;
    TResGroup* to = GroupOf(target);
    if (KindOf(item) == kNodeItem) {
        TResGroup* from = GroupOf(item);
        // A move into the node's own group is refused. Otherwise the node is copied to the end of
        // the target's Nodes and then erased from the source.
        if (from == to) return false;
        const int index = item->data(0, kIndexRole).toInt();
        to->Nodes.push_back(from->Nodes[static_cast<std::size_t>(index)]);
        from->Nodes.erase(from->Nodes.begin() + index);
    } else if (KindOf(item) == kGroupItem) {
        TResGroup* group = GroupOf(item);
        // Refused when the target already is its parent or when group->Contains(*to) holds.
        // Ownership moves: the unique_ptr is taken out of the old siblings, and Parent is set to
        // the target.
        if (group->Parent == to || group->Contains(*to)) return false;
        auto& siblings = group->Parent->Groups;
        const auto it =
            std::find_if(siblings.begin(), siblings.end(), [&](const auto& g) { return g.get() == group; });
        std::unique_ptr<TResGroup> moving = std::move(*it);
        siblings.erase(it);
        moving->Parent = to;
        to->Groups.push_back(std::move(moving));
    } else {
        return false;
    }
    Rebuild();
    return true;
}

int TfrmDatamanage::ImageOf(const QTreeWidgetItem* item)
{
    // -2 for a null item, a value no image uses.
    return item ? item->data(0, kImageRole).toInt() : -2;
}

bool TfrmDatamanage::eventFilter(QObject* watched, QEvent* event)
{
    // Filtering the viewport sees drag events before the tree's own handling, and returning true
    // keeps that handling from running.
    if (watched == Tree->viewport() &&
        (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove)) {
        // Only documents and their groups are dragged, and only onto groups of the documents root.
        auto* drag = static_cast<QDropEvent*>(event);
        QTreeWidgetItem* item = Tree->currentItem();
        const bool movable =
            RootOf(item) == kDocumentsRoot && (KindOf(item) == kNodeItem || KindOf(item) == kGroupItem);
        QTreeWidgetItem* target = Tree->itemAt(drag->position().toPoint());
        // DragEnter checks only what is dragged, since the pointer may enter over an unfit item;
        // DragMove also needs a documents group under the pointer.
        const bool onto = event->type() == QEvent::DragEnter ||
                          (RootOf(target) == kDocumentsRoot && KindOf(target) == kGroupItem);
        if (movable && onto)
            drag->acceptProposedAction();
        else
            drag->ignore();
        return true;
    }
    if (watched == Tree->viewport() && event->type() == QEvent::Drop) {
        auto* drop = static_cast<QDropEvent*>(event);
        // The model is changed here, and the drop is consumed whether MoveTo moved anything or
        // refused.
        MoveTo(Tree->currentItem(), Tree->itemAt(drop->position().toPoint()));
        drop->setDropAction(Qt::IgnoreAction);  // the tree is rebuilt from the moved objects
        drop->accept();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmDatamanage::closeEvent(QCloseEvent* event)
{
    try {
        // Saved on every close, including the close that Open triggers.
        m_tree.SaveToFolder(fs::ProgramDir());
    } catch (const std::exception&) {
        // the tree stays in memory; the next close tries again
    }
    event->accept();
}

std::function<void(TfrmDatamanage&)>& DataManagerRunner()
{
    static std::function<void(TfrmDatamanage&)> runner;
    return runner;
}

TfrmDatamanage::TOpenRequest ShowDataManager(QWidget* parent)
{
    // The window edits the shared program tree, so its changes stay in memory even when saving
    // fails.
    TfrmDatamanage window(ProgramDataManager(), parent);
    // A test runner replaces exec when one is set; the request stays empty unless Open was used.
    if (DataManagerRunner())
        DataManagerRunner()(window);
    else
        window.exec();
    return window.Request();
}

}  // namespace qs::shell::ui
