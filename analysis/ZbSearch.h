// Indicator search (指标搜索): the cells of the open task whose indicator names contain (or equal) a text,
// in the basic reports, the analysis reports or both.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace qs::api {
class TMainCell;
class TReport;
class TTask;
}  // namespace qs::api

namespace qs::analysis {

// Search flags.
enum : std::uint8_t {
    kSearchWholeWord = 1,        // "全字匹配"
    kSearchMatchCase = 2,        // "区分大小写"
    kSearchBasicReports = 4,     // "查找基本表"
    kSearchAnalysisReports = 8,  // "查找分析表"
};

// Where the options dialog keeps its history (HKEY_CURRENT_USER) and how many entries it keeps.
inline constexpr char kSearchHistoryKey[] = "\\Software\\TextSearch";
inline constexpr int kSearchHistoryMax = 20;

// A found cell: report name, "->", cell name, ":指标名称:" and the indicator name; the match's byte
// position in that text.
struct TZbSearchHit {
    std::string Text;
    std::size_t MatchPos = 0;
    api::TReport* Report = nullptr;
    api::TMainCell* Cell = nullptr;
};

// Whether a main cell's indicator name matches; fixed cells and cells without a name never do.
bool ZbNameMatches(api::TMainCell& cell, const std::string& text, std::uint8_t flags);

// Walks the chosen reports (grid rows and columns, then the free-positioned header cells). Before each cell
// place(report, cellName) is told; a false answer stops the run, keeping what was found. Each hit is told to
// found as it is made.
std::vector<TZbSearchHit> SearchZbs(api::TTask& task, const std::string& text, std::uint8_t flags,
                                    const std::function<bool(const api::TReport&, const std::string&)>& place = {},
                                    const std::function<void(const TZbSearchHit&)>& found = {});

}  // namespace qs::analysis
