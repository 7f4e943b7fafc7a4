/*
 * Reads a task's unit-code format. Each line splits at the character 2 into width, description and
 * group, and the width falls back to 18 when it is unreadable. The audits of the unit code and the
 * upper code are compiled over the task's information report after their code macros are quoted.
 */
#include "units/UseridFormat.h"

#include <cmath>

#include "lib/AuditItem.h"
#include "lib/NumberText.h"
#include "lib/RtlText.h"
#include "lib/StrUtil.h"
#include "platform/encoding/Gbk.h"
#include "share/api/seams/FormulaSeam.h"
#include "share/api/task/RegisterInfo.h"
#include "share/api/task/Task.h"
#include "share/api/task/TaskOption.h"

namespace qs::units {

namespace {
constexpr int kDefaultSegmentWidth = 18;
constexpr int kCodeKindBits = 7;
}  // namespace

// The code kind is the low three bits of StreamBits, so it lies in 0 to 7.
TUseridFormat::TUseridFormat(api::TTask& task)
    : m_lines(task.UseridFormat), m_task(&task), m_codeKind(task.StreamBits & kCodeKindBits)
{
}

std::string TUseridFormat::Part(int index, std::size_t part) const
{
    if (index < 0 || index >= SegmentCount()) return {};
    // A line of "4", the character 2, "省", the character 2, "A" gives the parts 4, 省 and A. A part
    // past the end, or a line index out of range, gives "".
    const lib::TStringArray parts = lib::SplitStr(m_lines[static_cast<std::size_t>(index)], "\x02");
    return part < parts.size() ? parts[part] : std::string();
}

int TUseridFormat::SegmentWidth(int index) const
{
    long double width = 0;
    // Blank, non-numeric, infinite or NaN widths, and magnitudes over 1e6, fall back to 18. Other
    // widths are rounded half away from zero, so "4.5" gives 5 and "-3" stays -3.
    if (!lib::TryStrToFloat(lib::Trim(Part(index, 0)), width) || !std::isfinite(width) || std::fabs(width) > 1e6)
        return kDefaultSegmentWidth;
    return static_cast<int>(std::llround(width));
}

std::string QuoteCodeMacros(const std::string& formula)
{
    static constexpr std::pair<std::string_view, std::string_view> kMacros[] = {{"@UpId", "\"UpId\""},
                                                                                {"@Id", "\"@Id\""}};
    std::string out;
    // At each position the macros are compared in any case. A match is replaced by its quoted text
    // and skipped whole, so "@id>0" becomes "\"@Id\">0"; any other character is copied one by one.
    for (std::size_t i = 0; i < formula.size();) {
        bool replaced = false;
        for (const auto& [macro, quoted] : kMacros)
            if (enc::SameText(std::string_view(formula).substr(i, macro.size()), macro)) {
                out += quoted;
                i += macro.size();
                replaced = true;
                break;
            }
        if (!replaced) out += formula[i++];
    }
    return out;
}

std::string TUseridFormat::CompiledAudit(const std::string& formula) const
{
    // Gives "" without a task, without an information report, or for a blank formula. Without an
    // option the title is "审核公式" alone.
    api::TReport* xxb = m_task ? m_task->GetXxbReport() : nullptr;
    if (!xxb || lib::Trim(formula).empty()) return {};
    const std::string title = (m_task->Option ? m_task->Option->UserIdTitle : std::string()) + "审核公式";
    return api::CompileFormula(*xxb, title, QuoteCodeMacros(formula));
}

std::string TUseridFormat::CompiledUseridAudit() const
{
    return m_task && m_task->UserCodeAudit ? CompiledAudit(m_task->UserCodeAudit->Zz) : std::string();
}

std::string TUseridFormat::CompiledUpidAudit() const
{
    return m_task && m_task->UpCodeAudit ? CompiledAudit(m_task->UpCodeAudit->Zz) : std::string();
}

std::string TUseridFormat::CompiledBaseCondition() const
{
    // Returned as the registration holds it; nothing is compiled here.
    return m_task && m_task->RegInfo ? m_task->RegInfo->BaseUserCondition.Hz : std::string();
}

}  // namespace qs::units
