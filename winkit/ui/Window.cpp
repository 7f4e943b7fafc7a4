/*
 * Gives each kit window one widget and a Router event filter on it. Route takes the listed event
 * types before the widget: it applies the key filter and the context-menu hook, re-sends the event
 * to the widget through CallDefault with m_inDefault set so the Router lets it pass, and then runs
 * WindowEvent and the object's events. Route always reports the event as handled, so the widget
 * never processes it twice. The geometry helpers work in exclusive-edge TRects, and
 * DisableThreadWindows and EnableThreadWindows pair up around modal work.
 */
#include "winkit/ui/Window.h"

#include "platform/base/Error.h"
#include "platform/ui/qt/QtText.h"
#include "winkit/Dialogs.h"
#include "winkit/Texts.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>

namespace qs::winkit {

class TWindow::Router : public QObject {
public:
    explicit Router(TWindow& owner) : m_owner(owner) {}
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Events of other objects pass untouched, and so does the re-sent copy while CallDefault
        // runs.
        if (watched != m_owner.m_handle.data() || m_owner.m_inDefault) return false;
        return m_owner.Route(*event);
    }

private:
    TWindow& m_owner;
};

TWindow::TWindow() : m_router(std::make_unique<Router>(*this)) {}

TWindow::~TWindow()
{
    // Descendants' DestroyHandle has already run in their destructors where they need it; the base
    // only lets go of the widget.
    TWindow::DestroyHandle();
}

void TWindow::CreateHandle(QWidget* parent)
{
    QFont font;
    ui::TRect bounds;
    bool visible = false;
    // The old widget's font, bounds and visibility are read before it is destroyed, so they can be
    // applied to the new one.
    const bool existed = HasHandle();
    if (existed) {
        font = m_handle->font();
        bounds = GetBoundsRect();
        visible = IsVisible();
        DestroyHandle();
    }
    m_handle = CreateWnd(parent);
    // A CreateWnd that returns null makes CreateHandle throw, with m_handle left null.
    if (!m_handle) throw Exception(kCannotCreateWindow);
    m_handle->installEventFilter(m_router.get());
    if (existed) {
        SetFontHandle(font);
        SetBoundsRect(bounds);
        SetVisible(visible);
    }
}

QWidget* TWindow::CreateWnd(QWidget* parent)
{
    auto* widget = new QWidget(parent);  // owned by this object (DestroyHandle), whatever its parent
    // The default size is 100 by 100.
    widget->resize(100, 100);
    return widget;
}

void TWindow::DestroyHandle()
{
    if (!m_handle) return;
    // The filter comes off first, so the events sent while the widget is deleted do not run
    // through Route.
    m_handle->removeEventFilter(m_router.get());
    delete m_handle.data();
    m_handle = nullptr;
}

void TWindow::CallDefault(QEvent& event)
{
    m_inDefault = true;
    try {
        // sendEvent is synchronous, so m_inDefault is cleared only after the widget has finished
        // with the event; the catch makes sure it is cleared.
        QApplication::sendEvent(m_handle, &event);
    } catch (...) {  // the control's own processing must not end the program
    }
    m_inDefault = false;
}

bool TWindow::Route(QEvent& event)
{
    const QEvent::Type type = event.type();
    // The events the kit's windows take part in; every other one goes its usual way.
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::FocusIn:
    case QEvent::FocusOut:
    case QEvent::Resize:
    case QEvent::Paint:
    case QEvent::Timer:
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::MouseMove:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick: break;
    default: return false;
    }

    // The widget may be deleted during its own processing; alive then turns null and Route stops
    // before touching it.
    QPointer<QWidget> alive = m_handle;
    try {
        // A swallowed key is reported as handled, so the widget never sees it.
        if (type == QEvent::KeyPress && !KeyDown(static_cast<QKeyEvent&>(event))) return true;
        if (type == QEvent::ContextMenu) {
            auto& menu = static_cast<QContextMenuEvent&>(event);
            if (ContextMenu(menu.globalPos().x(), menu.globalPos().y())) {
                event.accept();
                return true;
            }
        }
        CallDefault(event);
        if (!alive) return true;
        // WindowEvent's result is not used here; every event still goes on to the object's events.
        WindowEvent(event);
        switch (type) {
        case QEvent::FocusIn:
            if (OnSetFocus) OnSetFocus(*this);
            break;
        case QEvent::FocusOut:
            // During focus-out, focusWidget is the widget that receives the focus, or null when
            // none does.
            if (OnKillFocus) OnKillFocus(*this, QApplication::focusWidget());
            break;
        case QEvent::Resize: Resize(); break;
        case QEvent::MouseButtonDblClick:
            if (static_cast<QMouseEvent&>(event).button() == Qt::LeftButton) DblClick();
            break;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease: {
            auto& mouse = static_cast<QMouseEvent&>(event);
            const TMouseEvent& handler = type == QEvent::MouseButtonPress ? OnMouseDown : OnMouseUp;
            // Only the left button raises OnMouseDown or OnMouseUp; keys combines the button and
            // modifier flags, and x and y are the widget-local position truncated to ints.
            if (mouse.button() == Qt::LeftButton && handler)
                handler(*this, static_cast<int>(mouse.buttons() | mouse.modifiers()),
                        static_cast<int>(mouse.position().x()), static_cast<int>(mouse.position().y()));
            break;
        }
        default: break;
        }
    } catch (const std::exception& e) {
        HandleException(e);
    } catch (...) {  // nothing may leave the event loop
    }
    // Delivered: the widget must not see it again. A context menu or key that neither the object nor
    // the widget took (left ignored) still goes on to the parent.
    return true;
}

