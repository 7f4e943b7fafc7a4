/*
 * Helpers for building and editing generated sheets. They reset cells, set borders and insert rows
 * or columns that copy the format of their neighbours. They set the print layout and restore a
 * fixed sheet from its saved template copy. They also edit the blank-separated calculation-order
 * text, whose names before "||" form the calculation cell list and whose names after it form the
 * evaluation sequence. Everything works on a TReport passed in, and the only shared state is the
 * process-wide default cell font.
 */
#include "analysis/SheetHelpers.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <utility>

#include "analysis/Dynamic.h"
#include "analysis/FilterOption.h"
#include "analysis/Objects.h"
#include "analysis/Texts.h"
#include "lib/NumberText.h"
#include "lib/RtlText.h"
#include "lib/ShortOption.h"
#include "lib/StrUtil.h"
#include "lib/Stream.h"
#include "platform/base/Seam.h"
#include "platform/encoding/Gbk.h"
#include "share/api/report/Cell.h"
#include "share/api/report/DataCell.h"
#include "share/api/report/Layout.h"
#include "share/api/report/Report.h"
#include "share/api/seams/FormulaSeam.h"
#include "share/api/seams/WorkbookSeam.h"
#include "share/api/storage/RpDataset.h"
#include "share/api/storage/RpRecord.h"
#include "share/api/storage/TablePosition.h"
#include "share/api/task/Task.h"

