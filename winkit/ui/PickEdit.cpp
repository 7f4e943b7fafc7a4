/*
 * Provides a line edit, TPickEdit, with an optional floating drop-down (a flat list or a tree).
 * The drop-down opens on Down, on a click or on a printable key, and closes on Enter, on Escape,
 * on a pick, or when a 200 ms timer finds the focus gone elsewhere. Typing moves the drop-down's
 * current item to the first match. Mouse and key events of the drop-down reach the edit through
 * eventFilter, which leads to PickFromList or PickFromTree and then to Picked, which sets the text
 * and calls OnPicked. TIpEdit lays several TPickEdits side by side as one code, splits and joins
 * its text by the field lengths, forwards the fields' callbacks with 1-based field numbers, and
 * moves the focus between fields through FieldAfterTyping and FieldAfterKey.
 */
#include "winkit/ui/PickEdit.h"

#include "platform/ui/qt/QtText.h"
#include "winkit/CodeSegments.h"

#include <QApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <algorithm>

namespace qs::winkit {

namespace {

}  // namespace

// --- TPickEdit ---

TPickEdit::TPickEdit(QWidget* parent) : QLineEdit(parent)
{
    // The drop-down never takes the activation, so the field gets no focus-out while it is open.
    // This poll closes the drop-down once the focus is in neither the field nor the drop-down.
    m_timer.setInterval(200);
    QObject::connect(&m_timer, &QTimer::timeout, this, [this] { CloseWhenFocusLeft(); });
    m_timer.start();
}

TPickEdit::~TPickEdit()
{
    // Forgotten first, so that the filter takes no event of a drop-down being destroyed.
    QWidget* list = m_list;
    QWidget* tree = m_tree;
    m_list = nullptr;
    m_tree = nullptr;
    m_dropDown = nullptr;
    delete list;
    delete tree;
}

void TPickEdit::SetMaxLength(int length)
{
    // A negative length becomes 0, meaning no limit, and the widget then gets 32767.
    m_maxLength = std::max(0, length);
    setMaxLength(m_maxLength > 0 ? m_maxLength : 32767);
}

template <class T>
T* TPickEdit::MakeDropDown()
{
    // A floating window under the field that never takes the activation.
    auto* drop = new T(nullptr);
    drop->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    drop->setAttribute(Qt::WA_ShowWithoutActivating);
    drop->setFocusPolicy(Qt::NoFocus);
    // Mouse events of a scroll area arrive at its viewport and key events at the widget, so both
    // are filtered.
    drop->viewport()->installEventFilter(this);
    drop->installEventFilter(this);
    m_dropDown = drop;
    return drop;
}

QListWidget* TPickEdit::ListDropDown()
{
    // Each drop-down is made once and reused. Every call also makes it the active one, so
    // whichever of ListDropDown and TreeDropDown ran last decides what ShowDropDown shows.
    if (!m_list) {
        m_list = MakeDropDown<QListWidget>();
        // The item under the mouse is the current one, as the pointer moves over the list.
        m_list->setMouseTracking(true);
        connect(m_list, &QListWidget::itemEntered, m_list,
                [list = m_list](QListWidgetItem* item) { list->setCurrentItem(item); });
    }
    m_dropDown = m_list;
    return m_list;
}

QTreeWidget* TPickEdit::TreeDropDown()
{
    if (!m_tree) {
        m_tree = MakeDropDown<QTreeWidget>();
        m_tree->header()->hide();
    }
    m_dropDown = m_tree;
    return m_tree;
}

// False while no drop-down has been made.
bool TPickEdit::DropDownVisible() const { return m_dropDown && m_dropDown->isVisible(); }

void TPickEdit::ShowDropDown(bool show)
{
    // Does nothing without a drop-down, or when the drop-down is already in the requested state.
    if (!m_dropDown || DropDownVisible() == show) return;
    if (!show) {
        m_dropDown->hide();
        return;
    }
    // OnDropDown can refuse the opening by returning false.
    if (OnDropDown && !OnDropDown(*this, m_dropDown)) return;
    // The drop-down is placed again on every opening, so it follows a window that has moved.
    m_dropDown->setGeometry(DropDownPlace());
    m_dropDown->show();
}

QRect TPickEdit::DropDownPlace() const
{
    // Under the field; narrowed to the field, or above it, where it would cover a push button of the
    // window (the dialog's OK and Cancel stay reachable); as a last resort shortened to end above it.
    const QRect field(mapToGlobal(QPoint(0, 0)), size());
    // For a field at global (100,400) of size 120x20: below is (99,420) at 300x250, narrow is 122
    // wide at the same place, and above starts at y 150.
    const int height = 250;
    const QRect below(field.left() - 1, field.bottom() + 1, std::max(field.width() + 2, 300), height);
    std::vector<QRect> buttons;
    for (const QPushButton* button : window()->findChildren<QPushButton*>())
        if (button->isVisible()) buttons.emplace_back(button->mapToGlobal(QPoint(0, 0)), button->size());
    const auto clear = [&buttons](const QRect& r) {
        return std::none_of(buttons.begin(), buttons.end(), [&r](const QRect& b) { return b.intersects(r); });
    };
    const QScreen* screen = this->screen();
    const QRect area = screen ? screen->availableGeometry() : QRect();
    const QRect narrow(below.topLeft(), QSize(field.width() + 2, height));
    const QRect above(below.left(), field.top() - height, below.width(), height);
    if (clear(below)) return below;
    if (clear(narrow)) return narrow;
    // The above position counts only if it stays under the top of the screen's available area, or
    // when no screen is known.
    if (clear(above) && (area.isNull() || above.top() >= area.top())) return above;
    int bottom = below.bottom();
    for (const QRect& b : buttons)
        if (b.intersects(below)) bottom = std::min(bottom, b.top() - 1);
    // In the example, a button whose top is at 500 cuts the bottom to 499, giving a height of 80.
    // The height is never less than 60.
    return QRect(below.left(), below.top(), below.width(), std::max(bottom - below.top() + 1, 60));
}

void TPickEdit::CloseWhenFocusLeft()
{
    if (!DropDownVisible()) return;
    QWidget* focus = QApplication::focusWidget();
    // The drop-down also stays open while the focus is inside it.
    if (focus == this || (focus && m_dropDown->isAncestorOf(focus))) return;
    ShowDropDown(false);
}

void TPickEdit::Picked(const std::string& code)
{
    setText(Q(code));
    setCursorPosition(static_cast<int>(text().size()));
    if (OnPicked) OnPicked(*this);
}

void TPickEdit::PickFromList()
{
    ShowDropDown(false);
    QListWidgetItem* item = m_list ? m_list->currentItem() : nullptr;
    // A current item that is not selected picks nothing; Locate leaves the list that way when no
    // item matches.
    if (!item || !item->isSelected()) return;
    Picked(PickedCode(item->text().toStdString(), m_maxLength, true));
}

void TPickEdit::PickFromTree(bool byMouse)
{
    if (!m_tree) return;
    // When byMouse, a release over an empty part of the tree picks nothing.
    if (byMouse && !m_tree->itemAt(m_tree->viewport()->mapFromGlobal(QCursor::pos()))) return;
    QTreeWidgetItem* item = m_tree->currentItem();
    if (m_leafOnly && item && item->childCount() > 0) return;  // the tree stays open
    ShowDropDown(false);
    // With no current item (Locate found no match), the tree closes and the typed text stays.
    if (item) Picked(PickedCode(item->text(0).toStdString(), m_maxLength, false));
}

void TPickEdit::Locate()
{
    if (!DropDownVisible()) return;
    const QString typed = text();
    if (m_dropDown == m_list) {
        // Clearing first means that with no match nothing is selected and Enter picks nothing.
        // setCurrentRow selects the matching row again.
        m_list->clearSelection();
        for (int i = 0; i < m_list->count(); ++i) {
            if (m_list->item(i)->text().startsWith(typed, Qt::CaseInsensitive)) {
                m_list->setCurrentRow(i);
                return;
            }
        }
    } else if (m_dropDown == m_tree) {
        // The list is matched case-insensitively; the tree is matched case-sensitively, in its
        // iteration order, over items at every level.
        for (QTreeWidgetItemIterator it(m_tree); *it; ++it) {
            if ((*it)->text(0).startsWith(typed)) {
                m_tree->setCurrentItem(*it);
                m_tree->scrollToItem(*it);
                return;
            }
        }
        // A text no item begins with (a new code) leaves nothing to pick: Enter keeps what was typed.
        m_tree->setCurrentItem(nullptr);
        m_tree->clearSelection();
    }
}

void TPickEdit::keyPressEvent(QKeyEvent* event)
{
    // Read before the switch, so Down opens or moves based on the state before the key.
    const bool dropped = DropDownVisible();
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (!dropped) break;
        if (m_dropDown == m_list)
            PickFromList();
        else
            PickFromTree();
        return;
    case Qt::Key_Escape:
        if (!dropped) break;
        ShowDropDown(false);
        return;
    // Down opens a closed drop-down. When it is open, Down falls through to Up and both are sent
    // to the drop-down to move its current item.
    case Qt::Key_Down:
        if (!dropped) {
            ShowDropDown(true);
            return;
        }
        [[fallthrough]];
    case Qt::Key_Up:
        if (dropped) QApplication::sendEvent(m_dropDown, event);
        return;
    default: {
        const QString typed = event->text();
        if (!typed.isEmpty() && typed.at(0).unicode() >= 32) {
            if (KeyFilter) {
                QString next = text();
                const int start = hasSelectedText() ? selectionStart() : cursorPosition();
                // The would-be text replaces the selection, or inserts at the cursor: "AB" with
                // the cursor at 1 and "x" typed gives "AxB". KeyFilter returning false drops the
                // key.
                next.replace(start, static_cast<int>(selectedText().size()), typed);
                if (!KeyFilter(text().toStdString(), next.toStdString(), typed.toUcs4().value(0))) return;
            }
            QLineEdit::keyPressEvent(event);
            // A space is inserted but neither searches nor opens. Locate runs first so an open
            // drop-down follows the text, and again after opening because it does nothing while
            // the drop-down is hidden. The drop-down opens only if the field has the focus.
            if (typed.at(0).unicode() > 32) {
                Locate();
                if (hasFocus()) ShowDropDown(true);
                Locate();
            }
            return;
        }
    }
    }
    // Other keys, and Enter, Escape or Up with no drop-down open, go to the line edit as usual.
    QLineEdit::keyPressEvent(event);
}

