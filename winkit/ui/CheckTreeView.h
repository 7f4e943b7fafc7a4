// A tree view whose nodes carry a three-state check box or a radio button. Check boxes are hierarchical:
// a node's state passes down to its children, and a parent shows checked, unchecked or grayed from its
// children. The state is kept as the index of the node's state image (16 images: flat, 3-D and disabled
// boxes and radio buttons), so that a node's look and its state never disagree.
#pragma once

#include "winkit/ui/Treeview.h"

#include <cstdint>
#include <functional>
#include <string>

class QTreeWidgetItem;

namespace qs::winkit {

enum TCheckFlatness : std::uint8_t { cfAlwaysFlat = 0, cfAlways3d = 1, cfHotTrack = 2 };

// Node kinds: no box, check box, radio button, or a state of its own without an image.
enum TCheckKind : std::uint8_t { ckNone = 0, ckCheckBox = 1, ckRadio = 2, ckCustom = 3 };

// Node states.
enum TCheckState : std::uint8_t { csUnchecked = 0, csChecked = 1, csGrayed = 2 };

// The state an image index stands for: 2, 5, 7, 10, 12, 15 checked; 3, 8, 13 grayed; other indexes from -1
// to 15 unchecked; anything outside grayed.
int StateOfImageIndex(int index);
// The base image of a kind in a state (check box 1, 2, 3; radio 4, 5, 4); -1 for kinds without one.
int BaseImageOf(int kind, int state);

class TCheckTreeView : public TTreeview {
public:
    explicit TCheckTreeView(QWidget* parent);

    // A new node at the end of parent's children (a root node for nullptr): no box, enabled, passing its
    // state down and up.
    QTreeWidgetItem* AddNode(QTreeWidgetItem* parent, const std::string& text);

    // Node properties.
    int GetKind(QTreeWidgetItem* node) const;
    void SetCheckType(QTreeWidgetItem* node, int kind);
    bool IsNodeEnabled(QTreeWidgetItem* node) const;
    void SetNodeEnabled(QTreeWidgetItem* node, bool enabled);
    void SetCheckChildren(QTreeWidgetItem* node, bool value);
    void SetUpdateParentState(QTreeWidgetItem* node, bool value);
    // The state image index shown (-1 none).
    int GetImageIndex(QTreeWidgetItem* node) const;

    int GetState(QTreeWidgetItem* node) const;
    void SetState(QTreeWidgetItem* node, int state, bool propagateDown, bool updateParent);
    // SetState with propagation both ways, when state differs from the node's.
    void SetNodeState(QTreeWidgetItem* node, int state);
    // Checked, or, with GrayedIsChecked for a check box or custom node, grayed too.
    bool IsChecked(QTreeWidgetItem* node) const;
    void SetChecked(QTreeWidgetItem* node, bool checked);
    void CheckAll(bool checked);
    void SetFlatness(TCheckFlatness value);
    TCheckFlatness Flatness() const { return m_flatness; }
    // The node under the mouse in hot-track mode.
    void SetHotNode(QTreeWidgetItem* node);
    QTreeWidgetItem* HotNode() const { return m_hotNode; }
    // A click on the box or the space bar: a check box goes from checked to unchecked, otherwise to
    // checked (unchecked again when its disabled children keep it grayed); a radio button turns on.
    virtual void ToggleNode(QTreeWidgetItem* node);

    bool GrayedIsChecked = false;
    // After any node's state changed (also by propagation).
    std::function<void(TCheckTreeView& sender, QTreeWidgetItem* node)> OnStateChanged;

protected:
    // The box's own toggling is refused: the view's rules decide.
    bool StateClick(QTreeWidgetItem* item) override;

private:
    void ShowImage(QTreeWidgetItem* node, int index);
    void UpdateStateImage(QTreeWidgetItem* node, bool hot);
    void PassToChildren(QTreeWidgetItem* node, int state);
    void UpdateParent(QTreeWidgetItem* node);

    TCheckFlatness m_flatness = cfAlwaysFlat;
    QTreeWidgetItem* m_hotNode = nullptr;
};

}  // namespace qs::winkit
