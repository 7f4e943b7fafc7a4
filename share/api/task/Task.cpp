#include "share/api/task/Task.h"

#include <filesystem>

#include "lib/AuditItem.h"
#include "lib/DateUtils.h"
#include "lib/ExpItem.h"
#include "lib/IntList.h"
#include "lib/RtlText.h"
#include "lib/Stream.h"
#include "lib/StringMap.h"
#include "lib/WaitWindow.h"
#include "platform/base/App.h"
#include "platform/base/Seam.h"
#include "platform/encoding/Gbk.h"
#include "platform/fs/Path.h"
#include "platform/ui/UserInteraction.h"
#include "share/api/Texts.h"
#include "share/api/report/Cell.h"
#include "share/api/report/DataCell.h"
#include "share/api/report/Report.h"
#include "share/api/report/ReportStream.h"
#include "share/api/report/RpfGroup.h"
#include "share/api/report/Undo.h"
#include "share/api/seams/FormulaSeam.h"
#include "share/api/storage/CodeDictionary.h"
#include "share/api/task/MailParam.h"
#include "share/api/task/Qbe.h"
#include "share/api/task/RegisterInfo.h"
#include "share/api/task/RelTaskList.h"
#include "share/api/task/ReportInfos.h"
#include "share/api/task/SameBBHDataSetMgr.h"
#include "share/api/task/TaskOption.h"

