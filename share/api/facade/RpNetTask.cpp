// The task facade: identity and registration, the units of the information table, periods, evaluation,
// named options, and the ways to the reports, the unit list and the datasets.
#include "share/api/facade/RpNetTask.h"

#include "lib/NumberText.h"
#include "lib/OptionText.h"
#include "lib/RtlText.h"
#include "lib/StringMap.h"
#include "lib/SysConfig.h"
#include "platform/base/Seam.h"
#include "platform/encoding/Gbk.h"
#include "share/api/Texts.h"
#include "share/api/report/CalcSwitches.h"
#include "share/api/report/Report.h"
#include "share/api/seams/FormulaSeam.h"
#include "share/api/seams/UnitSeam.h"
#include "share/api/storage/CodeDictionary.h"
#include "share/api/storage/RpDataset.h"
#include "share/api/storage/RpRecord.h"
#include "share/api/storage/UserList.h"
#include "share/api/task/ChangeLog.h"
#include "share/api/task/RegisterInfo.h"
#include "share/api/task/Task.h"
#include "share/api/task/TaskOption.h"

namespace qs::api {

// ---------------------------------------------------------------------------------------------------
// Owned facades

void TFacadeObject::CheckOpen() const
{
    // Once CloseFacade has run, every operation that checks first raises instead of reaching the
    // model.
    if (m_closed) throw EFacadeClosed(texts::kFacadeClosed);
}

void TFacadeCloser::operator()(TFacadeObject* facade) const noexcept
{
    if (!facade) return;
    // The facade is closed before it is freed. A reference still held elsewhere then raises
    // EFacadeClosed instead of touching a model that may be gone.
    facade->CloseFacade();
    lib::TManualPtr<TFacadeObject> owner(facade);  // freed now, or by the last reference still held
}

TFacadePtr<TRpNetTask> MakeNetTask(TTask& task) { return MakeFacade<TRpNetTask>(task); }

lib::TIntfPtr<ITask> TTask::GetNetTaskIntf()
{
    // The task facade is made once, on the first request, and kept in the task. A task without an
    // information report gives null and makes nothing.
    if (!NetTask) {
        if (!GetXxbReport()) return nullptr;
        // The facade pointer is released and re-wrapped so the task's holder closes it through the
        // same closer when the task lets it go.
        NetTask = TOwned<TRpNetTask>(MakeNetTask(*this).release(), [](TRpNetTask* p) { TFacadeCloser()(p); });
    }
    return lib::TIntfPtr<ITask>(NetTask.get());
}

// ---------------------------------------------------------------------------------------------------
// The task facade

TRpNetTask::TRpNetTask(TCreateKey key, TTask& task) : TFacadeObject(key), m_task(task)
{
    // The information report goes in first, so index 0 of m_reports is always that report and
    // m_xxb points at its facade.
    TReport* xxb = task.GetXxbReport();
    if (!xxb) throw Exception(texts::kFacadeNoXxb);
    m_reports.emplace_back(xxb->Name, MakeFacade<TRpBrindlen>(*xxb, this));
    m_xxb = m_reports.front().second.get();
    // The unit cursor has no table of its own, so it follows the current table of the information
    // report.
    m_unitCursor = MakeFacade<TRpBrindlenData>(*m_xxb, nullptr);
    // The information report is skipped here so it is not listed twice; items with no report
    // object get no facade.
    for (TReportItem& item : task.Reports)
        if (item.Object && item.Object.get() != xxb)
            m_reports.emplace_back(item.Name, MakeFacade<TRpBrindlen>(*item.Object, this));
    // Analysis items without an object are left out here. That makes the list sizes differ, so the
    // first name lookup rebuilds the list with a null entry in their place.
    for (TReportItem& item : task.AnalysisReports)
        if (item.Object)
            m_analysisReports.emplace_back(item.Name, MakeFacade<TRpBrindlen>(*item.Object, this));
    m_useridFormat = Seam<IUnitSeam>().MakeUseridFormat(task);
}

// Calls this class's CloseFacade by name, so closing runs fully during destruction; a facade that
// is already closed is left as it is.
TRpNetTask::~TRpNetTask() { TRpNetTask::CloseFacade(); }

void TRpNetTask::CloseFacade() noexcept
{
    if (IsClosed()) return;
    // What the registration operations changed is kept; a failure to write it is not worth an error while
    // the task goes.
    if (!m_task.FileName.empty() && m_task.RegInfo) {
        // Registration data is written only when the task has a file name and registration info.
        try {
            m_task.RegInfo->SaveToFile(m_task.GetTaskIniFile());
            m_task.RegInfo->SaveUserInfo(m_task.GetUserInfoFile());
        } catch (const std::exception&) {
        }
    }
    // The facade is marked closed before the owned facades are freed. The unit cursor is freed
    // before m_reports because it was made over the information report's facade, which m_reports
    // owns.
    TFacadeObject::CloseFacade();
    m_unitCursor.reset();
    m_analysisReports.clear();
    m_xxb = nullptr;
    m_reports.clear();
    m_userList.reset();
    m_useridFormat.reset();
    m_dataSetMgr.reset();
}

std::string TRpNetTask::GetGuid()
{
    CheckOpen();
    // Registration fields are read from the task's registration info in memory. The setters change
    // only memory, and CloseFacade writes the values out.
    return m_task.RegInfo->Guid;
}

std::string TRpNetTask::GetMajorVersion()
{
    CheckOpen();
    return m_task.RegInfo->MajorVersion;
}

std::string TRpNetTask::GetMinorVersion()
{
    CheckOpen();
    return m_task.RegInfo->MinorVersion;
}

std::string TRpNetTask::GetCaption()
{
    CheckOpen();
    return m_task.Caption;
}

std::string TRpNetTask::GetName()
{
    CheckOpen();
    return m_task.Name;
}

std::string TRpNetTask::GetTaskPath()
{
    CheckOpen();
    // Trailing slashes and backslashes are stripped, but a one-character path is kept. For
    // example, "C:\task\\" becomes "C:\task" and "/" stays "/".
    std::string path = m_task.GetTaskPath();
    while (path.size() > 1 && (path.back() == '/' || path.back() == '\\')) path.pop_back();
    return path;
}

std::uint8_t TRpNetTask::GetBbqType()
{
    CheckOpen();
    return m_task.BbqType;
}

std::string TRpNetTask::GetUpId()
{
    CheckOpen();
    return m_task.RegInfo->UpId;
}

std::string TRpNetTask::GetUserId()
{
    CheckOpen();
    return m_task.RegInfo->UserId;
}

std::string TRpNetTask::GetUserName()
{
    CheckOpen();
    return m_task.RegInfo->UserName;
}

std::uint8_t TRpNetTask::GetRegisterType()
{
    CheckOpen();
    return m_task.RegInfo->RegisterType;
}

bool TRpNetTask::IsLoginRequired()
{
    CheckOpen();
    return m_task.IsLoginRequired();
}

std::string TRpNetTask::GetAdminUserId()
{
    CheckOpen();
    return m_task.GetAdminUserId();
}

void TRpNetTask::SetUpId(std::string_view text)
{
    CheckOpen();
    m_task.RegInfo->UpId = text;
}

void TRpNetTask::SetUserId(std::string_view text)
{
    CheckOpen();
    m_task.RegInfo->UserId = text;
}

void TRpNetTask::SetUserName(std::string_view text)
{
    CheckOpen();
    m_task.RegInfo->UserName = text;
}

void TRpNetTask::SetRegisterType(std::uint8_t type)
{
    CheckOpen();
    m_task.RegInfo->RegisterType = type;
}

void TRpNetTask::SetLoginRequired(bool flag)
{
    CheckOpen();
    m_task.SetLoginRequired(flag);
}

void TRpNetTask::SetAdminUserId(std::string_view text)
{
    CheckOpen();
    m_task.SetAdminUserId(std::string(text));
}

bool TRpNetTask::CheckAdminLogin(std::string_view userId, std::string_view password)
{
    CheckOpen();
    // A task without an administrator account has nobody to log in as.
    const std::string admin = m_task.GetAdminUserId();
    // The user id is compared ignoring case, but the password must match exactly.
    return !admin.empty() && enc::SameText(userId, admin) && password == m_task.GetAdminPassword();
}

void TRpNetTask::GetCurrentUnit(TBbh& unit)
{
    CheckOpen();
    // The unit's name comes from the text of the user-name cell, not from the registration info.
    unit.UserId = m_task.CurrentUserid;
    unit.UserName = m_task.GetUserNameCellText();
    unit.Btype = m_task.CurrentBtype;
    unit.Upid = m_task.CurrentUpid;
}

void TRpNetTask::AppendUnitRecord(std::string_view bbq, std::string_view userId, std::string_view btype,
                                  std::string_view userName, std::string_view upid)
{
    CheckOpen();
    // The upid is set on the record that was just appended. The new record does not become the
    // task's current unit.
    m_unitCursor->AppendRecord(bbq, userId, btype, userName);
    m_unitCursor->SetUpid(upid);
}

void TRpNetTask::TakeCurrentUnit()
{
    // Reads the record the cursor's table stands on. Upid and btype are trimmed; the user id is
    // taken as it is.
    const xbase::Table& table = *m_unitCursor->GetDataset()->Table();
    m_task.CurrentUserid = RecGetUserid(table);
    m_task.CurrentUpid = lib::Trim(RecGetUpid(table));
    m_task.CurrentBtype = lib::Trim(RecGetBtype(table));
}

bool TRpNetTask::LocateUnit(std::string_view bbq, std::string_view userId, std::string_view btype)
{
    CheckOpen();
    // The task's current unit changes only when the record is found.
    if (!m_unitCursor->Locate(bbq, userId, btype)) return false;
    TakeCurrentUnit();
    return true;
}

bool TRpNetTask::FirstUnit()
{
    CheckOpen();
    // The padded period is kept as the prefix for NextUnit, even when the first seek fails.
    m_unitPrefix = PadBbq(m_task.CurrentBbq);
    if (!m_unitCursor->Seek(m_unitPrefix)) return false;
    TakeCurrentUnit();
    return true;
}

bool TRpNetTask::NextUnit()
{
    CheckOpen();
    // NextUnit fails until FirstUnit has set a prefix.
    if (m_unitPrefix.empty() || !m_unitCursor->SeekNext(m_unitPrefix)) return false;
    TakeCurrentUnit();
    return true;
}

std::string TRpNetTask::Evaluate(std::string_view compiled)
{
    CheckOpen();
    // The guard holds the sheet-mode switch at false while the compiled formula runs against the
    // information report.
    TSwitchGuard tableMode(CalcSwitches().SheetModeFlag, false);
    return EvaluateCompiled(m_xxb->ReportObject(), std::string(compiled));
}

std::string TRpNetTask::CompileFormula(std::string_view formula)
{
    CheckOpen();
    // Gives the compiled text that Evaluate takes, compiled against the information report.
    return CompileFormulaSilent(m_xxb->ReportObject(), "", std::string(formula));
}

std::string TRpNetTask::EvalFormula(std::string_view formula)
{
    CheckOpen();
    TSwitchGuard tableMode(CalcSwitches().SheetModeFlag, false);
    return EvalFormulaText(m_xxb->ReportObject(), std::string(formula));
}

void TRpNetTask::Execute(std::string_view command, const std::vector<std::string>& args)
{
    CheckOpen();
    // Only "CalcExp" with a report name in the first argument does anything. Other commands,
    // missing arguments and unknown reports are ignored silently.
    if (!enc::SameText(command, "CalcExp") || args.empty()) return;
    TReport* report = m_task.FindReport(args.front());
    if (!report) return;
    // Formula cells are calculated before sequence cells.
    Seam<IFormulaSeam>().CalcFormulaCells(*report, false);
    Seam<IFormulaSeam>().CalcSequenceCells(*report, false, false);
}

std::string TRpNetTask::GetCurrentBbq()
{
    CheckOpen();
    return m_task.CurrentBbq;
}

int TRpNetTask::GetBbqCount()
{
    CheckOpen();
    return static_cast<int>(m_task.BbqList.size());
}

std::string TRpNetTask::GetBbq(int index)
{
    CheckOpen();
    // An index outside the list gives empty text.
    return index >= 0 && index < GetBbqCount() ? m_task.BbqList[static_cast<std::size_t>(index)]
                                               : std::string();
}

void TRpNetTask::ReloadBbqList()
{
    CheckOpen();
    m_task.LoadBbqList();
}

void TRpNetTask::SetCurrentBbq(std::string_view bbq)
{
    // Only the task's period: writing it into whatever record the information table stands on could
    // move a unit's record to another period.
    CheckOpen();
    m_task.SetCurrentBbq(std::string(bbq));
}

std::string TRpNetTask::BbqToCaption(std::string_view bbq)
{
    CheckOpen();
    return m_task.BbqToCaption(std::string(bbq));
}

int TRpNetTask::GetReportCount()
{
    CheckOpen();
    // The count includes the information report at index 0.
    return static_cast<int>(m_reports.size());
}

lib::TIntfPtr<IRpReport> TRpNetTask::GetXxbReport()
{
    CheckOpen();
    return lib::TIntfPtr<IRpReport>(m_xxb);
}

int TRpNetTask::GetAnalysisReportCount()
{
    CheckOpen();
    return static_cast<int>(m_analysisReports.size());
}

lib::TIntfPtr<IRpReport> TRpNetTask::GetAnalysisReport(int index)
{
    CheckOpen();
    if (index < 0 || index >= static_cast<int>(m_analysisReports.size())) return nullptr;
    return lib::TIntfPtr<IRpReport>(m_analysisReports[static_cast<std::size_t>(index)].second.get());
}

TRpBrindlen* TRpNetTask::GetReportAt(int index)
{
    CheckOpen();
    if (index < 0 || index >= static_cast<int>(m_reports.size())) return nullptr;
    return m_reports[static_cast<std::size_t>(index)].second.get();
}

lib::TIntfPtr<IRpReport> TRpNetTask::GetReport(int index)
{
    return lib::TIntfPtr<IRpReport>(GetReportAt(index));
}

bool TRpNetTask::AnalysisReportsStale() const
{
    const auto& list = m_task.AnalysisReports;
    // The list is stale when the sizes differ, or when the facade at any position wraps another
    // object than the task's item there.
    if (list.size() != m_analysisReports.size()) return true;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const TRpBrindlen* facade = m_analysisReports[i].second.get();
        if ((facade ? &facade->ReportObject() : nullptr) != list[i].Object.get()) return true;
    }
    return false;
}

