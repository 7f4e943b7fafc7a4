#include "audit/balance/PlanarBalance.h"

#include <cctype>
#include <map>

#include "audit/balance/Balance.h"
#include "audit/balance/BalanceData.h"
#include "audit/balance/Texts.h"
#include "lib/NumberText.h"
#include "lib/RtlText.h"
#include "lib/uProgress.h"
#include "platform/base/Error.h"
#include "platform/encoding/Gbk.h"
#include "platform/xbase/Table.h"
#include "share/api/report/CalcSwitches.h"
#include "share/api/report/Cell.h"
#include "share/api/report/DataCell.h"
#include "share/api/report/KeepCurrentTable.h"
#include "share/api/report/Report.h"
#include "share/api/storage/DbfAccess.h"
#include "share/api/storage/RpDataset.h"
#include "share/api/storage/RpRecord.h"
#include "share/api/storage/TablePosition.h"
#include "share/api/task/Task.h"

namespace qs::audit::balance {

namespace {

// The numeric data cells of the report's template row in row-then-column order.
std::vector<api::TDataCell*> NumericColumns(api::TReport& report)
{
    std::vector<api::TDataCell*> cells;
    for (int row = 0; row < report.RowCount; ++row)
        for (int col = 0; col < report.ColCount; ++col) {
            api::TCell* grid = report.GetCell(row, col);
            api::TMainCell* main = grid ? grid->MainCell() : nullptr;
            if (!main || main->GetCell() != grid || main->IsFixCell()) continue;
            if (api::TDataCell* cell = main->GetDataCell(); cell && cell->IsNumeric()) cells.push_back(cell);
        }
    return cells;
}

api::TDataCell* CodeCellOf(const api::TReport& report)
{
    return report.D2HZCodeCellName.empty() ? nullptr : report.FindDataCellByName(report.D2HZCodeCellName);
}

// The current unit: the task's in sheet mode, else the information table's current record.
std::string CurrentUnitKey(api::TTask& task, std::string& btype)
{
    if (api::CalcSwitches().SheetModeFlag) {
        btype = lib::Trim(task.CurrentBtype);
        return api::MakeRecordKey(task.CurrentBbq, task.CurrentUserid, task.CurrentBtype);
    }
    xbase::Table* xxb = task.XxbTable();
    if (!xxb || xxb->Eof()) throw Exception("no current unit");
    btype = lib::Trim(api::RecGetBtype(*xxb));
    return api::MakeRecordKey(api::RecGetBbq(*xxb), api::RecGetUserid(*xxb), api::RecGetBtype(*xxb));
}

xbase::Table& OpenTable(api::TReport& report)
{
    if (!report.MainTable || !report.MainTable->Table()) report.OpenDataTable();
    return *report.MainTable->Table();
}

// The report's table closed and opened again on the file; the balance copy's 8-byte numbers are checked
// as such.
void ReopenOn(api::TTask& task, api::TReport& report, const std::string& file, bool copy)
{
    api::TValueGuard<std::int32_t> version(task.DbVersion, copy ? 2 : task.DbVersion);
    if (report.MainTable) report.MainTable->Close();
    report.OpenDataTableFile(file, false);
}

std::string CellKey(const api::TReport& report, const std::string& column, int row)
{
    return report.Name + "->" + column + std::to_string(row);
}

std::string RowTerm(const std::string& term, const api::TReport& report, int row)
{
    if (term.find("->") != std::string::npos) return term;
    const bool minus = !term.empty() && term[0] == '-';
    return (minus ? "-" : "") + CellKey(report, minus ? term.substr(1) : term, row);
}

// The unit's rows replaced in the normal table by the copy's (a way-1 summary unit's total row only);
// cells that were empty before the balance stay empty.
void WriteBackRows(const TPlanarEntry& entry)
{
    api::TReport& report = *entry.Report;
    xbase::Table& copy = OpenTable(report);
    api::TKeepCurrentTable keepCurrent(report);
    api::TRpDataset normal;
    report.OpenDataset(normal, entry.NormalFile, false);
    xbase::Table& dest = *normal.Table();
    const std::string key = entry.UnitKey + (entry.Way1Summary ? "1" : "");
    api::DeleteByKey(dest, key, true);
    const std::size_t columns = entry.Columns.size();
    for (int i = 0; i < entry.Rows; ++i) {
        if (entry.Way1Summary && !entry.Total[static_cast<std::size_t>(i)]) continue;
        if (api::DbfGoRecord(copy, entry.RecNos[static_cast<std::size_t>(i)]) <= 0)
            throw Exception(entry.CopyFile);
        api::AppendCopyOfRecord(dest, copy);
        for (std::size_t j = 0; j < columns; ++j)
            if (entry.Texts[static_cast<std::size_t>(i) * columns + j].empty())
                api::DbfSetFieldText(dest, entry.Fields[j], "");
    }
    if (dest.Flush() != 0) throw Exception(texts::kWriteBackFailed + entry.NormalFile);
    normal.Close();
}

}  // namespace

api::TPlanarSWPH& PlanarBalanceOf(api::TTask& task)
{
    if (!task.PlanarBalance) task.PlanarBalance = api::MakeOwned<api::TPlanarSWPH>();
    return *task.PlanarBalance;
}

std::string ColumnOf(const std::string& cellName)
{
    std::size_t end = cellName.size();
    while (end > 0 && std::isdigit(static_cast<unsigned char>(cellName[end - 1]))) --end;
    return cellName.substr(0, end);
}

std::string ColumnTerm(const std::string& term, const std::string& reportName)
{
    std::string t = lib::Trim(term);
    if (!t.empty() && t[0] == '+') t.erase(0, 1);
    const bool minus = !t.empty() && t[0] == '-';
    if (minus) t.erase(0, 1);
    if (const auto arrow = t.find("->"); arrow != std::string::npos) {
        if (!enc::SameText(t.substr(0, arrow), reportName)) return (minus ? "-" : "") + t;
        t.erase(0, arrow + 2);
    }
    return (minus ? "-" : "") + ColumnOf(t);
}

TPlanarEntry* FindPlanarEntry(api::TTask& task, const api::TReport& report)
{
    if (!task.PlanarBalance) return nullptr;
    for (auto& entry : task.PlanarBalance->Entries)
        if (entry->Report == &report) return entry.get();
    return nullptr;
}

TPlanarEntry& PreparePlanarReport(api::TTask& task, api::TReport& report)
{
    api::TPlanarSWPH& planar = PlanarBalanceOf(task);
    for (auto at = planar.Entries.begin(); at != planar.Entries.end(); ++at)
        if ((*at)->Report == &report) {
            ReopenOn(task, report, (*at)->NormalFile, false);
            planar.Entries.erase(at);
            break;
        }
    lib::HZWaitObj().SetHint(texts::kPreparingListPre + report.Name + "...");
    auto entry = std::make_unique<TPlanarEntry>();
    entry->Report = &report;
    std::string btype;
    entry->UnitKey = CurrentUnitKey(task, btype);
    entry->Way1Summary = btype == "9" && report.D2GatherType == 1;
    xbase::Table& source = OpenTable(report);
    entry->NormalFile = report.MainTable->FileNameOverride.empty() ? report.GetDataTableFileName()
                                                                   : report.MainTable->FileNameOverride;
    entry->CopyFile = GetBalanceDataFileName(task, report);
    for (api::TDataCell* cell : NumericColumns(report)) {
        entry->Cells.push_back(cell);
        entry->Columns.push_back(ColumnOf(cell->MainCell->GetName()));
        entry->Fields.push_back(cell->GetDbFieldName());
    }
    const api::TDataCell* codeCell = CodeCellOf(report);
    {
        // The copy's numbers are 8-byte floating-point fields whatever the task stores.
        api::TValueGuard<std::int32_t> version(task.DbVersion, 2);
        api::TKeepCurrentTable keepCurrent(report);
        api::TRpDataset copy;
        report.OpenDataset(copy, entry->CopyFile, true);
        xbase::Table& dest = *copy.Table();
        // Main-index order, so that a row's number is its record number in the copy.
        api::TTablePosition keep(source, api::kMainIndexTag);
        for (bool found = api::SeekKey(source, entry->UnitKey); found;
             found = api::SeekNextKey(source, entry->UnitKey)) {
            api::AppendCopyOfRecord(dest, source);
            entry->RecNos.push_back(static_cast<int>(dest.RecNo()));
            entry->Codes.push_back(codeCell
                                       ? lib::Trim(api::DbfGetFieldText(source, codeCell->GetDbFieldName()))
                                       : std::string());
            entry->Subtotal.push_back(lib::Trim(api::RecGetOption(source)).starts_with("1"));
            entry->Total.push_back(api::RecGetIshjInt(source) == 1);
            for (const std::string& field : entry->Fields)
                entry->Texts.push_back(lib::Trim(api::DbfGetFieldText(source, field)));
        }
        entry->Rows = static_cast<int>(entry->RecNos.size());
        if (dest.Flush() != 0) throw Exception(texts::kWriteBackFailed + entry->CopyFile);
        copy.Close();
    }
    ReopenOn(task, report, entry->CopyFile, true);
    planar.Entries.push_back(std::move(entry));
    return *planar.Entries.back();
}

void CollectPlanarCells(TPlanarEntry& entry, std::vector<TBalanceCell>& cells)
{
    entry.FirstCell = static_cast<int>(cells.size());
    const std::size_t columns = entry.Columns.size();
    for (int i = 0; i < entry.Rows; ++i)
        for (std::size_t j = 0; j < columns; ++j) {
            const api::TDataCell& data = *entry.Cells[j];
            TBalanceCell cell;
            cell.Key = CellKey(*entry.Report, entry.Columns[j], i + 1);
            cell.Report = entry.Report->Name;
            cell.Adjust = data.IsUnitAdjust != 0;
            cell.Swoption = data.swoption;
            cell.Text = entry.Texts[static_cast<std::size_t>(i) * columns + j];
            cell.Value = static_cast<double>(lib::StrToDoubleDef(cell.Text, 0));
            cells.push_back(std::move(cell));
        }
}

void BuildPlanarEquations(api::TTask& task, const TPlanarEntry& entry, const std::vector<TBalanceCell>& cells,
                          TBalanceSolver& solver)
{
    api::TReport& report = *entry.Report;
    const TCellIndex index = IndexBalanceCells(cells);
    // The report's own equations, in column form, on every row.
    std::vector<TReportRelation> columnForm = ReportRelations(report);
    for (TReportRelation& relation : columnForm) {
        relation.Target = ColumnTerm(relation.Target, report.Name);
        relation.Description.clear();
        for (std::string& term : relation.Terms) term = ColumnTerm(term, report.Name);
    }
    for (int n = 1; n <= entry.Rows; ++n)
        for (const TReportRelation& relation : columnForm) {
            TReportRelation row{RowTerm(relation.Target, report, n), relation.Operator, {}, {}};
            for (const std::string& term : relation.Terms) row.Terms.push_back(RowTerm(term, report, n));
            AddBalanceEquation(index, cells, report.Name, row, solver);
        }
    // The code groups: a parent code's row is the sum of the rows under it; the total row, the sum of the
    // top-level rows. A parent without a row of its own gets no equation.
    const api::TDataCell* codeCell = CodeCellOf(report);
    auto parentRow = [&](const std::string& code) {
        for (int i = 0; i < entry.Rows; ++i) {
            const auto k = static_cast<std::size_t>(i);
            if (code.empty() ? entry.Total[k] : !entry.Total[k] && entry.Codes[k] == code) return i + 1;
        }
        return -1;
    };
    struct TGroup {
        int Row = -1;
        std::vector<int> Children;
    };
    std::map<std::string, TGroup> groups;
    bool totalMet = false;
    for (int n = 1; n <= entry.Rows; ++n) {
        const auto k = static_cast<std::size_t>(n - 1);
        const std::string& code = entry.Codes[k];
        const std::string parent =
            codeCell && !code.empty() && !entry.Total[k] ? task.GetParentCode(code, codeCell->CodeName) : "";
        if (!groups.contains(parent)) groups[parent].Row = parentRow(parent);
        if (entry.Subtotal[k] && !entry.Total[k]) groups[code] = TGroup{n, {}};
        if (entry.Total[k])
            totalMet = true;
        else
            groups[parent].Children.push_back(n);
    }
    if (!report.HasRowsAfterDataRow() || !totalMet) groups.erase("");
    for (const auto& [code, group] : groups) {
        if (group.Row < 0 || group.Children.empty()) continue;
        for (const std::string& column : entry.Columns) {
            TReportRelation relation{CellKey(report, column, group.Row), "=", {}, {}};
            for (int child : group.Children) relation.Terms.push_back(CellKey(report, column, child));
            AddBalanceEquation(index, cells, report.Name, relation, solver);
        }
    }
}

void FinishPlanarEntry(const TPlanarEntry& entry, const std::vector<TBalanceCell>& cells)
{
    xbase::Table& copy = OpenTable(*entry.Report);
    const std::size_t columns = entry.Columns.size();
    for (int i = 0; i < entry.Rows; ++i) {
        if (api::DbfGoRecord(copy, entry.RecNos[static_cast<std::size_t>(i)]) <= 0)
            throw Exception(entry.CopyFile);
        for (std::size_t j = 0; j < columns; ++j) {
            const TBalanceCell& cell =
                cells[static_cast<std::size_t>(entry.FirstCell) + static_cast<std::size_t>(i) * columns + j];
            if (!cell.PendingText.empty()) api::DbfSetFieldText(copy, entry.Fields[j], cell.PendingText);
        }
    }
    if (copy.Flush() != 0) throw Exception(texts::kWriteBackFailed + entry.CopyFile);
}

std::vector<api::TReport*> RestorePlanarBalance(api::TTask& task, bool writeBack)
{
    std::vector<api::TReport*> reopened;
    if (task.PlanarBalance && !task.PlanarBalance->Entries.empty()) {
        lib::HZWaitObj().SetHint(texts::kRestoringLists);
        // Freed whatever happens: a failed write leaves the rest reopened on their normal tables.
        auto entries = std::move(task.PlanarBalance->Entries);
        task.PlanarBalance->Entries.clear();
        std::exception_ptr failure;
        for (const auto& entry : entries) {
            try {
                if (writeBack && !failure) WriteBackRows(*entry);
            } catch (...) {
                failure = std::current_exception();
            }
            ReopenOn(task, *entry->Report, entry->NormalFile, false);
            reopened.push_back(entry->Report);
        }
        if (failure) std::rethrow_exception(failure);
        return reopened;
    }
    for (const api::TReportItem& item : task.Reports) {
        api::TReport* report = item.Object.get();
        if (!report || !IsBalancedList(*report) || !report->NeedAdjust || !report->MainTable ||
            !report->MainTable->Table())
            continue;
        const std::string normal = report->GetDataTableFileName();
        if (report->MainTable->FileNameOverride == normal) continue;
        ReopenOn(task, *report, normal, false);
        reopened.push_back(report);
    }
    return reopened;
}

void ClearPlanarBalance(api::TTask& task)
{
    if (!task.PlanarBalance) return;
    auto entries = std::move(task.PlanarBalance->Entries);
    task.PlanarBalance->Entries.clear();
    for (const auto& entry : entries)
        if (entry->Report->MainTable && entry->Report->MainTable->FileNameOverride == entry->CopyFile)
            ReopenOn(task, *entry->Report, entry->NormalFile, false);
}

}  // namespace qs::audit::balance
