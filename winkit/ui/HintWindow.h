// The program-wide balloon: one tool window that shows a text at a screen point (cell notes, the add-row
// hint of list tables), hides after AutoHideMs or on a click, and stays on the screen. Callers that show
// a balloon under an id hide only their own.
#pragma once

#include "lib/Records.h"
#include "winkit/ui/Window.h"

#include <QBasicTimer>
#include <QColor>

#include <string>

class QLabel;

namespace qs::winkit {

class THintWindow : public TWindow {
public:
    THintWindow();

    // Nothing for an empty text, or when the same balloon (id, text, point within a pixel) is shown.
    void ShowHint(int x, int y, int id, const std::string& text);
    // Hides the balloon when id is its id or 0.
    void HideHint(int id);
    // A hover tip for a window.
    static void AddTool(QWidget& window, const std::string& text);

    int AutoHideMs = 5000;
    bool NoAutoHide = false;
    // Taken up when the next balloon is shown.
    QColor BackColor = QColor(0xFF, 0xFF, 0xE1);

    // The font (name, size, style) and the text colour apply at once.
    void SetFont(const lib::TFont& font);
    const lib::TFont& GetFont() const { return m_font; }
    void SetTextColor(const QColor& color);
    int ShownId() const { return m_hintId; }

protected:
    QWidget* CreateWnd(QWidget* parent) override;
    bool WindowEvent(QEvent& event) override;

private:
    QLabel& Label() const;

    int m_lastX = 0;
    int m_lastY = 0;
    std::string m_lastText;
    int m_hintId = 0;
    QBasicTimer m_timer;
    lib::TFont m_font{"宋体", 10, 0, 0};
    QColor m_textColor = Qt::black;
};

// The one balloon of the program, made on first use (owned by the App).
THintWindow& GetHintWindow();

}  // namespace qs::winkit
