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
