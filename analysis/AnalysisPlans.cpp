/*
 * Keeps a task's analysis plans in an owning list; each plan is a name with its own filter option
 * bound to the task. The plans are read and written together as one GBK-encoded option text in the
 * task's resource folder. Load decodes the file and hands the text to LoadFromText, which rebuilds
 * the list, while Save writes BuildText's output atomically. A plan's Remove goes through its
 * owner, which destroys the plan.
 */
#include "analysis/AnalysisPlans.h"

#include <algorithm>

#include "lib/FileUtils.h"
#include "lib/ShortOption.h"
#include "platform/encoding/Gbk.h"
#include "platform/fs/Path.h"
#include "share/api/task/Task.h"

namespace qs::analysis {

TAnalysisPlan::TAnalysisPlan(TAnalysisPlans& owner, api::TTask* task)
    : m_owner(owner), m_option(nullptr, task)
{
    m_option.SetTask(task);
}

// The plan object is destroyed during this call, so the caller must not touch it afterwards.
void TAnalysisPlan::Remove() { m_owner.Delete(*this); }

TAnalysisPlan& TAnalysisPlans::Add()
{
    m_plans.push_back(std::make_unique<TAnalysisPlan>(*this, &m_task));
    return *m_plans.back();
}

int TAnalysisPlans::IndexOfName(const std::string& name) const
{
    for (int i = 0; i < Count(); ++i)
        if (Items(i).Name() == name) return i;
    return -1;
}

void TAnalysisPlans::Delete(const TAnalysisPlan& plan)
{
    // Matching is by address, so only that exact plan is removed, even when another plan has the
    // same name.
    std::erase_if(m_plans, [&](const auto& item) { return item.get() == &plan; });
}

std::string TAnalysisPlans::FileName() const
{
    return fs::Resolve(m_task.GetResourcePath() + "/", "AnalysisPlans.SYS");
}

void TAnalysisPlans::Load()
{
    if (const auto bytes = lib::TryLoadFile(FileName())) LoadFromText(enc::GbkToUtf8(*bytes));
}

void TAnalysisPlans::LoadFromText(const std::string& text)
{
    std::int32_t count = 0;
    // 0 is passed as the default for the count.
    lib::GetOptInt(text, "count", count, 0);
    // Every plan takes at least its key: a larger count than the text can hold is damage.
    count = std::clamp<std::int32_t>(count, 0, static_cast<std::int32_t>(text.size() / 6));
    // Clearing happens only after the count is read, and a plan is created for every counted
    // index, whatever its entry holds.
    Clear();
    for (std::int32_t i = 0; i < count; ++i) {
        const std::string entry = lib::GetOpt(text, "Plan" + std::to_string(i));
        TAnalysisPlan& plan = Add();
        plan.Rename(lib::GetOpt(entry, "name"));
        plan.Option().LoadText(lib::GetOpt(entry, "FilterOption"));
    }
}

std::string TAnalysisPlans::BuildText() const
{
    std::string text;
    // Plans are written under consecutive keys from Plan0 to Plan(count-1), the same keys
    // LoadFromText reads back.
    lib::PutOptInt(text, "count", Count());
    for (int i = 0; i < Count(); ++i) {
        std::string entry;
        lib::PutOpt(entry, "name", Items(i).Name());
        std::string option;
        Items(i).Option().SaveText(option);
        lib::PutOpt(entry, "FilterOption", option);
        lib::PutOpt(text, "Plan" + std::to_string(i), entry);
    }
    return text;
}

void TAnalysisPlans::Save() const { lib::WriteFileAtomic(FileName(), enc::Utf8ToGbk(BuildText())); }

}  // namespace qs::analysis
