#include "audit/balance/Balance.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <typeinfo>

#include "audit/balance/PlanarBalance.h"
#include "audit/balance/Texts.h"
#include "formula/Audit.h"
#include "formula/Compiler.h"
#include "formula/FormulaTools.h"
#include "lib/AuditItem.h"
#include "lib/IntList.h"
#include "lib/NumFormat.h"
#include "lib/NumberText.h"
#include "lib/RtlText.h"
#include "lib/uProgress.h"
#include "platform/encoding/Gbk.h"
#include "platform/ui/WaitCursor.h"
#include "platform/xbase/Table.h"
#include "share/api/report/CalcSwitches.h"
#include "share/api/report/Cell.h"
#include "share/api/report/DataCell.h"
#include "share/api/report/Report.h"
#include "share/api/storage/RpDataset.h"
#include "share/api/storage/RpRecord.h"
#include "share/api/storage/TablePosition.h"
#include "share/api/task/Task.h"

namespace qs::audit::balance {

namespace {

xbase::Table* TableOf(const api::TReport& report)
{
    return report.MainTable ? report.MainTable->Table() : nullptr;
}

// The record of the information table's current unit in the report's table; false when it has none.
bool SeekUnitRecord(api::TTask& task, api::TReport& report)
{
    xbase::Table* table = TableOf(report);
    xbase::Table* xxb = task.XxbTable();
    if (!table || !xxb || xxb->Eof()) return false;
    if (table == xxb) return true;
    return api::SeekRecordKey(*table, api::RecGetBbq(*xxb), api::RecGetUserid(*xxb), api::RecGetBtype(*xxb));
}

std::string FullName(const api::TReport& report, const std::string& name)
{
    return name.find("->") == std::string::npos ? report.Name + "->" + name : name;
}

std::string UnitName(api::TTask& task)
{
    if (api::CalcSwitches().SheetModeFlag) {
        if (api::TReport* xxb = task.GetXxbReport())
            if (api::TDataCell* cell = xxb->FindDataCell(task.UserNameCell)) return cell->GetValue();
        return {};
    }
    xbase::Table* xxb = task.XxbTable();
    return xxb && !xxb->Eof() ? lib::Trim(api::RecGetField(*xxb, "USERNAME")) : std::string();
}

}  // namespace

TBalanceSettings SettingsOf(const api::TTask& task)
{
    TBalanceSettings settings;
    settings.Coefficient = task.AdjustRate == 0 ? 1 : task.AdjustRate;
    settings.Decimals = task.ReserveredDec;
    settings.Proportional = task.MarginDistributeMethod == 1;
    return settings;
}

std::vector<api::TReport*> BalanceReportList(api::TTask& task)
{
    std::vector<api::TReport*> list;
    for (const api::TReportItem& item : task.Reports)
        if (api::TReport* report = item.Object.get();
            report && report->NeedAdjust && !report->IsXxb() && report->IsBasicKind())
            list.push_back(report);
    return list;
}

bool IsBalancedList(const api::TReport& report) { return report.Kind == api::rkPlanar; }

std::string UnbalancedValue(api::TDataCell& cell)
{
    if (api::CalcSwitches().SheetModeFlag) return cell.GetValue();
    api::TReport* report = cell.GetReport();
    if (!report || !report->Task || !SeekUnitRecord(*report->Task, *report)) return {};
    return cell.GetValueText();
}

std::vector<TBalanceCell> CollectBalanceCells(const std::vector<api::TReport*>& reports,
                                              std::vector<api::TDataCell*>& dataCells,
                                              const TValueReader& value, std::size_t room)
{
    std::vector<TBalanceCell> cells;
    std::size_t count = 0;
    for (const api::TReport* report : reports)
        if (!IsBalancedList(*report)) count += report->DataCells.size();
    cells.reserve(count + room);
    dataCells.reserve(dataCells.size() + count);
    for (api::TReport* report : reports) {
        if (IsBalancedList(*report)) continue;
        // TextKey works character by character: the report's part of the keys is made once.
        const std::string prefix = report->Name + "->";
        const std::string prefixText = TextKey(prefix);
        for (api::TDataCell* data : report->DataCells) {
            TBalanceCell cell;
            const std::string name = data->MainCell->GetName();
            cell.Key.reserve(prefix.size() + name.size());
            cell.Key.append(prefix).append(name);
            const std::string nameText = TextKey(name);
            cell.KeyText.reserve(prefixText.size() + nameText.size());
            cell.KeyText.append(prefixText).append(nameText);
            cell.Report = report->Name;
            cell.Numeric = data->IsNumeric();
            cell.Adjust = data->IsUnitAdjust != 0;
            cell.Swoption = data->swoption;
            cell.Text = value(*data);
            cell.Value = cell.Numeric ? static_cast<double>(lib::StrToDoubleDef(lib::Trim(cell.Text), 0)) : 0;
            cells.push_back(std::move(cell));
            dataCells.push_back(data);
        }
    }
    return cells;
}

namespace {

// A report's relations with, per relation, the TextKeys of its target and terms as full keys
// (report->cell), each term's sign apart: what the equations are found by among the cells.
struct TRelationsRead {
    std::vector<TReportRelation> Relations;
    struct TKeys {
        std::string Target;
        std::vector<std::pair<std::string, bool>> Terms;  // key, minus
    };
    std::vector<TKeys> Keys;
};
using TRelationsPtr = std::shared_ptr<const TRelationsRead>;

// While a whole-task balance runs the reports' definitions stay as they are: each report's relations are
// read for its first unit and kept for the others.
std::map<const api::TReport*, TRelationsPtr>* g_keptRelations = nullptr;

std::vector<TReportRelation> ReadReportRelations(api::TReport& report)
{
    std::vector<TReportRelation> relations;
    for (api::TDataCell* data : report.DataCells) {
        std::vector<std::string> terms;
        if (!IsSumFormulaCell(report, *data, &terms)) continue;
        const std::string name = data->MainCell->GetName();
        relations.push_back({name, "=", "计算公式:" + name + "=" + data->FormulaExp.Zz, std::move(terms)});
    }
    // Item 0 is the built-in check; level 0 items are plausibility checks, not logic.
    for (int i = 1; i < report.AuditItems.Count(); ++i) {
        lib::TAuditItem& item = report.AuditItems.GetItem(i);
        if (item.Level == 0) continue;
        lib::TAuditItemList lines;
        formula::ExpandAuditItem(report, item, lines);
        for (int k = 0; k < lines.Count(); ++k) {
            const std::string line = lines.GetItem(k).Zz;
            formula::TBalanceRelation relation;
            if (!formula::DeriveBalanceRelation(report, line, relation)) continue;
            relations.push_back({relation.Target, relation.Operator, "审核公式:" + line, relation.List});
        }
    }
    return relations;
}

// Everything the relations of a report are read from, as one text: the report and its task, the reports
// of the task (a formula may name another), each data cell with its formulas and each audit item. The
// same text means the relations read before still hold. The text is given in parts to `put`.
template <class Put>
void RelationSource(const api::TReport& report, Put&& put)
{
    auto text = [&put](std::string_view part) {
        put(part);
        put(std::string_view("\0", 1));
    };
    auto pointer = [&put](const void* p) {
        put(std::string_view(reinterpret_cast<const char*>(&p), sizeof p));
    };
    pointer(&report);
    text(report.Name);
    pointer(report.Task);
    if (report.Task)
        for (const api::TReportItem& item : report.Task->Reports) {
            pointer(item.Object.get());
            if (item.Object) text(item.Object->Name);
        }
    for (const api::TDataCell* data : report.DataCells) {
        pointer(data);
        pointer(data->MainCell);
        text(data->MainCell && data->MainCell->IsFixCell() ? "f" : "d");
        text(data->FormulaExp.Zz);
        text(data->FormulaExp.Hz);
    }
    for (int i = 0; i < report.AuditItems.Count(); ++i) {
        const lib::TAuditItem& item = report.AuditItems.GetItem(i);
        pointer(&item);
        text(std::to_string(item.Level));
        text(item.Zz);
        text(item.Hz);
    }
}

std::string RelationSourceText(const api::TReport& report)
{
    std::string text;
    RelationSource(report, [&text](std::string_view part) { text += part; });
    return text;
}

// Whether the text that `make` gives in parts to the function it is passed is `source`, compared as it is
// made, without making it.
template <class Make>
bool SameSourceText(const std::string& source, Make&& make)
{
    std::size_t at = 0;
    bool same = true;
    make([&](std::string_view part) {
        if (!same) return;
        same = source.size() - at >= part.size() && source.compare(at, part.size(), part) == 0;
        at += part.size();
    });
    return same && at == source.size();
}

bool SameRelationSource(const api::TReport& report, const std::string& source)
{
    return SameSourceText(source, [&](auto&& put) { RelationSource(report, put); });
}

TRelationsPtr ReadRelations(api::TReport& report)
{
    auto read = std::make_shared<TRelationsRead>();
    read->Relations = ReadReportRelations(report);
    for (const TReportRelation& relation : read->Relations) {
        TRelationsRead::TKeys keys;
        keys.Target = TextKey(FullName(report, relation.Target));
        for (const std::string& term : relation.Terms) {
            const bool minus = !term.empty() && term[0] == '-';
            keys.Terms.emplace_back(TextKey(FullName(report, minus ? term.substr(1) : term)), minus);
        }
        read->Keys.push_back(std::move(keys));
    }
    return read;
}

// The relations of the reports read lately, each with the text it was read from.
struct TReadRelations {
    std::string Source;
    TRelationsPtr Relations;
};
std::mutex g_readMutex;
std::map<const api::TReport*, TReadRelations> g_read;
constexpr std::size_t kReadReports = 64;

TRelationsPtr SharedReportRelations(api::TReport& report)
{
    {
        std::lock_guard lock(g_readMutex);
        const auto at = g_read.find(&report);
        if (at != g_read.end() && SameRelationSource(report, at->second.Source)) return at->second.Relations;
    }
    std::string source = RelationSourceText(report);
    TRelationsPtr relations = ReadRelations(report);
    std::lock_guard lock(g_readMutex);
    if (g_read.size() >= kReadReports && !g_read.contains(&report)) g_read.clear();
    g_read[&report] = {std::move(source), relations};
    return relations;
}

TRelationsPtr RelationsOf(api::TReport& report)
{
    if (!g_keptRelations) return SharedReportRelations(report);
    auto at = g_keptRelations->find(&report);
    if (at == g_keptRelations->end())
        at = g_keptRelations->emplace(&report, SharedReportRelations(report)).first;
    return at->second;
}

// The equation of the relation; false when a cell it names (its keys) is not among the cells or it has no
// terms.
bool KeyedEquation(const TCellIndex& index, const std::vector<TBalanceCell>& cells, const std::string& report,
                   const TReportRelation& relation, const TRelationsRead::TKeys& keys, TEquation& eq)
{
    eq.Target = index.FindKey(keys.Target);
    if (eq.Target < 0) return false;
    eq.Key = cells[static_cast<std::size_t>(eq.Target)].Key;
    eq.Report = report;
    eq.Operator = relation.Operator;
    eq.Description = relation.Description;
    eq.Terms.clear();
    for (const auto& [key, minus] : keys.Terms) {
        const int cell = index.FindKey(key);
        if (cell < 0) return false;
        eq.Terms.push_back({cell, minus});
    }
    return !eq.Terms.empty();
}

// Adds the relation unless a cell it names (its keys) is not among the cells.
void AddKeyedEquation(const TCellIndex& index, const std::vector<TBalanceCell>& cells,
                      const std::string& report, const TReportRelation& relation,
                      const TRelationsRead::TKeys& keys, TBalanceSolver& solver)
{
    TEquation eq;
    if (KeyedEquation(index, cells, report, relation, keys, eq)) solver.AddEquation(std::move(eq));
}

// Adds the numeric cells from `first` on to the index.
void IndexCellsFrom(TCellIndex& index, const std::vector<TBalanceCell>& cells, std::size_t first)
{
    index.Reserve(cells.size() - std::min(first, cells.size()));
    for (std::size_t i = first; i < cells.size(); ++i) {
        const TBalanceCell& cell = cells[i];
        if (!cell.Numeric) continue;
        if (cell.KeyText.empty())
            index.AddKey(TextKey(cell.Key), static_cast<int>(i));
        else
            index.AddView(cell.KeyText, static_cast<int>(i));
    }
}

}  // namespace

std::vector<TReportRelation> ReportRelations(api::TReport& report) { return RelationsOf(report)->Relations; }

TCellIndex IndexBalanceCells(const std::vector<TBalanceCell>& cells)
{
    TCellIndex index;
    IndexCellsFrom(index, cells, 0);
    return index;
}

void AddBalanceEquation(const TCellIndex& index, const std::vector<TBalanceCell>& cells,
                        const std::string& report, const TReportRelation& relation, TBalanceSolver& solver)
{
    TRelationsRead::TKeys keys;
    keys.Target = TextKey(relation.Target);
    for (const std::string& term : relation.Terms) {
        const bool minus = !term.empty() && term[0] == '-';
        keys.Terms.emplace_back(TextKey(minus ? std::string_view(term).substr(1) : std::string_view(term)),
                                minus);
    }
    AddKeyedEquation(index, cells, report, relation, keys, solver);
}

void BuildBalanceEquations(const std::vector<api::TReport*>& reports, const std::vector<TBalanceCell>& cells,
                           TBalanceSolver& solver)
{
    BuildBalanceEquations(reports, cells, IndexBalanceCells(cells), solver);
}

void BuildBalanceEquations(const std::vector<api::TReport*>& reports, const std::vector<TBalanceCell>& cells,
                           const TCellIndex& index, TBalanceSolver& solver)
{
    std::vector<std::pair<api::TReport*, TRelationsPtr>> read;
    std::size_t count = 0;
    for (api::TReport* report : reports) {
        // A variable-length table's equations are stated per row (PlanarBalance.h).
        if (IsBalancedList(*report)) continue;
        read.emplace_back(report, RelationsOf(*report));
        count += read.back().second->Relations.size();
    }
    solver.ReserveEquations(count);
    for (const auto& [report, relations] : read)
        for (std::size_t i = 0; i < relations->Relations.size(); ++i)
            AddKeyedEquation(index, cells, report->Name, relations->Relations[i], relations->Keys[i], solver);
}

namespace {

// What the fixed reports of a balancing give it whatever the unit: their cells' keys, reports and flags,
// the data cells, the cells' index and the equations of the reports' relations, indexed for the solver. A
// unit only reads its values into the kept cells. Kept with the text it was made from (LayoutSource): a
// changed formula, audit item or cell makes it anew.
struct TFixedLayout {
    std::vector<api::TReport*> Reports;
    std::string Source;
    std::vector<api::TDataCell*> Data;
    std::vector<std::size_t> ReportEnd;  // per report: the end of its cells
    // The cells of the running balancing: the fixed reports' first (their values read anew for each
    // unit), then those of variable-length tables.
    std::vector<TBalanceCell> Cells;
    std::size_t FixedCells = 0;
    TCellIndex Index;  // of the fixed cells, its keys its own
    std::unique_ptr<TSolverLayout> Equations;
    // Per relation left out for naming cells not among the fixed ones: the keys not found. A variable-
    // length table's cells may have them (then the relation is an equation of that balancing, and the
    // layout does not serve it).
    std::vector<std::vector<std::string>> Missing;
    int Batch = 0;  // the whole-task balance that found the layout current
};

// The text the layout is made from: each report's relation source and the name, type and balance flags
// of each data cell. The text is given in parts to `put`.
template <class Put>
void LayoutSource(const std::vector<api::TReport*>& reports, Put&& put)
{
    auto number = [&put](std::int64_t n) {
        put(std::string_view(reinterpret_cast<const char*>(&n), sizeof n));
    };
    for (const api::TReport* report : reports) {
        RelationSource(*report, put);
        for (const api::TDataCell* data : report->DataCells) {
            number(data->DataType);
            number(data->IsUnitAdjust);
            number(data->swoption);
            const api::TMainCell* main = data->MainCell;
            const api::TCell* grid = main ? main->GetCell() : nullptr;
            // A plain main cell is named by its grid cell's place; any other by what it says.
            if (main && typeid(*main) == typeid(api::TMainCell)) {
                number(grid ? grid->Row : -1);
                number(grid ? grid->Col : -1);
            } else {
                const std::string name = main ? main->GetName() : std::string();
                put(name);
                put(std::string_view("\0", 1));
            }
        }
    }
}

bool SameLayoutSource(const std::vector<api::TReport*>& reports, const std::string& source)
{
    return SameSourceText(source, [&](auto&& put) { LayoutSource(reports, put); });
}

std::unique_ptr<TFixedLayout> MakeLayout(const std::vector<api::TReport*>& reports)
{
    auto layout = std::make_unique<TFixedLayout>();
    layout->Reports = reports;
    LayoutSource(reports, [&](std::string_view part) { layout->Source += part; });
    layout->Cells = CollectBalanceCells(reports, layout->Data, [](api::TDataCell&) { return std::string(); });
    layout->FixedCells = layout->Cells.size();
    std::size_t end = 0;
    for (const api::TReport* report : reports) layout->ReportEnd.push_back(end += report->DataCells.size());
    for (std::size_t i = 0; i < layout->Cells.size(); ++i)
        if (layout->Cells[i].Numeric) layout->Index.AddKey(layout->Cells[i].TextOfKey(), static_cast<int>(i));
    std::vector<TEquation> equations;
    for (api::TReport* report : reports) {
        const TRelationsPtr read = RelationsOf(*report);
        for (std::size_t i = 0; i < read->Relations.size(); ++i) {
            const TRelationsRead::TKeys& keys = read->Keys[i];
            TEquation eq;
            if (KeyedEquation(layout->Index, layout->Cells, report->Name, read->Relations[i], keys, eq)) {
                equations.push_back(std::move(eq));
                continue;
            }
            if (keys.Terms.empty()) continue;
            std::vector<std::string> missing;
            if (layout->Index.FindKey(keys.Target) < 0) missing.push_back(keys.Target);
            for (const auto& [key, minus] : keys.Terms)
                if (layout->Index.FindKey(key) < 0) missing.push_back(key);
            layout->Missing.push_back(std::move(missing));
        }
    }
    layout->Equations = std::make_unique<TSolverLayout>(layout->Cells, std::move(equations));
    return layout;
}

// The layouts of the fixed reports of balancings lately run; one in use is taken out meanwhile.
std::mutex g_layoutMutex;
std::map<std::vector<api::TReport*>, std::unique_ptr<TFixedLayout>> g_layouts;
constexpr std::size_t kLayouts = 16;
int g_batch = 0;  // the running whole-task balance (while g_keptRelations is set)

std::vector<api::TReport*> FixedReports(const std::vector<api::TReport*>& reports)
{
    std::vector<api::TReport*> fixed;
    for (api::TReport* report : reports)
        if (!IsBalancedList(*report)) fixed.push_back(report);
    return fixed;
}

// The current layout of the reports, taken out of the kept ones.
std::unique_ptr<TFixedLayout> TakeLayout(const std::vector<api::TReport*>& fixed)
{
    std::unique_ptr<TFixedLayout> layout;
    {
        std::lock_guard lock(g_layoutMutex);
        const auto at = g_layouts.find(fixed);
        if (at != g_layouts.end()) {
            layout = std::move(at->second);
            g_layouts.erase(at);
        }
    }
    // During a whole-task balance the definitions stay as they are: checked for its first unit.
    if (layout && !(g_keptRelations && layout->Batch == g_batch) && !SameLayoutSource(fixed, layout->Source))
        layout.reset();
    if (!layout) layout = MakeLayout(fixed);
    if (g_keptRelations) layout->Batch = g_batch;
    return layout;
}

void KeepLayout(std::unique_ptr<TFixedLayout> layout)
{
    std::lock_guard lock(g_layoutMutex);
    if (g_layouts.size() >= kLayouts && !g_layouts.contains(layout->Reports)) g_layouts.clear();
    std::vector<api::TReport*> key = layout->Reports;
    g_layouts[std::move(key)] = std::move(layout);
}

// The unbalanced values of the fixed cells read into the layout's cells: in sheet mode those the sheets
// show, else the unit's record of each report's table, sought once per report.
void ReadFixedValues(TFixedLayout& layout)
{
    std::size_t i = 0;
    for (std::size_t r = 0; r < layout.Reports.size(); ++r) {
        api::TReport& report = *layout.Reports[r];
        const bool sheet = api::CalcSwitches().SheetModeFlag || !report.Task;
        const bool found = !sheet && SeekUnitRecord(*report.Task, report);
        for (; i < layout.ReportEnd[r]; ++i) {
            api::TDataCell& data = *layout.Data[i];
            TBalanceCell& cell = layout.Cells[i];
            // A data cell of another report (not met in practice) is read as UnbalancedValue reads it.
            cell.Text = sheet || data.GetReport() != &report ? UnbalancedValue(data)
                        : found                              ? data.GetValueText()
                                                             : std::string();
            cell.Value = cell.Numeric ? static_cast<double>(lib::StrToDoubleDef(lib::Trim(cell.Text), 0)) : 0;
            // The balance state as a new cell has it: the balance without equations keeps it.
            cell.PendingValue = 0;
            cell.PendingText.clear();
            cell.Settled = true;
            cell.BoundKind = kBoundNone;
            cell.BoundValue = 0;
            cell.BalanceOrder = 0;
        }
    }
}

void SolveReports(api::TTask& task, const std::vector<api::TReport*>& reports, bool withFormulas,
                  std::vector<TBalanceCell>& cells, const std::vector<TPlanarEntry*>& lists,
                  const TFixedLayout& layout)
{
    if (!withFormulas) {
        TBalanceSolver(SettingsOf(task), cells).RoundAll();
        return;
    }
    // The variable-length tables' cells indexed after the fixed ones. A relation of a fixed report naming
    // their cells makes this balancing's fixed equations differ from the layout's: all are made anew.
    TCellIndex index(&layout.Index);
    IndexCellsFrom(index, cells, layout.FixedCells);
    const bool ownEquations =
        std::any_of(layout.Missing.begin(), layout.Missing.end(), [&](const std::vector<std::string>& keys) {
            return std::all_of(keys.begin(), keys.end(),
                               [&](const std::string& key) { return index.FindKey(key) >= 0; });
        });
    TBalanceSolver solver(SettingsOf(task), cells, ownEquations ? nullptr : layout.Equations.get());
    solver.Initialise();
    if (ownEquations) BuildBalanceEquations(reports, cells, index, solver);
    for (const TPlanarEntry* entry : lists) BuildPlanarEquations(task, *entry, cells, index, solver);
    const int n = solver.EquationCount();
    lib::THZWaitObj& wait = lib::HZWaitObj();
    const bool hidden = wait.IsHidden();
    const std::string caption = std::string(texts::kBalancingPre) + UnitName(task) + texts::kBalancingMid +
                                std::to_string(n) + texts::kBalancingPost;
    auto finish = [&] {
        if (hidden && !task.WholeTaskBalance) wait.Finish();
    };
    try {
        wait.Start(caption);
        wait.SetMax(n);
        std::vector<std::string> names;
        for (const api::TReport* report : reports) names.push_back(report->Name);
        solver.Solve(names, [&](int solved) { wait.SetProgress(solved); });
        solver.RoundUnsettled();
    } catch (...) {
        finish();
        throw;
    }
    finish();
}

}  // namespace

namespace {

// BalanceReports; openCopies false leaves the lists on their normal tables (their copies committed), for
// the restore with write-back that follows at once.
void BalanceReportsOpening(api::TTask& task, const std::vector<api::TReport*>& reports, bool withFormulas,
                           bool openCopies)
{
    ui::TWaitCursor cursor;
    std::unique_ptr<TFixedLayout> layout;
    std::vector<TPlanarEntry*> lists;
    try {
        // The lists' rows are read first, so that room for their cells is made at once.
        ClearPlanarBalance(task);
        for (api::TReport* report : reports)
            if (IsBalancedList(*report)) lists.push_back(&ReadPlanarReport(task, *report));
        layout = TakeLayout(FixedReports(reports));
        std::vector<TBalanceCell>& cells = layout->Cells;
        cells.resize(layout->FixedCells);
        cells.reserve(layout->FixedCells + PlanarCellCount(lists));
        ReadFixedValues(*layout);
        for (TPlanarEntry* entry : lists) CollectPlanarCells(*entry, cells);
        SolveReports(task, reports, withFormulas, cells, lists, *layout);
        for (TPlanarEntry* entry : lists) FinishPlanarEntry(*entry, cells);
        CommitPlanarCopies(task, openCopies);
    } catch (...) {
        // Nothing of a failed or stopped balance stays: the lists go back to their own tables.
        ClearPlanarBalance(task);
        if (layout) KeepLayout(std::move(layout));
        throw;
    }
    const std::vector<api::TDataCell*>& data = layout->Data;
    const std::vector<TBalanceCell>& cells = layout->Cells;
    for (std::size_t i = 0; i < data.size(); ++i) {
        api::TDataCell& cell = *data[i];
        const TBalanceCell& state = cells[i];
        cell.PendingValue = state.PendingValue;
        cell.AdjustedText = state.PendingText;
        cell.Settled = state.Settled;
        cell.BoundKind = state.BoundKind;
        cell.BoundValue = state.BoundValue;
        cell.BalanceOrder = state.BalanceOrder;
    }
    // The lists' cells are this balancing's own.
    layout->Cells.resize(layout->FixedCells);
    KeepLayout(std::move(layout));
}

}  // namespace

void BalanceReports(api::TTask& task, const std::vector<api::TReport*>& reports, bool withFormulas)
{
    BalanceReportsOpening(task, reports, withFormulas, true);
}

void BalanceTask(api::TTask& task, bool withFormulas)
{
    const std::vector<api::TReport*> reports = BalanceReportList(task);
    const bool sheetMode = api::CalcSwitches().SheetModeFlag;
    BalanceReportsOpening(task, reports, withFormulas, sheetMode);
    if (sheetMode) return;
    for (api::TReport* report : reports) {
        if (IsBalancedList(*report) || !SeekUnitRecord(task, *report)) continue;
        for (api::TDataCell* cell : report->DataCells)
            if (cell->IsNumeric() && cell->IsUnitAdjust) cell->WriteValueToTable(cell->AdjustedText);
        if (xbase::Table* table = TableOf(*report)) (void)table->Flush();
    }
    for (api::TReport* report : reports)
        for (api::TDataCell* cell : report->DataCells) cell->AdjustedText.clear();
    RestorePlanarBalance(task, true);
}

void BatchBalance(api::TTask& task, const std::vector<int>& unitRecords)
{
    xbase::Table* xxb = task.XxbTable();
    if (!xxb) return;
    ui::TWaitCursor cursor;
    lib::THZWaitRun wait(texts::kBalancingAll);
    lib::HZWaitObj().SetMax(static_cast<int>(unitRecords.size()));
    api::TSwitchGuard tableMode(api::CalcSwitches().SheetModeFlag, false);
    api::TValueGuard<bool> running(task.WholeTaskBalance, true);
    api::TValueGuard<std::string> userid(task.CurrentUserid, task.CurrentUserid);
    api::TValueGuard<std::string> btype(task.CurrentBtype, task.CurrentBtype);
    api::TTablePosition keep(*xxb);
    std::map<const api::TReport*, TRelationsPtr> relations;
    api::TValueGuard<std::map<const api::TReport*, TRelationsPtr>*> keepRelations(g_keptRelations, &relations);
    ++g_batch;
    for (int recNo : unitRecords) {
        if (api::DbfGoRecord(*xxb, recNo) <= 0) continue;
        task.CurrentUserid = api::RecGetUserid(*xxb);
        task.CurrentBtype = lib::Trim(api::RecGetBtype(*xxb));
        BalanceTask(task, task.NeedBalanceInBalance);
        lib::HZWaitObj().Step();
    }
}

bool IsSumFormulaCell(api::TReport& report, api::TDataCell& cell, std::vector<std::string>* terms)
{
    if (!cell.MainCell || cell.MainCell->IsFixCell()) return false;
    // A report not calculated yet holds its formulas uncompiled.
    const std::string compiled = cell.HasCompiledFormula() ? cell.FormulaExp.Hz
                                 : lib::Trim(cell.FormulaExp.Zz).empty()
                                     ? std::string()
                                     : formula::CompileFormulaSilent(report, "", cell.FormulaExp.Zz);
    if (compiled.empty()) return false;
    std::vector<std::string> list;
    if (!formula::DecomposeSumFormula(report, compiled, list) || list.empty()) return false;
    if (terms) *terms = std::move(list);
    return true;
}

std::vector<std::string> FindBalanceRoots(api::TReport& report)
{
    std::vector<api::TDataCell*> sums;
    for (api::TDataCell* cell : report.DataCells)
        if (cell->IsUnitAdjust && IsSumFormulaCell(report, *cell)) sums.push_back(cell);
    std::vector<api::TDataCell*> unmarked;
    auto isUnmarked = [&](api::TDataCell* c) {
        return std::find(unmarked.begin(), unmarked.end(), c) != unmarked.end();
    };
    for (api::TDataCell* root : sums) {
        // Walk the terms; a cell met again (sums referring to each other in a cycle) is not walked twice.
        std::vector<api::TDataCell*> stack{root}, seen;
        while (!stack.empty()) {
            api::TDataCell* cell = stack.back();
            stack.pop_back();
            if (std::find(seen.begin(), seen.end(), cell) != seen.end()) continue;
            seen.push_back(cell);
            std::vector<std::string> terms;
            if (!IsSumFormulaCell(report, *cell, &terms)) continue;
            for (std::string term : terms) {
                if (!term.empty() && term[0] == '-') term.erase(0, 1);
                if (term.find("->") != std::string::npos) continue;
                api::TDataCell* child = report.FindDataCell(term);
                if (!child || !IsSumFormulaCell(report, *child)) continue;
                if (!isUnmarked(child)) unmarked.push_back(child);
                stack.push_back(child);
            }
        }
    }
    std::vector<std::string> roots;
    for (int row = 0; row < report.RowCount; ++row)
        for (int col = 0; col < report.ColCount; ++col) {
            api::TCell* grid = report.GetCell(row, col);
            api::TMainCell* main = grid ? grid->MainCell() : nullptr;
            if (!main || main->GetCell() != grid || main->IsFixCell()) continue;
            api::TDataCell* cell = main->GetDataCell();
            if (std::find(sums.begin(), sums.end(), cell) != sums.end() && !isUnmarked(cell))
                roots.push_back(main->GetName());
        }
    return roots;
}

void SetBalanceRoots(const std::vector<api::TReport*>& reports)
{
    for (api::TReport* report : reports) report->BalanceRoots = FindBalanceRoots(*report);
}

void MagnitudeChangeUnit(api::TTask& task, double coefficient)
{
    xbase::Table* xxb = task.XxbTable();
    if (!xxb || xxb->Eof() || coefficient == 0) return;
    const std::string key =
        api::TTask::MakeRecordKey(api::RecGetBbq(*xxb), api::RecGetUserid(*xxb), api::RecGetBtype(*xxb));
    for (const api::TReportItem& item : task.Reports) {
        api::TReport* report = item.Object.get();
        xbase::Table* table = report ? TableOf(*report) : nullptr;
        if (!table || report->IsXxb()) continue;
        lib::TIntList records;
        api::CollectKeyRecNos(*table, key, records);
        const int count = report->IsPlanar() ? records.Count() : std::min(records.Count(), 1);
        for (int i = 0; i < count; ++i) {
            if (api::DbfGoRecord(*table, records.Get(i)) <= 0) continue;
            for (api::TDataCell* cell : report->DataCells) {
                if (!cell->IsNumeric() || !cell->IsUnitAdjust) continue;
                const double value =
                    static_cast<double>(lib::StrToDoubleDef(lib::Trim(cell->GetValueText()), 0));
                cell->WriteValueToTable(BalanceValueText(RoundTo(cell->Decimals, value / coefficient)));
            }
        }
        if (table->Flush() != 0) throw Exception("flush failed");
    }
}

}  // namespace qs::audit::balance
