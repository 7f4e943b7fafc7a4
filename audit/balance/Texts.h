// The texts of the rounding balance that reach the user.
#pragma once

namespace qs::audit::balance::texts {

inline constexpr const char* kBalancingPre = "正在舍位平衡";
inline constexpr const char* kBalancingMid = "的数据（计算和审核公式共";
inline constexpr const char* kBalancingPost = "条）...";
inline constexpr const char* kBalancingAll = "正在对所有报表户进行舍位平衡...";
inline constexpr const char* kMagnitudeRunning = "正在对所选报表户进行数量级调整...";

}  // namespace qs::audit::balance::texts
