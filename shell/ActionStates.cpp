/*
 * Works out which of the main window's actions are enabled, visible and captioned, and a few panel
 * and button flags, from a snapshot of the window's state (TActionInputs). MainActions builds the
 * action list once: it takes names from the tag tables, the pop-up table and the built-in menu,
 * drops repeats, and gives each action a tag and a pop-up flag. On each call, UpdateActionStates
 * first resets every action from its tag and the current sheet's list, then applies named rules in
 * a fixed order, so a later rule overrides an earlier one for the same action. UpdateMarkActions
 * runs on its own and sets only the unit-mark actions. TStates reaches actions by name, and any
 * name the list lacks is ignored.
 */
#include "shell/ActionStates.h"

#include "shell/ActionCatalog.h"

#include "platform/encoding/Gbk.h"

#include <algorithm>
#include <span>

namespace qs::shell {

namespace {

// The lists are kept as the texts they always were: the variable-length list holds
// "aHighLightShTag,aNewQueryList;", so aNewQueryList is in it and aHighLightShTag is not.
constexpr std::string_view kAlwaysAllowed =
    "aSetAsDelayBalanceRoot;aSetAsNoDelayBalanceRoot;aCopy;aCut;aPaste;aSelectall;aCellProp;aRpfProp;"
    "aSaveAsHTML;aSaveAsExel;abatchUpdateCell;";
// Inside a generated report, this list replaces every other test, tag included.
constexpr std::string_view kGeneratedReports =
    "aCopy;aCut;aPaste;aSelectall;aCellProp;aRpfProp;aSaveAsHTML;aSaveAsExel;";
// kBasicTable through kDynamicAnalysis are the per-sheet lists that ReportList picks from.
// InNameList matches entries without regard to case, so "aRpchat" here matches the action
// "aRpChat".
constexpr std::string_view kBasicTable =
    "aOlap_DW;aZbtoText;aOlap_BBQ;aolap_history;aOlap;aNewQueryList;aRpChat;aSetDefaultValue;aolap_BBQOLAP;"
    "ascaleCells;aZbModifyTool;";
constexpr std::string_view kVariableLengthTable =
    "aRpchat;aSetDefaultValue;aDeleteRow;aAddRow;aAuditRow;aAuditRowAllExp;aAuditRowWarning;aHighLightShTag,"
    "aNewQueryList;";
constexpr std::string_view kAnalysisTable =
    "aAnalysis1;aOlap_DW;aOlap_BBQ;aolap_history;aRpChat;aRefreshAnalysis;aDeleteRpf;aeditanysysrange;"
    "aSortFormatCal;aeditquerylistsortzb;adelsorted;";
constexpr std::string_view kQueryList =
    "aAnalysis1;aRpChat;aRefreshAnalysis;aDeleteRpf;aeditanysysrange;aeditListQuery;aeditquerylistsortzb;"
    "aSplitData2;";
constexpr std::string_view kDynamicAnalysis =
    "aAnalysis1;aOlap_DW;aOlap_BBQ;aolap_history;aRpChat;aRefreshAnalysis;aRotate;aDeleteRpf;"
    "aeditanysysrange;";

// Tag 0 actions stay available even when no task is open. A name that is in neither kTag0 nor
// kTag4 gets tag 1.
constexpr std::string_view kTag0[] = {"aOpenTask",
                                      "aResigertask",
                                      "aUnreg",
                                      "aSearchTask",
                                      "aSaveAsHTML",
                                      "aSaveAsExel",
                                      "aUpgradeTask",
                                      "aWorkdir",
                                      "aExit",
                                      "aBackup",
                                      "aRestore",
                                      "aIdcTool",
                                      "aPackDb",
                                      "aSystemMailParam",
                                      "aPost",
                                      "aloadtask",
                                      "aloaddata",
                                      "aShFilter",
                                      "aListOrphanNode",
                                      "GetExps",
                                      "SaveAsExcel",
                                      "savetaskasExcel",
                                      "aDataset",
                                      "aReopen",
                                      "aAbout",
                                      "aFirstSheet",
                                      "aLastSheet",
                                      "aModifyTaskCaption",
                                      "aSystemSetting",
                                      "aXVQDataManager",
                                      "aFunc",
                                      "aAnalysis1",
                                      "aRestoreFloat",
                                      "aHome",
                                      "aBBS",
                                      "aMail",
                                      "aDownLoad",
                                      "undo",
                                      "Redo",
                                      "aBtypeFilter",
                                      "aSaveMenus",
                                      "aListRelationTasks",
                                      "aClickFile",
                                      "aClickEdit",
                                      "aClickReport",
                                      "aClickSend",
                                      "aClickAnalysis",
                                      "aClickConfig",
                                      "aclickTool",
                                      "aClickHelp",
                                      "aStyle_simpl",
                                      "ppShowSimpleMenu",
                                      "aStyle_standard",
                                      "aStyle_Complex",
                                      "aExpandMenu",
                                      "aHelp",
                                      "MangeTaskGroup",
                                      "amanual",
                                      "aSplitData2",
                                      "aUpdateBbhIds",
                                      "aProxySetting",
                                      "AXmlCopareZgdata",
                                      "AQueryDataRange",
                                      "aSearchBBHWithoutAuditNote",
                                      "aBatchSetUpId",
                                      "aMoveTask",
                                      "aSetErrorBBH",
                                      "aUnSetErrorBBH",
                                      "aSetQMark",
                                      "aUnSetQMark",
                                      "aClearIsChangeMark",
                                      "aSetMarkChanged",
                                      "aDoListUnique",
                                      "aprintAll",
                                      "aLoadBackData",
                                      "aGridSelectBackUserUpdate"};
// Tag 4 actions need an open task and a current unit.
constexpr std::string_view kTag4[] = {"aAudit",    "aCalc",        "aAuditAll",
                                      "aDelete",   "aAuditRow",    "aAuditRowWarning",
                                      "aAuditExp", "aAuditAllExp", "aAuditRowAllExp"};
// Only actions in this table go through ApplySheetRule. The test is exact and case-sensitive, so
// "aCellprop" here does not mark an action named "aCellProp".
constexpr std::string_view kPopup[] = {"aeditListQuery",
                                       "aOlap_DW",
                                       "aOlap_BBQ",
                                       "aOlap",
                                       "aRotate",
                                       "aCopy",
                                       "aCut",
                                       "aPaste",
                                       "aSelectall",
                                       "aCellprop",
                                       "aRpfprop",
                                       "aSaveAsHTML",
                                       "aSaveAsExel",
                                       "aDeleteSelectRow",
                                       "aDeleteRow",
                                       "aDeleteAllRows",
                                       "aSelectCurrentRow",
                                       "aAuditRow",
                                       "aCollectRecords",
                                       "aSetDefaultValue",
                                       "aHighLightShTag",
                                       "aDeleteRpf",
                                       "aRefreshAnalysis",
                                       "aSaveAs",
                                       "aPlanar",
                                       "aAnalysis",
                                       "aEditRpf",
                                       "aRpChat",
                                       "aAddRow",
                                       "aSingleList",
                                       "aNewQueryList",
                                       "aEditAnalisis",
                                       "aPopupChat",
                                       "aHideSheet",
                                       "aSetAsDelayBalanceRoot",
                                       "aSetAsNoDelayBalanceRoot",
                                       "aSaveBalanceData",
                                       "aLoadBalanceData",
                                       "aAlign",
                                       "aolap_history",
                                       "aZbToText",
                                       "aAnalysis1",
                                       "aeditanysysrange",
                                       "aRestoreFloat",
                                       "aolap_BBQOLAP",
                                       "aeditquerylistsortzb",
                                       "abatchUpdateCell",
                                       "aSortFormatCal",
                                       "adelsorted",
                                       "ascaleCells",
                                       "aZbModifyTool",
                                       "aWriteBack",
                                       "aAuditRowWarning",
                                       "aSplitData2",
                                       "aAuditRowAllExp"};
// The tag-1 actions the rules name that are in none of the lists above.
constexpr std::string_view kOtherTag1[] = {"aSum",
                                           "aManageUser",
                                           "aSendTask",
                                           "aPublishAnalyse",
                                           "aPublishReports",
                                           "aPublishCharts",
                                           "aSplitData",
                                           "aAdd",
                                           "aCalcAll",
                                           "aSelectiveSum",
                                           "aSaveSeletiveSumResult",
                                           "aViewSelectiveSum",
                                           "aManageUserList",
                                           "aModifyPassword",
                                           "aLoginLog",
                                           "aSamebbhTool",
                                           "aEmpty",
                                           "aAddUser",
                                           "aBalance",
                                           "aBatchBalance",
                                           "aReplace",
                                           "aQuery",
                                           "aFilter",
                                           "aReportManage",
                                           "aBatchCalc",
                                           "atempzbtool",
                                           "aDispatchUsers",
                                           "aImportUsersFromExcel",
                                           "aOtherSoftOption",
                                           "aimportCWsoft",
                                           "aimportcsvdata",
                                           "aGridSelectAll",
                                           "aPriorUser",
                                           "aNextUser"};

// Exact, case-sensitive search of a name table. Unlike InNameList, case matters here.
bool Contains(std::span<const std::string_view> names, std::string_view name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

// Report kinds 0 and 1 count as table kinds for saving, balancing and emptying.
bool IsTableKind(int kind) { return kind == 0 || kind == 1; }

// The pop-up list of the current report.
std::string_view ReportList(const TActionInputs& in)
{
    // A dynamic analysis uses its own list, whatever the report kind is.
    if (in.DynamicAnalysis) return kDynamicAnalysis;
    switch (in.ReportKind) {
    // For kind 1, the variable-length list applies only while the grid has a current cell. Without
    // one, the basic list applies.
    case 1: return in.GridHasCurrentCell ? kVariableLengthTable : kBasicTable;
    case 3: return kQueryList;
    case 2:
    case 4:
    case 5: return kAnalysisTable;
    // Any other kind, 0 and 6 among them, falls back to the basic table list.
    default: return kBasicTable;
    }
}

// Gives the starting enabled state from the tag. For example, an action with tag 2 is enabled only
// when a task is open and the report kind is 1 or 3. Any tag outside 0 to 4, such as the -2 that
// MainActions gives to AZbdataRangeSet, is always disabled.
bool TagAllows(int tag, const TActionInputs& in)
{
    switch (tag) {
    case 0: return true;
    case 1: return in.TaskOpen;
    case 2: return in.TaskOpen && (in.ReportKind == 1 || in.ReportKind == 3);
    case 3: return in.TaskOpen && in.RangeSelected;
    case 4: return in.TaskOpen && in.UnitCurrent;
    default: return false;
    }
}

// Runs only for pop-up actions while a task is open. It narrows the state that TagAllows already
// set.
void ApplySheetRule(TAction& action, const TActionInputs& in)
{
    // Hiding a sheet is named in none of the lists, which would leave it disabled on every sheet; it
    // follows its tag and refuses the information report itself.
    if (action.Name == "aHideSheet") return;
    if (in.GeneratedReport) {
        // In a generated report the tag result is dropped, so a listed action is enabled here even
        // when its tag would refuse it.
        action.Enabled = InNameList(kGeneratedReports, action.Name);
        return;
    }
    // Outside generated reports, an action stays enabled only if its tag allowed it and its name
    // is in the always-allowed list or in the current sheet's list.
    action.Enabled = action.Enabled &&
                     (InNameList(kAlwaysAllowed, action.Name) || InNameList(ReportList(in), action.Name));
    // Actions with a rule of their own.
    if (action.Name == "aAlign") action.Enabled = in.CurrentCellIsHeader;
    // aAlign, aRestoreFloat and aolap_BBQOLAP get plain assignments, so the tag and list results
    // above do not count for them. aeditanysysrange and adelsorted are only narrowed further.
    if (action.Name == "aRestoreFloat") action.Enabled = in.ReportKind == 2 && in.FloatDefinitionSaved;
    if (action.Name == "aolap_BBQOLAP") action.Enabled = in.MonthOrQuarterPeriods;
    if (action.Name == "aeditanysysrange") action.Enabled = action.Enabled && in.ReportKind != 6;
    if (action.Name == "adelsorted")
        action.Enabled = action.Enabled && in.ReportKind == 2 && in.SortAreaAtCurrentCell;
}

// A thin wrapper over the list that works by name. Setters do nothing when the name is missing, so
// a rule may name an action the list does not hold.
class TStates {
public:
    explicit TStates(TActionList& list) : m_list(list) {}
    bool Get(std::string_view name) const { return m_list.IsEnabled(name); }
    void Set(std::string_view name, bool enabled)
    {
        if (TAction* a = m_list.Find(name)) a->Enabled = enabled;
    }
    // Keeps the action enabled only while condition holds.
    void Keep(std::string_view name, bool condition) { Set(name, Get(name) && condition); }
    void Show(std::string_view name, bool visible)
    {
        if (TAction* a = m_list.Find(name)) a->Visible = visible;
    }
    void Caption(std::string_view name, std::string caption)
    {
        if (TAction* a = m_list.Find(name)) a->Caption = std::move(caption);
    }

private:
    TActionList& m_list;
};

}  // namespace

// Looks for the upper-cased name followed by ";" in the upper-cased list text. For example,
// "aAddRow" matches "...;aAddRow;..." in kVariableLengthTable.
bool InNameList(std::string_view list, std::string_view name)
{
    return enc::AsciiUpper(list).find(enc::AsciiUpper(name) + ";") != std::string::npos;
}

TAction& TActionList::Add(std::string name, int tag, bool popup)
{
    m_items.push_back(TAction{std::move(name), tag, popup, true, true, {}});
    return m_items.back();
}

TAction* TActionList::Find(std::string_view name)
{
    const auto it =
        std::find_if(m_items.begin(), m_items.end(), [name](const TAction& a) { return a.Name == name; });
    return it == m_items.end() ? nullptr : &*it;
}

const TAction* TActionList::Find(std::string_view name) const
{
    // Reuses the non-const search. The cast only shares the lookup, and nothing is modified
    // through it.
    return const_cast<TActionList*>(this)->Find(name);
}

bool TActionList::IsEnabled(std::string_view name) const
{
    const TAction* a = Find(name);
    return a && a->Enabled;
}

// A name in more than one table is added once. Its tag comes from kTag0 first, then kTag4, and
// otherwise is 1, whichever table met it first. Its pop-up flag comes from kPopup alone.
TActionList TActionList::MainActions()
{
    TActionList list;
    const auto add = [&list](std::string_view name) {
        if (list.Find(name)) return;
        const int tag = Contains(kTag0, name) ? 0 : Contains(kTag4, name) ? 4 : 1;
        list.Add(std::string(name), tag, Contains(kPopup, name));
    };
    for (std::span<const std::string_view> names :
         {std::span<const std::string_view>(kTag0), std::span<const std::string_view>(kTag4),
          std::span<const std::string_view>(kPopup), std::span<const std::string_view>(kOtherTag1)})
        for (std::string_view name : names) add(name);
    for (const TMenuGroup& group : BuiltInMenu())
        for (const TActionCaption& item : group.Items)
            if (item.Name != "AZbdataRangeSet") add(item.Name);
    list.Add("AZbdataRangeSet", -2, false);
    // Actions that the built-in menu does not hold get an empty caption here. Some of them get a
    // caption later in UpdateActionStates.
    for (TAction& action : list.Items()) action.Caption = ActionCaption(action.Name);
    return list;
}

void UpdateActionStates(TActionList& actions, const TActionInputs& in, TActionOutputs& out)
{
    // The outputs start from their defaults on every call, so any flag not set below stays at its
    // default.
    out = {};
    for (TAction& action : actions.Items()) {
        // Visibility and enabled state are rebuilt from the tag each time, so nothing carries over
        // from the previous update.
        action.Visible = action.Tag != -2;
        action.Enabled = TagAllows(action.Tag, in);
        if (action.Popup && in.TaskOpen) ApplySheetRule(action, in);
        // An open tool window disables every action in this pass. Some of the Set calls that
        // follow can switch individual actions back on before the early return.
        if (in.ToolWindowOpen) action.Enabled = false;
    }

    TStates s(actions);
    const bool open = in.TaskOpen;
    const bool tableKind = open && IsTableKind(in.ReportKind);
    // Sort-area editing is kept only while a task is open and the sheet offers a sort area or is a
    // query list (kind 3).
    s.Keep("aeditquerylistsortzb", open && (in.OffersSortArea || in.ReportKind == 3));
    s.Set("undo", in.CanUndo);
    s.Set("Redo", in.CanRedo);
    s.Set("abatchUpdateCell", open && in.InformationReport && !in.SelectiveSumShown);
    if (open && in.InformationReport) {
        const bool busy = in.QueryMode || in.SelectiveSumShown || in.BalanceMode;
        out.RecordPanelVisible = !busy;
        out.RecordPanelEnabled = !busy && !in.SameUnitDataset && !in.Protected;
    }
    s.Set("aWriteBack", open && in.PivotToolReport);
    // A prefix test. A task tag such as "SD01" makes sd true, while "XSD" does not.
    const bool sd = open && in.TaskTag.rfind("SD", 0) == 0;
    s.Set("aOtherSoftOption", sd);
    s.Set("aimportCWsoft", sd && in.UnitKind == "0");
    s.Set("aimportcsvdata", true);
    s.Set("aCopy", open);
    // The captions that the Report menu and the sheet pop-up show as they open.
    const bool mainDataset = enc::SameText(in.Dataset, "Main");
    // A caption chosen by dataset. In "Main" these offer the other dataset, and anywhere else they
    // offer the way back to the main dataset.
    s.Caption("aChangeDataset", mainDataset ? "调出舍位平衡数据集" : "调出主数据集");
    s.Caption("aViewSelectiveSum", mainDataset ? "调出选择汇总数据集" : "调出主数据集");
    s.Caption("aHighLightShTag", open && in.HighlightAuditTags ? "关闭审核醒目标记" : "打开审核醒目标记");

    if (in.ToolWindowOpen) {
        // aPost was disabled in the first pass and is not set again before this line, so the save
        // button follows that disabled state.
        out.SaveButtonEnabled = s.Get("aPost");
        return;
    }
    if (open && in.QueryMode) {
        // Query mode leaves exactly three actions enabled. The save button then reads aPost, which
        // is disabled at this point.
        for (TAction& action : actions.Items()) action.Enabled = false;
        s.Set("aCalc", true);
        s.Set("aQuery", true);
        s.Set("aFilter", true);
        out.SaveButtonEnabled = s.Get("aPost");
        return;
    }

    const bool summaryUnit = open && in.RegisteredSummaryUnit;
    // These summary-unit actions need an open task whose registered unit is a summary unit.
    for (std::string_view name : {"aSum", "aManageUser", "aSendTask", "aPublishAnalyse", "aSplitData"})
        s.Keep(name, summaryUnit);
    // aAdd is shown with no task open or while aSum is still enabled. It is disabled later in
    // every case.
    s.Show("aAdd", !open || s.Get("aSum"));
    s.Keep("aCopy", !in.SeveralAreas);
    // Saving needs an open task, a modified report and a table-kind sheet (kind 0 or 1).
    s.Set("aPost", s.Get("aPost") && open && in.ReportModified && tableKind);
    // In balance mode, calculation stays on only for sheets that are not table kinds.
    if (in.BalanceMode) s.Keep("aCalc", !tableKind);
    // A chain of dependencies: calcAll follows calc, sum needs calc, selective sum needs both, and
    // its save and view actions follow selective sum. With a task open, the block below replaces
    // aSelectiveSum and aSaveSeletiveSumResult.
    s.Set("aCalcAll", s.Get("aCalc"));
    s.Set("aSum", s.Get("aSum") && s.Get("aCalc"));
    s.Set("aSelectiveSum", s.Get("aSum") && s.Get("aCalc"));
    s.Set("aSaveSeletiveSumResult", s.Get("aSelectiveSum"));
    s.Set("aViewSelectiveSum", s.Get("aSelectiveSum"));
    if (!open) s.Set("aPost", false);
    out.SaveButtonEnabled = s.Get("aPost");
    s.Keep("aSetDefaultValue", in.CurrentCellIsDataWithDefault);
    s.Set("aSetAsNoDelayBalanceRoot", open && in.AllSelectedAreDelayedRoots);
    // The no-delay root action is decided first and blocks this one, so the two are never enabled
    // together.
    s.Set("aSetAsDelayBalanceRoot", open && !s.Get("aSetAsNoDelayBalanceRoot") && in.HighlightBalanceRoots &&
                                        in.AllSelectedAreBalanceRoots);
    s.Set("aSaveBalanceData", open && in.BalanceMode);
    s.Set("aLoadBalanceData", s.Get("aSaveBalanceData"));
    // Administrator-only actions are hidden as well as disabled for other logins.
    for (std::string_view name : {"aManageUserList", "aModifyPassword", "aLoginLog"}) {
        s.Set(name, open && in.AdminLogin);
        s.Show(name, open && in.AdminLogin);
    }
    s.Set("aSamebbhTool", open && in.SameUnitToolAccepts);
    // Emptying is refused without a current unit, in query or balance mode, for unit kind "9" on a
    // table-kind sheet, on the information report, for a protected report, or for user role 2.
    if (!open || !in.UnitCurrent || in.QueryMode || in.BalanceMode || (in.UnitKind == "9" && tableKind) ||
        in.InformationReport || in.Protected || in.UserRole == 2)
        s.Set("aEmpty", false);

    if (open) {
        const bool ph = enc::SameText(in.Dataset, "Main_PH");
        // The "Main_PH" dataset refuses adding, deleting, calculating and balancing.
        if (ph)
            for (std::string_view name : {"aAddUser", "aAdd", "aDelete", "aCalc", "aCalcAll", "aBalance"})
                s.Set(name, false);
        // Batch balancing needs the "Main" dataset outside balance mode. In "Main_PH" this line
        // has already disabled it, whether or not a unit is current.
        if (!enc::SameText(in.Dataset, "Main") || in.BalanceMode) s.Set("aBatchBalance", false);
        if (!in.UnitCurrent) {
            if (!ph) s.Set("aBatchBalance", false);
            s.Set("aReplace", false);
        }
        if (in.SeveralAreas)
            for (std::string_view name : {"aCopy", "aCut", "aPaste"}) s.Set(name, false);
        // A plain assignment, so the chain above does not count here. With a task open, selective
        // summing needs a registered summary unit, "Main", and no selective sum on screen.
        s.Set("aSelectiveSum",
              in.RegisteredSummaryUnit && !in.SelectiveSumShown && enc::SameText(in.Dataset, "Main"));
        s.Set("aSaveSeletiveSumResult", in.SelectiveSumShown);
    }
    // aAdd ends up disabled in every case, and only its visibility from earlier still varies.
    s.Set("aAdd", false);
    // acalcleiji is disabled unless the accumulator is installed. The name is used as it stands;
    // if the list lacks it, Set does nothing.
    if (!in.AccumulatorInstalled) s.Set("acalcleiji", false);
    if (open && in.RegisteredBaseUnit) s.Set("aQuery", false);
    if (open && in.QueryMode) {
        s.Set("aBalance", false);
        s.Set("aReportManage", false);
    }
    // When query-by-example items are present, adding and summing are refused, and calculate-all
    // is forced on even if earlier rules turned it off.
    if (open && in.HasQbeItems) {
        for (std::string_view name : {"aAddUser", "aAdd", "aSum", "aBatchCalc"}) s.Set(name, false);
        s.Set("aCalcAll", true);
    }

    out.MenusUpdated = true;
    // Items with a non-zero tag are hidden only for an open task whose registered unit is a base
    // unit.
    out.NonZeroTagMenuItemsVisible = !(open && in.RegisteredBaseUnit);
    out.ClosePanelVisible = open && in.ControlBarVisible;
    // These captions override the ones MainActions took from the built-in menu. The sd captions
    // depend on the "SD" task-tag prefix.
    s.Caption("aFunc", "VORN函数清单");
    s.Caption("aActoin", sd ? "读入SDMS数据库" : "读入其他软件数据");
    s.Caption("aParam", sd ? "读入SDMS数据库参数设置" : "读入其他数据参数设置");
    s.Caption("aGridSelectBase", sd ? "选择全部纳税人" : "选择全部基层报表户");
    s.Caption("aloaddata", "装入数据");
    // The other-software menu shows while either of its actions is enabled. Both of them require
    // an open task.
    out.OtherSoftMenuVisible = s.Get("aimportCWsoft") || s.Get("aOtherSoftOption");
    s.Show("atempzbtool", open && in.HasTaxDatasets && in.UserRole != 2);
    for (std::string_view name : {"aDoListUnique", "aDispatchUsers", "aImportUsersFromExcel"})
        s.Show(name, true);
}

// Handles only the six mark actions and does nothing without an open task. It does not depend on
// UpdateActionStates running first.
void UpdateMarkActions(TActionList& actions, const TMarkInputs& in)
{
    if (!in.TaskOpen) return;
    TStates s(actions);
    // Marks are offered only when the registered unit's id is "000000" and mark cells are on.
    const bool offered = in.RegisteredUnitId == "000000" && in.MarkCells;
    const bool one = in.SelectedUnits == 1;
    const std::pair<std::string_view, bool> marks[] = {
        {"aSetErrorBBH", !in.Suspect}, {"aUnSetErrorBBH", in.Suspect},     {"aSetQMark", !in.BiMarked},
        {"aUnSetQMark", in.BiMarked},  {"aClearIsChangeMark", in.Changed}, {"aSetMarkChanged", !in.Changed}};
    for (const auto& [name, offeredForOne] : marks) {
        s.Show(name, offered);
        // Each mark is shown when offered. It is enabled when at least one unit is selected and,
        // for exactly one unit, only in the direction its state allows. For example, with one
        // suspect unit, aUnSetErrorBBH is enabled and aSetErrorBBH is not; with three units
        // selected, both are enabled.
        s.Set(name, offered && in.SelectedUnits > 0 && (!one || offeredForOne));
    }
}

}  // namespace qs::shell
