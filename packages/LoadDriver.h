// The load driver: takes the files a load wizard fetched, finds the task each belongs to (the task open in
// the main window, a task it opened for an earlier file of the run, or a registered task opened in the
// background), asks where file and task disagree, and lets the package loader write the file. It answers
// the loader's questions about each unit and keeps the counts and the answers not to be asked again.
#pragma once

#include "packages/LoadData.h"

#include <functional>
#include <map>
#include <memory>
#include <string>

namespace qs {
class App;
}

namespace qs::api {
class TTask;
}

namespace qs::packages::uDefaultLoadData {

// A task that received data in this run.
struct TLoadTarget {
    lib::TIntfPtr<api::ITask> Task;
    bool IsSummaryTask = false;
    bool Borrowed = false;              // the task open in the main window
    std::unique_ptr<api::TTask> Owned;  // a task the driver opened for the run
    TLoadTarget();
    ~TLoadTarget();
};

// What the unit-name conflict dialog decides: whether the unit loads; the name may be changed, the
// remembered choice and the ask flag are updated. Installed by the dialog's library.
using TNameConflictResolver =
    std::function<bool(api::ITask& task, api::IUserList& list, std::string& userId, int& choice, bool& ask,
                       const std::string& upid, const std::string& btype, std::string& userName)>;

// The resolver every driver made from now on starts with (the dialogs' library installs its dialog at
// start); empty to remove it.
void SetDefaultNameConflictResolver(App& app, TNameConflictResolver resolver);

class TDefaultCustomLoadData : public lib::TMyInterfacedObject, public ICustomLoadData {
public:
    explicit TDefaultCustomLoadData(TCreateKey key);
    ~TDefaultCustomLoadData() override;

    void SetTask(lib::TIntfPtr<api::ITask> task) override;
    void SetChecker(lib::TIntfPtr<ILoadDataStandardProc> /*checker*/) override {}
    void AdjustWay(int& way, bool& skipFirstPage) override { m_loader->AdjustWay(way, skipFirstPage); }
    bool IsWayAllowed(int way) override { return m_loader->IsWayAllowed(way); }
    void SetMode(int mode) override;
    bool IsPackageFile(const std::string& fileName) override { return m_loader->IsPackageFile(fileName); }
    bool ReadPackageInfo(const std::string& fileName, TPackageInfo& info) override;
    void BeginLoad(const std::string& fileName, lib::TIntfPtr<api::ITask> task, bool& accepted,
                   double submitTime) override;
    bool CheckUnit(std::string& bbq, const std::string& userId, std::string& userName, std::string& /*upid*/,
                   const std::string& btype) override
    {
        return CheckExisting(bbq, userId, userName, btype);
    }
    bool Ready() override { return true; }
    ICustomLoadData* Loader() override { return this; }
    ICustomLoadData* Instance() override { return this; }
    bool Load(lib::TIntfPtr<lib::IProgress> progress, const std::string& fileName) override
    {
        return LoadPackage(std::move(progress), fileName, 0);
    }
    void SetCellHandler(TCellHandler handler) override { m_cellHandler = std::move(handler); }

    bool LoadPackage(lib::TIntfPtr<lib::IProgress> progress, const std::string& fileName, double submitTime);
    // Frees every target and the tasks opened for them.
    void ClearTargets() { m_targets.clear(); }
    TLoadTarget* CurrentTarget() const noexcept { return m_currentTarget; }
    int TargetCount() const noexcept { return static_cast<int>(m_targets.size()); }

    // The loader's questions.
    bool CheckExisting(const std::string& bbq, const std::string& userId, const std::string& userName,
                       const std::string& btype);
    bool CheckUnitList(const std::string& userId, std::string& userName, std::string& upid,
                       const std::string& btype);
    bool CheckPeriod(const std::string& bbq, const std::string& userId);

    // Replaces the resolver the driver was made with.
    void SetNameConflictResolver(TNameConflictResolver resolver) { m_resolveName = std::move(resolver); }

    // Counts of the last package.
    int UnknownCount = 0;
    int AcceptedCount = 0;
    std::string RefusedUnits;  // USERID TAB USERNAME, one line a unit

private:
    class TChecker;
    lib::TIntfPtr<api::ITask> FindTarget(const std::string& guid, const std::string& majorVersion);
    std::string VersionKey(api::ITask& task);
    // 1, 2 or 4 for the buttons "装入", "忽略", "中止" of a question that may be answered for the run.
    int Ask(const std::string& text, bool& ask, int& answer);
    void Log(const std::string& text);

    lib::TIntfPtr<TBrindlenLoadData> m_loader;
    lib::TIntfPtr<TChecker> m_checker;
    lib::TIntfPtr<api::ITask> m_currentTask;
    lib::TIntfPtr<api::ITask> m_targetTask;
    lib::TIntfPtr<lib::IProgress> m_progress;
    TCellHandler m_cellHandler;
    TNameConflictResolver m_resolveName;
    int m_mode = 0;
    bool m_isJmz = false;
    std::map<std::string, std::unique_ptr<TLoadTarget>> m_targets;
    TLoadTarget* m_currentTarget = nullptr;
    // Remembered answers: ask flag and answer (1 load, 2 ignore).
    bool m_askExisting = true, m_askVersion = true, m_askOtherTask = true, m_askPeriod = true, m_askName = true;
    int m_existingAnswer = 1, m_versionAnswer = 1, m_otherTaskAnswer = 1, m_periodAnswer = 1;
    int m_nameChoice = 0;
};

// The driver of data-return lists: ".QYM" banner packages whose head holds isBackData=TRUE.
class TBackDataCustomLoadData : public TDefaultCustomLoadData {
public:
    explicit TBackDataCustomLoadData(TCreateKey key) : TDefaultCustomLoadData(key) {}
    bool IsPackageFile(const std::string& fileName) override;
    // Raises "错误的退回清单格式！" for a package that is no return list.
    bool ReadPackageInfo(const std::string& fileName, TPackageInfo& info) override;
};

}  // namespace qs::packages::uDefaultLoadData
