/*
 * Builds the "数据集管理" window and the "新增数据集" dialog on a tree whose items carry the dataset name,
 * kind and group flag in item data roles. Reload fills the tree from the data folder's subfolders.
 * Each command button and context action runs through a guard that shows any exception in a box.
 * In-place edits, link-box changes and drops call back into the manager. m_filling is raised while
 * the code itself changes items, so the itemChanged and currentTextChanged handlers ignore those
 * changes. A switch after a delete or empty, and a same-unit refresh, are stored in members and
 * acted on by ManageDatasets after exec returns.
 */
#include "units/ui/DatasetManager.h"

#include <QComboBox>
#include <QDropEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

#include "lib/IntList.h"
#include "lib/RtlText.h"
#include "platform/base/Error.h"
#include "platform/encoding/Gbk.h"
#include "platform/fs/Path.h"
#include "platform/ui/qt/QtText.h"
#include "share/api/folder/TaskFolder.h"
#include "share/api/report/Report.h"
#include "share/api/task/SameBBHDataSetMgr.h"
#include "share/api/task/Task.h"
#include "units/datasets/DatasetFolders.h"
#include "units/datasets/ExportData.h"
#include "winkit/Dialogs.h"

namespace qs::units::ui {

using qs::Q;
namespace ds = datasets;

namespace {

constexpr char kCaption[] = "数据集管理";
constexpr char kNameCaption[] = "数据集名称";
constexpr char kLinkCaption[] = "关联数据集";
constexpr char kNotEmpty[] = "不能为空!";
// Only the message of the character rule; the set actually searched is kBadChars below.
constexpr char kBadCharsNew[] = "数据集名称不能包含以下字符:\n/\\:*?\"<>|";
constexpr char kBadChars[] = "/\\:*?\"<>|";
constexpr char kErrorCaption[] = "错误";

// The roles start at Qt::UserRole, so kKindRole is UserRole+1 and kGroupRole is UserRole+2, clear
// of Qt's display roles.
enum TRole { kNameRole = Qt::UserRole, kKindRole, kGroupRole };

// The node table: caption, reserved name, kind.
struct TNodeEntry {
    const char* Caption;
    const char* Reserved;
    int Kind;
};
// The three reserved entries must come first: Reload only matches folders against indexes below
// kSameUnitEntry. The kinds 2 and 1 of the last two entries equal TfrmManageDataset::kSameUnit and
// kOrdinary.
constexpr TNodeEntry kEntries[] = {{"主数据集", "main", 0},
                                   {"舍位平衡数据集", "main_PH", 0},
                                   {"选择汇总数据集", "main_SS", 0},
                                   {"同户数据集", "", 2},
                                   {"数据集", "", 1}};
// Indexes into kEntries; they must follow the table's order.
constexpr int kSameUnitEntry = 3;
constexpr int kOrdinaryEntry = 4;

// True when any one of the characters in kBadChars occurs anywhere in the name.
bool HasBadChar(const std::string& name) { return name.find_first_of(kBadChars) != std::string::npos; }

// Drops are merges: the tree only reports them.
class TDatasetTree : public QTreeWidget {
public:
    explicit TDatasetTree(TfrmManageDataset& owner) : QTreeWidget(&owner), m_owner(owner)
    {
        setDragEnabled(true);
        setAcceptDrops(true);
        setDragDropMode(QAbstractItemView::DragDrop);
        setDefaultDropAction(Qt::CopyAction);
    }

protected:
    // The dragged node is taken to be the tree's current item; the drop is offered only where the
    // owner's CanDrop agrees.
    void dragMoveEvent(QDragMoveEvent* event) override
    {
        QTreeWidgetItem* target = itemAt(event->position().toPoint());
        if (m_owner.CanDrop(currentItem(), target))
            event->acceptProposedAction();
        else
            event->ignore();
    }
    void dropEvent(QDropEvent* event) override
    {
        QTreeWidgetItem* source = currentItem();
        QTreeWidgetItem* target = itemAt(event->position().toPoint());
        // The base dropEvent is not called either, so QTreeWidget never copies or moves the item
        // itself.
        event->ignore();  // the tree itself never moves nodes
        if (!m_owner.CanDrop(source, target)) return;
        // Exceptions are caught here because they must not escape a Qt event handler.
        try {
            m_owner.Merge(source, target);
        } catch (const std::exception& e) {
            winkit::ShowExceptionBox(e);
        }
    }

private:
    TfrmManageDataset& m_owner;
};

}  // namespace

// The first failing check wins. For example, a name of "  " returns "数据集名称不能为空!" before the link
// is even looked at.
std::string CheckNewDatasetInput(const std::string& dataDir, const std::string& proposed,
                                 const std::string& name, const std::string& linked)
{
    const std::string trimmed = lib::Trim(name);
    if (trimmed.empty()) return std::string(kNameCaption) + kNotEmpty;
    if (lib::Trim(linked).empty()) return std::string(kLinkCaption) + kNotEmpty;
    // The character test runs on the untrimmed name, while IsDatasetFolderName below gets the
    // trimmed one.
    if (HasBadChar(name)) return kBadCharsNew;
    // The existence test is skipped while the name is still exactly the proposed one.
    if (name != proposed && api::SubFolderExists(dataDir, name)) return "数据集:" + name + "已存在!";
    // Beyond those: the name must stay a folder right below the data folder.
    if (!ds::IsDatasetFolderName(trimmed)) return kBadCharsNew;
    return {};
}

std::string CheckDatasetRename(const api::TTask& task, const std::string& name)
{
    if (ds::DatasetExists(task, name)) return name + "已经存在!";
    // The caller passes a trimmed name, so the space test refuses only inner spaces. The existence
    // test comes first, so a taken name reports "已经存在!" rather than the character message.
    if (name.empty() || HasBadChar(name) || name.find(' ') != std::string::npos ||
        !ds::IsDatasetFolderName(name))
        return name + "不合法,不能含有/\\:*?|\"<>这些字符!";
    return {};
}

// ---- 新增数据集 ----

TfrmNewDataset::TfrmNewDataset(std::string dataDir, const std::string& proposed,
                               const std::vector<std::string>& linkable, QWidget* parent)
    : QDialog(parent),
      m_dataDir(std::move(dataDir)),
      m_proposed(proposed),
      m_name(new QLineEdit(Q(proposed), this)),
      m_link(new QComboBox(this))
{
    setWindowTitle(Q("新增数据集"));
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(Q(kNameCaption), this), 0, 0);
    grid->addWidget(m_name, 0, 1);
    grid->addWidget(new QLabel(Q(kLinkCaption), this), 1, 0);
    for (const std::string& name : linkable) m_link->addItem(Q(name));
    // No link is preselected, so Linked() is "" until one is picked, and OkClicked refuses it as
    // "关联数据集不能为空!".
    m_link->setCurrentIndex(-1);
    grid->addWidget(m_link, 1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* ok = new QPushButton(Q("确定"), this);
    auto* cancel = new QPushButton(Q("取消"), this);
    // OK goes through OkClicked, not accept, so the checks run before the dialog can close.
    connect(ok, &QPushButton::clicked, this, [this] { OkClicked(); });
    connect(cancel, &QPushButton::clicked, this, [this] { reject(); });
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    grid->addLayout(buttons, 2, 0, 1, 2);
}

std::string TfrmNewDataset::Name() const { return m_name->text().toStdString(); }
std::string TfrmNewDataset::Linked() const { return m_link->currentText().toStdString(); }

// A refusal is shown in an error box and the dialog stays open for correction.
void TfrmNewDataset::OkClicked()
{
    const std::string refusal = CheckNewDatasetInput(m_dataDir, m_proposed, Name(), Linked());
    if (!refusal.empty()) {
        winkit::ShowErrorBox(refusal);
        return;
    }
    accept();
}

// ---- the manager ----

TfrmManageDataset::TfrmManageDataset(api::TTask& task, TDatasetManagerHooks hooks, QWidget* parent)
    : QDialog(parent), m_task(task), m_hooks(std::move(hooks)), m_dataDir(task.GetDataPath())
{
    setWindowTitle(Q(kCaption));
    auto* layout = new QHBoxLayout(this);
    m_tree = new TDatasetTree(*this);
    m_tree->setColumnCount(2);
    m_tree->setHeaderHidden(true);
    m_tree->header()->setStretchLastSection(false);
    m_tree->setColumnWidth(1, 100);
    layout->addWidget(m_tree, 1);
    auto* side = new QVBoxLayout;
    // Both arrays are indexed by TCommand (cmAdd, cmDelete, cmSelect, cmRename, cmEmpty,
    // cmRefresh) and must stay in that order.
    const char* captions[cmCount] = {"添加", "删除", "选中", "重命名", "清空", "刷新"};
    const std::function<void()> runs[cmCount] = {[this] { Add(); },
                                                 [this] { Delete(); },
                                                 [this] { MakeCurrent(); },
                                                 [this] {
                                                     // "重命名" only opens the editor, and only on editable
                                                     // nodes. The rename itself happens when itemChanged
                                                     // reaches RenameNode.
                                                     if (QTreeWidgetItem* node = m_tree->currentItem();
                                                         node && (node->flags() & Qt::ItemIsEditable))
                                                         m_tree->editItem(node, 0);
                                                 },
                                                 [this] { Empty(); },
                                                 [this] { Refresh(); }};
    for (int c = 0; c < cmCount; ++c) {
        m_buttons[c] = new QPushButton(Q(captions[c]), this);
        // The function is copied so the guarded lambda owns it after the runs array goes out of
        // scope.
        const std::function<void()> run = runs[c];
        const auto guarded = [run] {
            try {
                run();
            } catch (const std::exception& e) {
                winkit::ShowExceptionBox(e);
            }
        };
        connect(m_buttons[c], &QPushButton::clicked, this, guarded);
        side->addWidget(m_buttons[c]);
        // Only these four commands also appear in the tree's right-click menu.
        if (c == cmAdd || c == cmSelect || c == cmDelete || c == cmRename) {
            auto* action = new QAction(Q(captions[c]), m_tree);
            connect(action, &QAction::triggered, this, guarded);
            m_tree->addAction(action);
        }
    }
    m_tree->setContextMenuPolicy(Qt::ActionsContextMenu);
    side->addStretch();
    auto* close = new QPushButton(Q("关闭"), this);
    connect(close, &QPushButton::clicked, this, [this] { reject(); });
    side->addWidget(close);
    layout->addLayout(side);
    connect(m_tree, &QTreeWidget::currentItemChanged, this, [this] { UpdateActions(); });
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this, [this] {
        try {
            MakeCurrent();
        } catch (const std::exception& e) {
            winkit::ShowExceptionBox(e);
        }
    });
    // itemChanged also fires for setText and setFont made by code; m_filling filters those out.
    // Column 1 holds only the link box and is ignored.
    connect(m_tree, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* node, int column) {
        if (m_filling || column != 0) return;
        try {
            RenameNode(node, node->text(0).toStdString());
        } catch (const std::exception& e) {
            winkit::ShowExceptionBox(e);
        }
    });
    // Default answer for a new same-unit dataset. The dialog proposes the default name, and on
    // "确定" writes the edited name and link back through the references. Tests may replace it.
    AskNewSameUnit = [this](std::string& name, std::string& linked, const std::vector<std::string>& linkable) {
        TfrmNewDataset dialog(m_dataDir, name, linkable, this);
        if (dialog.exec() != QDialog::Accepted) return false;
        name = dialog.Name();
        linked = dialog.Linked();
        return true;
    };
    resize(420, 360);
    // Runs last because it needs the tree and every button to exist.
    Reload();
}

