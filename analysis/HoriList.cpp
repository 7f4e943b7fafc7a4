/*
 * Builds the expanded sheet of a horizontal list. BuildHorizontalList copies the list sheet into a
 * new report of the same task and hands it to THoriListCalcFactory. Init fixes the block, which
 * runs from the list's block start to the last column, and notes the indicator-linked data cells.
 * Expand runs the list calculation, reads the records from the sheet's main table and calls
 * AddBlock once per further record, then gives the total block its sum formulas. When Expand
 * fails, the new sheet and its table files are discarded.
 */
#include "analysis/HoriList.h"

#include <filesystem>
#include <map>
#include <memory>

#include "analysis/ListAnalysis.h"
#include "analysis/Objects.h"
#include "analysis/RowColChange.h"
#include "analysis/SheetHelpers.h"
#include "lib/NumberText.h"
#include "lib/RtlText.h"
#include "platform/base/Seam.h"
#include "platform/encoding/Gbk.h"
#include "platform/fs/Path.h"
#include "platform/xbase/Table.h"
#include "share/api/report/Cell.h"
#include "share/api/report/DataCell.h"
#include "share/api/report/Report.h"
#include "share/api/seams/FormulaSeam.h"
#include "share/api/storage/RpDataset.h"
#include "share/api/storage/RpRecord.h"
#include "share/api/storage/TablePosition.h"
#include "share/api/task/ReportInfos.h"
#include "share/api/task/Task.h"
#include "share/api/task/TaskParts.h"

