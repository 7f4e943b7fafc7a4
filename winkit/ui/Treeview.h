// The kit's tree view over a tree widget, with vetoes on selection changes, expansions and check-box
// clicks, and the routines that load code tables into it (items with unloaded children show an expand
// button and load them when expanded).
#pragma once

#include "winkit/CodeTree.h"
#include "winkit/ui/Window.h"

#include <functional>
#include <memory>
#include <string>

class QTreeWidget;
class QTreeWidgetItem;

namespace qs::winkit {

class TTreeview : public TWindow {
public:
    explicit TTreeview(QWidget* parent);
    ~TTreeview() override;

    std::function<void(TTreeview& sender, QTreeWidgetItem* oldItem, QTreeWidgetItem* newItem, bool& allow)> OnChanging;
    std::function<void(TTreeview& sender, QTreeWidgetItem* item, bool& allow)> OnExpanding;
    std::function<void(TTreeview& sender, QTreeWidgetItem* item, bool& allow)> OnStateClick;
    std::function<void(TTreeview& sender, QTreeWidgetItem* item)> OnStateClicked;
    std::function<void(QTreeWidgetItem* item, bool& carryOn)> OnItemDblClick;
    // After a selection change that went through.
    std::function<void(TTreeview& sender, QTreeWidgetItem* item)> OnSelChanged;

    QTreeWidget& Tree() const;
    QTreeWidgetItem* GetSelection() const;
    void SelectItem(QTreeWidgetItem* item);
    void ExpandItem(QTreeWidgetItem* item);
    bool HasChildren(QTreeWidgetItem* item) const;  // children loaded or waiting to be loaded

    bool HasCheckBoxes() const { return m_checkBoxes; }
    // Removing the check boxes clears every check mark.
    void SetCheckBoxes(bool value);
    bool IsItemChecked(QTreeWidgetItem* item) const;
    void SetItemChecked(QTreeWidgetItem* item, bool checked);
    // Codes split at ","; every item is checked exactly when check is true and its code is listed.
    void SetCheckedCodes(const std::string& codes, bool check);
    // The first item, from the first root item down, whose text begins with prefix; selected when found.
    void SelectByPrefix(const std::string& prefix);

protected:
    QWidget* CreateWnd(QWidget* parent) override;
    bool KeyDown(QKeyEvent& event) override;
    virtual bool Changing(QTreeWidgetItem* oldItem, QTreeWidgetItem* newItem);
    virtual void SelChanged(QTreeWidgetItem* item);
    // A right-button press in the tree; nothing in the base.
    virtual void RightClick();
    virtual bool Expanding(QTreeWidgetItem* item);
    virtual bool StateClick(QTreeWidgetItem* item);
    virtual void StateClicked(QTreeWidgetItem* item);

private:
    class CheckDelegate;
    class ViewportFilter;
    std::unique_ptr<ViewportFilter> m_viewportFilter;
    bool m_checkBoxes = false;
    bool m_reverting = false;
};

// The first item, in pre-order over start and its descendants, whose text begins with prefix; nullptr
// for an empty prefix or none.
QTreeWidgetItem* TreeViewFindByPrefix(QTreeWidgetItem* start, const std::string& prefix);

// Loads a code table into a tree widget (see LoadCodeTree) and expands the first root item.
void LoadCodeTreeView(QTreeWidget& tree, const api::TCode& code, const std::string& startCode, int nameField,
                      int maxLevel, const std::string& filter);
// Loads the children of an item whose children wait to be loaded.
void LoadCodeChildren(QTreeWidget& tree, QTreeWidgetItem* item, const api::TCode& code, int nameField);
// Finds, expands the way to, selects and shows the item of codeText; nullptr when not found. Throws
// "代码组不存在!" without a code table.
QTreeWidgetItem* SelectCodeInTree(QTreeWidget& tree, const std::string& codeText, const api::TCode* code);

}  // namespace qs::winkit
