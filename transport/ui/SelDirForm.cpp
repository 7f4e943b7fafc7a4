/*
 * Shows a TFtpFolderTree of server folders in a QTreeWidget and keeps m_items, a map from each
 * node to the item that shows it. Setup builds the top node and its items; expanding an item asks
 * the tree to list that folder, and the tree's onExpanded callback rebuilds the item's children
 * from the new nodes. Picking an item selects its node in the tree, while m_syncing mutes that
 * handler whenever the code itself moves the view. done() cancels the tree's choice unless OK was
 * pressed, and ChooseServerFolder runs Setup, SelectPath, the modal run and then reads SelDir, in
 * that order.
 */
#include "transport/ui/SelDirForm.h"

#include "lib/ui/WindowHelpers.h"
#include "platform/ui/UserInteraction.h"
#include "platform/ui/qt/QtText.h"
#include "transport/Ftp.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <iterator>

namespace qs::transport::ui {

namespace {

constexpr const char* kSelDirCaption = "浏览文件夹";
constexpr const char* kDefaultInstruction = "请选择任务包在服务器上的保存目录：";

// An image of 1 gives the open-folder icon; any other value gives the closed one.
QIcon FolderPicture(int image)
{
    return QApplication::style()->standardIcon(image == 1 ? QStyle::SP_DirOpenIcon : QStyle::SP_DirClosedIcon);
}

}  // namespace

TSelDirForm::TSelDirForm(TFTP& ftp, QWidget* parent) : QDialog(parent), m_tree(ftp)
{
    setWindowTitle(qs::ui::ToQString(kSelDirCaption));
    auto* layout = new QVBoxLayout(this);
    header = new QLabel(qs::ui::ToQString(kDefaultInstruction), this);
    layout->addWidget(header);
    tree = new QTreeWidget(this);
    tree->setObjectName(QStringLiteral("TreeView1"));
    tree->setHeaderHidden(true);
    tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    layout->addWidget(tree);
    okButton = lib::AddOkCancelRow(*this, *layout, [this] { OkClicked(); });
    // The Cancel button is looked up by object name; findChild gives nullptr if no child has that
    // name.
    cancelButton = findChild<QPushButton*>(QStringLiteral("CancelButton"));
    okButton->setDefault(true);
    // OK stays disabled until Setup takes its state from m_tree.OkEnabled().
    okButton->setEnabled(false);
    // Qt stacks override cursors, so each busy report of true must be followed by one of false, or
    // the wait cursor stays.
    m_tree.onBusy = [](bool busy) {
        if (busy)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QApplication::restoreOverrideCursor();
    };
    // The tree calls this after it has replaced a node's children, and Rebuild mirrors the new
    // children as items.
    m_tree.onExpanded = [this](TFtpFolderTree::TNode& node) { Rebuild(node); };
    connect(tree, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) { Expanded(item); });
    connect(tree, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* item, QTreeWidgetItem*) { CurrentChanged(item); });
}

void TSelDirForm::SetInstruction(const std::string& text) { header->setText(qs::ui::ToQString(text)); }

std::string TSelDirForm::Instruction() const { return qs::ui::ToUtf8(header->text()); }

TFtpFolderTree::TNode* TSelDirForm::NodeOf(QTreeWidgetItem* item) const
{
    // m_items is keyed by node, so looking up an item is a linear scan; const_cast is needed
    // because the keys are const pointers.
    for (const auto& [node, shown] : m_items)
        if (shown == item) return const_cast<TFtpFolderTree::TNode*>(node);
    return nullptr;
}

QTreeWidgetItem* TSelDirForm::ItemOf(const TFtpFolderTree::TNode* node) const
{
    const auto found = m_items.find(node);
    return found == m_items.end() ? nullptr : found->second;
}

void TSelDirForm::OkClicked()
{
    if (!OkAllowed()) return;
    m_okPressed = true;
    accept();
}

void TSelDirForm::AddItems(QTreeWidgetItem* parentItem, TFtpFolderTree::TNode& node)
{
    auto* item = parentItem ? new QTreeWidgetItem(parentItem) : new QTreeWidgetItem(tree);
    item->setText(0, qs::ui::ToQString(node.text));
    item->setIcon(0, node.isFile ? QApplication::style()->standardIcon(QStyle::SP_FileIcon)
                                 : FolderPicture(node.image));
    // Assigning through operator[] replaces any item already recorded for the same node.
    m_items[&node] = item;
    for (const auto& child : node.children) AddItems(item, *child);
}

