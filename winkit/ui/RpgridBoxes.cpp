/*
 * Makes the embedded boxes a record grid shows per row and runs the check box kind. NewColumnBox
 * asks the winkit seam for the data cell's box class: a kit class makes its own box, while a model
 * class is kept only when the box it creates is a TCellCheckBox, which a TGridCheckBox then wraps,
 * bound to the cell. TGridCheckBox keeps the model's buttons in step with its text and draws them
 * through the canvas helpers. On a left release it toggles the button under the mouse, stores the
 * new text and calls DoChange, which reaches the grid.
 */
#include "winkit/ui/RpgridBoxes.h"

#include "lib/CanvasUtils.h"
#include "platform/base/Seam.h"
#include "platform/ui/qt/QtCanvas.h"
#include "share/api/report/Cell.h"
#include "share/api/report/DataCell.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>

namespace qs::winkit {

namespace {

constexpr ui::TColor kHighlight = 0x8000000D;
constexpr ui::TColor kHighlightText = 0x8000000E;

}  // namespace

TBoxRef NewColumnBox(api::TDataCell& cell)
{
    const api::IFormatedBoxClass* boxClass = Seam<api::IWinkitSeam>().FindFormatedBoxClass(cell);
    if (!boxClass) return {};
    try {
        // Kit classes make the box themselves, with no parent; the grid gives it one when it first
        // places it.
        if (const auto* kitClass = dynamic_cast<const TFormatedBoxClass*>(boxClass)) {
            TBoxRef box = kitClass->NewBox(nullptr);
            if (box) box->SetCell(&cell);
            return box;
        }
        std::unique_ptr<api::IFormatedBox> model = boxClass->CreateBox(cell);
        auto* check = dynamic_cast<TCellCheckBox*>(model.get());
        // Any other kind of model box is dropped, and the cell shows its text.
        if (!check) return {};
        // The font is copied only when the cell has a MainCell.
        if (cell.MainCell) model->SetFont(cell.MainCell->Font);
        TBoxRef box = TFormatedBox::Make<TGridCheckBox>(nullptr, std::move(model), *check);
        box->SetCell(&cell);
        return box;
    } catch (const std::exception&) {
        return {};  // the cell shows its text instead, as the sheet does for a box that cannot be made
    }
}

// m_check refers to the object that m_model owns, so the model lives exactly as long as this box.
TGridCheckBox::TGridCheckBox(std::unique_ptr<api::IFormatedBox> model, TCellCheckBox& check)
    : m_model(std::move(model)), m_check(check)
{
}

void TGridCheckBox::SetText(const std::string& text)
{
    // Unchanged text returns early, so a relayout that sets the same value causes no repaint.
    if (text == GetText()) return;
    TFormatedBox::SetText(text);
    m_check.SetText(text);
    Invalidate();
}

void TGridCheckBox::DrawContent(ui::ICanvas& canvas, const ui::TRect& rect, float, float yRate, int state)
{
    // kBoxNoSelect wins over kBoxSelected: such a box is drawn unselected.
    const bool selected = (state & kBoxSelected) && !(state & kBoxNoSelect);
    ui::TFontInfo font = lib::CanvasFont(GetFont(), yRate);
    if (selected)
        font.Color = kHighlightText;
    else if (!CanEdit())
        font.Color = ui::clGray;
    canvas.SetFont(font);
    // The buttons are laid out again on every draw, to the rect and scale of that draw.
    m_check.Relayout(rect.Width(), rect.Height(), CanvasMeasure(canvas));
    TCheckDrawState draw;
    draw.Radio = m_check.Group().RadioMode();
    const QWidget* widget = GetHandle();
    // The focus mark is drawn only while the box's own window has focus; -1 draws none.
    draw.FocusIndex = widget && widget->hasFocus() ? m_check.Group().FocusIndex() : -1;
    draw.Flags = state;
    draw.Color = selected ? kHighlight : GetColor();
    DrawCheckButtons(canvas, m_check.Group().Buttons(), rect, draw);
}

void TGridCheckBox::LayoutToWindow()
{
    const QWidget* widget = GetHandle();
    if (!widget) return;
    // A 1 by 1 pixmap gives a painter for measuring text without drawing on the window.
    QPixmap scratch(1, 1);
    QPainter painter(&scratch);
    ui::QtCanvas canvas(painter);
    canvas.SetFont(lib::CanvasFont(GetFont(), GetYRate()));
    m_check.Relayout(widget->width(), widget->height(), CanvasMeasure(canvas));
}

bool TGridCheckBox::ClickAt(ui::TPoint point)
{
    if (!CanEdit()) return false;
    // Laid out to the window's size first, since the last layout may have been for a scaled
    // drawing rect.
    LayoutToWindow();
    const int index = m_check.Group().ButtonAt(point);
    if (index < 0) return false;
    m_check.ButtonClicked(index);
    // The base SetText is called because the override would push the text back into the check,
    // which already holds it.
    TFormatedBox::SetText(m_check.Text());
    Invalidate();
    DoChange();
    return true;
}

bool TGridCheckBox::WindowEvent(QEvent& event)
{
    if (event.type() == QEvent::MouseButtonRelease) {
        const auto& mouse = static_cast<QMouseEvent&>(event);
        if (mouse.button() == Qt::LeftButton) {
            const QPoint at = mouse.position().toPoint();
            ClickAt({at.x(), at.y()});
        }
    }
    // The event also goes to the base, so the grid sees the click too.
    return TFormatedBox::WindowEvent(event);  // the grid sees the click too
}

}  // namespace qs::winkit
