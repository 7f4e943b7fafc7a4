/*
 * Wraps a QPushButton and a single-selection QListWidget as TWindow handles. Each constructor
 * calls CreateHandle, and Button() and List() static_cast GetHandle() to the type that CreateWnd
 * builds, so the handle must be that widget. Button clicks go through Click to OnClick, and
 * exceptions go to HandleException. OnDrawItem, when set, replaces the button's painting through a
 * QtCanvas.
 */
#include "winkit/ui/ButtonList.h"

#include "platform/ui/qt/QtCanvas.h"
#include "platform/ui/qt/QtText.h"

#include <QListWidget>
#include <QPainter>
#include <QPushButton>

namespace qs::winkit {

namespace {

// A button whose owner may draw its face.
class OwnerDrawnButton : public QPushButton {
public:
    OwnerDrawnButton(TRpButton& owner, QWidget* parent) : QPushButton(parent), m_owner(owner) {}

protected:
    void paintEvent(QPaintEvent* event) override
    {
        if (!m_owner.OnDrawItem) {
            QPushButton::paintEvent(event);
            return;
        }
        QPainter painter(this);
        ui::QtCanvas canvas(painter);
        // The normal button face is not drawn first, so the handler must paint the whole client
        // rect, which starts at 0,0.
        m_owner.OnDrawItem(m_owner, canvas, ui::TRect{0, 0, width(), height()});
    }

private:
    TRpButton& m_owner;
};

}  // namespace

TRpButton::TRpButton(QWidget* parent) { CreateHandle(parent); }

QWidget* TRpButton::CreateWnd(QWidget* parent)
{
    auto* button = new OwnerDrawnButton(*this, parent);
    // The button is the connection's context, so the connection ends with the widget; the catch
    // keeps an exception from OnClick out of Qt's signal dispatch.
    QObject::connect(button, &QPushButton::clicked, button, [this] {
        try {
            Click();
        } catch (const std::exception& e) {
            HandleException(e);
        }
    });
    return button;
}

QPushButton& TRpButton::Button() const { return *static_cast<QPushButton*>(GetHandle()); }

void TRpButton::Click()
{
    if (OnClick) OnClick(*this);
}

void TRpButton::SetBitmap(const QPixmap& bitmap)
{
    Button().setIcon(QIcon(bitmap));
    // Setting the icon size to the bitmap's size keeps it from being scaled to the style's default
    // icon size.
    Button().setIconSize(bitmap.size());
}

TRpListBox::TRpListBox(QWidget* parent) { CreateHandle(parent); }

QWidget* TRpListBox::CreateWnd(QWidget* parent)
{
    auto* list = new QListWidget(parent);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    return list;
}

QListWidget& TRpListBox::List() const { return *static_cast<QListWidget*>(GetHandle()); }

int TRpListBox::GetItemData(int index) const
{
    const QListWidgetItem* item = List().item(index);
    // Items never given data also read as 0, because an invalid QVariant converts to 0.
    return item ? item->data(Qt::UserRole).toInt() : 0;
}

void TRpListBox::SetItemData(int index, int data)
{
    if (QListWidgetItem* item = List().item(index)) item->setData(Qt::UserRole, data);
}

int TRpListBox::GetItemIndex() const { return List().currentRow(); }

int ListBoxAddString(TRpListBox& box, const std::string& text)
{
    box.List().addItem(ui::ToQString(text));
    // addItem appends at the end, so count() - 1 is the new item's row.
    return box.List().count() - 1;
}

}  // namespace qs::winkit
