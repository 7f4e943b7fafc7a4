/*
 * Thin adapters from rectangle, text, flag and scroll calls onto Qt widgets. Every placement reads
 * and writes a window's frame rectangle in its parent's coordinates, using a top-level widget's
 * frame geometry and a child's plain geometry, and converts between Qt's rectangles and (left,
 * top, right, bottom) ones. Text access picks the property by the widget's concrete type. Flag
 * changes re-show the windows they hide. The tree and dialog helpers build items and button rows
 * that their parent widget, view or layout takes over.
 */
#include "lib/ui/WindowHelpers.h"

#include "platform/encoding/Gbk.h"
#include "platform/ui/qt/QtText.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QBoxLayout>
#include <QComboBox>
#include <QDialog>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTextEdit>
#include <QTreeWidget>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace qs::lib {

namespace {

qs::ui::TRect ToTRect(const QRect& r)
{
    // Right and bottom are left plus width and top plus height, one past QRect's own inclusive
    // right() and bottom(); a 10-wide rect at x 5 gives Left 5 and Right 15.
    return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

// The frame's place in the parent's coordinates (the screen's for a top-level window).
QRect FrameRect(const QWidget& wnd) { return wnd.isWindow() ? wnd.frameGeometry() : wnd.geometry(); }

// Moves and sizes the window so that its frame covers rect.
void PlaceFrame(QWidget& wnd, const QRect& rect)
{
    const QRect frame = FrameRect(wnd);
    // This is the frame's excess over the client size, which turns a frame-sized request into the
    // client size that resize expects; move then places the frame's top-left.
    const QSize extra = frame.size() - wnd.size();
    wnd.resize(rect.width() - extra.width(), rect.height() - extra.height());
    wnd.move(rect.topLeft());
}

}  // namespace

qs::ui::TRect ClientRectToScreen(const QWidget& wnd, const qs::ui::TRect& rect)
{
    // Both corners are mapped separately, so the result is the same rectangle in global screen
    // coordinates however deeply the widget is nested.
    const QPoint a = wnd.mapToGlobal(QPoint(rect.Left, rect.Top));
    const QPoint b = wnd.mapToGlobal(QPoint(rect.Right, rect.Bottom));
    return {a.x(), a.y(), b.x(), b.y()};
}

void GetWindowRectInParent(const QWidget& wnd, qs::ui::TRect& rect) { rect = ToTRect(FrameRect(wnd)); }

int GetWindowMetric(const QWidget& wnd, char ch)
{
    const QRect frame = FrameRect(wnd);
    // Values come from the frame, so a top-level window's height includes its title bar, unlike
    // ClientHeightOf.
    switch (ch) {
    case 'h': return frame.height();
    case 'w': return frame.width();
    case 'x': return frame.left();
    case 'y': return frame.top();
    default: return 0;
    }
}

// Client size only: width() and height() leave out the frame that GetWindowMetric counts.
int ClientWidthOf(const QWidget& wnd) { return wnd.width(); }

int ClientHeightOf(const QWidget& wnd) { return wnd.height(); }

void SetWindowRect(QWidget& wnd, const qs::ui::TRect& rect)
{
    PlaceFrame(wnd, QRect(rect.Left, rect.Top, rect.Width(), rect.Height()));
}

void SetWindowBounds(QWidget& wnd, int left, int top, int width, int height)
{
    // Each -1 is replaced from the present frame, so SetWindowBounds(w, 10, -1, -1, -1) moves the
    // left to 10 and keeps the top, width and height.
    const QRect frame = FrameRect(wnd);
    PlaceFrame(wnd, QRect(left == -1 ? frame.left() : left, top == -1 ? frame.top() : top,
                          width == -1 ? frame.width() : width, height == -1 ? frame.height() : height));
}

// Unlike SetWindowRect, this sizes the client area directly and leaves the height and the frame
// alone.
void SetClientWidth(QWidget& wnd, int width) { wnd.resize(width, wnd.height()); }

void CenterWindowInRect(QWidget& wnd, const qs::ui::TRect& rect, int mode)
{
    const QRect frame = FrameRect(wnd);
    // The centre of the rectangle minus half the frame: for Left 0, Right 1000 and a 200-wide
    // frame, x is (0 + 1000 - 200) / 2 = 400.
    const int centredX = (rect.Left + rect.Right - frame.width()) / 2;
    const int centredY = (rect.Top + rect.Bottom - frame.height()) / 2;
    switch (mode) {
    case 0: wnd.move(centredX, centredY); break;
    case 1: wnd.move(centredX, frame.top() - rect.Top); break;
    case 2: wnd.move(frame.left() - rect.Left, centredY); break;
    default: wnd.move(0, 0); break;
    }
}

void CenterWindow(QWidget& wnd, const QWidget* relativeTo, int mode)
{
    QRect area;
    // A top-level relativeTo gives its frame, and a child gives its client area mapped to screen
    // coordinates. With no relativeTo and no primary screen, the area stays an empty QRect, which
    // ToTRect turns into (0, 0, 0, 0).
    if (relativeTo)
        area = relativeTo->isWindow() ? relativeTo->frameGeometry()
                                      : QRect(relativeTo->mapToGlobal(QPoint(0, 0)), relativeTo->size());
    else if (const QScreen* screen = QGuiApplication::primaryScreen())
        area = screen->geometry();
    CenterWindowInRect(wnd, ToTRect(area), mode);
}

void SetWindowTopMost(QWidget& wnd, bool topMost)
{
    // Nothing happens when the flag already matches, since setting it would re-create and hide the
    // window.
    if (wnd.windowFlags().testFlag(Qt::WindowStaysOnTopHint) == topMost) return;
    // Visibility and frame are captured before the flag change, because the change hides the
    // window and can lose its place.
    const bool visible = wnd.isVisible();
    const QRect frame = FrameRect(wnd);
    const bool wasShowingWithoutActivating = wnd.testAttribute(Qt::WA_ShowWithoutActivating);
    // Changing the flag re-creates the window: show it again where it was, without activating it.
    wnd.setWindowFlag(Qt::WindowStaysOnTopHint, topMost);
    wnd.move(frame.topLeft());
    if (visible) {
        // The attribute is set only for this one show and then restored, so later shows activate
        // the window as they did before.
        wnd.setAttribute(Qt::WA_ShowWithoutActivating, true);
        wnd.show();
        wnd.setAttribute(Qt::WA_ShowWithoutActivating, wasShowingWithoutActivating);
    }
}

void EditSetCaret(QLineEdit& edit, int pos)
{
    edit.deselect();
    edit.setCursorPosition(pos);
}

int EditGetSelStart(const QLineEdit& edit)
{
    // With nothing selected, selectionStart() reports -1, so the caret stands in as the start.
    return edit.hasSelectedText() ? edit.selectionStart() : edit.cursorPosition();
}

int EditGetSelLength(const QLineEdit& edit) { return edit.hasSelectedText() ? edit.selectionLength() : 0; }

std::string EditGetSelText(const QLineEdit& edit) { return edit.selectedText().toStdString(); }

// insert replaces the current selection, or inserts at the caret when nothing is selected.
void EditReplaceSel(QLineEdit& edit, const std::string& text) { edit.insert(QString::fromStdString(text)); }

void EditExtendSel(QLineEdit& edit, int count)
{
    const int start = EditGetSelStart(edit);
    // The end is clamped to the start, so shrinking past it leaves an empty selection: start 2,
    // length 3 and count -5 give end max(2, 0) = 2 and length 0.
    const int end = std::max(start, start + EditGetSelLength(edit) + count);
    edit.setSelection(start, end - start);
}

namespace {

}  // namespace

std::string GetWindowTextStr(const QWidget& wnd)
{
    // Types are tried in order and the first match wins; QAbstractButton covers push, check, radio
    // and tool buttons, and a widget of none of these types falls back to its window title.
    if (auto* edit = qobject_cast<const QLineEdit*>(&wnd)) return edit->text().toStdString();
    if (auto* label = qobject_cast<const QLabel*>(&wnd)) return label->text().toStdString();
    if (auto* button = qobject_cast<const QAbstractButton*>(&wnd)) return button->text().toStdString();
    if (auto* combo = qobject_cast<const QComboBox*>(&wnd)) return combo->currentText().toStdString();
    if (auto* text = qobject_cast<const QTextEdit*>(&wnd)) return text->toPlainText().toStdString();
    if (auto* plain = qobject_cast<const QPlainTextEdit*>(&wnd)) return plain->toPlainText().toStdString();
    return wnd.windowTitle().toStdString();
}

void SetWindowTextStr(QWidget& wnd, const std::string& text)
{
    // The order is the same as in GetWindowTextStr, so a text written here reads back from the
    // same property; for a combo box only the current text is set.
    if (auto* edit = qobject_cast<QLineEdit*>(&wnd))
        edit->setText(Q(text));
    else if (auto* label = qobject_cast<QLabel*>(&wnd))
        label->setText(Q(text));
    else if (auto* button = qobject_cast<QAbstractButton*>(&wnd))
        button->setText(Q(text));
    else if (auto* combo = qobject_cast<QComboBox*>(&wnd))
        combo->setCurrentText(Q(text));
    else if (auto* textEdit = qobject_cast<QTextEdit*>(&wnd))
        textEdit->setPlainText(Q(text));
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(&wnd))
        plain->setPlainText(Q(text));
    else
        wnd.setWindowTitle(Q(text));
}

