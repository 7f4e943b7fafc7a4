// Messages of the table engine. Each is followed by the file name or the detail it concerns.
#pragma once

namespace qs::xbase {

inline constexpr const char* kErrTextOpen = "can not open file :";
inline constexpr const char* kErrTextCreate = "can not create file :";
inline constexpr const char* kErrTextRead = "can not read file :";
inline constexpr const char* kErrTextWrite = "can not write file :";
inline constexpr const char* kErrTextLock = "can not lock file :";
inline constexpr const char* kErrTextReadOnly = "table is open read-only :";
inline constexpr const char* kErrTextNoRecord = "no current record :";
inline constexpr const char* kErrTextNotTable = "not a table or damaged header :";
inline constexpr const char* kErrTextTruncated = "table is shorter than its header says :";
inline constexpr const char* kErrTextMemoMissing = "memo file missing :";
inline constexpr const char* kErrTextMemoDamaged = "damaged memo file :";
inline constexpr const char* kErrTextMemoPointer = "memo reference past the end of the memo file :";
inline constexpr const char* kErrTextFieldName = "invalid field name :";
inline constexpr const char* kErrTextFieldType = "unknown field type :";
inline constexpr const char* kErrTextFieldWidth = "invalid field width :";
inline constexpr const char* kErrTextTooWide = "value does not fit the field :";
inline constexpr const char* kErrTextNotNumber = "not a number :";
inline constexpr const char* kErrTextNotDate = "not a date/time :";
inline constexpr const char* kErrTextExpr = "invalid expression :";
inline constexpr const char* kErrTextExprType = "type mismatch in expression :";

}  // namespace qs::xbase

namespace qs::xbase {

// Index files and locks.
inline constexpr const char* kErrTextIndexDamaged = "Index file is damaged: ";
inline constexpr const char* kErrTextIndexFull = "Index file is full: ";
inline constexpr const char* kErrTextIndexRepairLater =
    "; close the table everywhere else (or open it for writing) so that its index can be rebuilt";
inline constexpr const char* kAskIndexRepair = "\nRebuild the index from the table now?";
inline constexpr const char* kNoticeIndexRebuilt =
    "Index file was damaged and has been rebuilt from the table: ";
inline constexpr const char* kErrTextIndexChanged = "Index file changed under unsaved changes: ";
inline constexpr const char* kErrTextTagDef = "invalid tag definition : ";
inline constexpr const char* kErrTextKeyFit = "index key does not fit a page : ";
inline constexpr const char* kErrTextLockRequired = "Lock Required.";
// A pending record change that the index layer refused (a duplicate unique key, a lock it could not take)
// where the caller cannot be handed the code: raised rather than dropped.
inline constexpr const char* kErrTextWriteRefused = "record write refused : ";
inline constexpr const char* kErrTextExclusive = "table is in use by another program : ";

}  // namespace qs::xbase
