/*
 * Keeps a QTreeWidget in step with a TUnitTree model. The model reports each changed node through
 * OnChanged, and Mirror then creates or refreshes the matching item; item expansion and check-box
 * clicks are passed back to the model. Each item stores its node's address in a user role, and
 * m_items maps nodes back to items, so both directions are simple lookups. m_mirroring marks
 * updates that come from the model, so the item signals they raise are not fed back into it. Model
 * errors during expansion and locating go through Guarded to OnError.
 */
#include "units/ui/RpTree.h"

#include <QBrush>
#include <QSignalBlocker>

namespace qs::units::ui {

namespace {

// Column 0 of each item holds its node's address as a quintptr under this role; NodeOf reads it
// back.
constexpr int kNodeRole = Qt::UserRole;
const QColor kSilver(0xC0, 0xC0, 0xC0);

}  // namespace

TRpTree::TRpTree(QWidget* parent) : QTreeWidget(parent)
{
    setObjectName(QStringLiteral("RpTree"));
    setHeaderHidden(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_model.OnChanged = [this](units::TUnitNode& node) { Mirror(node); };
    // Expanding asks the model to load the node's children. This is skipped while mirroring,
    // because Mirror's own setExpanded would otherwise call Expand again.
    connect(this, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) {
        if (m_mirroring) return;
        if (units::TUnitNode* node = NodeOf(item)) Guarded([&] { m_model.Expand(*node); });
    });
    // A collapse is only recorded on the node, with no model call, and this also happens while
    // mirroring.
    connect(this, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem* item) {
        if (units::TUnitNode* node = NodeOf(item)) node->Expanded = false;
    });
    // Text and check-state changes made by Mirror also raise itemChanged, so they are ignored
    // here. A user click asks the model to tick, and Mirror then redraws the box from node.Ticked,
    // which undoes the click when the model did not tick the node.
    connect(this, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int) {
        if (m_mirroring) return;
        units::TUnitNode* node = NodeOf(item);
        if (!node) return;
        m_model.SetTicked(*node, item->checkState(0) == Qt::Checked);
        Mirror(*node);  // a unit without a record stays unticked
    });
}

// Only errors derived from std::exception are caught; other exception types pass through to the
// caller.
void TRpTree::Guarded(const std::function<void()>& work)
{
    try {
        work();
    } catch (const std::exception& error) {
        if (OnError) OnError(error);
    }
}

TUnitNode* TRpTree::NodeOf(QTreeWidgetItem* item) const
{
    // A null item gives null; otherwise the address that MakeItem stored is read back.
    return item ? reinterpret_cast<units::TUnitNode*>(item->data(0, kNodeRole).value<quintptr>()) : nullptr;
}

QTreeWidgetItem* TRpTree::ItemOf(const units::TUnitNode* node) const
{
    const auto it = m_items.find(node);
    return it == m_items.end() ? nullptr : it->second;
}

void TRpTree::Rebuild()
{
    // Signals are blocked so that clear() raises no item signals into a model that is being
    // rebuilt. m_items is emptied first because clear() deletes every item it points to.
    const QSignalBlocker block(this);
    m_items.clear();
    clear();
    m_model.Rebuild();
}

void TRpTree::Dress(QTreeWidgetItem& item, const units::TUnitNode& node)
{
    item.setText(0, QString::fromStdString(node.Caption()));
    item.setCheckState(0, node.Ticked ? Qt::Checked : Qt::Unchecked);
    // A negative RecNo is what marks a unit without a record here.
    item.setForeground(0, node.RecNo < 0 ? QBrush(kSilver) : QBrush());
    // HasButton shows the expander even before any children are built, so a node can be opened to
    // load them.
    item.setChildIndicatorPolicy(node.HasButton ? QTreeWidgetItem::ShowIndicator
                                                : QTreeWidgetItem::DontShowIndicatorWhenChildless);
}

QTreeWidgetItem* TRpTree::MakeItem(units::TUnitNode& node, QTreeWidgetItem* parent)
{
    // A null parent makes a top-level item.
    auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(this);
    item->setData(0, kNodeRole, QVariant::fromValue(reinterpret_cast<quintptr>(&node)));
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    // Each item is registered before its children are made, so the whole subtree is mapped.
    // Expansion is applied last, after the children exist, and Mirror has m_mirroring set at that
    // point, so no load is triggered.
    m_items[&node] = item;
    Dress(*item, node);
    for (auto& child : node.Children) MakeItem(*child, item);
    item->setExpanded(node.Expanded);
    return item;
}

void TRpTree::Forget(QTreeWidgetItem& item)
{
    // The entries for the whole subtree are removed before Mirror deletes the items, so m_items
    // keeps no deleted item.
    for (int i = 0; i < item.childCount(); ++i) Forget(*item.child(i));
    m_items.erase(NodeOf(&item));
}

// The node's item takes the node's state, its children items rebuilt from the node's children.
void TRpTree::Mirror(units::TUnitNode& node)
{
    // outer: only the outermost call clears the flag, so a Mirror nested inside this update leaves
    // it set until the outer call ends.
    const bool outer = !m_mirroring;
    m_mirroring = true;
    QTreeWidgetItem* item = ItemOf(&node);
    if (!item) {
        // A node without an item is placed under its parent's item. It goes to the top level when
        // it has no parent or when the parent has no item.
        item = MakeItem(node, node.Parent ? ItemOf(node.Parent) : nullptr);
    } else {
        // Children are compared by node identity, in order. Any difference in count or order
        // rebuilds every child item; otherwise the existing child items, with their own subtrees,
        // are kept. Example: node children [A,B] against items [A] differ in count, so both are
        // rebuilt.
        bool same = item->childCount() == static_cast<int>(node.Children.size());
        for (int i = 0; same && i < item->childCount(); ++i)
            same = NodeOf(item->child(i)) == node.Children[i].get();
        if (!same) {
            // Taken from the back so that the remaining indices stay valid.
            for (int i = item->childCount() - 1; i >= 0; --i) {
                Forget(*item->child(i));
                delete item->takeChild(i);
            }
            for (auto& child : node.Children) MakeItem(*child, item);
        }
        Dress(*item, node);
        item->setExpanded(node.Expanded);
    }
    if (outer) m_mirroring = false;
}

TUnitNode* TRpTree::LocateUnit(const std::string& userName, const std::string& upid, const std::string& btype,
                               const std::string& userid)
{
    units::TUnitNode* node = nullptr;
    // On an error the node stays null, and nothing is selected or scrolled to.
    Guarded([&] { node = m_model.LocateUnit(userName, upid, btype, userid); });
    if (QTreeWidgetItem* item = ItemOf(node)) {
        setCurrentItem(item);
        scrollToItem(item);
    }
    return node;
}

}  // namespace qs::units::ui
