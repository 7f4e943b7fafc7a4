// The cell facade: position, span, texts, layout, borders, diagonal lines and labels of a grid or head
// cell, and the data properties of its data cell.
#include "lib/IntList.h"
#include "platform/encoding/Gbk.h"
#include "share/api/facade/RpNetTask.h"
#include "share/api/report/CalcSwitches.h"
#include "share/api/report/Cell.h"
#include "share/api/report/DataCell.h"
#include "share/api/report/Layout.h"
#include "share/api/report/Report.h"
#include "share/api/storage/RpDataset.h"
#include "share/api/task/Task.h"

namespace qs::api {

namespace {

// The layout's alignments in the order the interface gives them: top, middle, bottom; left, centre, right.
std::uint8_t VerticalOrder(std::uint8_t align)
{
    // Maps the layout's vertical alignment to 0, 1 or 2. vaMiddle gives 1, vaBottom gives 2, and
    // every other value gives 0.
    return align == TLayout::vaMiddle ? 1 : align == TLayout::vaBottom ? 2 : 0;
}

// The same mapping for the horizontal alignment. haCenter gives 1, haRight gives 2, and every
// other value gives 0.
std::uint8_t HorizontalOrder(std::uint8_t align)
{
    return align == TLayout::haCenter ? 1 : align == TLayout::haRight ? 2 : 0;
}

// Copies colour, width and style into the interface's border record, in that order.
TCellBorderInfo BorderInfo(const lib::TBorderLine& line) { return {line.Color, line.Width, line.Style}; }

}  // namespace

// The cell model is held by reference and must outlive this facade. m_keep takes a reference on
// the report facade, so the report facade lives at least as long as the cell facade does.
TRpNetCell::TRpNetCell(TCreateKey key, TCell& cell, TRpBrindlen& report)
    : TMyInterfacedObject(key), m_cell(cell), m_report(report), m_keep(&report)
{
}

// Resolves the cell to the main cell whose properties every accessor shows. The linked main cell
// is tried first, then the main cell of the area the cell lies in. A cell in neither raises with
// the report's name.
TMainCell& TRpNetCell::Main()
{
    // Every accessor that goes through Main therefore raises once the report facade is closed.
    m_report.CheckOpen();
    TMainCell* main = m_cell.LinkedMaincell();
    if (!main) main = m_cell.AreaMain();
    if (!main) throw Exception("the cell belongs to no area: " + m_report.ReportObject().Name);
    return *main;
}

TDataCell* TRpNetCell::Data()
{
    TMainCell& main = Main();
    return main.IsDataCell() ? main.GetDataCell() : nullptr;
}

std::string TRpNetCell::GetName() { return Main().GetName(); }

// A fixed cell gives its display text and a head cell gives its main cell's name. Any other cell
// gives its data cell's DetailName, or empty when there is no data cell.
std::string TRpNetCell::GetText()
{
    TMainCell& main = Main();
    if (main.IsFixCell()) return main.GetDisplayText();
    if (IsHeadCell()) return main.GetName();
    TDataCell* data = main.GetDataCell();
    return data ? data->DetailName : std::string();
}

int TRpNetCell::GetRow()
{
    m_report.CheckOpen();
    // This is the cell's own row, not the main cell's. The span and end getters below work on the
    // whole main cell.
    return m_cell.Row;
}

int TRpNetCell::GetCol()
{
    m_report.CheckOpen();
    return m_cell.Col;
}

// A cell inside a merged area reports the span of the whole area, taken from the main cell's
// range.
int TRpNetCell::GetRowSpan() { return Main().GetCellRange().rowCount; }
int TRpNetCell::GetColSpan() { return Main().GetCellRange().colCount; }
int TRpNetCell::GetEndRow() { return Main().GetBottomRow(); }
int TRpNetCell::GetEndCol() { return Main().GetRightCol(); }

std::string TRpNetCell::GetDisplayText()
{
    TMainCell& main = Main();
    TReport& report = m_report.ReportObject();
    // A total is recognised only when the report's type name is exactly "planar" and the cell
    // itself is a planar total cell.
    const bool total = report.GetTypeName() == "planar" && m_cell.IsPlanarTotalCell();
    if ((report.IsPlanar() && main.IsDataCell()) || total) {
        // A total shows the value of its source cell. A missing source cell or a missing data cell
        // gives empty text.
        TMainCell* valueCell = total ? m_cell.GetTotalSourceCell() : &main;
        TDataCell* data = valueCell ? valueCell->GetDataCell() : nullptr;
        if (!data) return {};
        TRpBrindlenData& cursor = m_report.MainData();
        if (total) {
            const std::string current = report.Task ? report.Task->CurrentUserid : std::string();
            // A total shows the cursor's value only when the cursor stands on the task's current
            // unit and the record's ISHJ field is "1"; otherwise it shows the formatted "0". A
            // report without a task compares against an empty user id.
            if (cursor.GetUserId() != current || cursor.GetValue("ISHJ") != "1")
                return data->FormatValue("0");
        }
        return data->FormatValue(cursor.GetValue(valueCell->GetName()));
    }
    // For fixed cells, in sheet mode and in analysis reports, the text comes from the cell model.
    // A data cell's text is refreshed first so it matches the current values.
    if (main.IsFixCell() || CalcSwitches().SheetModeFlag || report.IsAnalysisKind()) {
        if (TDataCell* data = main.IsDataCell() ? main.GetDataCell() : nullptr) data->RefreshDisplayText();
        return main.GetDisplayText();
    }
    // Otherwise the value comes from the main cursor by the main cell's name. This happens only
    // when the current table is open, or the main table when there is no current table; if neither
    // is open the text is empty.
    const TRpDataset* table = report.CurrentTable ? report.CurrentTable : report.MainTable.get();
    if (!table || !table->Active()) return {};
    TDataCell* data = main.GetDataCell();
    return data ? data->FormatValue(m_report.MainData().GetValue(main.GetName())) : std::string();
}

std::string TRpNetCell::GetPrefix()
{
    TDataCell* data = Data();
    return data ? data->Prefix : std::string();
}

std::string TRpNetCell::GetSuffix()
{
    TDataCell* data = Data();
    return data ? data->Suffix : std::string();
}

// The five bytes are, in order: wrap, shrink to fit, horizontal text, vertical order and
// horizontal order.
std::array<std::uint8_t, 5> TRpNetCell::GetLayout()
{
    const TLayout& layout = Main().GetLayout();
    return {static_cast<std::uint8_t>(layout.Wrap), static_cast<std::uint8_t>(layout.ShrinkToFit),
            static_cast<std::uint8_t>(layout.HorizontalText), VerticalOrder(layout.VerticalAlign),
            HorizontalOrder(layout.HorizontalAlign)};
}

std::uint8_t TRpNetCell::GetHeadAlign()
{
    m_report.CheckOpen();
    auto* head = dynamic_cast<THeadCell*>(&m_cell);
    if (!head) return 0;
    // Only options 1 to 3 pass through; any other option gives 0, as does a cell that is not a
    // head cell.
    const std::uint8_t option = head->HeadMainCell()->HoriAlignOption;
    return option >= 1 && option <= 3 ? option : 0;
}

const lib::TFont* TRpNetCell::GetFont() { return &Main().Font; }

bool TRpNetCell::IsMainCell()
{
    m_report.CheckOpen();
    return m_cell.IsMaincell();
}

bool TRpNetCell::IsHeadCell()
{
    m_report.CheckOpen();
    return dynamic_cast<THeadCell*>(&m_cell) != nullptr;
}

bool TRpNetCell::IsTopHeadCell()
{
    if (!IsHeadCell()) return false;
    const lib::TRect rect = Main().GetRect();
    // A head cell counts as a top head cell when its main cell's top lies no more than 5 units
    // below the scaled grid origin's Y. Every other head cell is a foot cell.
    return rect.Top <= m_report.ReportObject().GetScaledGridOrigin().Y + 5;
}

bool TRpNetCell::IsFootCell() { return IsHeadCell() && !IsTopHeadCell(); }
lib::TRect TRpNetCell::GetRect() { return Main().GetRect(); }
bool TRpNetCell::IsEmptyRect() { return Main().IsEmptyRect(); }
// Derived from IsFixCell alone, not from the main cell's IsDataCell test that Data uses.
bool TRpNetCell::IsDataCell() { return !Main().IsFixCell(); }
bool TRpNetCell::IsFixCell() { return Main().IsFixCell(); }

TCellBorderInfo TRpNetCell::GetBorder(int side)
{
    TMainCell& main = Main();
    // Sides 0 to 3 index the main cell's four borders; any other value raises the list index
    // error.
    if (side < 0 || side > 3) lib::RaiseListIndexError(side);
    return BorderInfo(main.Borders[static_cast<std::size_t>(side)]);
}

std::array<TCellBorderInfo, 4> TRpNetCell::GetBorders()
{
    TMainCell& main = Main();
    std::array<TCellBorderInfo, 4> borders;
    for (std::size_t i = 0; i < 4; ++i) borders[i] = BorderInfo(main.Borders[i]);
    return borders;
}

// True only for the main cell itself. The count and index getters go through Main, so they answer
// for any cell of the area.
bool TRpNetCell::HasBiasLines() { return m_cell.IsMaincell() && !Main().Lines.empty(); }
int TRpNetCell::GetBiasLineCount() { return static_cast<int>(Main().Lines.size()); }

std::array<std::int32_t, 3> TRpNetCell::GetBiasLine(int index)
{
    TMainCell& main = Main();
    if (index < 0 || index >= static_cast<int>(main.Lines.size())) lib::RaiseListIndexError(index);
    const lib::TCellLine& line = main.Lines[static_cast<std::size_t>(index)];
    // The third value packs the width into the low byte and the style above it. For example, width
    // 2 with style 1 gives 2 | (1 << 8) = 258.
    return {line.Scrip, line.Line.Color, line.Line.Width | (line.Line.Style << 8)};
}

int TRpNetCell::GetBiasLabelCount() { return static_cast<int>(Main().Labels.size()); }

lib::TBiasLabelInfo TRpNetCell::GetBiasLabel(int index)
{
    TMainCell& main = Main();
    if (index < 0 || index >= static_cast<int>(main.Labels.size())) lib::RaiseListIndexError(index);
    return main.Labels[static_cast<std::size_t>(index)];
}

int TRpNetCell::GetWidth()
{
    // This getter and the data-property getters after it give 0, '\0' or empty text for a fixed
    // cell, because Data is null for one.
    TDataCell* data = Data();
    return data ? data->Width : 0;
}

int TRpNetCell::GetDecimals()
{
    TDataCell* data = Data();
    return data ? data->Decimals : 0;
}

char TRpNetCell::GetDataType()
{
    TDataCell* data = Data();
    return data ? data->GetTypeChar() : '\0';
}

int TRpNetCell::GetId()
{
    TDataCell* data = Data();
    return data ? data->id : 0;
}

std::string TRpNetCell::GetFieldName()
{
    TDataCell* data = Data();
    return data ? data->GetDbFieldName() : std::string();
}

TCellObject TRpNetCell::GetCellObject()
{
    TDataCell* data = Data();
    // Exactly one pointer is set: the data cell, or the cell itself when the cell has no data
    // cell.
    return {data, data ? nullptr : &m_cell};
}

std::string TRpNetCell::GetProperty(std::string_view name)
{
    TDataCell* data = Data();
    if (!data) return {};
    // Property names are compared ignoring case, and unknown names give empty text. "code" gives
    // the code name only for a code-input cell.
    if (enc::SameText(name, "code")) return data->IsCodeInput() ? data->CodeName : std::string();
    // Enum input wins over code input; a cell with neither gives empty text.
    if (enc::SameText(name, "type")) return data->EnumInput ? "enum" : data->IsCodeInput() ? "code" : "";
    if (enc::SameText(name, "DataType")) return std::string(1, data->GetTypeChar());
    if (enc::SameText(name, "Prefix")) return data->Prefix;
    if (enc::SameText(name, "Suffix")) return data->Suffix;
    return {};
}

int TRpNetCell::GetIntProperty(std::string_view name)
{
    TDataCell* data = Data();
    if (!data) return 0;
    // Only these two names are known; any other name gives 0.
    if (enc::SameText(name, "CodeStrNo")) return data->CodeIndex;
    if (enc::SameText(name, "CodeDisplayfmt")) return data->CodeDisplayFormat;
    return 0;
}

bool TRpNetCell::GetBoolProperty(std::string_view name)
{
    TDataCell* data = Data();
    if (!data) return false;
    // "allowkey" needs a code-input cell that also has a non-empty code name.
    if (enc::SameText(name, "allowkey")) return data->IsCodeInput() && !data->CodeName.empty();
    if (enc::SameText(name, "onlyleaf")) return data->OnlyAcceptLeaf != 0;
    if (enc::SameText(name, "kiloseparator")) return data->Havesprt != 0;
    return false;
}

}  // namespace qs::api
