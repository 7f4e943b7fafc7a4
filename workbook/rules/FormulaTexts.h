// Texts of the formula editor, the formula wizard, the formula browser and evaluator, the indicator
// picker and the magnitude adjustment, exactly as the system shows them.
#pragma once

namespace qs::workbook {

// The formula wizard.
inline constexpr const char* kWizardCaption = "公式定义向导--";
inline constexpr const char* kWizardDefaultTitle = "过滤条件";
inline constexpr const char* kFuncListFile = "funclist.txt";
// Title that GroupIndicators gives to indicators without a group.
inline constexpr const char* kDefaultGroup = "默认分组";
inline constexpr const char* kRangeHintHead = "表元组：";
// printf pattern whose %d FormulaNameHint fills with the number of periods back.
inline constexpr const char* kPrevPeriodHint = "（前%d期）";
inline constexpr const char* kCodeWizardCaption = "代码表元向导";
inline constexpr const char* kCalcIndicators = "计算指标";
// Under the description of a function that formulas on a sheet do not compute.
inline constexpr const char* kNotComputedInCells =
    "注意：表元公式、审核公式和条件中不计算此函数，结果为空值(NULL)。";
// Each "&" marks the accelerator letter of its menu entry.
inline constexpr const char* kEditMenu[5] = {"剪切(&T)", "复制(&C)", "粘贴(&P)", "删除(&D)", "全选(&A)"};

// The formula browser and evaluator.
inline constexpr const char* kBrowserCaption = "浏览计算公式";
// Titles of the two roots that BuildFormulaTree returns, calculation first.
inline constexpr const char* kCalcFormulasRoot = "计算公式";
inline constexpr const char* kAuditFormulasRoot = "审核公式";
// Group titles under a report's audit node: kind 0 takes the first, kind 1 the second.
inline constexpr const char* kLogicalAudits = "逻辑性审核";
inline constexpr const char* kReasonableAudits = "合理性审核";
// Joins an audit's formula and its note in one tree line; its leading blanks count toward the 255
// width cut.
inline constexpr const char* kAuditNoteSep = "     提示:";
inline constexpr const char* kVirtualCellMark = "(虚拟表元)";
// The exception text of BuildFormulaTree when it is given no report.
inline constexpr const char* kNoReport = "Rpf is Nil";
inline constexpr const char* kRebuildTree = "刷新树";
inline constexpr const char* kExportAll = "导出所有公式";
inline constexpr const char* kExportReport = "导出当前表公式";
inline constexpr const char* kTextFilesFilter = "文本文件（*.TXT）";
inline constexpr const char* kCannotWrite = "无法写入文件";
inline constexpr const char* kEvaluateCaption = "公式求值";
inline constexpr const char* kEvaluateWizardTitle = "公式计算";

// The indicator cell picker.
inline constexpr const char* kPickerCaption = "拾取指标表元";
inline constexpr const char* kIllegalIndicator = "非法指标:";
inline constexpr const char* kNoOtherPlanar = "。不能选择其他变长表指标!";
inline constexpr const char* kIndicatorCaption = "指标:";
inline constexpr const char* kIndicatorTitle = "指标";
inline constexpr const char* kAskDeleteRow = "你确定要删除吗?";
inline constexpr const char* kAskClearAll = "你确定要清空吗？";
inline constexpr const char* kPercentMethod = "百分比";
// Nine methods; the last equals kPercentMethod.
inline constexpr const char* kAggregateMethods[9] = {"求和",   "平均值", "计数",   "最大值", "最小值",
                                                     "平均差", "方差",   "标准差", "百分比"};

// The magnitude adjustment.
inline constexpr const char* kAdjustCaption = "表元数据调整";
inline constexpr const char* kAdjustNoCells = "没有选择任何数据表元,或者所选表元都不需要调整!";
inline constexpr const char* kAdjustBadFormula = "公式不合法!";
inline constexpr const char* kAdjustDone = "调整完成!";
inline constexpr const char* kAdjustFormulaCaption = "计算调整公式:";
inline constexpr const char* kAdjustZeroDivisor = "调整系数不能为0!";
inline constexpr const char* kAdjustFailed = "调整失败,所选表元的数据已恢复原值:";
// Five display lines; the third and fifth continue the line before them.
inline constexpr const char* kAdjustHelp[5] = {
    "此处公式为表元调整公式，用于选定表元的数据调整。",
    "举例1:self()/10000,表示对选择的表元除以10000,可以简写",
    "为10000。",
    "举例2:C$-@-1D$,若选择的表元为C3,则等价于C3-@-1D3;",
    "若选择的表元为C8,则等价于C8-@-1D8.",
};
// The first two are bare divisors, which the help text gives as short for dividing by them; the
// third is the relative pattern from the help's second example.
inline constexpr const char* kAdjustPresets[3] = {"10000", "1000", "C$-@-1D$"};

}  // namespace qs::workbook
