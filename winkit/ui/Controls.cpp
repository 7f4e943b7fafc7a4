#include "winkit/ui/Controls.h"

#include "platform/ui/qt/QtText.h"
#include "winkit/KitRules.h"
#include "winkit/Texts.h"

#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QStyle>

namespace qs::winkit {

// ---- combo box ----

TMyCombobox::TMyCombobox(QWidget* parent, bool listOnly) : m_listOnly(listOnly) { CreateHandle(parent); }

QWidget* TMyCombobox::CreateWnd(QWidget* parent)
{
    auto* combo = new QComboBox(parent);
    combo->setEditable(!m_listOnly);
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->setMaxVisibleItems(MaxDropItems);
    if (parent) combo->setFont(parent->font());
    QObject::connect(combo, &QComboBox::currentIndexChanged, combo, [this](int index) {
        if (m_reverting || index == m_itemIndex) return;
        bool allow = true;
        if (OnSelect) OnSelect(*this, index, allow);
        if (allow) {
            m_itemIndex = index;
            return;
        }
        m_reverting = true;  // a refused choice puts the accepted one back
        Combo().setCurrentIndex(m_itemIndex);
        m_reverting = false;
    });
    return combo;
}

QComboBox& TMyCombobox::Combo() const { return *static_cast<QComboBox*>(GetHandle()); }

void TMyCombobox::AddItem(const std::string& text)
{
    m_reverting = true;
    Combo().addItem(ui::ToQString(text));
    if (Combo().currentIndex() != m_itemIndex) Combo().setCurrentIndex(m_itemIndex);
    m_reverting = false;
}

void TMyCombobox::SetItems(const std::vector<std::string>& items)
{
    Clear();
    for (const std::string& item : items) AddItem(item);
}

void TMyCombobox::Clear()
{
    m_reverting = true;
    Combo().clear();
    m_itemIndex = -1;
    m_reverting = false;
}

int TMyCombobox::GetCount() const { return Combo().count(); }

std::string TMyCombobox::GetItemText(int index) const
{
    return index >= 0 && index < GetCount() ? ui::ToUtf8(Combo().itemText(index)) : std::string();
}

void TMyCombobox::SetItemIndex(int index)
{
    m_reverting = true;
    Combo().setCurrentIndex(index);
    m_itemIndex = Combo().currentIndex();
    m_reverting = false;
}

std::string TMyCombobox::GetText() const { return ui::ToUtf8(Combo().currentText()); }

void TMyCombobox::SetText(const std::string& text)
{
    if (Combo().isEditable())
        Combo().setEditText(ui::ToQString(text));
    else
        SetItemIndex(Combo().findText(ui::ToQString(text)));
}

// ---- date picker ----

TDatePick::TDatePick(QWidget* parent) { CreateHandle(parent); }

QWidget* TDatePick::CreateWnd(QWidget* parent)
{
    auto* picker = new QDateEdit(QDate::currentDate(), parent);
    picker->setCalendarPopup(true);
    picker->setDisplayFormat(QStringLiteral("yyyy年M月d日"));
    return picker;
}

QDateEdit& TDatePick::Picker() const { return *static_cast<QDateEdit*>(GetHandle()); }

std::string TDatePick::GetDateText() const
{
    const QDate d = Picker().date();
    return JoinDateParts(d.year(), d.month(), d.day(), "");
}

void TDatePick::SetDateText(const std::string& text)
{
    const QDate today = QDate::currentDate();
    int year = today.year(), month = today.month(), day = today.day();
    DecodeDateText(text, year, month, day);
    const QDate date(year, month, day);
    if (date.isValid()) Picker().setDate(date);
}

// ---- navigator ----

TNavigator::TNavigator(QWidget* parent)
{
    CreateHandle(parent);
    GetHandle()->show();
}

QWidget* TNavigator::CreateWnd(QWidget* parent)
{
    auto* bar = new QWidget(parent);
    bar->resize(0, kNavButtonHeight);
    return bar;
}

void TNavigator::SetVisibleButtons(std::uint32_t buttons)
{
    if (buttons == m_visible) return;
    m_visible = buttons;
    if (IsVisible())
        Layout();
    else
        m_pending = true;  // laid out when the bar shows
}

bool TNavigator::WindowEvent(QEvent& event)
{
    if (event.type() == QEvent::Show && m_pending) {
        m_pending = false;
        Layout();
    }
    return false;
}

void TNavigator::Layout()
{
    static const QStyle::StandardPixmap kIcons[8] = {
        QStyle::SP_MediaSkipBackward,      QStyle::SP_ArrowUp,         QStyle::SP_ArrowDown,
        QStyle::SP_MediaSkipForward,       QStyle::SP_FileIcon,        QStyle::SP_TrashIcon,
        QStyle::SP_FileDialogDetailedView, QStyle::SP_DialogSaveButton};
    const std::vector<ui::TRect> places = NavigatorLayout(m_visible);
    int width = 0;
    for (int i = 0; i < 8; ++i) {
        QPushButton*& button = m_buttons[static_cast<std::size_t>(i)];
        if (!button) {
            button = new QPushButton(GetHandle());  // owned by the bar
            button->setIcon(GetHandle()->style()->standardIcon(kIcons[i]));
            button->setToolTip(ui::ToQString(kNavigatorHints[i]));
            button->setFocusPolicy(Qt::NoFocus);
            QObject::connect(button, &QPushButton::clicked, button, [this, i] {
                if (OnClick) OnClick(*this, i);
            });
        }
        const ui::TRect& r = places[static_cast<std::size_t>(i)];
        button->setVisible(r.Width() > 0);
        if (r.Width() > 0) {
            button->setGeometry(r.Left, r.Top, r.Width(), r.Height());
            width = r.Right;
        }
    }
    SetBounds(-1, -1, width, -1);
}

}  // namespace qs::winkit