void TRpNetTask::RebuildAnalysisReports()
{
    m_analysisReports.clear();
    for (TReportItem& item : m_task.AnalysisReports)
        m_analysisReports.emplace_back(item.Name,
                                       item.Object ? MakeFacade<TRpBrindlen>(*item.Object, this) : nullptr);
}

TRpBrindlen* TRpNetTask::FindReport(std::string_view name)
{
    CheckOpen();
    // Ordinary reports are searched first, with names compared ignoring case.
    for (auto& [key, facade] : m_reports)
        if (enc::SameText(key, name)) return facade.get();
    const auto& list = m_task.AnalysisReports;
    std::size_t pos = 0;
    while (pos < list.size() && !enc::SameText(list[pos].Name, name)) ++pos;
    if (pos == list.size()) return nullptr;
    // A stale list is rebuilt before use, so positions in the task's list line up with the
    // facades; the old facades are closed when they are replaced.
    if (AnalysisReportsStale()) RebuildAnalysisReports();
    // The entry is null when the task's item has no report object.
    return pos < m_analysisReports.size() ? m_analysisReports[pos].second.get() : nullptr;
}

lib::TIntfPtr<IRpReport> TRpNetTask::GetReportByName(std::string_view name)
{
    return lib::TIntfPtr<IRpReport>(FindReport(name));
}

