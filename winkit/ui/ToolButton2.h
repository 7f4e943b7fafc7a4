// A tool-bar button that opens a tree under itself (above it near the screen's bottom): the owner fills
// the tree and learns of a double-clicked item through OnTreeSelect, which may keep the tree open.
// Enter, Escape or leaving the tree close it; the button then pops up.
#pragma once

#include "winkit/ui/Treeview.h"

#include <QToolButton>

#include <functional>
#include <memory>

class QToolBar;
class QTreeWidgetItem;

namespace qs::winkit {

class TToolButton2 : public QToolButton {
public:
    explicit TToolButton2(QWidget* parent = nullptr);
    ~TToolButton2() override;

    // The drop-down window and its tree.
    QWidget* DropForm() const { return m_dropForm.get(); }
    TTreeview& Tree() const { return *m_tree; }
    bool DropVisible() const { return m_dropVisible; }
    // Moves the drop-down to (x, y) on the screen, keeping its size, and shows or hides it.
    void ShowDrop(int x, int y, bool visible);
    // Opens the drop-down under the button, or closes it when it is open.
    void ToggleDrop();

    std::function<void(TToolButton2& sender, QTreeWidgetItem* item, bool& allow)> OnTreeSelect;
    void SetOnTreeSelect(std::function<void(TToolButton2& sender, QTreeWidgetItem* item, bool& allow)> event)
    {
        OnTreeSelect = std::move(event);
    }

    // Puts the button at the end of a tool bar.
    void AttachToToolBar(QToolBar& toolBar);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void CloseDrop();

    std::unique_ptr<QWidget> m_dropForm;
    std::unique_ptr<TTreeview> m_tree;  // its widget lies on the drop-down
    bool m_dropVisible = false;
};

}  // namespace qs::winkit