void TPickEdit::mouseReleaseEvent(QMouseEvent* event)
{
    QLineEdit::mouseReleaseEvent(event);
    // Each left click toggles the drop-down, and the focus is put back on the field so that keys
    // keep coming to it.
    if (event->button() != Qt::LeftButton) return;
    ShowDropDown(!DropDownVisible());
    setFocus();
}

bool TPickEdit::eventFilter(QObject* watched, QEvent* event)
{
    const bool onList = m_list && (watched == m_list || watched == m_list->viewport());
    const bool onTree = m_tree && (watched == m_tree || watched == m_tree->viewport());
    if (!onList && !onTree) return QLineEdit::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonRelease:
        // A release on the list picks the current item, which mouse tracking keeps under the
        // pointer. The event is not consumed.
        if (onList) PickFromList();
        break;
    case QEvent::MouseButtonDblClick:
        if (onTree) {
            // The item under the pointer becomes current. The double-click is consumed either way,
            // and while m_leafOnly is set a branch picks nothing.
            QTreeWidgetItem* item = m_tree->itemAt(static_cast<QMouseEvent*>(event)->position().toPoint());
            if (item) m_tree->setCurrentItem(item);
            if (!(m_leafOnly && item && item->childCount() > 0)) PickFromTree(false);
            return true;
        }
        break;
    case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Enter inside either drop-down picks and is consumed.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            onList ? PickFromList() : PickFromTree();
            return true;
        }
        break;
    }
    default: break;
    }
    return QLineEdit::eventFilter(watched, event);
}