lib::TIntfPtr<IUserList> TRpNetTask::GetUserList()
{
    CheckOpen();
    // The unit-list facade is made on the first request and kept until the task facade closes.
    if (!m_userList) m_userList = MakeFacade<TRpUserList>(m_task.GetUserList());
    return lib::TIntfPtr<IUserList>(m_userList.get());
}

IUseridFormat* TRpNetTask::GetUseridFormat()
{
    CheckOpen();
    return m_useridFormat.get();
}

lib::TIntfPtr<ITaskDataSetMgr> TRpNetTask::GetDataSetMgr()
{
    CheckOpen();
    // The dataset manager is made lazily in the same way.
    if (!m_dataSetMgr) m_dataSetMgr = MakeFacade<TRpTaskDataSetMgr>(*this);
    return lib::TIntfPtr<ITaskDataSetMgr>(m_dataSetMgr.get());
}

TCodeDictionary* TRpNetTask::GetCodeDictionary()
{
    CheckOpen();
    return m_task.CodeDictionary.get();
}

TRegisterInfo* TRpNetTask::GetRegInfo()
{
    CheckOpen();
    return m_task.RegInfo.get();
}

TTask* TRpNetTask::GetTaskObject()
{
    CheckOpen();
    return &m_task;
}

bool TRpNetTask::IsAdjustMode()
{
    CheckOpen();
    return m_task.BalanceMode != 0;
}

