// Where the files of a task lie (every path derives from the folder of the task file, found whatever the
// case of its parts), the small per-task files read while a task is opened, and the evaluation that the
// task lends its code tables.
#include "share/api/Task.h"

#include "lib/FolderOps.h"
#include "lib/ProgramConst.h"
#include "lib/StringMap.h"
#include "platform/encoding/Gbk.h"
#include "platform/fs/Path.h"
#include "share/api/CodeDictionary.h"
#include "share/api/Report.h"
#include "share/api/UnitServices.h"
#include "share/api/UserList.h"
#include "share/api/WaitWindow.h"

#include <algorithm>
#include <filesystem>

namespace qs::api {

namespace {
// Matched by IsMainDatasetName without regard to ASCII case, so "main" and "MAIN" name it too.
constexpr std::string_view kMainDataset = "Main";
}

std::string TTask::GetTaskPath() const { return Folder(); }
std::string TTask::GetTaskFile(std::string_view name) const { return fs::Resolve(Folder(), name); }
std::string TTask::GetTaskIniFile() const { return GetTaskFile(lib::TaskIniName); }
std::string TTask::GetUserInfoFile() const { return GetTaskFile(lib::UserInfoIniName); }
std::string TTask::GetLocalIniFile() const { return GetTaskFile("Local.ini"); }
// Keeps a trailing separator so the dataset folder below resolves inside it.
std::string TTask::GetDataPath() const { return GetTaskFile("data\\"); }
std::string TTask::GetDatasetPath() const { return fs::Resolve(GetDataPath(), CurrentDataset + "\\"); }

bool TTask::IsMainDatasetName(std::string_view dataset)
{
    return enc::AsciiLower(dataset) == enc::AsciiLower(kMainDataset);
}

std::string TTask::GetDatasetUserInfoFile(std::string_view dataset) const
{
    // The main dataset keeps its user info in the task folder itself; every other dataset keeps it
    // in data\<dataset>\.
    if (IsMainDatasetName(dataset)) return GetUserInfoFile();
    return fs::SafeJoin(GetDataPath(), std::string(dataset) + "\\" + std::string(lib::UserInfoIniName));
}

std::string TTask::GetUserListFileName() const { return GetTaskFile("userlist\\userlist.dbf"); }
std::string TTask::GetTaskUserFile() const { return GetTaskFile("TaskUser.dbf"); }
std::string TTask::GetLoginLogFile() const { return GetTaskFile("LoginLog.dbf"); }

std::string TTask::GetResourcePath() const
{
    std::string path = GetTaskFile("_Resource");
    // Drops one trailing '/', so callers get the folder without a separator: ".../_Resource/"
    // becomes ".../_Resource".
    if (!path.empty() && path.back() == '/') path.pop_back();
    return path;
}

std::string TTask::GetFilterFile() const { return GetTaskFile("_Resource\\Filter.sys"); }
std::string TTask::GetFilter2File() const { return GetTaskFile("_Resource\\Filter2.sys"); }
std::string TTask::GetChartPath() const { return GetTaskFile("_Chart\\"); }
std::string TTask::GetOlapPath() const { return GetTaskFile("_OLAP\\"); }

std::string TTask::GetFillNoteFile() const
{
    const std::string folder = fs::CreateFolders(Folder(), "_resource\\Note\\");
    std::vector<std::string> files;
    // After sorting, the alphabetically first matching file wins, so with both a .doc and a .txt
    // note the .doc is returned; an empty list gives an empty path.
    lib::ListFiles(folder, files, "填报说明.*", true, false, false);
    std::sort(files.begin(), files.end());  // the folder's own order is not stable
    return files.empty() ? std::string() : files.front();
}

std::string TTask::GetPackageFileName() const
{
    std::string folder = Folder();
    while (!folder.empty() && folder.back() == '/') folder.pop_back();
    // When there is no '/', npos + 1 wraps to 0 and the whole name is taken; for
    // "/tasks/Survey.v2/" the slashes go, "Survey.v2" loses its last extension and the result is
    // "Survey.JWT".
    std::string name = folder.substr(folder.find_last_of('/') + 1);
    const std::size_t dot = name.rfind('.');
    if (dot != std::string::npos) name.erase(dot);
    return name + ".JWT";
}

TUserList& TTask::GetUserList()
{
    if (!UserList) {
        const std::string file = GetUserListFileName();
        // The reporting-units service, when installed, may repair the table file before it is
        // opened.
        if (const TUnitServices* units = UnitServices(); units && units->FixUserListTable)
            units->FixUserListTable(file, VisibleWaitForm());
        auto list = MakeOwned<TUserList>();
        list->Open(file, false);
        // Stored only after Open returns, so if Open raises UserList stays empty and the next call
        // tries again.
        UserList = std::move(list);
    }
    return *UserList;
}

TSubmitLog& TTask::GetSubmitLog()
{
    if (!SubmitLog) {
        auto log = MakeOwned<TSubmitLog>();
        log->Open(GetTaskFile("_Resource\\submitLog.dbf"));
        // As with the user list, a raising Open leaves SubmitLog empty for a retry.
        SubmitLog = std::move(log);
    }
    return *SubmitLog;
}

lib::TStringMap& TTask::GetUseInfMap()
{
    if (!UseInfMap) {
        // Lines split on "\r\n", keys from values on "=".
        UseInfMap = std::make_unique<lib::TStringMap>("\r\n", "=");
        const std::string file = GetTaskFile("taskuseinf.ini");
        try {
            // A missing file leaves the map empty rather than raising.
            if (fs::FileExists(file)) UseInfMap->LoadFromFile(file);
        } catch (const std::exception&) {
            UseInfMap->Clear();  // usage figures are a convenience: a damaged file starts them afresh
        }
    }
    return *UseInfMap;
}

void TTask::LoadCodeDefs()
{
    // Runs once per task; but a resource folder with no .COD files leaves the list empty, so every
    // call scans again.
    if (!CodeDefs.empty()) return;
    std::vector<std::string> files;
    lib::ListFiles(GetResourcePath(), files, "*.COD", true, false, false);
    std::sort(files.begin(), files.end());
    // Each file becomes a definition named by its stem, with the other members empty or false:
    // "_Resource/Trade.COD" gives "Trade".
    for (const std::string& file : files) CodeDefs.push_back({std::filesystem::path(file).stem().string(), "", "", false});
}

// ---- expression evaluation for the code tables ----

std::string TTask::EvaluateForCode(const std::string& reportName, const std::string& expression)
{
    // An empty name means the information report; an unknown one falls back to the first report,
    // and with no reports the result is empty.
    TReport* report = reportName.empty() ? GetXxbReport() : FindReport(reportName);
    if (!report && !Reports.empty()) report = Reports.front().Object.get();
    return report ? report->EvaluateExpression(expression) : std::string();
}

void TTask::InstallCodeEvaluator()
{
    // The callback captures this, so the dictionary may call it only while this task lives.
    if (CodeDictionary)
        CodeDictionary->SetOnEvaluate(
            [this](const std::string& reportName, const std::string& expression) { return EvaluateForCode(reportName, expression); });
}

}  // namespace qs::api
