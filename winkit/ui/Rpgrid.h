// The record grid window: the grid of winkit/RecordGrid.h drawn on a widget of its own, with the in-place
// editor over the current cell and optional embedded boxes per column. It has no header row and no scroll
// bars: the page scrolls by records, and it holds as many records as the window shows rows.
#pragma once

#include "winkit/RecordGrid.h"
#include "winkit/ui/Editor.h"
#include "winkit/ui/FormatedBox.h"
#include "winkit/ui/Window.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QPainter;
class QRect;

namespace qs::winkit {

class TMyDBGrid : public TWindow, public TRecordGrid {
public:
    // A child of parent, or a window of its own without one.
    explicit TMyDBGrid(QWidget* parent);
    ~TMyDBGrid() override;

    // The in-place editor, made on first use.
    TEditor& Editor();
    // The embedded box of a cell (nullptr for none); the boxes of a row are made when the row is first asked
    // for, one per column.
    IFormatedBox* GetColumnBox(int row, int col);
    // Places every box over its cell, hiding those of hidden columns and rows beyond the page.
    void LayoutColumnBoxes();
    // Posts the current row once the present event is done.
    void PostRowLater();

protected:
    QWidget* CreateWnd(QWidget* parent) override;
    void Resize() override;
    // What is drawn over the cells in the toolkit's own look (the drop button); nothing here.
    virtual void PaintOver(QPainter& painter);

    virtual std::unique_ptr<TEditor> CreateEditor();
    // The box of a column's cells; none here.
    virtual TBoxRef CreateColumnBox(int col);
    // Every box's change comes here: the value is stored in its cell and posted at once.
    virtual void BoxValueChanged(IFormatedBox& box, std::string& value, bool& flag);
    void PlaceColumnBox(IFormatedBox& box, int row, int col);

    void InvalidateArea(const ui::TRect& rect, bool erase) override;
    void InvalidateAll(bool erase) override;
    void UpdateNow() override;
    void TakeFocus() override;
    int GridClientHeight() override;
    void ShowEditor(const ui::TRect& rect, const std::string& text) override;
    std::string EditorText() override;
    void SetEditorText(const std::string& text) override;
    void HideEditor() override;
    void FocusEditor() override;
    void ClickEditor(ui::TPoint point) override;

private:
    class GridWidget;
    // Runs a piece of event handling; what it raises is shown as the kit shows exceptions.
    void Guarded(const std::function<void()>& work);

    std::unique_ptr<TEditor> m_editor;
    std::vector<std::vector<TBoxRef>> m_columnBoxes;
};

// A raised drop button with its arrow at rect of widget (sheets and grids show it in the current cell).
void DrawDropButton(QPainter& painter, QWidget& widget, const QRect& rect);

}  // namespace qs::winkit