std::string TRpNetTask::GetOption(std::string_view name)
{
    CheckOpen();
    if (enc::SameText(name, "UpLoadOption")) return std::to_string(m_task.GetUpLoadOption());
    if (enc::SameText(name, "TaskTag")) return m_task.TaskTag;
    if (enc::SameText(name, "LoginRole")) {
        static constexpr const char* kRoles[] = {"Admin", "Operator", "Readonly"};
        // Roles 0 to 2 map to these three names; any other role gives empty text.
        return m_task.LoginUser.Role < 3 ? kRoles[m_task.LoginUser.Role] : "";
    }
    // The code name is read from the system configuration, falling back to the default shown.
    if (enc::SameText(name, "GD_CODENAME")) return lib::SysConfig().ReadString("GD_CODENAME", "监控属性");
    if (enc::SameText(name, "GD_TYPE")) {
        static constexpr const char* kTypes[] = {"", "G", "D", "W"};
        const int type = m_task.GetTaxType();
        // Tax types 0 to 3 map to "", "G", "D" and "W"; other values give empty text.
        return type >= 0 && type <= 3 ? kTypes[type] : "";
    }
    constexpr std::string_view kPrefix = "addprops.";
    // Unlike the names above, this prefix is matched case-sensitively. The rest of the name is the
    // key read from AddProps, so "addprops.color" reads the key "color"; unknown names give empty
    // text.
    if (name.starts_with(kPrefix) && m_task.AddProps)
        return m_task.AddProps->ReadString(name.substr(kPrefix.size()), "");
    return {};
}

