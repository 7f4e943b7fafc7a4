/*
 * Implements the cell classes. A grid TCell owns a TMainCell only when it is the top-left of its
 * area, and the main cell makes its TDataCell and TLayout on first request. Display questions such
 * as colour, brush, shown text and macros walk from the main cell through its TCell to the TReport
 * and its TTask, and each step allows a missing report or task. SaveProps writes the property text
 * before streaming, with the data cell's keys first, and LoadProps reads it back after. Header
 * cells use THeadMainCell, which scales its free position by the report's zoom and can hide itself
 * through a compiled display condition.
 */
#include "share/api/report/Cell.h"

#include "lib/NumberText.h"
#include "lib/OptionText.h"
#include "lib/RtlText.h"
#include "lib/ShortOption.h"
#include "lib/StrUtil.h"
#include "platform/encoding/Gbk.h"
#include "share/api/report/CellEditInfo.h"
#include "share/api/report/DataCell.h"
#include "share/api/report/Report.h"
#include "share/api/seams/AnalysisSeam.h"
#include "share/api/task/Task.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace qs::api {

// ---- TlinkInfor ----

void TlinkInfor::SetLinkText(const std::string& text)
{
    LinkText = text;
    // The linked report's name is the text up to the first blank; with no blank, find gives npos
    // and substr takes the whole text, so "Sales x" gives "Sales" and "Sales" stays "Sales".
    LinkedReport = text.substr(0, text.find(' '));
    RefreshMark = 1;
}

// ---- TMainCell ----

TMainCell::TMainCell(TCell* cell) : Cell(cell)
{
    // Every new main cell starts with this font at size 12, and Assign replaces it with the
    // source's font.
    Font.Name = "宋体";
    Font.Size = 12;
}

TMainCell::~TMainCell() = default;

TLayout& TMainCell::GetLayout()
{
    // The layout is built from the layout byte only once; Assign resets it, so the next call
    // rebuilds it from the copied Flags.
    if (!Layout) Layout = TLayout::CreateFromFlags(Flags);
    return *Layout;
}

TDataCell* TMainCell::GetDataCell()
{
    if (!IsDataCell()) return nullptr;
    // The data cell is made once and kept; a fixed cell never gets one, and MakeTextCell or Assign
    // drop it.
    if (!DataCell) DataCell = std::make_unique<TDataCell>(this);
    return DataCell.get();
}

std::uint32_t TMainCell::GetColor()
{
    constexpr std::uint32_t kWhite = 0xFFFFFF, kSilver = 0xC0C0C0, kRed = 0x0000FF, kYellow = 0x00FFFF;
    constexpr std::uint32_t kGreen = 0x00FF00, kInfoBk = 0x80000018;  // the system's tooltip background
    TReport* report = Cell ? Cell->Report : nullptr;
    TTask* task = report ? report->Task : nullptr;
    TDataCell* data = GetDataCell();
    // A failing value range wins over every other colour, but only while the task's range search
    // is active.
    if (data && task && task->RangeSearchActive && report->IsOutOfDataRange(*data)) return kRed;
    // Audit marks come next, only where the report is not planar: mark 1 gives yellow and any
    // other nonzero mark gives red.
    if (Mark && report && !report->IsPlanar()) return Mark == 1 ? kYellow : kRed;
    // Without a report there is no colour plan, so the cell is white.
    if (!report) return kWhite;
    // While the task shows print colours, the layout's print colour replaces every later rule.
    if (task && task->IsInPrintColorState) return GetPrintColor();

    std::uint32_t colour = 0;
    // An even Row value such as 0 or 2 takes silver under alternating rows, an odd one takes
    // white.
    const bool evenRow = Cell->Row % 2 == 0;
    if (report->ColorRow) {
        // Alternating rows apply to data cells and to fixed cells of a non-planar report at or
        // below the first data row; other fixed cells stay silver.
        if (data || !(report->IsPlanar() || Cell->Row < report->FirstDataRow()))
            colour = evenRow ? kSilver : kWhite;
        else
            colour = kSilver;
    } else {
        // Without alternating rows, the report's mode for data or fixed cells picks the source:
        // mode 3 without useColorPlanColor takes the layout's own background, any other case the
        // colour plan.
        const std::uint8_t mode = data ? report->DataCellmode : report->FixCellMode;
        if (mode == 3 && !report->useColorPlanColor)
            colour = GetLayout().BkColor;
        else
            colour = static_cast<std::uint32_t>(report->ColorPlan[data ? std::min<int>(data->DataType, 7) : 8]);
    }
    // Balance-root highlighting overrides the background: delayed roots turn green first,
    // otherwise ordinary roots take the tooltip colour; names are compared with enc::SameText.
    if (task && task->HighlightBalanceRoots) {
        const std::string name = GetName();
        const auto listed = [&name](const std::vector<std::string>& names) {
            return std::any_of(names.begin(), names.end(),
                               [&name](const std::string& n) { return enc::SameText(n, name); });
        };
        if (listed(report->DelayBalanceRoots))
            colour = kGreen;
        else if (listed(report->BalanceRoots))
            colour = kInfoBk;
    }
    // Cells in the task's FoundCells list override every colour chosen after the early returns.
    if (task && std::find(task->FoundCells.begin(), task->FoundCells.end(), Cell) != task->FoundCells.end())
        colour = kYellow;
    return colour;
}