namespace qs::analysis {

namespace {

// Stem that MakeUniqueReportName turns into the new sheet's name.
constexpr char kSheetStem[] = "sub_Hor";
// Shown in the key cell of the total block.
constexpr char kTotalText[] = "合计";
constexpr int kRightBorder = 2;  // index of the right side in a main cell's border lines

// The data cell of the main cell that starts at (row, col); nullptr when there is no cell there,
// the cell is not an origin, or its main cell is not a data cell.
api::TDataCell* OriginDataCell(api::TReport& report, int row, int col)
{
    api::TCell* cell = report.GetCell(row, col);
    if (!cell || !cell->IsMaincell() || !cell->OwnMainCell || !cell->OwnMainCell->IsDataCell())
        return nullptr;
    return cell->OwnMainCell->GetDataCell();
}

}  // namespace

bool THoriListCalcFactory::Init(api::TReport& report)
{
    if (report.Kind != api::rkHoriList) return false;
    m_list = dynamic_cast<THoriList*>(report.GetAnalyseObj());
    if (!m_list) return false;
    m_report = &report;
    // BlockStartCol counts from 1, and 0 or less clamps to column 0. Example: BlockStartCol 3 with
    // 7 columns gives a block of columns 2 to 6, width 5.
    m_blockStart = std::max(0, m_list->BlockStartCol - 1);
    m_width = report.ColCount - m_blockStart;
    if (m_width < 1) return false;
    m_block = {m_blockStart, 0, report.ColCount - 1, report.RowCount - 1};
    m_linked.clear();
    // Only data cells with an indicator take record values; Expand reads their places after the
    // calculation.
    for (api::TDataCell* data : report.DataCells)
        if (data->Indicator) m_linked.push_back(data);
    return true;
}

// True only for a closed area: each cell of the first column has the left edge flag, of the last
// column the right edge, of the top row the top edge and of the bottom row the bottom edge. Some
// origin cell must also lie outside the top-left corner, so a block that is one merged area is
// refused.
bool THoriListCalcFactory::RegionIsClosed(int blockStart) const
{
    api::TReport& r = *m_report;
    const int last = r.ColCount - 1;
    const int bottom = r.RowCount - 1;
    if (blockStart > last || bottom < 0) return false;
    bool otherOrigin = false;
    for (int row = 0; row <= bottom; ++row)
        for (int col = blockStart; col <= last; ++col) {
            const api::TCell& cell = *r.GetCell(row, col);
            if (col == blockStart && !(cell.Flags & api::cfLeftEdge)) return false;
            if (col == last && !(cell.Flags & api::cfRightEdge)) return false;
            if (row == 0 && !(cell.Flags & api::cfTopEdge)) return false;
            if (row == bottom && !(cell.Flags & api::cfBottomEdge)) return false;
            if ((row != 0 || col != blockStart) && cell.IsMaincell()) otherOrigin = true;
        }
    return otherOrigin;
}

// Copies the rightmost m_width columns (the block added last, or the template) row by row past the
// grid's end, giving each copied data cell a new unique id. Example: ColCount 5, width 3,
// blockStart 2: columns 2 to 4 are copied to 5 to 7, ColCount becomes 8 and blockStart 5.
bool THoriListCalcFactory::AddBlock(int& blockStart)
{
    if (!m_report || !RegionIsClosed(blockStart)) return false;
    api::TReport& r = *m_report;
    const int oldCount = r.ColCount;
    for (int row = 0; row < r.RowCount; ++row) {
        auto& line = r.Cells[static_cast<std::size_t>(row)];
        // The former last cell stops being the right edge of the sheet.
        if (api::TCell& last = *line.back(); last.IsMaincell())
            if (api::TMainCell* main = last.MainCell())
                main->Borders[kRightBorder] =
                    lib::TBorderLine{main->Borders[kRightBorder].Color, 0, lib::psClear};
        for (int i = 0; i < m_width; ++i) {
            auto made = std::make_unique<api::TCell>(&r);
            made->Assign(*line[static_cast<std::size_t>(oldCount - m_width + i)]);
            if (made->IsMaincell() && made->OwnMainCell && made->OwnMainCell->IsDataCell())
                if (api::TDataCell* data = made->OwnMainCell->GetDataCell()) data->id = ++r.MaxCellUniqueId;
            line.push_back(std::move(made));
        }
    }
    for (int i = 0; i < m_width; ++i) {
        const auto from = static_cast<std::size_t>(oldCount - m_width + i);
        // Each new column takes the width of the column it copies, or 0 when that column has no
        // stored width.
        r.ColWidths.push_back(from < r.ColWidths.size() ? r.ColWidths[from] : 0);
    }
    r.ColCount = static_cast<std::uint16_t>(oldCount + m_width);
    RenumberCells(r);
    blockStart += m_width;
    return true;
}

bool THoriListCalcFactory::Expand()
{
    if (!m_report || !m_list) return false;
    api::TReport& r = *m_report;
    // Records come sorted ascending by the key cell, so the blocks follow key order.
    m_list->SortZbs = m_list->KeyCell;
    m_list->SortDescending = false;
    r.OpenDataTableFile(r.GetDataTableFileName(), true);
    CalcListAnalysis(r);

    int blockStart = m_blockStart;
    int block = 0;
    // With a total, the template block (block 0) becomes the total block and the first record goes
    // into the copy, block 1.
    if (m_list->NeedTotal) {
        if (!AddBlock(blockStart)) return false;
        block = 1;
    }
    // The template cells' places: the cells themselves move when the grid grows.
    struct TLinked {
        api::TDataCell* Cell;
        int Row, Col;
        bool Numeric;
        std::string Field;
    };
    std::vector<TLinked> linked;
    for (api::TDataCell* data : m_linked) {
        const api::TCell* cell = data->MainCell ? data->MainCell->Cell : nullptr;
        if (!cell || cell->Col < m_blockStart) continue;
        linked.push_back({data, cell->Row, cell->Col, data->IsNumeric(), data->GetDbFieldName()});
    }
    // For each numeric linked cell, by its index in linked: the names of its copies in the record
    // blocks joined by '+'.
    std::map<std::size_t, std::string> sums;

    xbase::Table* table = r.MainTable ? r.MainTable->Table() : nullptr;
    if (table) {
        api::TTablePosition keep(*table, api::kMainIndexTag);
        std::vector<std::vector<std::string>> records;
        // All values are read before any block is added. Deleted records, and records whose
        // RecGetIshj value is "1", are skipped.
        for (int rc = table->Top(); rc == 0 && !table->Eof(); rc = table->Skip(1)) {
            if (table->Deleted() || api::RecGetIshj(*table) == "1") continue;
            std::vector<std::string> values;
            for (const TLinked& l : linked) values.push_back(lib::Trim(api::RecGetField(*table, l.Field)));
            records.push_back(std::move(values));
        }
        // Record k lands in block k, or in block k+1 with a total; column = block * m_width +
        // template column. Example: width 3, template column 2, total on: records 0 and 1 land in
        // columns 5 and 8.
        for (std::size_t k = 0; k < records.size(); ++k, ++block) {
            for (std::size_t i = 0; i < linked.size(); ++i) {
                const TLinked& l = linked[i];
                const int col = block * m_width + l.Col;
                api::TCell* cell = r.GetCell(l.Row, col);
                api::TMainCell* main = cell && cell->IsMaincell() ? cell->MainCell() : nullptr;
                if (!main || main->IsFixCell() || !main->GetDataCell()) continue;
                main->GetDataCell()->Value = records[k][i];
                if (l.Numeric) {
                    std::string& sum = sums[i];
                    if (!sum.empty()) sum += "+";
                    sum += lib::CellName(l.Row, col);
                }
            }
            // Blocks are added only between records, so the last record leaves no empty copy.
            if (k + 1 < records.size() && !AddBlock(blockStart)) return false;
        }
    }
    r.IndexCells();

    if (m_list->NeedTotal) {
        // The cell of the total block whose name matches the key cell (both upper-cased) shows the
        // total text instead of a key.
        const std::string key = enc::AsciiUpper(lib::Trim(m_list->KeyCell));
        for (int row = 0; row < r.RowCount; ++row)
            for (int col = m_blockStart; col < m_blockStart + m_width; ++col)
                if (enc::AsciiUpper(lib::CellName(row, col)) == key)
                    if (api::TDataCell* data = OriginDataCell(r, row, col)) data->Value = kTotalText;
        for (const auto& [i, sum] : sums) {
            const TLinked& l = linked[i];
            api::TDataCell* data = OriginDataCell(r, l.Row, l.Col);
            if (!data) continue;
            const std::string name = lib::CellName(l.Row, l.Col);
            // Each numeric template cell in block 0 gets the sum of its record copies and is moved
            // to the front of the calculation sequence.
            SetCellCalcFormula(r, *data, sum);
            PutInFrontOfSequence(r.ExpCalcSequence, name);
        }
        r.IndexCells();  // the formula list and the calculation order are read again
    }
    return true;
}

api::TReport* BuildHorizontalList(api::TReport& list)
{
    api::TTask* task = list.Task;
    if (!task || list.Kind != api::rkHoriList) return nullptr;
    std::unique_ptr<api::TReport> made = Seam<api::IFormulaSeam>().MakeReport(task);
    made->CopyFrom(list);
    task->MakeUniqueReportName(kSheetStem, made->Name);
    made->IndexCells();
    // The list's settings (source, filter) live in its option text, which the stream copy leaves out.
    auto* source = dynamic_cast<TanalyseListObj*>(list.GetAnalyseObj());
    auto* target = dynamic_cast<TanalyseListObj*>(made->GetAnalyseObj());
    if (source && target) target->AssignFrom(*source);
    THoriListCalcFactory factory;
    if (!factory.Init(*made)) return nullptr;
    // Resolved before Expand so that the table can still be removed when the sheet is dropped.
    const std::string tableFile = fs::Resolve(made->GetDataTableFileName());
    if (!factory.Expand()) {
        // The table made for the sheet that is not built goes with it.
        made.reset();
        std::error_code ignored;
        for (const char* ext : {"cdx", "fpt"})
            std::filesystem::remove(fs::Resolve(xbase::CompanionPath(tableFile, ext)), ignored);
        std::filesystem::remove(tableFile, ignored);
        return nullptr;
    }
    made->SourceReport = &list;
    list.ResultReport = made.get();
    api::TReport* result = made.get();
    // The task takes ownership of the sheet; result was read before the move.
    task->AddReport(api::AdoptOwned<api::TReport>(std::move(made)));
    if (task->ReportCatalogue) task->ReportCatalogue->AddReport(list);
    return result;
}

}  // namespace qs::analysis