// --- TIpEdit ---

TIpEdit::TIpEdit(QWidget* parent) : QWidget(parent) { setFocusPolicy(Qt::StrongFocus); }

TPickEdit* TIpEdit::AddField(int maxLength, bool readOnly, TDropKind drop)
{
    // Past kMaxCodeFields no field is added and null is returned.
    if (Count() >= kMaxCodeFields) return nullptr;
    auto* field = new TPickEdit(this);
    field->SetMaxLength(maxLength);
    field->setReadOnly(readOnly);
    field->setFont(font());
    if (drop == TDropKind::List) field->ListDropDown();
    if (drop == TDropKind::Tree) field->TreeDropDown();
    // The box filters each field's keys so that Backspace and the arrows can cross from one field
    // to the next.
    field->installEventFilter(this);
    field->OnDropDown = [this](TPickEdit& f, QWidget* dropDown) {
        // With no OnDropDown handler, opening is always allowed.
        return !OnDropDown || OnDropDown(IndexOf(&f) + 1, dropDown);
    };
    field->OnPicked = [this](TPickEdit& f) {
        if (OnPicked) OnPicked(IndexOf(&f) + 1);
    };
    QObject::connect(field, &QLineEdit::textChanged, this, [this] {
        if (OnChange) OnChange();
    });
    // textEdited comes only from user edits, so SetText never moves the focus.
    QObject::connect(field, &QLineEdit::textEdited, this, [this, field] {
        const int i = IndexOf(field);
        const int next =
            FieldAfterTyping(i, static_cast<int>(field->text().size()), field->MaxLength(), Count());
        if (next != i) m_fields[next]->setFocus();
    });
    m_fields.push_back(field);
    field->show();
    Relayout();
    return field;
}

