/*
 * Decides whether a report may be written to by running the task's state checks in a fixed order.
 * It throws qs::Exception with the first refusal text that applies; returning normally means
 * editing is allowed. Query mode, basic reports of the balance dataset, temporary indicator
 * reports and same-unit reports pass before any refusal is checked. Reports with the second
 * factory flag skip the unit and cell checks. A summary unit (type "9") may write only to cells
 * that IsSummaryInputCell accepts.
 */
#include "workbook/rules/EditPermission.h"

#include "lib/RtlText.h"
#include "platform/base/Error.h"
#include "platform/encoding/Gbk.h"
#include "share/api/report/Cell.h"
#include "share/api/report/DataCell.h"
#include "share/api/report/Report.h"
#include "share/api/task/Task.h"
#include "workbook/rules/Texts.h"

namespace qs::workbook {

namespace {

// Compares with enc::SameText against each entry of kWritableTaxDatasets; CheckCanEdit uses it to
// keep some datasets writable when IsSameBbhDataset would otherwise refuse.
bool IsWritableTaxDataset(const std::string& name)
{
    for (const char* tax : kWritableTaxDatasets)
        if (enc::SameText(name, tax)) return true;
    return false;
}

// Trimmed so that padding around the unit type code cannot hide the summary type.
bool IsSummaryUnit(const api::TTask& task) { return lib::Trim(task.CurrentBtype) == "9"; }

}  // namespace

bool InBalanceMode(const api::TReport& report) { return report.Task && report.Task->BalanceMode != 0; }

bool IsSummaryInputCell(api::TReport& report, api::TCell* cell)
{
    if (!cell) return false;
    api::TMainCell* main = cell->AreaMain();
    if (!main || main->IsFixCell()) return false;
    api::TDataCell* data = main->GetDataCell();
    if (!data) return false;
    // An auto-sum cell counts as calculated only when the report sums its auto-sum cells;
    // otherwise the summary unit may type into it.
    if (data->IsAutoSum() && report.IsAutoSum) return false;
    if (data->HasCompiledFormula() && report.IsCellCalculable(*data)) return false;
    return true;
}

void CheckCanEdit(api::TReport& report, api::TCell* cell)
{
    api::TTask* task = report.Task;
    if (!task) return;
    if ((enc::SameText(task->CurrentDataset, kBalanceDataset) && report.IsBasicKind()) || task->IsQueryMode())
        return;
    if (report.IsTempIndicatorReport || report.IsSameUnitReport) return;
    // The order of these checks decides which refusal text the user sees when several apply.
    if (task->InProtect) throw Exception(kTaskProtected);
    if (task->IsReadOnlyUser()) throw Exception(kReadOnlyUser);
    if (task->IsSameBbhDataset() && !IsWritableTaxDataset(task->CurrentDataset))
        throw Exception(kReadOnlyDataset);
    if (task->ReadOnlyState) throw Exception(kReadOnlyState);
    if (lib::Trim(task->CurrentBbq).empty()) throw Exception(kNoPeriod);
    // Reports of the indicator pivot tool carry the second factory flag.
    if (report.FactoryFlag2) return;
    if (lib::Trim(task->CurrentUserid).empty()) throw Exception(kNoUnit);
    // Outside the summary case the selected cell is tested, never the cell argument.
    if (!IsSummaryUnit(*task) || report.IsXxb() || report.IsUnitAdjusted()) {
        api::TCell* selected = report.GetSelectedCell();
        if (selected && !InBalanceMode(report) && selected->IsInFxq()) throw Exception(kAnalysisAreaCell);
    } else {
        api::TCell* tested = cell ? cell : report.GetSelectedCell();
        if (!IsSummaryInputCell(report, tested)) throw Exception(kSummaryReport);
    }
    // Runs after both branches, so it can still refuse even when the cell checks passed.
    if (report.IsPlanar() && InBalanceMode(report) && report.D2SubHJ == 1 && IsSummaryUnit(*task))
        throw Exception(kSubTotalRows);
}

}  // namespace qs::workbook