namespace qs::analysis {

// A single function-local instance is created on first call and shared by every caller, so a
// change made by one sheet builder stays in effect until it is put back.
TDefaultCellFont& DefaultCellFont()
{
    static TDefaultCellFont font;
    return font;
}

void SetBorderPreset(lib::TBorderLine& border, int number)
{
    struct TPreset {
        std::uint8_t Width, Style;
    };
    static constexpr std::array<TPreset, 10> kPresets{
        {{1, 0}, {1, 1}, {1, 2}, {1, 3}, {1, 4}, {1, 5}, {2, 0}, {3, 0}, {1, 6}, {0, 5}}};
    // Any number outside 0 to 9, negative ones included, falls back to preset 0; the colour is
    // always reset to 0.
    const TPreset& preset = kPresets[number >= 0 && number <= 9 ? static_cast<std::size_t>(number) : 0];
    border.Color = 0;
    border.Width = preset.Width;
    border.Style = preset.Style;
}

void SetBorders(api::TMainCell& cell, bool top, bool left, bool right, bool bottom)
{
    // The sides are indexed left, top, right, bottom, which is not the order of the parameters.
    const bool wide[4] = {left, top, right, bottom};
    for (std::size_t side = 0; side < 4; ++side) SetBorderPreset(cell.Borders[side], wide[side] ? 6 : 0);
}

void ClearAllBorders(api::TMainCell& cell)
{
    // Every side gets preset 5 (width 1, style 5).
    for (lib::TBorderLine& border : cell.Borders) SetBorderPreset(border, 5);
}

void ResetRpfCell(api::TCell& cell, const std::string& headText, bool ownArea)
{
    // Setting all four edge flags makes this cell bound an area by itself before its main cell is
    // looked up.
    if (ownArea && !cell.IsMaincell())
        cell.Flags |= api::cfBottomEdge | api::cfTopEdge | api::cfRightEdge | api::cfLeftEdge;
    api::TMainCell* main = cell.MainCell();
    if (!main) return;
    main->Font.Name = DefaultCellFont().Name;
    main->Font.Size = DefaultCellFont().Size;
    // Centre is the default; numeric and character data types overwrite it below, and other types
    // keep it.
    main->Flags = kAlignCentre;
    if (main->Kind == api::mkText) {
        main->Text = headText;
        return;
    }
    if (main->Kind != api::mkData) return;
    api::TDataCell* data = main->GetDataCell();
    if (!data) return;
    data->Prefix.clear();
    data->Suffix.clear();
    data->SubTreeCode.clear();
    data->AllowNull = 1;
    data->Enums.clear();
    data->DetailName.clear();
    data->SetAutoSum(true);
    data->Note.clear();
    // Only dtN gets a width here (12 with 2 decimals); dtI keeps its width but loses decimals, and
    // dtC and dtM get width 20 below.
    if (data->DataType == api::dtN) {
        data->Width = 12;
        data->Decimals = 2;
    } else {
        data->Decimals = 0;
    }
    data->DateFormat = 0;
    data->LogicFormat = 0;
    switch (data->DataType) {
    case api::dtI:
    case api::dtN:
        data->IsUnitAdjust = 0;
        main->Flags = kAlignRight;
        break;
    case api::dtC:
    case api::dtM:
        data->Width = 20;
        data->SetCodeInput(false);
        data->CodeName.clear();
        data->CodeIndex = 0;
        data->CodeDisplayFormat = 0;
        data->EnumInput = 0;
        main->Flags = kAlignLeft;
        break;
    default: break;
    }
}

void MakeFixedCell(api::TCell& cell, const std::string& text)
{
    // Only an origin cell that is not already text is converted; a text cell keeps its own text.
    if (!cell.IsMaincell()) return;
    api::TMainCell* main = cell.MainCell();
    if (!main || main->Kind == api::mkText) return;
    // The data cell is dropped before the kind changes, so the cell keeps no data definition.
    main->DataCell.reset();
    main->GetLayout().SetWrapOrAutofit(true);
    main->Kind = api::mkText;
    main->Text = text;
}

void SetHeadCellAlignment(api::THeadMainCell& cell, int alignment)
{
    if (alignment < 0 || alignment > 2) return;
    // The stored option is one more than the argument, e.g. alignment 2 is stored as 3.
    cell.HoriAlignOption = static_cast<std::uint8_t>(alignment + 1);
    // The report realigns the cell only when the cell belongs to a sheet.
    if (const api::TCell* owner = cell.GetCell(); owner && owner->Report) owner->Report->AlignHeadCell(cell);
}

namespace {

// The new cell beside a displaced one: an area of its own across the line when the displaced cell starts
// an area along it, else a part of the displaced cell's area; an origin takes the displaced format.
void FillInsertedCell(api::TReport& report, api::TCell& made, api::TCell& displaced, std::uint8_t startEdge,
                      std::uint8_t endEdge, std::uint8_t keep, std::uint8_t lastFlag, bool last)
{
    // Flags are rebuilt from zero: the start edge of the displaced cell becomes both edges of the
    // new cell, the cross-line edges are copied, and the last column or last row flag is added.
    made.Flags = 0;
    if (displaced.Flags & startEdge) made.Flags |= startEdge | endEdge;
    made.Flags |= displaced.Flags & keep;
    if (last) made.Flags |= lastFlag;
    if (!made.IsMaincell()) return;
    // An inner cell of a merged area has no main cell, so the area's origin supplies the format.
    api::TMainCell* source = displaced.MainCell() ? displaced.MainCell() : displaced.AreaMain();
    api::TMainCell* main = made.MainCell();
    if (!source || !main) return;
    main->Assign(*source);
    main->Font = source->Font;
    main->GetLayout().Assign(source->GetLayout());
    main->Borders = source->Borders;
    // A copied data cell gets a fresh id from the report counter, so it never shares an id with
    // its source.
    if (api::TDataCell* data = main->GetDataCell()) data->id = ++report.MaxCellUniqueId;
}

}  // namespace

void InsertRpfRow(api::TReport& report, int row)
{
    // Only an existing row can be pushed down; a row at RowCount, one past the end, is rejected,
    // so this cannot append.
    if (row < 0 || row >= report.RowCount) return;
    const std::int32_t height = row < static_cast<int>(report.RowHeights.size())
                                    ? report.RowHeights[static_cast<std::size_t>(row)]
                                    : 0;
    // A whole line of empty cells is built first and then inserted at once, so every other row
    // shifts by one index.
    std::vector<std::unique_ptr<api::TCell>> line;
    for (int col = 0; col < report.ColCount; ++col) {
        auto cell = std::make_unique<api::TCell>(&report);
        cell->Row = row;
        cell->Col = col;
        line.push_back(std::move(cell));
    }
    report.Cells.insert(report.Cells.begin() + row, std::move(line));
    // The height list is extended only when it already covers the row; the new row copies the
    // height of the row it pushes down.
    if (row < static_cast<int>(report.RowHeights.size()))
        report.RowHeights.insert(report.RowHeights.begin() + row, height);
    // Every row below the insertion point is renumbered, e.g. inserting at 2 in a 5-row sheet
    // turns old rows 2 to 4 into rows 3 to 5.
    for (std::size_t r = static_cast<std::size_t>(row) + 1; r < report.Cells.size(); ++r)
        for (auto& cell : report.Cells[r]) cell->Row = static_cast<std::int32_t>(r);
    // RowCount is raised before the fill so the row + 1 lookup below stays in range.
    ++report.RowCount;
    for (int col = 0; col < report.ColCount; ++col)
        FillInsertedCell(report, *report.Cells[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)],
                         *report.Cells[static_cast<std::size_t>(row) + 1][static_cast<std::size_t>(col)],
                         api::cfTopEdge, api::cfBottomEdge, api::cfLeftEdge | api::cfRightEdge,
                         api::cfLastCol, col == report.ColCount - 1);
}

