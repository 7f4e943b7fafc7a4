// Every text of the analysis objects that reaches a user, as the system writes it.
#pragma once

namespace qs::analysis::texts {

// Ranges of group definitions and segmented dimensions.
inline constexpr char kRangeUnmatched[] = "不匹配!";  // preceded by the opening bracket
inline constexpr char kRangeNone[] = "找不到任何区间信息!";
inline constexpr char kRangeNotNumber[] = "不是数值型!";  // preceded by the bound's text

// Group definitions.
inline constexpr char kGroupBasisCaption[] = "分组依据:";
inline constexpr char kGroupBasisBad1[] = "分组依据公式";
inline constexpr char kGroupBasisBad2[] = "有误!";

// Error boxes of the analysis checks.
inline constexpr char kErrorCaption[] = "错误";

// Macros of analysis areas.
inline constexpr char kMacro[] = "宏";
inline constexpr char kMacroCycle[] = "出现循环引用:";

// Default names and captions.
inline constexpr char kListDefaultName[] = "清单列表";
inline constexpr char kHoriListTitle[] = "横向列表";
inline constexpr char kPeriodFrom[] = "从";
inline constexpr char kPeriodTo[] = "到";

// Validity checks of list objects and areas.
inline constexpr char kListHeader1[] = "在清单查询表";
inline constexpr char kListHeader2[] = "中发现以下错误:\r\n";
inline constexpr char kListRedefine[] = "请回到设计系统重新定义指标";
inline constexpr char kZbsAllEmpty[] = "指标不能全为空!";
inline constexpr char kHoriHeader1[] = "在横向列表:";
inline constexpr char kAreaName1[] = "在报表";
inline constexpr char kAreaName2[] = "表元";
inline constexpr char kAreaName3[] = "所在的分析区中发现以下错误:";
inline constexpr char kRowAxis[] = "行";
inline constexpr char kColAxis[] = "列";
inline constexpr char kCondition[] = "条件";
inline constexpr char kIllegal[] = "非法";
inline constexpr char kAreaZbsEmpty[] = "指标全为空!";
inline constexpr char kAreaZb[] = "指标";
inline constexpr char kAreaZbIllegal[] = "非法!指标";
inline constexpr char kAreaZbCondition[] = "指标条件:";
inline constexpr char kRuleSamePlanar[] = "只能为同一变长表的数值表元!";
inline constexpr char kRuleDataReport[] = "只能来自数据报表数值表元、变长表合计表元!";
inline constexpr char kReport[] = "报表";
inline constexpr char kAreaZbCaption[] = "的分析区指标";

// Period selections.
inline constexpr char kBbqCurrent[] = "当前报表期";
inline constexpr char kBbqAll[] = "所有报表期";
inline constexpr char kBbqFixed[] = "指定报表期";
inline constexpr char kBbqMore[] = "...等";
inline constexpr char kBbqFromPre1[] = "从上";
inline constexpr char kBbqFromPre2[] = "期到如今";

// Named filters.
inline constexpr char kOldFiltersDamaged[] = "过滤条件文件已损坏";

// Option texts whose counts promise more entries than they hold.
inline constexpr char kOptionCountDamaged[] = "分析设置已损坏";

// Indicator checks.
inline constexpr char kNameIllegal[] = "非法!";
inline constexpr char kZbCaption[] = "指标:";
inline constexpr char kZbIllegal[] = "非法,";
inline constexpr char kRuleListPlanar[] = "指标只能来自同一变长表的数据表元,公式,不能含有其他报表表元!";
inline constexpr char kRuleListUnits[] = "指标只能来自基本表的数据表元,变长表合计表元,公式!";

// The filter calculation.
inline constexpr char kFilterCaption[] = "过滤条件";
inline constexpr char kFilterIllegal[] = "过滤条件不合法\r\n";
inline constexpr char kUnitCycle[] = "上级单位代码出现循环引用:";

// Dynamic analyses.
inline constexpr char kNoEditProc[] = "not implement EditDynamicRpt of ";
inline constexpr char kNoCreateProc[] = "not implement Createdynamicrpt of ";
inline constexpr char kCompareTitle[] = "比较分析";
inline constexpr char kOlapTitle[] = "多维分析";
inline constexpr char kZbAxisDefault[] = "指标";
inline constexpr char kDefinitionDamaged[] = "分析定义文件已损坏:";

// List-analysis values.
inline constexpr char kPercentNeedsTwo[] = "百分比请调用AddValue(v1,v2)";

// List-analysis calculation.
inline constexpr char kSeqCaption[] = "序号";
inline constexpr char kPercentZb1[] = "百分比指标:";
inline constexpr char kPercentZb2[] = "不正确!";
inline constexpr char kPercentPattern[] =
    "求百分比的指标不符合要求，允许的模式为：\r\nExp1 / Exp2\r\nExp1 / Exp2 * 100";
inline constexpr char kNoListObject[] = "不是清单列表";

}  // namespace qs::analysis::texts
