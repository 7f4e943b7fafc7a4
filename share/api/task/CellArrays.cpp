/*
 * Expands bracketed cell arrays in formulas and texts, checks cell-mapping definitions, finds and
 * describes cells, evaluates references, spreads borders to neighbouring cells, moves header cells
 * and answers questions about selections and balance roots. An array text such as "x[range]y" goes
 * through SplitArrays into literal pieces and placeholder-marked arrays. ExpandArrays then turns
 * each array into cell names through ExpandCellList and ExpandCellRange. Fill rebuilds the text
 * once per element index, and each rebuilt text is either kept as is or kept only after a silent
 * compile succeeds. Range helpers take grid points as (row, column) pairs.
 */
#include "share/api/task/CellArrays.h"

#include <algorithm>
#include <cstdio>
#include <initializer_list>

#include "lib/NumberText.h"
#include "lib/RtlText.h"
#include "lib/StrUtil.h"
#include "platform/base/Error.h"
#include "platform/base/Seam.h"
#include "platform/encoding/Gbk.h"
#include "platform/ui/UserInteraction.h"
#include "share/api/Texts.h"
#include "share/api/report/CalcSwitches.h"
#include "share/api/report/Cell.h"
#include "share/api/report/DataCell.h"
#include "share/api/report/Report.h"
#include "share/api/seams/FormulaSeam.h"
#include "share/api/seams/WorkbookSeam.h"
#include "share/api/storage/RpDataset.h"
#include "share/api/task/Task.h"

