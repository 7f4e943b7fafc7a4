// The four border sides of a cell as the border dialog edits them: the side records with their style
// words, the dialog's ten line styles, the side a click in the preview picks, and which sides may be set
// (a right or bottom side is stored by the neighbours along that edge, api::SetCellBorders).
#pragma once

#include "lib/Records.h"

#include <array>
#include <cstdint>

namespace qs::api {
class TCell;
class TMainCell;
}  // namespace qs::api

namespace qs::workbook {

// Side order: 0 left, 1 top, 2 right, 3 bottom.
inline constexpr int kSideCount = 4;

// One side: a colour and a style word (byte 0 the pen width, byte 1 the pen style, byte 2 a double-line
// flag, byte 3 unused).
struct TBorderSide {
    std::uint32_t Color = 0;
    std::uint32_t Style = 0;

    int Width() const { return static_cast<int>(Style & 0xFF); }
    int PenStyle() const { return static_cast<int>((Style >> 8) & 0xFF); }
    bool IsDouble() const { return ((Style >> 16) & 0xFF) != 0; }
    bool operator==(const TBorderSide&) const = default;
};

TBorderSide SideOfLine(const lib::TBorderLine& line);
lib::TBorderLine LineOfSide(const TBorderSide& side);

// The borders the cell property sheet carries for one cell: the cell, which sides were changed, and a
// copy of the four sides of its main cell.
class TBorderDef {
public:
    explicit TBorderDef(api::TCell* cell);

    // Bit i for every side i whose Changed flag is set.
    int ChangedSides() const;
    std::array<lib::TBorderLine, 4> Lines() const;

    api::TCell* Cell;
    std::array<bool, kSideCount> Changed{};
    std::array<TBorderSide, kSideCount> Sides{};
};

// The dialog's line styles by index: width and pen style. Entries 0..8 are offered; 9 (no line of width
// 0) only reads back.
struct TLineStyle {
    int Width;
    int PenStyle;
};
inline constexpr int kOfferedLineStyles = 9;
inline constexpr std::array<TLineStyle, 10> kLineStyles = {{{1, lib::psSolid},
                                                            {1, lib::psDash},
                                                            {1, lib::psDot},
                                                            {1, lib::psDashDot},
                                                            {1, lib::psDashDotDot},
                                                            {1, lib::psClear},
                                                            {2, lib::psSolid},
                                                            {3, lib::psSolid},
                                                            {1, lib::psInsideFrame},
                                                            {0, lib::psClear}}};

// The style index of a style word: the double-line flag or the inside-frame pen (what entry 8 writes) give
// 8, width 3 gives 7, width 2 gives 6, else the pen style. Raises the silent abort above 9.
int StyleIndexOf(std::uint32_t style);
// The style word with width and pen style of the entry; the double-line byte is kept.
std::uint32_t StyleWithIndex(std::uint32_t style, int index);

// The side a click at point picks in the preview whose inner rectangle is inner: inside (edges included)
// the nearest side, a later one winning a tie; outside by where the point lies.
int PickBorderSide(const lib::TRect& inner, lib::TIntPair point);

// Left and top always; right and bottom where the area lies on the grid's last column or row, or where
// the neighbours along that edge are whole, so that the model's SetCellBorders hands the side to them (the
// position right of the area's first row and the one diagonally below-right of it, or below its first column
// and diagonally below-right, are outside the grid or origins of their areas).
bool CanSetCellBorderSide(api::TMainCell& mainCell, int side);
}  // namespace qs::workbook
