/*
 * Finds the main cells whose indicator detail name matches a text, in the task's basic reports,
 * its analysis reports or both, as the flags choose. SearchZbs first collects the chosen reports,
 * then walks each one's grid cell by cell and then its header cells. Every main cell goes through
 * one shared visitor: it asks place first, then tests ZbNameMatches, then records a hit with its
 * display text and match position. A false return from the visitor ends the whole walk at once,
 * and the hits gathered so far are returned.
 */
#include "analysis/ZbSearch.h"

#include "analysis/Texts.h"
#include "platform/encoding/Gbk.h"
#include "share/api/report/Cell.h"
#include "share/api/report/DataCell.h"
#include "share/api/report/Report.h"
#include "share/api/task/Task.h"

namespace qs::analysis {

namespace {

// With kSearchMatchCase set the text is used as it is; otherwise both sides are passed through
// enc::AsciiUpper, so case is ignored.
std::string Folded(const std::string& text, std::uint8_t flags)
{
    return flags & kSearchMatchCase ? text : enc::AsciiUpper(text);
}

}  // namespace

bool ZbNameMatches(api::TMainCell& cell, const std::string& text, std::uint8_t flags)
{
    if (cell.IsFixCell()) return false;
    api::TDataCell* data = cell.GetDataCell();
    // A missing data cell or an empty detail name never matches, even when the search text is
    // empty.
    if (!data || data->DetailName.empty()) return false;
    const std::string name = Folded(data->DetailName, flags);
    const std::string wanted = Folded(text, flags);
    // Whole word means the whole folded name equals the text; otherwise it is a substring test, so
    // an empty text matches every named cell (find("") returns 0).
    return flags & kSearchWholeWord ? name == wanted : name.find(wanted) != std::string::npos;
}

std::vector<TZbSearchHit> SearchZbs(api::TTask& task, const std::string& text, std::uint8_t flags,
                                    const std::function<bool(const api::TReport&, const std::string&)>& place,
                                    const std::function<void(const TZbSearchHit&)>& found)
{
    std::vector<api::TReport*> reports;
    // Basic reports come before analysis reports; with neither flag set there are no reports and
    // the result is empty.
    if (flags & kSearchBasicReports)
        for (const api::TReportItem& item : task.Reports)
            if (item.Object) reports.push_back(item.Object.get());
    if (flags & kSearchAnalysisReports)
        for (const api::TReportItem& item : task.AnalysisReports)
            if (item.Object) reports.push_back(item.Object.get());

    std::vector<TZbSearchHit> hits;
    auto visit = [&](api::TReport& report, api::TMainCell& cell) {
        // place sees the cell before the name test, so it can stop the run even on a cell that
        // would not match.
        if (place && !place(report, cell.GetFullName())) return false;
        if (!ZbNameMatches(cell, text, flags)) return true;
        TZbSearchHit hit;
        hit.Text = cell.GetFullName() + texts::kSearchZbName + cell.GetDataCell()->DetailName;
        // The position is the first occurrence in the whole hit text, which can fall in the report
        // or cell name part before the indicator name; it is 0 when the text is not found.
        const std::size_t pos = Folded(hit.Text, flags).find(Folded(text, flags));
        hit.MatchPos = pos == std::string::npos ? 0 : pos;
        hit.Report = &report;
        hit.Cell = &cell;
        hits.push_back(std::move(hit));
        if (found) found(hits.back());
        return true;
    };
    for (api::TReport* report : reports) {
        for (int row = 0; row < report->RowCount; ++row)
            for (int col = 0; col < report->ColCount; ++col) {
                api::TCell* cell = report->GetCell(row, col);
                if (!cell || !cell->IsMaincell() || !cell->MainCell()) continue;
                // Returning here ends both loops and skips all remaining reports, as well as the
                // header cells of this report.
                if (!visit(*report, *cell->MainCell())) return hits;
            }
        for (auto& [name, head] : report->HeadCells)
            if (head && head->MainCell() && !visit(*report, *head->MainCell())) return hits;
    }
    return hits;
}

}  // namespace qs::analysis