void InsertRpfCol(api::TReport& report, int col)
{
    // As with rows, only an existing column can be pushed right, so a column cannot be appended
    // here.
    if (col < 0 || col >= report.ColCount) return;
    const std::int32_t width =
        col < static_cast<int>(report.ColWidths.size()) ? report.ColWidths[static_cast<std::size_t>(col)] : 0;
    for (std::size_t r = 0; r < report.Cells.size(); ++r) {
        auto& line = report.Cells[r];
        auto cell = std::make_unique<api::TCell>(&report);
        cell->Row = static_cast<std::int32_t>(r);
        cell->Col = col;
        line.insert(line.begin() + col, std::move(cell));
        // Within each row, the cells after the new one are renumbered.
        for (std::size_t c = static_cast<std::size_t>(col) + 1; c < line.size(); ++c)
            line[c]->Col = static_cast<std::int32_t>(c);
    }
    if (col < static_cast<int>(report.ColWidths.size()))
        report.ColWidths.insert(report.ColWidths.begin() + col, width);
    ++report.ColCount;
    // Each new cell takes its format from the cell now directly to its right.
    for (int row = 0; row < report.RowCount; ++row)
        FillInsertedCell(report, *report.Cells[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)],
                         *report.Cells[static_cast<std::size_t>(row)][static_cast<std::size_t>(col) + 1],
                         api::cfLeftEdge, api::cfRightEdge, api::cfTopEdge | api::cfBottomEdge,
                         api::cfLastRow, row == report.RowCount - 1);
}

void SetPrintLayout(api::TReport& report)
{
    // Other sheets freeze the whole grid (X is columns, Y is rows).
    lib::TIntPair point{report.ColCount, report.RowCount};
    if (const auto* olap = dynamic_cast<const TOlapAnalyseObj*>(report.GetAnalyseObj())) {
        const int dims = static_cast<int>(olap->Dimensions.size());
        // For an OLAP object the dimension count becomes frozen rows when RowIsZb is set, else
        // frozen columns, with one line on the other axis.
        point = olap->RowIsZb ? lib::TIntPair{1, dims} : lib::TIntPair{dims, 1};
    } else if (const auto* hori = dynamic_cast<const THoriList*>(report.GetAnalyseObj())) {
        // A horizontal list freezes its columns before BlockStartCol and no rows.
        point = {hori->BlockStartCol, 0};
    }
    report.PrintOption.FixRowCount = point.Y;
    report.PrintOption.FixColCount = point.X;
    report.PrintOption.MultiPage = 1;
    const lib::TIntPair extent = report.GetContentExtent();
    // Landscape (1) only when the content is wider than high, e.g. 10 rows by 20 columns gives 1
    // and a square extent gives 0.
    report.PrintOption.Orient = extent.Y < extent.X ? 1 : 0;
}

std::string FloatCopyFileName(const api::TReport& report)
{
    // The task path is joined with no separator added; without a task the result is a relative
    // path.
    const std::string folder = report.Task ? report.Task->GetTaskPath() : std::string();
    return folder + "_Reports/Float/" + report.Name + ".RP$";
}

bool HasFloatCopy(const api::TReport& report)
{
    // Only fixed-calculation reports can have a copy, and the copy has to exist on disk.
    return report.Kind == api::rkFormatCal && std::filesystem::exists(FloatCopyFileName(report));
}

