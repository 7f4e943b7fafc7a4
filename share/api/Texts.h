// Texts of the report model that reach the user, kept together so that they can be checked in one place.
#pragma once

namespace qs::api::texts {

// Code dictionary.
inline constexpr char kCodeGroupNotFound[] = "没有找到代码组:";

// Typed field access (storage failures are English).
inline constexpr char kLockRequired[] = "Lock Required.";
inline constexpr char kInvalidFieldName[] = "invalid field name!";
inline constexpr char kTypeMismatch[] = "Type Mismatch: ";
inline constexpr char kNotDateField[] = " is not a date or date/time field.";
inline constexpr char kNotNumber[] = " is not a number: ";

// Task registry.
inline constexpr char kTaskVersionExists[] = "已经存在该版本任务:";

// Related tasks.
inline constexpr char kRelTaskFieldEmpty[] = "任何项目不能为空！";
inline constexpr char kRelTaskAliasExists[] = "该任务别名已存在！";
inline constexpr char kRelTaskExists[] = "该任务或该任务的派生任务已在关联任务列表中！";

// Report data tables (the table component and ITable).
inline constexpr char kBadFieldPrefix[] = "严重数据库错误(非法字段:";
inline constexpr char kBadFieldSuffix[] = ")!";
inline constexpr char kAppendStartFailed[] = "AppendStart failed.";
inline constexpr char kUniqueKeyViolation[] = "Unique key violation.";
inline constexpr char kAppendFailed[] = "Append failed: ";
inline constexpr char kTagNotFoundPrefix[] = "The Index Tag ";
inline constexpr char kTagNotFoundSuffix[] = " was not found.";
inline constexpr char kTableNotOpen[] = "table is not open: ";

// Model base classes.
inline constexpr char kAnalyseOwnerNil[] = "my father is nil!";

// Reports.
inline constexpr char kNotAssigned[] = " havn't  assigned!";

}  // namespace qs::api::texts
