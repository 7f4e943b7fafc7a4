// The texts of the rounding balance that reach the user.
#pragma once

namespace qs::audit::balance::texts {

// Three pieces of one message, used in order: a name goes between Pre and Mid, and a count of
// calculation and audit formulas goes between Mid and Post.
inline constexpr const char* kBalancingPre = "正在舍位平衡";
inline constexpr const char* kBalancingMid = "的数据（计算和审核公式共";
inline constexpr const char* kBalancingPost = "条）...";
inline constexpr const char* kBalancingAll = "正在对所有报表户进行舍位平衡...";
inline constexpr const char* kMagnitudeRunning = "正在对所选报表户进行数量级调整...";

}  // namespace qs::audit::balance::texts

namespace qs::audit::balance::texts {

inline constexpr const char* kBalanceDataId = "{17F40FBC-2BFE-462E-B8DA-133D6D542DC7}";
inline constexpr const char* kStringTooLong = "string too long!";
inline constexpr const char* kBalanceFolder = "aBalaceData";  // the folder's name as stored tasks have it
// Follows a report's name, asking whether to load saved balance data whose structure differs from
// the report's.
inline constexpr const char* kStructureMismatch = "的数据结构与保存的舍位平衡数据不符,是否继续装入?";
inline constexpr const char* kConfirmCaption = "请确定";
inline constexpr const char* kDontAskAgain = "以后不再询问";
inline constexpr const char* kLoadButton = "装入";
inline constexpr const char* kBalanceAnewButton = "重新舍位";
// Followed by the text that cannot serve as a file name.
inline constexpr const char* kBadFileNamePre = "不能用作文件名：";
inline constexpr const char* kPreparingListPre = "正在处理变长表";
inline constexpr const char* kRestoringLists = "正在还原成舍位平衡前的数据集...";
inline constexpr const char* kWriteBackFailed = "写入失败：";

}  // namespace qs::audit::balance::texts
