// The cells of a report: grid positions (TCell), the content and format of a merged area (TMainCell),
// free-positioned header and footer cells (THeadCell with its THeadMainCell), and the link of a fixed
// cell to a variable-length report (TlinkInfor).
#pragma once

#include "lib/Records.h"
#include "share/api/report/CellRange.h"
#include "share/api/report/Condition.h"
#include "share/api/report/Layout.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace qs::ui {
class ICanvas;
}  // namespace qs::ui

namespace qs::api {

class TCell;
class TDataCell;
class TMainCell;
class TReport;
class TRPpicture;
class TFXQ;

// The link of a fixed cell to a variable-length report whose rows it shows and prints in its place.
class TlinkInfor {
public:
    explicit TlinkInfor(TMainCell* mainCell) : MainCell(mainCell) {}
    const std::string& GetLinkText() const { return LinkText; }
    // Also takes the linked report's name (the first word) and asks for a refresh.
    void SetLinkText(const std::string& text);
    // The main cell's fixed text is blank and the task has a variable-length report of LinkedReport's name.
    bool IsValid() const;
    // The linked report has rows below its template row and a total row is asked for.
    bool NeedsSumRow() const;
    // The linked report has key cells and ordering by them is asked for.
    bool NeedsSortByKey() const;

    std::string LinkText;
    std::uint8_t NeedHj = 1;
    std::uint8_t SortByKeyCell = 0;
    std::string LinkedReport;
    std::int32_t PrintRowcount = 0;
    std::int32_t RefreshMark = 1;
    TMainCell* MainCell;
};

// Edge bits of TCell::Flags.
enum : std::uint8_t {
    cfBottomEdge = 0x01,
    cfTopEdge = 0x02,
    cfRightEdge = 0x04,
    cfLeftEdge = 0x08,
    cfLastRow = 0x10,
    cfLastCol = 0x40,
};

// Kinds of main cells.
enum : std::uint8_t { mkData = 0, mkText = 1, mkFixed = 2, mkPicture = 3, mkLines = 4 };

class TMainCell {
public:
    explicit TMainCell(TCell* cell);
    virtual ~TMainCell();
    TMainCell(const TMainCell&) = delete;
    TMainCell& operator=(const TMainCell&) = delete;

    // The property text around streaming: SaveProps before writing, LoadProps after reading.
    virtual void SaveProps();
    virtual void LoadProps();

    // The background: range-search failures, audit marks, print colours, alternating rows or the colour
    // plan, then balance roots and cells found by the indicator search.
    virtual std::uint32_t GetColor();
    std::uint32_t GetPrintColor() { return GetLayout().PrintColor; }
    bool IsPicture() const { return Kind == mkPicture; }
    TCell* GetCell() const { return Cell; }
    // The cell name of a grid cell (column letters and row number); the header cell's own name.
    virtual std::string GetName() const;
    // 5 (diagonal hatch) for a calculated cell, 0 (solid) otherwise.
    int GetBrushStyle();
    // Paints the cell with background, borders and the raised look of fixed cells.
    void Paint(ui::ICanvas& canvas) { PaintEx(canvas, true, true, true); }
    void PaintEx(ui::ICanvas& canvas, bool background, bool borders, bool raised);
    // What a page printer draws differently from the sheet: the cell at another place (a record band),
    // with another text (record fields, page sums, the empty form) or other border lines; unset parts
    // keep the cell's own.
    struct TPaintOverride {
        const lib::TRect* Rect = nullptr;
        const std::string* Text = nullptr;
        const std::array<lib::TBorderLine, 4>* Borders = nullptr;
        const std::uint32_t* TextColor = nullptr;  // instead of the font's colour (a grid's selected row)
    };
    void PaintEx(ui::ICanvas& canvas, bool background, bool borders, bool raised,
                 const TPaintOverride& override);

