// Texts of the user-interaction port, as the system shows them.
#pragma once

namespace qs::ui {

inline constexpr const char* kCaptionInfo = "提示";
inline constexpr const char* kCaptionConfirm = "确认";
inline constexpr const char* kCaptionError = "错误";

}  // namespace qs::ui
