// The texts of the summary along the unit tree that reach the user.
#pragma once

namespace qs::audit::texts {

// The unit's code and name of the record met twice.
inline constexpr const char* kUnitCycle = "报表户上下级关系循环%s(%s)!";
inline constexpr const char* kSumming = "正在汇总...";
// The caption of a lower unit's total row copied into a summary unit's list.
inline constexpr const char* kSubtotalCaption = "小计";

// The selective summary: a filter condition that is no logical expression on the information report (the
// condition follows), and a dataset whose table could not be made (its name follows).
inline constexpr const char* kBadCondition = "过滤条件不是有效的逻辑表达式：";
inline constexpr const char* kDatasetNotWritten = "不能写入数据集：";

// "选择汇总", the options of a selective summary.
inline constexpr const char* kSelectiveCaption = "选择汇总";
inline constexpr const char* kSelectiveSelectedCaption = "汇总选择的报表户";
// The caption while a range of units is summed: the prefix, the quoted unit name, the suffix.
inline constexpr const char* kSelectiveBelowCaption = "选择汇总--";
inline constexpr const char* kSelectiveBelowSuffix = "以下的报表户";
inline constexpr const char* kSelectiveOptionsPage = "选项";
inline constexpr const char* kSelectiveReportsPage = "报表";
inline constexpr const char* kSelectiveUnitName = "汇总后单位名称：";
inline constexpr const char* kSelectiveCondition = "过滤条件：";
inline constexpr const char* kSelectiveConditionCaption = "过滤条件";
inline constexpr const char* kSelectiveOnlySelected = "只作用于选择的报表户";
inline constexpr const char* kSelectivePeriods = "选择报表期";
inline constexpr const char* kSelectiveFirstPeriod = "起始报表期：";
inline constexpr const char* kSelectiveLastPeriod = "终止报表期：";
inline constexpr const char* kSelectiveReportsLabel = "选择需要汇总的报表：";
inline constexpr const char* kSelectiveAll = "全选";
inline constexpr const char* kSelectiveNone = "全不选";
inline constexpr const char* kSelectiveHint = "提示";
inline constexpr const char* kSelectivePeriodOrder = "起始报表期不能大于终止报表期！";
inline constexpr const char* kSelectiveNoReport = "请先选择需要汇总的报表！";

// "保存选择汇总结果".
inline constexpr const char* kSaveSelectiveCaption = "保存选择汇总结果";
inline constexpr const char* kSaveSelectiveCode = "单位代码：";
inline constexpr const char* kSaveSelectiveName = "单位名称：";
inline constexpr const char* kSaveSelectiveNoCode = "用户代码必须填写！";
inline constexpr const char* kSaveSelectiveNoName = "用户名称必须填写！";

// "选择报表期", the periods of a multi-period summary.
inline constexpr const char* kPeriodsCaption = "选择报表期";
inline constexpr const char* kPeriodsStart = "开始";
inline constexpr const char* kPeriodsNone = "至少选择一个报表期";

// The summary confirmation.
inline constexpr const char* kNoticeCaption = "汇总确认";
inline constexpr const char* kNoticeHintLabel = "提示：";
inline constexpr const char* kNoticeHint = "填写完信息(封面)表后执行保存，系统自动开始汇总。";
inline constexpr const char* kNoticeRecursive = "重新汇总所有下级单位";
inline constexpr const char* kNoticeOk = "确定";
inline constexpr const char* kNoticeCancel = "取消";
// A question on a summary unit that already has its summary record contains this word.
inline constexpr const char* kNoticeRepeatWord = "重新";

}  // namespace qs::audit::texts
