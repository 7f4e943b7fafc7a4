// Turning a query-list definition into a query-list sheet: a fresh layout (title, one header row of
// captions, one data row of indicator cells, an optional total row) or a copy of a variable-length
// table's layout; adjusting an existing layout in place (sequence column "序号", group column, row-index
// column "行次", total row, title); fitting the heights of the header and total rows to their texts.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "analysis/RowColChange.h"

namespace qs::api {
class TDataCell;
class TReport;
class TTask;
class TZb;
}  // namespace qs::api

namespace qs::ui {
class ICanvas;
}

namespace qs::analysis {

class TGroupDefCell;
class TListQuery;

// Layout of generated query lists.
inline constexpr int kListRowHeight = 24;
inline constexpr int kListOriginX = 5;
inline constexpr int kListOriginY = 60;
inline constexpr int kListNarrowColWidth = 40;  // "序号" and "行次"
inline constexpr int kListGroupColWidth = 240;
inline constexpr int kListPlanarDataRowHeight = 30;

// The aggregate kind of a definition row travels in its indicator's IntValue (0 the sum); the factory puts
// it into the data cell's option text ("method") where the list calculation reads it.
int ZbAggregateKind(const api::TZb& zb);

// The title block of a generated sheet: the title centred above it ("楷体_GB2312" 24 bold), the period
// caption of its analysis below that and the task's head text at the right ("宋体" 13). The canvas
// measures the texts.
void AddSheetTitles(api::TReport& report, const std::string& title, ui::ICanvas& canvas);

class TQueryListFactory {
public:
    // Builds into report, or into a new report of the task when report is null. The canvas measures
    // captions in the generated cells' font.
    TQueryListFactory(api::TTask& task, api::TReport* report, TListQuery& query, ui::ICanvas& canvas);
    ~TQueryListFactory();
    TQueryListFactory(const TQueryListFactory&) = delete;
    TQueryListFactory& operator=(const TQueryListFactory&) = delete;

    // The built report; a new one is registered in the task (which owns it).
    api::TReport& Execute();

private:
    void Prepare();
    void BuildFresh();
    void BuildFromPlanar(api::TReport& planar);
    void Finish();

    api::TTask& m_task;
    api::TReport* m_report;
    std::unique_ptr<api::TReport> m_newReport;
    TListQuery& m_query;
    ui::ICanvas& m_canvas;
    bool m_rebuild = false;
};

class TQueryListChangeFactory {
public:
    explicit TQueryListChangeFactory(api::TReport& report);
    void Execute();

private:
    void Scan();
    // A column of width pixels before col (after col when after is set): header text in row 0, a
    // character data cell with the caption in the data row, empty fixed cells elsewhere.
    int InsertListCol(int col, bool after, int width, const std::string& header, const std::string& caption);
    std::string GroupHeaderText(const TGroupDefCell& wanted) const;

    api::TReport& m_report;
    TListQuery& m_query;
    int m_orderCol = -1;
    int m_rowIndexCol = -1;
    api::TDataCell* m_groupCell = nullptr;
    TGroupDefCell* m_groupDef = nullptr;
    int m_totalRow = -1;
    TRpfRowColChange m_change;
};

// With ZbsChanged off the report's layout is adjusted (ChangeQueryList) and the report returned; with it on
// the layout is built anew (into report, or a new report when null).
api::TReport& CreateQueryListReport(api::TTask& task, api::TReport* report, TListQuery& query,
                                    ui::ICanvas& canvas);
// Adjusts a query list (kind 3) to its query's wanted columns and rows; other reports are left alone.
void ChangeQueryList(api::TReport& report);
// Fits the header row above the data row and the total row below it to their texts: each column's width
// within the bounds of its data type, each row as many lines high as its tallest text needs.
void AdjustQueryListRows(api::TReport& report, ui::ICanvas& canvas);

}  // namespace qs::analysis
