/*
 * Selects and captions the reports shown as sheet tabs. TabModeOf classifies a report as data,
 * analysis or dynamic analysis. CollectTabReports filters the task's report list for a mode
 * through Collect. When nothing qualifies outside data mode, it switches the caller's mode to data
 * and collects again.
 */
#include "workbook/rules/TabRules.h"

#include "share/api/report/Report.h"
#include "share/api/task/Task.h"

namespace qs::workbook {

bool IsDynamicAnalysisReport(const api::TReport& report) { return report.SubstituteAnalyseObj != nullptr; }

TTabMode TabModeOf(const api::TReport& report)
{
    if (report.IsBasicKind()) return tmData;
    return IsDynamicAnalysisReport(report) ? tmDynamic : tmAnalysis;
}

namespace {

std::vector<api::TReport*> Collect(api::TTask& task, TTabMode mode)
{
    std::vector<api::TReport*> list;
    // Both analysis modes read AnalysisReports and are told apart by the dynamic test below. In
    // data mode that same test drops any report with a substitute analysis object.
    for (api::TReportItem& item : mode == tmData ? task.Reports : task.AnalysisReports) {
        api::TReport* report = item.Object.get();
        if (!report || !report->IsVisible || !report->HasNoResultReport()) continue;
        if (IsDynamicAnalysisReport(*report) != (mode == tmDynamic)) continue;
        if (!report->IsDisplayConditionTrue()) continue;
        list.push_back(report);
    }
    return list;
}

}  // namespace

std::vector<api::TReport*> CollectTabReports(api::TTask& task, TTabMode& mode)
{
    std::vector<api::TReport*> list = Collect(task, mode);
    // Data mode never falls back, so an empty data list is returned as it is.
    if (list.empty() && mode != tmData) {
        mode = tmData;
        list = Collect(task, mode);
    }
    return list;
}

std::string TabCaption(const api::TReport& report, int captionMode, bool selected)
{
    const std::string title = report.GetTitle(captionMode);
    if (selected) return "【" + title + "】";
    if (!report.IsBasicKind()) return "〖" + title + "〗";
    return title;
}

}  // namespace qs::workbook