// Group nodes of the same-unit and ordinary entries yield "" because their Reserved text is empty.
// A null node also yields "".
std::string TfrmManageDataset::NodeDatasetName(const QTreeWidgetItem* node)
{
    return node ? node->data(0, kNameRole).toString().toStdString() : std::string();
}

int TfrmManageDataset::NodeKind(const QTreeWidgetItem* node)
{
    // -1 for no node matches no TKind, so every kind test fails.
    return node ? node->data(0, kKindRole).toInt() : -1;
}

bool TfrmManageDataset::IsGroupNode(const QTreeWidgetItem* node)
{
    return node && node->data(0, kGroupRole).toBool();
}

bool TfrmManageDataset::IsCurrent(const std::string& name) const
{
    // An empty name is never current, so nameless group nodes are never bolded.
    return !name.empty() && enc::SameText(name, m_task.GetCurrentDataset());
}

std::vector<std::string> TfrmManageDataset::Linkable() const
{
    // The candidates for a link: every dataset folder less those ds::RemoveSameBbhDatasets drops.
    std::vector<std::string> names = ds::ListAllDatasets(m_dataDir);
    ds::RemoveSameBbhDatasets(m_task, names);
    return names;
}

// Top nodes are found by caption and created at the end when absent. They therefore appear in the
// order Reload first needs them. Reserved datasets are represented by a top node of their own,
// which also has the group flag set.
QTreeWidgetItem* TfrmManageDataset::TopNode(int entry)
{
    const QString caption = Q(kEntries[entry].Caption);
    for (int i = 0; i < m_tree->topLevelItemCount(); ++i)
        if (m_tree->topLevelItem(i)->text(0) == caption) return m_tree->topLevelItem(i);
    auto* node = new QTreeWidgetItem(m_tree, {caption});
    node->setData(0, kNameRole, Q(kEntries[entry].Reserved));
    node->setData(0, kKindRole, kEntries[entry].Kind);
    node->setData(0, kGroupRole, true);
    return node;
}

