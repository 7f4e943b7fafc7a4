/*
 * Keeps each node's kind, enabled flag, two propagation switches, custom state and state image in
 * data roles of column 0. The check state is read back from the image index, except for custom
 * nodes, which store it separately. SetState is the hub: it picks the image from kind, state,
 * enabled flag and flatness, mirrors it as Qt's check state, makes radio siblings exclusive, then
 * pushes the state down through PassToChildren and up through UpdateParent, which recurses toward
 * the root. User toggles arrive through StateClick and ToggleNode, and hot-tracking swaps flat and
 * 3-D images as the mouse moves.
 */
#include "winkit/ui/CheckTreeView.h"

#include "platform/ui/qt/QtText.h"

#include <QTreeWidget>
#include <QTreeWidgetItem>

#include <functional>

namespace qs::winkit {

namespace {

// Node properties kept in the item's data.
enum Role : int {
    rKind = Qt::UserRole + 100,
    rEnabled,
    rCheckChildren,
    rUpdateParent,
    rCustomState,
    rImage,
};

int IntOf(const QTreeWidgetItem* node, int role, int fallback)
{
    const QVariant v = node->data(0, role);
    // The fallback covers items that lack the role, such as items not made by AddNode.
    return v.isValid() ? v.toInt() : fallback;
}

void ForEachNode(QTreeWidgetItem* parent, const std::function<void(QTreeWidgetItem*)>& proc)
{
    // Pre-order: a node comes before its children, so in CheckAll a parent's propagation reaches
    // the children first, and their own SetChecked calls often find nothing left to change.
    for (int i = 0; i < parent->childCount(); ++i) {
        proc(parent->child(i));
        ForEachNode(parent->child(i), proc);
    }
}

// Custom nodes take part in propagation like check boxes; radio and boxless nodes do not.
bool HasBoxKind(int kind) { return kind == ckCheckBox || kind == ckCustom; }

}  // namespace

int StateOfImageIndex(int index)
{
    // Images are base 1 to 5, plus 5 for the 3-D or hot look, plus 10 for disabled: a checked box
    // is 2, 7 or 12, a checked radio 5, 10 or 15, and a grayed box 3, 8 or 13.
    switch (index) {
    case 2:
    case 5:
    case 7:
    case 10:
    case 12:
    case 15: return csChecked;
    case 3:
    case 8:
    case 13: return csGrayed;
    // -1 (no image) and the unchecked images read as unchecked; any index outside -1 to 15 reads
    // as grayed.
    default: return index >= -1 && index <= 15 ? csUnchecked : csGrayed;
    }
}

int BaseImageOf(int kind, int state)
{
    // A check box maps 0, 1, 2 to images 1, 2, 3; a radio button has no grayed image, so grayed
    // shows as unchecked (4).
    if (kind == ckCheckBox) return state == csChecked ? 2 : state == csGrayed ? 3 : 1;
    if (kind == ckRadio) return state == csChecked ? 5 : 4;
    return -1;
}

TCheckTreeView::TCheckTreeView(QWidget* parent) : TTreeview(parent)
{
    SetCheckBoxes(true);  // the space bar reaches StateClick
    Tree().setMouseTracking(true);
    QObject::connect(&Tree(), &QTreeWidget::itemEntered, &Tree(),
                     [this](QTreeWidgetItem* item, int) { SetHotNode(item); });
    QObject::connect(&Tree(), &QTreeWidget::viewportEntered, &Tree(), [this] { SetHotNode(nullptr); });
}

QTreeWidgetItem* TCheckTreeView::AddNode(QTreeWidgetItem* parent, const std::string& text)
{
    auto* node = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(&Tree());  // owned by the tree
    node->setText(0, ui::ToQString(text));
    node->setData(0, rKind, int{ckNone});
    node->setData(0, rEnabled, true);
    node->setData(0, rCheckChildren, true);
    node->setData(0, rUpdateParent, true);
    node->setData(0, rCustomState, 0);
    node->setData(0, rImage, -1);
    // An empty check-state role keeps Qt from drawing its own indicator on a node without an
    // image.
    node->setData(0, Qt::CheckStateRole, QVariant());
    return node;
}

int TCheckTreeView::GetKind(QTreeWidgetItem* node) const
{
    return node ? IntOf(node, rKind, ckNone) : ckNone;
}
bool TCheckTreeView::IsNodeEnabled(QTreeWidgetItem* node) const
{
    return node && IntOf(node, rEnabled, 1) != 0;
}
int TCheckTreeView::GetImageIndex(QTreeWidgetItem* node) const { return node ? IntOf(node, rImage, -1) : -1; }

int TCheckTreeView::GetState(QTreeWidgetItem* node) const
{
    if (!node) return csUnchecked;
    if (GetKind(node) == ckCustom) return IntOf(node, rCustomState, 0);
    // Other kinds read their state from the image, so a ckNone node (image -1) always reads as
    // unchecked.
    return StateOfImageIndex(GetImageIndex(node));
}

void TCheckTreeView::ShowImage(QTreeWidgetItem* node, int index)
{
    node->setData(0, rImage, index);
    if (index < 0) {
        node->setData(0, Qt::CheckStateRole, QVariant());
        return;
    }
    const int state = StateOfImageIndex(index);
    // Qt's check state mirrors the image, so its indicator agrees with the stored state.
    node->setCheckState(0, state == csChecked  ? Qt::Checked
                           : state == csGrayed ? Qt::PartiallyChecked
                                               : Qt::Unchecked);
}

void TCheckTreeView::SetCheckType(QTreeWidgetItem* node, int kind)
{
    if (!node || GetKind(node) == kind) return;
    const int state = GetState(node);
    node->setData(0, rKind, kind);
    // The custom state starts with the state the node had under its old kind.
    if (kind == ckCustom) node->setData(0, rCustomState, state);
    const int base = BaseImageOf(kind, state);
    // An enabled checked box in always-3-D mode gets 2 + 5 = 7, and a disabled one gets 12; custom
    // and ckNone get -1, which clears the indicator.
    ShowImage(node, base < 0 ? -1 : base + (IsNodeEnabled(node) ? (m_flatness == cfAlways3d ? 5 : 0) : 10));
}

void TCheckTreeView::SetNodeEnabled(QTreeWidgetItem* node, bool enabled)
{
    if (!node) return;
    node->setData(0, rEnabled, enabled);
    // Re-applying the same state without propagation redraws the image for the new enabled flag,
    // adding or dropping the disabled offset.
    SetState(node, GetState(node), false, false);
}

void TCheckTreeView::SetCheckChildren(QTreeWidgetItem* node, bool value)
{
    if (!node || (IntOf(node, rCheckChildren, 1) != 0) == value) return;
    node->setData(0, rCheckChildren, value);
    // Turning the switch on pushes the node's state down at once; turning it off also calls
    // PassToChildren, which returns at once because the flag is now zero.
    PassToChildren(node, GetState(node));
}

void TCheckTreeView::SetUpdateParentState(QTreeWidgetItem* node, bool value)
{
    if (!node || (IntOf(node, rUpdateParent, 1) != 0) == value) return;
    node->setData(0, rUpdateParent, value);
    // Turning it on recomputes the parent at once; turning it off does nothing more, because
    // UpdateParent sees the zero flag.
    UpdateParent(node);
}

void TCheckTreeView::SetState(QTreeWidgetItem* node, int state, bool propagateDown, bool updateParent)
{
    if (!node) return;
    const int kind = GetKind(node);
    const int base = BaseImageOf(kind, state);
    if (base >= 0) {
        ShowImage(node, base + (!IsNodeEnabled(node) ? 10 : m_flatness == cfAlways3d ? 5 : 0));
        // In hot-track mode this replaces the flat image with the hot one when the node is under
        // the mouse.
        UpdateStateImage(node, node == m_hotNode);
    }
    if (kind == ckCustom) node->setData(0, rCustomState, state);
    if (kind == ckRadio && state == csChecked) {
        // Radio buttons of one parent exclude each other; top-level ones likewise.
        QTreeWidgetItem* parent = node->parent() ? node->parent() : Tree().invisibleRootItem();
        for (int i = 0; i < parent->childCount(); ++i) {
            QTreeWidgetItem* sibling = parent->child(i);
            // Siblings change without propagation, but each one still fires OnStateChanged through
            // its own SetState.
            if (sibling != node && GetKind(sibling) == ckRadio) SetState(sibling, csUnchecked, false, false);
        }
    }
    // Down first, then up, so the parent is recomputed from children that already hold the new
    // state.
    if (propagateDown) PassToChildren(node, state);
    if (updateParent) UpdateParent(node);
    if (OnStateChanged) OnStateChanged(*this, node);
}

void TCheckTreeView::SetNodeState(QTreeWidgetItem* node, int state)
{
    if (node && state != GetState(node)) SetState(node, state, true, true);
}

void TCheckTreeView::PassToChildren(QTreeWidgetItem* node, int state)
{
    // A grayed state is never pushed down, nor any state of a radio or boxless node.
    if (!HasBoxKind(GetKind(node)) || IntOf(node, rCheckChildren, 1) == 0 || state == csGrayed) return;
    QTreeWidgetItem* lastDisabled = nullptr;
    for (int i = 0; i < node->childCount(); ++i) {
        QTreeWidgetItem* child = node->child(i);
        // Enabled children pass the state on to their own children but do not recompute this node,
        // which is already being set.
        if (IsNodeEnabled(child))
            SetState(child, state, true, false);
        else
            lastDisabled = child;
    }
    // Disabled children keep their states: the parent follows them rather than being forced.
    if (lastDisabled) UpdateParent(lastDisabled);
}

void TCheckTreeView::UpdateParent(QTreeWidgetItem* node)
{
    // The climb stops at a radio or boxless node, at a node whose switch is off, and at a
    // top-level node.
    if (!HasBoxKind(GetKind(node)) || IntOf(node, rUpdateParent, 1) == 0 || !node->parent()) return;
    QTreeWidgetItem* parent = node->parent();
    bool anyChecked = false, anyUnchecked = false, grayed = false;
    // The loop stops at the first grayed child, since the result is then grayed anyway.
    for (int i = 0; i < parent->childCount() && !grayed; ++i) {
        QTreeWidgetItem* child = parent->child(i);
        // Radio and boxless children are skipped; with no box children at all neither flag is set,
        // and the parent becomes checked.
        if (!HasBoxKind(GetKind(child))) continue;
        const int state = GetState(child);
        grayed = state == csGrayed;
        anyChecked |= state == csChecked;
        anyUnchecked |= state == csUnchecked;
    }
    // Children checked and unchecked give grayed; only checked gives checked; only unchecked gives
    // unchecked.
    const int result = grayed || (anyChecked && anyUnchecked) ? csGrayed
                       : anyUnchecked                         ? csUnchecked
                                                              : csChecked;
    // updateParent is true, so the recomputation climbs on toward the root.
    SetState(parent, result, false, true);
}

void TCheckTreeView::UpdateStateImage(QTreeWidgetItem* node, bool hot)
{
    const int kind = GetKind(node);
    // Only enabled check boxes and radio buttons outside always-3-D mode switch images; in flat
    // mode hot is false and the flat image is shown.
    if (!IsNodeEnabled(node) || (kind != ckCheckBox && kind != ckRadio) || m_flatness == cfAlways3d) return;
    // hot adds 5, the 3-D image of the same state: a hot unchecked box shows 1 + 5 = 6.
    ShowImage(node, BaseImageOf(kind, GetState(node)) + (hot ? 5 : 0));
}

bool TCheckTreeView::IsChecked(QTreeWidgetItem* node) const
{
    const int state = GetState(node);
    // With GrayedIsChecked, grayed counts as checked for check boxes and custom nodes only.
    if (GrayedIsChecked && HasBoxKind(GetKind(node))) return state == csChecked || state == csGrayed;
    return state == csChecked;
}

void TCheckTreeView::SetChecked(QTreeWidgetItem* node, bool checked)
{
    const int target = checked ? csChecked : csUnchecked;
    // Nothing happens, not even OnStateChanged, when the node already has the target state.
    if (node && GetState(node) != target) SetState(node, target, true, true);
}

void TCheckTreeView::CheckAll(bool checked)
{
    ForEachNode(Tree().invisibleRootItem(), [&](QTreeWidgetItem* node) { SetChecked(node, checked); });
}

void TCheckTreeView::SetFlatness(TCheckFlatness value)
{
    if (value == m_flatness) return;
    m_flatness = value;
    // The hot node is dropped outside hot-track mode, so a later switch back starts with none.
    if (m_flatness != cfHotTrack) m_hotNode = nullptr;
    ForEachNode(Tree().invisibleRootItem(),
                [&](QTreeWidgetItem* node) { SetState(node, GetState(node), false, false); });
}

void TCheckTreeView::SetHotNode(QTreeWidgetItem* node)
{
    // Outside hot-track mode the mouse never changes images.
    if (m_flatness != cfHotTrack || node == m_hotNode) return;
    QTreeWidgetItem* old = m_hotNode;
    m_hotNode = node;
    // The old node returns to its flat image before the new one gets the hot image.
    if (old) UpdateStateImage(old, false);
    if (node) UpdateStateImage(node, true);
}

void TCheckTreeView::ToggleNode(QTreeWidgetItem* node)
{
    if (!node || !IsNodeEnabled(node)) return;
    const int kind = GetKind(node);
    if (kind == ckCheckBox) {
        const int before = GetState(node);
        // A checked box goes straight to unchecked.
        if (before == csChecked) {
            SetState(node, csUnchecked, true, true);
            return;
        }
        SetState(node, csChecked, true, true);
        // When disabled children leave the node where it was, for example a grayed node that stays
        // grayed, it is set unchecked instead.
        if (GetState(node) == before) SetState(node, csUnchecked, true, true);
    } else if (kind == ckRadio) {
        // A radio button only turns on; clicking one that is already checked changes nothing.
        SetChecked(node, true);
    }
}

bool TCheckTreeView::StateClick(QTreeWidgetItem* item)
{
    // Returning false refuses Qt's own toggling; the base's answer decides only whether ToggleNode
    // runs.
    if (TTreeview::StateClick(item)) ToggleNode(item);
    return false;
}

}  // namespace qs::winkit