// The node's items again from the tree of nodes (after a listing replaced its placeholder).
void TSelDirForm::Rebuild(TFtpFolderTree::TNode& node)
{
    QTreeWidgetItem* item = ItemOf(&node);
    if (!item) return;
    // The old flag is saved and put back, so a Rebuild reached from Setup or ShowCurrent does not
    // clear m_syncing before they finish.
    const bool syncing = m_syncing;
    m_syncing = true;
    // The nodes below may be gone already (the placeholder was): the items tell what lay below.
    for (auto it = m_items.begin(); it != m_items.end();) {
        bool below = false;
        for (const QTreeWidgetItem* up = it->second->parent(); up && !below; up = up->parent())
            below = up == item;
        it = below ? m_items.erase(it) : std::next(it);
    }
    // takeChildren detaches the direct children, and deleting them also deletes their own
    // descendants.
    qDeleteAll(item->takeChildren());
    for (const auto& child : node.children) AddItems(item, *child);
    // A folder found empty offers nothing to open.
    if (node.children.empty()) item->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicator);
    m_syncing = syncing;
}

void TSelDirForm::Setup()
{
    // Once the tree has a top node, later calls do nothing.
    if (m_tree.Top()) return;
    // m_syncing stays set while the top node is selected and its items are added, so
    // CurrentChanged ignores the item changes this causes.
    m_syncing = true;
    m_tree.Setup();
    m_tree.Select(*m_tree.Top());
    AddItems(nullptr, *m_tree.Top());
    okButton->setEnabled(m_tree.OkEnabled());
    m_syncing = false;
    ShowCurrent();
}

void TSelDirForm::Expanded(QTreeWidgetItem* item)
{
    TFtpFolderTree::TNode* node = NodeOf(item);
    // A node that is already loaded is not listed again. A listing error is only shown, and the
    // item keeps whatever children it had.
    if (!node || m_tree.Loaded(*node)) return;
    try {
        m_tree.Expand(*node);
    } catch (const std::exception& e) {
        qs::ui::ShowError(e.what());
    }
}

void TSelDirForm::CurrentChanged(QTreeWidgetItem* item)
{
    if (m_syncing) return;
    TFtpFolderTree::TNode* node = NodeOf(item);
    if (!node) return;
    // The folder that was current before is given the closed icon (picture 0); the new item then
    // gets whatever image its node has after Select.
    if (TFtpFolderTree::TNode* before = m_tree.Current(); before && !before->isFile)
        if (QTreeWidgetItem* shown = ItemOf(before)) shown->setIcon(0, FolderPicture(0));
    m_tree.Select(*node);
    if (!node->isFile) item->setIcon(0, FolderPicture(node->image));
}

// The view follows the tree of nodes: the current node shown, its folders opened.
void TSelDirForm::ShowCurrent()
{
    TFtpFolderTree::TNode* current = m_tree.Current();
    QTreeWidgetItem* item = ItemOf(current);
    if (!item) return;
    m_syncing = true;
    // Expanding the ancestors emits itemExpanded, and m_syncing does not mute that, so any
    // ancestor not yet loaded is listed from the server here.
    for (QTreeWidgetItem* up = item->parent(); up; up = up->parent()) up->setExpanded(true);
    // Every folder icon is refreshed from its node's image, because selection can change the
    // images.
    for (const auto& [node, shown] : m_items)
        if (!node->isFile) shown->setIcon(0, FolderPicture(node->image));
    tree->setCurrentItem(item);
    m_syncing = false;
}

void TSelDirForm::SelectPath(const std::string& path)
{
    try {
        // If a part of the path fails, the error is shown and the view still moves to whatever
        // node the tree ended on.
        m_tree.SelectPath(path);
    } catch (const std::exception& e) {
        qs::ui::ShowError(e.what());
    }
    ShowCurrent();
}

void TSelDirForm::done(int result)
{
    // Any close but OK chooses nothing.
    if (result != QDialog::Accepted || !m_okPressed) m_tree.Cancel();
    QDialog::done(result);
}

std::function<void(TSelDirForm&)>& SelDirRunner()
{
    // This is an empty function object until a caller assigns one.
    static std::function<void(TSelDirForm&)> runner;
    return runner;
}

bool ChooseServerFolder(TFTP& ftp, const std::string& instruction, std::string& folder, QWidget* parent)
{
    TSelDirForm form(ftp, parent);
    form.SetInstruction(instruction);
    form.Setup();
    form.SelectPath(folder);
    if (SelDirRunner())
        SelDirRunner()(form);
    else
        form.exec();
    // On any close other than OK, folder is left as the caller passed it in.
    if (!form.OkPressed()) return false;
    folder = form.SelDir();
    return true;
}

}  // namespace qs::transport::ui
