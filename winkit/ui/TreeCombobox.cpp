/*
 * Builds the popup tree on first use and wires its events back to the box: keys, double clicks and
 * focus loss in the tree lead to TreeKey, Choose and FocusLeft, and expansions load code children
 * on demand. PlaceTree places the tree against the box on the primary screen, and ShowTree wraps
 * it so nothing thrown escapes. The box's own arrow keys, drop-down requests and hide or focus-out
 * events also end in ShowTree or FocusLeft.
 */
#include "winkit/ui/TreeCombobox.h"

#include "platform/ui/qt/QtText.h"
#include "winkit/KitRules.h"

#include <QApplication>
#include <QComboBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QTimer>
#include <QTreeWidget>

#include <set>

namespace qs::winkit {

TTreeCombobox::TTreeCombobox(QWidget* parent) : TMyCombobox(parent, false) {}

TTreeCombobox::~TTreeCombobox() = default;

TTreeview& TTreeCombobox::GetTree()
{
    if (m_tree) return *m_tree;
    // Made without a parent and flagged as a popup, so it floats as its own window; m_tree owns
    // it, so the lambdas that capture this cannot outlive the box.
    m_tree = std::make_unique<TTreeview>(nullptr);
    QWidget* popup = m_tree->GetHandle();
    popup->setWindowFlags(Qt::Popup);
    popup->resize(250, 300);
    // TreeKey returns false for Enter and Escape, which clears allow and keeps those keys from the
    // tree widget.
    m_tree->OnKeyDown = [this](int key, bool& allow) { allow = TreeKey(key); };
    m_tree->OnItemDblClick = [this](QTreeWidgetItem*, bool& carryOn) {
        // A refused choice returns early and leaves carryOn true, so the tree handles the double
        // click itself and stays open; otherwise the double click is kept from the tree.
        if (!Choose()) return;
        carryOn = false;
        // Hidden a moment later, once the double click has ended in the tree.
        QTimer::singleShot(kHideDelayMs, GetHandle(), [this] { ShowTree(false); });
    };
    m_tree->OnKillFocus = [this](TWindow&, QWidget* focused) { FocusLeft(focused); };
    m_tree->OnExpanding = [this](TTreeview& tree, QTreeWidgetItem* item, bool&) {
        // Runs once the item has expanded; LoadCodeChildren returns at once for an item whose
        // children are already there.
        if (Code) LoadCodeChildren(tree.Tree(), item, *Code, 0);
    };
    m_tree->OnStateClick = [this](TTreeview& tree, QTreeWidgetItem* item, bool& allow) {
        // The root item is never ticked, and with LeafOnly neither is any item with children,
        // loaded or still waiting to be loaded.
        allow = item != RootItem && !(LeafOnly && tree.HasChildren(item));
    };
    m_tree->OnStateClicked = [this](TTreeview&, QTreeWidgetItem*) { SetText(GetCheckedCodes()); };
    return *m_tree;
}

void TTreeCombobox::ShowTree(bool show)
{
    try {
        PlaceTree(show);
    } catch (...) {  // a tree that cannot be shown or hidden leaves the box as it is
    }
}

void TTreeCombobox::PlaceTree(bool show)
{
    TTreeview& tree = GetTree();
    // Returns when the tree is already in the asked state, so OnBeforeDrop fires only on a real
    // opening.
    if (tree.IsVisible() == show) return;
    if (!show) {
        // Focus goes back to the box before the tree is hidden, so the box keeps the keyboard.
        SetFocus();
        tree.SetVisible(false);
        return;
    }
    if (OnBeforeDrop) OnBeforeDrop(*this);
    QWidget* box = GetHandle();
    const QPoint topLeft = box->mapToGlobal(QPoint(0, 0));
    const ui::TRect r{topLeft.x(), topLeft.y(), topLeft.x() + box->width(), topLeft.y() + box->height()};
    // QRect's right and bottom are inclusive; adding 1 makes them exclusive like TRect. A
    // 1920-wide screen at 0 has right() 1919 and is passed as 1920.
    const QRect d = QGuiApplication::primaryScreen()->availableGeometry();
    const ui::TRect place = PlaceDropDown(r, {d.left(), d.top(), d.right() + 1, d.bottom() + 1},
                                          tree.GetWidth(), tree.GetHeight());
    tree.SetBoundsRect(place);
    tree.SetVisible(true);
    tree.SetFocus();
}

bool TTreeCombobox::Choose()
{
    TTreeview& tree = GetTree();
    if (tree.HasCheckBoxes()) {
        SetText(GetCheckedCodes());
        return true;
    }
    QTreeWidgetItem* item = tree.GetSelection();
    // The root item, or no selection at all, is never chosen; OnCanChoose can still veto an item
    // that passed the LeafOnly test.
    if (!item || item == RootItem) return false;
    bool allow = !(LeafOnly && tree.HasChildren(item));
    if (OnCanChoose) OnCanChoose(*this, allow);
    if (!allow) return false;
    std::string text = ui::ToUtf8(item->text(0));
    if (OnFormatText) OnFormatText(*this, text);
    SetText(text);
    if (OnChosen) OnChosen(*this);
    return true;
}

std::string TTreeCombobox::GetCheckedCodes()
{
    TTreeview& tree = GetTree();
    std::string codes;
    std::set<std::string> seen;
    for (QTreeWidgetItemIterator it(&tree.Tree()); *it; ++it) {
        if (*it == RootItem || !tree.IsItemChecked(*it)) continue;
        const std::string code = CodeOfItemText(ui::ToUtf8((*it)->text(0)));
        // With AllowDuplicates off, ticked items with codes 01, 02, 01 give "01,02"; with it on
        // they give "01,02,01".
        if (!AllowDuplicates && !seen.insert(code).second) continue;
        codes += (codes.empty() ? "" : ",") + code;
    }
    return codes;
}

bool TTreeCombobox::TreeKey(int key)
{
    TTreeview& tree = GetTree();
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (Choose())
            ShowTree(false);
        else if (LeafOnly)
            tree.ExpandItem(tree.GetSelection());
        return false;
    case Qt::Key_Escape: {
        ShowTree(false);
        bool allow = true;
        if (OnKeyDown) OnKeyDown(key, allow);  // the editor's own filter decides what Escape does
        return false;
    }
    default: return true;
    }
}

