// Small records shared by the task and report model, their streams and their option texts.
#pragma once

#include <cstdint>
#include <string>

namespace qs::lib {

struct TRect {
    std::int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
    bool operator==(const TRect&) const = default;
};

struct TIntPair {
    std::int32_t X = 0, Y = 0;
    bool operator==(const TIntPair&) const = default;
};

// Pen styles of border lines.
enum : std::uint8_t {
    psSolid = 0,
    psDash = 1,
    psDot = 2,
    psDashDot = 3,
    psDashDotDot = 4,
    psClear = 5,
    psInsideFrame = 6
};

struct TBorderLine {
    std::int32_t Color = 0;  // 0x00BBGGRR
    std::uint8_t Width = 0;
    std::uint8_t Style = psClear;
    bool operator==(const TBorderLine&) const = default;
};

// A line of a cell: its code and its pen.
struct TCellLine {
    std::uint16_t Scrip = 0;
    TBorderLine Line;
    bool operator==(const TCellLine&) const = default;
};

// One text of a cell's diagonal header, placed by two rates within the cell.
struct TBiasLabelInfo {
    std::string Text;
    double HorzRate = 0;
    double VertRate = 0;
    bool operator==(const TBiasLabelInfo&) const = default;
};

// A calculated indicator of a task.
struct TCalcItem {
    std::string Name;
    std::uint8_t Mode = 0;
    std::string Formula;   // as written
    std::string Compiled;  // the compiled formula
    std::string Group;
    bool operator==(const TCalcItem&) const = default;
};

// Font styles.
enum : std::uint8_t { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };

struct TFont {
    std::string Name = "宋体";
    std::int32_t Size = 9;
    std::uint8_t Style = 0;  // fsBold | fsItalic | ...
    std::int32_t Color = 0;
    bool operator==(const TFont&) const = default;
};

// A condition: its source text (zz) and its compiled text (hz).
struct TExp {
    std::string Zz;
    std::string Hz;
    bool operator==(const TExp&) const = default;
};

// The print options of a report, with their defaults.
struct TPrintOption {
    TRect Margin{20, 20, 20, 20};
    std::uint8_t VCenter = 1;
    std::uint8_t HCenter = 1;
    std::uint8_t Orient = 0;   // 0 portrait, 1 landscape
    std::uint8_t AutoFit = 1;  // print mode "autofit"
    std::int32_t PrintRate = 100;
    std::int32_t PreViewRate = 100;
    std::uint8_t FillScreen = 1;  // print mode "fillscreen" when AutoFit is clear; both clear: "proportional"
    std::int32_t PageType = 9;    // A4
    std::int32_t PageSizex = 2100;
    std::int32_t PageSizey = 2970;
    std::string PrinterName;  // empty: the system's default printer
    std::int32_t RowsPerPage = 0;
    std::uint8_t AlwaysHead = 1;
    std::uint8_t SumOnPerPage = 1;
    std::string Reserved;
    std::int32_t FloatRowCount = 30;
    std::int32_t FloatColCount = 8;
    std::int32_t FixRowCount = 0;
    std::int32_t FixColCount = 0;
    std::uint8_t MultiPage = 0;
    bool operator==(const TPrintOption&) const = default;
};

}  // namespace qs::lib