// A main cell without a grid cell has no name, which makes GetFullName return empty.
std::string TMainCell::GetName() const { return Cell ? lib::CellName(Cell->Row, Cell->Col) : std::string(); }

int TMainCell::GetBrushStyle()
{
    return IsCalculatedCell() ? 5 : 0;  // a diagonal hatch for calculated cells
}

bool TMainCell::IsCalculatedCell()
{
    TDataCell* data = GetDataCell();
    TReport* report = Cell ? Cell->Report : nullptr;
    // Only a data cell with a compiled formula that its report enables can be a calculated cell.
    if (!data || !report || !data->HasCompiledFormula() || !report->IsCellEnabled(*data)) return false;
    const TTask* task = report->Task;
    // Without a task nothing suppresses the hatch, so any such cell counts; the dataset name is
    // compared after ASCII upper-casing, so "main_ph" matches too.
    return !task || (!report->IsUnitAdjusted() && !task->IsInPrintColorState &&
                     enc::AsciiUpper(task->CurrentDataset) != "MAIN_PH");
}

std::string TMainCell::GetFullName() const
{
    const std::string name = GetName();
    if (name.empty()) return {};
    const TReport* report = Cell ? Cell->Report : nullptr;
    // A cell without a report still gets "->" before its name, with an empty report name.
    return (report ? report->Name : std::string()) + "->" + name;
}

namespace {

// Puts a cell's alternative text in place of its text (fixed cells) or value (data cells) for a scope.
class TAltTextSwap {
public:
    // The slot is the data cell's Value when a data cell object exists, else the fixed Text;
    // GetDisplayText calls GetDataCell before emplacing, so a data cell has its object by then.
    // Both members are references, so the cell must outlive the swap.
    explicit TAltTextSwap(TMainCell& cell)
        : m_slot(cell.DataCell ? cell.DataCell->Value : cell.Text), m_alt(cell.AltText)
    {
        // The slot and the alternative text exchange contents here, and the destructor's second
        // swap puts both back.
        std::swap(m_slot, m_alt);
    }
    ~TAltTextSwap() { std::swap(m_slot, m_alt); }
    TAltTextSwap(const TAltTextSwap&) = delete;
    TAltTextSwap& operator=(const TAltTextSwap&) = delete;

private:
    std::string& m_slot;
    std::string& m_alt;
};

}  // namespace

std::string TMainCell::GetDisplayText()
{
    TReport* report = Cell ? Cell->Report : nullptr;
    TTask* task = report ? report->Task : nullptr;
    TDataCell* data = GetDataCell();
    // The substitution applies only where the report shows sort text and the grid cell lies in a
    // sorted area.
    const bool sorted = report && report->ShowSortText && IsSortedAreaCell(*Cell);
    // The optional keeps the swap alive until after the return value is built, across every return
    // below, so the original text or value is restored afterwards.
    std::optional<TAltTextSwap> swap;
    if (sorted) swap.emplace(*this);
    if (!data) {
        // The report's AdjustDatahead cell, matched by name, shows the task's Adjuststr only while
        // the report is unit-adjusted, and nothing without a task.
        if (report && !report->AdjustDatahead.empty() && enc::SameText(GetName(), report->AdjustDatahead) &&
            report->IsUnitAdjusted())
            return task ? task->Adjuststr : std::string();
        return GetFixedText();
    }
    // In a query mode, cells of type dtL and code-input cells show the query text formatted; all
    // other data cells show it unformatted.
    if (task && task->IsQueryMode())
        return data->DataType == dtL || data->IsCodeInput() ? data->FormatValue(data->QueryText)
                                                            : data->QueryText;
    // The stand-in value is shown as it is formatted; the kept display text belongs to the real value.
    return sorted ? data->FormatValue(data->Value) : data->GetDisplayValue();
}

