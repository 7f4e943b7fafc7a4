/*
 * Builds and reshapes query-list sheets. TQueryListFactory makes a sheet from a TListQuery: it
 * snapshots the definition, then creates or clears the report. It either copies a named
 * variable-length table or lays out a caption row, a data row and an optional total row, attaches
 * a fresh TListQuery, and registers a new report with the task. TQueryListChangeFactory then adds
 * or removes the sequence, group and row-index columns and the total row to match the query's
 * flags. It rescans the layout before each step because every insertion or deletion moves columns.
 * AdjustQueryListRows fits the widths and heights of the caption and total rows to their texts.
 */
#include "analysis/QueryListFactory.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "analysis/GroupDefCell.h"
#include "analysis/Indicators.h"
#include "analysis/Objects.h"
#include "analysis/RowColChange.h"
#include "analysis/SheetHelpers.h"
#include "analysis/Texts.h"
#include "lib/CanvasUtils.h"
#include "lib/StrUtil.h"
#include "platform/base/Seam.h"
#include "platform/ui/Canvas.h"
#include "share/api/report/Cell.h"
#include "share/api/report/DataCell.h"
#include "share/api/report/GroupDef.h"
#include "share/api/report/Layout.h"
#include "share/api/report/Report.h"
#include "share/api/seams/FormulaSeam.h"
#include "share/api/task/Task.h"
#include "share/api/task/TaskOption.h"
#include "share/api/task/TaskParts.h"

