// Which reports the task book offers as sheet tabs and how the tabs are captioned.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qs::api {
class TReport;
class TTask;
}  // namespace qs::api

namespace qs::workbook {

// Tab modes: the data sheets (basic and variable-length reports), the analysis sheets, the sheets of
// dynamic analyses.
enum TTabMode : std::uint8_t { tmData = 0, tmAnalysis = 1, tmDynamic = 2 };

bool IsDynamicAnalysisReport(const api::TReport& report);
// The tab mode a report's sheet needs.
TTabMode TabModeOf(const api::TReport& report);

// The reports of the mode: from the task's reports in mode 0, else from its analysis reports, each marked
// shown, not replaced by a rebuilt companion report, passing its display condition, and a dynamic
// analysis exactly in mode 2. When none qualifies the mode falls back to 0 (mode is changed) and the data
// reports are collected.
std::vector<api::TReport*> CollectTabReports(api::TTask& task, TTabMode& mode);

// The caption of a tab in caption mode (0 name, 1 alias, 2 detailed name): the selected tab's between
// "【" and "】", a report of an analysis kind between "〖" and "〗".
std::string TabCaption(const api::TReport& report, int captionMode, bool selected);

}  // namespace qs::workbook
