// The formatted boxes that some data cells embed (check boxes of code and logical cells). The report model
// paints a box inside its cell; the sheet lays the box's buttons out over the cell at the zoom before it
// paints, and turns a click on a button into the cell's new value after the edit-permission check, as one
// undo step.
#include "workbook/ui/RpSheet.h"

#include "lib/CanvasUtils.h"
#include "share/api/report/Cell.h"
#include "share/api/report/DataCell.h"
#include "share/api/report/Undo.h"
#include "winkit/CheckBoxes.h"
#include "workbook/rules/Texts.h"

namespace qs::workbook {

namespace {

winkit::TCellCheckBox* CheckBoxOf(api::TMainCell& mainCell)
{
    if (mainCell.IsFixCell()) return nullptr;
    api::TDataCell* data = mainCell.GetDataCell();
    if (!data || !data->UsesBox()) return nullptr;
    return dynamic_cast<winkit::TCellCheckBox*>(data->GetBox());
}

}  // namespace

void TRpSheet::PlaceCellBoxes(qs::ui::ICanvas& canvas)
{
    if (!m_report || m_report->IsPlanar()) return;
    const qs::ui::TFontInfo saved = canvas.GetFont();
    for (api::TDataCell* data : m_report->DataCells) {
        if (!data || !data->MainCell) continue;
        winkit::TCellCheckBox* box = CheckBoxOf(*data->MainCell);
        if (!box) continue;
        const lib::TRect r = data->MainCell->GetRect();
        canvas.SetFont(lib::CanvasFont(data->MainCell->Font, m_report->GetZoomFactor()));
        box->Relayout(r.Right - r.Left, r.Bottom - r.Top, winkit::CanvasMeasure(canvas));
    }
    canvas.SetFont(saved);
}

bool TRpSheet::ClickCellBox(api::TMainCell& mainCell, const lib::TIntPair& logical)
{
    winkit::TCellCheckBox* box = CheckBoxOf(mainCell);
    if (!box) return false;
    const lib::TRect r = mainCell.GetRect();
    const int index = box->Group().ButtonAt({logical.X - r.Left, logical.Y - r.Top});
    if (index < 0) return false;
    CheckCanEdit(mainCell.GetCell());
    if (!m_report->CanEditCell(mainCell)) return true;
    api::BeginUndo(mainCell.GetName() + kEntryUndo);
    try {
        api::UndoAddObject(&mainCell);
        box->ButtonClicked(index);
    } catch (...) {
        api::EndUndo(false);
        throw;
    }
    api::EndUndo(true);
    AfterCellChanged(mainCell);
    InvalidateCell(mainCell);
    return true;
}

}  // namespace qs::workbook
