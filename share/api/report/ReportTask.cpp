// The report's questions to its task, and the task operations kept with the report.
#include "share/api/report/Report.h"

#include "lib/AuditItem.h"
#include "lib/RtlText.h"
#include "lib/StrUtil.h"
#include "lib/Stream.h"
#include "platform/base/App.h"
#include "platform/base/Error.h"
#include "platform/base/Seam.h"
#include "platform/encoding/Gbk.h"
#include "platform/fs/Path.h"
#include "share/api/Texts.h"
#include "share/api/folder/TaskRegMgr.h"
#include "share/api/report/Cell.h"
#include "share/api/report/DataCell.h"
#include "share/api/report/RpfGroup.h"
#include "share/api/seams/AuditSeam.h"
#include "share/api/seams/PackageSeam.h"
#include "share/api/task/RelTaskList.h"
#include "share/api/task/Task.h"

#include <algorithm>
#include <filesystem>

namespace qs::api {

namespace {

// Both GetFileName (for the audit-note report) and EnsureAuditNote (to test that the file exists)
// use this one fixed path under the program folder, whichever task is open.
std::string AuditNoteFile() { return fs::Resolve(fs::ProgramDir(), "Auditnote\\AUDITNOTE_SYS.RPF"); }

}  // namespace

// True only when the report has a task and that task's own name test accepts this report's name.
bool TReport::IsXxb() const
{
    // An unnamed report is never the information report, also in a task that names none.
    return Task && !Name.empty() && Task->IsXxbName(Name);
}

// A report is adjusted only when it has a task and its NeedAdjust flag is set; which bit of the
// task's BalanceMode decides then depends on the report kind. For example, a basic report in a
// task whose BalanceMode holds only kBalanceCalcSheets gives false.
bool TReport::IsUnitAdjusted() const
{
    if (!Task || !NeedAdjust) return false;
    if (IsBasicKind()) return (Task->BalanceMode & kBalanceBasicReports) != 0;
    if (IsCalcSheetKind()) return (Task->BalanceMode & kBalanceCalcSheets) != 0;
    return false;
}

// Scans the rows from the top and returns the index of the first one that holds a main cell whose
// own main cell is a data cell, or -1 when no row does.
int TReport::FirstDataRow() const
{
    for (int r = 0; r < static_cast<int>(Cells.size()); ++r)
        for (const auto& cell : Cells[r])
            if (cell->IsMaincell() && cell->OwnMainCell && cell->OwnMainCell->IsDataCell()) return r;
    return -1;
}

// The digest object comes from the package seam and is reset first, so fields added by an earlier
// caller do not carry over. Its value depends on the order of the calls: the data cells in
// DataCells order, then the name, the type name and, for the information report only, the task's
// user-name cell. Date cells always count as width 12 and logical cells as width 8, whatever their
// Width holds, as in the report text's length field.
std::string TReport::GetStructureHash() const
{
    IReportStructureHash& hash = Seam<IPackageSeam>().ReportStructureHash();
    hash.Reset();
    for (const TDataCell* cell : DataCells) {
        if (!cell || !cell->MainCell) continue;
        const char type = cell->GetTypeChar();
        const int width = type == 'D' ? 12 : type == 'L' ? 8 : cell->Width;
        hash.AddField(cell->MainCell->GetName(), type, cell->Decimals, width);
    }
    hash.AddValue("ShortName", Name);
    hash.AddValue("ReportType", GetTypeName());
    if (IsXxb()) hash.AddValue("usernamecell", Task->UserNameCell);
    return hash.GetDigest();
}

// Example: a first data row of 3 with RowCount 5 gives true, and with RowCount 4 gives false; a
// report with no data row gives false.
bool TReport::HasRowsAfterDataRow() const
{
    const int row = FirstDataRow();
    return row >= 0 && row + 1 < RowCount;
}

// Null entries are skipped, and the first data cell whose database field name matches under
// enc::SameText is returned.
TDataCell* TReport::FindCellByFieldName(std::string_view fieldName) const
{
    for (TDataCell* cell : DataCells)
        if (cell && enc::SameText(cell->GetDbFieldName(), fieldName)) return cell;
    return nullptr;
}

// Stays -1 when DataCells is empty or holds only nulls.
std::int32_t TReport::GetMaxCellId() const
{
    std::int32_t max = -1;
    for (const TDataCell* cell : DataCells)
        if (cell) max = std::max(max, cell->id);
    return max;
}

// The summary-code cell name comes first, then the D2KeyCells entries, with ';' and ',' both taken
// as separators. Example: a code cell "K" and keys "A1; B2,,C3" give K, A1, B2, C3. Blank entries
// are dropped, but duplicates are kept.
std::vector<std::string> TReport::GetKeyCellNames() const
{
    std::vector<std::string> names;
    if (!lib::Trim(D2HZCodeCellName).empty()) names.push_back(lib::Trim(D2HZCodeCellName));
    std::string keys = D2KeyCells;
    std::replace(keys.begin(), keys.end(), ';', ',');
    for (const std::string& name : lib::SplitStr(keys, ","))
        if (!lib::Trim(name).empty()) names.push_back(lib::Trim(name));
    return names;
}

bool TReport::HasGroupDefCells() const
{
    return std::any_of(DataCells.begin(), DataCells.end(), [](const TDataCell* cell) {
        return cell && cell->Indicator && cell->Indicator->Kind() == lkGroupDefCell;
    });
}

// Without a task the name resolves against an empty folder, giving the relative path
// "_Reports\<Name>.RPF".
std::string TReport::GetFileName() const
{
    if (IsAuditNoteReport) return AuditNoteFile();
    return fs::Resolve(Task ? Task->Folder() : std::string(), "_Reports\\" + Name + ".RPF");
}

// Copies by writing the source to memory and reading it back, so the copy holds exactly what the
// stream format keeps. The position must be reset to 0 before loading, or the load would start at
// the end of what was written. For planar reports, the height of the first data row is then taken
// from the source's first data row, with both indexes checked against the row-height lists.
void TReport::CopyFrom(TReport& source)
{
    lib::TMemoryStream memory;
    source.SaveToStream(memory);
    memory.SetPosition(0);
    LoadFromStream(memory);
    if (IsPlanar()) {
        const int mine = FirstDataRow();
        const int theirs = source.FirstDataRow();
        if (mine >= 0 && theirs >= 0 && mine < static_cast<int>(RowHeights.size()) &&
            theirs < static_cast<int>(source.RowHeights.size()))
            RowHeights[mine] = source.RowHeights[theirs];
    }
}

// Analysis kinds are looked up in the task's analysis list and all other kinds in the report list.
// An empty pointer with a null deleter is returned when there is no task or the report is not in
// its list. The owner is moved out before the entry is erased, so erasing it does not destroy the
// report. A failed file removal is ignored through the error code.
std::unique_ptr<TReport, void (*)(TReport*)> TReport::RemoveFromTask(bool deleteFile)
{
    std::unique_ptr<TReport, void (*)(TReport*)> none(nullptr, nullptr);
    if (!Task) return none;
    auto& list = IsAnalysisKind() ? Task->AnalysisReports : Task->Reports;
    const auto it = std::find_if(list.begin(), list.end(),
                                 [this](const TReportItem& item) { return item.Object.get() == this; });
    if (it == list.end()) return none;
    DefinitionChanged = 0;
    if (deleteFile) {
        const std::string file = GetFileName();
        std::error_code ec;
        if (fs::FileExists(file)) std::filesystem::remove(file, ec);
    }
    TOwned<TReport> owned = std::move(it->Object);
    list.erase(it);
    return owned;
}

// Returns the first group of the task whose name matches this report's group name under
// enc::SameText; returns null without a task or when nothing matches.
TRpfGroup* TReport::GetRpfGroup() const
{
    if (!Task) return nullptr;
    const std::string name = GetGroupName();
    for (const auto& group : Task->ReportGroups)
        if (group && enc::SameText(group->Name, name)) return group.get();
    return nullptr;
}

TRpfGroup* TanalyseObj::GetRpfGroup() const { return m_report ? m_report->GetRpfGroup() : nullptr; }

TReport* TanalyseObj::GetSourceReport() const { return m_task ? m_task->GetXxbReport() : nullptr; }

// ---- task operations kept with the report ----

std::string TTask::GetRelTaskFileName(std::string_view name) const
{
    // Resolves in two steps, first the alias in the related-task list and then the registry entry
    // by GUID and major version; an empty string means either step failed.
    TRelTaskinfo* related = RelTasks ? RelTasks->FindAlias(name) : nullptr;
    if (!related) return {};
    TTaskEntry entry;
    if (!GetRpTaskRegMgr().FindTask(related->Guid, related->MajorVersion, &entry)) return {};
    return entry.FileName;
}

// Does nothing once a note exists, when the system note file is missing, or when no basic report
// has more than one audit item with tagged audits. The seam may return null, and then nothing is
// added. AuditNote takes the raw pointer before ownership moves into AddReport.
void TTask::EnsureAuditNote()
{
    if (AuditNote) return;
    if (!fs::FileExists(AuditNoteFile())) return;
    const bool tagged = std::any_of(Reports.begin(), Reports.end(), [](const TReportItem& item) {
        const TReport* r = item.Object.get();
        return r && r->IsBasicKind() && r->AuditItems.Count() > 1 && lib::HasTaggedAudits(r->AuditItems);
    });
    if (!tagged) return;
    TOwned<TReport> note = Seam<IAuditSeam>().MakeAuditNote(*this);
    if (!note) return;
    note->IsAuditNoteReport = 1;
    AuditNote = note.get();
    AddReport(std::move(note));
}

}  // namespace qs::api