QTreeWidgetItem* TfrmManageDataset::AddDatasetNode(QTreeWidgetItem* group, const std::string& name, int kind)
{
    auto* node = new QTreeWidgetItem(group, {Q(name)});
    node->setData(0, kNameRole, Q(name));
    node->setData(0, kKindRole, kind);
    node->setData(0, kGroupRole, false);
    // The current dataset's node is not editable, so it cannot be renamed in place.
    if (!IsCurrent(name)) node->setFlags(node->flags() | Qt::ItemIsEditable);
    if (kind == kSameUnit) AttachLinkBox(node);
    return node;
}

// The box is filled while m_filling is set in Reload or Add. The first addItem selects index 0, so
// a link not in the list shows the first entry without that entry being written back.
void TfrmManageDataset::AttachLinkBox(QTreeWidgetItem* node)
{
    auto* box = new QComboBox(m_tree);
    box->setToolTip(Q(kLinkCaption));
    box->setFixedWidth(100);
    for (const std::string& name : Linkable()) box->addItem(Q(name));
    const std::string linked = api::GetLinkedDataset(m_task, NodeDatasetName(node));
    for (int i = 0; i < box->count(); ++i)
        if (enc::SameText(box->itemText(i).toStdString(), linked)) box->setCurrentIndex(i);
    connect(box, &QComboBox::currentTextChanged, this, [this, node](const QString& text) {
        if (m_filling) return;
        try {
            const std::string name = NodeDatasetName(node);
            ds::SetSameUnitLink(m_task, name, text.toStdString());
            // Relinking the current dataset makes the main window switch to it again so it reloads
            // with the new link.
            if (IsCurrent(name) && m_hooks.SwitchDataset) m_hooks.SwitchDataset(name);
        } catch (const std::exception& e) {
            winkit::ShowExceptionBox(e);
        }
    });
    m_tree->setItemWidget(node, 1, box);
}

