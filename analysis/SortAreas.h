// The sort areas of fixed analysis sheets: rectangles whose rows (or columns) are shown ordered by one or
// two key columns (or rows). Sorting never moves data or formulas: every cell of an area keeps the text it
// shows in sorted order, and the report's sorted flag makes the sheet show those texts.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "lib/Records.h"

namespace qs::api {
class TCell;
class TReport;
}  // namespace qs::api

namespace qs::analysis {

struct TSortKey {
    std::int32_t Col = 0;  // a column of the grid (from 0), or a row when the area sorts by row
    bool Descending = false;
    bool operator==(const TSortKey&) const = default;
};

class TSortinforItem {
public:
    void SaveOptions(std::string& text) const;
    void LoadOptions(const std::string& text);
    bool operator==(const TSortinforItem&) const = default;

    lib::TRect CellRect{0, 0, 0, 0};  // columns and rows of the grid from 0, all included
    std::vector<TSortKey> Keys;
    bool SortedByRow = false;  // the keys are rows and the columns are reordered
};

class TSortinforItems {
public:
    void SaveOptions(std::string& text) const;
    // Appends one area per "SortItem" key; a count the text cannot hold raises.
    void LoadOptions(const std::string& text);

    std::vector<TSortinforItem> Items;
};

// The sort areas of a fixed analysis sheet; nullptr for other sheets.
TSortinforItems* SortItemsOf(const api::TReport& report);
// The first area holding the origin cell; nullptr when none.
TSortinforItem* FindSortItemOfCell(api::TCell& cell);
bool IsSortedAreaCell(api::TCell& cell);
// The first area holding a cell of the rectangle, scanned row by row.
TSortinforItem* FindSortItemInRect(const api::TReport& report, const lib::TRect& rect);
// The rectangle spanned by the marked cells when more than one is marked (and the task has no selection
// of several ranges); (-1, -1, -1, -1) otherwise.
lib::TRect GetMarkedRect(const api::TReport& report);

// Sorts every area of the sheet (nothing for a sheet without areas) and sets the sorted flag; a failing
// area raises "在对报表" + name + "排序时出现以下错误:" + the reason.
void SortFormatCalReport(api::TReport& report);

// The sort-key dialog: edits the area, true when accepted. The window part installs it.
using TEditSortOption = std::function<bool(api::TReport& report, TSortinforItem& item)>;
void SetSortOptionEditor(TEditSortOption editor);
bool EditSortOptionDlg(api::TReport& report, TSortinforItem& item);

// "排序设定": a new area over the marked rectangle, else the area of the current cell edited in place.
bool CanDefineSortArea(const api::TReport& report);
// True when an area was added or changed (the sorted flag is then cleared and the report marked changed).
bool DefineSortArea(api::TReport& report);
// "删除排序区域": the area of the current cell, without a marked rectangle.
bool CanDeleteSortArea(const api::TReport& report);
bool DeleteSortArea(api::TReport& report);

// The checks of the sort-key dialog: the column letters (A, B, …) or row numbers (from 1) an area offers,
// and the keys the entries give; "" when valid, else the message.
std::vector<std::string> SortKeyEntries(const lib::TRect& rect, bool byRow);
std::string CheckSortKeys(const lib::TRect& rect, bool byRow, const std::string& main, bool mainDescending,
                          const std::string& second, bool secondDescending, std::vector<TSortKey>& keys);

}  // namespace qs::analysis
