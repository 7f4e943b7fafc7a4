// Where the files of a task lie (every path derives from the folder of the task file, found whatever the
// case of its parts), the small per-task files read while a task is opened, and the evaluation that the
// task lends its code tables.
#include "share/api/task/Task.h"

#include "lib/FolderOps.h"
#include "lib/ProgramConst.h"
#include "lib/StringMap.h"
#include "lib/WaitWindow.h"
#include "platform/base/Seam.h"
#include "platform/encoding/Gbk.h"
#include "platform/fs/Path.h"
#include "share/api/Texts.h"
#include "share/api/folder/TaskFolder.h"
#include "share/api/report/Report.h"
#include "share/api/seams/AnalysisSeam.h"
#include "share/api/seams/ChartSeam.h"
#include "share/api/seams/DynAnalysisSeam.h"
#include "share/api/seams/UnitSeam.h"
#include "share/api/storage/CodeDictionary.h"
#include "share/api/storage/UserList.h"
#include "share/api/task/ChangeLog.h"
#include "share/api/task/DynamicAnalysis.h"
#include "share/api/task/ReportInfos.h"

#include <algorithm>
#include <filesystem>

namespace qs::api {

namespace {

// A path inside the task folder from its parts, Windows-style.
std::string Sub(std::string_view folder, std::string_view name = {})
{
    // Joins with a backslash even when name is empty, e.g. Sub("Data") gives "Data\".
    return std::string(folder) + "\\" + std::string(name);
}

}  // namespace

namespace {

// Compared only through IsMainDatasetName, in ASCII lower case, so "MAIN" and "main" both match.
constexpr std::string_view kMainDataset = "Main";

// The files of a folder in name order (the folder's own order is not stable).
std::vector<std::string> SortedFiles(const std::string& folder, std::string_view mask, bool recurse)
{
    std::vector<std::string> files;
    lib::ListFiles(folder, files, mask, true, false, recurse);
    // std::string ordering compares bytes, so the order is case-sensitive: "B.cht" sorts before
    // "a.cht".
    std::sort(files.begin(), files.end());
    return files;
}

// Drops the folder and the last extension, e.g. "charts\Sales.cht" gives "Sales".
std::string Stem(const std::string& file) { return std::filesystem::path(file).stem().string(); }

}  // namespace

std::string TTask::GetTaskPath() const { return Folder(); }
// Every task path below is built through this call, which resolves the name against the task
// folder.
std::string TTask::GetTaskFile(std::string_view name) const { return fs::Resolve(Folder(), name); }
std::string TTask::GetTaskIniFile() const { return GetTaskFile(lib::TaskIniName); }
std::string TTask::GetUserInfoFile() const { return GetTaskFile(lib::UserInfoIniName); }
std::string TTask::GetLocalIniFile() const { return GetTaskFile(taskfolder::kLocalIni); }
// The data path ends in a separator because Sub(kData) has no name after its backslash.
std::string TTask::GetDataPath() const { return GetTaskFile(Sub(taskfolder::kData)); }
// CurrentDataset may come from a user or a package.
std::string TTask::GetDatasetPath() const { return fs::SafeJoin(GetDataPath(), CurrentDataset + "\\"); }

bool TTask::IsMainDatasetName(std::string_view dataset)
{
    // Only ASCII letters are folded; any other bytes must match exactly.
    return enc::AsciiLower(dataset) == enc::AsciiLower(kMainDataset);
}

std::string TTask::GetDatasetUserInfoFile(std::string_view dataset) const
{
    // The "main" dataset keeps its user information in the task-level file; every other dataset
    // keeps it inside its own folder under the data path.
    if (IsMainDatasetName(dataset)) return GetUserInfoFile();
    return fs::SafeJoin(GetDataPath(), std::string(dataset) + "\\" + std::string(lib::UserInfoIniName));
}

std::string TTask::GetUserListFileName() const
{
    return GetTaskFile(Sub(taskfolder::kUserList, taskfolder::kUserListTable));
}
std::string TTask::GetTaskUserFile() const { return GetTaskFile(taskfolder::kTaskUserTable); }
std::string TTask::GetLoginLogFile() const { return GetTaskFile(taskfolder::kLoginLogTable); }

std::string TTask::GetResourcePath() const
{
    std::string path = GetTaskFile(taskfolder::kResource);
    // One trailing '/' is removed, so callers can append their own separator.
    if (!path.empty() && path.back() == '/') path.pop_back();
    return path;
}

std::string TTask::GetFilterFile() const
{
    return GetTaskFile(Sub(taskfolder::kResource, taskfolder::kFilter));
}
std::string TTask::GetFilter2File() const
{
    return GetTaskFile(Sub(taskfolder::kResource, taskfolder::kFilter2));
}
std::string TTask::GetChartPath() const { return GetTaskFile(Sub(taskfolder::kChart)); }
std::string TTask::GetOlapPath() const { return GetTaskFile(Sub(taskfolder::kOlap)); }

std::string TTask::GetFillNoteFile() const
{
    // The note folder is created if missing. The first match in sorted order is returned, or an
    // empty string when nothing matches.
    const std::string folder = fs::CreateFolders(Folder(), "_resource\\Note\\");
    const std::vector<std::string> files = SortedFiles(folder, "填报说明.*", false);
    return files.empty() ? std::string() : files.front();
}

std::string TTask::GetPackageFileName() const
{
    // Trailing '/' characters are stripped, the last path component is taken and its last
    // extension dropped, e.g. "/tasks/Sales.v1/" gives "Sales.JWT". With no '/' at all, npos + 1
    // is 0 and the whole name is kept.
    std::string folder = Folder();
    while (!folder.empty() && folder.back() == '/') folder.pop_back();
    std::string name = folder.substr(folder.find_last_of('/') + 1);
    const std::size_t dot = name.rfind('.');
    if (dot != std::string::npos) name.erase(dot);
    return name + ".JWT";
}

TUserList& TTask::GetUserList()
{
    // Built on first use: the table is repaired before it is opened, and UserList is set only
    // after Open returns, so a failed open leaves it empty for the next call to retry.
    if (!UserList) {
        const std::string file = GetUserListFileName();
        Seam<IUnitSeam>().FixUserListTable(file, lib::VisibleWaitForm());
        auto list = MakeOwned<TUserList>();
        list->Open(file, false);
        UserList = std::move(list);
    }
    return *UserList;
}

TSubmitLog& TTask::GetSubmitLog()
{
    // Created on first use in the same way; a failed Open leaves SubmitLog empty.
    if (!SubmitLog) {
        auto log = MakeOwned<TSubmitLog>();
        log->Open(GetTaskFile(Sub(taskfolder::kResource, taskfolder::kSubmitLog)));
        SubmitLog = std::move(log);
    }
    return *SubmitLog;
}

lib::TStringMap& TTask::GetUseInfMap()
{
    if (!UseInfMap) {
        // Entries are separated by CRLF and split at "=". A missing file leaves the map empty.
        UseInfMap = std::make_unique<lib::TStringMap>("\r\n", "=");
        const std::string file = GetTaskFile(taskfolder::kUseInfIni);
        try {
            if (fs::FileExists(file)) UseInfMap->LoadFromFile(file);
        } catch (const std::exception&) {
            UseInfMap->Clear();  // usage figures are a convenience: a damaged file starts them afresh
        }
    }
    return *UseInfMap;
}

void TTask::LoadCodeDefs()
{
    // Filled only when empty; each code file becomes an entry with empty second and third fields
    // and false.
    if (!CodeDefs.empty()) return;
    std::vector<std::string> names;
    lib::ListCodeFileNames(GetResourcePath(), names);
    for (std::string& name : names) CodeDefs.push_back({std::move(name), "", "", false});
}

TUpdatelogTable& TTask::GetUpdateLogTable()
{
    if (!UpdateLog) {
        auto table = MakeOwned<TUpdatelogTable>();
        // The file name is set before Open, which reads FileNameOverride.
        table->FileNameOverride = GetChangeLogFileName(Folder());
        table->Open();
        UpdateLog = std::move(table);
    }
    return *UpdateLog;
}

// ---- charts, filters and dynamic analyses ----

void TTask::LoadCharts()
{
    IChartSeam& charts = Seam<IChartSeam>();
    for (const std::string& file : SortedFiles(GetChartPath(), "*.cht", false)) {
        std::unique_ptr<TChatInfo> chart = charts.MakeChart();
        // Charts loaded before a null result are kept; loading stops at the first one.
        if (!chart) return;  // no charts without their subsystem
        chart->Name = Stem(file);
        chart->LoadFromFile(file);
        Charts.push_back(AdoptOwned(std::move(chart)));
    }
}

int TTask::IndexOfChart(std::string_view name) const
{
    for (std::size_t i = 0; i < Charts.size(); ++i)
        if (Charts[i]->Name == name) return static_cast<int>(i);
    return -1;
}

void TTask::DeleteChart(std::string_view name)
{
    const int index = IndexOfChart(name);
    if (index < 0) return;
    // The chart is moved out before the erase so its name is still available for the file path.
    TOwned<TChatInfo> chart = std::move(Charts[static_cast<std::size_t>(index)]);
    Charts.erase(Charts.begin() + index);
    const std::string file = fs::Resolve(GetChartPath(), chart->Name + std::string(taskfolder::kChartExt));
    std::error_code ignored;
    // A missing file is skipped, and a failed removal is ignored through the error_code.
    if (fs::FileExists(file)) std::filesystem::remove(file, ignored);
}

void TTask::LoadDynamicAnalyses()
{
    // The folder is created if missing and read recursively; files that no analysis class
    // recognizes are skipped.
    const std::string folder = fs::CreateFolders(Folder(), Sub(taskfolder::kOlap));
    const IDynAnalysisSeam& classes = Seam<IDynAnalysisSeam>();
    for (const std::string& file : SortedFiles(folder, "", true)) {
        const IDynamicAnalyseClass* cls = classes.FindByFile(file);
        if (!cls) continue;
        std::unique_ptr<TdynamicAnalyseObj> object = cls->Make(*this);
        object->LoadFromFile(file);
        object->Name = Stem(file);
        // The container is created with the first recognized analysis, so DynamicAnalyses stays
        // null when none is found.
        if (!DynamicAnalyses) DynamicAnalyses = MakeOwned<TdynamicAnalyseObjs>();
        const std::string caption = object->GetCaption();
        ReportCatalogue->SetInfo(TReportInfo::kDynamicKind, object->Name, true, texts::kDynamicAnalysisGroup,
                                 caption, caption);
        DynamicAnalyses->Add(std::move(object));
    }
}

void TTask::LoadFilters()
{
    if (!Filters) Filters = AdoptOwned(Seam<IAnalysisSeam>().MakeFilters(*this));
    if (!Filters) return;
    const std::string current = GetFilter2File();
    const std::string older = GetFilterFile();
    // The current filter file wins. The older file is imported only when the current one is
    // missing, then saved in the current format, so the next load reads that file.
    if (fs::FileExists(current)) {
        Filters->LoadFromFile(current);
    } else if (fs::FileExists(older)) {
        Filters->ImportOldFile(older);
        SaveFilters();
    }
}

void TTask::SaveFilters()
{
    if (Filters) Filters->SaveToFile(GetFilter2File());
}

// ---- expression evaluation for the code tables ----

std::string TTask::EvaluateForCode(const std::string& reportName, const std::string& expression)
{
    // An empty name picks the information report. An unknown name, or no information report, falls
    // back to the first report, and there is an empty result when the task has no reports.
    TReport* report = reportName.empty() ? GetXxbReport() : FindReport(reportName);
    if (!report && !Reports.empty()) report = Reports.front().Object.get();
    return report ? report->EvaluateExpression(expression) : std::string();
}

void TTask::InstallCodeEvaluator()
{
    // The callback holds the this pointer, so it may only run while this task exists. Nothing is
    // installed when there is no code dictionary.
    if (CodeDictionary)
        CodeDictionary->SetOnEvaluate([this](const std::string& reportName, const std::string& expression) {
            return EvaluateForCode(reportName, expression);
        });
}

}  // namespace qs::api
