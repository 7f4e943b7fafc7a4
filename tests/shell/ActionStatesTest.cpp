/*
 * Checks how `UpdateActionStates` sets the main action list for given inputs: which actions are
 * enabled or visible, their captions, and the flags in `TActionOutputs`. Most tests start from
 * `OpenTask`'s baseline, change one or two inputs, and run the update once through `Updated`,
 * which builds a fresh `MainActions` list each time so no state leaks between cases.
 * `UpdateMarkActions` for the unit marks and `InNameList`'s matching are checked separately.
 */
#include "shell/ActionStates.h"

#include <gtest/gtest.h>

#include <set>

namespace qs::shell {
namespace {

// Collects the names of the enabled actions into a set, so comparisons ignore the order of the
// list.
std::set<std::string> Enabled(const TActionList& list)
{
    std::set<std::string> names;
    for (const TAction& a : list.Items())
        if (a.Enabled) names.insert(a.Name);
    return names;
}

// A task open on a basic report with a unit current, a data cell selected.
TActionInputs OpenTask()
{
    TActionInputs in;
    in.TaskOpen = true;
    in.ReportKind = 0;
    in.UnitCurrent = true;
    in.UnitKind = "0";
    in.RangeSelected = true;
    // The "saved" case clears this flag and expects `aPost` off, so the baseline's modified report
    // is what enables saving.
    in.ReportModified = true;
    in.Dataset = "main";
    // The plain case expects `aSum` on, and "no summary registration" turns it off, so this flag
    // is what enables summing.
    in.RegisteredSummaryUnit = true;
    return in;
}

// Each instance runs the update exactly once, in its constructor, over its own fresh main list.
struct Updated {
    TActionList list = TActionList::MainActions();
    TActionOutputs out;
    explicit Updated(const TActionInputs& in) { UpdateActionStates(list, in, out); }
    bool On(std::string_view name) const { return list.IsEnabled(name); }
};

// With default inputs, an action is enabled exactly when its tag is 0, except `aPost`, `undo`,
// `Redo` and `abatchUpdateCell`. `aimportcsvdata` is enabled whatever its tag.
TEST(ActionStates, NoTaskLeavesTheAlwaysActionsOnly)
{
    Updated run(TActionInputs{});
    for (const TAction& a : run.list.Items()) {
        const bool expected = (a.Tag == 0 && a.Name != "aPost" && a.Name != "undo" && a.Name != "Redo" &&
                               a.Name != "abatchUpdateCell") ||
                              a.Name == "aimportcsvdata";
        EXPECT_EQ(a.Enabled, expected) << a.Name;
    }
    EXPECT_FALSE(run.out.SaveButtonEnabled);
    EXPECT_FALSE(run.list.Find("AZbdataRangeSet")->Visible);
    EXPECT_TRUE(run.list.Find("aAdd")->Visible);  // visible without a task
}

// Each case applies one change to the `OpenTask` baseline and names only the actions it cares
// about, some that must be on and some that must be off. In every case the save button must follow
// `aPost`.
TEST(ActionStates, StatesOfTheOpenTask)
{
    struct Case {
        const char* what;
        // A plain function pointer: the capture-less lambdas in the table convert to it.
        void (*change)(TActionInputs&);
        std::set<std::string> on, off;
    };
    const Case cases[] = {
        {"plain",
         [](TActionInputs&) {},
         {"aPost", "aCalc", "aCalcAll", "aSum", "aCopy", "aEmpty", "aOlap", "aHideSheet"},
         {"aAdd", "aDeleteRow", "aSaveBalanceData", "acalcleiji"}},
        {"cumulative values installed",
         [](TActionInputs& in) { in.AccumulatorInstalled = true; },
         {"acalcleiji", "aselectcalc"},
         {}},
        {"saved", [](TActionInputs& in) { in.ReportModified = false; }, {"aCalc"}, {"aPost"}},
        {"rounding dataset",
         [](TActionInputs& in) { in.Dataset = "MAIN_PH"; },
         {"aAudit"},
         {"aAddUser", "aDelete", "aCalc", "aCalcAll", "aBalance", "aBatchBalance"}},
        {"several areas",
         [](TActionInputs& in) { in.SeveralAreas = true; },
         {"aCellprop"},
         {"aCopy", "aCut", "aPaste"}},
        {"base unit registration", [](TActionInputs& in) { in.RegisteredBaseUnit = true; }, {"aCalc"}, {"aQuery"}},
        {"no summary registration",
         [](TActionInputs& in) { in.RegisteredSummaryUnit = false; },
         {"aCalc"},
         {"aSum", "aSendTask", "aSelectiveSum"}},
        {"no unit",
         [](TActionInputs& in) { in.UnitCurrent = false; },
         {"aPost"},
         {"aAudit", "aCalc", "aEmpty", "aReplace"}},
        {"read-only user", [](TActionInputs& in) { in.UserRole = 2; }, {"aCalc"}, {"aEmpty"}},
        {"variable-length sheet",
         [](TActionInputs& in) { in.ReportKind = 1; },
         {"aAddRow", "aDeleteRow", "aNewQueryList"},
         {"aOlap", "aHighLightShTag"}},
        {"variable-length without a current cell",
         [](TActionInputs& in) {
             // Both inputs change together: a variable-length sheet with no current grid cell
             // turns `aAddRow` off, although the sheet kind alone turns it on.
             in.ReportKind = 1;
             in.GridHasCurrentCell = false;
         },
         {"aOlap"},
         {"aAddRow"}},
        {"query list",
         [](TActionInputs& in) { in.ReportKind = 3; },
         {"aeditListQuery", "aeditquerylistsortzb", "aHideSheet"},
         {"aPost", "aOlap"}},
        {"generated report",
         [](TActionInputs& in) { in.GeneratedReport = true; },
         {"aCopy", "aCellprop", "aHideSheet"},
         {"aOlap", "abatchUpdateCell", "aAlign"}},
        {"header cell", [](TActionInputs& in) { in.CurrentCellIsHeader = true; }, {"aAlign"}, {}},
        {"query-by-example items",
         [](TActionInputs& in) { in.HasQbeItems = true; },
         {"aCalcAll"},
         {"aSum", "aBatchCalc", "aAddUser"}},
        {"rounding-balance mode",
         [](TActionInputs& in) { in.BalanceMode = true; },
         {"aSaveBalanceData", "aLoadBalanceData"},
         {"aCalc", "aCalcAll", "aEmpty", "aBatchBalance"}},
    };
    for (const Case& c : cases) {
        TActionInputs in = OpenTask();
        c.change(in);
        Updated run(in);
        for (const std::string& name : c.on) EXPECT_TRUE(run.On(name)) << c.what << ": " << name;
        for (const std::string& name : c.off) EXPECT_FALSE(run.On(name)) << c.what << ": " << name;
        // `SaveButtonEnabled` must mirror `aPost` in every case, whether that action ends up on or
        // off.
        EXPECT_EQ(run.out.SaveButtonEnabled, run.On("aPost")) << c.what;
    }
}

// In query mode only `aCalc`, `aFilter` and `aQuery` stay enabled, and the menus are not updated.
// Outside query mode the close-panel test expects `MenusUpdated` to be true.
TEST(ActionStates, QueryModeAndToolWindows)
{
    TActionInputs in = OpenTask();
    in.QueryMode = true;
    Updated query(in);
    EXPECT_EQ(Enabled(query.list), (std::set<std::string>{"aCalc", "aFilter", "aQuery"}));
    EXPECT_FALSE(query.out.MenusUpdated);

    in = OpenTask();
    // A tool window being open leaves only `aCopy`, `aimportcsvdata` and, since undo is possible,
    // `undo`.
    in.ToolWindowOpen = true;
    in.CanUndo = true;
    Updated tool(in);
    // The rules after the pass still apply.
    EXPECT_EQ(Enabled(tool.list), (std::set<std::string>{"aCopy", "aimportcsvdata", "undo"}));
}

// An "SD" task tag with base-unit registration and tax datasets enables the other-software import
// actions and shows their menu. It also hides the non-zero-tag menu items and sets the SD
// captions. Switching to another tag with an admin login hides that menu, shows user-list
// management and restores the general captions.
TEST(ActionStates, SdTasksAndMenus)
{
    TActionInputs in = OpenTask();
    in.TaskTag = "SD01";
    in.RegisteredBaseUnit = true;
    in.HasTaxDatasets = true;
    Updated run(in);
    EXPECT_TRUE(run.On("aOtherSoftOption"));
    EXPECT_TRUE(run.On("aimportCWsoft"));
    EXPECT_TRUE(run.out.OtherSoftMenuVisible);
    EXPECT_FALSE(run.out.NonZeroTagMenuItemsVisible);
    EXPECT_TRUE(run.list.Find("atempzbtool")->Visible);
    EXPECT_EQ(run.list.Find("aFunc")->Caption, "VORN函数清单");
    EXPECT_FALSE(run.list.Find("aManageUserList")->Visible);

    // The three captions that name the SD tasks' own things.
    const std::pair<const char*, const char*> sdCaptions[] = {{"aActoin", "读入SDMS数据库"},
                                                              {"aParam", "读入SDMS数据库参数设置"},
                                                              {"aGridSelectBase", "选择全部纳税人"}};
    for (const auto& [name, caption] : sdCaptions) EXPECT_EQ(run.list.Find(name)->Caption, caption) << name;

    in.TaskTag = "XX";
    in.AdminLogin = true;
    Updated other(in);
    EXPECT_FALSE(other.out.OtherSoftMenuVisible);
    EXPECT_TRUE(other.list.Find("aManageUserList")->Visible);
    const std::pair<const char*, const char*> otherCaptions[] = {{"aActoin", "读入其他软件数据"},
                                                                 {"aParam", "读入其他数据参数设置"},
                                                                 {"aGridSelectBase", "选择全部基层报表户"}};
    for (const auto& [name, caption] : otherCaptions)
        EXPECT_EQ(other.list.Find(name)->Caption, caption) << name;
}

// The dataset name is compared without regard to case: "main" and "Main" give the same captions.
// Both the _PH and _SS datasets offer a way back to the main dataset. The audit-mark caption
// offers the opposite of the current highlight state. Query mode changes none of these.
TEST(ActionStates, MenuCaptionsFollowTheDatasetAndTheAuditMarks)
{
    struct Case {
        const char* dataset;
        bool query;  // the captions do not wait for the rules that query mode skips
        bool highlight;
        const char* balance;
        const char* selective;
        const char* marks;
    };
    const Case cases[] = {
        {"main", false, true, "调出舍位平衡数据集", "调出选择汇总数据集", "关闭审核醒目标记"},
        {"Main", true, false, "调出舍位平衡数据集", "调出选择汇总数据集", "打开审核醒目标记"},
        {"Main_PH", false, false, "调出主数据集", "调出主数据集", "打开审核醒目标记"},
        {"Main_SS", true, true, "调出主数据集", "调出主数据集", "关闭审核醒目标记"},
    };
    for (const Case& c : cases) {
        TActionInputs in = OpenTask();
        in.Dataset = c.dataset;
        in.QueryMode = c.query;
        in.HighlightAuditTags = c.highlight;
        Updated run(in);
        EXPECT_EQ(run.list.Find("aChangeDataset")->Caption, c.balance) << c.dataset;
        EXPECT_EQ(run.list.Find("aViewSelectiveSum")->Caption, c.selective) << c.dataset;
        EXPECT_EQ(run.list.Find("aHighLightShTag")->Caption, c.marks) << c.dataset;
    }
}

// All four combinations are run. The close panel shows only with a task open and the control bar
// visible, and the menus are updated every time since query mode is off.
TEST(ActionStates, TheClosePanelNeedsATaskAndTheControlBar)
{
    for (const bool open : {false, true})
        for (const bool bar : {false, true}) {
            TActionInputs in = open ? OpenTask() : TActionInputs{};
            in.ControlBarVisible = bar;
            Updated run(in);
            EXPECT_TRUE(run.out.MenusUpdated);
            EXPECT_EQ(run.out.ClosePanelVisible, open && bar) << open << bar;
        }
}

// The six mark actions are visible only for the id "000000" with cells. With one unit selected,
// all flags clear enable the three setting actions, and all flags set enable the three clearing
// ones. With three selected, all six are enabled; with none selected, none are, though they stay
// visible.
TEST(ActionStates, UnitMarksFollowTheSelectedUnit)
{
    const char* const marks[] = {"aSetErrorBBH", "aUnSetErrorBBH",     "aSetQMark",
                                 "aUnSetQMark",  "aClearIsChangeMark", "aSetMarkChanged"};
    struct Case {
        const char* id;
        bool cells;
        int selected;
        bool suspect, bi, changed;
        bool visible;
        std::set<std::string> enabled;
    };
    const Case cases[] = {
        {"000001", true, 1, false, false, false, false, {}},
        {"000000", false, 1, false, false, false, false, {}},
        {"000000", true, 1, false, false, false, true, {"aSetErrorBBH", "aSetQMark", "aSetMarkChanged"}},
        {"000000", true, 1, true, true, true, true, {"aUnSetErrorBBH", "aUnSetQMark", "aClearIsChangeMark"}},
        {"000000", true, 3, true, false, true, true, {std::begin(marks), std::end(marks)}},
        {"000000", true, 0, false, false, false, true, {}},
    };
    for (const Case& c : cases) {
        TActionList list = TActionList::MainActions();
        // Positional fields: a leading true, then the id, cells, selected count and the three mark
        // flags in the order of `Case`.
        TMarkInputs in{true, c.id, c.cells, c.selected, c.suspect, c.bi, c.changed};
        UpdateMarkActions(list, in);
        std::set<std::string> enabled;
        for (const char* name : marks) {
            EXPECT_EQ(list.Find(name)->Visible, c.visible) << name << " " << c.id;
            if (list.IsEnabled(name)) enabled.insert(name);
        }
        EXPECT_EQ(enabled, c.enabled) << c.id << " " << c.selected;
    }
}

// `InNameList` ignores case and looks for the name followed by ';' anywhere in the list. So
// "xaCopy;" matches, while "aCopyAll;" does not, and a comma is no separator.
TEST(ActionStates, NameListsMatchByOccurrence)
{
    EXPECT_TRUE(InNameList("aCopy;aCut;", "ACOPY"));
    EXPECT_FALSE(InNameList("aCopyAll;", "aCopy"));
    EXPECT_TRUE(InNameList("xaCopy;", "aCopy"));  // an occurrence anywhere counts
    EXPECT_FALSE(InNameList("aHighLightShTag,aNewQueryList;", "aHighLightShTag"));
}

}  // namespace
}  // namespace qs::shell