QComboBox* TfrmManageDataset::LinkBox(QTreeWidgetItem* node) const
{
    // Null for nodes without a link box, since qobject_cast fails on a missing widget.
    return node ? qobject_cast<QComboBox*>(m_tree->itemWidget(node, 1)) : nullptr;
}

void TfrmManageDataset::Reload()
{
    m_filling = true;
    m_tree->clear();
    std::vector<std::string> folders = ds::ListAllDatasets(m_dataDir);
    // Sorted with enc::CompareText, so a group's children come out in that order.
    std::sort(folders.begin(), folders.end(),
              [](const std::string& a, const std::string& b) { return enc::CompareText(a, b) < 0; });
    for (const std::string& folder : folders) {
        int entry = kOrdinaryEntry;
        for (int e = 0; e < kSameUnitEntry; ++e)
            if (enc::SameText(folder, kEntries[e].Reserved)) entry = e;
        // The same-unit test is made only for folders that are not reserved names.
        if (entry == kOrdinaryEntry && api::IsSameBbhDataset(m_dataDir, folder)) entry = kSameUnitEntry;
        if (entry < kSameUnitEntry)
            TopNode(entry);
        else
            AddDatasetNode(TopNode(entry), folder, kEntries[entry].Kind);
    }
    // Both groups exist even when empty, so "添加" always has a node of the right kind to start
    // from.
    TopNode(kSameUnitEntry);
    TopNode(kOrdinaryEntry);
    m_tree->expandAll();
    MarkCurrent();
    m_filling = false;
    // Done after m_filling drops so currentItemChanged runs UpdateActions. The explicit call below
    // covers an empty tree.
    if (m_tree->topLevelItemCount() > 0) m_tree->setCurrentItem(m_tree->topLevelItem(0));
    UpdateActions();
}