std::string TMainCell::GetFixedText() { return ExpandMacros(Text); }

std::string TMainCell::ExpandMacros(const std::string& text)
{
    // Any missing link from cell to report to task leaves the text unexpanded.
    TTask* task = Cell && Cell->Report ? Cell->Report->Task : nullptr;
    if (!task) return text;
    std::string caption;
    // The caption is computed only in the selective-summary view; otherwise no caption pointer is
    // passed, and the period macro goes to the resolver like any other name.
    if (task->IsSelectiveSumView()) caption = task->GetSelectiveSumTitle();
    return ExpandMacroText(
        text, [this, task](const std::string& name) { return task->ResolveHeadVariable(this, name); },
        task->IsSelectiveSumView() ? &caption : nullptr);
}

int TMainCell::GetBottomRow() const
{
    const TReport* report = Cell->Report;
    // Scans down from the row after the cell until a missing cell, a cell with its top edge set (a
    // new area) or RowCount; a two-row area starting at row 4 returns 6.
    int row = Cell->Row + 1;
    while (row < report->RowCount) {
        const TCell* below = report->GetCell(row, Cell->Col);
        if (!below || (below->Flags & cfTopEdge)) break;
        ++row;
    }
    return row;
}

int TMainCell::GetRightCol() const
{
    const TReport* report = Cell->Report;
    int col = Cell->Col + 1;
    // The same scan across columns, stopped by a left edge; an area that reaches the last column
    // returns ColCount.
    while (col < report->ColCount) {
        const TCell* right = report->GetCell(Cell->Row, col);
        if (!right || (right->Flags & cfLeftEdge)) break;
        ++col;
    }
    return col;
}

TMainCell::Range TMainCell::GetCellRange() const
{
    // The counts are distances to the first row and column past the area, so an area at column 2
    // whose right column is 5 spans 3 columns.
    return {Cell->Col, Cell->Row, GetBottomRow() - Cell->Row, GetRightCol() - Cell->Col};
}

void TMainCell::SetText(const std::string& text)
{
    if (Text != text) Text = text;
}

void TMainCell::MakeTextCell(const std::string& text)
{
    // A cell that is already a text cell keeps both its text and its data cell.
    if (Kind == mkText) return;
    // The data cell object is freed, and a text cell never makes a new one, because GetDataCell
    // requires the data kind.
    DataCell.reset();
    Kind = mkText;
    Text = text;
}

void TMainCell::CopyLinesAndLabels(const TMainCell& source)
{
    Lines = source.Lines;
    Labels = source.Labels;
}

void TMainCell::FreeLinesAndLabels()
{
    Lines.clear();
    Labels.clear();
}

void TMainCell::Assign(const TMainCell& source)
{
    Kind = source.Kind;
    Flags = source.Flags;
    Layout.reset();  // made again from the copied layout byte
    Font = source.Font;
    Borders = source.Borders;
    CopyLinesAndLabels(source);
    Text = source.Text;
    // Picture fields are copied only when this cell is a picture after the Kind is copied;
    // otherwise the old ones stay.
    if (IsPicture()) {
        PictureName = source.PictureName;
        Picture = source.Picture;
    }
    // Any earlier data cell goes; a clone for this owner is made only when both cells are data
    // cells and the source has made its data cell, otherwise it is made lazily later.
    DataCell.reset();
    if (IsDataCell() && source.DataCell) DataCell = source.DataCell->Clone(this);
}

bool TMainCell::CanHaveLink() const
{
    const TReport* report = Cell ? Cell->Report : nullptr;
    // Links are offered only on fixed cells with blank trimmed text, in a report that is not Xxb
    // and whose Kind is at most 6.
    return report && !report->IsXxb() && report->Kind <= 6 && IsFixCell() && lib::Trim(Text).empty();
}

void TMainCell::SaveProps()
{
    if (DataCell) DataCell->SaveProps();  // the data cell's own keys first
    if (CanHaveLink()) {
        // Whenever the cell can have a link, the link key is written, with an empty value when
        // there is no link object; the flags and row count follow only when a link exists.
        lib::PutOpt(Props, "LinkedPlanar", Link ? Link->LinkText : std::string());
        if (Link) {
            lib::PutOptBool(Props, "LinkedPlanar_NeedHj", Link->NeedHj != 0);
            lib::PutOptBool(Props, "LinkedPlanar_SortByKeyCell", Link->SortByKeyCell != 0);
            lib::PutOptInt(Props, "LinkedPlanar_PrintRowcount", Link->PrintRowcount);
        }
    }
    // Colours are stored as signed 32-bit integers; the cast keeps the bits, so 0x80000018 is
    // written as a negative number.
    lib::PutOptInt(Props, "Pc", static_cast<std::int32_t>(GetLayout().PrintColor));
    lib::PutOptInt(Props, "bkColor", static_cast<std::int32_t>(GetLayout().BkColor));
}