    TDataCell* GetDataCell();  // made on first request for a data cell; nullptr for a fixed cell
    TLayout& GetLayout();      // made on first request from Flags
    bool IsFixCell() const { return Kind != mkData; }
    bool IsDataCell() const { return Kind == mkData; }
    // (column, row, row count, column count) of the area.
    using Range = TCellRange;
    Range GetCellRange() const;
    // The pixel rectangle at the report's zoom: a grid cell's area, a header cell's position.
    virtual lib::TRect GetRect() const;
    // The rectangle has no width or no height (a row or column of size 0 hides the cell).
    bool IsEmptyRect() const;
    virtual bool IsVisible() const { return !IsEmptyRect(); }
    int GetRightCol() const;   // the column after the area
    int GetBottomRow() const;  // the row after the area
    void SetText(const std::string& text);
    // A cell that is not a text cell yet loses its data cell and becomes a text cell holding text.
    void MakeTextCell(const std::string& text);
    void Assign(const TMainCell& source);
    void CopyLinesAndLabels(const TMainCell& source);
    void FreeLinesAndLabels();
    bool CanHaveLink() const;
    // A data cell whose compiled calculation formula is in force (its report's condition holds), while
    // the task shows neither print colours nor the rounding-balance dataset "MAIN_PH".
    bool IsCalculatedCell();
    // Query and horizontal lists: an indicator's name, two blanks and its text; a group-definition cell's
    // "分组依据:", its text, two blanks and its expression text; '' for anything else.
    std::string GetIndicatorCaption();
    // The report path: report name, "->" and the cell name; empty when the cell has no name.
    std::string GetFullName() const;
    // What a sheet shows: a fixed cell's text with its macros expanded (the magnitude unit text for the
    // report's AdjustDatahead cell while the report shows adjusted values), a data cell's query condition
    // in a query mode of the task, else its display value. In a sort area of a sheet showing sort areas
    // the alternative text stands in for the text or value for the duration of the call.
    std::string GetDisplayText();
    // The fixed text with its macros expanded by the task.
    std::string GetFixedText();
    // Expands the "%name%" macros of text through the task's head-cell variables (and the selective
    // summary's period caption while the task shows a selective summary); unexpanded without a task.
    std::string ExpandMacros(const std::string& text);

    int Work1 = -1;  // working values of the cell index
    int Work2 = -1;
    std::unique_ptr<TLayout> Layout;
    TCell* Cell;
    std::unique_ptr<TDataCell> DataCell;
    std::uint8_t Flags = 15;  // the layout byte
    std::uint8_t Mark = 0;    // audit marks: 0 none, 1 yellow, 2 red
    std::uint8_t Kind = mkData;
    std::string Text;
    lib::TFont Font;
    std::array<lib::TBorderLine, 4> Borders;  // left, top, right, bottom
    std::vector<lib::TCellLine> Lines;
    std::vector<lib::TBiasLabelInfo> Labels;
    std::string PictureName;
    TRPpicture* Picture = nullptr;  // the report's picture of that name
    std::string Props;              // short option text
    std::uint8_t Selected = 0;
    std::unique_ptr<TlinkInfor> Link;
    std::string AltText;  // shown instead while the report shows sort areas
};

class THeadMainCell : public TMainCell {
public:
    explicit THeadMainCell(TCell* cell) : TMainCell(cell) {}

    void SaveProps() override;
    void LoadProps() override;
    std::uint32_t GetColor() override { return GetLayout().BkColor; }
    std::string GetName() const override { return Name; }
    // Position scaled by the report's zoom factors, each coordinate rounded half away from zero.
    lib::TRect GetRect() const override;
    // Visible, and its display condition (when compiled) holds for the report.
    bool IsVisible() const override;
    // Always outside list kinds; in a list kind, the cell's top lies above the bottom of the grid (both
    // unzoomed, so that the answer does not depend on the zoom). A cell below keeps its design position
    // in the stream, as the rows a sheet shows move it down.
    bool IsAboveGridBottom() const;