bool RestoreFloatReport(api::TReport& report)
{
    if (!HasFloatCopy(report)) return false;
    // The filter is saved as text before the report is freed, because the analysis object it
    // belongs to is replaced by the load.
    std::string filterText;
    if (api::TanalyseObj* object = report.GetAnalyseObj())
        if (TFilterOption* filter = FilterOf(*object)) filter->SaveText(filterText);
    lib::TMemoryStream copy;
    copy.LoadFromFile(FloatCopyFileName(report));
    {
        // Read once aside: a damaged copy fails here, before the sheet loses anything.
        std::unique_ptr<api::TReport> trial = Seam<api::IFormulaSeam>().MakeReport(report.Task);
        trial->LoadFromStream(copy);
    }
    // The trial read consumed the stream, so it is rewound before the real load.
    copy.Seek(0, lib::SeekOrigin::Begin);
    const std::string name = report.Name;
    api::TTask* task = report.Task;
    // Name and task survive the reset only through the locals saved above.
    report.FreeOwned();
    report.InitFields(task);
    report.Name = name;
    report.LoadFromStream(copy);
    if (api::TanalyseObj* object = report.GetAnalyseObj())
        if (TFilterOption* filter = FilterOf(*object)) filter->LoadText(filterText);
    // The restored definition is written to the report's own file and then the cells are indexed
    // again.
    report.SaveToFile(report.GetFileName());
    report.IndexCells();
    report.DefinitionChanged = 1;
    return true;
}

bool RowColInRect(int row, int col, const lib::TRect& rect)
{
    // All four bounds are inclusive.
    return rect.Top <= row && row <= rect.Bottom && rect.Left <= col && col <= rect.Right;
}

bool RectInSheet(const api::TReport& report, const lib::TRect& rect)
{
    // Left and Top must be at least 0, and Bottom and Right must be below the row and column
    // counts. Left ≤ Right is not checked.
    return rect.Left >= 0 && rect.Top >= 0 && rect.Bottom < report.RowCount && rect.Right < report.ColCount;
}

std::string RangeName(const api::TReport& report, const lib::TRect& rect)
{
    // An empty name also results when either corner cell is missing.
    if (!RectInSheet(report, rect)) return {};
    api::TCell* first = report.GetCell(rect.Top, rect.Left);
    api::TCell* last = report.GetCell(rect.Bottom, rect.Right);
    if (!first || !last) return {};
    return lib::CellName(rect.Top, rect.Left) + ":" + lib::CellName(rect.Bottom, rect.Right);
}

std::string MakeValidFileName(const std::string& text)
{
    std::string out = text;
    // Characters are replaced one for one, so the length never changes.
    for (char& c : out)
        if (std::string_view("/\\ :*?|\"<>").find(c) != std::string_view::npos) c = '_';
    return out;
}

// True when nothing had to be replaced.
bool IsCleanFileName(const std::string& text) { return enc::SameText(MakeValidFileName(text), text); }

int ReportTypeCode(const std::string& typeName)
{
    static const char* const kNames[] = {
        "basic",      "planar",           "RPType_FormatCal", "RPType_Cal",
        "xxb",        "RpType_QueryList", "RpType_HoriList",  "RpType_FloatFormatCal",
        "RpType_View"};
    // The match is exact and case-sensitive; an unknown name returns 0, the same as "basic".
    for (int i = 0; i < 9; ++i)
        if (typeName == kNames[i]) return i;
    return 0;
}

std::string ClsidPlusOne(const std::string& /*progId*/) { return {}; }

int CountKeyRecords(api::TReport& report)
{
    // Opening is tried once; if there is still no table, the count is 0.
    if (!report.MainTable || !report.MainTable->Table()) report.OpenDataTable();
    if (!report.MainTable || !report.MainTable->Table()) return 0;
    xbase::Table& table = *report.MainTable->Table();
    std::string key;
    if (report.Kind == api::rkQueryList) {
        // A query list uses the fixed list key; other reports use the task's current period, unit
        // and type, and a report without a task starts from an empty key.
        key = api::MakeRecordKey(texts::kListBbq, texts::kListUserid, texts::kListBtype);
    } else if (report.Task) {
        const api::TTask& task = *report.Task;
        key = api::MakeRecordKey(task.CurrentBbq, task.CurrentUserid, task.CurrentBtype);
    }
    // The appended "0" narrows the search to the records the header calls detail rows.
    key += "0";
    api::TTablePosition keep(table, api::kMainIndexTag);
    int count = 0;
    // Each match found by SeekKey, then by SeekNextKey, counts once, until no further record
    // matches.
    for (bool found = api::SeekKey(table, key); found; found = api::SeekNextKey(table, key)) ++count;
    return count;
}

void SamePeriods(const api::TTask& task, std::vector<std::string>& list)
{
    // A current period shorter than 5 characters has no part after the year, so nothing is added.
    if (task.BbqType == 0 || task.CurrentBbq.size() < 5) return;
    // Up to four characters from index 4; the current period itself is also appended if it is in
    // the list.
    const std::string part = task.CurrentBbq.substr(4, 4);
    for (const std::string& bbq : task.BbqList)
        if (bbq.ends_with(part)) list.push_back(bbq);
}

