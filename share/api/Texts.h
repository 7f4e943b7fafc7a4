// Texts of the report model that reach the user, kept together so that they can be checked in one place.
#pragma once

namespace qs::api::texts {

// Code dictionary.
inline constexpr char kCodeGroupNotFound[] = "没有找到代码组:";

}  // namespace qs::api::texts
