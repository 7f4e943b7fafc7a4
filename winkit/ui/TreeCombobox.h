// A combo box whose drop-down is a code tree: the tree pops up below the box (above it when there is
// more room there), a chosen item's text becomes the box's text, and in a tree with check boxes the box
// shows the ticked codes.
#pragma once

#include "winkit/ui/Controls.h"
#include "winkit/ui/Treeview.h"

#include <functional>
#include <memory>
#include <string>

namespace qs::winkit {

class TTreeCombobox : public TMyCombobox {
public:
    explicit TTreeCombobox(QWidget* parent);
    ~TTreeCombobox() override;

    bool AllowDuplicates = false;
    bool LeafOnly = false;
    std::function<void(TTreeCombobox& sender, bool& allow)> OnCanChoose;
    TNotifyEvent OnChosen;
    TNotifyEvent OnBeforeDrop;
    std::function<void(TTreeCombobox& sender, std::string& text)> OnFormatText;
    const api::TCode* Code = nullptr;     // not owned
    QTreeWidgetItem* RootItem = nullptr;  // never chosen or ticked

    // The popup tree, made on first use.
    TTreeview& GetTree();
    void ShowTree(bool show);
    // Takes the selected item (or the ticked codes) into the box; false when nothing can be chosen.
    bool Choose();
    std::string GetCheckedCodes();

    static constexpr int kHideDelayMs = 200;

protected:
    bool KeyDown(QKeyEvent& event) override;
    // The tree takes the place of the list, except for search results.
    bool CanDropDown(bool show) override;
    // With LeafOnly and a code table, only codes without children are offered by a search.
    bool AcceptCode(const std::string& code) override;
    bool WindowEvent(QEvent& event) override;

private:
    void PlaceTree(bool show);
    bool TreeKey(int key);
    // Hides the tree when the focus went to a window other than the box, its edit field and the tree.
    void FocusLeft(QWidget* focused);
    std::unique_ptr<TTreeview> m_tree;
};

}  // namespace qs::winkit
