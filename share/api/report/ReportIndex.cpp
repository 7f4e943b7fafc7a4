// TReport.IndexCells: the lists of cells that the report keeps beside its grid, rebuilt after loading or
// editing the grid.
#include <algorithm>

#include "lib/RtlText.h"
#include "lib/SysConfig.h"
#include "lib/Texts.h"
#include "platform/base/App.h"
#include "share/api/report/AnalyseObj.h"
#include "share/api/report/Cell.h"
#include "share/api/report/DataCell.h"
#include "share/api/report/LinkObj.h"
#include "share/api/report/Report.h"
#include "share/api/report/ReportStream.h"
#include "share/api/task/Task.h"

namespace qs::api {

namespace {

// D2KeyCells and D2mainindexdef separate their names by "," or ";". A cell already in the list (a key of
// both indexes) is not added again: the row's key text names it once.
void CollectKeyCells(const TReport& report, std::string names, std::vector<TDataCell*>& list)
{
    // Semicolons become commas because CollectDataCells splits only on ",". For example,
    // "A1;B1,A1" becomes "A1,B1,A1". That finds A1, B1 and A1 again, and the loop below keeps A1
    // only once. Names that find no data cell are already dropped by CollectDataCells.
    std::replace(names.begin(), names.end(), ';', ',');
    std::vector<TDataCell*> found;
    CollectDataCells(report, names, found);
    for (TDataCell* cell : found)
        if (std::find(list.begin(), list.end(), cell) == list.end()) list.push_back(cell);
}

}  // namespace

void TReport::IndexCells()
{
    // The lists are emptied and both markers set to -1, so a report with no grid data cells ends
    // with NextCellId and FirstDataCellRow still at -1.
    DataCells.clear();
    FormulaCells.clear();
    IndicatorObjects.clear();
    NextCellId = -1;
    FirstDataCellRow = -1;
    TanalyseObj* analysis = GetAnalyseObj();
    // The first pass gives every grid cell its Row and Col. Only after that does the second pass
    // call AreaMainCellAt for any cell.
    for (int r = 0; r < static_cast<int>(Cells.size()); ++r)
        for (int c = 0; c < static_cast<int>(Cells[r].size()); ++c) {
            TCell& cell = *Cells[r][c];
            cell.Row = r;
            cell.Col = c;
            cell.AreaMainCell = nullptr;  // found again from the edge bits
        }
    for (int r = 0; r < static_cast<int>(Cells.size()); ++r)
        for (int c = 0; c < static_cast<int>(Cells[r].size()); ++c) {
            TCell& cell = *Cells[r][c];
            cell.AreaMainCell = AreaMainCellAt(r, c);
            if (!cell.IsMaincell() || !cell.OwnMainCell) continue;
            // Work1 and Work2 are reset to -1 on every main cell, data cell or not, each time the
            // report is indexed.
            cell.OwnMainCell->Work1 = -1;
            cell.OwnMainCell->Work2 = -1;
            if (!cell.OwnMainCell->IsDataCell()) continue;
            TDataCell* dc = cell.OwnMainCell->GetDataCell();
            // Rows are visited top to bottom, so this keeps the row of the first data cell in
            // row-major order.
            if (FirstDataCellRow < 0) FirstDataCellRow = r;
            dc->UnbindField();  // a renamed cell names another field
            DataCells.push_back(dc);
            // NextCellId ends as the highest id among the grid's data cells; header cells do not
            // take part.
            NextCellId = std::max(NextCellId, dc->id);
            if (dc->Indicator) {
                IndicatorObjects.push_back(dc->Indicator.get());
                if (dc->Indicator->Kind() == lkGroupDefCell && analysis)
                    analysis->SetGroupDefCell(dc->Indicator.get());
            }
            if (dc->HasCompiledFormula()) FormulaCells.push_back(dc);
        }
    // Data cells of header cells join DataCells and FormulaCells after all grid cells. They do not
    // join the id maximum, FirstDataCellRow or IndicatorObjects.
    for (auto& entry : HeadCells) {
        TMainCell* mc = entry.second->OwnMainCell.get();
        if (!mc || !mc->IsDataCell()) continue;
        TDataCell* dc = mc->GetDataCell();
        dc->UnbindField();
        DataCells.push_back(dc);
        if (dc->HasCompiledFormula()) FormulaCells.push_back(dc);
    }
    // The table's fields follow the cell ids, whatever the cells' places in the grid.
    std::stable_sort(DataCells.begin(), DataCells.end(),
                     [](const TDataCell* a, const TDataCell* b) { return CompareDataCellsById(*a, *b) < 0; });
    // Only the float-format calculation kind hands its first analysis area to the analysis object,
    // and only when it has at least one.
    if (Kind == rkFloatFormatCal && analysis && !Fxqs.empty())
        analysis->SetAnalysisArea(Fxqs.front().second.get());

    HzCodeCell = nullptr;
    KeyCells.clear();
    MainIndexCells.clear();
    // The key lists are filled only for planar reports. Other kinds leave HzCodeCell null and both
    // lists empty.
    if (IsPlanar()) {
        if (!lib::Trim(D2HZCodeCellName).empty())
            if (TCell* cell = FindCell(lib::Trim(D2HZCodeCellName))) HzCodeCell = cell->MainCell();
        const int row = FirstDataRow();
        // SavedDataRowHeight keeps its earlier value when the template row is missing or outside
        // RowHeights. SaveToStream writes it in place of that row's height.
        if (row >= 0 && row < static_cast<int>(RowHeights.size())) SavedDataRowHeight = RowHeights[row];
        CollectKeyCells(*this, D2KeyCells, KeyCells);
        // The names in D2mainindexdef also go into KeyCells, after those of D2KeyCells. Cells
        // named by both are not added twice.
        CollectKeyCells(*this, D2mainindexdef, KeyCells);
        CollectKeyCells(*this, D2mainindexdef, MainIndexCells);
        TDataCell* hz = HzCodeCell ? HzCodeCell->GetDataCell() : nullptr;
        // The data cell of the summary code cell is put at the front of MainIndexCells, unless
        // D2mainindexdef already named it.
        if (hz && std::find(MainIndexCells.begin(), MainIndexCells.end(), hz) == MainIndexCells.end())
            MainIndexCells.insert(MainIndexCells.begin(), hz);
    }
    // Header cells are refreshed and the key names rebuilt only after every list above is
    // complete.
    RefreshHeadCells();
    KeyCellNames = GetKeyCellNames();
    if (Task && IsXxb()) Task->TaxAuthorityCell = FindMonitorCodeCell(*this);
}

// The first character-type data cell, in DataCells order, whose CodeName equals groupName exactly
// is returned. The match is case-sensitive, and no match gives nullptr.
TDataCell* FindCodeCell(const TReport& report, const std::string& groupName)
{
    for (TDataCell* cell : report.DataCells)
        if (cell->DataType == dtC && cell->CodeName == groupName) return cell;
    return nullptr;
}

TDataCell* FindMonitorCodeCell(const TReport& report)
{
    // Without an application object the configuration is not read, and the built-in default group
    // name is used instead.
    const std::string group = App::Exists()
                                  ? lib::SysConfig().ReadString("GD_CODENAME", lib::texts::kDefaultGdCodeName)
                                  : std::string(lib::texts::kDefaultGdCodeName);
    return FindCodeCell(report, group);
}

}  // namespace qs::api
