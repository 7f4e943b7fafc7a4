// The report property dialog's rules without its widgets: which pages a report shows, the values the dialog
// loads from the report and the order in which it stores them back, the summary modes of variable-length
// reports, the colour schemes of the colour-plan dialog, the levels of the code display-level dialog and the
// moves of the total-codes dialog. The code-group properties (each group's subtree root) are here too.
#pragma once

#include "share/api/report/Report.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace qs::api {
class TCode;
class TTask;
}  // namespace qs::api

namespace qs::workbook {

// ---- pages ----

enum class TRpPropPage { Basic, Xxb, Planar, QueryList, HoriList, Analysis };
std::vector<TRpPropPage> PropertyPagesOf(const api::TReport& report);
const char* PropertyPageCaption(TRpPropPage page);

// ---- summary modes of variable-length reports ----

inline constexpr int kGatherModeCount = 5;
const char* GatherModeChoice(int mode);
const char* GatherModeExplanation(int mode);
// 0..4, or 0..2 when the report has no code cell (no automatic multi-level totals).
int GatherModesOffered(bool hasCodeCell);

// ---- the colour plan ----

// The colours the colour-plan dialog edits, in the plan's slots.
struct TColorPlanEdit {
    std::int32_t CharCell = 0, NumColor = 0, LogicCell = 0, DateCell = 0, FixCell = 0;
    std::uint8_t DataCellmode = 0, FixCellMode = 0;
};
TColorPlanEdit ColorPlanOf(const api::TReport& report);
// Writes the edit into the report's plan (the numeric colour into both of its slots).
void StoreColorPlan(api::TReport& report, const TColorPlanEdit& edit);
// The data scheme sets the data-cell colours ("自定义", 3, keeps them).
void ApplyDataScheme(TColorPlanEdit& edit);
const std::vector<std::string>& DataSchemeNames();
const std::vector<std::string>& FixSchemeNames();

// ---- the code display-level dialog ----

// The three choice captions: Captions split at commas, or the dialog's own for a text that does not sort
// after a single blank.
std::vector<std::string> CodeLevelChoices(const std::string& captions);
// Levels offered: 1 up to the group's level count, at most 10.
int CodeLevelsOffered(const api::TCode& code);
// The level the list selects when the dialog opens (1-based; 0 selects nothing).
int InitialCodeLevel(const api::TCodeDispOption& option, const api::TCode& code);
// The preview of choice 2: each leaf code in table order with a blank and its main text.
std::vector<std::string> LeafCodeLines(const api::TCode& code);

// ---- the total-codes dialog ----

// A code dragged from one list onto the other is taken only from the other list, only with an item
// selected, and only when the target does not hold it yet.
bool CanDropCode(bool fromOtherList, bool hasSelection, const std::vector<std::string>& target,
                 const std::string& code);
// The codes of the report's code cell's group in table order, for the total-codes dialog; false when the
// code cell is missing or is not a code-input cell, or its group is not in the task's dictionary.
bool CodesOfCodeCell(const api::TReport& report, std::vector<std::string>& codes, std::string* group = nullptr);

// ---- loading and storing the report's properties ----

struct TRpPropValues {
    // Basic page.
    std::string Code, Alias, DetailName;
    int Kind = 0;
    bool IsXxb = false;
    bool NoPrintZero = false, AutoSum = false, NeedAdjust = false, SubTotal = false;
    bool AutoSumEnabled = true, NeedAdjustEnabled = true, SubTotalVisible = false;
    std::string UnitNameGroupCaption, UnitNameHint, UnitNameCell;
    std::string HeadLabel;  // the rounding-balance head cell's text when it holds "元"
    std::string KindText;
    TColorPlanEdit Colors;
    bool ColorRow = false;
    std::string DispCondition;
    // Variable-length page.
    int GatherType = 0;
    std::string CodeCellName, CustomKey;
    bool HasCodeCell = false;
    bool SubHJ = false;
    int RowHeight = 0;
    bool AddCode = false, CopyData = false;
    api::TCodeDispOption DispOption, AddOption;
    std::vector<std::string> Specialcodelist;
    // List pages.
    std::string SourceLabel;
    std::string RowCondition;
};

TRpPropValues LoadReportProps(api::TReport& report);
// Stores the values in the dialog's order; the first failure stops the rest (what was stored stays) and
// its message is returned; "" when everything was stored.
std::string ApplyReportProps(api::TReport& report, const TRpPropValues& values);

// ---- code-group properties ----

struct TCodeDefRow {
    std::string Name;  // the group's name
    std::string Root;  // the subtree root formula
};
// One row per group file of the task's resource folder; changed is set when a group has no definition.
std::vector<TCodeDefRow> LoadCodeDefRows(const api::TTask& task, bool& changed);
// The task's definitions become the rows (trimmed), in row order.
void RebuildCodeDefs(api::TTask& task, const std::vector<TCodeDefRow>& rows);

}  // namespace qs::workbook
