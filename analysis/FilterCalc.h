// The filter option that runs itself: period by period it visits every unit that its unit range and unit
// kind select, drops the units the filter formula rejects, and hands each remaining one (or, for a planar
// source report, each row of the chosen kind) to a callback. Every list analysis, analysis area and
// dynamic analysis reads its data through it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "analysis/FilterOption.h"
#include "share/api/seams/FormulaSeam.h"

namespace qs::analysis {

class TFilterCalcFactory : public TFilterOption {
public:
    using TCallback = std::function<void(api::TReport&)>;
    // Runs the iteration instead of the factory when set.
    using TOuterIterator = std::function<void(const TCallback&)>;

    using TFilterOption::TFilterOption;

    // Compiles the filter formula against the source report; raises "过滤条件不合法\r\n" + the formula
    // when it does not give a logical result.
    void Compile();
    // The current unit of the information table passes: never a suspect unit; then the formula's value.
    bool Passes(api::TReport& report);
    // Hands every match to the callback: the information report on the unit's record, or the planar source
    // report on the row. Restores the tables' records and indexes, the sheet mode and the callback after
    // the run, also when the callback raises.
    void ForEachMatch(const TCallback& callback);
    // A new factory of the same owner and task filled from the option.
    std::unique_ptr<TFilterCalcFactory> CloneFilter(const TFilterOption& option) const;

    bool HasTotalRows = false;
    TCallback Callback;
    TOuterIterator OuterIterator;
    std::unique_ptr<api::ICompiledCondition> CompiledFilter;
    // Index seeks of the runs (each visited record costs at most one).
    std::int64_t Seeks = 0;

private:
    void IterateUnits(const TCallback& fn);
    bool CrossPeriodShortcut(const TCallback& fn);
    void VisitRows(api::TReport& xxb);
    void Visit(api::TReport& report, const TCallback& fn);
};

// The analysis object's running filter, nullptr when it has none.
TFilterCalcFactory* FilterCalcOf(const api::TanalyseObj& object);

}  // namespace qs::analysis