std::string GetDlgItemTextStr(const QWidget& dlg, const std::string& itemName, int maxLen)
{
    // findChild searches all descendants, not only direct children, and takes the first widget
    // with that object name.
    const QWidget* item = dlg.findChild<QWidget*>(Q(itemName));
    if (!item) return {};
    // The limit counts QString units; a negative maxLen is clamped to 0 and yields an empty
    // string.
    return QString::fromStdString(GetWindowTextStr(*item)).left(std::max(maxLen, 0)).toStdString();
}

std::string GetWindowClassStr(const QWidget& wnd)
{
    // className() gives the most derived class the meta-object system knows, such as QLineEdit.
    return QString::fromLatin1(wnd.metaObject()->className()).left(64).toStdString();
}

bool HasWindowStyle(const QWidget& wnd, Qt::WindowFlags flags)
{
    // Every bit must be present, so an empty flags argument always reports true.
    return (wnd.windowFlags() & flags) == flags;
}

namespace {

void SetWindowFlagsKeepingShown(QWidget& wnd, Qt::WindowFlags flags)
{
    // Unchanged flags return early, since setWindowFlags would hide the window even with nothing
    // to change.
    if (flags == wnd.windowFlags()) return;
    const bool shown = wnd.isVisible();
    wnd.setWindowFlags(flags);  // hides the window
    if (shown) wnd.show();
}

}  // namespace

