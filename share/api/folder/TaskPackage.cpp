// Packing a task into a task package: what of the task folder goes in, under which stored names.
#include <algorithm>
#include <filesystem>
#include <system_error>

#include "lib/AuditItem.h"
#include "lib/FileUtils.h"
#include "lib/FolderOps.h"
#include "lib/Stream.h"
#include "platform/base/Seam.h"
#include "platform/encoding/Gbk.h"
#include "platform/fs/Path.h"
#include "share/api/Texts.h"
#include "share/api/folder/TaskFolder.h"
#include "share/api/report/Report.h"
#include "share/api/seams/TransportSeam.h"
#include "share/api/task/RegisterInfo.h"
#include "share/api/task/ReportInfos.h"
#include "share/api/task/Task.h"

namespace qs::api {

namespace tf = taskfolder;

namespace {

// Temporary files made for the archive: removed when packing fails, handed to the caller otherwise.
class TTemporaries {
public:
    TTemporaries() = default;
    TTemporaries(const TTemporaries&) = delete;
    TTemporaries& operator=(const TTemporaries&) = delete;
    ~TTemporaries()
    {
        std::error_code ignored;
        for (const std::string& file : m_files) std::filesystem::remove(file, ignored);
    }
    // A new file of the bytes.
    std::string Write(std::string_view ext, std::string_view bytes)
    {
        std::string file = lib::NewTempFileName(ext);
        m_files.push_back(file);
        lib::SaveStrToFile(bytes, file);
        return file;
    }
    std::string Add(std::string file)
    {
        m_files.push_back(file);
        return file;
    }
    std::vector<std::string> Release() { return std::exchange(m_files, {}); }

private:
    std::vector<std::string> m_files;
};

bool IsPacked(const TReport& report, bool withAnalysis)
{
    if (report.UseSubstitute || report.IsAuditNoteReport || lib::IsAuditNoteSysName(report.Name))
        return false;
    return withAnalysis || report.IsBasicKind();
}

// While it lives, the task holds only the packed reports (in Reports, analysis ones included), no second
// list, an empty report catalogue and no login; everything comes back when it goes.
class TPackedTaskState {
public:
    TPackedTaskState(TTask& task, bool withAnalysis) : m_task(task)
    {
        m_reports = std::move(task.Reports);
        m_analysis = std::move(task.AnalysisReports);
        task.Reports.clear();
        task.AnalysisReports.clear();
        for (std::vector<TReportItem>* list : {&m_reports, &m_analysis})
            for (std::size_t i = 0; i < list->size(); ++i) {
                TReportItem& item = (*list)[i];
                if (!item.Object || !IsPacked(*item.Object, withAnalysis)) continue;
                m_moved.emplace_back(list, i);
                task.Reports.push_back(std::move(item));
            }
        m_catalogue = std::move(task.ReportCatalogue);
        task.ReportCatalogue = MakeOwned<TReportInfos>(&task);
        m_options = task.Options;
        m_passwordNeeded = task.RegInfo->PassWordNeeded;
        task.RegInfo->PassWordNeeded = false;
    }
    ~TPackedTaskState()
    {
        for (std::size_t k = 0; k < m_moved.size(); ++k)
            (*m_moved[k].first)[m_moved[k].second] = std::move(m_task.Reports[k]);
        m_task.Reports = std::move(m_reports);
        m_task.AnalysisReports = std::move(m_analysis);
        m_task.ReportCatalogue = std::move(m_catalogue);
        m_task.Options = std::move(m_options);
        m_task.RegInfo->PassWordNeeded = m_passwordNeeded;
    }
    TPackedTaskState(const TPackedTaskState&) = delete;
    TPackedTaskState& operator=(const TPackedTaskState&) = delete;

private:
    TTask& m_task;
    std::vector<TReportItem> m_reports;
    std::vector<TReportItem> m_analysis;
    std::vector<std::pair<std::vector<TReportItem>*, std::size_t>> m_moved;
    TOwned<TReportInfos> m_catalogue = NoOwned<TReportInfos>();
    std::string m_options;
    bool m_passwordNeeded = false;
};

std::string StoredName(std::string_view folder, std::string relative)
{
    std::replace(relative.begin(), relative.end(), '/', '\\');
    return folder.empty() ? relative : std::string(folder) + "\\" + relative;
}

// Queues the files of a folder of the task (all of them, or those accepted) under the folder's stored
// name, in name order; nothing when the folder does not exist.
template <class Accept>
void QueueFolder(const TTask& task, ITaskArchive& zip, std::string_view folder, bool recurse, Accept accept)
{
    const std::string path = fs::Resolve(task.Folder(), std::string(folder) + "\\");
    if (!fs::FolderExists(path)) return;
    std::vector<std::string> files;
    lib::ListFiles(path, files, "", true, false, recurse);
    std::sort(files.begin(), files.end());
    for (const std::string& file : files) {
        const std::string relative = file.substr(path.size());
        if (accept(relative)) zip.AddFile(file, StoredName(folder, relative));
    }
}

void QueueFolder(const TTask& task, ITaskArchive& zip, std::string_view folder, bool recurse)
{
    QueueFolder(task, zip, folder, recurse, [](const std::string&) { return true; });
}

std::string ResourceEntry(std::string_view name)
{
    return std::string(tf::kResource) + "\\" + std::string(name);
}

// The extension, upper-cased, is part of the upper-cased list: ".CO" and ".C" count as well as ".COD", a
// name without an extension does not.
bool HasListedExt(const std::string& name, std::string_view list)
{
    const std::size_t dot = name.find_last_of("./\\");
    if (dot == std::string::npos || name[dot] != '.' || dot + 1 == name.size()) return false;
    return enc::AsciiUpper(list).find(enc::AsciiUpper(name.substr(dot))) != std::string::npos;
}

bool IsPackedResourceFile(const std::string& name)
{
    return HasListedExt(name, ".cod/.ini/.ico/.txt/.sys/.def/.conf");
}

std::string FileNamePart(const std::string& path) { return path.substr(path.find_last_of("/\\") + 1); }

}  // namespace

std::vector<std::string> AddTaskToArchive(TTask& task, ITaskArchive& zip, bool withAnalysis)
{
    // Refused before anything is queued.
    if (!SeamInstalled<ITransportSeam>()) throw Exception(texts::kReportPackageUnavailable);
    ITransportSeam& transport = Seam<ITransportSeam>();
    TTemporaries temporaries;

    std::vector<TReport*> packed;
    lib::TMemoryStream taskStream;
    {
        TPackedTaskState state(task, withAnalysis);
        for (const TReportItem& item : task.Reports) packed.push_back(item.Object.get());
        task.WriteStream(taskStream);
    }
    zip.AddFile(temporaries.Write(".prj", taskStream.Bytes()), "task.prj");

    // A copy: the task keeps its registered unit and computers.
    TRegisterInfo registration = *task.RegInfo;
    registration.ClearUserInfo();
    registration.UserList.clear();
    const std::string regFile = temporaries.Add(lib::NewTempFileName(".ini"));
    registration.SaveToFile(regFile);
    zip.AddFile(regFile, "task.ini");

    QueueFolder(task, zip, tf::kResource, false, IsPackedResourceFile);
    QueueFolder(task, zip, tf::kScript, true);
    QueueFolder(task, zip, ResourceEntry(tf::kSkins), true);
    zip.AddFile(temporaries.Write(".ini", ""), ResourceEntry(tf::kSdmsDataPath));
    QueueFolder(task, zip, ResourceEntry(tf::kNote), false);
    if (withAnalysis) QueueFolder(task, zip, ResourceEntry(tf::kResourceOlap), false);
    QueueFolder(task, zip, tf::kChart, false,
                [](const std::string& name) { return HasListedExt(name, tf::kChartExt); });
    QueueFolder(task, zip, ResourceEntry(tf::kSource), false);
    QueueFolder(task, zip, ResourceEntry(tf::kDest), false);
    zip.AddFile(fs::Resolve(task.Folder(), tf::kDesktopIni), std::string(tf::kDesktopIni));
    QueueFolder(task, zip, ResourceEntry(tf::kExcelData), false);
    zip.AddFile(temporaries.Write(".ini", ""), ResourceEntry(tf::kAnalyseIni));

    for (TReport* report : packed) {
        std::string file = transport.GetReportPackageFile(*report);
        // A file other than the report's own was written for the package.
        if (file != report->GetFileName() && file != report->GetSubstituteFileName())
            file = temporaries.Add(std::move(file));
        zip.AddFile(file, std::string(tf::kReports) + "\\" + FileNamePart(report->GetFileName()));
    }
    return temporaries.Release();
}

}  // namespace qs::api