void TMainCell::LoadProps()
{
    // A fresh link object replaces any earlier one on every load, even when the cell cannot have a
    // link, so Link is never null afterwards.
    Link = std::make_unique<TlinkInfor>(this);
    std::string value;
    if (CanHaveLink()) {
        // An absent or empty LinkedPlanar key leaves the link text empty.
        if (!(value = lib::GetOpt(Props, "LinkedPlanar")).empty()) Link->SetLinkText(value);
        const auto flag = [this, &value](const char* key, std::uint8_t& field) {
            value = enc::AsciiLower(lib::GetOpt(Props, key));
            // A flag takes only "true" or "false", in any ASCII case; any other value keeps the
            // field's default (NeedHj 1, SortByKeyCell 0).
            if (value == "true" || value == "false") field = value == "true";
        };
        flag("LinkedPlanar_NeedHj", Link->NeedHj);
        flag("LinkedPlanar_SortByKeyCell", Link->SortByKeyCell);
        std::int32_t rows = 0;
        // A row count is taken only when it parses and is positive; otherwise PrintRowcount keeps
        // its earlier value.
        if (lib::TryStrToInt(lib::GetOpt(Props, "LinkedPlanar_PrintRowcount"), rows) && rows > 0)
            Link->PrintRowcount = rows;
    }
    // A missing Pc key keeps the layout's print colour, and that colour is also StrToIntRound's
    // default; for bkColor the default is white.
    if (lib::FindListOption(Props, "Pc", value))
        GetLayout().PrintColor = static_cast<std::uint32_t>(
            lib::StrToIntRound(value, static_cast<std::int32_t>(GetLayout().PrintColor)));
    if (lib::FindListOption(Props, "bkColor", value))
        GetLayout().BkColor = static_cast<std::uint32_t>(lib::StrToIntRound(value, 0xFFFFFF));
}

// ---- THeadMainCell ----

void THeadMainCell::SaveProps()
{
    // The head cell's own keys go in before the main cell's keys.
    lib::PutOpt(Props, "HoriAlignOption", HoriAlignName(HoriAlignOption));
    lib::PutOptExp(Props, "DisplayCondition", DisplayCondition);
    TMainCell::SaveProps();
}

void THeadMainCell::LoadProps()
{
    // Loading runs the other way round: the main cell's keys first, then the alignment and the
    // display condition.
    TMainCell::LoadProps();
    HoriAlignOption = static_cast<std::uint8_t>(HoriAlignFromName(lib::GetOpt(Props, "HoriAlignOption")));
    // The condition is cleared first, so a missing key leaves it empty instead of keeping an
    // earlier one.
    DisplayCondition = {};
    lib::GetOptExp(Props, "DisplayCondition", DisplayCondition);
}

lib::TRect THeadMainCell::GetRect() const
{
    const TReport* report = Cell ? Cell->Report : nullptr;
    // Without a report, the position is used unscaled.
    const float zx = report ? report->ZoomX : 1.0f;
    const float zy = report ? report->ZoomY : 1.0f;
    const auto scale = [](std::int32_t v, float z) {
        // lround rounds half away from zero, so 15 at zoom 1.5 gives 22.5 and then 23, and -15
        // gives -23.
        return static_cast<std::int32_t>(std::lround(v * static_cast<double>(z)));
    };
    return {scale(Position.Left, zx), scale(Position.Top, zy), scale(Position.Right, zx),
            scale(Position.Bottom, zy)};
}

bool THeadMainCell::IsVisible() const
{
    if (!Visible) return false;
    // An empty compiled condition means there is no condition, so a visible cell shows.
    if (DisplayCondition.Hz.empty()) return true;
    TReport* report = Cell ? Cell->Report : nullptr;
    // The condition holds only when the evaluation returns exactly "TRUE"; without a report the
    // cell is hidden.
    return report && report->EvaluateExpression(DisplayCondition.Hz) == "TRUE";
}

