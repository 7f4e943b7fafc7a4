/*
 * Turns a floating-format report into a fixed-format companion. BuildFloatReport accepts only
 * rkFloatFormatCal reports and runs Prepare then Build on one factory. Prepare copies the
 * template, with its filter option text, and picks the first TFXQ area. It also refreshes the
 * floating indicators against a line limit and pairs rank indicators. Build expands each listed
 * floating line into one line per indicator item. Finish converts the copy to rkFormatCal, shifts
 * head cells, links template and result, and moves the report into the task, leaving m_report
 * empty so the factory cannot build twice.
 */
#include "analysis/FloatTable.h"

#include <algorithm>

#include "analysis/AreaCalc.h"
#include "analysis/FilterOption.h"
#include "analysis/FloatZb.h"
#include "analysis/Objects.h"
#include "analysis/RowColChange.h"
#include "analysis/SheetHelpers.h"
#include "formula/CalcReport.h"
#include "formula/FormulaTools.h"
#include "lib/NumberText.h"
#include "lib/RtlText.h"
#include "lib/StrUtil.h"
#include "platform/base/Error.h"
#include "platform/base/Seam.h"
#include "platform/encoding/Gbk.h"
#include "share/api/Texts.h"
#include "share/api/report/Cell.h"
#include "share/api/report/DataCell.h"
#include "share/api/report/Report.h"
#include "share/api/seams/AnalysisSeam.h"
#include "share/api/seams/FormulaSeam.h"
#include "share/api/task/ReportInfos.h"
#include "share/api/task/Task.h"
#include "share/api/task/TaskParts.h"

