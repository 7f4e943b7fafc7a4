/*
 * Compiles a condition and a code formula against the information report, evaluates them on each
 * record of the chosen periods to build proposals, and applies the ticked proposals through the
 * per-period code change. Compile is shared by the check and the proposal step. The run skips a
 * blank or already used new code and reports each skip and the total through the progress window.
 */
#include "units/FormulaCodeChange.h"

#include "lib/RtlText.h"
#include "lib/uProgress.h"
#include "platform/base/Error.h"
#include "share/api/report/CalcSwitches.h"
#include "share/api/report/Report.h"
#include "share/api/seams/FormulaSeam.h"
#include "share/api/storage/RpRecord.h"
#include "share/api/storage/TablePosition.h"
#include "share/api/task/Task.h"
#include "share/api/task/UnitRecords.h"
#include "units/Texts.h"

namespace qs::units {

namespace {

// Raises when the task has no information report.
api::TReport& InfoReport(api::TTask& task)
{
    api::TReport* xxb = task.GetXxbReport();
    if (!xxb) throw Exception("no information report");
    return *xxb;
}

struct TCompiled {
    std::string Condition, Code;
};

// "" in a member: the formula did not compile (the compiler has reported), or the condition was empty.
TCompiled Compile(api::TTask& task, const std::string& condition, const std::string& codeFormula, bool& ok)
{
    // The compiled text's first character gives the result type, checked as 'L' for the condition
    // and 'C' for the code. ok turns true only when both compiled; an empty condition stays empty
    // and means every record.
    api::TReport& xxb = InfoReport(task);
    TCompiled compiled;
    ok = false;
    if (const std::string cond = lib::Trim(condition); !cond.empty()) {
        compiled.Condition = api::CompileFormula(xxb, texts::kConditionCaption, cond);
        if (compiled.Condition.empty()) return compiled;
        if (compiled.Condition[0] != 'L') throw Exception(texts::kConditionNotLogical);
    }
    const std::string code = lib::Trim(codeFormula);
    if (code.empty()) throw Exception(texts::kCodeFormulaNotText);
    compiled.Code = api::CompileFormula(xxb, texts::kCodeFormulaCaption, code);
    if (compiled.Code.empty()) return compiled;
    if (compiled.Code[0] != 'C') throw Exception(texts::kCodeFormulaNotText);
    ok = true;
    return compiled;
}

}  // namespace

// A reverse copy of BbqList.
std::vector<std::string> PeriodsNewestFirst(const api::TTask& task)
{
    return {task.BbqList.rbegin(), task.BbqList.rend()};
}

bool CheckCodeFormulas(api::TTask& task, const std::string& condition, const std::string& codeFormula)
{
    bool ok = false;
    Compile(task, condition, codeFormula, ok);
    return ok;
}

std::vector<TCodeChangeProposal> ProposeCodeChanges(api::TTask& task, const std::vector<std::string>& periods,
                                                    const std::string& condition,
                                                    const std::string& codeFormula)
{
    bool ok = false;
    const TCompiled compiled = Compile(task, condition, codeFormula, ok);
    std::vector<TCodeChangeProposal> proposals;
    // A formula that failed to compile gives no proposals; the compiler has already reported why.
    if (!ok) return proposals;
    api::TReport& xxbReport = InfoReport(task);
    xbase::Table* xxb = task.XxbTable();
    if (!xxb) return proposals;
    api::TSwitchGuard tableMode(api::CalcSwitches().SheetModeFlag, false);
    api::TTablePosition keep(*xxb, api::kMainIndexTag);
    for (const std::string& bbq : periods) {
        std::vector<std::int64_t> recNos;
        const std::string prefix = api::PadBbq(bbq);
        // All record numbers of the period are gathered before any formula runs, and each record
        // is then reached by its number.
        for (bool found = api::SeekKey(*xxb, prefix); found; found = api::SeekNextKey(*xxb, prefix))
            recNos.push_back(xxb->RecNo());
        for (std::int64_t recNo : recNos) {
            if (api::DbfGoRecord(*xxb, recNo) < 0) continue;
            // A record is kept only when the condition's result is exactly "TRUE".
            if (!compiled.Condition.empty() && api::EvaluateCompiled(xxbReport, compiled.Condition) != "TRUE")
                continue;
            TCodeChangeProposal row;
            row.Bbq = bbq;
            row.SrcId = api::RecGetUserid(*xxb);
            // The code's value is formatted as text with width 0 and trimmed, so a blank result
            // gives an empty DestId.
            row.DestId = lib::Trim(
                api::FormatCalcResult(xxbReport, 'C', 0, api::EvaluateCompiled(xxbReport, compiled.Code)));
            row.UserName = api::RecGetUsername(*xxb);
            row.Btype = lib::Trim(api::RecGetBtype(*xxb));
            row.Bookmark = recNo;
            proposals.push_back(std::move(row));
        }
    }
    return proposals;
}

int RunCodeChangeProposals(api::TTask& task, const std::vector<TCodeChangeProposal>& proposals,
                           lib::IProgress& progress)
{
    progress.SetHint(texts::kChangingCodes);
    // The bar has a fixed range of 100 and steps once per row, ticked or not. It is set full at
    // the end whatever the row count.
    progress.SetRange(1, 100, 1, 0);
    int changed = 0;
    for (const TCodeChangeProposal& row : proposals) {
        progress.CheckCancel();
        progress.StepIt(0);
        if (!row.Checked) continue;
        progress.AddMessage(row.DestId + "\t" + row.UserName);
        // A blank code would leave the unit's records without a key.
        if (row.DestId.empty()) {
            progress.AddMessage(texts::kCodeTakenPrefix + std::string("\t") + row.UserName + texts::kCodeBlank);
            continue;
        }
        // E.g. a row moving A1 to B2 in a period that already has B2 of the same kind is logged
        // and skipped.
        if (api::XxbContainsRecord(task, row.Bbq, row.DestId, row.Btype)) {
            progress.AddMessage(texts::kCodeTakenPrefix + row.DestId + "\t" + row.UserName +
                                texts::kCodeTakenSuffix);
            continue;
        }
        api::ChangeUnitCodeInPeriod(task, row.Bbq, "", row.SrcId, row.Btype, "", row.DestId, "");
        ++changed;
    }
    progress.AddMessage(texts::kChangedBefore + std::to_string(changed) + texts::kChangedAfter);
    progress.SetPosition(100, 0);
    return changed;
}

}  // namespace qs::units
