// What analysis sheets ask of a cell: the analysis area it lies in and that area's caption for it, the
// floating rows of floating analysis tables, the indicator kinds of its data cell and its pick text.
#include "platform/base/Seam.h"
#include "share/api/Texts.h"
#include "share/api/report/AnalyseObj.h"
#include "share/api/report/Cell.h"
#include "share/api/report/DataCell.h"
#include "share/api/report/LinkObj.h"
#include "share/api/report/Report.h"
#include "share/api/seams/AnalysisSeam.h"

#include <algorithm>

namespace qs::api {

namespace {

bool AreaHolds(const TFxqArea& area, int row, int col)
{
    // All four bounds are inclusive, in the 1-based numbering of the area description.
    return col >= area.Left && col <= area.Right && row >= area.Top && row <= area.Bottom;
}

// The first area of the report that holds the grid cell, with its description.
TFXQ* FindArea(TCell& cell, TFxqArea& description)
{
    // Header cells and cells without a report lie in no area.
    if (!cell.Report || dynamic_cast<THeadCell*>(&cell)) return nullptr;
    IAnalysisSeam& analysis = Seam<IAnalysisSeam>();
    for (const auto& entry : cell.Report->Fxqs) {
        TFxqArea area;
        // Null entries and areas that the analysis seam cannot describe are skipped.
        if (entry.second && analysis.DescribeFxq(*entry.second, area) &&
            AreaHolds(area, cell.Row + 1, cell.Col + 1)) {
            // Only a matched area's description reaches the caller; a miss leaves description
            // untouched.
            description = std::move(area);
            return entry.second.get();
        }
    }
    return nullptr;
}

TDataCell* DataCellOf(TCell& cell)
{
    TMainCell* main = cell.AreaMain();
    return main ? main->GetDataCell() : nullptr;
}

}  // namespace

TFXQ* TCell::GetFxq()
{
    TFxqArea area;
    return FindArea(*this, area);
}

std::string TCell::GetFxqCaption()
{
    if (!DataCellOf(*this)) return {};
    TFxqArea area;
    if (!FindArea(*this, area)) return {};
    // The offsets from the area's top-left corner pick the indicator and the condition; a cell at
    // row index 4 in an area whose Top is 3 has offset 2.
    std::size_t indicator = static_cast<std::size_t>(Row + 1 - area.Top);
    std::size_t condition = static_cast<std::size_t>(Col + 1 - area.Left);
    // When the area's rows are conditions, the two offsets swap roles.
    if (area.RowsAreConditions) std::swap(indicator, condition);
    std::string text;
    if (indicator < area.Indicators.size()) text += "指标:" + area.Indicators[indicator] + " ";
    if (condition < area.Conditions.size()) {
        const std::string& source = area.Conditions[condition];
        text += "条件:" + (source.empty() ? std::string("空") : source) + " ";
    }
    return text;
}

bool TCell::IsFloatRowCell()
{
    const TanalyseObj* object = Report ? Report->GetAnalyseObj() : nullptr;
    if (!object || Report->Kind != rkFloatFormatCal || !IsInFxq()) return false;
    std::vector<int> lines;
    bool columns = false;
    // The seam also reports whether the lines are columns; a failing call counts as not floating.
    if (!Seam<IAnalysisSeam>().GetFloatLines(*object, lines, columns)) return false;
    // Lines are numbered from 1, so the zero-based Col or Row is shifted by one.
    return std::find(lines.begin(), lines.end(), (columns ? Col : Row) + 1) != lines.end();
}

bool TCell::IsFloatZbCell()
{
    const TDataCell* data = Report && Report->Kind == rkFloatFormatCal ? DataCellOf(*this) : nullptr;
    const std::uint8_t kind = data && data->Indicator ? data->Indicator->Kind() : 0xFF;
    return kind == lkFloatZb || kind == lkSubNodeFloatZb || kind == lkSubCodeFloatZb;
}

bool TCell::IsGroupDefCell()
{
    const TDataCell* data = Report && Report->Kind == rkQueryList ? DataCellOf(*this) : nullptr;
    return data && data->Indicator && data->Indicator->Kind() == lkGroupDefCell;
}

std::string TMainCell::GetIndicatorCaption()
{
    TReport* report = Cell ? Cell->Report : nullptr;
    // Only data cells of query lists and horizontal lists get a caption.
    if (!report || (report->Kind != rkQueryList && report->Kind != rkHoriList) || !IsDataCell()) return {};
    const TDataCell* data = GetDataCell();
    const TLinkObj* link = data ? data->Indicator.get() : nullptr;
    if (!link) return {};
    if (link->Kind() == lkZb) {
        // The kind check is what makes the static cast to TZb valid.
        const auto& zb = static_cast<const TZb&>(*link);
        return zb.Caption + "  " + zb.Expression;
    }
    if (link->Kind() == lkGroupDefCell) {
        std::string text;
        std::string expression;
        // A group definition that the seam cannot describe gets an empty caption.
        if (Seam<IAnalysisSeam>().GetGroupDefTexts(*link, text, expression))
            return texts::kGroupBasisCaption + text + "  " + expression;
    }
    return {};
}

std::string TCell::GetPickText()
{
    // Analysis kinds ask the seam for the whole pick text, and all other reports use the area main
    // cell's full name.
    if (Report && Report->IsAnalysisKind()) return Seam<IAnalysisSeam>().GetAnalysePickText(*this);
    TMainCell* main = AreaMain();
    return main ? main->GetFullName() : std::string();
}

}  // namespace qs::api