QSize TIpEdit::sizeHint() const
{
    // The hint reaches the right edge of the last field and takes the first field's hinted height.
    if (m_fields.empty()) return {1, 1};
    const QWidget* last = m_fields.back();
    return {last->x() + last->width(), m_fields.front()->sizeHint().height()};
}

QSize TIpEdit::minimumSizeHint() const { return sizeHint(); }

TPickEdit* TIpEdit::Field(int number) const
{
    return number >= 1 && number <= Count() ? m_fields[number - 1] : nullptr;
}

int TIpEdit::IndexOf(const QObject* field) const
{
    const auto it = std::find(m_fields.begin(), m_fields.end(), field);
    // -1 for any object that is not a field, which eventFilter uses to ignore it.
    return it == m_fields.end() ? -1 : static_cast<int>(it - m_fields.begin());
}

void TIpEdit::Relayout()
{
    // Each field as wide as its length in "K"s (and the edit's frame), side by side one pixel apart.
    const int cw = QFontMetrics(font()).horizontalAdvance(QLatin1Char('K'));
    int x = 0;
    for (TPickEdit* field : m_fields) {
        // With 'K' 7 px wide, fields of length 4 and 2 are 36 and 22 px wide at x 0 and 37, and
        // the box is 59 px wide. A length of 0 counts as one.
        const int w = std::max(1, field->MaxLength()) * cw + 8;
        // Before the box has a height, each field takes its own hinted height.
        field->setGeometry(x, 0, w, height() > 0 ? height() : field->sizeHint().height());
        x += w + 1;
    }
    resize(std::max(1, x - 1), height() > 0 ? height() : (m_fields.empty() ? 1 : m_fields[0]->height()));
    updateGeometry();  // a layout that holds the box makes room for every field
}

void TIpEdit::SetText(const std::string& text)
{
    std::vector<int> lengths;
    for (TPickEdit* field : m_fields) lengths.push_back(field->MaxLength());
    const std::vector<std::string> pieces = SplitIntoFields(text, lengths);
    // Only as many fields as there are pieces returned by SplitIntoFields are set.
    for (std::size_t i = 0; i < pieces.size(); ++i) m_fields[i]->setText(Q(pieces[i]));
}

std::string TIpEdit::Text() const
{
    std::string text;
    // The fields are joined with no separator.
    for (const TPickEdit* field : m_fields) text += field->text().toStdString();
    return text;
}

void TIpEdit::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    // The focus goes on to the first editable field; if every field is read-only, the box keeps
    // it.
    for (TPickEdit* field : m_fields) {
        if (!field->isReadOnly()) {
            field->setFocus();
            return;
        }
    }
}

bool TIpEdit::eventFilter(QObject* watched, QEvent* event)
{
    const int i = IndexOf(watched);
    if (i < 0 || event->type() != QEvent::KeyPress) return QWidget::eventFilter(watched, event);
    auto* field = m_fields[i];
    auto* key = static_cast<QKeyEvent*>(event);
    const int selStart = field->hasSelectedText() ? field->selectionStart() : field->cursorPosition();
    const int selEnd = field->hasSelectedText() ? field->selectionEnd() : field->cursorPosition();
    const int length = static_cast<int>(field->text().size());
    int to = -1;
    switch (key->key()) {
    case Qt::Key_Backspace:
        to = FieldAfterKey(TFieldKey::Backspace, i, selStart, selEnd, length, Count());
        break;
    case Qt::Key_Left: to = FieldAfterKey(TFieldKey::Left, i, selStart, selEnd, length, Count()); break;
    case Qt::Key_Right: to = FieldAfterKey(TFieldKey::Right, i, selStart, selEnd, length, Count()); break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
        // While the field's drop-down is open, Enter and Escape go on to the field to pick or
        // close it. Otherwise they are handed to OnDialogKey and consumed.
        if (field->DropDownVisible()) return false;
        if (OnDialogKey) OnDialogKey(key->key());
        return true;
    default:
        // Typing into a full field goes on in the next one.
        if (!key->text().isEmpty() && key->text().at(0).unicode() >= 32 && field->MaxLength() > 0 &&
            length >= field->MaxLength() && !field->hasSelectedText() && i + 1 < Count()) {
            m_fields[i + 1]->setFocus();
            return true;
        }
        return false;
    }
    if (to < 0) {
        // Backspace or Left at the start of the first field: nothing to cross to, nothing deleted.
        return key->key() != Qt::Key_Right && selStart == 0 && !field->hasSelectedText() && i == 0 &&
               key->key() == Qt::Key_Backspace;
    }
    // Crossing to another field consumes the key.
    m_fields[to]->setFocus();
    return true;
}

}  // namespace qs::winkit