    std::uint8_t HeadSelected = 0;
    std::uint8_t Visible = 1;
    std::string Name;
    lib::TRect Position;
    lib::TRect DesignPosition;
    std::uint8_t HoriAlignOption = 0;  // "alignmaManual", "alignleft", "alignright", "alignCenter"
    TExp DisplayCondition;
};

class TCell {
public:
    explicit TCell(TReport* report) : Report(report) {}
    virtual ~TCell();
    TCell(const TCell&) = delete;
    TCell& operator=(const TCell&) = delete;

    // The top-left cell of an area (top and left edge bits both set).
    virtual bool IsMaincell() const { return (Flags & (cfTopEdge | cfLeftEdge)) == (cfTopEdge | cfLeftEdge); }
    // The own main cell, made on first request for an area's top-left cell; nullptr otherwise.
    virtual TMainCell* MainCell();
    virtual TMainCell* LinkedMaincell() { return AreaMainCell; }
    // The main cell of the cell's area: the indexed one, or its own before the cell index is built.
    TMainCell* AreaMain();
    void Assign(const TCell& source);
    // In a list-kind report: the cell right below the template row whose template cell in the same
    // column is an auto-summed number, with a blank fixed text or one that cell would accept. It shows the
    // column total.
    bool IsPlanarTotalCell();
    // For such a cell, the main cell of the cell above it.
    TMainCell* GetTotalSourceCell();

    // Analysis areas (CellAnalysis.cpp), as the analysis subsystem describes them; header cells lie in
    // none. The first area of the report's Fxqs that holds the cell, nullptr when none.
    TFXQ* GetFxq();
    bool IsInFxq() { return GetFxq() != nullptr; }
    // For a data cell in an area: "指标:" + the indicator + " " when the cell's row offset in the area
    // (its column offset when the area's rows are conditions) names an indicator, then "条件:" + the
    // condition (or "空") + " " when the other offset names a condition; '' otherwise.
    std::string GetFxqCaption();
    // In a floating analysis table: the cell lies in an area and on one of its object's floating rows
    // (or columns).
    bool IsFloatRowCell();
    // In a floating analysis table: the data cell's indicator is a floating one.
    bool IsFloatZbCell();
    // In a query list: the data cell carries a group definition.
    bool IsGroupDefCell();
    // What picking the cell puts into a formula: the analysis sheet's text for analysis kinds (''
    // without the analysis subsystem), else the area's main cell's full name.
    std::string GetPickText();

    std::unique_ptr<TMainCell> OwnMainCell;
    TMainCell* AreaMainCell = nullptr;
    std::int32_t Row = 0;
    std::int32_t Col = 0;
    std::uint8_t Flags = 0;
    TReport* Report;
};

class THeadCell : public TCell {
public:
    explicit THeadCell(TReport* report) : TCell(report) { Flags = 255; }
    bool IsMaincell() const override { return true; }
    TMainCell* MainCell() override;  // a THeadMainCell
    TMainCell* LinkedMaincell() override { return MainCell(); }
    THeadMainCell* HeadMainCell() { return static_cast<THeadMainCell*>(MainCell()); }
};

// The start and end point of a line of a lines cell within rect. The 16-bit code holds, from the top
// nibble down, the start edge, its position, the end edge and its position; edges 0 left (measured
// upwards from the bottom), 1 top (rightwards), 2 right (downwards), 3 bottom (leftwards); positions the
// fractions 0, 1/3, 1/2 and 2/3 of the edge (others count as 0), rounded half away from zero.
std::pair<lib::TIntPair, lib::TIntPair> CellLineEnds(std::uint16_t code, const lib::TRect& rect);

// Expands "%name%" macros of a fixed text. resolve answers a name, or the one-character text "\x01" when
// it does not know it. selectiveCaption, when set, replaces "%t1%年%t2%月" (the text is lower-cased
// first).
std::string ExpandMacroText(const std::string& text,
                            const std::function<std::string(const std::string&)>& resolve,
                            const std::string* selectiveCaption);

}  // namespace qs::api
