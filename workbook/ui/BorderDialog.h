// The border dialog "编辑边框": a preview of the cell with its four sides, a click selects a side, an
// owner-drawn list sets its line style and a swatch its colour. It edits a TBorderDef; only the sides it
// changed reach the cell later.
#pragma once

#include "platform/ui/Canvas.h"
#include "workbook/rules/CellBorders.h"

#include <QDialog>
#include <QWidget>

#include <array>
#include <functional>
#include <optional>

class QListWidget;

namespace qs::workbook {

class TSetBorderForm : public QDialog {
public:
    // The working state of one side.
    struct TSideState {
        lib::TIntPair From, To;  // its line in the preview
        std::uint32_t Color = 0;
        std::uint32_t Style = 0;
        int StyleIndex = 0;
        bool Enabled = false;
        bool Selected = false;
    };

    // Loads the sides (raises the silent abort for a style it cannot show).
    explicit TSetBorderForm(TBorderDef& borders, QWidget* parent = nullptr);

    // A mouse press in the preview at point: selects the nearest enabled side.
    void SelectAt(lib::TIntPair point);
    // The style list's choice for the selected side.
    void ChooseStyle(int index);
    // A click on the colour swatch: asks for a colour for the selected side.
    void ChooseColor();
    // The selected side, -1 for none.
    int SelectedSide() const;
    const TSideState& Side(int side) const { return m_sides.at(static_cast<std::size_t>(side)); }
    // The inner rectangle of the preview (its client area less 20 pixels on every side).
    lib::TRect InnerRect() const;

    // Asks for a colour; nullopt when the user cancels. Unset: the desktop's colour dialog.
    std::function<std::optional<qs::ui::TColor>(qs::ui::TColor initial)> OnPickColor;

    QWidget* PaintBox = nullptr;
    QListWidget* ListBox = nullptr;
    QWidget* ColorShape = nullptr;

    void accept() override;
    void reject() override;

private:
    friend class TBorderPreview;
    void LayoutSides();
    void ShowSelected();
    void PaintPreview(QWidget& box);

    TBorderDef& m_borders;
    TBorderDef m_original;
    std::array<TSideState, kSideCount> m_sides;
    qs::ui::TColor m_swatch = qs::ui::clWhite;
};

// Shows the dialog on borders; true when some side is marked changed afterwards.
bool EditCellBorders(TBorderDef& borders, QWidget* parent = nullptr);

}  // namespace qs::workbook