void ReadBiasLabelInfo(const std::string& text, std::vector<lib::TCellLine>& lines,
                       std::vector<lib::TBiasLabelInfo>& labels)
{
    lines.clear();
    labels.clear();
    // A missing or invalid count reads as 0, and a negative count adds nothing.
    const int lineCount = lib::StrToIntRound(lib::GetOpt(text, "BiasCnt"), 0);
    for (int i = 0; i < lineCount; ++i) {
        lib::TCellLine line;
        // The four point codes fill 16 bits; the stored number is kept as such a word.
        line.Scrip =
            static_cast<std::uint16_t>(lib::StrToIntRound(lib::GetOpt(text, "Bias" + std::to_string(i)), 0));
        // Preset 0 gives width 1, style 0 and colour 0.
        SetBorderPreset(line.Line, 0);
        lines.push_back(line);
    }
    const int labelCount = lib::StrToIntRound(lib::GetOpt(text, "LabelCnt"), 0);
    for (int i = 0; i < labelCount; ++i) {
        const std::string key = "Label" + std::to_string(i);
        lib::TBiasLabelInfo label;
        // A missing rate reads as 0.
        label.HorzRate = static_cast<double>(lib::StrToDoubleDef(lib::GetOpt(text, key + "HorzRate"), 0));
        label.VertRate = static_cast<double>(lib::StrToDoubleDef(lib::GetOpt(text, key + "VertRate"), 0));
        labels.push_back(label);
    }
}

void SetReportsModified(bool modified, const std::vector<api::TReport*>& reports)
{
    api::ITaskBook* book = api::TaskBook();
    for (api::TReport* report : reports) {
        // Null entries are skipped.
        if (!report) continue;
        report->Modified = modified ? 1 : 0;
        // Only clearing the mark on a planar report reaches the open sheet; the lookup passes
        // false as FindSheet's second argument.
        if (modified || !book || report->Kind != api::rkPlanar) continue;
        if (api::IRpSheet* sheet = book->FindSheet(*report, false)) sheet->ForgetChanges();
    }
}

int EvalSequencePosition(const std::string& order, const std::string& name)
{
    // Without "||" there is no evaluation sequence, so every name is absent.
    const std::size_t bar = order.find("||");
    if (bar == std::string::npos) return -1;
    const std::vector<std::string> names = lib::SplitStr(order.substr(bar + 2), " ");
    int position = 0;
    for (const std::string& n : names) {
        // Empty pieces from repeated blanks are skipped and not counted, e.g. order "A B||C  D"
        // with name "d" gives 1.
        if (lib::Trim(n).empty()) continue;
        if (enc::AsciiUpper(lib::Trim(n)) == enc::AsciiUpper(name)) return position;
        ++position;
    }
    return -1;
}

void PutInFrontOfSequence(std::string& order, const std::string& name)
{
    // A name already in the sequence is left where it is.
    if (EvalSequencePosition(order, name) >= 0) return;
    const std::size_t bar = order.find("||");
    // Without "||", the whole existing text stays as the calculation list, e.g. "A " becomes "A
    // ||C ".
    if (bar == std::string::npos)
        order += "||" + name + " ";
    else
        order.insert(bar + 2, name + " ");
}

void AddToCalcCellList(std::string& order, const std::string& name)
{
    // When there is no "||", the whole text is the list, so find's npos is clamped to the size.
    const std::size_t bar = std::min(order.find("||"), order.size());
    for (const std::string& n : lib::SplitStr(order.substr(0, bar), " "))
        if (!lib::Trim(n).empty() && enc::AsciiUpper(lib::Trim(n)) == enc::AsciiUpper(name)) return;
    // The name goes just before the bar, e.g. "A ||B " with "C" becomes "A C ||B ".
    order.insert(bar, name + " ");
}

void SetCellCalcFormula(api::TReport& report, api::TDataCell& data, const std::string& formula)
{
    // A data cell with no main cell is compiled under an empty name.
    const std::string name = data.MainCell ? data.MainCell->GetName() : std::string();
    // Zz keeps the source text and Hz keeps the compiled form, and the items are built from both.
    data.FormulaExp.Zz = formula;
    data.FormulaExp.Hz = api::CompileFormula(report, name, formula);
    data.BuildFormulaItems(data.FormulaExp.Zz, data.FormulaExp.Hz);
}

}  // namespace qs::analysis
