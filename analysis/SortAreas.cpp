/*
 * Sort areas of fixed-calculation sheets: rectangles whose lines (rows, or columns when sorted by
 * row) are reordered by one or more keys. Each area's keys are stored as nested option text. An
 * area is defined from the marked rectangle, or edited from the current cell's area, through an
 * editor callback set by the interface. Sorting writes each cell's sorted text into the main
 * cell's AltText and leaves cell data untouched, then sets the report's ShowSortText mark. Any
 * change to the definitions clears that mark.
 */
#include "analysis/SortAreas.h"

#include <algorithm>
#include <utility>

#include "analysis/Objects.h"
#include "analysis/Texts.h"
#include "lib/NumberText.h"
#include "lib/RtlText.h"
#include "lib/ShortOption.h"
#include "platform/base/Error.h"
#include "platform/encoding/Gbk.h"
#include "share/api/report/Cell.h"
#include "share/api/report/DataCell.h"
#include "share/api/report/Report.h"
#include "share/api/task/Task.h"

namespace qs::analysis {

void TSortinforItem::SaveOptions(std::string& text) const
{
    // Each key is written as its own nested option text under "Key0", "Key1" and so on.
    lib::PutOptRect(text, "CellRect", CellRect);
    lib::PutOptInt(text, "KeyCount", static_cast<std::int32_t>(Keys.size()));
    lib::PutOptBool(text, "SortedByRow", SortedByRow);
    for (std::size_t j = 0; j < Keys.size(); ++j) {
        std::string key;
        lib::PutOptInt(key, "Col", Keys[j].Col);
        lib::PutOptBool(key, "descending", Keys[j].Descending);
        lib::PutOpt(text, "Key" + std::to_string(j), key);
    }
}

void TSortinforItem::LoadOptions(const std::string& text)
{
    lib::GetOptRect(text, "CellRect", CellRect);
    std::int32_t count = 0;
    lib::GetOptInt(text, "KeyCount", count, 0);
    CheckTextCount(count, text, 4);
    // A missing entry leaves SortedByRow as it was, and the key list is replaced, not merged.
    lib::GetOptBool(text, "SortedByRow", SortedByRow, SortedByRow);
    Keys.clear();
    for (std::int32_t j = 0; j < count; ++j) {
        const std::string key = lib::GetOpt(text, "Key" + std::to_string(j));
        TSortKey read;
        lib::GetOptInt(key, "Col", read.Col, 0);
        // A missing column reads as 0 and a missing order reads as ascending.
        lib::GetOptBool(key, "descending", read.Descending, false);
        Keys.push_back(read);
    }
}

void TSortinforItems::SaveOptions(std::string& text) const
{
    lib::PutOptInt(text, "SortItemCount", static_cast<std::int32_t>(Items.size()));
    for (std::size_t i = 0; i < Items.size(); ++i) {
        std::string item;
        Items[i].SaveOptions(item);
        lib::PutOpt(text, "SortItem" + std::to_string(i), item);
    }
}

void TSortinforItems::LoadOptions(const std::string& text)
{
    std::int32_t count = 0;
    lib::GetOptInt(text, "SortItemCount", count, 0);
    CheckTextCount(count, text, 4);
    // Items read here are appended to those already held; the list is not cleared first.
    for (std::int32_t i = 0; i < count; ++i) {
        TSortinforItem item;
        item.LoadOptions(lib::GetOpt(text, "SortItem" + std::to_string(i)));
        Items.push_back(std::move(item));
    }
}

TSortinforItems* SortItemsOf(const api::TReport& report)
{
    // Only a fixed-calculation report whose analysis object is a TFormatCal has sort areas.
    if (report.Kind != api::rkFormatCal) return nullptr;
    auto* fixed = dynamic_cast<TFormatCal*>(report.GetAnalyseObj());
    return fixed ? &fixed->SortItems : nullptr;
}

namespace {

bool InRect(const lib::TRect& rect, int col, int row)
{
    // The bounds are inclusive, and the argument order is column then row.
    return rect.Left <= col && col <= rect.Right && rect.Top <= row && row <= rect.Bottom;
}

TSortinforItem* FindItemAt(TSortinforItems& items, int col, int row)
{
    // The first area in list order that contains the cell wins.
    for (TSortinforItem& item : items.Items)
        if (InRect(item.CellRect, col, row)) return &item;
    return nullptr;
}

// A rectangle with a negative Left is the "nothing marked" value of GetMarkedRect.
bool HasMarkedRect(const lib::TRect& rect) { return rect.Left >= 0; }

}  // namespace

TSortinforItem* FindSortItemOfCell(api::TCell& cell)
{
    // An inner cell of a merged area never belongs to an area here.
    if (!cell.Report || !cell.IsMaincell()) return nullptr;
    TSortinforItems* items = SortItemsOf(*cell.Report);
    return items ? FindItemAt(*items, cell.Col, cell.Row) : nullptr;
}

bool IsSortedAreaCell(api::TCell& cell) { return FindSortItemOfCell(cell) != nullptr; }

TSortinforItem* FindSortItemInRect(const api::TReport& report, const lib::TRect& rect)
{
    TSortinforItems* items = SortItemsOf(report);
    if (!items) return nullptr;
    // Cells are scanned row by row, and the first cell lying in any area decides.
    for (int row = rect.Top; row <= rect.Bottom; ++row)
        for (int col = rect.Left; col <= rect.Right; ++col)
            if (TSortinforItem* item = FindItemAt(*items, col, row)) return item;
    return nullptr;
}

lib::TRect GetMarkedRect(const api::TReport& report)
{
    lib::TRect rect{-1, -1, -1, -1};
    // While multiple selection is on, nothing counts as marked.
    if (report.Task && report.Task->MultiSelection) return rect;
    int marked = 0;
    lib::TRect span{report.ColCount, report.RowCount, -1, -1};
    for (int row = 0; row < report.RowCount; ++row)
        for (int col = 0; col < report.ColCount; ++col) {
            api::TCell* cell = report.GetCell(row, col);
            if (!cell || !cell->IsMaincell() || !cell->OwnMainCell || !cell->OwnMainCell->Selected) continue;
            ++marked;
            span.Left = std::min(span.Left, col);
            span.Top = std::min(span.Top, row);
            span.Right = std::max(span.Right, col);
            span.Bottom = std::max(span.Bottom, row);
        }
    // One selected cell is not a marked rectangle; two or more give their bounding box, e.g. cells
    // at row 1 col 2 and row 3 col 4 give Left 2, Top 1, Right 4, Bottom 3, including unselected
    // cells inside.
    return marked > 1 ? span : rect;
}

namespace {

// One line of an area (a row, or a column when the area sorts by row): its cells' texts and its keys'.
struct TDatainfor {
    std::vector<std::string> Values;
    std::vector<std::string> KeyTexts;
};

struct TKeyinfor {
    int Index = 0;  // the key's position within the line
    bool Text = false;
    bool Descending = false;
};

// The grid cell of line p, position i of an area.
api::TCell* AreaCell(const api::TReport& report, const TSortinforItem& item, int line, int pos)
{
    // When sorting by row, lines are columns and positions are rows; otherwise lines are rows.
    return item.SortedByRow ? report.GetCell(item.CellRect.Top + pos, item.CellRect.Left + line)
                            : report.GetCell(item.CellRect.Top + line, item.CellRect.Left + pos);
}

std::string ShownText(api::TCell& cell)
{
    if (!cell.IsMaincell()) return {};
    api::TMainCell* main = cell.MainCell();
    if (!main) return {};
    // A fixed cell shows its fixed text, a data cell shows its value, and anything else shows "".
    if (main->IsFixCell()) return main->GetFixedText();
    api::TDataCell* data = main->GetDataCell();
    return data ? data->GetValue() : std::string();
}

int CompareLines(const TDatainfor& a, const TDatainfor& b, const std::vector<TKeyinfor>& keys)
{
    // Keys are tried in order, and the first one that differs decides.
    for (std::size_t k = 0; k < keys.size(); ++k) {
        int c = 0;
        if (keys[k].Text) {
            c = enc::CompareText(a.KeyTexts[k], b.KeyTexts[k]);
        } else {
            // A number that cannot be read compares as 0, so blank and non-numeric text tie with
            // zero.
            const long double x = lib::StrToDoubleDef(lib::Trim(a.KeyTexts[k]), 0);
            const long double y = lib::StrToDoubleDef(lib::Trim(b.KeyTexts[k]), 0);
            c = (x > y) - (x < y);
        }
        // Descending flips the sign of that one key's result only.
        if (c != 0) return keys[k].Descending ? -c : c;
    }
    return 0;
}

void SortArea(api::TReport& report, const TSortinforItem& item)
{
    const lib::TRect& r = item.CellRect;
    const bool byRow = item.SortedByRow;
    const int lineFirst = byRow ? r.Left : r.Top;
    const int lineLast = byRow ? r.Right : r.Bottom;
    const int posFirst = byRow ? r.Top : r.Left;
    const int posLast = byRow ? r.Bottom : r.Right;
    const char* badKey = byRow ? texts::kSortKeyRowIllegal : texts::kSortKeyColIllegal;
    // An empty area stops before anything is read.
    if (lineLast < lineFirst || posLast < posFirst) throw Exception(texts::kSortAreaIllegal);

    std::vector<TKeyinfor> keys;
    for (const TSortKey& key : item.Keys) {
        // A key holds an absolute grid row or column number that must lie inside the area, and no
        // key above 255 is accepted.
        if (key.Col < posFirst || key.Col > posLast || key.Col > 255) throw Exception(badKey);
        TKeyinfor info;
        // The key is stored relative to the area, e.g. an area from column 2 to 5 with key column
        // 4 gives index 2.
        info.Index = key.Col - posFirst;
        info.Descending = key.Descending;
        // A key compares as text when any of its cells is fixed or holds no number.
        for (int line = 0; line <= lineLast - lineFirst && !info.Text; ++line) {
            api::TCell* cell = AreaCell(report, item, line, info.Index);
            // Missing and inner cells do not decide the key type.
            if (!cell || !cell->IsMaincell()) continue;
            api::TMainCell* main = cell->MainCell();
            api::TDataCell* data = main && main->IsDataCell() ? main->GetDataCell() : nullptr;
            info.Text = !data || !data->IsNumeric();
        }
        keys.push_back(info);
    }

    std::vector<TDatainfor> lines;
    // All keys are checked before any cell is read, so a bad key throws with nothing written.
    for (int line = 0; line <= lineLast - lineFirst; ++line) {
        TDatainfor info;
        for (int pos = 0; pos <= posLast - posFirst; ++pos) {
            api::TCell* cell = AreaCell(report, item, line, pos);
            // Every position of every line must exist, or the area is rejected.
            if (!cell) throw Exception(texts::kSortAreaIllegal);
            info.Values.push_back(ShownText(*cell));
        }
        for (const TKeyinfor& key : keys)
            info.KeyTexts.push_back(info.Values[static_cast<std::size_t>(key.Index)]);
        lines.push_back(std::move(info));
    }
    // Stable: lines with equal keys keep their order.
    std::stable_sort(lines.begin(), lines.end(),
                     [&](const TDatainfor& a, const TDatainfor& b) { return CompareLines(a, b, keys) < 0; });

    // Lines are written back in sorted order to AltText only, and only main cells receive text.
    for (std::size_t line = 0; line < lines.size(); ++line)
        for (std::size_t pos = 0; pos < lines[line].Values.size(); ++pos) {
            api::TCell* cell = AreaCell(report, item, static_cast<int>(line), static_cast<int>(pos));
            if (cell && cell->IsMaincell())
                if (api::TMainCell* main = cell->MainCell()) main->AltText = lines[line].Values[pos];
        }
}

TEditSortOption& SortOptionEditor()
{
    // One editor is shared for the whole process; until one is set it is empty.
    static TEditSortOption editor;
    return editor;
}

}  // namespace

void SortFormatCalReport(api::TReport& report)
{
    TSortinforItems* items = SortItemsOf(report);
    if (!items || items->Items.empty()) return;
    for (const TSortinforItem& item : items->Items) {
        // Each area is sorted in turn; a failure is rethrown with the report name, and areas
        // sorted earlier keep their new texts.
        try {
            SortArea(report, item);
        } catch (const Exception& e) {
            throw Exception(texts::kSortFailed1 + report.Name + texts::kSortFailed2 + e.Message());
        }
    }
    // The mark is set only when every area succeeded.
    report.ShowSortText = 1;
}

void SetSortOptionEditor(TEditSortOption editor) { SortOptionEditor() = std::move(editor); }

bool EditSortOptionDlg(api::TReport& report, TSortinforItem& item)
{
    // Without an editor, no dialog is shown and the result is false.
    return SortOptionEditor() && SortOptionEditor()(report, item);
}

namespace {

TSortinforItem* CurrentCellItem(const api::TReport& report)
{
    api::TCell* cell = report.GetSelectedCell();
    return cell ? FindSortItemOfCell(*cell) : nullptr;
}

}  // namespace

bool CanDefineSortArea(const api::TReport& report)
{
    if (!SortItemsOf(report)) return false;
    const lib::TRect marked = GetMarkedRect(report);
    // With nothing marked, the current cell's area can be edited; a marked rectangle is allowed
    // only when it overlaps no existing area.
    if (!HasMarkedRect(marked)) return CurrentCellItem(report) != nullptr;
    return FindSortItemInRect(report, marked) == nullptr;
}

bool DefineSortArea(api::TReport& report)
{
    TSortinforItems* items = SortItemsOf(report);
    if (!items || !CanDefineSortArea(report)) return false;
    const lib::TRect marked = GetMarkedRect(report);
    // The existing area is used only when nothing is marked; this matches CanDefineSortArea.
    TSortinforItem* existing = HasMarkedRect(marked) ? nullptr : CurrentCellItem(report);
    TSortinforItem edited;
    if (existing) {
        // A copy is edited, so a cancelled dialog leaves the stored area unchanged.
        edited = *existing;
    } else {
        edited.CellRect = marked;
        // A new area starts with one ascending key on the rectangle's Left.
        edited.Keys = {TSortKey{marked.Left, false}};
    }
    if (!EditSortOptionDlg(report, edited)) return false;
    // An area edited in place is changed, not added a second time.
    if (existing)
        *existing = std::move(edited);
    else
        items->Items.push_back(std::move(edited));
    report.DefinitionChanged = 1;
    // Stored sorted texts no longer match the definitions until the next sort.
    report.ShowSortText = 0;
    return true;
}

bool CanDeleteSortArea(const api::TReport& report)
{
    // Deleting works on the current cell's area and is refused while a rectangle is marked.
    return SortItemsOf(report) && !HasMarkedRect(GetMarkedRect(report)) && CurrentCellItem(report);
}

bool DeleteSortArea(api::TReport& report)
{
    if (!CanDeleteSortArea(report)) return false;
    TSortinforItems& items = *SortItemsOf(report);
    const TSortinforItem* item = CurrentCellItem(report);
    // The item points into Items, so the pointer difference gives its index.
    items.Items.erase(items.Items.begin() + (item - items.Items.data()));
    report.DefinitionChanged = 1;
    return true;
}

std::vector<std::string> SortKeyEntries(const lib::TRect& rect, bool byRow)
{
    std::vector<std::string> entries;
    if (byRow)
        for (int row = rect.Top; row <= rect.Bottom; ++row) entries.push_back(std::to_string(row + 1));
    else
        for (int col = rect.Left; col <= rect.Right; ++col) entries.push_back(lib::ColToLetters(col));
    return entries;
}

std::string CheckSortKeys(const lib::TRect& rect, bool byRow, const std::string& main, bool mainDescending,
                          const std::string& second, bool secondDescending, std::vector<TSortKey>& keys)
{
    const std::vector<std::string> entries = SortKeyEntries(rect, byRow);
    const std::string word = byRow ? texts::kSortWordRow : texts::kSortWordCol;
    const int first = byRow ? rect.Top : rect.Left;
    // An entry is trimmed and uppercased, then matched; the result is the absolute grid index,
    // e.g. sorting by row over rows 4 to 6 gives entries "5", "6", "7", and "6" gives 5.
    const auto indexOf = [&](const std::string& entry) {
        const std::string upper = enc::AsciiUpper(lib::Trim(entry));
        for (std::size_t i = 0; i < entries.size(); ++i)
            if (entries[i] == upper) return first + static_cast<int>(i);
        return -1;
    };
    const int mainIndex = indexOf(main);
    // On failure a message is returned and keys is left untouched; an empty string means the keys
    // were set.
    if (mainIndex < 0) return texts::kSortMainKey + word + texts::kSortKeyIllegal;
    // The second key is optional, but when given it must be valid and differ from the main key.
    const bool hasSecond = !lib::Trim(second).empty();
    const int secondIndex = hasSecond ? indexOf(second) : -1;
    if (hasSecond && secondIndex < 0) return texts::kSortSecondKey + word + texts::kSortKeyIllegal;
    if (hasSecond && secondIndex == mainIndex) return texts::kSortBothKeys + word + texts::kSortKeysSame;
    keys = {TSortKey{mainIndex, mainDescending}};
    if (hasSecond) keys.push_back(TSortKey{secondIndex, secondDescending});
    return {};
}

}  // namespace qs::analysis
