// Which commands of the main window are enabled and visible, computed from the program's state in one
// pass. The main window gathers the state (TActionInputs), runs UpdateActionStates over its action list and
// applies the result to its Qt actions, menus and panels; nothing here knows a window.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qs::shell {

// Tags: 0 always, 1 a task is open, 2 and a list-kind report is current, 3 and a range is selected, 4 and a
// unit is current, -2 never (hidden).
struct TAction {
    std::string Name;
    int Tag = 1;
    bool Popup = false;  // an action of the sheet's pop-up menu
    bool Enabled = true;
    bool Visible = true;
    std::string Caption;
};

class TActionList {
public:
    // The main window's actions, in the order the rules pass over them, with their tags and categories.
    static TActionList MainActions();

    TAction& Add(std::string name, int tag, bool popup);
    // nullptr when the list has no such action (names compared exactly).
    TAction* Find(std::string_view name);
    const TAction* Find(std::string_view name) const;
    bool IsEnabled(std::string_view name) const;
    std::vector<TAction>& Items() { return m_items; }
    const std::vector<TAction>& Items() const { return m_items; }

private:
    std::vector<TAction> m_items;
};

// What the rules read of the program. Report facts describe the current sheet's report and are false
// without a task.
struct TActionInputs {
    bool TaskOpen = false;
    int ReportKind = -1;             // the current report's kind, -1 without one
    bool GeneratedReport = false;    // a temporary indicator table, a same-unit report or a pivot tool report
    bool PivotToolReport = false;    // a report of the indicator-pivot tool
    bool DynamicAnalysis = false;    // the report belongs to a dynamic analysis object
    bool GridHasCurrentCell = true;  // a variable-length sheet's grid has a valid current cell
    bool CurrentCellIsHeader = false;
    bool CurrentCellIsDataWithDefault = false;
    bool FloatDefinitionSaved = false;  // a formatted-calculation analysis with its floating definition file
    bool SortAreaAtCurrentCell = false;
    bool OffersSortArea = false;  // a formatted-calculation analysis offering a sort area
    bool RangeSelected = false;
    bool SeveralAreas = false;
    bool ReportModified = false;
    bool InformationReport = false;
    bool AllSelectedAreDelayedRoots = false;
    bool AllSelectedAreBalanceRoots = false;

    bool UnitCurrent = false;
    std::string UnitKind;  // "0" base unit, "9" summary unit
    bool MonthOrQuarterPeriods = false;
    bool QueryMode = false;  // a query mode or the value-range search
    bool SelectiveSumShown = false;
    bool BalanceMode = false;
    bool HighlightBalanceRoots = false;
    bool HighlightAuditTags = false;  // the task marks cells that failed the audit
    bool Protected = false;
    bool HasQbeItems = false;
    bool HasTaxDatasets = false;
    bool AdminLogin = false;  // a built-in administrator id and a login required
    bool SameUnitToolAccepts = false;
    bool SameUnitDataset = false;
    std::string Dataset = "main";
    std::string TaskTag;
    int UserRole = 0;  // 0 administrator, 1 clerk, 2 read-only
    bool RegisteredSummaryUnit = false;
    bool RegisteredBaseUnit = false;
    bool AccumulatorInstalled = false;  // the imports' accumulator of cumulative values

    bool ToolWindowOpen = false;
    bool ControlBarVisible = true;  // the bar at the top that holds the menus and tool bars
    bool CanUndo = false;
    bool CanRedo = false;
};

// What the rules decide beside the actions.
struct TActionOutputs {
    bool SaveButtonEnabled = false;   // the task book's save button
    bool RecordPanelVisible = false;  // the information report's record panel (when it is current)
    bool RecordPanelEnabled = false;
    bool NonZeroTagMenuItemsVisible = true;  // menu items whose action's tag is not 0
    bool OtherSoftMenuVisible = false;       // the submenu "财务软件接口"
    bool MenusUpdated = false;               // the rules reached the menu visibility step
    bool ClosePanelVisible = false;          // the "X" that closes the task (when MenusUpdated)
};

void UpdateActionStates(TActionList& actions, const TActionInputs& in, TActionOutputs& out);

// What the six unit-mark actions of the unit pop-ups follow.
struct TMarkInputs {
    bool TaskOpen = false;
    std::string RegisteredUnitId;
    bool MarkCells = false;  // the information report has the suspect, BI analysis and changed cells
    int SelectedUnits = 0;
    // The marks of the one selected unit.
    bool Suspect = false;
    bool BiMarked = false;
    bool Changed = false;
};

// Shown only for the registered unit "000000" with the three mark cells; with one unit selected each pair
// offers the change of that unit's mark, with several all six are enabled.
void UpdateMarkActions(TActionList& actions, const TMarkInputs& in);

// An action of a name list: its upper-cased name followed by ";" occurs in the upper-cased list text.
bool InNameList(std::string_view list, std::string_view name);

}  // namespace qs::shell