void AddWindowStyle(QWidget& wnd, Qt::WindowFlags flags)
{
    SetWindowFlagsKeepingShown(wnd, wnd.windowFlags() | flags);
}

void RemoveWindowStyle(QWidget& wnd, Qt::WindowFlags flags)
{
    SetWindowFlagsKeepingShown(wnd, wnd.windowFlags() & ~flags);
}

void GetScrollInfoOf(const QAbstractScrollArea& wnd, char bar, TScrollInfo& info)
{
    // Any letter other than V or v picks the horizontal bar.
    const QScrollBar* b = bar == 'V' || bar == 'v' ? wnd.verticalScrollBar() : wnd.horizontalScrollBar();
    info = {b->minimum(), b->maximum(), b->pageStep(), b->value()};
}

int GetScrollPosOf(const QAbstractScrollArea& wnd, char bar)
{
    TScrollInfo info;
    GetScrollInfoOf(wnd, bar, info);
    return info.Pos;
}

void EnableDlgItems(QWidget& dlg, bool enabled, const std::vector<std::string>& itemNames)
{
    for (const std::string& name : itemNames)
        if (QWidget* item = dlg.findChild<QWidget*>(Q(name))) item->setEnabled(enabled);
}

void ShowDlgItems(QWidget& dlg, bool visible, const std::vector<std::string>& itemNames)
{
    for (const std::string& name : itemNames)
        if (QWidget* item = dlg.findChild<QWidget*>(Q(name))) item->setVisible(visible);
}

void FocusWindow(QWidget* wnd)
{
    if (wnd) wnd->setFocus(Qt::OtherFocusReason);
}

void FocusWindowOfControl(QWidget* wnd, QWidget* control)
{
    if (!wnd) return;
    // The control's top-level window is activated before the focus call, so the focus lands in the
    // active window; a null wnd skips the activation too.
    if (control) control->window()->activateWindow();
    FocusWindow(wnd);
}