namespace qs::api {

TTask::TTask()
    : AddProps(std::make_unique<lib::TStringMap>(";", "=")),
      CreateTime(lib::NowLocal()),
      QueryRecNos(std::make_unique<lib::TIntList>()),
      CodeDictionary(std::make_unique<TCodeDictionary>()),
      RegInfo(std::make_unique<TRegisterInfo>())
{
    ReportCatalogue = MakeOwned<TReportInfos>(this);
    ReportHistories = MakeOwned<TReportHistories>(this);
    SameBbhDatasets = MakeOwned<TSameBBHDataSetMgr>(*this);
    SetAuditLevelScope(0);
    UserCodeAudit = std::make_unique<lib::TAuditItem>();
    UpCodeAudit = std::make_unique<lib::TAuditItem>();
    CloseAudit = std::make_unique<lib::TAuditItem>();
    RelTasks = std::make_unique<TRelTaskList>();
    Option = std::make_unique<TTaskOption>();
    MailParam = MakeOwned<TMailParam>();
    QueryRecNos->SetSorted(true);
    QbeItems = MakeOwned<TQBECollections>(this);
    OnSuspectChanged = [this](bool flag) {
        SetSmark(!flag);
        SetQmark(true);
    };
    OnMarkChanged = [this] { SetQmark(true); };
    InstallCodeEvaluator();
    WritePinfo();  // a new task carries an empty account
}

TTask::~TTask()
{
    // The exchange code's facades go first, while everything they stand on is still whole.
    NetTask.reset();
    ForgetUndoObject(this);
    NotifyTaskClosing(*this);
    // The usage information exists only when something used it; a failure to keep it is not worth an
    // error while the task goes. It may hold scrambled passwords: its owner alone reads it.
    if (UseInfMap && !FileName.empty()) {
        try {
            UseInfMap->SaveToPrivateFile(fs::Resolve(Folder(), "taskuseinf.ini"));
        } catch (const std::exception&) {
        }
    }
    ReportCatalogue.reset();
    // A task that never loaded a file has no folder to keep its history in. Like the usage information,
    // the history and the period list are not worth an error while the task goes.
    if (!FileName.empty()) {
        try {
            ReportHistories->Keep();
        } catch (const std::exception&) {
        }
        try {
            SaveBbqList();
        } catch (const std::exception&) {
        }
    }
}

void TTask::SaveBbqList() const
{
    const std::string data = GetDataPath();
    if (!fs::FolderExists(data)) return;
    std::string text;
    for (const std::string& bbq : BbqList) text += bbq + "\r\n";
    lib::WriteStringToFile(fs::Resolve(data, "BBqList.LST"), enc::Utf8ToGbk(text));
}

std::unique_ptr<TTask> TTask::Open(const std::string& fileName, bool openReports)
{
    auto task = std::make_unique<TTask>();
    task->LoadFromFile(fileName, openReports);
    return task;
}

std::string TTask::ReadTaskFile(const std::string& fileName, bool withReason)
{
    try {
        return lib::ReadFileToString(fileName);
    } catch (const std::exception& e) {
        throw qs::Exception(std::string(texts::kTaskFileDamaged) +
                            (withReason ? std::string("\r\n") + e.what() : ""));
    }
}

void TTask::LoadFromFile(const std::string& fileName, bool openReports)
{
    try {
        if (!fs::FileExists(fileName))
            throw qs::Exception(texts::kTaskFileNotFound + fileName + texts::kTaskFileNotFoundTail);
        lib::TMemoryStream memory(ReadTaskFile(fs::Resolve(fileName), false));
        ReadStream(memory);
        FileName = fs::Resolve(fileName);
        CodeDictionary->LoadFromFolder(GetResourcePath());
        if (openReports) {
            if (lib::IWaitWindow* wait = lib::VisibleWaitForm()) {
                wait->SetMax(static_cast<int>(Reports.size()) + 7);
                wait->SetPosition(1);
            }
            // Analysis reports that the catalogue knows are opened on demand.
            if (OptimizeAnalyseOpen && fs::FileExists(ReportCatalogue->GetConfFile())) {
                ReportCatalogue->LoadFromConf();
                std::vector<std::string> order;
                for (const TReportItem& item : Reports) order.push_back(item.Name);
                ReportCatalogue->SortByList(order);
                ReportCatalogue->RemoveAnalysisNames(Reports);
            }
            ReportHistories->Load();
            OpenReports(Reports);
            SplitReportLists();
            LoadFilters();
            UnitCountCell = FindXxbCellByNote("户数", 'I');
        }
        LoadRegistration();
        // Tasks of the "SD" family take their tax authority from the registered unit's name.
        DeriveTaxTypeTag();
        LoadMailParam();
        LoadCharts();
        FinishLoad();
        m_loadFailed = false;
        // The task opens, but not without saying that its administrator account is lost.
        if (IsAdminAccountUnreadable()) ui::ShowError(texts::kAdminAccountUnreadable);
    } catch (...) {
        m_loadFailed = true;
        throw;
    }
}

void TTask::LoadFromFolder(const std::string& folder, bool openReports)
{
    LoadFromFile(
        fs::Resolve(folder.empty() || folder.back() == '/' || folder.back() == '\\' ? folder : folder + "/",
                    texts::kTaskFileName),
        openReports);
}

void TTask::LoadTaskFileOnly(const std::string& fileName)
{
    try {
        lib::TMemoryStream memory(ReadTaskFile(fs::Resolve(fileName), true));
        ReadStream(memory);
        FileName = fs::Resolve(fileName);
        // The names go to the basic or the analysis list by the kind in their file's header. A name whose
        // file cannot be read stays with the basic names, so that saving the task does not lose it.
        std::vector<TReportItem> basic;
        AnalysisReports.clear();
        for (TReportItem& item : Reports) {
            const int kind = ReadReportFileKind(fs::Resolve(Folder(), "_Reports/" + item.Name + ".RPF"));
            if (kind < 0 && !ui::Confirm(texts::kReportUnreadable + item.Name + texts::kReportUnreadableTail))
                qs::Abort();
            (kind == rkBasic || kind == rkPlanar || kind < 0 ? basic : AnalysisReports).push_back(std::move(item));
        }
        Reports = std::move(basic);
        CodeDictionary->LoadFromFolder(fs::Resolve(Folder(), "_Resource"));
        // The tax-type tag is not derived here: a task read only for its definition (merged, copied)
        // keeps the tag it has.
        LoadRegistration();
        LoadMailParam();
        LoadCharts();
        FinishLoad();
        m_loadFailed = false;
    } catch (...) {
        m_loadFailed = true;
        throw;
    }
}

void TTask::OpenReports(std::vector<TReportItem>& names)
{
    std::vector<TReportItem> kept;
    for (TReportItem& item : names) {
        const std::string file = fs::Resolve(Folder(), "_Reports/" + item.Name + ".RPF");
        if (fs::FileExists(file)) {
            if (lib::IWaitWindow* wait = lib::VisibleWaitForm()) {
                wait->SetCaption(texts::kOpeningReport + item.Name);
                wait->StepIt();
            }
            std::unique_ptr<TReport> report = Seam<IFormulaSeam>().MakeReport(this);
            report->Name = item.Name;
            try {
                report->LoadFromFile(file);
            } catch (const EAbort&) {
                throw;
            } catch (const std::exception&) {
                // A damaged report file is left out only when the user agrees; nothing of it is kept.
                if (!ui::Confirm(texts::kReportUnreadable + item.Name + texts::kReportUnreadableTail))
                    qs::Abort();
                continue;
            }
            ReportCatalogue->AddReport(*report);
            item.Object = AdoptOwned<TReport>(std::move(report));
            kept.push_back(std::move(item));
            continue;
        }
        if (!ui::Confirm(texts::kReportFileNotFound + file + "\r\n" + texts::kAskContinue)) qs::Abort();
    }
    names = std::move(kept);
    if (AuditDetailRpt.empty() || !FindReport(AuditDetailRpt)) EnsureAuditNote();
    if (lib::IWaitWindow* wait = lib::VisibleWaitForm()) wait->SetCaption(texts::kInitTaskFormulas);
    InitReportFormulas(names);
}

void TTask::LoadRegistration()
{
    // Also writes "task.ini" back, with fresh identities where the file had none.
    RegInfo->LoadFromFiles(fs::Resolve(Folder(), "task.ini"), fs::Resolve(Folder(), "Userinfo.ini"));
}

void TTask::LoadMailParam() { MailParam->LoadFromIni(GetLocalIniFile()); }

void TTask::FinishLoad()
{
    LoadCodeDefs();  // only while the task file named none
    if (ReportGroups.empty()) {
        auto group = std::make_unique<TRpfGroup>();
        group->Name = texts::kDefaultReportGroup;
        group->SetTask(this);
        ReportGroups.push_back(std::move(group));
    }
    LoadDynamicAnalyses();
    SuspectField.clear();
    ReadBackupCellNames();
}

void TTask::ReadBackupCellNames()
{
    BackUserCell.clear();
    BackupDateCell.clear();
    const TReport* xxb = GetXxbReport();
    if (!xxb) return;
    auto nameOf = [&](const char* field) {
        const TDataCell* cell = xxb->FindCellByFieldName(field);
        return cell && cell->MainCell ? cell->MainCell->GetName() : std::string();
    };
    BackUserCell = nameOf("BACKUSER");
    BackupDateCell = nameOf("BACKUPDATE");
}

void TTask::SaveToFile(const std::string& fileName)
{
    if (m_loadFailed) throw qs::Exception(texts::kTaskNotLoaded);
    lib::TMemoryStream memory;
    WriteStream(memory);
    // The new file takes the old one's place only once it is written in full.
    const std::string target = fs::Resolve(fileName);
    const std::string temporary = target + ".saving";
    try {
        lib::WriteStringToFile(temporary, memory.Bytes());
        std::filesystem::rename(temporary, target);
    } catch (const std::exception& e) {
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
        throw qs::Exception(std::string("can not create file :") + target + " " + e.what());
    }
    const std::size_t slash = target.rfind('/');
    ReportCatalogue->SaveToFile(
        TReportInfos::GetConfFileOf(slash == std::string::npos ? "" : target.substr(0, slash + 1)));
}

void TTask::SaveAll()
{
    if (Modified) {
        SaveToFile(FileName);
        Modified = false;
    }
    for (TReportItem& item : Reports) {
        TReport* report = item.Object.get();
        if (!report || report->IsAuditNoteReport || !report->DefinitionChanged) continue;
        report->DefinitionChanged = 0;
        report->SaveToFile(report->GetFileName());
    }
    for (TReportItem& item : AnalysisReports) {
        TReport* report = item.Object.get();
        if (!report || report->UseSubstitute) continue;
        // Calculation sheets keep their values in the definition.
        const bool valuesChanged = report->IsCalcSheetKind() && report->Modified;
        if ((report->Kind != rkHoriList && report->DefinitionChanged) || valuesChanged)
            report->SaveToFile(report->GetFileName());
        report->DefinitionChanged = 0;
        if (valuesChanged) report->Modified = 0;
    }
}

TDataCell* TTask::FindXxbCellByNote(const std::string& note, char typeLetter) const
{
    TReport* xxb = GetXxbReport();
    if (!xxb) return nullptr;
    for (TDataCell* cell : xxb->DataCells) {
        if (!cell || cell->GetTypeChar() != typeLetter) continue;
        std::string text;
        for (const std::string& line : cell->Note) text += line + "\r\n";
        if (lib::Trim(text) == note) return cell;
    }
    return nullptr;
}

TReport* TTask::GetReport(int index) const
{
    if (index < 0 || index >= static_cast<int>(Reports.size())) return nullptr;
    return Reports[static_cast<std::size_t>(index)].Object.get();
}

TReport* TTask::FindReport(std::string_view name) const
{
    for (const auto* list : {&Reports, &AnalysisReports})
        for (const TReportItem& item : *list)
            if (enc::SameText(item.Name, name)) return item.Object.get();
    return nullptr;
}

bool TTask::IsXxbName(std::string_view name) const { return enc::SameText(name, XxbName); }

std::string TTask::Folder() const
{
    const std::size_t slash = FileName.rfind('/');
    return slash == std::string::npos ? std::string() : FileName.substr(0, slash + 1);
}

void TTask::SetAuditLevelScope(std::uint8_t mode)
{
    AuditScopeMode = mode;
    if (mode > 2) return;  // stored; the set stays as it was
    AuditLevelScope.reset();
    const int first = mode == 0 ? 1 : 0;
    const int last = mode == 1 ? 0 : 5;
    for (int level = first; level <= last; ++level) AuditLevelScope.set(static_cast<std::size_t>(level));
}

}  // namespace qs::api
