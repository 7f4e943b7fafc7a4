// The base of every kit window: an object that owns one widget and sees every event of it before the
// widget does, in a fixed order that the kit's controls rely on:
//   1. a key press first passes the key filter (KeyDown and OnKeyDown), which may swallow it;
//   2. the widget's own processing (an exception inside it is swallowed);
//   3. the class's handler (WindowEvent), which descendants override for the events they care about;
//   4. the events of the object (OnSetFocus, OnMouseDown, OnMouseUp), and the late defaults: a context
//      menu that the object did not show goes on to the parent.
// An exception raised by a handler or event is shown by HandleException and never leaves the event.
#pragma once

#include "platform/ui/Canvas.h"

#include <QFont>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QEvent;
class QKeyEvent;

namespace qs::winkit {

class TWindow;

using TNotifyEvent = std::function<void(TWindow& sender)>;
using TKillFocusEvent = std::function<void(TWindow& sender, QWidget* focused)>;
// The key filter: key is the Qt key code; clearing allow keeps the key from the control.
using TKeyFilter = std::function<void(int key, bool& allow)>;
// keys: the mouse buttons and modifiers (Qt flags); x, y in the window's client coordinates.
using TMouseEvent = std::function<void(TWindow& sender, int keys, int x, int y)>;

class TWindow {
public:
    TWindow();
    virtual ~TWindow();
    TWindow(const TWindow&) = delete;
    TWindow& operator=(const TWindow&) = delete;

    // Makes the window (the most derived CreateWnd decides what it is). A second call re-creates it and
    // carries font, bounds and visibility over.
    void CreateHandle(QWidget* parent);
    QWidget* GetHandle() const { return m_handle; }
    bool HasHandle() const { return m_handle != nullptr; }

    virtual void SetText(const std::string& text);
    virtual std::string GetText() const;
    virtual void SetVisible(bool visible);
    bool IsVisible() const;
    void SetEnabled(bool enabled);
    void SetFocus();

    ui::TRect GetBoundsRect() const;  // in the parent's client coordinates
    void SetBoundsRect(const ui::TRect& rect);
    // -1 keeps the present value of that coordinate.
    void SetBounds(int left, int top, int width, int height);
    int GetLeft() const;
    int GetTop() const;
    int GetWidth() const;
    int GetHeight() const;
    int ClientWidth() const;
    int ClientHeight() const;
    QWidget* GetParentHandle() const;
    void SetParentHandle(QWidget* parent);
    void Invalidate();
    void Repaint();
    virtual void SetFontHandle(const QFont& font);

    TKillFocusEvent OnKillFocus;
    TNotifyEvent OnDblClick;
    TKeyFilter OnKeyDown;
    TNotifyEvent OnResize;
    TNotifyEvent OnSetFocus;
    TMouseEvent OnMouseDown;
    TMouseEvent OnMouseUp;

    // Shows the exception's text (see ShowExceptionBox).
    virtual void HandleException(const std::exception& e);

protected:
    // The widget of this window; the base makes a plain one.
    virtual QWidget* CreateWnd(QWidget* parent);
    // The key filter; false swallows the key.
    virtual bool KeyDown(QKeyEvent& event);
    virtual void Resize();
    // True when the object showed a menu itself (the parent then sees nothing).
    virtual bool ContextMenu(int x, int y);
    virtual void DblClick();
    // The class's handler of one event, after the widget's own processing. True when it handled it.
    virtual bool WindowEvent(QEvent& event);
    // Lets the widget process the event; an exception inside it is swallowed.
    void CallDefault(QEvent& event);
    virtual void DestroyHandle();

private:
    class Router;
    bool Route(QEvent& event);

    QPointer<QWidget> m_handle;
    std::unique_ptr<Router> m_router;
    bool m_inDefault = false;
};

// Disables every visible and enabled top-level window other than except (around modal work of its own) and
// returns them; EnableThreadWindows enables those of them that still exist.
std::vector<QPointer<QWidget>> DisableThreadWindows(QWidget* except);
void EnableThreadWindows(const std::vector<QPointer<QWidget>>& windows);

}  // namespace qs::winkit
