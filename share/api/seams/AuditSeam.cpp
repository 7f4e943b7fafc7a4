/*
 * Audit seam used without the audit subsystem; Absent() returns one shared static instance. It
 * makes no audit-note report and no audit-detail table, returning empty TOwned values. Change-log
 * rows still go straight to the task's own update-log table.
 */
#include "share/api/seams/AuditSeam.h"

#include "share/api/task/ChangeLog.h"
#include "share/api/task/Task.h"

namespace qs::api {

IAuditSeam& IAuditSeam::Absent()
{
    static TAbsentAuditSeam absent;
    return absent;
}

TOwned<TReport> TAbsentAuditSeam::MakeAuditNote(TTask& /*task*/) { return NoOwned<TReport>(); }

TOwned<TAuditDetail> TAbsentAuditSeam::MakeAuditDetail(TTask& /*task*/, TReport& /*report*/)
{
    return NoOwned<TAuditDetail>();
}

void TAbsentAuditSeam::WriteChangeLogRow(TTask& task, const TChangeLogRow& row)
{
    task.GetUpdateLogTable().WriteRow(row);
}

}  // namespace qs::api