void TRpNetTask::SetOption(std::string_view name, std::string_view value)
{
    CheckOpen();
    // Only this option can be set. A value that is not a number stores 0, and other names are
    // ignored.
    if (enc::SameText(name, "runtimetaxtypeInt")) m_task.RuntimeTaxType = lib::StrToIntDefault(value, 0);
}

int TRpNetTask::GetIntOption(std::string_view name)
{
    CheckOpen();
    // Only UpLoadErrUserMode is known, and it gives 0 when the task has no option object.
    return enc::SameText(name, "UpLoadErrUserMode") && m_task.Option ? m_task.Option->UpLoadErrUserMode : 0;
}

bool TRpNetTask::GetBoolOption(std::string_view name)
{
    CheckOpen();
    const TTaskOption& option = *m_task.Option;
    const std::pair<const char*, bool> known[] = {
        {"IsSDMSReport", m_task.IsSdTask()},
        {"IsSDDQReport", m_task.IsSdDqOrJt()},
        {"isSDDQ_DQReport", m_task.IsSdDq()},
        {"IsTJReport", m_task.IsTjTask()},
        {"AllowUpdateUpid", m_task.AllowUpdateUpid},
        {"Taskoption.IgnoreInvisibleRptData", option.IgnoreInvisibleRptData},
        {"Taskoption.DeleteHzWhenSubmit", option.DeleteHzWhenSubmit},
        {"isSubmitCheckHzUserAudit", m_task.SubmitCheckHzUserAudit},
        {"uploadCheckInfoAudit", option.uploadCheckInfoAudit},
        {"TaskOption.IsSubmitAllInBbhList", option.IsSubmitAllInBbhList},
    };
    // The fixed names are matched ignoring case, before the task's option list is searched.
    for (const auto& [key, value] : known)
        if (enc::SameText(name, key)) return value;
    bool value = false;
    // A name missing from the option list gives false, as does one whose value is false.
    return lib::FindListOptionBool(m_task.Options, name, value) && value;
}

std::string TRpNetTask::CalcStructureHash()
{
    CheckOpen();
    return m_task.CalcStructureHash();
}

lib::TIntfPtr<ITable> TRpNetTask::GetUpdateLog()
{
    CheckOpen();
    // The table belongs to the task; the returned reference does not make the facade its owner.
    return lib::TIntfPtr<ITable>(&m_task.GetUpdateLogTable());
}

std::string TRpNetTask::GetUserNameCellName()
{
    CheckOpen();
    return m_task.UserNameCell;
}

std::string TRpNetTask::MakeRecordKey(std::string_view bbq, std::string_view userId, std::string_view btype)
{
    CheckOpen();
    return api::MakeRecordKey(bbq, userId, btype);
}

void TRpNetTask::SetUnitFlag(std::string_view bbq, std::string_view userId, std::string_view btype, bool flag)
{
    CheckOpen();
    // The mark is set only when the key is found, and the unit cursor stays on that record.
    if (m_unitCursor->SeekKey(api::MakeRecordKey(bbq, userId, btype))) m_task.SetMarkA(flag, false);
}

bool TRpNetTask::SwitchDataset(const std::string& name)
{
    CheckOpen();
    // The task reopens every report's table in the dataset's folder (made when missing); the reports' main
    // cursors follow their report's current table.
    m_task.SetCurrentDataset(enc::AsciiLower(name));
    m_task.LoadBbqList();
    // Always reports success; nothing above returns a failure.
    return true;
}

}  // namespace qs::api
