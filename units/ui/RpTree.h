// The unit tree of the main window: a tree view over the unit tree of the current period. Opening a node
// loads its children, the check box of a node ticks its unit (a unit without a record cannot be ticked),
// units without a record are drawn in silver.
#pragma once

#include "units/UnitTree.h"

#include <QTreeWidget>

#include <exception>
#include <functional>
#include <map>

namespace qs::units::ui {

class TRpTree : public QTreeWidget {
public:
    explicit TRpTree(QWidget* parent = nullptr);

    TUnitTree& Model() { return m_model; }
    // Rebuilds the nodes for the model's period and root.
    void Rebuild();
    // Opens the tree down to the unit and selects it; nullptr when it is not in the tree.
    units::TUnitNode* LocateUnit(const std::string& userName, const std::string& upid,
                                 const std::string& btype, const std::string& userid);
    units::TUnitNode* NodeOf(QTreeWidgetItem* item) const;
    QTreeWidgetItem* ItemOf(const units::TUnitNode* node) const;
    units::TUnitNode* SelectedNode() const { return NodeOf(currentItem()); }

    // Errors of loading (a loop in the units) go here; without it they are dropped.
    std::function<void(const std::exception&)> OnError;

private:
    void Mirror(units::TUnitNode& node);
    QTreeWidgetItem* MakeItem(units::TUnitNode& node, QTreeWidgetItem* parent);
    void Dress(QTreeWidgetItem& item, const units::TUnitNode& node);
    void Forget(QTreeWidgetItem& item);
    void Guarded(const std::function<void()>& work);

    TUnitTree m_model;
    std::map<const units::TUnitNode*, QTreeWidgetItem*> m_items;
    bool m_mirroring = false;
};

}  // namespace qs::units::ui
