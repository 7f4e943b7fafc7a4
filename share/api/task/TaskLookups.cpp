// Task services for sheets and formulas: the current period and unit, code-table lookups, task tags,
// selective-summary titles and the smaller task-wide questions.
#include "share/api/task/PeriodLists.h"
#include "share/api/task/Task.h"

#include "lib/IntList.h"
#include "lib/RpBbq.h"
#include "lib/RtlText.h"
#include "lib/ShortOption.h"
#include "lib/StrUtil.h"
#include "platform/base/App.h"
#include "platform/base/Seam.h"
#include "platform/encoding/Gbk.h"
#include "share/api/Texts.h"
#include "share/api/report/DataCell.h"
#include "share/api/report/Report.h"
#include "share/api/seams/AuditSeam.h"
#include "share/api/seams/PackageSeam.h"
#include "share/api/storage/CodeDictionary.h"
#include "share/api/storage/RpDataset.h"
#include "share/api/storage/RpRecord.h"
#include "share/api/storage/TablePosition.h"
#include "share/api/task/RegisterInfo.h"
#include "share/api/task/TaskOption.h"

#include <algorithm>

namespace qs::api {

// ---- the current period and unit ----

xbase::Table* TTask::XxbTable() const
{
    // Null when there is no information report or it has no main table.
    TReport* xxb = GetXxbReport();
    return xxb && xxb->MainTable ? xxb->MainTable->Table() : nullptr;
}

void TTask::LoadCurrentUnit()
{
    xbase::Table* table = XxbTable();
    // On an empty table or at Eof the previous current unit is kept. Upid and type are trimmed;
    // period and unit id are stored as read.
    if (!table || table->Eof()) return;
    CurrentBbq = RecGetBbq(*table);
    CurrentUserid = RecGetUserid(*table);
    CurrentUpid = lib::Trim(RecGetUpid(*table));
    CurrentBtype = lib::Trim(RecGetBtype(*table));
}

void TTask::SetCurrentBbq(const std::string& bbq)
{
    // Setting an unchanged period does not reload the suspect units.
    if (bbq == CurrentBbq) return;
    CurrentBbq = bbq;
    LoadSuspectUnits();
}

// The periods of the information table, in its main index.
void CollectXxbBbqs(TTask& task, std::vector<std::string>& list)
{
    TReport* xxb = task.GetXxbReport();
    if (!xxb) return;
    // The information report's table is opened when needed, and the table pointer is fetched again
    // afterwards.
    if (!task.XxbTable()) xxb->OpenDataTable();
    xbase::Table* table = task.XxbTable();
    if (!table) return;
    // The periods are collected under kMainIndexTag while keep is alive.
    TTablePosition keep(*table, kMainIndexTag);
    CollectTableBbqs(task.BbqType, *table, list, false);
}

void TTask::LoadBbqList()
{
    BbqList.clear();
    CollectXxbBbqs(*this, BbqList);
    // A table without periods still gives one entry: PerfectBBQ if it is valid for BbqType,
    // otherwise the library default.
    if (BbqList.empty())
        BbqList.push_back(lib::IsValidBbq(PerfectBBQ, BbqType) ? PerfectBBQ : lib::DefaultBbq(BbqType));
    std::sort(BbqList.begin(), BbqList.end());
}

std::string TTask::BbqToCaption(const std::string& bbq) const { return lib::BbqToCaption(bbq, BbqType); }

bool TTask::LoadFromPreviousPeriod()
{
    // Earlier periods are tried nearest first in the sorted list: with {A, B, C} and C current, B
    // is sought and then A. The result is false when the current period is missing or is the
    // first.
    const auto current = std::find(BbqList.begin(), BbqList.end(), CurrentBbq);
    TReport* xxb = GetXxbReport();
    xbase::Table* table = XxbTable();
    if (current == BbqList.end() || current == BbqList.begin() || !table) return false;
    TTablePosition keep(*table, kMainIndexTag);
    for (auto it = current; it != BbqList.begin();) {
        --it;
        if (!SeekRecordKey(*table, *it, CurrentUserid, CurrentBtype)) continue;
        // The found record stays current, its values fill the cells and the report is marked
        // modified.
        keep.KeepRecord(true);
        xxb->ReloadCellValues();
        xxb->Modified = 1;
        return true;
    }
    return false;
}

bool TTask::IsRegisteredSummaryUnit(const std::string& userid, const std::string& btype) const
{
    // True only for the registered user id combined with the type "9".
    return userid == RegInfo->UserId && btype == "9";
}

TDataCell* TTask::GetUserNameDataCell() const
{
    TReport* xxb = GetXxbReport();
    return xxb && !UserNameCell.empty() ? xxb->FindDataCell(UserNameCell) : nullptr;
}

std::string TTask::GetUserNameCellText() const
{
    TDataCell* cell = GetUserNameDataCell();
    return cell ? cell->GetValue() : std::string();
}

void TTask::SetUserNameCellText(const std::string& text)
{
    TDataCell* cell = GetUserNameDataCell();
    if (!cell) return;
    // The text is cut to the cell's GBK width when Width is positive; otherwise it is stored
    // whole.
    cell->SetText(cell->Width > 0 ? enc::GbkCut(text, cell->Width) : text);
}

std::string TTask::MakeRecordKey(const std::string& bbq, const std::string& userid, const std::string& btype)
{
    return api::MakeRecordKey(bbq, userid, btype);
}

void TTask::FindXxbRecNos(lib::TIntList& list, const std::string& keyPrefix)
{
    xbase::Table* table = XxbTable();
    if (!table) return;
    TTablePosition keep(*table, kMainIndexTag);
    // The record numbers matching keyPrefix are collected under kMainIndexTag.
    CollectKeyRecNos(*table, keyPrefix, list);
}

// ---- code tables ----

std::string TTask::GetCodeField(const std::string& group, const std::string& code, int fieldIndex)
{
    const TCode* table = CodeDictionary->FindCode(group);
    // An unknown group gives an empty string, and IsLeafCode below gives false for it.
    return table ? table->GetCodeField(code, fieldIndex) : std::string();
}

bool TTask::IsLeafCode(const std::string& group, const std::string& code)
{
    const TCode* table = CodeDictionary->FindCode(group);
    return table && table->IsLeafCode(code);
}

std::string TTask::GetParentCode(const std::string& code, const std::string& group)
{
    const TCode* table = CodeDictionary->FindCode(group);
    return table ? table->GetParentCode(code) : std::string();
}

bool TTask::IsDirectChildCode(const std::string& parent, const std::string& code, const std::string& group)
{
    const TCode* table = CodeDictionary->FindCode(group);
    // The code must exist in the group and its parent must equal parent exactly, so the child of a
    // child is rejected.
    return table && table->FindCodeIndex(code) >= 0 && table->GetParentCode(code) == parent;
}

// ---- task tags ----

bool TTask::IsSdTask() const { return TaskTag.starts_with("SD"); }
bool TTask::IsSdmfOrYearSd() const
{
    // True for SDMF tags, and for any SD task whose periods are yearly.
    return TaskTag.starts_with("SDMF") || (IsSdTask() && BbqType == lib::bkYear);
}
bool TTask::IsSdDqOrJt() const { return TaskTag.starts_with("SDDQ") || TaskTag.starts_with("SDJT"); }
bool TTask::IsSdDq() const { return TaskTag.starts_with("SDDQ"); }
bool TTask::IsTjTask() const { return TaskTag.starts_with("TJ"); }

bool TTask::UsesNullAsZero() const
{
    // TJ and KT tags always use it. Otherwise the caption must contain the first text and, after
    // it, the second.
    if (TaskTag.starts_with("TJ") || TaskTag.starts_with("KT")) return true;
    static constexpr std::string_view kAccounting = "会统";
    const std::size_t at = Caption.find(kAccounting);
    return at != std::string::npos && Caption.find("月报", at + kAccounting.size()) != std::string::npos;
}

// ---- other services ----

bool TTask::InAuditLevelScope(int level) const
{
    // A negative level or one beyond the bitset's size gives false before test is called.
    return level >= 0 && level < static_cast<int>(AuditLevelScope.size()) &&
           AuditLevelScope.test(static_cast<std::size_t>(level));
}

// Comma-separated items are trimmed and must be exactly one character from '1' to '5': "7, 3"
// gives true and "12" gives false.
bool TTask::HasTypeOneToFive(const std::string& list)
{
    const auto items = lib::SplitStr(list, ",");
    return std::any_of(items.begin(), items.end(), [](const std::string& item) {
        const std::string t = lib::Trim(item);
        return t.size() == 1 && t[0] >= '1' && t[0] <= '5';
    });
}

std::string TTask::FormatTaxAuthorityValue(const std::string& value) const
{
    return TaxAuthorityCell ? TaxAuthorityCell->FormatValue(value) : std::string();
}

TReport* TTask::GetAuditDetailReport() const
{
    return AuditDetailRpt.empty() ? nullptr : FindReport(AuditDetailRpt);
}

bool TTask::NeedsAuditNotes() const { return HasAuditDetailReport() && Option->NeedAuditNote; }

TAuditDetail* TTask::GetAuditDetail()
{
    // Created on first use; without an audit detail report it stays null and the next call tries
    // again.
    if (!AuditDetail) {
        TReport* report = GetAuditDetailReport();
        if (report) AuditDetail = Seam<IAuditSeam>().MakeAuditDetail(*this, *report);
    }
    return AuditDetail.get();
}

std::uint8_t TTask::GetUpLoadOption() const { return Option->UpLoadOption; }
void TTask::SetUpLoadOption(std::uint8_t value) { Option->UpLoadOption = value; }

void TTask::CopySettingsFrom(const TTask* other)
{
    if (!other) return;
    // The copied settings include the unit-code audit note. AutoAudit is cleared rather than
    // copied.
    Option->Assign(*other->Option);
    SubmitCheckHzUserAudit = other->SubmitCheckHzUserAudit;
    AllowInputSubNodeData = other->AllowInputSubNodeData;
    DynamicPageNumber = other->DynamicPageNumber;
    AutoSaveInterval = other->AutoSaveInterval;
    ReserveredDec = other->ReserveredDec;
    CheckUserCodeNote = other->CheckUserCodeNote;
    // The unit-code audit reads its note from its own item: it follows the stored setting, as on loading.
    if (UserCodeAudit) UserCodeAudit->Note = CheckUserCodeNote;
    PerfectBBQ = other->PerfectBBQ;
    Caption = other->Caption;
    TaskTag = other->TaskTag;
    AutoAudit = false;
}

std::string TTask::GetIdentityText() const
{
    // The three values are joined with no separator.
    return RegInfo->Guid + RegInfo->MajorVersion + RegInfo->MinorVersion;
}

// Role 2 counts only when the task requires a login.
bool TTask::IsReadOnlyUser() const { return IsLoginRequired() && LoginUser.Role == 2; }

std::string TTask::CalcStructureHash()
{
    ITaskStructureHash& hash = Seam<IPackageSeam>().TaskStructureHash();
    // The hash is reset before each run. Audit-note and analysis reports are left out, so changes
    // to them never alter the digest.
    hash.Reset();
    for (const TReportItem& item : Reports) {
        const TReport* report = item.Object.get();
        if (!report || report->IsAuditNoteReport || report->IsAnalysisKind()) continue;
        hash.AddReport(report->Name, report->GetTypeName(), report->GetStructureHash());
    }
    return hash.GetDigest();
}

void TTask::LoadPeriodOffsetValues(const std::string& bbq, const std::string& userid, const std::string& btype)
{
    for (const TReportItem& item : Reports)
        if (item.Object && item.Object->IsBasicKind()) item.Object->FillPrevPeriodBuffers(bbq, userid, btype);
}

void TTask::LeaveBalanceMode()
{
    // The mode is cleared even when the computed result is showing; only the restore is skipped
    // then.
    BalanceMode = 0;
    if (ShowingComputedResult) return;
    // The shown balance is left as it was computed: nothing of it reaches the normal tables.
    Seam<IAuditSeam>().RestorePlanarBalance(*this, false);
}

void TTask::SubstitutePlanarBalanceReports(std::vector<TReport*>& list)
{
    IAuditSeam& audit = Seam<IAuditSeam>();
    // Earlier balance state is cleared first. Each planar report that needs adjustment is replaced
    // in place by its work report when one exists; all other entries stay as they are.
    audit.ClearPlanarBalance(*this);
    for (TReport*& report : list)
        if (report && report->Kind == rkPlanar && report->NeedAdjust)
            if (TReport* work = audit.GetBalanceWorkReport(*this, *report)) report = work;
}

void TTask::RefreshDisplayTexts(const std::vector<TReport*>& list)
{
    for (TReport* report : list)
        if (report) report->RefreshDisplayTexts();
}

int TTask::IndexOfCalcItem(const std::string& name) const
{
    for (std::size_t i = 0; i < CalcItems.size(); ++i)
        if (enc::SameText(CalcItems[i].Name, name)) return static_cast<int>(i);
    return -1;
}

const lib::TCalcItem* TTask::GetCalcItem(int index) const
{
    if (index < 0 || index >= static_cast<int>(CalcItems.size())) return nullptr;
    return &CalcItems[static_cast<std::size_t>(index)];
}

// ---- selective-summary titles ----

void TTask::SetSelectiveSumRange(int fromIndex, int toIndex)
{
    const int count = static_cast<int>(BbqList.size());
    // Either index out of range leaves the title unchanged. Different indexes give "first--last";
    // equal ones give a single caption. The title is stored under "SelectiveSum" and marks the
    // task modified.
    if (fromIndex < 0 || fromIndex >= count || toIndex < 0 || toIndex >= count) return;
    std::string title = BbqToCaption(BbqList[static_cast<std::size_t>(fromIndex)]);
    if (toIndex != fromIndex) title += "--" + BbqToCaption(BbqList[static_cast<std::size_t>(toIndex)]);
    lib::PutOpt(SelectSumtitle, "SelectiveSum", title);
    Modified = true;
}

std::string TTask::GetSelectiveSumTitle() const
{
    // A computed result reads the "SelectiveSum" entry; otherwise the key is the current period
    // followed by the unit id.
    return lib::GetOpt(SelectSumtitle, ShowingComputedResult ? "SelectiveSum" : CurrentBbq + CurrentUserid);
}

void TTask::SetSelectiveSumTitle(const std::string& bbq, const std::string& userid)
{
    // Stores the title now shown under the key bbq + userid, so a computed selective-sum title is
    // copied to that unit.
    lib::PutOpt(SelectSumtitle, bbq + userid, GetSelectiveSumTitle());
    Modified = true;
}

bool TTask::IsSelectiveSumView() const
{
    // Also true in a dataset named "Main_ss", compared case-insensitively.
    return ShowingComputedResult || enc::SameText(CurrentDataset, "Main_ss");
}

}  // namespace qs::api