bool THeadMainCell::IsAboveGridBottom() const
{
    const TReport* report = Cell ? Cell->Report : nullptr;
    if (!report || !report->IsPlanar()) return true;
    // The grid bottom is the origin's Y plus the row heights, counting no more rows than
    // RowHeights holds.
    std::int64_t gridBottom = report->Origin.Y;
    for (int r = 0; r < report->RowCount && r < static_cast<int>(report->RowHeights.size()); ++r)
        gridBottom += report->RowHeights[r];
    return Position.Top < gridBottom;
}

// ---- TCell ----

TCell::~TCell() = default;

TMainCell* TCell::MainCell()
{
    // Only an area's top-left cell owns a main cell; the other cells of the area reach it through
    // AreaMain.
    if (!IsMaincell()) return nullptr;
    if (!OwnMainCell) OwnMainCell = std::make_unique<TMainCell>(this);
    return OwnMainCell.get();
}

void TCell::Assign(const TCell& source)
{
    Flags = source.Flags;
    // Flags are copied first, so whether this cell is a main cell follows the source's edge bits.
    if (!IsMaincell()) return;
    TMainCell* main = MainCell();
    // When the source's main cell was never made, this cell's main cell stays as it was, or at its
    // defaults if it is new.
    if (source.OwnMainCell) main->Assign(*source.OwnMainCell);
}

TMainCell* TCell::AreaMain() { return AreaMainCell ? AreaMainCell : MainCell(); }

bool TCell::IsPlanarTotalCell()
{
    if (!Report || !Report->IsPlanar()) return false;
    const int dataRow = Report->FirstDataRow();
    // Only the row right after the first data row qualifies, and a negative first data row means
    // there is none.
    if (dataRow < 0 || Row != dataRow + 1) return false;
    TCell* templateCell = Report->GetCell(dataRow, Col);
    // The template cell's area main cell is used, so a merged template cell still finds its data
    // cell.
    TMainCell* templateMain = templateCell ? templateCell->AreaMain() : nullptr;
    TDataCell* data = templateMain ? templateMain->GetDataCell() : nullptr;
    if (!data || !data->IsAutoSum()) return false;
    TMainCell* own = MainCell();
    // The total cell must itself be a fixed main cell.
    if (!own || own->IsDataCell()) return false;
    std::string normalized;
    // Blank text, or text that the template's ParseInput accepts, keeps the cell a total cell.
    return lib::Trim(own->Text).empty() || data->ParseInput(own->Text, normalized);
}

TMainCell* TCell::GetTotalSourceCell()
{
    if (!IsPlanarTotalCell()) return nullptr;
    // IsPlanarTotalCell guarantees a report and the row after the first data row, so Row - 1 is
    // the template row.
    TCell* above = Report->GetCell(Row - 1, Col);
    return above ? above->AreaMain() : nullptr;
}

TMainCell* THeadCell::MainCell()
{
    // Header cells always own a THeadMainCell, made on first request, whatever their flags.
    if (!OwnMainCell) OwnMainCell = std::make_unique<THeadMainCell>(this);
    return OwnMainCell.get();
}

// ---- macros ----

std::string ExpandMacroText(const std::string& text,
                            const std::function<std::string(const std::string&)>& resolve,
                            const std::string* selectiveCaption)
{
    static constexpr std::string_view kPeriodMacro = "%t1%年%t2%月";
    std::string result = text;
    if (selectiveCaption) {
        const std::string lower = enc::AsciiLower(text);
        // The period macro is looked for in the lower-cased text; when it is found, the result
        // becomes that lower-cased text with the caption in place, and when it is absent the
        // original case is kept.
        if (lower.find(kPeriodMacro) != std::string::npos)
            result = lib::ReplaceAllStr(lower, kPeriodMacro, *selectiveCaption);
    }
    // Scans left to right for pairs of percent signs; the text between the two is a macro name,
    // empty for "%%".
    std::size_t pos = 0;
    for (;;) {
        const std::size_t open = result.find('%', pos);
        if (open == std::string::npos) break;
        const std::size_t close = result.find('%', open + 1);
        if (close == std::string::npos) break;  // a lone "%" ends the scan
        const std::string name = result.substr(open + 1, close - open - 1);
        const std::string value = resolve(name);
        // An unknown name stays in the text and the scan moves past its closing percent sign, so
        // that sign cannot open another macro.
        if (value == "\x01") {
            pos = close + 1;
            continue;
        }
        result.replace(open, close - open + 1, value);
        // Scanning resumes after the inserted value, so percent signs in a value are not expanded
        // again; "%a%b" with a resolved to "x" yields "xb".
        pos = open + value.size();
    }
    return result;
}

}  // namespace qs::api
