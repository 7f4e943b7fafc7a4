// The in-place editor of the property grid and the enhanced string grid: a one-line edit that is plain,
// has an ellipsis button, or has a drop button that opens a pick list under it. The list floats over
// the other windows without taking the focus, which stays in the editor; keys typed while it is open go
// to it and search its items incrementally. The grids fill the list, and learn of the pick, the button
// and the keys that end the edit, through the callbacks.
#pragma once

#include "winkit/PickList.h"
#include "winkit/PropertyRows.h"
#include "winkit/ui/ButtonEdit.h"

#include <QElapsedTimer>
#include <QListWidget>
#include <QPointer>

#include <functional>
#include <string>
#include <vector>

namespace qs::winkit {

// Draws one item of a pick list after the list drew it (list, index, rectangle, selected).
using TDrawListItemEvent = std::function<void(QPainter& painter, int index, const QRect& rect, bool selected)>;

class TPopupListbox : public QListWidget {
public:
    explicit TPopupListbox(QWidget* editor);

    void SetItems(const std::vector<std::string>& items);
    std::vector<std::string> Items() const;
    void SetItemHeight(int height) { m_itemHeight = height; }
    int ItemHeight() const { return m_itemHeight; }
    // The items are colours drawn as swatches ("..." as the custom-colour item).
    bool ColorItems = false;
    // OnDrawItem draws the items alone (the list only fills their background); else after the list.
    bool OwnerDraw = false;
    TDrawListItemEvent OnDrawItem;
    // The height of an item (the measure event of an owner-drawn list).
    std::function<void(int index, int& height)> OnMeasureItem;

    // A key passed on by the editor: moves the selection, or adds to the incremental search.
    void Key(QKeyEvent& event);
    // The item under a point (global coordinates), -1 for none.
    int ItemAtGlobal(const QPoint& globalPos) const;
    // The widest item text with the list's frame.
    int WidestItem() const;

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    class Delegate;
    friend class TInplaceEditList;
    std::function<void()> m_onReleased;
    TIncrementalSearch m_search;
    QElapsedTimer m_clock;
    int m_itemHeight = 15;
};

class TInplaceEditList : public TButtonEdit {
public:
    explicit TInplaceEditList(QWidget* parent);
    ~TInplaceEditList() override;

    void SetEditStyle(TEditStyle style);
    TEditStyle EditStyle() const { return m_style; }

    // Items of the list and its size.
    std::function<void(std::vector<std::string>& items)> OnGetListItems;
    int DropDownCount = 5;
    int ListItemHeight = 15;
    int ListFrame = 2;
    // Whether the list grows to its widest item.
    bool ListFitsItems = true;
    // The value whose item the list selects on opening.
    std::function<std::string()> OnListValue;
    // The list closed accepting the item (index in the list, its text).
    std::function<void(int index, const std::string& item)> OnListAccept;
    // Whether an accepted item may change the cell.
    std::function<bool()> OnCanModify;
    // The ellipsis button was used (by the mouse or Ctrl+Enter).
    std::function<void()> OnButtonClick;
    // Enter (without Ctrl on an ellipsis) and Escape while no list is open.
    std::function<void()> OnEnter;
    std::function<void()> OnEscape;
    // A key that the grid may take (arrows while no list is open); true when it took it.
    std::function<bool(QKeyEvent& event)> OnGridKey;
    // A typed character; false drops it.
    std::function<bool(char32_t ch)> CharFilter;
    std::function<void()> OnDblClick;
    // The list is made (first use), before it is filled.
    std::function<void(TPopupListbox& list)> OnListCreated;

    TPopupListbox* List() const { return m_list; }
    bool ListVisible() const;
    void DropDown();
    void CloseUp(bool accept);

protected:
    bool HasButton() const override { return m_style != TEditStyle::Simple; }
    bool PressOnDoubleClick() const override { return false; }
    void PaintButton(QPainter& painter, const QRect& rect, bool pressed) override;
    void ButtonDown() override;
    void TrackMove(const QPoint& globalPos) override;
    void TrackEnd(const QPoint& globalPos, bool clicked) override;

    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    TPopupListbox& MakeList();

    TEditStyle m_style = TEditStyle::Simple;
    QPointer<TPopupListbox> m_list;
};

// A colour swatch filling rect: a one-pixel frame (white around black, else black), the colour inside.
void DrawSwatch(QPainter& painter, const QRect& rect, ui::TColor color);

}  // namespace qs::winkit
