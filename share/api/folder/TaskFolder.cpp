/*
 * Helpers for task folders. Path tests resolve names through fs whatever their case and compare
 * tails upper-cased. Related tasks' period types are cached in the App for the whole run. Table
 * files are deleted either all-or-nothing through a folder transaction or one by one, ignoring
 * errors. Dataset descriptions are read from each dataset's "Userinfo.ini", and each report's
 * three tax-authority tables are opened and rewound.
 */
#include "share/api/folder/TaskFolder.h"

#include <filesystem>
#include <map>
#include <memory>
#include <system_error>

#include "lib/RtlText.h"
#include "platform/base/App.h"
#include "platform/encoding/Gbk.h"
#include "platform/fs/Path.h"
#include "share/api/folder/FolderTransaction.h"
#include "share/api/folder/Instances.h"
#include "share/api/folder/TaskRegMgr.h"
#include "share/api/report/KeepCurrentTable.h"
#include "share/api/report/Report.h"
#include "share/api/storage/RpDataset.h"
#include "share/api/task/RegisterInfo.h"
#include "share/api/task/Task.h"

namespace qs::api {

namespace tf = taskfolder;

namespace {

bool EndsWithText(std::string_view text, std::string_view tail)
{
    // The size check keeps substr in range. For example, "a/Task.prj" ends with "TASK.PRJ", while
    // "prj" against "TASK.PRJ" is false.
    return text.size() >= tail.size() &&
           enc::AsciiUpper(text.substr(text.size() - tail.size())) == enc::AsciiUpper(tail);
}

std::string WithSlash(std::string path)
{
    // An empty path becomes "/".
    if (path.empty() || path.back() != '/') path += '/';
    return path;
}

// path without the extension of its last part.
std::string WithoutExt(std::string_view path)
{
    const std::size_t slash = path.find_last_of("/\\");
    const std::size_t dot = path.rfind('.');
    // A dot before the last separator belongs to a folder, so "a.b/c" comes back whole while
    // "a/c.dbf" gives "a/c".
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
        return std::string(path);
    return std::string(path.substr(0, dot));
}

// The period types of related tasks read so far, by the upper-cased path of their task file.
struct TRelTaskBbqTypes {
    std::map<std::string, std::uint8_t> types;
};

}  // namespace

// ---- tests of task files and folders ----

bool IsTaskFileName(std::string_view path)
{
    try {
        if (path.empty()) return false;
        const std::string file = fs::Resolve(path);
        if (!fs::FileExists(file) || !EndsWithText(file, tf::kTaskFile)) return false;
        const std::size_t slash = file.find_last_of('/');
        // Cutting at slash + 1 keeps the separator, so "/x/y.qvf/task.prj" leaves "/x/y.qvf/",
        // which ends with ".QVF/".
        return slash != std::string::npos &&
               EndsWithText(file.substr(0, slash + 1), std::string(tf::kFolderExt) + "/");
    } catch (const std::exception&) {
        return false;
    }
}

bool IsTaskFolder(std::string_view path)
{
    try {
        if (path.empty()) return false;
        // Adding the separator lets "y.qvf" and "y.qvf/" both match ".QVF/".
        const std::string folder = WithSlash(fs::Resolve(path));
        return EndsWithText(folder, std::string(tf::kFolderExt) + "/") &&
               fs::FileExists(fs::Resolve(folder, tf::kTaskFile));
    } catch (const std::exception&) {
        return false;
    }
}

bool IsTaskRegistered(const TTask& task) { return GetRpTaskRegMgr().IndexOfFileName(task.FileName) >= 0; }

bool GetRelTaskBbqType(const TTask& task, std::string_view relTaskName, std::uint8_t& bbqType)
{
    // A blank name takes the task's own type without touching any file.
    if (lib::Trim(relTaskName).empty()) {
        bbqType = task.BbqType;
        return true;
    }
    const std::string file = task.GetRelTaskFileName(relTaskName);
    // An empty name means the task has no such related task.
    if (file.empty() || !fs::FileExists(file)) return false;
    auto& cache = App::Instance().GetOrCreate<TRelTaskBbqTypes>().types;
    // Keying by the upper-cased resolved path lets differently spelled paths to one file share an
    // entry.
    const std::string key = enc::AsciiUpper(fs::Resolve(file));
    auto found = cache.find(key);
    // The file is read only on the first request. If reading throws, nothing is cached and the
    // exception passes on.
    if (found == cache.end()) found = cache.emplace(key, GetTaskFileBbqType(file)).first;
    bbqType = found->second;
    return true;
}

// ---- table files ----

void DeleteTableFiles(std::string_view path)
{
    const std::string base = WithoutExt(path);
    TFolderTransaction removal;
    // Lower-case extensions are enough, because fs::Resolve finds each file whatever its case.
    for (const char* ext : {".dbf", ".cdx", ".fpt"}) {
        const std::string file = fs::Resolve(base + ext);
        if (fs::FileExists(file)) removal.Remove(file);
    }
    // Only Commit removes the queued files, so either all of them go or none does.
    removal.Commit();
}

void RemoveTableFiles(std::string_view path)
{
    const std::string base = WithoutExt(path);
    // The error_code overload of remove never throws, so a file that cannot be deleted is skipped
    // silently.
    std::error_code ignored;
    for (const char* ext : {".DBF", ".CDX", ".FPT"})
        std::filesystem::remove(fs::Resolve(base + ext), ignored);
}

// ---- datasets ----

namespace {

// The "Userinfo.ini" of a dataset folder; empty for a name that would lead out of the data folder.
std::string DatasetUserInfoFile(std::string_view dataDir, std::string_view datasetName)
{
    const std::string name = std::string(datasetName) + "\\" + std::string(tf::kUserInfoIni);
    // A name that IsSafeName rejects yields an empty path, which callers treat as no description.
    return fs::IsSafeName(name) ? fs::SafeJoin(dataDir, name) : std::string();
}

}  // namespace

bool IsSameBbhDataset(std::string_view dataDir, std::string_view datasetName)
{
    try {
        const std::string file = DatasetUserInfoFile(dataDir, datasetName);
        return !file.empty() && ReadBoolValue(file, tf::kSameBbhKey, false);
    } catch (const std::exception&) {
        return false;  // an unreadable description describes no same-unit dataset
    }
}

std::string GetLinkedDataset(const TTask& task, std::string_view datasetName)
{
    std::string linked;
    try {
        const std::string file = DatasetUserInfoFile(task.GetDataPath(), datasetName);
        if (!file.empty()) linked = ReadNameValue(file, tf::kLinkedDatasetKey);
    } catch (const std::exception&) {
        linked.clear();
    }
    // A missing file, a failed read or an empty value all fall back to "main".
    return linked.empty() ? std::string(tf::kMainDataset) : linked;
}

bool SubFolderExists(std::string_view dir, std::string_view name)
{
    // An empty name is refused before SafeJoin, which would otherwise name dir itself.
    return !name.empty() && fs::IsSafeName(name) && fs::FolderExists(fs::SafeJoin(dir, name));
}

bool MainXxbHasOtherUnits(const TTask& task, std::string_view userid)
{
    const std::string file = fs::Resolve(task.Folder(), "Data\\Main\\xxb.dbf");
    if (!fs::FileExists(file)) return false;
    TRpDataset table;
    table.OpenFile(file);
    // Records are visited in "MainIndex" order. The first one with a BTYPE other than "0" or a
    // different trimmed USERID returns true, and an empty table gives false.
    table.SetTag("MainIndex");
    for (table.GoTop(); !table.Eof(); table.Next()) {
        if (lib::Trim(table.GetFieldText("BTYPE")) != "0") return true;
        if (lib::Trim(table.GetFieldText("USERID")) != lib::Trim(userid)) return true;
    }
    return false;
}

// ---- tax-authority datasets ----

bool TTask::HasTaxAuthorityDatasets() const
{
    // All four conditions must hold. A missing RegInfo or a null TaxAuthorityCell means the task
    // has no tax-authority datasets.
    return IsSdTask() && RegInfo && RegInfo->UserId == "000000" && TaxAuthorityCell != nullptr;
}

std::string GetTaxDatasetPath(const TTask& task, TTaxDataset which)
{
    // The enum's value 0..2 indexes kTaxDatasetNames. The folder is created when it does not exist
    // yet.
    return fs::CreateFolders(task.GetDataPath(), kTaxDatasetNames[static_cast<std::size_t>(which)]);
}

namespace {

std::unique_ptr<TRpDataset>& TaxTable(TReport& report, TTaxDataset which)
{
    switch (which) {
    case TTaxDataset::National: return report.NationalTaxTable;
    case TTaxDataset::Local: return report.LocalTaxTable;
    // Foreign, like any value outside the three cases, falls through to ForeignTaxTable.
    case TTaxDataset::Foreign: break;
    }
    return report.ForeignTaxTable;
}

constexpr TTaxDataset kTaxDatasets[] = {TTaxDataset::National, TTaxDataset::Local, TTaxDataset::Foreign};

}  // namespace

void OpenTaxDatasets(TTask& task, bool recreate)
{
    if (!task.HasTaxAuthorityDatasets()) return;
    for (const TReportItem& item : task.Reports)
        if (item.Object) OpenTaxDatasetTables(task, *item.Object, recreate);
}

void OpenTaxDatasetTables(TTask& task, TReport& report, bool recreate)
{
    if (!task.HasTaxAuthorityDatasets()) return;
    TKeepCurrentTable keep(report);  // the report goes on working on its own table
    for (TTaxDataset which : kTaxDatasets) {
        std::unique_ptr<TRpDataset>& table = TaxTable(report, which);
        // The table object is made on first use and kept in the report for later calls.
        if (!table) table = std::make_unique<TRpDataset>();
        // A table that is already open is left as it is, so recreate affects only tables not yet
        // active.
        if (table->Active()) continue;
        // Report names come from the task file.
        report.OpenDataset(
            *table, fs::SafeJoin(GetTaxDatasetPath(task, which), report.Name + std::string(tf::kTableExt)),
            recreate);
    }
}

void RewindTaxDatasets(TTask& task)
{
    for (const TReportItem& item : task.Reports) {
        TReport* report = item.Object.get();
        if (!report) continue;
        for (TTaxDataset which : kTaxDatasets)
            if (TRpDataset* table = TaxTable(*report, which).get(); table && table->Active()) table->GoTop();
    }
}

std::string GetUpdateFolder(const TTask& task)
{
    return fs::Resolve(task.Folder(), std::string(tf::kUpdateFolder) + "\\");
}

}  // namespace qs::api
