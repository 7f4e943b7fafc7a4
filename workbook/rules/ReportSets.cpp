/*
 * Decides how an audit's comma-joined failed levels count, whether and how an audit result is
 * written into an OPTION text, and what a save requires of the information report. It also builds
 * the delete and progress texts and the batch-audit message lines. The level tests are plain
 * string checks that AuditSchemePasses and RowAuditTag combine. TBatchAuditLines keeps its Lines
 * and a flag across AddReport calls, so one unit's head line is written once.
 */
#include "workbook/rules/ReportSets.h"

#include "lib/RtlText.h"
#include "lib/StrUtil.h"
#include "platform/base/Error.h"
#include "platform/base/Seam.h"
#include "share/api/report/Cell.h"
#include "share/api/report/DataCell.h"
#include "share/api/report/Report.h"
#include "share/api/task/Task.h"
#include "share/api/task/TaskOption.h"
#include "workbook/rules/Texts.h"

namespace qs::workbook {

bool IsHardAuditFailure(const std::string& failedCodes)
{
    // Wrapping in commas matches each level as a whole item: "0,12" becomes ",0,12,", which holds
    // none of ",1," to ",5,", so it is not a hard failure.
    const std::string codes = "," + failedCodes + ",";
    for (char level = '1'; level <= '5'; ++level)
        if (codes.find(std::string(",") + level + ",") != std::string::npos) return true;
    return false;
}

// Only the exact text "0" counts, so "0,0" or " 0" is not warnings only.
bool IsWarningsOnly(const std::string& failedCodes) { return failedCodes == "0"; }

bool AuditSchemePasses(int scheme, const std::string& failedCodes)
{
    // An empty failedCodes is neither hard nor warnings only, so it passes every scheme.
    switch (scheme) {
    case 0: return !IsHardAuditFailure(failedCodes);
    case 1: return !IsWarningsOnly(failedCodes);
    case 2: return !IsHardAuditFailure(failedCodes) && !IsWarningsOnly(failedCodes);
    default: return true;
    }
}

std::string RowAuditTag(const std::string& failedCodes)
{
    // Examples: "0" gives "2", "3,0" gives "0", and "" gives "1".
    if (IsWarningsOnly(failedCodes)) return "2";
    return IsHardAuditFailure(failedCodes) ? "0" : "1";
}

void TAuditRequest::SetHardLevels()
{
    // The reset clears bit 0, so the set is exactly bits 1 to 5, the pattern
    // ShouldRecordAuditResult compares against.
    Levels.reset();
    for (std::size_t level = 1; level <= 5; ++level) Levels.set(level);
}

bool ShouldRecordAuditResult(const TAuditRequest& request, bool passed)
{
    // 0b111110 has bits 1 to 5 set and bit 0 clear, while all() means levels 0 to 5. Any other
    // set, such as level 3 alone, records nothing.
    const bool hard = request.Levels == std::bitset<6>(0b111110);
    const bool all = request.Levels.all();
    if (!hard && !all) return false;
    return !passed || (request.S1 && request.S2 && !request.S0 && !request.S3);
}

std::string WithAuditResult(const std::string& option, bool passed)
{
    // An empty option becomes one blank so that text[0] exists. Examples: "" failed gives "0", and
    // " 1 " passed gives "110".
    std::string text = option.empty() ? std::string(" ") : option;
    for (char& c : text)
        if (c == ' ') c = '0';
    text[0] = passed ? '1' : '0';
    return text;
}

bool CheckXxbRequired(api::TTask* task, api::TReport* report)
{
    // Nothing is checked without a task and a report, with a blank current user id, or when the
    // report is not the information report.
    if (!task || !report || lib::Trim(task->CurrentUserid).empty() || !report->IsXxb()) return true;
    if (lib::Trim(task->GetUserNameCellText()).empty())
        throw Exception((task->Option ? task->Option->UserNameTitle : std::string("单位名称")) + kNotEmpty);
    // A current btype of "9", a missing option or CheckXxbEmpty off skips the per-cell check.
    if (task->CurrentBtype == "9" || !task->Option || !task->Option->CheckXxbEmpty) return true;
    // Cells are scanned in DataCells order. Only the first empty cell that disallows null raises
    // an error.
    for (api::TDataCell* cell : report->DataCells) {
        if (!cell || cell->AllowNull || !cell->GetValue().empty()) continue;
        const std::string name = cell->MainCell ? cell->MainCell->GetName() : std::string();
        if (!cell->DetailName.empty()) throw Exception(cell->DetailName + "(" + name + ")" + kNotEmpty);
        throw Exception(name + kCellWord + kNotEmpty);
    }
    return true;
}

std::string DeleteOneUnitQuestion(const std::string& prefix, const std::string& name, const char* tail)
{
    return prefix + kAskDelete + "\"" + name + "\"" + tail;
}

std::string DeleteSelectedQuestion(const std::string& prefix, int count)
{
    return prefix + kAskDeleteSelected + std::to_string(count) + kAskDeleteSelectedTail;
}

std::string SetsProgressCaption(const char* head, int count)
{
    return std::string(head) + std::to_string(count) + kSetsSuffix;
}

void TBatchAuditLines::AddReport(api::TTask& task, api::TReport& report, const api::TReportAudit& audit,
                                 const std::string& userid, const std::string& userName)
{
    // The flag is never cleared here, so each unit needs its own object or a reset flag.
    if (!UnitHeadWritten) {
        Lines.push_back("###" + userid + "（" + userName + "）###");
        UnitHeadWritten = true;
    }
    // A planar report that failed without items gets one line, with its failed row keys joined by
    // ";" when there are any.
    if (audit.Items.empty() && !audit.FailedCodes.empty() && report.IsPlanar()) {
        std::string line = report.Name + kPlanarRowsFailed;
        if (!audit.FailedRowKeys.empty()) line += kFailedRowKeys + lib::JoinStrings(audit.FailedRowKeys, ";");
        Lines.push_back(line);
    }
    // Notes are fetched only when the task has no audit detail report, NeedAuditNote is on and the
    // report is not planar. This is decided once for all the items.
    const bool notes =
        !task.HasAuditDetailReport() && task.Option && task.Option->NeedAuditNote && !report.IsPlanar();
    for (const api::TAuditFailure& item : audit.Items) {
        Lines.push_back(report.Name + "：" + item.Message);
        if (item.HasSides)
            Lines.push_back(kLeftSide + item.Left + kSideEnd + kRightSide + item.Right + kSideEnd +
                            item.Difference);
        else
            Lines.push_back(kRelatedIndicators + item.RelatedIndicators);
        if (notes) {
            const std::string note = qs::Seam<api::IAuditSeam>().GetAuditItemNote(task, report, item);
            if (!note.empty()) Lines.push_back(kReason + note);
        }
        Lines.emplace_back();
    }
    // The extra empty line separates this report's block from the next one.
    Lines.emplace_back();
}

}  // namespace qs::workbook