void TfrmManageDataset::MarkCurrent()
{
    for (QTreeWidgetItemIterator it(m_tree); *it; ++it) {
        QFont font = (*it)->font(0);
        // setFont emits itemChanged, which is why MarkCurrent runs inside m_filling.
        font.setBold(IsCurrent(NodeDatasetName(*it)));
        (*it)->setFont(0, font);
    }
}

QTreeWidgetItem* TfrmManageDataset::FindNode(const std::string& text) const
{
    // Matches the visible text exactly, at any depth, and returns the first hit or null.
    const QList<QTreeWidgetItem*> found = m_tree->findItems(Q(text), Qt::MatchExactly | Qt::MatchRecursive, 0);
    return found.isEmpty() ? nullptr : found.front();
}

void TfrmManageDataset::UpdateActions()
{
    QTreeWidgetItem* node = m_tree->currentItem();
    const int kind = NodeKind(node);
    const bool datasetNode = node && !IsGroupNode(node) && (kind == kOrdinary || kind == kSameUnit);
    // "选中" follows only childCount, so it stays enabled even for read-only users.
    m_buttons[cmSelect]->setEnabled(node && node->childCount() == 0);
    if (m_task.IsReadOnlyUser()) {
        for (TCommand c : {cmDelete, cmRefresh, cmAdd, cmEmpty, cmRename}) m_buttons[c]->setEnabled(false);
        return;
    }
    bool deletable = datasetNode;
    // When the task has the tax-authority datasets, the two names in api::kTaxDatasetNames cannot
    // be deleted.
    if (deletable && m_task.HasTaxAuthorityDatasets()) {
        const std::string name = NodeDatasetName(node);
        deletable = name != api::kTaxDatasetNames[0] && name != api::kTaxDatasetNames[1];
    }
    m_buttons[cmDelete]->setEnabled(deletable);
    // Enabled on a same-unit or ordinary group node as well as on their dataset nodes.
    m_buttons[cmAdd]->setEnabled(kind == kOrdinary || kind == kSameUnit);
    m_buttons[cmRefresh]->setEnabled(datasetNode && kind == kSameUnit);
    m_buttons[cmRename]->setEnabled(datasetNode);
    m_buttons[cmEmpty]->setEnabled(datasetNode);
}