namespace qs::analysis {

namespace {

constexpr char kTooManyLines[] = "浮动表行列数超过最大限制,不能刷新数据!";
constexpr char kFloatSuffix[] = "_Float";
constexpr char kFormulaCaption[] = "调整公式";

// The data cell of the grid position's own area origin; nullptr otherwise.
api::TDataCell* OriginDataCell(api::TReport& report, int row, int col)
{
    // Only the origin cell of an area yields its data cell; other cells of a merged area give
    // nullptr.
    api::TCell* cell = report.GetCell(row, col);
    if (!cell || !cell->IsMaincell() || !cell->OwnMainCell) return nullptr;
    return cell->OwnMainCell->IsDataCell() ? cell->OwnMainCell->GetDataCell() : nullptr;
}

// A copy of the area's condition text for one item: its SVAL() call becomes the code.
std::string ItemCondition(const std::string& condition, const std::string& code)
{
    return formula::ReplaceSval(condition, code);
}

}  // namespace

TFloatRpfFactory::TFloatRpfFactory(api::TReport& floatSheet) : m_template(floatSheet) {}
TFloatRpfFactory::~TFloatRpfFactory() = default;

void TFloatRpfFactory::Prepare()
{
    // The task is needed to make the copy.
    if (!m_template.Task) throw Exception(api::texts::kAnalyseOwnerNil);
    m_report = Seam<api::IFormulaSeam>().MakeReport(m_template.Task);
    m_report->CopyFrom(m_template);
    m_report->Name = m_template.Name;
    m_report->IndexCells();
    // The filter option passes through its saved text, so the copy gets the same settings in its
    // own object.
    if (api::TanalyseObj* mine = m_report->GetAnalyseObj())
        if (api::TanalyseObj* theirs = m_template.GetAnalyseObj())
            if (TFilterOption* to = FilterOf(*mine))
                if (TFilterOption* from = FilterOf(*theirs)) {
                    std::string text;
                    from->SaveText(text);
                    to->LoadText(text);
                }
    // The first TFXQ in Fxqs order is the floating area; without one the report counts as floating
    // by rows and Build expands nothing.
    for (auto& [name, area] : m_report->Fxqs)
        if (auto* fxq = dynamic_cast<TFXQ*>(area.get())) {
            m_area = fxq;
            break;
        }
    m_byRow = !m_area || m_area->RowisCondition;
    // m_gridBottom marks where the template's grid ends; Finish moves head cells at or below it by
    // the change in grid height.
    for (int height : m_template.RowHeights) m_gridHeight += height;
    m_gridBottom = m_gridHeight + m_template.Origin.Y;

    int items = 0;
    const int lines = m_byRow ? m_report->RowCount : m_report->ColCount;
    std::vector<TFloatZb*> indicators;
    for (api::TDataCell* data : m_report->DataCells)
        if (TFloatZb* zb = FloatZbOf(data->Indicator.get())) indicators.push_back(zb);
    for (TFloatZb* zb : indicators) {
        zb->Refresh(*m_report);
        items += zb->ItemCount();
        // The item sum accumulates across indicators, so the limit covers the whole report. For
        // example, indicators of 5 and 7 items on a 10-line report test 15 and then 22 against
        // kMaxFloatLines.
        if (items + lines > kMaxFloatLines) throw Exception(kTooManyLines);
    }

    Ranks.clear();
    if (!m_area) return;
    const auto& zbs = m_area->Zbs;
    for (std::size_t i = 0; i < zbs.size(); ++i) {
        // Each rank indicator at index i is paired with the first other indicator j whose trimmed
        // name matches it with ASCII case ignored. A descending rank gets order "0", an ascending
        // one "1".
        const int method = zbs[i]->CalcMethod;
        if (method != fkRankUp && method != fkRankDown) continue;
        for (std::size_t j = 0; j < zbs.size(); ++j) {
            if (j == i || enc::AsciiUpper(lib::Trim(zbs[j]->Name)) != enc::AsciiUpper(lib::Trim(zbs[i]->Name)))
                continue;
            Ranks.push_back({static_cast<int>(i), static_cast<int>(j), method == fkRankDown ? "0" : "1"});
            break;
        }
    }
}

api::TReport* TFloatRpfFactory::Build()
{
    auto* floating = dynamic_cast<TFloatFormatCal*>(m_report->GetAnalyseObj());
    if (floating && m_area) {
        for (std::size_t n = 0; n < floating->FloatRowCols.size(); ++n) {
            // FloatRowCols holds 1-based line numbers. ExpandLine shifts the later entries by the
            // lines it adds, so each number read here already points at its moved line.
            const int line = floating->FloatRowCols[n] - 1;
            TFloatZb* found = nullptr;
            int row = 0, col = 0;
            for (api::TDataCell* data : m_report->DataCells) {
                TFloatZb* zb = FloatZbOf(data->Indicator.get());
                const api::TCell* cell = zb && data->MainCell ? data->MainCell->Cell : nullptr;
                if (!cell || (m_byRow ? cell->Row : cell->Col) != line) continue;
                found = zb;
                row = cell->Row;
                col = cell->Col;
                break;
            }
            // An indicator with no items leaves its line as it is.
            if (found && found->ItemCount() > 0) ExpandLine(*found, row, col);
        }
    }
    // The pointer is taken first because Finish moves m_report into the task.
    api::TReport* made = m_report.get();
    Finish();
    return made;
}

void TFloatRpfFactory::ExpandLine(TFloatZb& zb, int row, int col)
{
    api::TReport& report = *m_report;
    const int r = m_byRow ? row : col;  // the line
    const int condition = m_area->ConditionIndexOf(r);
    // A line outside the area's conditions is not expanded.
    if (condition < 0) return;
    const int across = m_byRow ? report.ColCount : report.RowCount;
    const auto at = [&](int line, int pos) {
        return m_byRow ? report.GetCell(line, pos) : report.GetCell(pos, line);
    };

    // The line's formula cells with a floating template, in evaluation order.
    struct TFormulaCell {
        int Pos;
        std::string Template;
        int Order;
    };
    std::vector<TFormulaCell> formulas;
    for (int pos = 0; pos < across; ++pos) {
        api::TCell* cell = at(r, pos);
        api::TDataCell* data = cell ? OriginDataCell(report, cell->Row, cell->Col) : nullptr;
        if (!data || data->FormulaExp.Zz.empty() || data->FloatCellExp.Zz.empty()) continue;
        formulas.push_back({pos, data->FloatCellExp.Zz,
                            EvalSequencePosition(report.ExpCalcSequence, lib::CellName(cell->Row, cell->Col))});
    }
    // Cells keep their evaluation order. The unsigned cast sends a negative position after every
    // non-negative one.
    std::stable_sort(formulas.begin(), formulas.end(), [](const TFormulaCell& a, const TFormulaCell& b) {
        return static_cast<unsigned>(a.Order) < static_cast<unsigned>(b.Order);
    });

    // The indicator leaves its cell before the cell becomes a caption; it goes with the expansion.
    std::unique_ptr<api::TLinkObj> detached;
    // detached keeps zb alive until this method returns, since zb's items and sort settings are
    // still read below.
    if (api::TDataCell* own = OriginDataCell(report, row, col); own && own->Indicator.get() == &zb) {
        std::erase(report.IndicatorObjects, own->Indicator.get());
        detached = std::move(own->Indicator);
    }
    std::vector<TFloatzbItem> items = zb.Items.Items();

    const int lines = m_byRow ? report.RowCount : report.ColCount;
    // Items beyond the first need new lines, capped by the free room under kMaxFloatLines. For
    // example, 4 items on a 30-line report add 3 lines; with no room, only the first item is
    // shown.
    const int added = std::max(0, std::min(static_cast<int>(items.size()) - 1, kMaxFloatLines - lines));
    if (added > 0) {
        TRpfRowColChange change;
        change.Report = &report;
        if (m_byRow)
            change.InsertRows(r, true, added);
        else
            change.InsertCols(r, true, added);
        // The new lines are copies of the template line, which now is the last of them.
        for (int j = 0; j < added; ++j)
            for (int pos = 0; pos < across; ++pos) {
                api::TCell* target = at(r + j, pos);
                api::TCell* source = at(r + added, pos);
                target->Assign(*source);
                // Copied data cells get fresh ids so ids stay unique in the report.
                if (target->IsMaincell() && target->OwnMainCell && target->OwnMainCell->IsDataCell())
                    if (api::TDataCell* data = target->OwnMainCell->GetDataCell())
                        data->id = ++report.MaxCellUniqueId;
            }
        RenumberCells(report);
        report.IndexCells();
        (m_byRow ? m_area->FxqRect.Bottom : m_area->FxqRect.Right) += added;
    }
    const int count = added + 1;
    const std::string templateCondition = m_area->CalcConditions[static_cast<std::size_t>(condition)];
    // The template condition is inserted added times, so indices condition to condition+added all
    // hold it before each is tailored to its item.
    m_area->CalcConditions.insert(m_area->CalcConditions.begin() + condition, static_cast<std::size_t>(added),
                                  templateCondition);
    const int c = m_byRow ? col : row;  // the indicator's place across the line
    for (int j = 0; j < count; ++j) {
        const TFloatzbItem& item = items[static_cast<std::size_t>(j)];
        m_area->CalcConditions[static_cast<std::size_t>(condition + j)] =
            ItemCondition(templateCondition, item.Code);
        // The indicator's own place becomes a fixed caption cell naming the item.
        if (api::TCell* cell = at(r + j, c)) MakeFixedCell(*cell, item.Caption);
    }
    if (auto* floating = dynamic_cast<TFloatFormatCal*>(report.GetAnalyseObj()))
        for (std::int32_t& number : floating->FloatRowCols)
            if (number >= r) number += added;

    std::string& order = report.ExpCalcSequence;
    if (added > 0)
        for (int j = 0; j < count; ++j)
            for (const TFormulaCell& f : formulas) {
                api::TCell* cell = at(r + j, f.Pos);
                api::TDataCell* data = cell ? OriginDataCell(report, cell->Row, cell->Col) : nullptr;
                if (!data) continue;
                const int line = r + j;
                data->FormulaExp.Zz =
                    formula::ReplaceNumberMark(f.Template, m_byRow ? line + 1 : line, m_byRow);
                data->FormulaExp.Hz = api::CompileFormula(report, kFormulaCaption, data->FormulaExp.Zz);
                data->BuildFormulaItems(data->FormulaExp.Zz, data->FormulaExp.Hz);
                // Each rewritten formula cell is moved to the front of the calculation order.
                PutInFrontOfSequence(order, lib::CellName(cell->Row, cell->Col));
            }

    // Ranks over the repeated lines.
    const int areaStart = m_byRow ? m_area->FxqRect.Left - 1 : m_area->FxqRect.Top - 1;
    for (const TRankinfo& rank : Ranks) {
        const auto name = [&](int j, int index) {
            const int pos = areaStart + index;
            return m_byRow ? lib::CellName(r + j, pos) : lib::CellName(pos, r + j);
        };
        // The range runs from the value cell on the first repeated line to the one on the last,
        // and each rank cell gets RANK(its value cell, "first:last", order).
        const std::string range = name(0, rank.ValueIndex) + ":" + name(count - 1, rank.ValueIndex);
        for (int j = 0; j < count; ++j) {
            const int pos = areaStart + rank.RankIndex;
            api::TDataCell* data =
                m_byRow ? OriginDataCell(report, r + j, pos) : OriginDataCell(report, pos, r + j);
            if (!data) continue;
            data->FormulaExp.Zz =
                "RANK(" + name(j, rank.ValueIndex) + ",\"" + range + "\"," + rank.Order + ")";
            data->FormulaExp.Hz = api::CompileFormula(report, kFormulaCaption, data->FormulaExp.Zz);
            data->BuildFormulaItems(data->FormulaExp.Zz, data->FormulaExp.Hz);
            // Rank cells are put at the front of the order, ahead of the formula cells moved there
            // above.
            order.insert(0, name(j, rank.RankIndex) + " ");
        }
    }
    report.IndexCells();  // the formula list and the calculation order are read again

    if (zb.needSort) {
        TSortinforItem sort;
        if (m_byRow)
            sort.CellRect = {c, r, m_area->FxqRect.Right - 1, r + count - 1};
        else
            sort.CellRect = {r, c, r + count - 1, m_area->FxqRect.Bottom - 1};
        sort.Keys.push_back({zb.SortKey - 1, zb.SortDescending});
        // Lines laid out as rows are sorted by column values, and the reverse.
        sort.SortedByRow = !m_byRow;
        SortItems.Items.push_back(sort);
    }
}

void TFloatRpfFactory::Finish()
{
    api::TReport& report = *m_report;
    api::TTask* task = report.Task;
    std::string filterText;
    if (api::TanalyseObj* object = report.GetAnalyseObj())
        if (TFilterOption* filter = FilterOf(*object)) filter->SaveText(filterText);
    report.Kind = api::rkFormatCal;
    report.AnalyseObj = Seam<api::IAnalysisSeam>().MakeAnalyseObj(api::rkFormatCal, report);
    auto* fixed = dynamic_cast<TFormatCal*>(report.AnalyseObj.get());
    if (fixed)
        if (TFilterOption* filter = FilterOf(*fixed)) filter->LoadText(filterText);
    // With AutoFloatSave the companion gets a unique name built from the template's name plus
    // "_Float"; otherwise it shares the template's name.
    if (m_template.AutoFloatSave)
        task->MakeUniqueReportName(m_template.Name + kFloatSuffix, report.Name);
    else
        report.Name = m_template.Name;
    report.DetailName = m_template.DetailName;
    report.Alias = m_template.Alias;
    report.IndexCells();
    report.RefreshHeadCells();
    int height = 0;
    for (int h : report.RowHeights) height += h;
    // Expansion grows the grid, so head cells below the old grid bottom move down by the same
    // height.
    const int growth = height - m_gridHeight;
    if (growth != 0)
        for (auto& [name, head] : report.HeadCells)
            if (api::THeadMainCell* main = head->HeadMainCell(); main && main->Position.Top >= m_gridBottom)
                report.MoveHeadCell(*main, 0, growth);
    if (fixed) {
        fixed->SortItems = SortItems;
        if (!SortItems.Items.empty()) report.ShowSortText = 1;
    }
    report.SourceReport = &m_template;
    m_template.ResultReport = &report;
    // A companion under the template's own name must not take over the template's catalogue entry.
    if (task->ReportCatalogue && report.Name != m_template.Name) task->ReportCatalogue->AddReport(report);
    // Ownership passes to the task; m_report is empty afterwards.
    task->AddReport(api::AdoptOwned<api::TReport>(std::move(m_report)));
}

api::TReport* BuildFloatReport(api::TReport& report)
{
    // Any other kind of report gives nullptr and nothing is built.
    if (report.Kind != api::rkFloatFormatCal) return nullptr;
    TFloatRpfFactory factory(report);
    factory.Prepare();
    return factory.Build();
}

}  // namespace qs::analysis
