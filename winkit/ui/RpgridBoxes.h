// The embedded boxes of a record grid's column. The report model keeps one box per data cell, but a grid
// shows one cell per row: every row needs buttons of its own. So the grid asks the box registry for a new
// box of the column cell's class for each row; a check box class of the model gets a window here that
// draws its buttons, clicks them and tells the grid the new value.
#pragma once

#include "winkit/CheckBoxes.h"
#include "winkit/ui/FormatedBox.h"

#include <memory>

namespace qs::api {
class TDataCell;
}

namespace qs::winkit {

// A new box for one grid cell of the column cell: from the first registered class that accepts the cell,
// bound to it; none when no class accepts it or the class refuses it (for example a missing code group).
TBoxRef NewColumnBox(api::TDataCell& cell);

// The window over a check box of the model.
class TGridCheckBox : public TFormatedBox {
public:
    TGridCheckBox(std::unique_ptr<api::IFormatedBox> model, TCellCheckBox& check);

    TCellCheckBox& Check() { return m_check; }
    // The value shown: the model's buttons follow it.
    void SetText(const std::string& text) override;
    // The buttons laid out into rect in the box's font; a selected box in the highlight colours, one that
    // cannot be edited with grey captions.
    void DrawContent(ui::ICanvas& canvas, const ui::TRect& rect, float xRate, float yRate, int state) override;
    // A click at a point of the window: the button there toggles and OnChange hears the new value. False
    // when no button is there or the box cannot be edited.
    bool ClickAt(ui::TPoint point);

protected:
    bool WindowEvent(QEvent& event) override;

private:
    // The buttons laid out over the window as it is now.
    void LayoutToWindow();

    std::unique_ptr<api::IFormatedBox> m_model;
    TCellCheckBox& m_check;
};

}  // namespace qs::winkit