qs::ui::TRect MmRectToPixels(const qs::ui::TRect& rectMm)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    // With no primary screen, the millimetre values come back unchanged.
    if (!screen) return rectMm;
    const QSizeF mm = screen->physicalSize();
    const QSize px = screen->size();
    // A screen that reports zero physical size gives a factor of 0, so every coordinate becomes 0;
    // for 1920 pixels across 480 mm, perMmX is 4 and a Left of 10 mm becomes 40.
    const double perMmX = mm.width() > 0 ? px.width() / mm.width() : 0;
    const double perMmY = mm.height() > 0 ? px.height() / mm.height() : 0;
    auto round = [](double v) { return static_cast<std::int32_t>(std::lround(v)); };
    return {round(rectMm.Left * perMmX), round(rectMm.Top * perMmY), round(rectMm.Right * perMmX),
            round(rectMm.Bottom * perMmY)};
}

void FitComboDropWidth(QComboBox& combo)
{
    const QFontMetrics metrics(combo.font());
    int widest = 0;
    for (int i = 0; i < combo.count(); ++i)
        widest = std::max(widest, metrics.horizontalAdvance(combo.itemText(i) + QStringLiteral("    ")));
    // The list is only ever widened; when the widest item fits the box, the view's existing
    // minimum width stays.
    if (widest > combo.width()) combo.view()->setMinimumWidth(widest);
}

void EnableControls(QWidget& control, bool enabled, bool recursive)
{
    control.setEnabled(enabled);
    // Only direct children are listed, so in recursive mode each descendant is reached exactly
    // once through its own parent.
    for (QWidget* child : control.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (recursive)
            EnableControls(*child, enabled, true);
        else
            child->setEnabled(enabled);
    }
}

QTreeWidgetItem* AddTreeNode(QTreeWidget& view, QTreeWidgetItem* parent, const std::string& text,
                             int imageIndex, int selectedIndex, int stateIndex)
{
    // The width is measured in GBK bytes, not characters, so cutting to 254 bytes keeps the text
    // within the 255 limit.
    const std::string shown = enc::GbkWidth(text) > 255 ? enc::GbkCut(text, 254) : text;
    // The parent or the view owns the item from its creation on.
    QTreeWidgetItem* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(&view);
    item->setText(0, QString::fromStdString(shown));
    // No icon is set here; the three indexes are only stored under the role constants.
    item->setData(0, kImageIndexRole, imageIndex);
    item->setData(0, kSelectedIndexRole, selectedIndex);
    item->setData(0, kStateIndexRole, stateIndex);
    return item;
}

void AddTreeNodes(QTreeWidget& view, QTreeWidgetItem* parent, const std::vector<std::string>& lines,
                  int imageIndex, int selectedIndex, int stateIndex)
{
    for (const std::string& line : lines)
        AddTreeNode(view, parent, line, imageIndex, selectedIndex, stateIndex);
}

QPushButton* AddOkCancelRow(QDialog& dialog, QBoxLayout& layout, std::function<void()> onOk,
                            Qt::Orientation orientation)
{
    auto* row =
        new QBoxLayout(orientation == Qt::Horizontal ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    // A stretch before the buttons pushes them to the right of a horizontal row; in a column, the
    // stretch after them keeps them at the top.
    if (orientation == Qt::Horizontal) row->addStretch();
    // The buttons are parented to the dialog at once; the row layout passes to layout when it is
    // added below.
    auto* ok = new QPushButton(QStringLiteral("确定"), &dialog);
    ok->setObjectName(QStringLiteral("OkButton"));
    auto* cancel = new QPushButton(QStringLiteral("取消"), &dialog);
    cancel->setObjectName(QStringLiteral("CancelButton"));
    row->addWidget(ok);
    row->addWidget(cancel);
    if (orientation == Qt::Vertical) row->addStretch();
    layout.addLayout(row);
    // onOk is moved into the lambda, and with the dialog as context both connections go when the
    // dialog is destroyed; "确定" does not accept by itself, which is left to onOk.
    QObject::connect(ok, &QPushButton::clicked, &dialog, [onOk = std::move(onOk)] { onOk(); });
    QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    return ok;
}

}  // namespace qs::lib