namespace qs::api {

// ---- ranges and lists ----

std::pair<int, int> CellRefToPoint(const std::string& ref) { return lib::CellNameToPoint(ref); }

// The report name before "->", or an empty string when the reference has no arrow and so names a
// cell of the current report.
std::string ReportPartOfRef(const std::string& ref)
{
    const std::size_t arrow = ref.find("->");
    return arrow == std::string::npos ? std::string() : ref.substr(0, arrow);
}

// Turns two corners given in any order into a top-left position plus row and column spans: (5,2)
// and (3,4) give top 3, left 2, and spans of 3 rows and 3 columns.
TCellRange NormalizeRange(std::pair<int, int> a, std::pair<int, int> b)
{
    const int top = std::min(a.first, b.first), left = std::min(a.second, b.second);
    return {left, top, std::max(a.first, b.first) - top + 1, std::max(a.second, b.second) - left + 1};
}

// The rectangle is half-open: a range at column 2 spanning 3 columns gives Left 2 and Right 5, one
// past the last column.
lib::TRect RangeToCellRect(const TCellRange& range)
{
    return {range.col, range.row, range.col + range.colCount, range.row + range.rowCount};
}

// The inverse of RangeToCellRect, so that a rectangle's Right minus Left gives the column span.
TCellRange CellRectToRange(const lib::TRect& rect)
{
    return {rect.Left, rect.Top, rect.Bottom - rect.Top, rect.Right - rect.Left};
}

// A text without ':' is a one-cell range. Both ends must name the same report, compared with
// SameText. The range is clipped to the target's grid, and a cell of another report is listed as
// "Report->Name".
void ExpandCellRange(TReport& report, const std::string& rangeText, TCellNames& list)
{
    const std::size_t colon = rangeText.find(':');
    const std::string start = lib::Trim(rangeText.substr(0, colon));
    const std::string end = colon == std::string::npos ? start : lib::Trim(rangeText.substr(colon + 1));
    const std::string reportName = ReportPartOfRef(start);
    if (!enc::SameText(reportName, ReportPartOfRef(end))) throw Exception(texts::kInvalidCellArray);
    TReport* target = report.ResolveReport(reportName);
    if (!target) throw Exception(texts::kInvalidCell);
    const auto [r1, c1] = CellRefToPoint(start);
    const auto [r2, c2] = CellRefToPoint(end);
    const int top = std::max(0, std::min(r1, r2)), left = std::max(0, std::min(c1, c2));
    const int bottom = std::min(std::max(r1, r2), target->RowCount - 1);
    const int right = std::min(std::max(c1, c2), target->ColCount - 1);
    // A negative coordinate at either end adds nothing to the list, though the report checks above
    // still raise.
    if (r1 < 0 || c1 < 0 || r2 < 0 || c2 < 0) return;
    for (int row = top; row <= bottom; ++row)
        for (int col = left; col <= right; ++col) {
            TCell* cell = target->GetCell(row, col);
            // Only the main cell of an area is listed, so a merged area gives one entry however
            // many grid positions it covers.
            if (!cell || !cell->IsMaincell() || !cell->MainCell()) continue;
            const std::string name = cell->MainCell()->GetName();
            list.emplace_back(target == &report ? name : target->Name + "->" + name, cell);
        }
}

// Items are separated by commas and blank items are skipped. Entries are appended in item order,
// and a cell named twice is listed twice.
void ExpandCellList(TReport& report, const std::string& listText, TCellNames& list)
{
    for (const std::string& item : lib::SplitStr(listText, ","))
        if (!lib::Trim(item).empty()) ExpandCellRange(report, item, list);
}

// Only checks that both ends exist through the given report's FindCell. No cells are expanded, and
// the two ends are not compared for the same report part.
bool IsCellRangeValid(TReport& report, const std::string& rangeText)
{
    const std::size_t colon = rangeText.find(':');
    const std::string start = lib::Trim(rangeText.substr(0, colon));
    const std::string end = colon == std::string::npos ? start : lib::Trim(rangeText.substr(colon + 1));
    return report.FindCell(start) && report.FindCell(end);
}

// ---- cell arrays ----

bool FindBracketPair(const std::string& text, int& open, int& close)
{
    // The first '[' and the first ']' after it. For "x[A]y", open is 2 and close is 4: open is the
    // index of the first character inside, and close is the index just past ']'.
    const std::size_t o = text.find('[');
    if (o == std::string::npos) return false;
    const std::size_t c = text.find(']', o + 1);
    if (c == std::string::npos) return false;
    open = static_cast<int>(o) + 1;
    close = static_cast<int>(c) + 1;
    return true;
}

namespace {

// Marks the pieces where an array's element is put back in.
constexpr char kPlaceholder[] = "?~";

// The literal pieces and the arrays of a text: pieces[i] is a literal, or kPlaceholder for the next array.
struct TArraySplit {
    std::vector<std::string> pieces;
    std::vector<std::string> arrays;
};

// For "x[A]y": pieces {"x", "?~", "y"} and arrays {"A"}. A text without brackets gives a single
// piece and no arrays.
TArraySplit SplitArrays(const std::string& text)
{
    TArraySplit split;
    std::string rest = text;
    int open = 0, close = 0;
    while (FindBracketPair(rest, open, close)) {
        split.pieces.push_back(rest.substr(0, static_cast<std::size_t>(open - 1)));
        split.pieces.emplace_back(kPlaceholder);
        split.arrays.push_back(
            rest.substr(static_cast<std::size_t>(open), static_cast<std::size_t>(close - open - 1)));
        rest = rest.substr(static_cast<std::size_t>(close));
    }
    split.pieces.push_back(rest);
    return split;
}

// One name list per array, in the arrays' order. A bad range raises from ExpandCellRange.
std::vector<std::vector<std::string>> ExpandArrays(TReport& report, const std::vector<std::string>& arrays)
{
    std::vector<std::vector<std::string>> elements;
    for (const std::string& array : arrays) {
        TCellNames names;
        ExpandCellList(report, array, names);
        std::vector<std::string>& list = elements.emplace_back();
        for (auto& entry : names) list.push_back(std::move(entry.first));
    }
    return elements;
}

// Puts the i-th element of each array in place of its placeholder, in order. at() raises when an
// array has no i-th element.
std::string Fill(const TArraySplit& split, const std::vector<std::vector<std::string>>& elements, std::size_t i)
{
    std::string text;
    std::size_t array = 0;
    for (const std::string& piece : split.pieces)
        text += piece == kPlaceholder ? elements.at(array++).at(i) : piece;
    return text;
}

// A formula is kept only when its trimmed compiled text is not empty. The kept entry is the source
// formula, not its compiled form.
void AddCompiled(TReport& report, const std::string& formula, std::vector<std::string>& list)
{
    if (!lib::Trim(CompileFormulaSilent(report, "", formula)).empty()) list.push_back(formula);
}

}  // namespace

// Without brackets the text itself is compiled and kept. With brackets, one formula is produced
// per element index, e.g. two-cell arrays give two formulas.
bool ExpandCellArrayFormula(TReport& report, const std::string& text, std::vector<std::string>& list)
{
    if (text.empty()) return false;
    const TArraySplit split = SplitArrays(text);
    if (split.arrays.empty()) {
        AddCompiled(report, text, list);
        return !list.empty();
    }
    // Only when every range in the arrays checks out does a size difference raise. Otherwise the
    // shortest array sets the count, and the surplus elements are dropped.
    bool valid = true;
    for (const std::string& array : split.arrays)
        for (const std::string& item : lib::SplitStr(array, ","))
            if (item.find(':') != std::string::npos && !IsCellRangeValid(report, item)) valid = false;
    const auto elements = ExpandArrays(report, split.arrays);
    std::size_t count = elements.front().size();
    for (const auto& array : elements) {
        if (array.size() != elements.front().size() && valid) throw Exception(texts::kCellArraySizesDiffer);
        count = std::min(count, array.size());
    }
    // Arrays that expand to no cells raise, rather than yielding an empty list silently.
    if (count == 0) throw Exception(texts::kCellArrayInvalid);
    for (std::size_t i = 0; i < count; ++i) AddCompiled(report, Fill(split, elements, i), list);
    return !list.empty();
}

// Unlike the formula form, nothing is compiled and sizes are not checked first: the first array
// sets the count. A text without brackets adds one empty string and returns true.
bool ExpandCellArrayTexts(TReport& report, const std::string& text, std::vector<std::string>& list)
{
    if (text.empty()) return false;
    const TArraySplit split = SplitArrays(text);
    if (split.arrays.empty()) {
        list.emplace_back();
        return true;
    }
    const auto elements = ExpandArrays(report, split.arrays);
    for (std::size_t i = 0; i < elements.front().size(); ++i)
        list.push_back(Fill(split, elements, i));  // at() raises
    return !list.empty();
}

// ---- mapping definitions ----

void CheckCellMapping(TTask& task, const std::string& def, bool numericOnly)
{
    // The definition has the form "report=items", where each comma-separated item is a single cell
    // or a range. A missing or unknown report name raises.
    const std::size_t eq = def.find('=');
    const std::string reportName = lib::Trim(def.substr(0, eq));
    TReport* report = reportName.empty() ? nullptr : task.FindReport(reportName);
    if (!report) throw Exception(texts::kMappingNoReport);
    const std::string rest = eq == std::string::npos ? std::string() : def.substr(eq + 1);
    // A referenced cell must be a main cell of this report whose area is a non-fixed data cell,
    // and a numeric one when numericOnly is set; otherwise the message carries the definition and
    // the reference.
    auto check = [&](const std::string& ref, TCell* cell) {
        TMainCell* main = cell && cell->IsMaincell() && cell->Report == report ? cell->MainCell() : nullptr;
        TDataCell* data = main && !main->IsFixCell() ? main->GetDataCell() : nullptr;
        if (!data || (numericOnly && !data->IsNumeric()))
            throw Exception(def + texts::kMappingInvalidCell + ref);
    };
    std::size_t from = 0;
    for (const std::string& item : lib::SplitStr(rest, ",")) {
        // from counts the characters consumed so far, including each item's comma: for "A,B:C,D"
        // it is 2 after "A" and 6 after "B:C".
        from += item.size() + 1;
        if (item.find(':') == std::string::npos) {
            check(item, report->FindCell(lib::Trim(item)));
            continue;
        }
        TCellNames cells;
        // An exception from the expansion (a report mismatch or an unknown report) is treated like
        // an empty range, so both report the same mapping message.
        try {
            ExpandCellRange(*report, item, cells);
        } catch (const Exception&) {
            cells.clear();
        }
        if (cells.empty())
            throw Exception(texts::kMappingItemPrefix +
                            (from < rest.size() ? rest.substr(from) : std::string()) + item +
                            texts::kMappingInvalid);
        for (const auto& [name, cell] : cells) check(name, cell);
    }
}

std::string CheckCellMappingMsg(TTask& task, const std::string& def, bool numericOnly)
{
    // Formula error boxes are switched off for the check, so an error is shown once here. The
    // message is also returned, and an empty string means the definition is valid.
    TSwitchGuard quiet(CalcSwitches().FormulaErrorBoxFlag, false);
    try {
        CheckCellMapping(task, def, numericOnly);
    } catch (const std::exception& e) {
        ui::ShowError(e.what());
        return e.what();
    }
    return {};
}

// ---- finding and describing cells ----

bool CellMatchesText(TMainCell& cell, const std::string& text, bool exact)
{
    // A fixed cell is compared by its displayed text: with SameText when exact, otherwise as a
    // substring.
    if (cell.IsFixCell()) {
        const std::string shown = cell.GetDisplayText();
        return exact ? enc::SameText(shown, text) : shown.find(text) != std::string::npos;
    }
    TDataCell* data = cell.GetDataCell();
    if (!data) return false;
    const std::string value = data->GetValue();
    if (!exact) return value.find(text) != std::string::npos;
    if (!data->IsNumeric()) return enc::SameText(value, text);
    long double a = 0, b = 0;
    // A numeric exact match compares parsed values, so "1.50" matches a value of "1.5". Search
    // text with an exponent never matches.
    const bool plain = text.find_first_of("eE") == std::string::npos;
    return plain && lib::TryStrToFloat(text, a) && lib::TryStrToFloat(value, b) && a == b;
}

TCell* FindNextCell(TReport& report, TCell* cell, const std::string& text, bool onlyEnterable,
                    bool includeFixed, bool exact)
{
    // Walks the scroll range with NextCell, starting after cell, and returns the first cell whose
    // main cell matches; nullptr when none does.
    const TCellRange range = report.GetScrollRange();
    for (TCell* next = report.NextCell(range, cell, onlyEnterable, includeFixed, false); next;
         next = report.NextCell(range, next, onlyEnterable, includeFixed, false)) {
        if (TMainCell* main = next->MainCell(); main && CellMatchesText(*main, text, exact)) return next;
    }
    return nullptr;
}

// A linear scan in DataCells order that returns the first cell the predicate accepts.
TDataCell* FindDataCell(const TReport& report, const std::function<bool(TDataCell&)>& predicate)
{
    for (TDataCell* cell : report.DataCells)
        if (predicate(*cell)) return cell;
    return nullptr;
}

// Direction 0 is left, 1 right, 2 up and 3 down, as kDr and kDc give. Any other value, or no fixed
// cell on the way, yields the cell's own name.
std::string GetCellCaptionAlong(TReport& report, TDataCell& cell, int direction)
{
    TCell* at = cell.MainCell ? cell.MainCell->GetCell() : nullptr;
    if (!at) return {};
    static constexpr int kDr[] = {0, 0, -1, 1}, kDc[] = {-1, 1, 0, 0};
    if (direction < 0 || direction > 3) return cell.MainCell->GetName();
    std::vector<TMainCell*> met;
    // Walks to the grid's edge and gathers each distinct fixed area only once, nearest first.
    for (int r = at->Row + kDr[direction], c = at->Col + kDc[direction];
         r >= 0 && c >= 0 && r < report.RowCount && c < report.ColCount;
         r += kDr[direction], c += kDc[direction]) {
        TCell* cellThere = report.GetCell(r, c);
        TMainCell* main = cellThere ? cellThere->AreaMain() : nullptr;
        if (main && main->IsFixCell() && std::find(met.begin(), met.end(), main) == met.end())
            met.push_back(main);
    }
    if (met.empty()) return cell.MainCell->GetName();
    std::string caption;
    // Joined farthest first, so a caption found to the left or above reads in the sheet's order.
    for (auto it = met.rbegin(); it != met.rend(); ++it) caption += (*it)->GetDisplayText();
    return caption;
}

// The first non-empty of DetailName, Alias and Name.
std::string GetReportCaption(const TReport& report)
{
    for (const std::string* text : {&report.DetailName, &report.Alias, &report.Name})
        if (!text->empty()) return *text;
    return {};
}

// A report without a task lists only its own name. Otherwise every report of the task is listed,
// in the task's order.
void ListTaskReportNames(const TReport& report, std::vector<std::string>& list)
{
    if (!report.Task) {
        list.push_back(report.Name);
        return;
    }
    for (const TReportItem& item : report.Task->Reports) list.push_back(item.Name);
}

// Lists "name:=formula" for each data cell that has a formula text and a main cell.
void ListCellFormulas(const TReport& report, std::vector<std::string>& list)
{
    for (const TDataCell* cell : report.DataCells) {
        if (!cell || cell->FormulaExp.Zz.empty() || !cell->MainCell) continue;
        char head[64];
        // "%6s" right-aligns the name to at least six characters, so "A:=" becomes "   A:=".
        // Longer names are not cut unless they pass the 63 characters the buffer holds.
        std::snprintf(head, sizeof head, "%6s", (cell->MainCell->GetName() + ":=").c_str());
        list.push_back(head + cell->FormulaExp.Zz);
    }
}

// row becomes the first row holding a data cell and col the leftmost column holding one. The two
// may come from different cells, and each is left unchanged when there is none.
void FindFirstDataPosition(const TReport& report, int& row, int& col)
{
    auto isData = [&](int r, int c) {
        TCell* cell = report.GetCell(r, c);
        return cell && cell->IsMaincell() && cell->OwnMainCell && !cell->OwnMainCell->IsFixCell();
    };
    for (int r = 0; r < report.RowCount; ++r)
        for (int c = 0; c < report.ColCount; ++c)
            if (isData(r, c)) {
                row = r;
                // Setting the outer counter to its bound ends the outer loop after the break.
                r = report.RowCount;
                break;
            }
    for (int c = 0; c < report.ColCount; ++c)
        for (int r = 0; r < report.RowCount; ++r)
            if (isData(r, c)) {
                col = c;
                c = report.ColCount;
                break;
            }
}

std::string GetCellFieldValue(TDataCell& cell, TRpDataset& data)
{
    return data.GetFieldText(cell.GetDbFieldName());
}

// ---- values of references ----

namespace {

const lib::TCalcItem* CalcItemOfRef(const TTask& task, const std::string& ref)
{
    // Only "%name%" with a non-empty name qualifies, so "%%" is refused. The name between the
    // signs is looked up among the task's calculated items.
    if (ref.size() <= 2 || ref.front() != '%' || ref.back() != '%') return nullptr;
    const int index = task.IndexOfCalcItem(ref.substr(1, ref.size() - 2));
    return index < 0 ? nullptr : task.GetCalcItem(index);
}

}  // namespace

bool IsCalcItemRef(const TTask& task, const std::string& ref) { return CalcItemOfRef(task, ref) != nullptr; }

// Tried in order: a calculated item, a data cell, the column total for a fixed cell of a planar
// report, and last the reference compiled as a formula.
std::string GetRefValueText(TTask& task, const std::string& ref, TReport* report)
{
    TReport* xxb = task.GetXxbReport();
    if (const lib::TCalcItem* item = CalcItemOfRef(task, ref))
        return xxb ? EvalCompiledText(*xxb, item->Compiled) : std::string();
    // A cell of the report named before "->" (resolved from the information report), else of report.
    const std::size_t arrow = ref.find("->");
    // With an arrow the report is resolved through xxb, and without xxb there is no owner. Without
    // an arrow the given report is used, which may be null.
    TReport* owner = arrow == std::string::npos ? report
                     : xxb                      ? xxb->ResolveReport(ReportPartOfRef(ref))
                                                : nullptr;
    const std::string cellName = arrow == std::string::npos ? ref : ref.substr(arrow + 2);
    // In table mode the formula language brings the cell's table to the information report's key first:
    // a walk over the units' records reads each unit's value, not that of the record the table stood on.
    if (TDataCell* data = owner ? owner->FindDataCell(cellName) : nullptr)
        return Seam<IFormulaSeam>().GetCellValue(*owner, *data);
    // A fixed cell of a variable-length report stands for the total row in its column.
    if (TCell* cell = owner && owner->IsPlanar() ? owner->FindCell(cellName) : nullptr) {
        // The column's cell in the first data row decides: when it is a data cell, that column's
        // total-row value is returned.
        const int row = owner->FirstDataRow();
        TCell* below = row >= 0 ? owner->GetCell(row, cell->Col) : nullptr;
        TMainCell* main = below ? below->MainCell() : nullptr;
        if (TDataCell* column = main && main->IsDataCell() ? main->GetDataCell() : nullptr)
            return Seam<IFormulaSeam>().TotalRowValue(*owner, *column);
    }
    // The fallback compiles on report when given, else on xxb. It returns empty when neither
    // exists.
    TReport* on = report ? report : xxb;
    if (!on) return {};
    return EvalCompiledText(*on, CompileFormulaSilent(*on, "", ref));
}

// ---- borders and header cells ----

namespace {

void RepaintShown(TMainCell& cell)
{
    // Repaints only when the cell has a report and the task book finds a sheet for it.
    TReport* report = cell.GetCell() ? cell.GetCell()->Report : nullptr;
    ITaskBook* book = report ? TaskBook() : nullptr;
    if (IRpSheet* sheet = book ? book->FindSheet(*report, false) : nullptr) sheet->InvalidateCell(cell);
}

// The main cell at the grid position, when the position holds one.
TMainCell* MainCellAt(TReport& report, int row, int col)
{
    TCell* cell = report.GetCell(row, col);
    return cell && cell->IsMaincell() ? cell->MainCell() : nullptr;
}

// Every position is empty (outside the grid) or a main cell.
bool FreeOrMain(TReport& report, std::initializer_list<std::pair<int, int>> positions)
{
    for (const auto& [row, col] : positions) {
        TCell* cell = report.GetCell(row, col);
        if (cell && !cell->IsMaincell()) return false;
    }
    return true;
}

}  // namespace

// Bits 1, 2, 4 and 8 of flags select the left, top, right and bottom borders (indices 0 to 3). The
// cell keeps a right or bottom border itself only at the grid's edge.
void SetCellBorders(TMainCell& cell, const std::array<lib::TBorderLine, 4>& borders, int flags)
{
    TCell* at = cell.GetCell();
    TReport* report = at ? at->Report : nullptr;
    if (!report) return;
    const int right = cell.GetRightCol();
    const int bottom = cell.GetBottomRow();
    if (flags & 1) cell.Borders[0] = borders[0];
    if (flags & 2) cell.Borders[1] = borders[1];
    if ((flags & 4) && right >= report->ColCount) cell.Borders[2] = borders[2];
    if ((flags & 8) && bottom >= report->RowCount) cell.Borders[3] = borders[3];
    RepaintShown(cell);
    // A side shared with the next cells is drawn by them: their left (top) border takes it.
    if ((flags & 4) && FreeOrMain(*report, {{at->Row, right}, {bottom, right}})) {
        for (int row = at->Row; row < bottom; ++row) {
            if (TMainCell* next = MainCellAt(*report, row, right)) {
                next->Borders[0] = borders[2];
                RepaintShown(*next);
            }
        }
    }
    // In the same way, the bottom border goes to the top border of the main cells in row bottom,
    // for each column the cell spans.
    if ((flags & 8) && FreeOrMain(*report, {{bottom, at->Col}, {bottom, right}})) {
        for (int col = at->Col; col < right; ++col) {
            if (TMainCell* next = MainCellAt(*report, bottom, col)) {
                next->Borders[1] = borders[3];
                RepaintShown(*next);
            }
        }
    }
}

void ShiftHeadCells(TReport& report, int y, int deltaY, bool scaled)
{
    // A scaled shift is divided by ZoomY and rounded half away from zero: 25 at zoom 2 gives 13,
    // and -25 gives -13.
    if (scaled && report.ZoomY != 0) {
        const double d = deltaY / static_cast<double>(report.ZoomY);
        deltaY = static_cast<int>(d < 0 ? d - 0.5 : d + 0.5);
    }
    for (const auto& [name, head] : report.HeadCells) {
        THeadMainCell& cell = *head->HeadMainCell();
        // Only header cells whose bottom lies below y move. Top and bottom move together, so
        // heights stay the same.
        if (cell.Position.Bottom > y) {
            cell.Position.Top += deltaY;
            cell.Position.Bottom += deltaY;
        }
    }
}

// ---- selections and balance roots ----

namespace {

// Names of the selected main cells in grid order, row by row.
std::vector<std::string> SelectedNames(const TReport& report)
{
    std::vector<std::string> names;
    for (const auto& line : report.Cells)
        for (const auto& cell : line)
            if (cell->IsMaincell() && cell->OwnMainCell && cell->OwnMainCell->Selected)
                names.push_back(cell->OwnMainCell->GetName());
    return names;
}

}  // namespace

// Selected cells and selected header cells are counted together; true from two upward.
bool HasMultipleSelection(const TReport& report)
{
    int count = report.CountSelectedCells();
    for (const auto& entry : report.HeadCells)
        if (entry.second && entry.second->HeadMainCell()->HeadSelected) ++count;
    return count > 1;
}

// False when nothing is selected. Otherwise every selected name must appear in names, compared
// with SameText.
bool AllSelectedIn(const TReport& report, const std::vector<std::string>& names)
{
    const std::vector<std::string> selected = SelectedNames(report);
    if (selected.empty()) return false;
    return std::all_of(selected.begin(), selected.end(), [&](const std::string& name) {
        return std::any_of(names.begin(), names.end(),
                           [&](const std::string& n) { return enc::SameText(n, name); });
    });
}

bool AllSelectedAreBalanceRoots(const TReport& report) { return AllSelectedIn(report, report.BalanceRoots); }
bool AllSelectedAreDelayRoots(const TReport& report)
{
    return AllSelectedIn(report, report.DelayBalanceRoots);
}

// Drops each delay root that is not also a balance root. Unlike AllSelectedIn, this comparison is
// exact, so case counts.
void PruneDelayRoots(const std::vector<TReport*>& reports)
{
    for (TReport* report : reports) {
        if (!report) continue;
        std::erase_if(report->DelayBalanceRoots, [&](const std::string& name) {
            return std::find(report->BalanceRoots.begin(), report->BalanceRoots.end(), name) ==
                   report->BalanceRoots.end();
        });
    }
}

}  // namespace qs::api
