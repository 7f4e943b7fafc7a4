/*
 * Holds the logic behind the report property dialog and the code-group definitions.
 * PropertyPagesOf picks the dialog's pages from the report's kind. LoadReportProps copies report
 * fields into TRpPropValues together with the flags that enable or show each control, and
 * ApplyReportProps writes them back in a fixed order. ApplyReportProps stops at the first
 * condition that does not compile to a logical result and returns its message, or an empty string
 * on success. Helpers map colour plans, gather modes and code levels to the dialog's choices, and
 * rebuild a task's code definitions from the code files on disk.
 */
#include "workbook/rules/ReportProps.h"

#include "lib/FolderOps.h"
#include "lib/RtlText.h"
#include "lib/StrUtil.h"
#include "platform/encoding/Gbk.h"
#include "share/api/report/DataCell.h"
#include "share/api/seams/FormulaSeam.h"
#include "share/api/storage/Code.h"
#include "share/api/storage/CodeDictionary.h"
#include "share/api/task/Task.h"
#include "share/api/task/TaskOption.h"
#include "workbook/rules/CodeGroups.h"
#include "workbook/rules/PropTexts.h"

#include <algorithm>

namespace qs::workbook {

namespace {

// All three colour channels full.
constexpr std::int32_t kWhite = 0xFFFFFF;

// A compiled formula that begins with 'L' counts as logical. An empty result, from a failed or
// silent compile, does not.
bool IsLogicalResult(const std::string& compiled) { return !compiled.empty() && compiled.front() == 'L'; }

}  // namespace

// ---- pages ----

std::vector<TRpPropPage> PropertyPagesOf(const api::TReport& report)
{
    // Basic always comes first and Xxb second for info tables, followed by at most one page for
    // the kind.
    std::vector<TRpPropPage> pages{TRpPropPage::Basic};
    if (report.IsXxb()) pages.push_back(TRpPropPage::Xxb);
    switch (report.Kind) {
    case api::rkPlanar: pages.push_back(TRpPropPage::Planar); break;
    case api::rkQueryList: pages.push_back(TRpPropPage::QueryList); break;
    case api::rkHoriList: pages.push_back(TRpPropPage::HoriList); break;
    case api::rkFormatCal:
    case api::rkFloatFormatCal: pages.push_back(TRpPropPage::Analysis); break;
    default: break;
    }
    return pages;
}

// A value outside the enum gets an empty caption.
const char* PropertyPageCaption(TRpPropPage page)
{
    switch (page) {
    case TRpPropPage::Basic: return "基本属性";
    case TRpPropPage::Xxb: return "信息表";
    case TRpPropPage::Planar: return "变长表";
    case TRpPropPage::QueryList: return "清单列表";
    case TRpPropPage::HoriList: return "横向列表";
    case TRpPropPage::Analysis: return "分析设置";
    }
    return "";
}

// ---- summary modes ----

const char* GatherModeChoice(int mode)
{
    // Indexed by the stored gather mode. An out-of-range mode gets an empty string.
    static constexpr const char* choices[kGatherModeCount] = {
        "所有数据行合计", "列出所有数据行", "列出直接下级合计行", "按顶级子代码汇总", "按整个代码汇总"};
    return mode >= 0 && mode < kGatherModeCount ? choices[mode] : "";
}

const char* GatherModeExplanation(int mode)
{
    static constexpr const char* texts[kGatherModeCount] = {
        "仅以一行数据显示全部下级数据的累加值", "罗列下级单位本表中的全部数据行",
        "仅列出直接下级的合计行数据", "按代码中的顶级代码将下级数据累加", "根据不同的代码将下级数据累加"};
    return mode >= 0 && mode < kGatherModeCount ? texts[mode] : "";
}

// Without a code cell only the first three modes are offered. LoadReportProps resets a stored mode
// beyond them to 0.
int GatherModesOffered(bool hasCodeCell) { return hasCodeCell ? kGatherModeCount : 3; }

// ---- the colour plan ----

TColorPlanEdit ColorPlanOf(const api::TReport& report)
{
    TColorPlanEdit edit;
    // Numbers show dtN's colour. StoreColorPlan writes it to both dtI and dtN, so integer and
    // number cells always share one colour.
    edit.NumColor = report.ColorPlan[api::dtN];
    edit.LogicCell = report.ColorPlan[api::dtL];
    edit.CharCell = report.ColorPlan[api::dtC];
    edit.DateCell = report.ColorPlan[api::dtD];
    edit.FixCell = report.ColorPlan[8];
    edit.DataCellmode = report.DataCellmode;
    edit.FixCellMode = report.FixCellMode;
    return edit;
}

void StoreColorPlan(api::TReport& report, const TColorPlanEdit& edit)
{
    report.ColorPlan[api::dtI] = edit.NumColor;
    report.ColorPlan[api::dtN] = edit.NumColor;
    report.ColorPlan[api::dtL] = edit.LogicCell;
    report.ColorPlan[api::dtC] = edit.CharCell;
    report.ColorPlan[api::dtD] = edit.DateCell;
    report.ColorPlan[8] = edit.FixCell;
    report.DataCellmode = edit.DataCellmode;
    report.FixCellMode = edit.FixCellMode;
    // Fixed cells take their default colour only in fixed mode 0.
    report.FixCellDefaultColor = edit.FixCellMode == 0 ? 1 : 0;
}

void ApplyDataScheme(TColorPlanEdit& edit)
{
    // Mode 0 loads a set of distinct colours, and modes 1 and 2 make every data type white. Any
    // other mode, such as the custom entry at index 3 of DataSchemeNames, keeps the colours as
    // edited.
    switch (edit.DataCellmode) {
    case 0:
        edit.CharCell = kWhite;
        edit.NumColor = 0xFFFF00;
        edit.LogicCell = 0x99FF80;
        edit.DateCell = 0xE4FFBF;
        break;
    case 1:
    case 2: edit.CharCell = edit.NumColor = edit.LogicCell = edit.DateCell = kWhite; break;
    default: break;
    }
}

// Indexed by DataCellmode. The static list is built on first use and returned by reference.
const std::vector<std::string>& DataSchemeNames()
{
    static const std::vector<std::string> names{"醒目", "基本醒目", "白色", "自定义"};
    return names;
}

const std::vector<std::string>& FixSchemeNames()
{
    static const std::vector<std::string> names{"3D灰色", "2D灰色", "浅黄色", "自定义"};
    return names;
}

// ---- code levels ----

std::vector<std::string> CodeLevelChoices(const std::string& captions)
{
    // Captions that do not sort after a single blank fall back to the default list, so empty or
    // blank captions use kCodeLevelDefaultChoices.
    const std::string& text =
        enc::CompareText(captions, " ") > 0 ? captions : std::string(kCodeLevelDefaultChoices);
    std::vector<std::string> choices = lib::SplitStr(text, ",");
    // Always exactly three choices: extra ones are dropped and missing ones become empty strings.
    choices.resize(3);
    return choices;
}

int CodeLevelsOffered(const api::TCode& code) { return std::min(code.GetLevelCount(), kMaxCodeLevels); }

// With mode 1 the stored level is used, at least 1. Otherwise the code's level count is used, or 0
// when it exceeds kMaxCodeLevels.
int InitialCodeLevel(const api::TCodeDispOption& option, const api::TCode& code)
{
    if (option.Mode == 1) return std::max<int>(option.Level, 1);
    return code.GetLevelCount() > kMaxCodeLevels ? 0 : code.GetLevelCount();
}

std::vector<std::string> LeafCodeLines(const api::TCode& code)
{
    std::vector<std::string> lines;
    for (int i = 0; i < code.GetCount(); ++i)
        if (code.IsLeafIndex(i)) lines.push_back(code.GetCode(i) + " " + code.GetFieldByIndex(i, 0));
    return lines;
}

// ---- total codes ----

bool CanDropCode(bool fromOtherList, bool hasSelection, const std::vector<std::string>& target,
                 const std::string& code)
{
    // Only a drop from the other list, with something selected, of a code the target lacks.
    return fromOtherList && hasSelection && std::find(target.begin(), target.end(), code) == target.end();
}

bool CodesOfCodeCell(const api::TReport& report, std::vector<std::string>& codes, std::string* group)
{
    // Cleared first, so every false return leaves codes empty.
    codes.clear();
    const api::TDataCell* cell = report.FindDataCell(report.D2HZCodeCellName);
    // The summary code cell must exist and be a code input cell, and the report must belong to a
    // task.
    if (!cell || !cell->IsCodeInput() || !report.Task) return false;
    api::TCode* code =
        report.Task->CodeDictionary ? report.Task->CodeDictionary->FindCode(cell->CodeName) : nullptr;
    if (!code) return false;
    code->ListCodes(codes, 0, false);
    if (group) *group = cell->CodeName;
    return true;
}

// ---- loading and storing ----

TRpPropValues LoadReportProps(api::TReport& report)
{
    TRpPropValues v;
    v.Code = report.Name;
    v.Alias = report.Alias;
    v.DetailName = report.DetailName;
    v.Kind = report.Kind;
    v.IsXxb = report.IsXxb();
    const std::string unitTitle =
        report.Task && report.Task->Option ? report.Task->Option->UserNameTitle : std::string("单位名称");
    v.UnitNameGroupCaption = unitTitle + "表元";
    // The leading blanks are part of the shown hint.
    v.UnitNameHint = "    用来显示" + unitTitle + "，用户必须填写。";
    if (v.IsXxb && report.Task) v.UnitNameCell = report.Task->UserNameCell;

    v.NoPrintZero = report.PrintZero == 0;
    v.AutoSum = report.IsAutoSum != 0;
    // Disabled boxes keep their default values, and ApplyReportProps writes 0 for them.
    v.AutoSumEnabled = !v.IsXxb && (v.Kind == api::rkBasic || v.Kind == api::rkPlanar);
    v.SubTotalVisible = v.Kind == api::rkPlanar;
    if (v.SubTotalVisible) v.SubTotal = report.hzneedxiaoji != 0;
    v.NeedAdjustEnabled = v.Kind == api::rkBasic || v.Kind == api::rkPlanar || v.Kind == api::rkFormatCal;
    if (v.NeedAdjustEnabled) {
        v.NeedAdjust = report.NeedAdjust != 0;
        // HeadLabel is set only when AdjustDatahead names a fixed cell, one that is not a data
        // cell, whose text contains "元".
        if (!report.AdjustDatahead.empty()) {
            const bool fixed =
                report.FindCell(report.AdjustDatahead) && !report.FindDataCell(report.AdjustDatahead);
            const std::string text = fixed ? report.GetCellText(report.AdjustDatahead) : std::string();
            if (text.find("元") != std::string::npos) v.HeadLabel = text;
        }
    }
    v.KindText = v.Kind == api::rkBasic ? "基本表" : v.Kind == api::rkPlanar ? "变长表" : "";
    v.Colors = ColorPlanOf(report);
    v.ColorRow = report.ColorRow != 0;
    if (!v.IsXxb) v.DispCondition = report.dispcondition;

    if (v.Kind == api::rkPlanar) {
        v.GatherType = report.D2GatherType;
        v.CodeCellName = report.D2HZCodeCellName;
        v.CustomKey = report.D2KeyCells;
        v.HasCodeCell = !report.D2HZCodeCellName.empty() && report.FindCell(report.D2HZCodeCellName) != nullptr;
        v.SubHJ = v.HasCodeCell && report.D2SubHJ != 0;
        // A mode the current code cell cannot offer falls back to 0.
        if (v.GatherType >= GatherModesOffered(v.HasCodeCell)) v.GatherType = 0;
        v.RowHeight = report.Planar_DataRowHeight;
        v.AddCode = v.HasCodeCell && report.AutoAddCode != 0;
        v.CopyData = report.AutoCopyPrior != 0;
        v.DispOption = report.CodeDispOption;
        v.AddOption = report.Code_AddUser_Option;
        v.Specialcodelist = report.Specialcodelist;
    }
    if (v.Kind == api::rkQueryList || v.Kind == api::rkHoriList || v.Kind == api::rkFormatCal ||
        v.Kind == api::rkFloatFormatCal) {
        const api::TanalyseObj* object = report.GetAnalyseObj();
        const api::TReport* source = object ? object->GetSourceReport() : nullptr;
        // Query, horizontal and analysis reports name their source: variable-length sources by
        // name, everything else as basic.
        v.SourceLabel = source && source->IsPlanar() ? kFromPlanar + source->Name : std::string(kFromBasic);
        v.RowHeight = report.Planar_DataRowHeight;
        v.RowCondition = report.RowDisplayexp.Zz;
    }
    return v;
}

// Steps run in order, and a failed condition returns at once. Changes already made, such as
// colours, names and switches, stay in the report.
std::string ApplyReportProps(api::TReport& report, const TRpPropValues& v)
{
    // 1. Colours.
    report.ColorRow = v.ColorRow ? 1 : 0;
    StoreColorPlan(report, v.Colors);
    // 2. Names.
    report.Alias = v.Alias;
    report.DetailName = v.DetailName;
    // 3. Switches; a disabled box is unticked.
    report.PrintZero = v.NoPrintZero ? 0 : 1;
    report.IsAutoSum = v.AutoSumEnabled && v.AutoSum ? 1 : 0;
    report.NeedAdjust = v.NeedAdjustEnabled && v.NeedAdjust ? 1 : 0;
    // 4. Display condition.
    if (!report.IsXxb()) {
        // A blank condition is stored as empty, which clears it without compiling.
        const std::string condition = lib::Trim(v.DispCondition);
        if (!condition.empty()) {
            if (!IsLogicalResult(api::CompileFormulaSilent(report, kDispConditionCaption, condition)))
                return std::string(kDispConditionCaption) + kDefinitionInvalid;
        }
        report.dispcondition = condition;
        // The editable cell names are rebuilt after each change to the display condition.
        report.BuildEditableCellNames();
    }
    // 5. Variable-length page.
    if (report.Kind == api::rkPlanar) {
        // Reads IsAutoSum as written in step 3, so the gather type is stored only while auto-sum
        // is on.
        if (report.IsAutoSum) report.D2GatherType = static_cast<std::uint8_t>(v.GatherType);
        if (v.HasCodeCell) report.D2SubHJ = v.SubHJ ? 1 : 0;
        report.Planar_DataRowHeight = v.RowHeight;
        report.AutoAddCode = v.HasCodeCell && v.AddCode ? 1 : 0;
        report.AutoCopyPrior = v.CopyData ? 1 : 0;
        report.hzneedxiaoji = v.SubTotal ? 1 : 0;
        report.CodeDispOption.Mode = v.DispOption.Mode;
        report.CodeDispOption.Level = v.DispOption.Level;
        report.Code_AddUser_Option.Mode = v.AddOption.Mode;
        report.Code_AddUser_Option.Level = v.AddOption.Level;
        report.Specialcodelist = v.Specialcodelist;
    }
    // 6. Query list.
    if (report.Kind == api::rkQueryList) {
        const std::string condition = lib::Trim(v.RowCondition);
        std::string compiled;
        if (!condition.empty()) {
            compiled = api::CompileFormulaSilent(report, kRowConditionCaption, condition);
            if (!IsLogicalResult(compiled)) return kRowConditionNotLogical;
        }
        report.Planar_DataRowHeight = v.RowHeight;
        // Stores the untrimmed text with its compiled form. The compiled part is empty when the
        // condition is blank.
        report.RowDisplayexp = {v.RowCondition, compiled};
    }
    return {};
}

// ---- code-group properties ----

std::vector<TCodeDefRow> LoadCodeDefRows(const api::TTask& task, bool& changed)
{
    std::vector<std::string> names;
    lib::ListCodeFileNames(task.GetResourcePath(), names);
    std::vector<TCodeDefRow> rows;
    for (const std::string& name : names) {
        const auto def = std::find_if(task.CodeDefs.begin(), task.CodeDefs.end(),
                                      [&](const api::TCodeDef& d) { return enc::SameText(d.Name, name); });
        if (def == task.CodeDefs.end()) changed = true;
        rows.push_back({name, def == task.CodeDefs.end() ? std::string() : def->Condition});
    }
    return rows;
}

// Replaces the whole list, trimming each name and root.
void RebuildCodeDefs(api::TTask& task, const std::vector<TCodeDefRow>& rows)
{
    task.CodeDefs.clear();
    for (const TCodeDefRow& row : rows)
        task.CodeDefs.push_back({lib::Trim(row.Name), lib::Trim(row.Root), "", true});
}

}  // namespace qs::workbook
