// A push button with a click event and, when OnDrawItem is set, a face drawn by its owner; and a plain
// list box whose items carry a number each.
#pragma once

#include "platform/ui/Canvas.h"
#include "winkit/ui/Window.h"

#include <QPixmap>

#include <functional>
#include <string>

class QListWidget;
class QPushButton;

namespace qs::winkit {

class TRpButton : public TWindow {
public:
    explicit TRpButton(QWidget* parent);

    TNotifyEvent OnClick;
    // Draws the whole face of the button in place of its usual look (rect: the button's client area).
    std::function<void(TRpButton& sender, ui::ICanvas& canvas, const ui::TRect& rect)> OnDrawItem;

    QPushButton& Button() const;
    void Click();
    void SetBitmap(const QPixmap& bitmap);

protected:
    QWidget* CreateWnd(QWidget* parent) override;
};

class TRpListBox : public TWindow {
public:
    explicit TRpListBox(QWidget* parent);

    QListWidget& List() const;
    int GetItemData(int index) const;  // 0 out of range
    void SetItemData(int index, int data);
    int GetItemIndex() const;  // -1 when none is selected

protected:
    QWidget* CreateWnd(QWidget* parent) override;
};

// Appends an item; its index.
int ListBoxAddString(TRpListBox& box, const std::string& text);

}  // namespace qs::winkit