void TfrmManageDataset::Add()
{
    QTreeWidgetItem* node = m_tree->currentItem();
    const int kind = NodeKind(node);
    // The enabled state is checked again because the context action calls Add regardless of the
    // button.
    if (!m_buttons[cmAdd]->isEnabled() || (kind != kOrdinary && kind != kSameUnit)) return;
    std::string name = ds::DefaultDatasetName(m_dataDir, kind == kSameUnit);
    std::string linked;
    if (kind == kSameUnit && !AskNewSameUnit(name, linked, Linkable())) return;
    name = lib::Trim(name);
    // Tables and link are written before the node exists. The node is then added under m_filling
    // so that no rename is triggered.
    ds::CreateDatasetTables(m_task, name);
    if (kind == kSameUnit) ds::SetSameUnitLink(m_task, name, lib::Trim(linked));
    m_filling = true;
    QTreeWidgetItem* added =
        AddDatasetNode(TopNode(kind == kSameUnit ? kSameUnitEntry : kOrdinaryEntry), name, kind);
    m_filling = false;
    added->parent()->setExpanded(true);
    m_tree->setCurrentItem(added);
    // An ordinary dataset gets its default name and opens straight into editing. Accepting a new
    // name there goes through RenameNode and so to RenameDataset.
    if (kind == kOrdinary) m_tree->editItem(added, 0);
}

void TfrmManageDataset::RenameNode(QTreeWidgetItem* node, const std::string& text)
{
    const std::string old = NodeDatasetName(node);
    // The untrimmed text is compared, so "ds1 " for "ds1" continues and later fails as an existing
    // name.
    if (!node || IsGroupNode(node) || text == old) return;
    const std::string name = lib::Trim(text);
    // The old text is put back under m_filling; otherwise this setText would re-enter RenameNode.
    const auto putBack = [&] {
        m_filling = true;
        node->setText(0, Q(old));
        m_filling = false;
    };
    if (IsCurrent(old)) {  // the current dataset keeps its name
        putBack();
        return;
    }
    const std::string refusal = CheckDatasetRename(m_task, name);
    if (!refusal.empty()) {
        qs::ui::ShowMessage(kErrorCaption, refusal, qs::ui::Icon::Error);
        putBack();
        return;
    }
    // Example: " ds2 " for an existing "ds1" is trimmed to "ds2", checked, and the folder is
    // renamed. A node whose dataset is missing instead gets new tables under the new name.
    if (ds::DatasetExists(m_task, old)) {
        try {
            ds::RenameDataset(m_task, old, name);
        } catch (const std::exception& e) {
            putBack();
            winkit::ShowErrorBox(e.what());
            return;
        }
    } else {
        ds::CreateDatasetTables(m_task, name);
    }
    // The name role is updated as well, since the command methods read the dataset name from the
    // role, not from the text.
    m_filling = true;
    node->setText(0, Q(name));
    node->setData(0, kNameRole, Q(name));
    m_filling = false;
}

void TfrmManageDataset::Delete()
{
    QTreeWidgetItem* node = m_tree->currentItem();
    if (!node || !m_buttons[cmDelete]->isEnabled()) return;
    const std::string name = NodeDatasetName(node);
    if (!winkit::ConfirmBox("确定要删除" + name + "吗?")) return;
    // A dataset in use, or whose table another program has open, stays; the refusal says why.
    try {
        ds::DeleteDataset(m_task, name);
    } catch (const std::exception& e) {
        winkit::ShowErrorBox(e.what());
        return;
    }
    // Set only after a successful delete, so that ManageDatasets switches the main window again
    // after closing.
    m_switchAgain = true;
    // The link box is detached before the node is freed, because its handler holds a pointer to
    // the node.
    m_tree->removeItemWidget(node, 1);
    delete node;
    UpdateActions();
}

