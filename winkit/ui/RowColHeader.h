// The header strip beside a sheet: column headers above it or row headers to its left. The owner copies
// the sheet's column widths or row heights into it and keeps its scroll position in step with the sheet.
// The user selects items by clicking and dragging (Shift extends) and resizes them by dragging the
// boundary between two items: shrinking an item to nothing hides it, dragging back re-opens hidden items
// at their last size. While a boundary is dragged the owner is told where the guide line goes, and draws
// it across the sheet as part of the sheet's own painting.
#pragma once

#include "winkit/HeaderStrip.h"
#include "winkit/ui/Window.h"

#include <QColor>
#include <QString>

#include <functional>
#include <string>

class QPainter;

namespace qs::winkit {

class TRowColHeader : public TWindow {
public:
    TRowColHeader(QWidget* parent, bool horizontal);
    ~TRowColHeader() override;

    bool IsHorizontal() const { return m_horizontal; }
    THeaderStrip& Strip() { return m_strip; }
    const THeaderStrip& Strip() const { return m_strip; }

    void SetCount(int count);
    int ItemCount() const { return m_strip.ItemCount(); }
    void SetItemSize(int index, int size);
    int GetItemSize(int index) const { return m_strip.GetItemSize(index); }
    void SetOrigin(int origin);
    int GetOrigin() const { return m_strip.Origin; }
    // The strip's offset along its axis: the sheet's scroll position negated.
    void SetScrollPos(int pos);
    int GetScrollPos() const { return m_scrollPos; }
    void SetHighlight(int start, int count);
    void SetSelection(int anchor, int end);
    void ClearSelection() { SetSelection(-1, -1); }
    int TotalSize() const { return m_strip.TotalSize(); }

    // The caption of an item; the row numbers (1, 2, ...) here.
    virtual std::string GetCaption(int index) const;

    std::string FontName = "Arial";
    int FontSize = 10;
    QColor Color;  // the background: the button face at creation
    QColor FontColor = Qt::black;
    QColor HighlightColor;  // invalid: no fill
    QColor SelectionColor;

    std::function<void(TRowColHeader& sender, bool horizontal)> OnSized;
    std::function<void(TRowColHeader& sender, bool horizontal)> OnSelChange;
    std::function<void(TRowColHeader& sender, int index)> OnItemDblClick;
    std::function<void(TRowColHeader& sender, int fromIndex, int toIndex)> OnMoved;
    std::function<void(TRowColHeader& sender, int x, int y)> OnRightClick;
    std::function<void(TRowColHeader& sender, int& step)> OnGetSizeStep;
    std::function<void(TRowColHeader& sender, const std::string& name, const std::string& value)> OnNotify;
    // The guide line of a sizing drag at a global screen coordinate along the axis; -1 removes it.
    std::function<void(TRowColHeader& sender, int globalPos)> OnGuide;

    // The mouse, in client coordinates (the strip's widget calls them; tests may too).
    void MouseDown(int x, int y, bool shift);
    void MouseMove(int x, int y, bool buttonHeld);
    void MouseUp(int x, int y);
    void DoubleClick(int x, int y);
    void RightDown(int x, int y);
    void PaintStrip(QPainter& painter, const QRect& clip);

protected:
    QWidget* CreateWnd(QWidget* parent) override;
    virtual void Sized();
    virtual void Moved(int fromIndex, int toIndex);

private:
    class StripWidget;
    int Along(int x, int y) const { return (m_horizontal ? x : y) - m_scrollPos; }
    QRect ItemRect(int index) const;
    void InvalidateItems(int first, int last);
    void Guide(int pos);

    bool m_horizontal;
    THeaderStrip m_strip;
    int m_scrollPos = 0;
    bool m_dragging = false;
    bool m_selecting = false;
    int m_sizingItem = -1;
    int m_downPos = 0;
    int m_guidePos = -1;
    int m_lastMovePos = -1;
    int m_doubleClickItem = -1;
};

}  // namespace qs::winkit
