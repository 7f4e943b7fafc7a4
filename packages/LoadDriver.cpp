/*
 * Drives the load of one package file into a task. LoadPackage reads the file's head, picks the
 * target task through FindTarget, asks the user where file and task disagree, then calls BeginLoad
 * and the TBrindlenLoadData loader's Load. During the load the loader calls back through TChecker
 * into CheckExisting, CheckUnitList and CheckPeriod, which read m_targetTask. BeginLoad sets
 * m_targetTask, so it must run before Load. Answers given with "don't ask again" persist across
 * packages of a run, and tasks opened for targets stay in m_targets until ClearTargets.
 */
#include "packages/LoadDriver.h"

#include "lib/OptionText.h"
#include "packages/PackageText.h"
#include "packages/StructureHash.h"
#include "packages/Texts.h"
#include "platform/base/App.h"
#include "platform/base/Error.h"
#include "platform/encoding/Gbk.h"
#include "platform/ui/UserInteraction.h"
#include "share/api/facade/RpAbstractTask.h"
#include "share/api/folder/TaskLoading.h"
#include "share/api/folder/TaskRegMgr.h"
#include "share/api/task/Task.h"
#include "share/api/task/TaskOption.h"

#include <filesystem>

namespace qs::packages::uDefaultLoadData {

namespace {

std::string BaseName(const std::string& fileName)
{
    return std::filesystem::path(fileName).filename().string();
}

// An empty message or "cancel" marks a user abort. Ask's abort raises Exception("") and
// CheckExisting raises "cancel"; LoadPackage rethrows these instead of logging them as a failed
// file.
bool IsCancel(const qs::Exception& e) { return e.Message().empty() || e.Message() == "cancel"; }

// The button values Ask and CheckPeriod compare against after the check-box bits are masked off;
// any other button counts as ignore.
constexpr int kLoad = 1, kIgnore = 2, kAbort = 4;

}  // namespace

TLoadTarget::TLoadTarget() = default;
TLoadTarget::~TLoadTarget()
{
    // The facade goes before the task it stands for.
    Task = nullptr;
}

// Hands the loader the driver's questions without the loader holding the driver.
class TDefaultCustomLoadData::TChecker : public lib::TMyInterfacedObject, public ILoadDataStandardProc {
public:
    // The driver is held by raw pointer; the driver's destructor detaches this checker from the
    // loader before the driver goes.
    TChecker(TCreateKey key, TDefaultCustomLoadData& driver) : TMyInterfacedObject(key), m_driver(&driver) {}
    bool CheckExisting(const std::string& bbq, const std::string& userId, const std::string& userName,
                       const std::string& btype) override
    {
        return m_driver->CheckExisting(bbq, userId, userName, btype);
    }
    bool CheckUnitList(const std::string& userId, std::string& userName, std::string& upid,
                       const std::string& btype) override
    {
        return m_driver->CheckUnitList(userId, userName, upid, btype);
    }
    bool CheckPeriod(const std::string& bbq, const std::string& userId) override
    {
        return m_driver->CheckPeriod(bbq, userId);
    }

private:
    TDefaultCustomLoadData* m_driver;
};

namespace {

// The App's slot of the resolver new drivers start with.
struct TDefaultResolver {
    TNameConflictResolver resolver;
};

}  // namespace

void SetDefaultNameConflictResolver(App& app, TNameConflictResolver resolver)
{
    // Only drivers constructed afterwards see the new resolver, because the constructor copies it
    // once.
    app.GetOrCreate<TDefaultResolver>().resolver = std::move(resolver);
}

// Without an App, or with no resolver installed, m_resolveName stays empty, and a unit-name
// conflict in CheckUnitList then raises kNameConflictNotBuilt.
TDefaultCustomLoadData::TDefaultCustomLoadData(TCreateKey key)
    : TMyInterfacedObject(key), m_loader(Create<TBrindlenLoadData>()), m_checker(Create<TChecker>(*this))
{
    m_loader->SetChecker(m_checker);
    if (App::Exists())
        if (const TDefaultResolver* slot = App::Instance().Find<TDefaultResolver>())
            m_resolveName = slot->resolver;
}

TDefaultCustomLoadData::~TDefaultCustomLoadData()
{
    // The loader's links to the checker and task are cut first. m_targetTask is released before
    // m_targets, which may own the task behind it.
    m_loader->SetChecker(nullptr);
    m_loader->SetTask(nullptr);
    m_targetTask = nullptr;
    m_targets.clear();
}

// The same task becomes the driver's main-window task, which FindTarget prefers, and the loader's
// task.
void TDefaultCustomLoadData::SetTask(lib::TIntfPtr<api::ITask> task)
{
    m_currentTask = task;
    m_loader->SetTask(std::move(task));
}

// Mode 3 lets FindTarget match the current task by guid alone and makes LoadPackage switch
// RawValuesAsHex off for the load.
void TDefaultCustomLoadData::SetMode(int mode)
{
    m_loader->SetMode(mode);
    m_mode = mode;
}

void TDefaultCustomLoadData::Log(const std::string& text)
{
    if (m_progress) m_progress->AddMessage(text);
}

bool TDefaultCustomLoadData::ReadPackageInfo(const std::string& fileName, TPackageInfo& info)
{
    // The loader's own head reading is tried first; the version 3.0 head reader is the fallback.
    return m_loader->ReadPackageInfo(fileName, info) || ReadPackageInfo3(fileName, info);
}

void TDefaultCustomLoadData::BeginLoad(const std::string& fileName, lib::TIntfPtr<api::ITask> task,
                                       bool& accepted, double submitTime)
{
    m_targetTask = task;
    m_loader->BeginLoad(fileName, std::move(task), accepted, submitTime);
}

std::string TDefaultCustomLoadData::VersionKey(api::ITask& task)
{
    // For ".JMZ" files the head's MajorVersion field is compared with the task's structure hash
    // rather than its major version.
    return m_isJmz ? task.CalcStructureHash() : task.GetMajorVersion();
}

lib::TIntfPtr<api::ITask> TDefaultCustomLoadData::FindTarget(const std::string& guid,
                                                             const std::string& majorVersion)
{
    m_currentTarget = nullptr;
    // Creates the cache entry once and marks it Borrowed. It always returns the current task
    // itself, even when the entry already existed.
    const auto borrow = [&](const std::string& key) {
        std::unique_ptr<TLoadTarget>& entry = m_targets[key];
        if (!entry) {
            entry = std::make_unique<TLoadTarget>();
            entry->Task = m_currentTask;
            entry->Borrowed = true;
        }
        m_currentTarget = entry.get();
        return m_currentTask;
    };
    const std::string key = guid + "." + majorVersion;
    if (m_currentTask && m_currentTask->GetGuid() == guid &&
        (m_mode == 3 || m_isJmz || m_currentTask->GetMajorVersion() == majorVersion))
        return borrow(key);
    if (const auto found = m_targets.find(key); found != m_targets.end()) {
        m_currentTarget = found->second.get();
        return m_currentTarget->Task;
    }
    api::TTaskEntry entry;
    if (!api::FindRegisteredTask(guid, majorVersion, entry)) return nullptr;
    api::TTask* current = m_currentTask ? m_currentTask->GetTaskObject() : nullptr;
    // The registry entry is the very task already open, compared by ASCII-upper file name, so it
    // is borrowed rather than opened twice.
    if (current && enc::AsciiUpper(current->FileName) == enc::AsciiUpper(entry.FileName))
        return borrow(entry.Guid + "." + entry.MainVersion);
    // Another registered task: opened in the background and kept until the targets are cleared.
    auto target = std::make_unique<TLoadTarget>();
    target->Owned = std::make_unique<api::TTask>();
    api::LoadTaskWithReports(*target->Owned,
                             std::filesystem::path(entry.FileName).parent_path().string() + "/");
    target->Task = target->Owned->GetNetTaskIntf();
    m_currentTarget = target.get();
    lib::TIntfPtr<api::ITask> task = target->Task;
    m_targets[key] = std::move(target);
    return task;
}

// With ask cleared, the remembered answer comes back without showing the dialog. For example,
// picking Ignore with the box checked sets answer to 2 and ask to false, so every later call
// returns 2.
int TDefaultCustomLoadData::Ask(const std::string& text, bool& ask, int& answer)
{
    if (!ask) return answer;
    ui::ChoiceRequest request;
    request.caption = texts::kConfirmCaption;
    request.text = text;
    request.checkTexts = {texts::kDontAskAgain};
    request.buttonTexts = {texts::kLoadButton, texts::kIgnoreButton, texts::kAbortButton};
    const int choice = ui::Port().ShowChoice(request);
    const int button = choice & ~(ui::kChoiceCheck1 | ui::kChoiceCheck2);
    answer = button == kLoad || button == kAbort ? button : kIgnore;
    if (choice & ui::kChoiceCheck1) ask = false;
    return answer;
}

// Returns false when the file's data did not go in and true when BeginLoad turned the package
// away. Counts and the refused list are reset for each package.
bool TDefaultCustomLoadData::LoadPackage(lib::TIntfPtr<lib::IProgress> progress, const std::string& fileName,
                                         double submitTime)
{
    m_progress = std::move(progress);
    UnknownCount = AcceptedCount = 0;
    RefusedUnits.clear();
    const std::string name = BaseName(fileName);
    TPackageInfo info;
    try {
        if (!ReadPackageInfo(fileName, info)) {
            Log(FillIn(texts::kNoTaskInfo, {name}));
            return false;
        }
    } catch (const qs::Exception& e) {
        if (IsCancel(e)) throw;
        Log(FillIn(texts::kLoadFailed, {fileName, e.Message()}));
        return false;
    }
    m_isJmz = enc::AsciiUpper(name).ends_with(".JMZ");
    lib::TIntfPtr<api::ITask> target = FindTarget(info.Guid, info.MajorVersion);

    // Another task than the open one fits the file; a version mismatch is asked about separately
    // below.
    if (m_currentTask && target && target != m_currentTask && VersionKey(*target) == info.MajorVersion) {
        const int answer =
            Ask(texts::kOtherTaskHead + name + texts::kOtherTaskTail, m_askOtherTask, m_otherTaskAnswer);
        if (answer == kAbort) throw Exception("");
        if (answer != kLoad) return false;
    }
    if (target && VersionKey(*target) != info.MajorVersion) {
        const int answer = Ask(name + "\r\n" + texts::kVersionHead + "\"" + target->GetCaption() + "\"" +
                                   texts::kVersionMiddle + "\r\n" + texts::kVersionTail,
                               m_askVersion, m_versionAnswer);
        if (answer == kAbort) throw Exception("");
        if (answer != kLoad) return false;
        Log(FillIn(texts::kLoadingOtherVersion, {name, target->GetCaption()}) + texts::kLoadingOtherVersionTail);
    }
    // No registered task fits. The current task is used when its structure hash equals the file's
    // version key, or, after a Yes to the force-load question, when its banner structure digest
    // equals the file's non-empty StructureHash.
    if (!target) {
        const auto notFound = [&] {
            Log(FillIn(texts::kTaskNotFound, {name, info.Guid, info.MajorVersion}));
            return false;
        };
        if (!m_currentTask) return notFound();
        const std::string guid = m_currentTask->GetGuid(), major = m_currentTask->GetMajorVersion();
        if (m_currentTask->CalcStructureHash() != info.MajorVersion) {
            if (BannerStructureDigest(BannerStructureEntries(*m_currentTask)) != info.StructureHash ||
                info.StructureHash.empty())
                return notFound();
            ui::MessageBoxRequest box;
            box.caption = texts::kConfirmCaption;
            box.text = FillIn(texts::kForceLoad, {fileName, guid, major, info.Guid, info.MajorVersion});
            box.icon = ui::Icon::Question;
            box.buttons = ui::Buttons::YesNo;
            if (ui::Port().ShowMessage(box) != ui::Answer::Yes) return false;
        }
        const bool jmz = m_isJmz;
        m_isJmz = false;
        // Looking up the current task's own guid and major version borrows the current task.
        target = FindTarget(guid, major);
        m_isJmz = jmz;
        if (!target) return notFound();
    }
    // Register type 1 marks a task that is no summary task; CheckUnitList handles type 1 the same
    // way.
    m_currentTarget->IsSummaryTask = target->GetRegisterType() != 1;

    bool accepted = true;
    BeginLoad(fileName, target, accepted, submitTime);
    if (!accepted) {
        Log(FillIn(texts::kPackageIgnored, {fileName}));
        return true;
    }
    m_loader->SetCellHandler(m_cellHandler);
    api::TTask* task = target->GetTaskObject();
    // The RawValuesAsHex flag is restored both after a normal return and when Load raises.
    const bool hex = task && task->RawValuesAsHex;
    if (task && m_mode == 3) task->RawValuesAsHex = false;
    bool result = false;
    try {
        result = m_loader->Load(m_progress, fileName);
    } catch (const qs::Exception& e) {
        if (task) task->RawValuesAsHex = hex;
        if (IsCancel(e)) throw;
        Log(FillIn(texts::kLoadFailed, {fileName, e.Message()}));
        return false;
    }
    if (task) task->RawValuesAsHex = hex;
    return result;
}

bool TDefaultCustomLoadData::CheckPeriod(const std::string& bbq, const std::string& userId)
{
    // A unit of another period is asked about whatever the target task.
    if (!m_targetTask || bbq == m_targetTask->GetCurrentBbq()) return true;
    if (m_askPeriod) {
        ui::ChoiceRequest request;
        request.caption = texts::kConfirmCaption;
        request.text = texts::kUserQuoteHead + userId + texts::kOtherPeriodTail;
        request.checkTexts = {texts::kDontAskAgain};
        request.buttonTexts = {texts::kImportButton, texts::kIgnoreButton};
        const int choice = ui::Port().ShowChoice(request);
        // This question has no abort; any button but load is stored as ignore.
        m_periodAnswer = (choice & ~(ui::kChoiceCheck1 | ui::kChoiceCheck2)) == kLoad ? kLoad : kIgnore;
        if (choice & ui::kChoiceCheck1) m_askPeriod = false;
    }
    return m_periodAnswer == kLoad;
}

bool TDefaultCustomLoadData::CheckExisting(const std::string& bbq, const std::string& userId,
                                           const std::string& userName, const std::string& btype)
{
    lib::TIntfPtr<api::IRpReportData> xxb = m_targetTask->GetXxbReport()->GetData();
    // A unit not yet in the information report for this period and type loads without asking.
    if (!xxb->Locate(bbq, userId, btype)) return true;
    // A task tagged SDDQ and registered as "000000" never asks and uses the remembered answer,
    // which is load unless changed earlier.
    const bool sddq =
        m_targetTask->GetOption("TaskTag").starts_with("SDDQ") && m_targetTask->GetUserId() == "000000";
    if (!m_askExisting || sddq) return m_existingAnswer == kLoad;
    const int answer = Ask(texts::kUserQuoteHead + userName + "(" + userId + ")" + texts::kExistsTail,
                           m_askExisting, m_existingAnswer);
    if (answer == kAbort) throw Exception("cancel");
    return answer == kLoad;
}

bool TDefaultCustomLoadData::CheckUnitList(const std::string& userId, std::string& userName,
                                           std::string& upid, const std::string& btype)
{
    const std::string regId = m_targetTask->GetUserId();
    // An upper code of "--" becomes the registered unit's code, except for the registered unit
    // itself.
    if (upid == "--" && userId != regId) upid = regId;
    if (m_targetTask->GetRegisterType() == 1) {
        upid = m_targetTask->GetUpId();
        ++AcceptedCount;
        return true;
    }
    api::TTask* task = m_targetTask->GetTaskObject();
    // Without a task object, unknown units are added to the list (mode 1) and names are checked.
    const int mode = task ? task->Option->RecieveUnExistUserMode : 1;
    const bool checkName = task ? task->Option->checkusername : true;
    lib::TIntfPtr<api::IUserList> list = m_targetTask->GetUserList();
    if (list && list->Locate(userId, btype)) {
        // A unit without a name in the file (tax text files name units by code only) conflicts with none.
        if (checkName && !userName.empty() && userName != list->GetUserName()) {
            if (!m_resolveName) throw Exception(texts::kNameConflictNotBuilt);
            std::string id = userId;
            if (!m_resolveName(*m_targetTask, *list, id, m_nameChoice, m_askName, upid, btype, userName))
                return false;
        }
        // The list's upper code overrides the one read from the file.
        upid = list->GetUpid();
        ++AcceptedCount;
        return true;
    }
    // Unknown units: mode 0 refuses them, mode 1 appends them to the unit list, and any other
    // nonzero mode accepts them without adding.
    if (mode != 0) {
        ++UnknownCount;
        if (mode == 1 && list) {
            list->AppendStart();
            list->SetUserId(userId);
            list->SetUpid(upid);
            list->SetUserName(userName);
            list->SetBtype(btype);
            list->Post();
        }
        ++AcceptedCount;
        return true;
    }
    RefusedUnits += userId + "\t" + userName + "\n";
    Log(texts::kUserPrefix + std::string("\"") + userName + "\"" + texts::kNotInListTail);
    return false;
}

bool TBackDataCustomLoadData::IsPackageFile(const std::string& fileName)
{
    // Only the extension is checked; whether the head marks a return list is checked in
    // ReadPackageInfo.
    return enc::AsciiUpper(BaseName(fileName)).ends_with(".QYM");
}

bool TBackDataCustomLoadData::ReadPackageInfo(const std::string& fileName, TPackageInfo& info)
{
    if (!TDefaultCustomLoadData::ReadPackageInfo(fileName, info)) return false;
    // A readable package without isBackData=TRUE, compared case-insensitively, raises rather than
    // returning false, so LoadPackage logs kLoadFailed with this message.
    if (enc::AsciiUpper(lib::ReadListOption(info.HeadText, "isBackData")) != "TRUE")
        throw Exception(texts::kBadBackData);
    return true;
}

}  // namespace qs::packages::uDefaultLoadData
