/*
 * Checks and stores the query-by-example bar's condition, and runs the confirmation list over a
 * working copy of the task's conditions. CheckQbeCondition compiles against the information report
 * and rejects a result that is not logical. StoreQbeSettings compiles without messages and records
 * the two flags. TQbeConfirmation copies every condition when it is built, and Toggle edits only
 * that copy. Accept writes back just the enabled conditions and the summary choice.
 */
#include "analysis/QbeQuery.h"

#include "analysis/Texts.h"
#include "lib/RtlText.h"
#include "platform/ui/UserInteraction.h"
#include "share/api/report/DataCell.h"
#include "share/api/report/Report.h"
#include "share/api/seams/FormulaSeam.h"
#include "share/api/task/Task.h"

namespace qs::analysis {

namespace {

void CopyItems(const api::TQBECollections& from, api::TQBECollections& to, bool enabledOnly)
{
    // The target is cleared first, so it holds exactly the copied items; with enabledOnly,
    // inactive items are left out and the rest keep their order.
    to.Clear();
    for (int i = 0; i < from.Count(); ++i) {
        const api::TQBEItem& item = from.GetItem(i);
        if (!enabledOnly || item.Active) item.AssignTo(to.Add());
    }
}

}  // namespace

TQbeCheck CheckQbeCondition(api::TTask* task, const std::string& condition)
{
    // No task or a blank condition passes without compiling.
    if (!task || lib::Trim(condition).empty()) return TQbeCheck::Valid;
    api::TReport* xxb = task->GetXxbReport();
    if (!xxb) return TQbeCheck::NotCompiled;
    // An empty result means the compiler failed and has shown its own messages; otherwise the
    // first character of the compiled text gives its type, and only 'L' is accepted.
    const std::string compiled = api::CompileFormula(*xxb, texts::kQbeConditionCaption, condition);
    if (compiled.empty()) return TQbeCheck::NotCompiled;
    if (compiled[0] != 'L') {
        qs::ui::ShowMessage(texts::kErrorCaption, texts::kQbeConditionNotLogical, qs::ui::Icon::Error);
        return TQbeCheck::NotLogical;
    }
    return TQbeCheck::Valid;
}

void StoreQbeSettings(api::TTask& task, api::TRangeCondition& settings, const std::string& condition,
                      bool andWithExamples, bool includeSummary)
{
    settings.Text = lib::Trim(condition);
    settings.Compiled.clear();
    // Compiled stays empty for a blank condition or for a task without an information report.
    if (!settings.Text.empty())
        if (api::TReport* xxb = task.GetXxbReport())
            settings.Compiled = api::CompileFormulaSilent(*xxb, texts::kQbeConditionCaption, settings.Text);
    settings.Connector = andWithExamples ? 1 : 0;
    settings.AllUnits = includeSummary ? 1 : 0;
}

TQbeConfirmation::TQbeConfirmation(api::TTask& task)
    : IncludeSummary(task.RangeCondition.AllUnits != 0), m_task(task), m_copy(&task)
{
    // The copy holds every condition, enabled or not, so a switched-off row still shows and can be
    // switched on again.
    CopyItems(task.GetQbeItems(), m_copy, false);
}

std::string TQbeConfirmation::Text(int row, int column) const
{
    const api::TQBEItem& item = Item(row);
    switch (column) {
    case qcNumber: return std::to_string(row + 1);
    case qcIndicator: return item.Caption;
    case qcDetailName: {
        api::TReport* xxb = m_task.GetXxbReport();
        // The lookup needs both an information report and a caption; without either, the column
        // shows "".
        const api::TDataCell* cell = xxb && !item.Caption.empty() ? xxb->FindDataCell(item.Caption) : nullptr;
        return cell ? cell->DetailName : std::string();
    }
    case qcFormula: return item.TypedText;
    default: return {};
    }
}

bool TQbeConfirmation::Checked(int row, int column) const
{
    const api::TQBEItem& item = Item(row);
    switch (column) {
    case qcEnabled: return item.Active;
    case qcAnd: return !item.GetIsOr();
    case qcOr: return item.GetIsOr();
    default: return false;
    }
}

bool TQbeConfirmation::Toggle(int row, int column)
{
    // A row outside 0..Count-1 returns false before the copy is touched.
    if (row < 0 || row >= Count()) return false;
    api::TQBEItem& item = m_copy.GetItem(row);
    switch (column) {
    case qcEnabled: item.Active = !item.Active; return true;
    case qcAnd:
    // AND and OR share one flag, so a click on either column flips it; a double click on AND of an
    // AND row makes it OR.
    case qcOr: item.SetIsOr(!item.GetIsOr()); return true;
    default: return false;
    }
}

void TQbeConfirmation::Accept()
{
    m_task.RangeCondition.AllUnits = IncludeSummary ? 1 : 0;
    CopyItems(m_copy, m_task.GetQbeItems(), true);
}

// A task without a condition collection needs no confirmation.
bool NeedsQueryConfirmation(const api::TTask& task) { return task.QbeItems && task.QbeItems->Count() > 0; }

}  // namespace qs::analysis
