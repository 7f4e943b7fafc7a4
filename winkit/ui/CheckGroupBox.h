// The window of a check-box or radio-button box while the user edits a cell through it: it paints the
// box, clicks the button under the mouse, and moves the focus mark with the keys (leaving the box at its
// edges through OnNavigate). A box that cannot be edited passes the clicks on to the sheet, and its keys
// to the window below it.
#pragma once

#include "winkit/CheckBoxes.h"

#include <QWidget>

#include <functional>
#include <string>

namespace qs::winkit {

class TCheckGroupBox : public QWidget {
public:
    TCheckGroupBox(TCellCheckBox& box, QWidget* parent = nullptr);

    // False: clicks go to OnForward and nothing toggles.
    std::function<bool()> OnCanEdit;
    // The key left the box: "left", "up", "right", "down", or "" after the last button (Enter).
    std::function<void(const std::string& direction)> OnNavigate;
    // A click the box does not take, in the parent's coordinates.
    std::function<void(QPoint at)> OnForward;
    // A button clicked (mouse or Space); unset: the box's own ButtonClicked. The owner wraps the change
    // (permission check, undo, recalculation).
    std::function<void(int index)> OnClick;

    // The background of an editable box (a refused one is drawn grey).
    void SetColor(ui::TColor color);

    TCellCheckBox& Box() { return m_box; }
    // Lays the buttons out into the window at its font (done on every resize).
    void Relayout();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    bool CanEdit() const { return !OnCanEdit || OnCanEdit(); }
    void Click(int index);

    TCellCheckBox& m_box;
    int m_pressed = -1;
    ui::TColor m_color = ui::clWhite;
};

}  // namespace qs::winkit
