// Analysis plans (分析模板): named analysis ranges of a task, kept together in
// "_Resource\AnalysisPlans.SYS" as one option text ("count" and "Plan0" … with "name" and
// "FilterOption").
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "analysis/FilterOption.h"

namespace qs::api {
class TTask;
}

namespace qs::analysis {

class TAnalysisPlans;

class TAnalysisPlan {
public:
    TAnalysisPlan(TAnalysisPlans& owner, api::TTask* task);
    const std::string& Name() const { return m_name; }
    void Rename(const std::string& name) { m_name = name; }
    // Deletes the plan from its owner; the object is gone afterwards.
    void Remove();
    TFilterOption& Option() { return m_option; }

private:
    TAnalysisPlans& m_owner;
    std::string m_name;
    TFilterOption m_option;
};

class TAnalysisPlans {
public:
    explicit TAnalysisPlans(api::TTask& task) : m_task(task) {}
    // A new plan with an empty name, appended.
    TAnalysisPlan& Add();
    int Count() const { return static_cast<int>(m_plans.size()); }
    TAnalysisPlan& Items(int index) const { return *m_plans.at(static_cast<std::size_t>(index)); }
    // Exact comparison; -1 when none.
    int IndexOfName(const std::string& name) const;
    void Delete(const TAnalysisPlan& plan);
    void Clear() { m_plans.clear(); }

    std::string FileName() const;
    // Nothing changes when the file is missing.
    void Load();
    void LoadFromText(const std::string& text);
    // The file replaced whole; raises when it cannot be written.
    void Save() const;
    std::string BuildText() const;

private:
    api::TTask& m_task;
    std::vector<std::unique_ptr<TAnalysisPlan>> m_plans;
};

}  // namespace qs::analysis
