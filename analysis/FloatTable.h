// Floating tables: a floating analysis sheet is a template whose analysis area has lines carrying floating
// indicators. Refreshing it builds a fixed analysis sheet in which every such line is repeated once per
// item of its indicator: the item's caption in the indicator's cell, its code in the line's condition, the
// line's formulas renumbered, RANK formulas over the repeated lines for rank indicators, and on request a
// sort area over them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "analysis/SortAreas.h"

namespace qs::api {
class TReport;
}  // namespace qs::api

namespace qs::analysis {

class TFloatZb;
class TFXQ;

// A floating sheet grows to at most this many rows (or columns, when its conditions are columns).
inline constexpr int kMaxFloatLines = 2000;

// A rank indicator of the area, the indicator whose values it ranks, and the order ("0" descending, "1"
// ascending).
struct TRankinfo {
    int RankIndex = 0;
    int ValueIndex = 0;
    std::string Order;
};

class TFloatRpfFactory {
public:
    explicit TFloatRpfFactory(api::TReport& floatSheet);
    ~TFloatRpfFactory();
    TFloatRpfFactory(const TFloatRpfFactory&) = delete;
    TFloatRpfFactory& operator=(const TFloatRpfFactory&) = delete;

    // Copies the template, refreshes its floating indicators and finds the rank pairs; raises
    // "浮动表行列数超过最大限制,不能刷新数据!" before anything is expanded when the lines would pass the limit.
    void Prepare();
    // Expands the floating lines and makes the copy a fixed analysis sheet of the task (which owns it).
    api::TReport* Build();

    std::vector<TRankinfo> Ranks;
    TSortinforItems SortItems;

private:
    void ExpandLine(TFloatZb& zb, int row, int col);
    void Finish();

    api::TReport& m_template;
    std::unique_ptr<api::TReport> m_report;
    TFXQ* m_area = nullptr;
    bool m_byRow = true;
    int m_gridHeight = 0;
    int m_gridBottom = 0;
};

// The fixed sheet built from a floating sheet (kind 5), registered in its task; nullptr for other kinds.
api::TReport* BuildFloatReport(api::TReport& report);

}  // namespace qs::analysis
