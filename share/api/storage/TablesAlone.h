// Tables taken for this program alone before their files are deleted or replaced by a rename.
//
// On Linux a file can be deleted or renamed over while another handle has it open: that handle goes on
// writing into files nobody reads again, and every later save of the program behind it is lost without a
// word. Every handle of the table engine holds the open lock (a shared lock on one byte of the DBF, see
// platform/xbase/Lock.h), so a handle that gets the lock exclusively knows that no other handle, in this
// program or another, has the table open, and while it keeps it nobody can open it.
#pragma once

#include <string>
#include <vector>

#include "platform/xbase/PosixFile.h"

namespace qs::api {

// Takes the open lock of the table through a handle that has it open (shared, as every handle does)
// exclusively; raises "无法删除:" + the table file + "可能其他程序正在使用!" when another handle has it open.
// Going back to the shared lock is the caller's (closing the handle drops it).
void TakeTableAlone(xbase::PosixFile& dbf);

class TTablesAlone {
public:
    TTablesAlone() = default;
    TTablesAlone(const TTablesAlone&) = delete;
    TTablesAlone& operator=(const TTablesAlone&) = delete;

    // The table file (".dbf"), opened for this; a file that cannot be opened for writing is refused as one
    // in use. Raises as TakeTableAlone; what was taken before stays taken.
    void Take(const std::string& dbfFile);
    // Every table (".dbf" in any case) of the folder and of the folders below it, in name order.
    void TakeFolder(const std::string& folder);
    // Lets every table go.
    void Release() noexcept { m_files.clear(); }

private:
    std::vector<xbase::PosixFile> m_files;
};

}  // namespace qs::api
