// The task's operations on its report objects.
#include <algorithm>

#include "platform/base/Seam.h"
#include "platform/encoding/Gbk.h"
#include "share/api/report/Report.h"
#include "share/api/seams/AnalysisSeam.h"
#include "share/api/seams/FormulaSeam.h"
#include "share/api/task/DynamicAnalysis.h"
#include "share/api/task/ReportInfos.h"
#include "share/api/task/Task.h"

namespace qs::api {

void TTask::AddReport(TOwned<TReport> report)
{
    // The name is copied first because the report object is moved into the list below.
    std::string name = report->Name;
    ReportCatalogue->AddReport(*report);
    // Basic kinds go to Reports, every other kind to AnalysisReports.
    auto& list = report->IsBasicKind() ? Reports : AnalysisReports;
    list.push_back(TReportItem{std::move(name), std::move(report)});
}

void TTask::MakeUniqueReportName(const std::string& base, std::string& name) const
{
    // Candidates are the normalized stem plus 0, 1, 2 and so on; the bare stem is never returned.
    // Example: with "A0" taken and "A1" free, name becomes "A1".
    const std::string stem = Seam<IAnalysisSeam>().NormalizeReportName(base);
    auto taken = [&](const std::string& candidate) {
        // A name counts as taken if any report, dynamic analysis or catalogue entry uses it.
        return FindReport(candidate) || (DynamicAnalyses && DynamicAnalyses->IndexOfName(candidate) >= 0) ||
               (ReportCatalogue && ReportCatalogue->Find(candidate));
    };
    for (long long n = 0;; ++n) {
        name = stem + std::to_string(n);
        if (!taken(name)) return;
    }
}

void TTask::InitReportFormulas(const std::vector<TReportItem>& list)
{
    IFormulaSeam& formulas = Seam<IFormulaSeam>();
    for (const TReportItem& item : list)
        if (item.Object) formulas.InitReportFormulas(*item.Object);
}

void TTask::SplitReportLists()
{
    // The old analysis entries are dropped, and their objects freed, before Reports is split.
    AnalysisReports.clear();
    std::vector<TReportItem> basic;
    for (TReportItem& item : Reports) {
        // Entries without an object stay in the basic list.
        const bool analysis = item.Object && item.Object->IsAnalysisKind();
        (analysis ? AnalysisReports : basic).push_back(std::move(item));
    }
    Reports = std::move(basic);
}

void TTask::FreeReportObjects(std::vector<TReportItem>& list)
{
    // The entries and their names stay; only the objects are freed.
    for (TReportItem& item : list) item.Object.reset();
}

void TTask::CloseDatasetTables()
{
    for (TReportItem& item : Reports)
        if (item.Object) item.Object->FreeDatasets();
}

void TTask::MarkReportsVisible(const std::vector<std::string>& names)
{
    auto mark = [&](TReport& report) {
        // Names match by enc::SameText.
        const bool visible = std::any_of(names.begin(), names.end(),
                                         [&](const std::string& n) { return enc::SameText(n, report.Name); });
        // DefinitionChanged is raised only when visibility actually flips.
        if (static_cast<bool>(report.IsVisible) != visible) report.DefinitionChanged = 1;
        report.IsVisible = visible ? 1 : 0;
    };
    for (TReportItem& item : Reports)
        if (item.Object) mark(*item.Object);
    for (TReportItem& item : AnalysisReports)
        if (item.Object && !item.Object->UseSubstitute) mark(*item.Object);
}

std::vector<std::pair<std::string, TReport*>> TTask::CollectReports(std::uint8_t kinds, std::uint8_t parts) const
{
    std::vector<std::pair<std::string, TReport*>> list;
    for (const auto* reports : {&Reports, &AnalysisReports})
        for (const TReportItem& item : *reports) {
            TReport* report = item.Object.get();
            // kinds is a bitmask indexed by Kind, and a Kind above 7 is never listed. Example:
            // kinds 0b101 selects kinds 0 and 2.
            if (!report || report->Kind > 7 || !(kinds & (1u << report->Kind))) continue;
            std::string text;
            if (parts & 1) text += " " + report->Name;
            if (parts & 2) text += " " + report->Alias;
            if (parts & 4) text += report->DetailName;
            // Example: parts 3 with Name "R1" and Alias "Rep" builds " R1 Rep", trimmed to "R1
            // Rep". DetailName is appended without a space, and parts 0 lists the report with
            // empty text.
            if (!text.empty() && text[0] == ' ') text.erase(0, 1);
            list.emplace_back(std::move(text), report);
        }
    return list;
}

bool TTask::IsModified() const
{
    if (Modified) return true;
    for (const TReportItem& item : Reports)
        if (item.Object && item.Object->DefinitionChanged) return true;
    for (const TReportItem& item : AnalysisReports) {
        const TReport* report = item.Object.get();
        if (!report || report->UseSubstitute) continue;
        // A definition change of a horizontal list does not count; calculation sheets also count
        // when their data is modified.
        if (report->DefinitionChanged && report->Kind != rkHoriList) return true;
        if (report->IsCalcSheetKind() && report->Modified) return true;
    }
    return false;
}

// Analysis reports go into the stored list unless they are sheets of dynamic analyses or computed
// result sheets.
bool TTask::StoresAnalysisName(const TReportItem& item)
{
    // Entries without an object are stored too.
    return !item.Object || (!item.Object->UseSubstitute && !item.Object->SourceReport);
}

}  // namespace qs::api