void TTreeCombobox::FocusLeft(QWidget* focused)
{
    // A null focused widget, as when the focus leaves the application, counts as foreign and hides
    // the tree.
    if (!m_tree || !m_tree->IsVisible()) return;
    QWidget* box = GetHandle();
    QWidget* tree = m_tree->GetHandle();
    const bool ours = focused && (focused == box || box->isAncestorOf(focused) || focused == tree ||
                                  tree->isAncestorOf(focused));
    if (!ours) m_tree->SetVisible(false);
}

bool TTreeCombobox::CanDropDown(bool show)
{
    if (IsSearching()) return true;  // the search results drop as a list
    if (show)
        ShowTree(!GetTree().IsVisible());
    else if (m_tree)
        ShowTree(false);
    return false;
}

bool TTreeCombobox::AcceptCode(const std::string& code)
{
    // Without a code table or without LeafOnly every code is accepted.
    return !(Code && LeafOnly) || Code->IsLeafCode(code);
}

bool TTreeCombobox::KeyDown(QKeyEvent& event)
{
    if (!IsSearching() && (event.key() == Qt::Key_Up || event.key() == Qt::Key_Down)) {
        // The item whose text begins with the box's text is selected before the tree toggles;
        // returning false keeps the arrow key from the base box.
        GetTree().SelectByPrefix(GetText());
        ShowTree(!GetTree().IsVisible());
        return false;
    }
    return TMyCombobox::KeyDown(event);
}

bool TTreeCombobox::WindowEvent(QEvent& event)
{
    if (event.type() == QEvent::Hide && m_tree) m_tree->SetVisible(false);
    // QApplication::focusWidget is the widget that receives the focus, or null.
    if (event.type() == QEvent::FocusOut) FocusLeft(QApplication::focusWidget());
    return TMyCombobox::WindowEvent(event);
}

}  // namespace qs::winkit
