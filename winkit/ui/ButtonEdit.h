// A one-line edit with a button at its right edge (at its left for right-to-left text): the text keeps
// clear of the button, the mouse cursor is an arrow over it, and a press on it is tracked while the mouse
// button is held, the button showing pressed exactly while the mouse is over it. Descendants draw the
// button and say what a press and a click do. The pick-up edit and the grids' in-place editors build on it.
#pragma once

#include <QLineEdit>

namespace qs::winkit {

class TButtonEdit : public QLineEdit {
public:
    explicit TButtonEdit(QWidget* parent = nullptr);

    // As wide as a vertical scroll bar, as high as the client area; empty without a button.
    QRect ButtonRect() const;
    bool ButtonShownPressed() const { return m_pressed; }
    bool IsTracking() const { return m_tracking; }
    // The text area left of the button; called again whenever the button comes or goes.
    void UpdateButton();

protected:
    virtual bool HasButton() const { return true; }
    // Whether the button may show pressed (a read-only pick-up edit does not).
    virtual bool CanPress() const { return true; }
    // Whether a double click on the button presses it again (else it is ignored).
    virtual bool PressOnDoubleClick() const { return true; }
    virtual void PaintButton(QPainter& painter, const QRect& rect, bool pressed) = 0;
    // The left button went down on the button (tracking starts after it).
    virtual void ButtonDown() {}
    // The mouse moved while tracking (global position).
    virtual void TrackMove(const QPoint&) {}
    // The left button was released while tracking; clicked: over the button shown pressed.
    virtual void TrackEnd(const QPoint& globalPos, bool clicked) = 0;

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void SetPressed(bool pressed);

    bool m_tracking = false;
    bool m_pressed = false;
};

// The first line of a text: the part before the first line break.
QString FirstLine(const QString& text);

}  // namespace qs::winkit
