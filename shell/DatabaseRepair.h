// The database repair: the data tables of a task rebuilt from the raw bytes of their files, without the
// table engine reading the old ones (their header or index may be what the engine refuses).
//
// Each table is rebuilt beside itself ("x.repair.dbf") and committed by a rename (xbase::Table's rebuild
// stages); a copy of the old files is made in the backup folder first. A cancel, a failure or a kill before
// the commit leaves the old files as they were.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qs::xbase {
class Table;
}
namespace qs::lib {
class IProgress;
}
namespace qs::api {
class TTask;
}

namespace qs::shell {

inline constexpr const char* kRepairIntro =
    "数据库整理将尽可能的恢复被破坏的数据，也可以将零散分散的数据整理集中从而提高数据库的操作速度，"
    "但是请务必在整理之前备份任务。";
inline constexpr const char* kRepairNoTask = "指定的任务不是活动任务或者不存在该任务，不能进行整理！";
inline constexpr const char* kRepairTaskOpen = "想要整理的任务已打开！\r\n是否需要关闭任务并继续整理？";
inline constexpr const char* kRepairBadTask = "您选择的任务不合法或者不存在！";
inline constexpr const char* kRepairAskBackup = "整理之前您需要备份任务吗？";
inline constexpr const char* kRepairOldVersion =
    "要整理的数据库版本旧,必须将所有的报表都整理,以转换成新格式!是否选择所有报表并继续?";
inline constexpr const char* kRepairNoneChosen = "请至少选择一个报表！";
inline constexpr const char* kRepairDone = "整理完毕！";
inline constexpr const char* kRepairCloseHint = "点击“关闭”按钮退出";
inline constexpr const char* kRepairAskQuit = "正在整理数据库，确实要退出吗？";
inline constexpr const char* kRepairUnitList = "报表户列表";
inline constexpr const char* kRepairMainDataset = "主数据集";

// Called after each copied record, the target table standing on it.
using TRecordRepair = std::function<void(xbase::Table&)>;

struct TRawCopyResult {
    std::int64_t appended = 0;
    std::int64_t dropped = 0;   // deleted, end-mark or refused records
    std::int64_t badMemos = 0;  // memo references that could not be read (copied as empty)
    bool cancelled = false;
};

// Appends the records of the raw table file oldDbf to target, reading them in target's layout: the header
// is target's header length, each record target's record width with its fields and null flags where
// target has them; memos come from oldDbf's memo file. Every length and memo block is checked against the
// files: an incomplete last record is dropped, a memo that cannot be read is copied empty. A record whose
// first byte is "*" (deleted) or 26 (end mark) is not copied. progress (may be null) gets the range of the
// record bytes, the bytes read, and is asked for a cancel between records.
TRawCopyResult CopyRawRecords(const std::string& oldDbf, xbase::Table& target, lib::IProgress* progress,
                              const TRecordRepair& repair);

// The record repair of report and change-log tables: in a task of numbered periods every "-" of BBQ
// becomes "0"; then the key fields lose their characters below code 32.
void RepairKeyFields(xbase::Table& table, bool numberedPeriods);

// Makes the empty table a rebuild copies into: creates it at the path given and hands it out open;
// Close closes it (writing everything).
class ITableMaker {
public:
    virtual ~ITableMaker() = default;
    virtual xbase::Table& CreateAt(const std::string& path) = 0;
    virtual void Close() = 0;
};

enum class TRebuildOutcome { Created, Rebuilt, Cancelled };

struct TRebuildRequest {
    std::string table;       // the table's file
    std::string backupFile;  // where the copy of the old table goes (its memo file and index beside it)
    bool numberedPeriods = false;
    bool repairKeys = true;  // RepairKeyFields after each record
};

// Rebuilds one table (a missing one is only created). Lines for the state line and the log go to the
// progress. Raises "不能移动文件：" ... when the backup copy cannot be made, and "无法删除:" + the table +
// "可能其他程序正在使用!" before anything is done when another handle has the table open (it is held for
// this program alone until the rebuilt files are in place).
TRebuildOutcome RebuildTable(const TRebuildRequest& request, ITableMaker& maker, lib::IProgress* progress);

// The files of a table found on disk whatever their case: the table, then its memo file and index when they
// exist.
std::vector<std::string> TableFiles(const std::string& table);

// One table of the selection: a report's table in a dataset, or the unit list.
struct TRepairItem {
    std::string dataset;  // folder name under "data\"; empty for the unit list
    std::string report;   // the report's name; "userlist.dbf" for the unit list
    std::string caption;
    bool checked = true;
};

// The selection of a loaded task: per dataset folder (not those beginning with "~", "main" first) each
// basic or variable-length report, then the unit list when "userlist\userlist.dbf" exists.
std::vector<TRepairItem> RepairItems(api::TTask& task);

// Runs the repair of the checked items, then rebuilds the change log. progress bar 1 counts the tables.
// Answers false when cancelled.
bool RunDatabaseRepair(api::TTask& task, const std::vector<TRepairItem>& items, lib::IProgress* progress);

}  // namespace qs::shell