bool TWindow::KeyDown(QKeyEvent& event)
{
    bool allow = true;
    if (OnKeyDown) {
        try {
            // A filter that throws leaves allow as it was at the throw.
            OnKeyDown(event.key(), allow);
        } catch (const std::exception& e) {
            HandleException(e);
        }
    }
    return allow;
}

void TWindow::Resize()
{
    if (OnResize) OnResize(*this);
}

bool TWindow::ContextMenu(int, int) { return false; }

void TWindow::DblClick()
{
    if (OnDblClick) OnDblClick(*this);
}

bool TWindow::WindowEvent(QEvent&) { return false; }

void TWindow::HandleException(const std::exception& e) { ShowExceptionBox(e); }

void TWindow::SetText(const std::string& text)
{
    if (m_handle) m_handle->setWindowTitle(ui::ToQString(text));
}

std::string TWindow::GetText() const
{
    return m_handle ? ui::ToUtf8(m_handle->windowTitle()) : std::string();
}

void TWindow::SetVisible(bool visible)
{
    if (m_handle) m_handle->setVisible(visible);
}

bool TWindow::IsVisible() const { return m_handle && m_handle->isVisible(); }

void TWindow::SetEnabled(bool enabled)
{
    if (m_handle) m_handle->setEnabled(enabled);
}

void TWindow::SetFocus()
{
    if (m_handle) m_handle->setFocus(Qt::OtherFocusReason);
}

ui::TRect TWindow::GetBoundsRect() const
{
    if (!m_handle) return {};
    const QRect r = m_handle->geometry();
    // Right and bottom are exclusive: a 100 by 50 widget at (10, 20) gives {10, 20, 110, 70}.
    return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

void TWindow::SetBoundsRect(const ui::TRect& rect)
{
    if (m_handle) m_handle->setGeometry(rect.Left, rect.Top, rect.Width(), rect.Height());
}

void TWindow::SetBounds(int left, int top, int width, int height)
{
    if (!m_handle) return;
    const QRect r = m_handle->geometry();
    // SetBounds(-1, -1, 200, -1) changes only the width, so -1 itself can never be set as a
    // coordinate.
    m_handle->setGeometry(left == -1 ? r.left() : left, top == -1 ? r.top() : top,
                          width == -1 ? r.width() : width, height == -1 ? r.height() : height);
}

int TWindow::GetLeft() const { return GetBoundsRect().Left; }
int TWindow::GetTop() const { return GetBoundsRect().Top; }
int TWindow::GetWidth() const { return GetBoundsRect().Width(); }
int TWindow::GetHeight() const { return GetBoundsRect().Height(); }
// contentsRect excludes the widget's contents margins.
int TWindow::ClientWidth() const { return m_handle ? m_handle->contentsRect().width() : 0; }
int TWindow::ClientHeight() const { return m_handle ? m_handle->contentsRect().height() : 0; }

QWidget* TWindow::GetParentHandle() const { return m_handle ? m_handle->parentWidget() : nullptr; }

void TWindow::SetParentHandle(QWidget* parent)
{
    if (!m_handle || m_handle->parentWidget() == parent) return;
    const Qt::WindowFlags flags = m_handle->windowFlags();
    // Moving under a parent drops the Window flag so the widget is embedded in that parent; the
    // same parent changes nothing.
    m_handle->setParent(parent, parent ? (flags & ~Qt::Window) : flags);
}

void TWindow::Invalidate()
{
    // update schedules a paint, whereas repaint in Repaint paints at once.
    if (m_handle) m_handle->update();
}

void TWindow::Repaint()
{
    if (m_handle) m_handle->repaint();
}

void TWindow::SetFontHandle(const QFont& font)
{
    if (m_handle) m_handle->setFont(font);
}

std::vector<QPointer<QWidget>> DisableThreadWindows(QWidget* except)
{
    std::vector<QPointer<QWidget>> disabled;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        // Hidden and already disabled windows are skipped, so EnableThreadWindows never enables a
        // window that was disabled before.
        if (window == except || !window->isVisible() || !window->isEnabled()) continue;
        window->setEnabled(false);
        disabled.emplace_back(window);
    }
    return disabled;
}

void EnableThreadWindows(const std::vector<QPointer<QWidget>>& windows)
{
    for (const QPointer<QWidget>& window : windows)
        if (window) window->setEnabled(true);
}

}  // namespace qs::winkit
