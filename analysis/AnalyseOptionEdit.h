// The rules of the analysis-range editor ("分析范围设定"): the values it shows for a filter option, its
// checks on "确定", the named filters it updates in memory, what it stores, the unit ranges' click rule,
// and the reports "应用到..." reaches. The window (analysis/ui) only shows these values.
#pragma once

#include <string>
#include <vector>

#include "analysis/FilterOption.h"

namespace qs::api {
class TReport;
class TTask;
}  // namespace qs::api

namespace qs::analysis {

struct TAnalyseOptionValues {
    int PeriodKind = bsAlwaysCurrent;
    std::vector<std::string> SelectedPeriods;
    int CustomKind = cbFromtoCurent;
    int PreCount = 1;
    int Special = -1;  // -1: none chosen
    // The from and to periods as a base and a signed offset each.
    std::string FromBase;
    std::string ToBase;
    int FromOffset = 0;
    int ToOffset = 0;
    std::string FilterName;
    std::string Expression;
    int Range = brAllBBH;
    int Btype = boBasicUser;
    int Planar = poSingle;
    bool MultiRow = false;
};

// What the editor shows for an option (both bases the current period when either stored end is empty).
TAnalyseOptionValues ReadOptionValues(const TFilterOption& option);
// The period at a base moved by an offset, in the task's period kind.
std::string OffsetPeriod(const api::TTask& task, const std::string& base, int offset);
// The special ranges that give periods for the task's kind and current period, in their order.
std::vector<int> ApplicableSpecialRanges(const api::TTask& task);
// The unit kind after the user chose a unit range: "全部报表户" gives 基本户, "根节点直接下级" 全部.
int UnitKindAfterRangeClick(int range, int btype);
// The page "变长表数据选择" shows only for a list object over a variable-length report.
bool ShowsPlanarPage(const TFilterOption& option);

// "确定"'s checks: the expression compiles to a logical result against the option's report (the compiler
// shows why not); the from period does not come after the to period ("起始报表期不能超过截止报表期!").
bool CheckOptionValues(const TFilterOption& option, const TAnalyseOptionValues& values);
// The task's named filters follow a named expression, in memory only.
void UpdateNamedFilter(const TFilterOption& option, const TAnalyseOptionValues& values);
// The values into the option (no checks).
void StoreOptionValues(const TAnalyseOptionValues& values, TFilterOption& option);

// "应用到...": the analysis reports of the option's report's group (itself excluded), or all of them.
std::vector<api::TReport*> SameGroupAnalysisReports(const TFilterOption& option);
std::vector<api::TReport*> AllAnalysisReports(const api::TTask& task);
// Writes the values into the options of the reports' analysis objects and marks those reports changed;
// reports without an analysis object (or filter option) are skipped. The count of reports changed.
int ApplyOptionValues(const TAnalyseOptionValues& values, const std::vector<api::TReport*>& reports);

}  // namespace qs::analysis