void TfrmManageDataset::Empty()
{
    QTreeWidgetItem* node = m_tree->currentItem();
    if (!node || !m_buttons[cmEmpty]->isEnabled()) return;
    const std::string name = NodeDatasetName(node);
    if (!winkit::ConfirmBox("确定要清空" + name + "中的所有数据吗?\r\n清空后\"" + name +
                            "\"下所有报表期,所有报表户都将被删除,并且不可恢复!"))
        return;
    // Set before the attempt, so even a failed empty causes the switch after closing.
    m_switchAgain = true;
    bool emptied = false;
    try {
        emptied = ds::EmptyDataset(m_task, name);
    } catch (const std::exception& e) {
        winkit::ShowInfoBox("在清空" + name + "时发现以下错误:\r\n" + e.what());
    }
    // The unit list is re-read whenever the emptied dataset is current, whether or not the empty
    // succeeded.
    if (IsCurrent(name) && m_hooks.RefreshUnitList) m_hooks.RefreshUnitList();
    if (emptied) winkit::ShowInfoBox("清空" + name + "成功!");
    m_tree->setCurrentItem(node);
}

void TfrmManageDataset::MakeCurrent()
{
    QTreeWidgetItem* node = m_tree->currentItem();
    if (!node || node->childCount() > 0) return;
    const int kind = NodeKind(node);
    // Reserved top nodes have kind 0 and pass here; for example "主数据集" switches to "main".
    if (IsGroupNode(node) && (kind == kOrdinary || kind == kSameUnit)) return;
    const std::string name = NodeDatasetName(node);
    // accept only ends exec once control returns to the event loop, so the switch below still runs
    // first.
    accept();
    ds::CreateDatasetTables(m_task, name);
    if (m_hooks.SwitchDataset) m_hooks.SwitchDataset(name);
    // The switch has just happened, so ManageDatasets must not switch again.
    m_switchAgain = false;
}

void TfrmManageDataset::Refresh()
{
    QTreeWidgetItem* node = m_tree->currentItem();
    if (!node || IsGroupNode(node) || NodeKind(node) != kSameUnit) return;
    const std::string name = NodeDatasetName(node);
    const std::string linked = api::GetLinkedDataset(m_task, name);
    api::TReport* xxb = m_task.GetXxbReport();
    // Silently does nothing unless the linked dataset exists and its folder holds the XXB report's
    // table file.
    if (!xxb || !ds::DatasetExists(m_task, linked) ||
        !fs::FileExists(fs::Resolve(fs::SafeJoin(ds::DatasetFolder(m_task, linked),
                                                 xxb->Name + std::string(api::taskfolder::kTableExt)))))
        return;
    // The wizard runs in ManageDatasets after the window has closed.
    m_refresh = std::pair{name, linked};
    accept();
}

bool TfrmManageDataset::CanDrop(QTreeWidgetItem* source, QTreeWidgetItem* target) const
{
    // Group nodes are never targets. Reserved top nodes are flagged as groups, so they can be
    // dragged but cannot receive a drop.
    if (!source || !target || source == target || IsGroupNode(target)) return false;
    const int kind = NodeKind(target);
    // An empty source name excludes the same-unit and ordinary group nodes from being dragged.
    return (kind == kOrdinary || kind == kSameUnit) && !NodeDatasetName(source).empty();
}

void TfrmManageDataset::Merge(QTreeWidgetItem* source, QTreeWidgetItem* target)
{
    // Checked again because Merge is public and can be called without a drag.
    if (!CanDrop(source, target)) return;
    const std::string from = NodeDatasetName(source), to = NodeDatasetName(target);
    if (!winkit::ConfirmBox("确定要将数据集:\"" + from + "\"加到数据集:\"" + to + "\"中?")) return;
    ds::MergeDataset(m_task, {}, from, to);
    m_tree->setCurrentItem(target);
}

void ManageDatasets(api::TTask& task, const TDatasetManagerHooks& hooks)
{
    std::optional<std::pair<std::string, std::string>> refresh;
    {
        TfrmManageDataset form(task, hooks);
        form.exec();
        refresh = form.RefreshRequest();
        if (form.SwitchWhenClosing() && hooks.SwitchDataset) hooks.SwitchDataset(task.GetCurrentDataset());
    }
    if (refresh)
        RunSameBbhFilter(&task, refresh->first, refresh->second, {hooks.SwitchDataset, hooks.RefreshTaskData});
}

}  // namespace qs::units::ui
