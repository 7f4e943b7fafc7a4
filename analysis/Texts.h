// Every text of the analysis objects that reaches a user, as the system writes it.
#pragma once

namespace qs::analysis::texts {

// Ranges of group definitions and segmented dimensions.
inline constexpr char kRangeUnmatched[] = "不匹配!";  // preceded by the opening bracket
// Reported when a range text yields no range at all; kRangeUnmatched instead names the one bracket
// that has no partner.
inline constexpr char kRangeNone[] = "找不到任何区间信息!";
inline constexpr char kRangeNotNumber[] = "不是数值型!";  // preceded by the bound's text

// Group definitions.
inline constexpr char kGroupBasisCaption[] = "分组依据:";
// kGroupBasisBad1 and kGroupBasisBad2 read "group basis formula" and "is wrong!", so text put
// between them names the formula at fault.
inline constexpr char kGroupBasisBad1[] = "分组依据公式";
inline constexpr char kGroupBasisBad2[] = "有误!";

// Error boxes of the analysis checks.
inline constexpr char kErrorCaption[] = "错误";

// Macros of analysis areas.
inline constexpr char kMacro[] = "宏";
// Reads "circular reference:" and ends in a colon, so whatever names the cycle comes after it.
inline constexpr char kMacroCycle[] = "出现循环引用:";

// Default names and captions.
inline constexpr char kListDefaultName[] = "清单列表";
inline constexpr char kHoriListTitle[] = "横向列表";
// kPeriodFrom and kPeriodTo mean "from" and "to" and stand before the first and the last period of
// a span.
inline constexpr char kPeriodFrom[] = "从";
inline constexpr char kPeriodTo[] = "到";

// Validity checks of list objects and areas.
inline constexpr char kListHeader1[] = "在清单查询表";
inline constexpr char kListHeader2[] = "中发现以下错误:\r\n";
// Asks the user to go back to the design system and define the indicators again.
inline constexpr char kListRedefine[] = "请回到设计系统重新定义指标";
// Same text as kPivotNoIndicators, so changing one leaves the other as it was.
inline constexpr char kZbsAllEmpty[] = "指标不能全为空!";
inline constexpr char kHoriHeader1[] = "在横向列表:";
// kAreaName1, kAreaName2 and kAreaName3 surround a report name and a cell name: "in report … cell
// … the analysis area holding it has these errors:".
inline constexpr char kAreaName1[] = "在报表";
inline constexpr char kAreaName2[] = "表元";
inline constexpr char kAreaName3[] = "所在的分析区中发现以下错误:";
// kRowAxis, kColAxis and kCondition are the words "row", "column" and "condition", naming the part
// of an area that is at fault.
inline constexpr char kRowAxis[] = "行";
inline constexpr char kColAxis[] = "列";
inline constexpr char kCondition[] = "条件";
inline constexpr char kIllegal[] = "非法";
inline constexpr char kAreaZbsEmpty[] = "指标全为空!";
inline constexpr char kAreaZb[] = "指标";
// Begins with the same text as kNameIllegal and then adds "indicator".
inline constexpr char kAreaZbIllegal[] = "非法!指标";
inline constexpr char kAreaZbCondition[] = "指标条件:";
// kRuleSamePlanar and kRuleDataReport state the two rules for area indicators: numeric cells of
// one variable-length table, or numeric cells of data reports and total cells of variable-length
// tables.
inline constexpr char kRuleSamePlanar[] = "只能为同一变长表的数值表元!";
inline constexpr char kRuleDataReport[] = "只能来自数据报表数值表元、变长表合计表元!";
inline constexpr char kReport[] = "报表";
// Means "'s analysis-area indicator" and so follows a name, for example one given after kReport.
inline constexpr char kAreaZbCaption[] = "的分析区指标";

// Period selections.
inline constexpr char kBbqCurrent[] = "当前报表期";
inline constexpr char kBbqAll[] = "所有报表期";
inline constexpr char kBbqFixed[] = "指定报表期";
// Means "... and others" and ends a shortened list.
inline constexpr char kBbqMore[] = "...等";
// kBbqFromPre1, a count and kBbqFromPre2 read "from the last N periods until now".
inline constexpr char kBbqFromPre1[] = "从上";
inline constexpr char kBbqFromPre2[] = "期到如今";

// Named filters.
inline constexpr char kOldFiltersDamaged[] = "过滤条件文件已损坏";

// The filter manager and the filter editor.
inline constexpr char kFilterManagerCaption[] = "过滤条件管理器";
// Same text as kFilterCaption.
inline constexpr char kFilterEditorCaption[] = "过滤条件";
inline constexpr char kFilterNodeFormat1[] = "(所属报表:";  // name, this, report caption, "):", condition
inline constexpr char kFilterNodeFormat2[] = "):";
// kFilterXxbCaption and kFilterPlanarCaption are the two kinds of owning report: the task's basic
// table and a variable-length table.
inline constexpr char kFilterXxbCaption[] = "任务基本表";
inline constexpr char kFilterPlanarCaption[] = "变长表";
inline constexpr char kDefaultGroup[] = "默认分组";
// kFilterPickReport through kFilterReportBad are the editor's refusals: no valid report picked, an
// empty name, an empty formula, an invalid report.
inline constexpr char kFilterPickReport[] = "请先选择合法所属报表!";
inline constexpr char kFilterNameEmpty[] = "过滤条件名称不能为空!";
inline constexpr char kFilterExpEmpty[] = "过滤条件公式不能为空!";
inline constexpr char kFilterReportBad[] = "过滤条件所属报表不合法!";
inline constexpr char kFilterNameDup1[] = "过滤条件名重复:";  // the name, then "!"
inline constexpr char kFilterDeleteAsk[] = "您确定删除选择的过滤条件吗?";
inline constexpr char kFilterClearAsk[] = "您确定清空所有的过滤条件吗?";
inline constexpr char kFilterReplace1[] = "你确定将过滤条件:\r\n";  // old caption, this, new caption
// Begins and ends with CR LF, so "replace with:" stands on its own line between the old caption
// and the new one.
inline constexpr char kFilterReplace2[] = "\r\n替换成:\r\n";
inline constexpr char kFilterReplaceCaption[] = "你确定吗?";
// Label of the choice that stops asking and overwrites every remaining filter.
inline constexpr char kFilterReplaceAll[] = "不在询问，覆盖所有";
inline constexpr char kFilterFileType[] = "txt(文本文件)";
inline constexpr char kFilterSaveFailed[] = "过滤条件保存失败:";  // the reason follows
inline constexpr char kQueryConditionCaption[] = "查询条件";
inline constexpr char kOk[] = "确定";
inline constexpr char kCancel[] = "取消";

// Analysis plans and the analysis-range editor.
inline constexpr char kPlansCaption[] = "分析模板";
inline constexpr char kPlanInputCaption[] = "分析方案";
inline constexpr char kPlanInputPrompt[] = "分析方案名称";
inline constexpr char kPlanExists[] = "已存在!";  // after the name in double quotes
// kPlanDeleteAsk1 and kPlanDeleteAsk2 frame the plan name as "sure to delete … ?". They have the
// same texts as kTempzbDeleteAsk1 and kTempzbDeleteAsk2.
inline constexpr char kPlanDeleteAsk1[] = "确定要删除";
inline constexpr char kPlanDeleteAsk2[] = "吗?";
inline constexpr char kRangeEditorCaption[] = "分析范围设定";
// The start period may not come after the end period.
inline constexpr char kPeriodFromAfterTo[] = "起始报表期不能超过截止报表期!";
inline constexpr char kPlanSavePrompt[] = "分析模板名称";
// Unlike kPlanExists, this also asks for a new name.
inline constexpr char kPlanSaveExists[] = "已存在,请重新命名!";
// Ends in a colon; the plan name follows.
inline constexpr char kPlanUseAsk[] = "确定要引用方案:";
inline constexpr char kApplyDone[] = "完成";
inline constexpr char kApplyOtherCaption[] = "分析范围设置";

// Option texts whose counts promise more entries than they hold.
inline constexpr char kOptionCountDamaged[] = "分析设置已损坏";

// Indicator checks.
inline constexpr char kNameIllegal[] = "非法!";
inline constexpr char kZbCaption[] = "指标:";
// Ends in a comma, so a reason such as kRuleListPlanar or kRuleListUnits can follow it.
inline constexpr char kZbIllegal[] = "非法,";
// The two rules for list indicators: all from one variable-length table's data cells or formulas,
// or from basic-table data cells, variable-length total cells and formulas.
inline constexpr char kRuleListPlanar[] = "指标只能来自同一变长表的数据表元,公式,不能含有其他报表表元!";
inline constexpr char kRuleListUnits[] = "指标只能来自基本表的数据表元,变长表合计表元,公式!";

// The filter calculation.
inline constexpr char kFilterCaption[] = "过滤条件";
// Ends in CR LF, so the reason starts on the next line.
inline constexpr char kFilterIllegal[] = "过滤条件不合法\r\n";
// Ends in a colon; the unit codes in the cycle follow it.
inline constexpr char kUnitCycle[] = "上级单位代码出现循环引用:";

// Dynamic analyses.
inline constexpr char kNoEditProc[] = "not implement EditDynamicRpt of ";
inline constexpr char kNoCreateProc[] = "not implement Createdynamicrpt of ";
inline constexpr char kCompareTitle[] = "比较分析";
inline constexpr char kOlapTitle[] = "多维分析";
// Same text as kAreaZb; used as the default caption of the indicator axis.
inline constexpr char kZbAxisDefault[] = "指标";
// Ends in a colon, so the reason or the file follows it.
inline constexpr char kDefinitionDamaged[] = "分析定义文件已损坏:";

// List-analysis values.
inline constexpr char kPercentNeedsTwo[] = "百分比请调用AddValue(v1,v2)";

// List-analysis calculation. The fixed key of the records of analysis reports.
inline constexpr char kListBbq[] = "1900----";
inline constexpr char kListUserid[] = "Addition";
// Same text as the third key part with which the pivot's write-back seeks and appends records.
inline constexpr char kListBtype[] = "0";
// Same text as kOrderCaption.
inline constexpr char kSeqCaption[] = "序号";
// kPercentZb1 and kPercentZb2 frame the indicator: "percent indicator: … incorrect!".
inline constexpr char kPercentZb1[] = "百分比指标:";
inline constexpr char kPercentZb2[] = "不正确!";
// The CR LF breaks put each allowed form on its own line: a quotient, or the quotient times 100.
inline constexpr char kPercentPattern[] =
    "求百分比的指标不符合要求，允许的模式为：\r\nExp1 / Exp2\r\nExp1 / Exp2 * 100";
inline constexpr char kNoListObject[] = "不是清单列表";

// Grouped lists.
inline constexpr char kGroupTotal[] = "合计";
inline constexpr char kGroupOther[] = "其他";
inline constexpr char kGroupSubtotal[] = "小计";
inline constexpr char kRowIndexCaption[] = "行次";
// kNoMainGroupCell through kSubGroupIllegal report faults of the main and the secondary group
// basis and of the range definitions.
inline constexpr char kNoMainGroupCell[] = "找不到主分组依据表元";
inline constexpr char kMainGroupCaption[] = "主分组依据";
inline constexpr char kMainGroupIllegal[] = "主分组依据公式不合法";
inline constexpr char kRangeCountsDiffer[] = "分段定义的段数不相符合!";
inline constexpr char kDisplayTextCaption[] = "显示文字";
inline constexpr char kSubGroupCaption[] = "次分组依据";
inline constexpr char kSubGroupIllegal[] = "次分组依据公式不合法";

// Analysis-area calculation.
inline constexpr char kAreaFormulaCaption[] = "分析区公式";
// kAreaFormula1 and kAreaFormula2 frame a formula: "analysis-area formula … is not legal!".
// kAreaFormula1 has the same text as kAreaFormulaCaption.
inline constexpr char kAreaFormula1[] = "分析区公式";
inline constexpr char kAreaFormula2[] = "不合法!";
// Says that the calculation failed and that the failing records were not counted.
inline constexpr char kAreaEvalFailed[] = "计算出错,出错的记录未计入!";

// Sort areas of fixed analysis sheets.
inline constexpr char kSortKeyColIllegal[] = "排序关键字列号非法";
inline constexpr char kSortKeyRowIllegal[] = "排序关键字行号非法";
inline constexpr char kSortAreaIllegal[] = "排序区域不合法!";
// kSortFailed1 and kSortFailed2 frame a report name: "while sorting report … these errors
// occurred:".
inline constexpr char kSortFailed1[] = "在对报表";
inline constexpr char kSortFailed2[] = "排序时出现以下错误:";
// kSortWordCol through kSortKeysSame are pieces of sort-key messages. For example, kSortBothKeys
// followed by kSortKeysSame reads "main and second key cannot be the same!".
inline constexpr char kSortWordCol[] = "列号";
inline constexpr char kSortWordRow[] = "行号";
inline constexpr char kSortMainKey[] = "主关键字";
inline constexpr char kSortSecondKey[] = "次关键字";
inline constexpr char kSortBothKeys[] = "主、次关键字";
inline constexpr char kSortKeyIllegal[] = "不合法！";
inline constexpr char kSortKeysSame[] = "不能相同！";
inline constexpr char kSortDeleteAsk[] = "你确定要删除此排序区域吗?";

// Query lists built by the query-list factories and their wizard.
inline constexpr char kTotalCaption[] = "合 计";
inline constexpr char kOrderCaption[] = "序号";
// Caption used for the group column when no other caption is at hand; it means "enterprise".
inline constexpr char kGroupColumnFallback[] = "企业";

// Temporary indicator tables.
inline constexpr char kTempzbNotATable[] = "不是合法的临时指标表!";
inline constexpr char kTempzbFolderEmpty[] = "导出路径不能为空!";
inline constexpr char kTempzbFolderMissing1[] = "导出路径：";
inline constexpr char kTempzbFolderMissing2[] = "不存在!";
// Reads "the first n digits of the unit code must be > 0 and less than", so the upper bound
// follows it.
inline constexpr char kTempzbPrefixBad[] = "单位代码前n位必须>0小于";
// Ends in CR LF, so the reason follows on the next line.
inline constexpr char kTempzbImportFailed[] = "导入数据失败！\r\n";
inline constexpr char kTempzbBadStructure[] = "文件结构不合法！";
inline constexpr char kTempzbExportCaption[] = "导出文本设置";
inline constexpr char kTempzbExportFolder[] = "导出路径";
inline constexpr char kTempzbExportFolderPick[] = "导出文本的存放位置";
// Means "(empty)" and stands for no column being chosen.
inline constexpr char kTempzbNoColumn[] = "(空)";
// kTempzbPrefixLabel and kTempzbColumnLabel read "first … digits of the unit code, plus" and "as
// the key". The full-width spaces keep a gap inside the first label.
inline constexpr char kTempzbPrefixLabel[] = "单位代码前 　　　　位，加上";
inline constexpr char kTempzbColumnLabel[] = "作为关键字";
inline constexpr char kTempzbExportButton[] = "导出";
// kTempzbToolCaption through kTempzbExit caption the tool window and its buttons: import, export,
// write back, rename, delete, exit.
inline constexpr char kTempzbToolCaption[] = "指标调整工具";
inline constexpr char kTempzbImportText[] = "导入文本";
inline constexpr char kTempzbExportText[] = "导出文本";
inline constexpr char kTempzbWriteBack[] = "回写基本表";
inline constexpr char kTempzbRename[] = "重命名";
inline constexpr char kTempzbDelete[] = "删除";
inline constexpr char kTempzbExit[] = "退出";
inline constexpr char kTempzbTextFiles[] = "文本文件";
inline constexpr char kTempzbImported[] = "导入成功!";
inline constexpr char kTempzbWrittenBack[] = "回写成功!";
inline constexpr char kTempzbRenameCaption[] = "重命名:";
inline constexpr char kTempzbRenameLabel[] = "名称:";
// Ends in a colon; the new name follows.
inline constexpr char kTempzbRenamed[] = "已命名为:";
inline constexpr char kTempzbDeleteAsk1[] = "确定要删除";
inline constexpr char kTempzbDeleteAsk2[] = "吗?";
inline constexpr char kTempzbChooserCaption[] = "临时指标表";
inline constexpr char kTempzbNewName[] = "新建临时指标表";
inline constexpr char kTempzbChooserEmpty[] = "名称不能为空";
inline constexpr char kTempzbPreviewCaption[] = "预览:";
inline constexpr char kTempzbNoTask[] = "no task is open for the temporary indicator tables";
// Ends in an underscore, so what is appended to it follows directly.
inline constexpr char kTempzbReportBase[] = "tempzb_";
// Same text as kPlanExists. kTempzbNameEmpty adds "!" to the text of kTempzbChooserEmpty.
inline constexpr char kTempzbExists[] = "已存在!";
inline constexpr char kTempzbNameEmpty[] = "名称不能为空!";
inline constexpr char kTempzbNameTaken[] = "已经存在!";

// Indicator search.
inline constexpr char kSearchZbName[] = ":指标名称:";
// kSearchNotFound1 and kSearchNotFound2 put the searched text in double quotes: cannot find "…".
inline constexpr char kSearchNotFound1[] = "找不到\"";
inline constexpr char kSearchNotFound2[] = "\"";
inline constexpr char kSearchTextMissing[] = "必须要指定查找文字!";
inline constexpr char kSearchCaption[] = "指标搜索";
inline constexpr char kSearchTextLabel[] = "查找文字:";
// Check boxes: match whole words, match case, search basic tables, search analysis tables.
inline constexpr char kSearchWholeWordBox[] = "全字匹配";
inline constexpr char kSearchMatchCaseBox[] = "区分大小写";
inline constexpr char kSearchBasicBox[] = "查找基本表";
inline constexpr char kSearchAnalysisBox[] = "查找分析表";
inline constexpr char kSearchStart[] = "开始";
inline constexpr char kSearchLocate[] = "定位";
inline constexpr char kSearchClear[] = "清除查询结果";
inline constexpr char kSearchStopAsk[] = "确定要停止搜索吗?";
inline constexpr char kSearchResultCaption[] = "指标查询结果";
inline constexpr char kSearchWaitCaption[] = "查找...";
inline constexpr char kSearchWaitText[] = "文字:";
inline constexpr char kSearchWaitPlace[] = "查找:";
// kSearchWaitFound1, a count and kSearchWaitFound2 read "found: N items".
inline constexpr char kSearchWaitFound1[] = "找到:";
inline constexpr char kSearchWaitFound2[] = "个";

// The query-list wizard and its group-definition dialog.
inline constexpr char kSortZbIllegal[] = "非法排序指标:";
inline constexpr char kGroupBasisRequired[] = "必须要指定分组依据!";
inline constexpr char kGroupBasisTitle[] = "分组依据";
inline constexpr char kGroupBasisInvalid[] = "分组依据不合法!";
inline constexpr char kGroupCodeGroupRequired[] = "必须要指定代码组!";
// A group basis that uses a code group must be a character formula.
inline constexpr char kGroupCodeGroupNeedsText[] = "使用代码组的分组依据必须为字符型公式!";
// Numeric ranges need a numeric cell or a numeric formula as the group basis.
inline constexpr char kGroupRangesNeedNumber[] = "采用数值型分段的分组依据只能是数值型表元或公式!";
inline constexpr char kGroupRangesError[] = "检查数值型分段时发现以下错误:";
inline constexpr char kGroupRangeTextsError[] = "检查数值型分段的显示文字时发现以下错误:";
// Same kind of fault as kRangeCountsDiffer, but worded for the wizard.
inline constexpr char kGroupRangeCountsDiffer[] = "数值型分段和显示分段的段数不等!";
// Lists the allowed types of a custom group basis: numeric, character, logical or date.
inline constexpr char kGroupCustomBadType[] = "分组依据只能是数值型、字符型、逻辑型、日期型表元或公式!";
inline constexpr char kGroupRangesName[] = "分段";
inline constexpr char kGroupCustomName[] = "分组";

// Rewriting formulas after rows or columns were inserted or deleted.
inline constexpr char kAdjustFormulaCaption[] = "调整公式";
inline constexpr char kAdjustedFormulaCaption[] = "调整后公式:";  // followed by the new formula

// Query by example.
inline constexpr char kQbeConditionCaption[] = "示例查询条件";
// A query-by-example condition must be a logical expression.
inline constexpr char kQbeConditionNotLogical[] = "示例查询条件必须为逻辑型表达式!";
inline constexpr char kQbeBarCaption[] = "示例查询设置";
inline constexpr char kQbeConditionLabel[] = "条件表达式：";
inline constexpr char kQbeConditionHint[] = "查询条件用来和表元中的\"示例\"结合作用产生数据";
inline constexpr char kQbeDefineCondition[] = "定义查询条件";
inline constexpr char kQbeInsertFilter[] = "插入过滤条件";
inline constexpr char kQbeAnd[] = "与";
// The hints explain that "and" and "or" join the condition with the cells' examples.
inline constexpr char kQbeAndHint[] = "\"与\"表示条件表达式和表元中的\"示例\"为\"并且\"的逻辑关系";
inline constexpr char kQbeOr[] = "或";
inline constexpr char kQbeOrHint[] = "\"或\"表示条件表达式和表元中的\"示例\"为\"或者\"的逻辑关系";
inline constexpr char kQbeIncludeSummary[] = "包含汇总表";
// Tick it so that query by example also covers summary reports.
inline constexpr char kQbeIncludeSummaryHint[] = "打√则执行实例查询时包括汇总报表";
inline constexpr char kQbeExecute[] = "执行查询";
inline constexpr char kQbeLeave[] = "退出查询状态";
// ZbPivot raises this text when the task has no information report.
inline constexpr char kQbeNoInformationReport[] = "imposiable!";
inline constexpr char kQbeConfirmCaption[] = "是否开始查询?";
// Seven column headers of the confirmation list: number, execute?, indicator, detailed name,
// formula, AND, OR.
inline constexpr const char* kQbeConfirmColumns[] = {"序号", "是否执行", "指标", "详细名称",
                                                     "公式", "AND",      "OR"};
inline constexpr char kQbeConfirmSummary[] = "包含汇总户";
// Tells the user that double-clicking a row's execute, AND or OR cell changes its state.
inline constexpr char kQbeConfirmNote[] = "双击每行的\"是否执行\"和\"AND\"以及\"OR\"格子可以改变该列的状态";
inline constexpr char kQbeConfirmStart[] = "开始";
inline constexpr char kQbeConfirmCancel[] = "取消";

// The indicator pivot and the write-backs into the basic tables.
inline constexpr char kPivotCaption[] = "指标透视工具";
// Indicator text of the unit-code column. The pivot puts it first when the caller leaves it out,
// and WriteBackTarget refuses it in its upper-case form.
inline constexpr char kPivotCodeZb[] = "ID()";
inline constexpr char kPivotCodeCaption[] = "单位代码";
// Indicator text of the unit-name column, placed after the code column. WriteBackTarget refuses
// "NAME()", so names are never written back.
inline constexpr char kPivotNameZb[] = "Name()";
inline constexpr char kPivotNameCaption[] = "单位名称";
// The key columns' calculation formula: a recalculation keeps the values the list put there.
inline constexpr char kPivotSelfFormula[] = "self()";
// Asks whether modified data should be written back to the basic table.
inline constexpr char kPivotWriteBackAsk[] = "数据已修改，是否要回写基本表?";
inline constexpr char kPivotWriteBackAskCaption[] = "确认";
inline constexpr char kPivotWrittenBack[] = "回写完成!";
// Same text as kZbsAllEmpty.
inline constexpr char kPivotNoIndicators[] = "指标不能全为空!";
// kWriteBackProgress1 and kWriteBackProgress2 frame a table name: "writing the data of table …
// back into the basic tables...".
inline constexpr char kWriteBackProgress1[] = "正在将";
inline constexpr char kWriteBackProgress2[] = "表的数据写回到基本表中...";
// The import and export progress texts frame a name in the same way.
inline constexpr char kImportTextProgress1[] = "正在导入";
inline constexpr char kImportTextProgress2[] = "的数据...";
inline constexpr char kImportFromReport2[] = "表的数据...";
inline constexpr char kExportTextProgress1[] = "正在导出";
inline constexpr char kExportTextProgress2[] = "表的数据到文本...";

}  // namespace qs::analysis::texts
