/*
 * Drives the one balloon: a frameless top-level label made at construction, filled and placed by
 * ShowHint and hidden by HideHint. ShowHint remembers the id, point and text shown, so a repeat
 * near the same point is skipped and HideHint from another caller leaves the balloon alone. A
 * timer started on each show, or a click, hides it through WindowEvent.
 */
#include "winkit/ui/HintWindow.h"

#include "platform/base/App.h"
#include "platform/ui/qt/QtText.h"
#include "winkit/KitRules.h"
#include "winkit/ui/FormatedBox.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTimerEvent>

#include <cstdlib>

namespace qs::winkit {

// The window is made at once, without a parent, so Label is valid from the first call.
THintWindow::THintWindow() { CreateHandle(nullptr); }

QWidget* THintWindow::CreateWnd(QWidget* parent)
{
    auto* label = new QLabel(parent, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    label->setAttribute(Qt::WA_ShowWithoutActivating);
    label->setWordWrap(true);
    label->setMargin(4);
    label->setFrameShape(QFrame::Box);
    label->setAutoFillBackground(true);
    // The label starts with the default font and text colour; later changes go through SetFont and
    // SetTextColor.
    label->setFont(QFontOf(m_font));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, m_textColor);
    palette.setColor(QPalette::Window, BackColor);
    label->setPalette(palette);
    return label;
}

void THintWindow::SetFont(const lib::TFont& font)
{
    if (font == m_font) return;
    m_font = font;
    Label().setFont(QFontOf(m_font));
}

void THintWindow::SetTextColor(const QColor& color)
{
    if (color == m_textColor) return;
    m_textColor = color;
    QPalette palette = Label().palette();
    palette.setColor(QPalette::WindowText, color);
    Label().setPalette(palette);
}

QLabel& THintWindow::Label() const { return *static_cast<QLabel*>(GetHandle()); }

void THintWindow::ShowHint(int x, int y, int id, const std::string& text)
{
    // A text whose first byte sorts below a space is skipped as well as an empty one.
    if (text.empty() || text < " ") return;
    // Both coordinates must be within one pixel: moving from 100 to 101 keeps the balloon, 102
    // shows it again.
    if (IsVisible() && std::abs(x - m_lastX) < 2 && std::abs(y - m_lastY) < 2 && text == m_lastText &&
        id == m_hintId)
        return;
    HideHint(m_hintId);
    m_hintId = id;
    m_lastX = x;
    m_lastY = y;
    m_lastText = text;

    QLabel& label = Label();
    QPalette palette = label.palette();  // the background colour is taken up by each new balloon
    palette.setColor(QPalette::Window, BackColor);
    label.setPalette(palette);
    // CR LF becomes LF so that splitting on LF measures each line once.
    const QString shown = ui::ToQString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    label.setText(shown);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const QFontMetrics metrics(label.font());
    std::vector<int> widths;
    for (const QString& line : shown.split(QLatin1Char('\n')))
        widths.push_back(metrics.horizontalAdvance(line));
    // The widest allowed line from TipWidth, plus the margin on each side and two more pixels,
    // caps the wrapping width before adjustSize.
    label.setMaximumWidth(TipWidth(widths, screen.width()) + 2 * label.margin() + 2);
    label.adjustSize();
    const ui::TPoint at = KeepOnScreen({x, y}, label.width(), label.height(), screen.width(), screen.height());
    label.move(at.X, at.Y);
    label.show();
    label.raise();
    m_timer.stop();
    // A zero or negative AutoHideMs, or NoAutoHide, leaves the balloon up until a click or
    // HideHint.
    if (AutoHideMs > 0 && !NoAutoHide) m_timer.start(AutoHideMs, &label);
}

void THintWindow::HideHint(int id)
{
    if (id != m_hintId && id != 0) return;
    m_timer.stop();
    if (HasHandle()) GetHandle()->hide();
}

bool THintWindow::WindowEvent(QEvent& event)
{
    const QEvent::Type type = event.type();
    // Only this balloon's own timer hides it; other timer events fall through.
    if ((type == QEvent::Timer && static_cast<QTimerEvent&>(event).timerId() == m_timer.timerId()) ||
        type == QEvent::MouseButtonPress) {
        HideHint(m_hintId);
        return true;
    }
    return false;
}

void THintWindow::AddTool(QWidget& window, const std::string& text)
{
    // Uses Qt's own tooltip, not this balloon.
    window.setToolTip(ui::ToQString(text));
}

THintWindow& GetHintWindow() { return App::Instance().GetOrCreate<THintWindow>(); }

}  // namespace qs::winkit
