// Helpers of the factories that generate analysis sheets and of the sheet commands: the defaults and
// reset of generated cells, border presets, rectangles and range names, the print layout, the saved
// template copy of a sheet produced from a floating table, and small name and count helpers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "lib/Records.h"

namespace qs::api {
class TCell;
class TDataCell;
class THeadMainCell;
class TMainCell;
class TReport;
class TTask;
}  // namespace qs::api

namespace qs::analysis {

// The font of generated cells ("宋体", 11 at start); a sheet builder may change it for its work and put it
// back.
struct TDefaultCellFont {
    std::string Name = "宋体";
    std::int32_t Size = 11;
};
TDefaultCellFont& DefaultCellFont();

// Alignment codes of a main cell's low flag bits.
enum : std::uint8_t { kAlignCentre = 15, kAlignRight = 14, kAlignLeft = 13 };

// The ten border presets; a number above 9 selects preset 0.
void SetBorderPreset(lib::TBorderLine& border, int number);
// Each flagged side gets the wide line (preset 6), the others the thin one (preset 0).
void SetBorders(api::TMainCell& cell, bool top, bool left, bool right, bool bottom);
void ClearAllBorders(api::TMainCell& cell);

// A generated cell made plain again: with ownArea a cell inside a merged area becomes an area of its own;
// the default font, centred; a text cell takes headText; a data cell loses its input rules and gets the
// width and alignment of its type.
void ResetRpfCell(api::TCell& cell, const std::string& headText, bool ownArea);
// An origin cell that is no text cell yet becomes one holding text (wrapping); a text cell keeps its text.
void MakeFixedCell(api::TCell& cell, const std::string& text);

// Alignment 0, 1, 2 (left, right, centre) becomes the header cell's alignment option and moves the cell
// across the sheet's width; other values leave it.
void SetHeadCellAlignment(api::THeadMainCell& cell, int alignment);

// A new row at row (from 0) taking the format of the row it pushes down (within a merged area it joins the
// area); a new column likewise. New data cells take the sheet's next cell numbers.
void InsertRpfRow(api::TReport& report, int row);
void InsertRpfCol(api::TReport& report, int col);
// Frozen rows and columns for printing by the kind of sheet, several pages, landscape when the sheet is
// wider than high.
void SetPrintLayout(api::TReport& report);

// The template copy of a fixed sheet produced from a floating sheet: task folder + "_Reports/Float/" +
// name + ".RP$".
std::string FloatCopyFileName(const api::TReport& report);
bool HasFloatCopy(const api::TReport& report);
// The sheet becomes its template copy again (its filter kept) and is saved; false without a copy. The copy
// is read whole before the sheet changes, so a damaged copy raises and leaves the sheet as it was.
bool RestoreFloatReport(api::TReport& report);

bool RowColInRect(int row, int col, const lib::TRect& rect);
bool RectInSheet(const api::TReport& report, const lib::TRect& rect);
// "A1:C3" of a rectangle of the grid (from 0); "" outside the sheet.
std::string RangeName(const api::TReport& report, const lib::TRect& rect);

// Each of / \ blank : * ? | " < > becomes "_".
std::string MakeValidFileName(const std::string& text);
bool IsCleanFileName(const std::string& text);
// The position of a report type's name in the stored list ("basic" 0 … "RpType_View" 8); 0 for others.
int ReportTypeCode(const std::string& typeName);
// The class identifier registered for a program id with its last byte increased; this system keeps no
// class registry, so there is none to ask: always "".
std::string ClsidPlusOne(const std::string& progId);
// The records of the report's table under the current unit's key (a query list's "1900----", "Addition",
// "0"), detail rows only.
int CountKeyRecords(api::TReport& report);

// The periods of the task's list that share the current period's part after the year (characters 5 to
// 8), in list order, appended to list; nothing for a task without a period type. The kind a report file
// stores is read by api::ReadReportFileKind.
void SamePeriods(const api::TTask& task, std::vector<std::string>& list);
// The diagonal lines and labels of a corner header cell from its ";" option text ("BiasCnt", "Bias0"...,
// "LabelCnt", "Label0HorzRate"...): lines with the thin black pen, labels without text (the sheet builder
// names them). Both lists are replaced.
void ReadBiasLabelInfo(const std::string& text, std::vector<lib::TCellLine>& lines,
                       std::vector<lib::TBiasLabelInfo>& labels);
// Sets each report's data-modified mark; clearing it also makes the open sheet of a variable-length table
// forget its own change marks.
void SetReportsModified(bool modified, const std::vector<api::TReport*>& reports);

// The place of a cell name in the evaluation sequence of a calculation-order text (the names after "||"),
// ignoring case; -1 when absent.
int EvalSequencePosition(const std::string& order, const std::string& name);
// The name (and a blank) goes in front of the evaluation sequence unless it is there already.
void PutInFrontOfSequence(std::string& order, const std::string& name);
// The name (and a blank) goes at the end of the calculation cell list (the names before "||") unless it
// is there already (ignoring case).
void AddToCalcCellList(std::string& order, const std::string& name);
// The data cell gets the calculation formula, compiled for its report, with the items the dependency test
// reads. The report's calculation order is the caller's (then IndexCells reads it again).
void SetCellCalcFormula(api::TReport& report, api::TDataCell& data, const std::string& formula);

}  // namespace qs::analysis
