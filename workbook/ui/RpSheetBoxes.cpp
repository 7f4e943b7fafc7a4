// The formatted boxes that some data cells embed (check boxes of code and logical cells). Each box gets a
// window of its own, a child of the sheet's view over its cell, that takes the focus when its cell
// becomes current: arrows walk its buttons and leave it for the neighbouring cell, Space and clicks change
// the cell after the edit-permission check, as one undo step. A box that may not be edited passes its
// clicks and keys to the sheet, which says why. The report model paints the box inside its cell too (for
// printing and under the window).
#include "workbook/ui/RpSheet.h"

#include "lib/CanvasUtils.h"
#include "platform/ui/qt/QtCanvas.h"
#include "share/api/report/Cell.h"
#include "share/api/report/DataCell.h"
#include "share/api/report/Undo.h"
#include "winkit/CheckBoxes.h"
#include "winkit/ui/CheckGroupBox.h"
#include "workbook/rules/Texts.h"

#include <QAbstractScrollArea>

namespace qs::workbook {

namespace {

winkit::TCellCheckBox* CheckBoxOf(api::TMainCell& mainCell)
{
    if (mainCell.IsFixCell()) return nullptr;
    api::TDataCell* data = mainCell.GetDataCell();
    if (!data || !data->UsesBox()) return nullptr;
    return dynamic_cast<winkit::TCellCheckBox*>(data->GetBox());
}

// A cell selected together with others shows its box inverted.
constexpr qs::ui::TColor kSelectedBoxColor = 0xE6D8AD;

}  // namespace

winkit::TCheckGroupBox* TRpSheet::BoxWindow(api::TDataCell& data)
{
    const auto it = m_boxWindows.find(&data);
    return it == m_boxWindows.end() ? nullptr : it->second.data();
}

void TRpSheet::DropBoxWindows()
{
    for (auto& entry : m_boxWindows) delete entry.second.data();
    m_boxWindows.clear();
}

winkit::TCheckGroupBox* TRpSheet::PlaceBoxWindow(api::TDataCell& data)
{
    winkit::TCellCheckBox* box = data.MainCell ? CheckBoxOf(*data.MainCell) : nullptr;
    auto it = m_boxWindows.find(&data);
    if (it != m_boxWindows.end() && (!it->second || !box || &it->second->Box() != box)) {
        // The cell lost its box or got another one.
        delete it->second.data();
        m_boxWindows.erase(it);
        it = m_boxWindows.end();
    }
    if (!box) return nullptr;
    api::TMainCell& mainCell = *data.MainCell;
    if (it == m_boxWindows.end()) {
        auto* window = new winkit::TCheckGroupBox(*box, &Viewport());
        window->OnCanEdit = [this, &mainCell] { return CanEditBox(mainCell); };
        window->OnClick = [this, &mainCell](int index) { Guarded([&] { ClickBoxButton(mainCell, index); }); };
        window->OnNavigate = [this](const std::string& direction) { Guarded([&] { BoxNavigate(direction); }); };
        window->OnForward = [this, window](QPoint at) {
            // Clicks on a box that may not be edited select its cell as clicks on the sheet do.
            const QPoint view = Viewport().mapFrom(window->parentWidget(), at);
            Guarded([&] {
                MousePress(view, {});
                MouseRelease(view, {});
            });
        };
        it = m_boxWindows.emplace(&data, window).first;
    }
    winkit::TCheckGroupBox& window = *it->second;
    const QRect r = CellScreenRect(mainCell).adjusted(3, 3, -3, -3);
    const bool visible = r.width() > 2 && r.height() > 2 && mainCell.IsVisible();
    if (!visible) {
        window.hide();
        return &window;
    }
    const QFont font =
        qs::ui::ToQFont(lib::CanvasFont(mainCell.Font, m_report->GetZoomFactor()), window.font());
    const bool fontChanged = font != window.font();
    if (fontChanged) window.setFont(font);
    if (window.geometry() != r)
        window.setGeometry(r);  // lays the buttons out again
    else if (fontChanged)
        window.Relayout();
    const bool selectedAmongOthers = mainCell.Selected && m_report->CountSelectedCells() > 1;
    window.SetColor(selectedAmongOthers ? kSelectedBoxColor : static_cast<qs::ui::TColor>(mainCell.GetColor()));
    window.show();
    return &window;
}

void TRpSheet::PlaceCellBoxes()
{
    if (!m_report || m_report->IsPlanar()) {
        DropBoxWindows();
        return;
    }
    for (api::TDataCell* data : m_report->DataCells)
        if (data && data->MainCell) PlaceBoxWindow(*data);
}

bool TRpSheet::CanEditBox(api::TMainCell& mainCell)
{
    if (!m_report) return false;
    try {
        CheckCanEdit(mainCell.GetCell());
    } catch (const std::exception&) {
        return false;
    }
    return m_report->CanEditCell(mainCell);
}

void TRpSheet::BoxNavigate(const std::string& direction)
{
    if (!m_report) return;
    api::TCell* current = m_report->GetSelectedCell();
    const api::TCellRange range = m_report->GetScrollRange();
    api::TCell* target = nullptr;
    if (direction.empty())
        target = NextInEntryOrder(current);
    else if (direction == "up")
        target = m_report->PrevCellUp(range, current);
    else if (direction == "down")
        target = m_report->NextCellDown(range, current);
    else if (direction == "left")
        target = m_report->PrevCell(range, current);
    else if (direction == "right")
        target = m_report->NextCell(range, current, true, false, true);
    MoveTo(target);
}

void TRpSheet::ClickBoxButton(api::TMainCell& mainCell, int index)
{
    winkit::TCellCheckBox* box = CheckBoxOf(mainCell);
    if (!box) return;
    api::TCell* selected = m_report->GetSelectedCell();
    if (!selected || selected->AreaMain() != &mainCell) MoveTo(mainCell.GetCell());
    CheckCanEdit(mainCell.GetCell());
    if (!m_report->CanEditCell(mainCell)) return;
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
}

bool TRpSheet::ClickCellBox(api::TMainCell& mainCell, const lib::TIntPair& logical)
{
    winkit::TCellCheckBox* box = CheckBoxOf(mainCell);
    if (!box) return false;
    // The buttons are laid out in the box's window, 3 pixels inside the cell.
    const lib::TRect r = mainCell.GetRect();
    const int index = box->Group().ButtonAt({logical.X - r.Left - 3, logical.Y - r.Top - 3});
    if (index < 0) return false;
    ClickBoxButton(mainCell, index);
    return true;
}

}  // namespace qs::workbook
