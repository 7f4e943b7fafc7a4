// The report facade: a report's identity, its data cells as a numbered list, its grid and head cells as
// cell facades, geometry, options, evaluation, and the record cursors over its tables.
#include <charconv>

#include "lib/IntList.h"
#include "lib/NumberText.h"
#include "lib/RtlText.h"
#include "platform/encoding/Gbk.h"
#include "platform/fs/Path.h"
#include "share/api/facade/RpNetTask.h"
#include "share/api/report/CalcSwitches.h"
#include "share/api/report/Cell.h"
#include "share/api/report/DataCell.h"
#include "share/api/report/KeepCurrentTable.h"
#include "share/api/report/Report.h"
#include "share/api/seams/FormulaSeam.h"
#include "share/api/storage/RpDataset.h"
#include "share/api/task/Task.h"

namespace qs::api {

namespace {

int IndexIn(const std::map<std::string, int>& map, const std::string& key)
{
    const auto it = map.find(key);
    return it == map.end() ? -1 : it->second;
}

}  // namespace

// Builds every lookup table once, from the report's layout at this moment. Data cells are numbered
// in the order they are found: grid cells row by row, then head cells in HeadCells order.
// m_dataCells[i] and m_dataCellOwners[i] always describe the same cell, and both maps point to
// that shared index.
TRpBrindlen::TRpBrindlen(TCreateKey key, TReport& report, TRpNetTask* task)
    : TFacadeObject(key), m_report(report), m_task(task)
{
    const auto addDataCell = [this](TCell* owner, TDataCell* data) {
        // The index is read before push_back, so it equals the position the new entry takes.
        // emplace does not overwrite, so with a duplicate id or name the first data cell keeps the
        // map entry.
        const int index = static_cast<int>(m_dataCells.size());
        m_dataCells.push_back(data);
        m_dataCellOwners.push_back(owner);
        m_cellsById.emplace(data->id, index);
        if (data->MainCell) m_cellsByName.emplace(enc::AsciiLower(data->MainCell->GetName()), index);
    };
    // Empty positions are skipped and get no index, so a grid index is not row * ColCount + col.
    for (int row = 0; row < report.RowCount; ++row)
        for (int col = 0; col < report.ColCount; ++col) {
            TCell* cell = report.GetCell(row, col);
            if (!cell) continue;
            // The map entry is written before emplace_back, so its value is the index of the entry
            // about to be added. For a duplicate lowercase name the first cell stays in the map.
            m_gridByName.emplace(enc::AsciiLower(lib::CellName(row, col)),
                                 static_cast<int>(m_gridCells.size()));
            m_gridCells.emplace_back(enc::AsciiLower(lib::CellName(row, col)), cell);
            // A cell that is not a main cell is still listed as a grid cell but never as a data
            // cell.
            if (!cell->IsMaincell()) continue;
            TMainCell* main = cell->MainCell();
            if (TDataCell* data = main && main->IsDataCell() ? main->GetDataCell() : nullptr)
                addDataCell(cell, data);
        }
    // Head cells are numbered from zero in their own list; GetCell places them after all grid
    // cells.
    for (auto& [name, head] : report.HeadCells) {
        m_headByName.emplace(enc::AsciiLower(name), static_cast<int>(m_headCells.size()));
        m_headCells.emplace_back(enc::AsciiLower(name), head.get());
        TMainCell* main = head->MainCell();
        if (TDataCell* data = main && main->IsDataCell() ? main->GetDataCell() : nullptr)
            addDataCell(head.get(), data);
    }
    // When the report has a task and is not a calc sheet, but neither its current nor its main
    // table is active, the data table file is opened. The main cursor has no table of its own and
    // reads whichever of those two is active.
    if (!report.IsCalcSheetKind() && (!report.CurrentTable || !report.CurrentTable->Active()) &&
        (!report.MainTable || !report.MainTable->Active()) && report.Task)
        report.OpenDataTableFile(report.GetDataTableFileName(), false);
    // A null table makes this the cursor that reads the report's current or main table.
    m_mainData = MakeCursor(nullptr);
}

// The qualified call runs this class's CloseFacade, not an override, because the destructor is
// running.
TRpBrindlen::~TRpBrindlen() { TRpBrindlen::CloseFacade(); }

void TRpBrindlen::CloseFacade() noexcept
{
    TFacadeObject::CloseFacade();
    m_datas.clear();
    m_mainData.reset();
}

// Planar reports get the list cursor TRpBrindlenData2; GetData2 and GetData2For depend on this to
// cast to it.
TFacadePtr<TRpBrindlenData> TRpBrindlen::MakeCursor(std::unique_ptr<TRpDataset> table)
{
    if (m_report.IsPlanar()) return MakeFacade<TRpBrindlenData2>(*this, std::move(table));
    return MakeFacade<TRpBrindlenData>(*this, std::move(table));
}

TDataCell* TRpBrindlen::DataCellAt(int index) const
{
    // Any out-of-range index, negative included, gives nullptr rather than raising.
    return index >= 0 && index < static_cast<int>(m_dataCells.size())
               ? m_dataCells[static_cast<std::size_t>(index)]
               : nullptr;
}

TDataCell& TRpBrindlen::CheckedDataCell(int index) const
{
    TDataCell* cell = DataCellAt(index);
    if (!cell) lib::RaiseListIndexError(index);
    return *cell;
}

// Names are matched in lowercase; an empty name or "main" means the main cursor. Any other name
// gets one cursor, created on first use and cached. The cursor is cached even when no table was
// opened (no task, or a calc sheet), and its table calls then raise.
TRpBrindlenData& TRpBrindlen::DataFor(std::string_view dataset)
{
    CheckOpen();
    const std::string name = enc::AsciiLower(dataset);
    if (name.empty() || name == "main") return *m_mainData;
    for (auto& [key, cursor] : m_datas)
        if (key == name) return *cursor;
    // A dataset is one folder right below the data folder; names come from packages and users.
    if (!fs::IsSafeFileName(name)) throw Exception(std::string("invalid dataset name: ") + name);
    auto table = std::make_unique<TRpDataset>();
    if (m_report.Task && !m_report.IsCalcSheetKind()) {
        // The dataset folder is created below the task's data path, and the table file inside it
        // is named after the report.
        const std::string folder = fs::CreateFolders(m_report.Task->GetDataPath(), name);
        TKeepCurrentTable keep(m_report);
        m_report.OpenDataset(*table, fs::SafeJoin(folder, m_report.Name + ".dbf"), false);
    }
    m_datas.emplace_back(name, MakeCursor(std::move(table)));
    return *m_datas.back().second;
}

// Every call builds a new TRpNetCell around the cell; a null cell gives a null interface.
lib::TIntfPtr<ICell> TRpBrindlen::CellIntf(TCell* cell)
{
    if (!cell) return nullptr;
    return lib::TMyInterfacedObject::Create<TRpNetCell>(*cell, *this);
}

std::string TRpBrindlen::GetName()
{
    CheckOpen();
    return m_report.Name;
}

std::string TRpBrindlen::GetCaption()
{
    CheckOpen();
    return m_report.DetailName;
}

std::string TRpBrindlen::GetAlias()
{
    CheckOpen();
    return m_report.Alias;
}

std::string TRpBrindlen::GetTypeName()
{
    CheckOpen();
    return m_report.GetTypeName();
}

bool TRpBrindlen::IsPlanar()
{
    CheckOpen();
    return m_report.IsPlanar();
}

bool TRpBrindlen::IsXxb()
{
    CheckOpen();
    return m_report.IsXxb();
}

bool TRpBrindlen::IsDataReport()
{
    CheckOpen();
    // A report counts as a data report when it is xxb, planar or of type name "basic".
    return m_report.IsXxb() || m_report.IsPlanar() || m_report.GetTypeName() == "basic";
}

lib::TIntfPtr<IRpReportData> TRpBrindlen::GetData()
{
    CheckOpen();
    return lib::TIntfPtr<IRpReportData>(m_mainData.get());
}

lib::TIntfPtr<IRpReportData2> TRpBrindlen::GetData2()
{
    CheckOpen();
    // The cast gives null for non-planar reports, because MakeCursor built only the base cursor
    // for them.
    return lib::TIntfPtr<IRpReportData2>(dynamic_cast<TRpBrindlenData2*>(m_mainData.get()));
}

// No CheckOpen here, because DataFor performs it.
lib::TIntfPtr<IRpReportData> TRpBrindlen::GetDataFor(std::string_view dataset)
{
    return lib::TIntfPtr<IRpReportData>(&DataFor(dataset));
}

lib::TIntfPtr<IRpReportData2> TRpBrindlen::GetData2For(std::string_view dataset)
{
    CheckOpen();
    // The planar test comes first, so non-planar reports get null and no dataset cursor is
    // created.
    if (!m_report.IsPlanar()) return nullptr;
    return lib::TIntfPtr<IRpReportData2>(dynamic_cast<TRpBrindlenData2*>(&DataFor(dataset)));
}

std::string TRpBrindlen::CalcStructureHash()
{
    CheckOpen();
    return m_report.GetStructureHash();
}

int TRpBrindlen::GetCellCount()
{
    CheckOpen();
    return static_cast<int>(m_dataCells.size());
}

// An out-of-range index returns a default TRpDataCellInfo. Types from dtX upward have no letter
// and get '\0'.
TRpDataCellInfo TRpBrindlen::GetCellInfo(int index)
{
    CheckOpen();
    TRpDataCellInfo info;
    TDataCell* cell = DataCellAt(index);
    if (!cell) return info;
    info.Id = cell->id;
    info.FieldName = cell->GetDbFieldName();
    info.DataType = cell->DataType < dtX ? kDataTypeLetters[cell->DataType] : '\0';
    info.Width = cell->Width;
    info.Decimals = cell->Decimals;
    info.Cell = cell;
    return info;
}

// Field names are compared without regard to case, and the first data cell in index order wins.
// info may be null when the caller only wants to know whether the field exists.
bool TRpBrindlen::FindCellInfo(std::string_view fieldName, TRpDataCellInfo* info)
{
    CheckOpen();
    for (std::size_t i = 0; i < m_dataCells.size(); ++i) {
        if (!enc::SameText(m_dataCells[i]->GetDbFieldName(), fieldName)) continue;
        if (info) *info = GetCellInfo(static_cast<int>(i));
        return true;
    }
    return false;
}

bool TRpBrindlen::IsMemoCell(int index)
{
    CheckOpen();
    const TDataCell* cell = DataCellAt(index);
    // 'M' and 'X' type characters count as memo cells.
    return cell && (cell->GetTypeChar() == 'M' || cell->GetTypeChar() == 'X');
}

int TRpBrindlen::GetCellObjectCount()
{
    CheckOpen();
    // This is the range of GetCell's combined numbering: grid cells first, then head cells.
    return static_cast<int>(m_gridCells.size() + m_headCells.size());
}

int TRpBrindlen::GetGridCellCount()
{
    CheckOpen();
    return static_cast<int>(m_gridCells.size());
}

lib::TIntfPtr<ICell> TRpBrindlen::GetHeadCell(int index)
{
    CheckOpen();
    // Raises on a bad index, unlike GetCell, which returns null.
    if (index < 0 || index >= static_cast<int>(m_headCells.size())) lib::RaiseListIndexError(index);
    return CellIntf(m_headCells[static_cast<std::size_t>(index)].second);
}

int TRpBrindlen::GetHeadCellCount()
{
    CheckOpen();
    return static_cast<int>(m_headCells.size());
}

int TRpBrindlen::GetColWidth(int col)
{
    CheckOpen();
    // A column outside 0..ColCount-1 reports width 0 rather than raising; GetRowHeight does the
    // same for rows.
    return col >= 0 && col < m_report.ColCount ? m_report.GetColWidthPx(col) : 0;
}

int TRpBrindlen::GetRowHeight(int row)
{
    CheckOpen();
    return row >= 0 && row < m_report.RowCount ? m_report.GetRowHeightPx(row) : 0;
}

int TRpBrindlen::GetPlanarDataRowHeight()
{
    CheckOpen();
    // A stored height of 0 means unset, and 30 is used instead.
    return m_report.Planar_DataRowHeight == 0 ? 30 : m_report.Planar_DataRowHeight;
}

int TRpBrindlen::GetColCount()
{
    CheckOpen();
    return m_report.ColCount;
}

int TRpBrindlen::GetRowCount()
{
    CheckOpen();
    return m_report.RowCount;
}

lib::TIntfPtr<ICell> TRpBrindlen::GetCellAt(int row, int col)
{
    CheckOpen();
    // No range check here; row and col go straight to the report's GetCell, and a null cell gives
    // null.
    return CellIntf(m_report.GetCell(row, col));
}

void TRpBrindlen::SetHorzZoom(float zoom)
{
    CheckOpen();
    m_report.ZoomX = zoom;
}

float TRpBrindlen::GetHorzZoom()
{
    CheckOpen();
    return m_report.ZoomX;
}

void TRpBrindlen::SetVertZoom(float zoom)
{
    CheckOpen();
    m_report.ZoomY = zoom;
}

float TRpBrindlen::GetVertZoom()
{
    CheckOpen();
    return m_report.ZoomY;
}

lib::TIntfPtr<ICell> TRpBrindlen::GetCell(int index)
{
    CheckOpen();
    // Example: with 10 grid cells and 3 head cells, index 11 is head cell 1 and index 13 gives
    // null.
    const int grid = static_cast<int>(m_gridCells.size());
    if (index >= 0 && index < grid) return CellIntf(m_gridCells[static_cast<std::size_t>(index)].second);
    if (index >= grid && index - grid < static_cast<int>(m_headCells.size()))
        return CellIntf(m_headCells[static_cast<std::size_t>(index - grid)].second);
    return nullptr;
}

lib::TIntfPtr<ICell> TRpBrindlen::GetCellByName(std::string_view name)
{
    CheckOpen();
    const std::string key = enc::AsciiLower(name);
    // Grid names are searched first, so a head cell with the same lowercase name as a grid cell
    // cannot be reached by name.
    if (const int i = IndexIn(m_gridByName, key); i >= 0)
        return CellIntf(m_gridCells[static_cast<std::size_t>(i)].second);
    if (const int i = IndexIn(m_headByName, key); i >= 0)
        return CellIntf(m_headCells[static_cast<std::size_t>(i)].second);
    return nullptr;
}

lib::TIntfPtr<ICell> TRpBrindlen::GetDataCellIntf(int index)
{
    CheckOpen();
    if (!DataCellAt(index)) return nullptr;
    // Returns the grid or head cell that holds the data cell, not the data cell itself. DataCellAt
    // has already checked the index, and both vectors have the same length.
    return CellIntf(m_dataCellOwners[static_cast<std::size_t>(index)]);
}

bool TRpBrindlen::HasRowsAfterDataRow()
{
    CheckOpen();
    return m_report.HasRowsAfterDataRow();
}

TReport* TRpBrindlen::GetReportObject()
{
    CheckOpen();
    return &m_report;
}

lib::TIntfPtr<ITask> TRpBrindlen::GetTask()
{
    CheckOpen();
    // A net task passed at construction takes precedence; otherwise the report's task supplies its
    // net task interface, or null when there is none.
    if (m_task) return lib::TIntfPtr<ITask>(m_task);
    return m_report.Task ? m_report.Task->GetNetTaskIntf() : nullptr;
}

std::string TRpBrindlen::GetOption(std::string_view name)
{
    CheckOpen();
    constexpr std::string_view kPrefix = "addprops.";
    // The prefix is case-sensitive. For example, "addprops.color" reads key "color" from addprops,
    // with an empty default. Every other name returns an empty string.
    if (!name.starts_with(kPrefix)) return {};
    return m_report.addprops.ReadString(name.substr(kPrefix.size()), "");
}

bool TRpBrindlen::GetBoolOption(std::string_view name)
{
    CheckOpen();
    // Option names are compared without regard to case, and unknown names give false.
    if (enc::SameText(name, "Isvisible")) return m_report.IsVisible != 0;
    if (enc::SameText(name, "canDisplay")) {
        // SheetModeFlag is false for as long as the guard lives, which covers the
        // display-condition evaluation.
        TSwitchGuard tableMode(CalcSwitches().SheetModeFlag, false);
        return m_report.IsDisplayConditionTrue();
    }
    // True only when the task's AuditNote points at this very report object.
    if (enc::SameText(name, "isAuditNote")) return m_report.Task && m_report.Task->AuditNote == &m_report;
    return false;
}

std::string TRpBrindlen::Evaluate(std::string_view compiled)
{
    CheckOpen();
    // The same switch as in canDisplay is held while the compiled text is evaluated.
    TSwitchGuard tableMode(CalcSwitches().SheetModeFlag, false);
    return EvaluateCompiled(m_report, std::string(compiled));
}

int TRpBrindlen::IndexOfCellId(std::string_view id)
{
    CheckOpen();
    std::int32_t value = 0;
    // The trimmed text must parse completely as an int32. For example, " 42 " gives 42, while
    // "42a" or an overflowing number gives -1 before the map is searched.
    const std::string text = lib::Trim(std::string(id));
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) return -1;
    const auto it = m_cellsById.find(value);
    return it == m_cellsById.end() ? -1 : it->second;
}

int TRpBrindlen::IndexOfCellName(std::string_view name)
{
    CheckOpen();
    std::string key = enc::AsciiLower(name);
    // Everything up to and including the first "->" is dropped, so "rep->amount" looks up
    // "amount".
    if (const std::size_t arrow = key.find("->"); arrow != std::string::npos) key.erase(0, arrow + 2);
    return IndexIn(m_cellsByName, key);
}

std::string TRpBrindlen::GetTitle()
{
    CheckOpen();
    // The title format comes from the task's TabFmt, and 0 is used when there is no task.
    return m_report.GetTitle(m_report.Task ? m_report.Task->TabFmt : 0);
}

// No net task is given, so GetTask falls back to the report's own task.
TFacadePtr<TRpBrindlen> MakeReportFacade(TReport& report) { return MakeFacade<TRpBrindlen>(report, nullptr); }

}  // namespace qs::api
