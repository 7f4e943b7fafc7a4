/*
 * Builds and runs the table-mode plan of one calculation list. Prepare walks the list once,
 * flattening each number formula of a basic report whose bound field is numeric into shared ops
 * and reads, and records every report table those steps use together with its serial. Holds tells
 * whether that preparation still matches the list and the item generation. Start checks the
 * switches and tables before a run and brings the tables to the information record's key. Calc
 * then writes one flattened result straight into the field, or returns false so the caller
 * evaluates the cell the usual way.
 */
#include "formula/CalcRunPlan.h"

#include "formula/CalcContext.h"
#include "formula/EvalCore.h"
#include "platform/base/App.h"
#include "platform/xbase/Field.h"
#include "platform/xbase/Table.h"
#include "share/api/report/CalcSwitches.h"
#include "share/api/report/Cell.h"
#include "share/api/report/DataCell.h"
#include "share/api/storage/DbfAccess.h"
#include "share/api/storage/RpDataset.h"
#include "share/api/task/Task.h"

#include <algorithm>
#include <string>

namespace qs::formula {

namespace {

xbase::Table* TableOf(const api::TReport& report)
{
    return report.MainTable ? report.MainTable->Table() : nullptr;
}

}  // namespace

bool TCalcRunPlan::Holds(const TcalcRpf::TCalcList& list) const
{
    // The plan holds only if it was prepared, from the same list object, with the same size, and
    // under the current item-list generation, which changes whenever any formula's items are built
    // again.
    return m_prepared && m_list == &list && m_steps.size() == list.size() &&
           m_generation == ItemListGeneration();
}

void TCalcRunPlan::Prepare(const TcalcRpf::TCalcList& list)
{
    m_prepared = true;
    m_generation = ItemListGeneration();
    m_list = &list;
    // Every step starts out unflattened, and a step left that way is calculated the usual way.
    m_steps.assign(list.size(), TStep{});
    m_ops.clear();
    m_reads.clear();
    m_tables.clear();
    std::vector<api::TReport*> reports;
    for (std::size_t i = 0; i < list.size(); ++i) {
        TStep& step = m_steps[i];
        api::TDataCell* cell = list[i].second;
        step.cell = cell;
        if (!cell) continue;
        step.items = cell->ExpItems.data();
        step.itemCount = cell->ExpItems.size();
        step.numberSteps = cell->ExpItems.NumberSteps();
        // A number result of a number formula stored in the number field of a basic report's table.
        const std::string& compiled = cell->FormulaExp.Hz;
        api::TReport* owner = cell->GetReport();
        xbase::Table* table = owner ? TableOf(*owner) : nullptr;
        // Only number formulas (compiled text starting 'N') of number cells that have items are
        // flattened, and only on a basic, non-information report that has a task and a table.
        // SELF() and every other cell keep a non-flat step.
        if (compiled.empty() || compiled[0] != 'N' || compiled == kSelfFormula || cell->DataType != api::dtN ||
            cell->ExpItems.empty() || !table || owner->Kind != api::rkBasic || !owner->Task || owner->IsXxb())
            continue;
        step.table = table;
        step.field = cell->BoundField(*table);
        // The bound field must exist and be of type 'N'; otherwise the step stays unflattened.
        if (!step.field || step.field->Type() != 'N') continue;
        step.first = static_cast<std::uint32_t>(m_ops.size());
        // A formula that FlattenNumberSteps does not take stays unflattened. For one it takes,
        // count covers the ops appended for it.
        if (!FlattenNumberSteps(cell->ExpItems, m_ops, m_reads, reports)) continue;
        step.count = static_cast<std::uint32_t>(m_ops.size() - step.first);
        step.flat = true;
        // Each report is listed once, in the order its first flat step reached it.
        if (std::find(reports.begin(), reports.end(), owner) == reports.end()) reports.push_back(owner);
    }
    for (api::TReport* report : reports) {
        xbase::Table* table = TableOf(*report);
        // A missing table is recorded with serial 0. Start then refuses the plan because the
        // recorded table is null.
        m_tables.push_back({report, table, table ? table->Serial() : 0});
    }
}

std::size_t TCalcRunPlan::FlatSteps() const
{
    return static_cast<std::size_t>(
        std::count_if(m_steps.begin(), m_steps.end(), [](const TStep& step) { return step.flat; }));
}

bool TCalcRunPlan::Start(TcalcRpf& rpf, TCalcContext& context)
{
    // The switches are taken afresh on each run. Without an app there are none, and no prepared
    // step is taken.
    m_switches = App::Exists() ? &api::CalcSwitches() : nullptr;
    m_atKey = false;
    // In sheet mode, or when the switches say stored numbers do not serve, every cell takes the
    // usual way.
    if (!m_switches || m_switches->SheetModeFlag || !m_switches->StoredNumbersServe()) return false;
    // With "forbidencalc" a basic report calculates only formulas that read earlier periods, which no
    // prepared step does.
    if (!rpf.IsXxb() && rpf.Task && rpf.Task->ForbidenCalc && rpf.IsBasicKind()) return false;
    // A report whose table was swapped or opened again since Prepare (a different pointer or
    // serial) voids the whole plan for this run.
    for (const TTableUse& use : m_tables)
        if (TableOf(*use.report) != use.table || !use.table || use.table->Serial() != use.serial)
            return false;
    return BringToKey(context);
}

bool TCalcRunPlan::BringToKey(TCalcContext& context)
{
    // Fails on the first report whose table cannot be brought to the key; m_atKey then stays
    // false.
    for (const TTableUse& use : m_tables)
        if (!context.BringToXxbKey(*use.report)) return false;
    m_atKey = true;
    return true;
}

bool TCalcRunPlan::Calc(TcalcRpf& rpf, TCalcContext& context, std::size_t i, bool onlyCrossReport)
{
    const TStep& step = m_steps[i];
    api::TDataCell* cell = step.cell;
    // The cell calculates now (its calculation rule, as CanCalcCell has it, leaves nothing to evaluate),
    // and its items are those it was prepared from.
    if (!step.flat || cell != (*m_list)[i].second || cell->ExpItems.data() != step.items ||
        cell->ExpItems.size() != step.itemCount || cell->ExpItems.NumberSteps() != step.numberSteps ||
        !cell->ConditionExp.Hz.empty() || (cell->IsAutoSum() && rpf.IsBasicKind()))
        return false;
    // With onlyCrossReport, a cell that reads no other report counts as done here, with the
    // current cell set as the usual loop would leave it.
    if (onlyCrossReport && cell->FormulaExp.Zz.find("->") == std::string::npos) {
        m_switches->CurrentCell = cell;
        return true;
    }
    // The tables are brought to the key again only after a usual calculation may have moved them
    // (Moved cleared m_atKey).
    if (!m_atKey && !BringToKey(context)) return false;
    TFlatResult result;
    if (!RunFlatSteps(m_ops.data() + step.first, step.count, m_reads.data(), result)) return false;
    char buffer[32];
    std::string_view text;
    std::string empty;
    // An empty flat result stores the formatted final value that FinalValue gives for an empty 'N'
    // result.
    if (result.empty) {
        empty = FormatCalcResult('N', cell->Decimals, FinalValue(context, 'N', {}, true));
        text = empty;
    } else if (!StoredNumberText(result.number, cell->Decimals, buffer, text)) {
        return false;
    }
    // As an evaluation leaves it.
    m_switches->CurrentCell = nullptr;
    // text points into buffer or into empty, and both are still alive at this point.
    api::DbfFieldSetText(*step.table, *step.field, text);
    return true;
}

}  // namespace qs::formula
