/*
 * Implements the kit's combo box, date picker and record navigator over Qt widgets. TMyCombobox
 * keeps the accepted index in m_itemIndex and sets m_reverting around each change it makes itself,
 * so the currentIndexChanged handler reacts only to the user, whose choices OnSelect may refuse.
 * With OnSearch and an edit field, each typed edit runs Search: the items are set aside, the
 * results replace them and the list reopens; choosing a result or closing the list brings the
 * items back. TDatePick converts eight-digit texts to and from a QDateTimeEdit. TNavigator creates
 * its eight buttons on first layout and lays them out from a bit mask, waiting for the bar to show
 * if it is hidden.
 */
#include "winkit/ui/Controls.h"

#include "lib/RtlText.h"
#include "platform/ui/qt/QtText.h"
#include "winkit/KitRules.h"
#include "winkit/Texts.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QEvent>
#include <QLineEdit>
#include <QStyle>

#include <algorithm>

namespace qs::winkit {

// ---- combo box ----

// The combo box widget: opening and closing the list go through the box first.
class TMyCombobox::Widget : public QComboBox {
public:
    Widget(TMyCombobox& owner, QWidget* parent) : QComboBox(parent), m_owner(owner) {}
    // CanDropDown can stop the list from opening; with AutoDropWidth the list is first made at
    // least as wide as the widest item measured in AddItem.
    void showPopup() override
    {
        if (!m_owner.CanDropDown(true)) return;
        if (m_owner.AutoDropWidth) m_owner.SetDroppedWidth(m_owner.m_maxItemWidth);
        QComboBox::showPopup();
    }
    // Closing can be refused too; CloseUp runs only after Qt has hidden the list, so a search list
    // can get its earlier items back.
    void hidePopup() override
    {
        if (!m_owner.CanDropDown(false)) return;
        QComboBox::hidePopup();
        m_owner.CloseUp();
    }

private:
    TMyCombobox& m_owner;
};

TMyCombobox::TMyCombobox(QWidget* parent, bool listOnly) : m_listOnly(listOnly) { CreateHandle(parent); }

QWidget* TMyCombobox::CreateWnd(QWidget* parent)
{
    auto* combo = new Widget(*this, parent);
    // A list-only box is not editable, so it has no line edit, the textEdited hook below is never
    // connected, and HasSearch is false for it.
    combo->setEditable(!m_listOnly);
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->setMaxVisibleItems(MaxDropItems);
    if (!m_listOnly) combo->setCompleter(nullptr);  // the box completes nothing on its own
    if (parent) combo->setFont(parent->font());
    QObject::connect(combo, &QComboBox::currentIndexChanged, combo, [this](int index) {
        // Changes made by the box itself, and a repeat of the accepted index, reach neither
        // OnSelect nor the search.
        if (m_reverting || index == m_itemIndex) return;
        // While results are shown, the picked row is a search result rather than a list item;
        // ChooseResult maps it back onto the real items.
        if (m_searching) {
            ChooseResult(index);
            return;
        }
        bool allow = true;
        if (OnSelect) OnSelect(*this, index, allow);
        if (allow) {
            m_itemIndex = index;
            return;
        }
        // Example: accepted index 2, the user picks 5, OnSelect sets allow false:
        // setCurrentIndex(2) fires this handler again, which returns at once because m_reverting
        // is set.
        m_reverting = true;  // a refused choice puts the accepted one back
        Combo().setCurrentIndex(m_itemIndex);
        m_reverting = false;
    });
    if (QLineEdit* edit = combo->lineEdit()) {
        // textEdited comes only from typing, not from setEditText, so the box's own writes start
        // no search; errors are handled inside the slot instead of leaving it.
        QObject::connect(edit, &QLineEdit::textEdited, combo, [this] {
            if (!HasSearch()) return;
            try {
                Search();
            } catch (const std::exception& e) {
                HandleException(e);
            }
        });
    }
    return combo;
}

QComboBox& TMyCombobox::Combo() const { return *static_cast<QComboBox*>(GetHandle()); }

void TMyCombobox::AddItem(const std::string& text)
{
    // If Qt moves the current index when an item is added, it is set back to the accepted one
    // without asking OnSelect.
    m_reverting = true;
    Combo().addItem(ui::ToQString(text));
    if (Combo().currentIndex() != m_itemIndex) Combo().setCurrentIndex(m_itemIndex);
    m_reverting = false;
    // An empty text or a single space does not widen the dropped list.
    if (AutoDropWidth && text > " ") m_maxItemWidth = std::max(m_maxItemWidth, TextWidth(text));
}

void TMyCombobox::SetItems(const std::vector<std::string>& items)
{
    // Clear sets the accepted index to -1, so after SetItems nothing is selected until
    // SetItemIndex is called.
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

void TMyCombobox::DeleteItem(int index)
{
    m_reverting = true;
    Combo().removeItem(index);
    // Qt may move the current index when an item is removed; the accepted index follows it without
    // OnSelect.
    m_itemIndex = Combo().currentIndex();
    m_reverting = false;
}

int TMyCombobox::GetCount() const { return Combo().count(); }

std::string TMyCombobox::GetItemText(int index) const
{
    return index >= 0 && index < GetCount() ? ui::ToUtf8(Combo().itemText(index)) : std::string();
}

void TMyCombobox::SetItemIndex(int index)
{
    // Selection in code bypasses OnSelect; m_itemIndex is read back from Qt so it holds what Qt
    // actually selected.
    m_reverting = true;
    Combo().setCurrentIndex(index);
    m_itemIndex = Combo().currentIndex();
    m_reverting = false;
}

std::string TMyCombobox::GetText() const { return ui::ToUtf8(Combo().currentText()); }

void TMyCombobox::SetText(const std::string& text)
{
    // A box that is not editable cannot show free text: the text selects the item equal to it, or
    // none when findText gives -1.
    if (!Combo().isEditable()) {
        SetItemIndex(Combo().findText(ui::ToQString(text)));
        return;
    }
    // Compared before the write, because setEditText changes GetText; only a real change starts a
    // search.
    const bool changed = text != GetText();
    Combo().setEditText(ui::ToQString(text));
    if (changed && m_searchOnSetText && HasSearch()) Search();
}

bool TMyCombobox::IsDroppedDown() const { return Combo().view()->isVisible(); }

void TMyCombobox::ShowDropDown(bool show)
{
    if (show)
        Combo().showPopup();
    else
        Combo().hidePopup();
}

void TMyCombobox::SetDroppedWidth(int pixels) { Combo().view()->setMinimumWidth(pixels); }

int TMyCombobox::TextWidth(const std::string& text) const
{
    return Combo().fontMetrics().horizontalAdvance(ui::ToQString(text));
}

bool TMyCombobox::AcceptCode(const std::string&) { return true; }

void TMyCombobox::SelectItemText(const std::string& text)
{
    m_reverting = true;
    // MatchStartsWith without MatchCaseSensitive picks the first item that begins with text,
    // ignoring case; no match gives -1.
    Combo().setCurrentIndex(Combo().findText(ui::ToQString(text), Qt::MatchStartsWith));
    m_itemIndex = Combo().currentIndex();
    m_reverting = false;
}

bool TMyCombobox::CanDropDown(bool) { return true; }

void TMyCombobox::Search()
{
    m_searchText = GetText();
    m_searchMap.Clear();
    bool shown = false;
    try {
        // OnSearch gets the trimmed text, while m_searchText keeps the text as typed, which is
        // what the edit field gets back after a failure. Blank text leaves the map empty.
        if (!m_searchText.empty())
            OnSearch(lib::Trim(m_searchText), m_searchMap,
                     [this](const std::string& code) { return AcceptCode(code); });
        ShowResults();
        shown = true;
        ReopenList();
    } catch (...) {
        if (!shown) PutEditText(m_searchText);
        throw;
    }
}

void TMyCombobox::ShowResults()
{
    // Items are saved only on the first search of a run, so later searches do not save earlier
    // results in their place.
    if (!m_searching) {
        m_savedItems.clear();
        for (int i = 0; i < GetCount(); ++i) m_savedItems.push_back(GetItemText(i));
        m_searching = true;
    }
    // Clearing the list would clear the edit field too: the user's text and caret stay as typed.
    QLineEdit* edit = Combo().lineEdit();
    const QString typed = edit->text();
    const int caret = edit->cursorPosition();
    Clear();
    m_reverting = true;
    // Each row is the name alone when the value is empty, else name, a space and value;
    // ChooseResult later takes the row's text.
    for (int i = 0; i < m_searchMap.Count(); ++i) {
        const std::string& value = m_searchMap.GetValue(i);
        Combo().addItem(
            ui::ToQString(value.empty() ? m_searchMap.GetName(i) : m_searchMap.GetName(i) + " " + value));
    }
    // No row is current, so the handler sees a choice only when the user picks a row.
    Combo().setCurrentIndex(-1);
    m_reverting = false;
    edit->setText(typed);
    edit->setCursorPosition(caret);
}

// Hiding and showing again fits the popup to the new rows; m_inDropDown stops CloseUp from
// restoring the items during this hide, and the typed text and caret are put back afterwards.
void TMyCombobox::ReopenList()
{
    QLineEdit* edit = Combo().lineEdit();
    const QString typed = edit->text();
    const int caret = edit->cursorPosition();
    m_inDropDown = true;
    if (IsDroppedDown()) Combo().hidePopup();
    Combo().showPopup();
    m_inDropDown = false;
    edit->setText(typed);
    edit->setCursorPosition(caret);
}

void TMyCombobox::RestoreItems()
{
    // Cleared first so a queued CloseUp that runs later finds nothing left to restore.
    m_searching = false;
    QLineEdit* edit = Combo().lineEdit();
    const QString typed = edit->text();
    Clear();
    m_reverting = true;
    for (const std::string& item : m_savedItems) Combo().addItem(ui::ToQString(item));
    Combo().setCurrentIndex(-1);
    m_reverting = false;
    m_savedItems.clear();
    edit->setText(typed);
}

void TMyCombobox::ChooseResult(int index)
{
    std::string chosen = GetItemText(index);
    // With no row (index -1) the typed text stands for the choice.
    if (chosen.empty()) chosen = GetText();
    RestoreItems();
    // The items are back at this point, so the choice selects the first saved item beginning with
    // the chosen text, without OnSelect.
    SelectItemText(chosen);
    PutEditText(chosen);
}

void TMyCombobox::PutEditText(const std::string& text)
{
    m_searchOnSetText = false;
    Combo().setEditText(ui::ToQString(text));
    // The caret goes to the end of the written text.
    Combo().lineEdit()->setCursorPosition(static_cast<int>(Combo().lineEdit()->text().size()));
    m_searchOnSetText = true;
}

void TMyCombobox::CloseUp()
{
    // Nothing happens outside a search or during ReopenList's own hide.
    if (!m_searching || m_inDropDown) return;
    // Qt closes the list before it reports the item clicked in it: the earlier items come back once that
    // report had its turn, unless choosing the result brought them back already.
    QMetaObject::invokeMethod(
        GetHandle(),
        [this] {
            // Checked again when the queued call runs, since ChooseResult may have restored the
            // items already.
            if (m_searching) RestoreItems();
        },
        Qt::QueuedConnection);
}

// ---- date picker ----

TDatePick::TDatePick(QWidget* parent) : TDatePick(parent, false) {}

TDatePick::TDatePick(QWidget* parent, bool timeKind) : m_timeKind(timeKind) { CreateHandle(parent); }

QWidget* TDatePick::CreateWnd(QWidget* parent)
{
    // Starts at the current date and time.
    auto* picker = new QDateTimeEdit(QDateTime::currentDateTime(), parent);
    if (m_timeKind) {
        // A time picker gets no calendar popup.
        picker->setDisplayFormat(QStringLiteral("H:mm:ss"));
        return picker;
    }
    picker->setCalendarPopup(true);
    picker->setDisplayFormat(QStringLiteral("yyyy年M月d日"));
    return picker;
}

QDateTimeEdit& TDatePick::Picker() const { return *static_cast<QDateTimeEdit*>(GetHandle()); }

std::string TDatePick::GetDateText() const
{
    const QDate d = Picker().date();
    // With an empty separator the parts join to eight digits: year 2024, month 3, day 5 give
    // "20240305".
    return JoinDateParts(d.year(), d.month(), d.day(), "");
}

void TDatePick::SetDateText(const std::string& text)
{
    const QDate today = QDate::currentDate();
    // Today's parts are the defaults that DecodeDateText overwrites with what it can read.
    int year = today.year(), month = today.month(), day = today.day();
    DecodeDateText(text, year, month, day);
    const QDate date(year, month, day);
    // An impossible date, such as month 2 day 30, leaves the picker unchanged.
    if (!date.isValid()) return;
    // The time part stays (Qt may clamp it while it moves the date of a time picker).
    const QTime time = Picker().time();
    Picker().setDate(date);
    Picker().setTime(time);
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
    // Width 0 until Layout sizes the bar to its buttons.
    bar->resize(0, kNavButtonHeight);
    return bar;
}

void TNavigator::SetVisibleButtons(std::uint32_t buttons)
{
    // The same mask lays out nothing again.
    if (buttons == m_visible) return;
    m_visible = buttons;
    if (IsVisible())
        Layout();
    else
        m_pending = true;  // laid out when the bar shows
}

bool TNavigator::WindowEvent(QEvent& event)
{
    // Only the first Show after a change lays out; returning false lets the event go on.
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
    // One rectangle per button; a rectangle of zero width hides that button.
    const std::vector<ui::TRect> places = NavigatorLayout(m_visible);
    int width = 0;
    for (int i = 0; i < 8; ++i) {
        QPushButton*& button = m_buttons[static_cast<std::size_t>(i)];
        // A button is created on the first layout only; later layouts just move, show or hide it.
        if (!button) {
            button = new QPushButton(GetHandle());  // owned by the bar
            button->setIcon(GetHandle()->style()->standardIcon(kIcons[i]));
            button->setToolTip(ui::ToQString(kNavigatorHints[i]));
            button->setFocusPolicy(Qt::NoFocus);
            // i is captured by value, so each button reports its own index.
            QObject::connect(button, &QPushButton::clicked, button, [this, i] {
                if (OnClick) OnClick(*this, i);
            });
        }
        const ui::TRect& r = places[static_cast<std::size_t>(i)];
        button->setVisible(r.Width() > 0);
        if (r.Width() > 0) {
            button->setGeometry(r.Left, r.Top, r.Width(), r.Height());
            // After the loop, width is the right edge of the last shown button in index order.
            width = r.Right;
        }
    }
    // The bar's width is set to end at that button.
    SetBounds(-1, -1, width, -1);
}

}  // namespace qs::winkit