namespace qs::analysis {

namespace {

// One row of a list definition, kept apart from the cells that own the indicators: a rebuild frees them.
struct TDefRow {
    // Text becomes the new indicator's expression, Caption the header text and the indicator's
    // caption, and Kind the group method written into the data cell's properties.
    std::string Text;
    std::string Caption;
    int Kind = 0;
};

// Layout bits of a main cell's layout byte.
constexpr std::uint8_t kLayoutWrap = 0x40;
// Cleared whenever kLayoutWrap is set, so a fitted fixed cell wraps instead of shrinking.
constexpr std::uint8_t kLayoutShrink = 0x20;
// These three are whole flag values assigned to a cell, not bits: 13 for an inserted data cell, 15
// for a sequence or row-index data cell, 2 for the fixed cells of a total row.
constexpr std::uint8_t kLayoutLeftBottom = 13;
constexpr std::uint8_t kLayoutRightBottom = 15;
constexpr std::uint8_t kLayoutLastRow = 2;

// X of the extent is used as a width (columns, title cells) and Y as a height.
ui::TPoint MeasureText(ui::ICanvas& canvas, const lib::TFont& font, const std::string& text)
{
    ui::TCanvasState state(canvas);
    canvas.SetFont(lib::CanvasFont(font, 1.0f));
    return canvas.TextExtent(text);
}

lib::TFont DefaultListFont()
{
    // Only the name and size come from the default cell font; style and colour keep the TFont
    // defaults.
    lib::TFont font;
    font.Name = DefaultCellFont().Name;
    font.Size = DefaultCellFont().Size;
    return font;
}

api::TMainCell* OriginMain(api::TReport& report, int row, int col)
{
    // nullptr for an absent cell or for one that is not a main cell, so callers skip such
    // positions.
    api::TCell* cell = report.GetCell(row, col);
    return cell && cell->IsMaincell() ? cell->MainCell() : nullptr;
}

void MakeTextCell(api::TCell& cell, const std::string& text)
{
    MakeFixedCell(cell, text);
    // The text also goes to the main cell, whose Text later code reads, for example when
    // AdjustQueryListRows measures it.
    if (api::TMainCell* main = cell.MainCell()) main->Text = text;
}

void SetRowHeight(api::TReport& report, int row, int height)
{
    // A row outside the height list is ignored.
    if (row >= 0 && row < static_cast<int>(report.RowHeights.size()))
        report.RowHeights[static_cast<std::size_t>(row)] = height;
}

void SetColWidth(api::TReport& report, int col, int width)
{
    // A column outside the width list is ignored.
    if (col >= 0 && col < static_cast<int>(report.ColWidths.size()))
        report.ColWidths[static_cast<std::size_t>(col)] = width;
}

// The caption a data cell of the first data row shows in column col.
api::TDataCell* DataRowCell(api::TReport& report, int dataRow, int col)
{
    // Returns a cell only when the main cell at (dataRow, col) is a data cell; otherwise nullptr.
    api::TMainCell* main = OriginMain(report, dataRow, col);
    return main && main->IsDataCell() ? main->GetDataCell() : nullptr;
}

std::vector<TDefRow> SnapshotRows(const TListQuery& query)
{
    std::vector<TDefRow> rows;
    // One row per indicator, in list order; a null indicator gives an empty caption and kind 0.
    for (const auto& [text, zb] : query.Zbs)
        rows.push_back({text, zb ? zb->Caption : std::string(), zb ? ZbAggregateKind(*zb) : 0});
    return rows;
}

}  // namespace

// The aggregate kind is stored in the indicator's IntValue.
int ZbAggregateKind(const api::TZb& zb) { return zb.IntValue; }

void AddSheetTitles(api::TReport& report, const std::string& title, ui::ICanvas& canvas)
{
    const lib::TFont titleFont{"楷体_GB2312", 24, lib::fsBold, 0};
    // Up to three title cells are added: the caption in a large bold font, then the period
    // caption, then the adjusted data head of the first report that has one.
    if (!title.empty()) {
        const ui::TPoint size = MeasureText(canvas, titleFont, title);
        api::THeadCell& cell = report.AddTitleCell(title, 2, &titleFont, true, {size.X, size.Y});
        cell.HeadMainCell()->HoriAlignOption = 3;
    }
    const lib::TFont lineFont{"宋体", 13, 0, 0};
    auto addLine = [&](const std::string& text, int alignment, std::uint8_t alignCode) {
        const ui::TPoint size = MeasureText(canvas, lineFont, text);
        api::THeadMainCell& main =
            *report.AddTitleCell(text, alignment, &lineFont, true, {size.X, size.Y}).HeadMainCell();
        // Each extra line moves 23 down from where AddTitleCell put it and is 17 high; a Top of 40
        // becomes 63 with Bottom 80. The design position is copied so both positions agree.
        main.Position.Top += 23;
        main.Position.Bottom = main.Position.Top + 17;
        main.DesignPosition = main.Position;
        main.HoriAlignOption = alignCode;
    };
    const std::string period = report.GetAnalysePeriodCaption();
    if (!period.empty()) addLine(period, 2, 3);
    std::string head;
    if (api::TTask* task = report.Task)
        for (const api::TReportItem& item : task->Reports) {
            const api::TReport* other = item.Object.get();
            // Skips the information report, reports without an adjusted data head, and reports
            // where that name finds no cell; the first report that fits wins.
            if (!other || other->IsXxb() || other->AdjustDatahead.empty()) continue;
            if (!other->FindCell(other->AdjustDatahead)) continue;
            head = lib::RemoveBlanks(other->GetCellText(other->AdjustDatahead));
            break;
        }
    if (!head.empty()) addLine(head, 1, 2);
}

// ---- TQueryListFactory ----

TQueryListFactory::TQueryListFactory(api::TTask& task, api::TReport* report, TListQuery& query,
                                     ui::ICanvas& canvas)
    : m_task(task), m_report(report), m_query(query), m_canvas(canvas)
{
}

TQueryListFactory::~TQueryListFactory() = default;

api::TReport& TQueryListFactory::Execute()
{
    // The definition is read whole before the report changes: on a rebuild the query and the indicators
    // it lists belong to the report being cleared.
    const std::vector<TDefRow> rows = SnapshotRows(m_query);
    // Cloned, like the snapshot above, because FreeOwned on a rebuild may free the original group
    // cell.
    std::unique_ptr<TGroupDefCell> group = m_query.GroupCell ? m_query.GroupCell->Clone() : nullptr;
    const std::int32_t planarTag = m_query.PlanarTag;

    if (!m_report) {
        m_newReport = Seam<api::IFormulaSeam>().MakeReport(&m_task);
        m_report = m_newReport.get();
    }
    api::TReport& report = *m_report;
    // A report that already has data cells is being rebuilt; a newly made one has none.
    m_rebuild = !report.DataCells.empty();
    auto object = api::TanalyseObj::Make<TListQuery>(&report);
    object->CopyFrom(m_query);
    object->GroupCell = group.get();
    // Zbs is rebuilt by CollectZbs from the new cells at the end, so the copied list is dropped.
    object->Zbs.clear();
    if (m_rebuild) object->PlanarTag = 0;

    // A copied variable-length table (PlanarTag set) is named by PlanarRpf; a rebuild drops the copy.
    api::TReport* planar = nullptr;
    // The copied table is used only on a first build, and only when PlanarRpf names a report of
    // the variable-length kind; otherwise the grid is built from the snapshot.
    if (!m_rebuild && planarTag != 0)
        if (api::TReport* named = m_task.FindReport(m_query.PlanarRpf); named && named->Kind == api::rkPlanar)
            planar = named;

    if (m_rebuild) {
        // Only the print option and the data-row height survive the reset; every other field is
        // freed and initialised again.
        const lib::TPrintOption print = report.PrintOption;
        const std::int32_t dataRowHeight = report.Planar_DataRowHeight;
        report.FreeOwned();
        report.InitFields(&m_task);
        report.PrintOption = print;
        report.Planar_DataRowHeight = dataRowHeight;
    }

    const TDefaultCellFont keptFont = DefaultCellFont();
    if (planar) {
        BuildFromPlanar(*planar);
    } else {
        // Rows are the caption, the data row and an optional total row, with one column per
        // indicator; four indicators with a total row give a 3 by 4 grid.
        report.SetGridSize(object->NeedTotalRow ? 3 : 2, static_cast<int>(rows.size()));
        for (std::size_t col = 0; col < rows.size(); ++col) {
            const TDefRow& def = rows[col];
            const int c = static_cast<int>(col);
            SetColWidth(
                report, c,
                static_cast<int>(std::lround(MeasureText(m_canvas, DefaultListFont(), def.Caption).X * 1.2)));
            for (int row = 0; row < report.RowCount; ++row) {
                api::TCell& cell = *report.GetCell(row, c);
                // Borders are set from where the cell lies on the grid's outer edges.
                SetBorders(*cell.MainCell(), row == 0, c == 0, c == report.ColCount - 1,
                           row == report.RowCount - 1);
                if (row == 0) {
                    MakeTextCell(cell, def.Caption);
                    ResetRpfCell(cell, def.Caption, true);
                } else if (row == 1) {
                    api::TMainCell& main = *cell.MainCell();
                    main.Kind = api::mkData;
                    api::TDataCell& data = *main.GetDataCell();
                    ResetRpfCell(cell, "", true);
                    TypeCellFromZb(report, cell, def.Text);
                    auto zb = std::make_unique<api::TZb>();
                    zb->Expression = def.Text;
                    zb->Caption = def.Caption;
                    data.Indicator = std::move(zb);
                    // Ids count from 1 in column order.
                    data.id = c + 1;
                    api::WriteGroupMethod(def.Kind, main.Props);
                } else {
                    const api::TDataCell* above = DataRowCell(report, 1, c);
                    const bool numeric = above && above->IsNumeric();
                    // A numeric column leaves its total cell blank. The first non-numeric column
                    // shows kTotalCaption and the others show "-".
                    MakeTextCell(cell, numeric ? std::string() : c == 0 ? texts::kTotalCaption : "-");
                }
            }
        }
        for (int row = 0; row < report.RowCount; ++row) SetRowHeight(report, row, kListRowHeight);
        report.Origin = {kListOriginX, kListOriginY};
        report.ExpCalcSequence = "||";
        report.IndexCells();
        AddSheetTitles(report, object->Caption, m_canvas);
    }
    DefaultCellFont() = keptFont;

    // The object moves into the report here; Finish and the later steps reach it through
    // GetAnalyseObj.
    report.SetAnalyseObj(std::move(object));
    Finish();
    // Row fitting applies only to a grid built here; reshaping applies to both kinds of build.
    if (!planar) AdjustQueryListRows(report, m_canvas);
    ChangeQueryList(report);
    // The group definition now lives in the list's own cell.
    if (auto* own = dynamic_cast<TListQuery*>(report.GetAnalyseObj())) {
        // The pointer must be cleared before returning: it points into the clone held by group,
        // which is freed when Execute ends.
        own->GroupCell = nullptr;
        own->CollectZbs();
    }
    return report;
}

void TQueryListFactory::BuildFromPlanar(api::TReport& planar)
{
    api::TReport& report = *m_report;
    // The whole table is copied except its audit items. Each data cell then gets a new indicator
    // whose expression is the full name of the table's main cell at the same row and column.
    report.CopyFrom(planar);
    report.AuditItems.Clear();
    for (api::TDataCell* data : report.DataCells) {
        if (!data || !data->MainCell || !data->MainCell->Cell) continue;
        api::TMainCell* source = OriginMain(planar, data->MainCell->Cell->Row, data->MainCell->Cell->Col);
        if (!source) continue;
        auto zb = std::make_unique<api::TZb>();
        zb->Expression = source->GetFullName();
        data->Indicator = std::move(zb);
    }
}

void TQueryListFactory::Finish()
{
    api::TReport& report = *m_report;
    auto* object = static_cast<TListQuery*>(report.GetAnalyseObj());
    // The sheet takes the query's caption as its alias and loses any two-dimensional key settings.
    report.Alias = object->Caption;
    report.D2KeyCells.clear();
    report.D2HZCodeCellName.clear();
    report.D2SubHJ = 0;
    report.Kind = api::rkQueryList;
    // Only a report made here is named uniquely from "Query" and handed to the task. A report that
    // was passed in is already in the task.
    if (!m_rebuild && m_newReport) {
        std::string name;
        m_task.MakeUniqueReportName("Query", name);
        report.Name = name;
        if (int dataRow = report.FirstDataRow(); dataRow >= 0) SetRowHeight(report, dataRow, kListRowHeight);
        report.Planar_DataRowHeight = kListPlanarDataRowHeight;
        m_task.AddReport(api::AdoptOwned<api::TReport>(std::move(m_newReport)));
    }
}

// ---- TQueryListChangeFactory ----

TQueryListChangeFactory::TQueryListChangeFactory(api::TReport& report)
    : m_report(report), m_query(*static_cast<TListQuery*>(report.GetAnalyseObj()))
{
    // The report's analysis object must be a TListQuery; ChangeQueryList checks this before
    // constructing.
    m_change.Report = &m_report;
}

void TQueryListChangeFactory::Scan()
{
    // Indexing comes first so that DataCells matches the current grid. The group cell is the first
    // data cell whose indicator is a group definition. The sequence and row-index columns are the
    // first data-row cells with those detail names.
    m_report.IndexCells();
    m_orderCol = m_rowIndexCol = -1;
    m_groupCell = nullptr;
    m_groupDef = nullptr;
    for (api::TDataCell* data : m_report.DataCells)
        if (data && data->Indicator && data->Indicator->Kind() == api::lkGroupDefCell) {
            m_groupDef = dynamic_cast<TGroupDefCell*>(data->Indicator.get());
            if (m_groupDef) {
                m_groupCell = data;
                break;
            }
        }
    // The total row is taken to be the last row whenever rows follow the data row.
    m_totalRow = m_report.HasRowsAfterDataRow() ? m_report.RowCount - 1 : -1;
    const int dataRow = m_report.FirstDataRow();
    if (dataRow < 0) return;
    for (int col = 0; col < m_report.ColCount; ++col) {
        api::TDataCell* data = DataRowCell(m_report, dataRow, col);
        if (!data) continue;
        if (data->DetailName == texts::kOrderCaption && m_orderCol < 0) m_orderCol = col;
        if (data->DetailName == texts::kRowIndexCaption && m_rowIndexCol < 0) m_rowIndexCol = col;
    }
}

std::string TQueryListChangeFactory::GroupHeaderText(const TGroupDefCell& wanted) const
{
    // The header is the group's CodeGroup, else the task's base user title, else the fixed
    // fallback.
    if (!wanted.CodeGroup.empty()) return wanted.CodeGroup;
    const api::TTask* task = m_report.Task;
    if (task && task->Option && !task->Option->baseUserTitle.empty()) return task->Option->baseUserTitle;
    return texts::kGroupColumnFallback;
}

int TQueryListChangeFactory::InsertListCol(int col, bool after, int width, const std::string& header,
                                           const std::string& caption)
{
    // The position is clamped to 0..ColCount; with ColCount 5, col 4 and after set, at is 5 and
    // the column is inserted after column 4.
    const int at = std::clamp(after ? col + 1 : col, 0, static_cast<int>(m_report.ColCount));
    // Without a data row, row 0 is treated as the data row.
    const int dataRow = std::max(m_report.FirstDataRow(), 0);
    if (at < m_report.ColCount)
        m_change.InsertCols(at, true, 1);
    else
        m_change.InsertCols(m_report.ColCount - 1, false, 1);
    SetColWidth(m_report, at, width);
    const bool narrow = caption == texts::kOrderCaption || caption == texts::kRowIndexCaption;
    for (int row = 0; row < m_report.RowCount; ++row) {
        api::TCell& cell = *m_report.GetCell(row, at);
        api::TMainCell& main = *cell.MainCell();
        if (row == dataRow) {
            main.Kind = api::mkData;
            main.Text.clear();
            api::TDataCell& data = *main.GetDataCell();
            data.DataType = api::dtC;
            ResetRpfCell(cell, "", true);
            data.DetailName = caption;
            // The id comes from the report's counter, so it stays unique across insertions.
            data.id = ++m_report.MaxCellUniqueId;
            main.Flags = narrow ? kLayoutRightBottom : kLayoutLeftBottom;
        } else {
            MakeTextCell(cell, row == 0 ? header : std::string());
        }
        // Clearing the layout makes it be built again from the new flags.
        main.Layout.reset();  // made again from the flags
    }
    return at;
}

void TQueryListChangeFactory::Execute()
{
    // The wanted group definition is read before the cells are indexed: indexing points the query at the
    // group cell the layout has.
    TGroupDefCell* wantedGroup = m_query.GroupCell;
    std::unique_ptr<TGroupDefCell> wanted = wantedGroup ? wantedGroup->Clone() : nullptr;
    TRpfRowColChange& change = m_change;

    // Sequence column.
    Scan();
    if (!m_query.NeedOrder && m_orderCol >= 0) {
        change.DeleteCols(m_orderCol, 1);
    } else if (m_query.NeedOrder && m_orderCol < 0) {
        // The sequence column always goes in front of column 0.
        InsertListCol(0, false, kListNarrowColWidth, texts::kOrderCaption, texts::kOrderCaption);
    }

    // Group column.
    Scan();
    if (wanted) {
        const std::string header = GroupHeaderText(*wanted);
        if (m_groupCell && m_groupDef) {
            m_groupDef->AssignFrom(wanted.get());
            // The existing group column is kept and only its definition and header change; the
            // header is not written when the top cell is the group cell itself.
            const int col = m_groupCell->MainCell->Cell->Col;
            if (api::TCell* top = m_report.GetCell(0, col);
                top && top->IsMaincell() && top != m_groupCell->MainCell->Cell)
                MakeTextCell(*top, header);
        } else {
            // A new group column goes right after the sequence column, or in front of column 0
            // when there is none.
            const int col = InsertListCol(m_orderCol >= 0 ? m_orderCol : 0, m_orderCol >= 0,
                                          kListGroupColWidth, header, header);
            const int dataRow = std::max(m_report.FirstDataRow(), 0);
            if (api::TDataCell* data = DataRowCell(m_report, dataRow, col)) {
                auto def = std::make_unique<TGroupDefCell>();
                def->AssignFrom(wanted.get());
                data->Indicator = std::move(def);
                if (const api::TTask* task = m_report.Task)
                    if (const api::TDataCell* name = task->GetUserNameDataCell()) data->Width = name->Width;
            }
        }
    } else if (m_groupCell) {
        // No group is wanted, so an existing group column is removed.
        change.DeleteCols(m_groupCell->MainCell->Cell->Col, 1);
    }

    // Row-index column.
    Scan();
    if (!m_query.NeedRowIndex && m_rowIndexCol >= 0) {
        change.DeleteCols(m_rowIndexCol, 1);
    } else if (m_query.NeedRowIndex && m_rowIndexCol < 0) {
        // The row-index column follows the group column, or column 0 when there is no group.
        const int after = m_groupCell ? m_groupCell->MainCell->Cell->Col : 0;
        InsertListCol(after, true, kListNarrowColWidth, texts::kRowIndexCaption, texts::kRowIndexCaption);
    }

    // Total row.
    Scan();
    if (m_query.NeedTotalRow && m_totalRow < 0) {
        // The new total row goes after the last row, and each of its cells becomes an empty fixed
        // cell.
        change.InsertRows(m_report.RowCount - 1, false, 1);
        for (int col = 0; col < m_report.ColCount; ++col)
            if (api::TCell* cell = m_report.GetCell(m_report.RowCount - 1, col)) MakeTextCell(*cell, "");
    } else if (!m_query.NeedTotalRow && m_totalRow >= 0) {
        change.DeleteRows(m_totalRow, 1);
    }

    // Finishing: the cells of a total row, the title.
    Scan();
    // Each fixed cell of the total row gets flag value 2, whether the row is new or old.
    if (m_totalRow >= 0)
        for (int col = 0; col < m_report.ColCount; ++col)
            if (api::TMainCell* main = OriginMain(m_report, m_totalRow, col); main && main->IsFixCell()) {
                main->Flags = kLayoutLastRow;
                main->Layout.reset();
            }
    if (!m_query.Caption.empty()) {
        // The title cell is the text head cell with the largest font, which AddSheetTitles gives
        // to the caption.
        api::THeadMainCell* largest = nullptr;
        for (auto& [name, head] : m_report.HeadCells) {
            api::THeadMainCell* main = head ? head->HeadMainCell() : nullptr;
            if (main && main->Kind == api::mkText && (!largest || main->Font.Size > largest->Font.Size))
                largest = main;
        }
        if (largest) largest->Text = m_query.Caption;
        m_report.Alias = m_query.Caption;
    }
    m_report.DefinitionChanged = 1;
    m_query.GroupCell = nullptr;  // indexing points it at the layout's own group cell, when there is one
    m_report.IndexCells();
    // Formulas are set up again because the columns and cells have changed.
    Seam<api::IFormulaSeam>().InitReportFormulas(m_report);
}

api::TReport& CreateQueryListReport(api::TTask& task, api::TReport* report, TListQuery& query,
                                    ui::ICanvas& canvas)
{
    // An existing sheet whose indicators are unchanged is only reshaped; any other case is built
    // again in full.
    if (report && !query.ZbsChanged) {
        ChangeQueryList(*report);
        return *report;
    }
    TQueryListFactory factory(task, report, query, canvas);
    return factory.Execute();
}

void ChangeQueryList(api::TReport& report)
{
    // Anything other than a query list with a TListQuery object is left alone.
    if (report.Kind != api::rkQueryList || !dynamic_cast<TListQuery*>(report.GetAnalyseObj())) return;
    TQueryListChangeFactory(report).Execute();
}

void AdjustQueryListRows(api::TReport& report, ui::ICanvas& canvas)
{
    if (!report.IsPlanar()) return;
    int dataRow = -1;
    // The data row is the first row whose first cell belongs to a main cell that is not fixed.
    for (int row = 0; row < report.RowCount && dataRow < 0; ++row)
        if (api::TCell* first = report.GetCell(row, 0);
            first && first->AreaMain() && !first->AreaMain()->IsFixCell())
            dataRow = row;
    if (dataRow < 0) return;

    struct TBounds {
        int Min, Max;
    };
    // Entries are indexed by the data type of the column's data cell; a missing cell or a type of
    // 8 or more uses dtC.
    static constexpr TBounds kBounds[] = {{100, 120}, {100, 120}, {100, 240}, {100, 240},
                                          {100, 240}, {120, 240}, {100, 240}, {100, 240}};
    const lib::TFont font = DefaultListFont();
    std::vector<int> fitted(static_cast<std::size_t>(report.ColCount), 0);

    auto fitRow = [&](int row, bool total) {
        int lines = 1;
        api::TDataCell* data = nullptr;
        for (int col = 0; col < report.ColCount; ++col) {
            // data stays at the last data cell found so far, so a column without one uses the
            // nearest data cell to its left.
            if (api::TDataCell* own = DataRowCell(report, dataRow, col)) data = own;
            api::TMainCell* main = OriginMain(report, row, col);
            if (!main || !main->IsFixCell()) continue;
            const std::string& text = main->Text;
            // In the total row, a cell with a real total text takes its data cell's flags;
            // kTotalCaption, "-" and caption cells wrap instead.
            if (total && text != texts::kTotalCaption && text != "-") {
                if (data && data->MainCell) main->Flags = data->MainCell->Flags;
            } else {
                main->Flags = static_cast<std::uint8_t>((main->Flags | kLayoutWrap) & ~kLayoutShrink);
            }
            main->Layout.reset();
            const int type =
                data && data->DataType < 8 ? static_cast<int>(data->DataType) : static_cast<int>(api::dtC);
            const TBounds bounds = kBounds[type];
            const int textWidth = MeasureText(canvas, font, text).X + 4;
            // A column keeps the width an earlier fitted row of this run gave it: a short total text must
            // not narrow a column that its caption widened.
            const int width =
                std::max(std::clamp(textWidth, bounds.Min, bounds.Max), fitted[static_cast<std::size_t>(col)]);
            fitted[static_cast<std::size_t>(col)] = width;
            SetColWidth(report, col, width);
            // Lines are rounded up: a text 300 wide in a 240 column gives (300 + 239) / 240 = 2
            // lines, so the row is twice kListRowHeight.
            lines = std::max(lines, (textWidth + width - 1) / width);
        }
        SetRowHeight(report, row, lines * kListRowHeight);
    };
    // The caption row is the row above the data row, so it is fitted only when the data row is not
    // row 0.
    if (dataRow > 0) fitRow(dataRow - 1, false);
    if (report.HasRowsAfterDataRow()) fitRow(report.RowCount - 1, true);
}

}  // namespace qs::analysis
