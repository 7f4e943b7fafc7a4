// Helpers over widgets that dialogs share: geometry and placement, centring, the topmost band, line-edit
// selections, focus, the drop-down width of combo boxes, enabling control trees and filling tree views.
// Rectangles are (left, top, right, bottom); a window's place is in its parent's coordinates (the
// screen's for a top-level window) and includes its frame.
#pragma once

#include "platform/ui/Canvas.h"

#include <Qt>

#include <functional>
#include <string>
#include <vector>

class QAbstractScrollArea;
class QBoxLayout;
class QComboBox;
class QDialog;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

namespace qs::lib {

// A new row at the bottom of a dialog's layout with "确定" and "取消" at its right (named "OkButton" and
// "CancelButton"), or with Qt::Vertical a column of the two at the top of its place: "取消" rejects, "确定"
// runs onOk, which accepts when the dialog's checks pass. Returns "确定" for the caller's enabling.
QPushButton* AddOkCancelRow(QDialog& dialog, QBoxLayout& layout, std::function<void()> onOk,
                            Qt::Orientation orientation = Qt::Horizontal);

qs::ui::TRect ClientRectToScreen(const QWidget& wnd, const qs::ui::TRect& rect);
void GetWindowRectInParent(const QWidget& wnd, qs::ui::TRect& rect);
// h the height, w the width, x the left, y the top; 0 for any other letter.
int GetWindowMetric(const QWidget& wnd, char ch);
int ClientWidthOf(const QWidget& wnd);
int ClientHeightOf(const QWidget& wnd);
void SetWindowRect(QWidget& wnd, const qs::ui::TRect& rect);
// -1 keeps the present left, top, width or height.
void SetWindowBounds(QWidget& wnd, int left, int top, int width, int height);
void SetClientWidth(QWidget& wnd, int width);
// Mode 0 centres in rect; 1 centres across and moves the top by the rectangle's top; 2 centres
// up and down and moves the left by the rectangle's left; any other mode moves to (0, 0).
void CenterWindowInRect(QWidget& wnd, const qs::ui::TRect& rect, int mode);
// Centred in the window relativeTo, or on the screen when it is null.
void CenterWindow(QWidget& wnd, const QWidget* relativeTo, int mode);
// Into or out of the topmost band, without moving, sizing or activating it.
void SetWindowTopMost(QWidget& wnd, bool topMost);

// Selections of a line edit, in characters; with nothing selected the start is the caret.
void EditSetCaret(QLineEdit& edit, int pos);
int EditGetSelStart(const QLineEdit& edit);
int EditGetSelLength(const QLineEdit& edit);
std::string EditGetSelText(const QLineEdit& edit);
void EditReplaceSel(QLineEdit& edit, const std::string& text);
// Moves the end of the selection by count characters.
void EditExtendSel(QLineEdit& edit, int count);

// The text a control shows: an edit's or a label's text, a button's caption, a combo box's current text, a
// text edit's plain text; any other widget's window title. Setting writes the same place.
std::string GetWindowTextStr(const QWidget& wnd);
void SetWindowTextStr(QWidget& wnd, const std::string& text);
// The text of the dialog's child of that object name, at most maxLen characters; '' when there is none.
std::string GetDlgItemTextStr(const QWidget& dlg, const std::string& itemName, int maxLen);
// The class name of the widget, at most 64 characters.
std::string GetWindowClassStr(const QWidget& wnd);
// Window flags: all of flags set / set them / clear them (a shown window is shown again after a change).
bool HasWindowStyle(const QWidget& wnd, Qt::WindowFlags flags);
void AddWindowStyle(QWidget& wnd, Qt::WindowFlags flags);
void RemoveWindowStyle(QWidget& wnd, Qt::WindowFlags flags);

// A scroll bar's range, page and position: the vertical bar for "V" or "v", the horizontal one otherwise.
struct TScrollInfo {
    int Min = 0, Max = 0, Page = 0, Pos = 0;
};
void GetScrollInfoOf(const QAbstractScrollArea& wnd, char bar, TScrollInfo& info);
int GetScrollPosOf(const QAbstractScrollArea& wnd, char bar);

// Enables or disables / shows or hides every child of the dialog of the listed object names.
void EnableDlgItems(QWidget& dlg, bool enabled, const std::vector<std::string>& itemNames);
void ShowDlgItems(QWidget& dlg, bool visible, const std::vector<std::string>& itemNames);

// Gives wnd the keyboard focus (nothing when it is null).
void FocusWindow(QWidget* wnd);
// The same; the window that holds control becomes the active one first (nothing for no control).
void FocusWindowOfControl(QWidget* wnd, QWidget* control);

// A rectangle in millimetres in screen pixels: left and right by the screen's horizontal pixels per
// millimetre, top and bottom by its vertical ones, each rounded.
qs::ui::TRect MmRectToPixels(const qs::ui::TRect& rectMm);
// Widens the drop-down list to the widest item text (with four blanks) when that is wider than the box.
void FitComboDropWidth(QComboBox& combo);
// Enables or disables the control and its child widgets; with recursive, the children's children too.
void EnableControls(QWidget& control, bool enabled, bool recursive);

// The item data roles under which tree nodes keep their image, selected-image and state indexes.
inline constexpr int kImageIndexRole = 0x0100 + 1;  // Qt::UserRole + 1
inline constexpr int kSelectedIndexRole = kImageIndexRole + 1;
inline constexpr int kStateIndexRole = kImageIndexRole + 2;

// A child node under parent (a top-level node when it is null); a text longer than 255 bytes in the
// system's code page is cut to 254.
QTreeWidgetItem* AddTreeNode(QTreeWidget& view, QTreeWidgetItem* parent, const std::string& text,
                             int imageIndex, int selectedIndex, int stateIndex);
void AddTreeNodes(QTreeWidget& view, QTreeWidgetItem* parent, const std::vector<std::string>& lines,
                  int imageIndex, int selectedIndex, int stateIndex);

}  // namespace qs::lib
