/*
 * Writes and reads the ".QZW" task package and builds the server task package. WriteTaskPackage
 * stamps the archive comment with MakeTaskPackageHeader and fills the archive through
 * AddTaskToArchive. ReadTaskPackageHeader and ExtractTaskPackage check the comment's id before
 * using anything else. TTaskPackageFactory::Build stages the resource and script folders and the
 * reports as text in a private temporary folder. It writes the task text through TTaskSave1 while
 * TNoLogin hides the login, nests a task package in the staged resource folder, and zips
 * everything under MakeHeader's comment.
 */
#include "transport/TaskPackage.h"

#include <filesystem>
#include <memory>
#include <system_error>

#include "lib/DateUtils.h"
#include "lib/Escape.h"
#include "lib/FileUnZip.h"
#include "lib/FileUtils.h"
#include "lib/FileZip.h"
#include "lib/FolderOps.h"
#include "lib/OptionText.h"
#include "lib/StreamRecords.h"
#include "lib/Texts.h"
#include "lib/uProgress.h"
#include "platform/base/Error.h"
#include "platform/fs/Path.h"
#include "share/api/folder/TaskFolder.h"
#include "share/api/folder/ZipTaskArchive.h"
#include "share/api/report/Report.h"
#include "share/api/report/ReportText.h"
#include "share/api/task/RegisterInfo.h"
#include "share/api/task/ReportInfos.h"
#include "share/api/task/Task.h"
#include "share/api/task/TaskText.h"
#include "transport/PackageReportFile.h"
#include "transport/Texts.h"

namespace qs::transport {

namespace tf = api::taskfolder;

namespace {

// The name of the task's folder without the separator after it.
std::string TaskDirName(const api::TTask& task)
{
    // Trailing separators go first so the last separator found is the one before the name:
    // "C:\Tasks\Budget\" becomes "C:\Tasks\Budget", giving "Budget". With no separator at all,
    // npos + 1 wraps to 0 and the whole string is returned.
    std::string folder = task.Folder();
    while (!folder.empty() && (folder.back() == '/' || folder.back() == '\\')) folder.pop_back();
    return folder.substr(folder.find_last_of("/\\") + 1);
}

// Progress may be null: the nested WriteTaskPackage call in Build passes nullptr.
void Say(lib::IProgress* progress, const std::string& text)
{
    if (progress) progress->AddMessage(text);
}

// The file of the task text holds the task without its administrator account and login while it is
// written; they come back afterwards, also on failure.
class TNoLogin {
public:
    // The account, password and password flag are saved before they are blanked, so the destructor
    // can put back exactly what the task held.
    explicit TNoLogin(api::TTask& task)
        : m_task(task),
          m_userId(task.GetAdminUserId()),
          m_password(task.GetAdminPassword()),
          m_needed(task.RegInfo->PassWordNeeded)
    {
        task.SetAdminUserId("");
        task.SetAdminPassword("");
        task.RegInfo->PassWordNeeded = false;
    }
    // This runs also when SaveToFile throws, so the task in memory never keeps the blanked login.
    ~TNoLogin()
    {
        m_task.SetAdminUserId(m_userId);
        m_task.SetAdminPassword(m_password);
        m_task.RegInfo->PassWordNeeded = m_needed;
    }
    TNoLogin(const TNoLogin&) = delete;
    TNoLogin& operator=(const TNoLogin&) = delete;

private:
    api::TTask& m_task;
    std::string m_userId, m_password;
    bool m_needed;
};

// The task text over the reports chosen for the package instead of the task's own lists.
class TTaskSave1 : public api::TTaskSave {
public:
    explicit TTaskSave1(const std::vector<api::TReport*>& reports) : m_reports(reports) {}

protected:
    // Each report's file is named Name + ".JLX", the same name Build gives the report texts it
    // writes into the staged reports folder.
    void EnumReports(const TReportSink& sink) override
    {
        for (const api::TReport* report : m_reports) {
            const std::uint8_t code = lib::ReportKindToFileType(report->Kind, report->IsXxb());
            sink(report->Name, api::ReportTypeNameOfCode(code), report->DetailName, report->Alias,
                 report->GetGroupName(), report->Name + ".JLX");
        }
    }

private:
    // Only a reference is kept: the vector must outlive this object, which WriteTaskFile ensures
    // by using it within one statement.
    const std::vector<api::TReport*>& m_reports;
};

}  // namespace

std::string MakeTaskPackageHeader(const api::TTask& task)
{
    const api::TRegisterInfo& reg = *task.RegInfo;
    std::string text;
    lib::WriteOption(text, "id", kTaskPackageId);
    lib::WriteOption(text, "guid", reg.Guid);
    lib::WriteOption(text, "majorVersion", reg.MajorVersion);
    lib::WriteOption(text, "minorVersion", reg.MinorVersion);
    // Only the exact text "true" reads back as inherited in ParseTaskPackageHeader.
    lib::WriteOption(text, "isinHerited", reg.IsInherited ? "true" : "false");
    lib::WriteOption(text, "caption", task.Caption);
    // "parentMV" and "sourceMV" below are always written empty.
    lib::WriteOption(text, "taskdir", TaskDirName(task));
    lib::WriteOption(text, "parentMV", "");
    lib::WriteOption(text, "sourceMV", "");
    return text;
}

TTaskPackageHeader ParseTaskPackageHeader(std::string_view text)
{
    TTaskPackageHeader header;
    header.id = lib::ReadOption(text, "id");
    header.guid = lib::ReadOption(text, "guid");
    header.majorVersion = lib::ReadOption(text, "majorVersion");
    header.minorVersion = lib::ReadOption(text, "minorVersion");
    header.isinHerited = lib::ReadOption(text, "isinHerited") == "true";
    header.parentMV = lib::ReadOption(text, "parentMV");
    header.sourceMV = lib::ReadOption(text, "sourceMV");
    header.caption = lib::ReadOption(text, "caption");
    header.taskdir = lib::ReadOption(text, "taskdir");
    return header;
}

void WriteTaskPackage(api::TTask& task, const std::string& fileName, lib::IProgress* progress,
                      std::string_view options)
{
    task.ReportCatalogue->OpenAll();
    const std::size_t slash = fileName.find_last_of("/\\");
    // The folder part keeps its trailing separator; a bare file name creates no folder.
    if (slash != std::string::npos) fs::CreateFolders(fileName.substr(0, slash + 1));
    // The archive is put in place by Save only: a failure before leaves nothing behind.
    auto zip = lib::FileZip_old::TFileZip::CreateFile(fileName);
    Say(progress, texts::kPackingTaskFiles);
    zip->SetComment(MakeTaskPackageHeader(task));
    api::TZipTaskArchive archive(*zip);
    // The result of AddTaskToArchive is held in a local, so it lives until after Save has written
    // the archive.
    const TPackageTemporaries temporaries(
        api::AddTaskToArchive(task, archive, lib::ReadOption(options, "isPublishAnalyser") == "true"));
    zip->Save();
    Say(progress, texts::kTaskFilesPacked);
}

void ReadTaskPackageHeader(const std::string& fileName, TTaskPackageHeader& header)
{
    const auto unzip = lib::TFileUnZip::CreateFile(fileName);
    header = ParseTaskPackageHeader(unzip->GetComment());
    // The whole comment is parsed first; only the id decides whether the file is accepted.
    if (header.id != kTaskPackageId) throw Exception(texts::kBadTaskPackage);
}

void ExtractTaskPackage(const std::string& fileName, lib::TProgress* progress, const std::string& folder,
                        lib::IProgress* progressIntf, const TTaskPackageLimits& limits)
{
    const auto unzip = lib::TFileUnZip::CreateFile(fileName);
    // The id is checked before limits, progress or extraction are set up, so a foreign archive
    // writes nothing.
    if (lib::ReadOption(unzip->GetComment(), "id") != kTaskPackageId)
        throw Exception(texts::kNotATaskPackage);
    // The caps must be in place before ExtractAll, which is where they are enforced.
    unzip->SetLimits(limits.MaxEntries, limits.MaxBytes);
    unzip->SetProgress(progress);
    unzip->SetProgressIntf(progressIntf);
    // The files only: their attributes and "desktop.ini" mean nothing to this system.
    unzip->ExtractAll(folder);
}

bool TTaskPackageFactory::Accepts(const api::TReport& report)
{
    if (report.UseSubstitute || report.IsAuditNoteReport) return false;
    // Kinds 0 and 1 need spBasicReports and kinds 2 to 6 need spAnalysisReports; with Flags = 1, a
    // kind-3 report is refused. Kind 7 or above is never accepted.
    if ((Flags & spBasicReports) && report.Kind < 2) return true;
    return (Flags & spAnalysisReports) && report.Kind >= 2 && report.Kind <= 6;
}

void TTaskPackageFactory::WriteTaskFile(const std::vector<api::TReport*>& reports, const std::string& fileName)
{
    // The guard lives through the whole SaveToFile statement.
    const TNoLogin noLogin(Task);
    TTaskSave1(reports).SaveToFile(fileName, Task);
}

std::string TTaskPackageFactory::MakeHeader()
{
    const api::TRegisterInfo& reg = *Task.RegInfo;
    std::string text;
    lib::WriteOption(text, "id", kServerTaskPackageId);
    lib::WriteOption(text, "guid", reg.Guid);
    // Unlike the task package header, majorVersion here carries the task's structure hash, and the
    // caption is escaped.
    lib::WriteOption(text, "majorVersion", Task.CalcStructureHash());
    lib::WriteOption(text, "minorVersion", reg.MinorVersion);
    lib::WriteOption(text, "name", Task.Name);
    lib::WriteOption(text, "caption", lib::EscapeStr(Task.Caption));
    lib::WriteOption(text, "Date", lib::DateTimeToText(lib::NowLocal()));
    return text;
}

std::string TTaskPackageFactory::Build()
{
    Say(Progress, texts::kPackingTaskFilesServer);
    Task.ReportCatalogue->OpenAll();

    // The staging folder goes away when Build leaves, whether it returns or throws.
    const lib::TPrivateTempFolder staging;
    const std::string resource = staging.Path() + std::string(tf::kResource) + "/";
    const std::string script = staging.Path() + std::string(tf::kScript) + "/";
    const std::string reports = staging.Path() + std::string(tf::kReports) + "/";
    const std::string taskText = staging.Path() + "temppackage/";
    // The first folder that cannot be made stops the build, with its path in the message.
    for (const std::string* folder : {&resource, &script, &reports, &taskText})
        if (!lib::ForceDirs(*folder)) throw Exception(std::string(lib::texts::kCannotCreateFolder) + *folder);
    const std::string taskResource = fs::Resolve(Task.Folder(), std::string(tf::kResource) + "/");
    if (fs::FolderExists(taskResource)) {
        lib::CopyDirTree(taskResource, resource, 1);
        // The caller's hook wins over the program-wide one; when both are empty the test fails and
        // the copied code tables stay as they were.
        if (const TCodeDescriptionHook& refresh =
                CodeDescriptions ? CodeDescriptions : DefaultCodeDescriptions())
            refresh(taskResource, resource);
    }
    const std::string taskScript = fs::Resolve(Task.Folder(), std::string(tf::kScript) + "/");
    if (fs::FolderExists(taskScript)) lib::CopyDirTree(taskScript, script, 1);

    std::string target = FileName;
    if (target.empty()) {
        // Only a fresh name is wanted; the file it creates is removed so the archive starts from
        // nothing, and a failed removal is ignored.
        target = lib::NewTempFileName(".tmp");
        std::error_code ignored;
        std::filesystem::remove(target, ignored);
    }

    std::vector<api::TReport*> chosen;
    // Basic reports come before analysis reports, each in list order; items without a loaded
    // object are skipped.
    for (const std::vector<api::TReportItem>* list : {&Task.Reports, &Task.AnalysisReports})
        for (const api::TReportItem& item : *list)
            if (item.Object && Accepts(*item.Object)) chosen.push_back(item.Object.get());

    auto zip = lib::TFileZip::CreateFile(target);
    zip->SetProgress(Progress);
    zip->SetComment(MakeHeader());

    // The task text is staged in its own folder, so only Task.TSK reaches the archive root and not
    // the folder.
    const std::string taskFile = taskText + "Task.TSK";
    WriteTaskFile(chosen, taskFile);
    zip->AddFile(taskFile, "\\Task.TSK");

    // One step per chosen report; CheckCancel after each report lets a cancel stop the build
    // between reports.
    if (Progress) Progress->SetRange(0, static_cast<int>(chosen.size()), 1, 0);
    for (api::TReport* report : chosen) {
        Say(Progress, texts::kPackingReport + report->Name);
        api::TRpSave saver;
        // Pictures of picture cells go with the package's resource copy.
        saver.TaskFolder = staging.Path();
        saver.SaveToFile(reports + report->Name + ".JLX", *report);
        Say(Progress, texts::kReportPackedBefore + report->Name + texts::kReportPackedAfter);
        if (Progress) {
            Progress->StepIt(0);
            Progress->CheckCancel();
        }
    }
    // The trailing separator is cut off the staged folder path before it is handed to AddFolder.
    zip->AddFolder(reports.substr(0, reports.size() - 1), "\\" + std::string(tf::kReports), false, "");

    // This must happen before the resource folder is added below, or the inner package would be
    // left out of the archive.
    WriteTaskPackage(Task, resource + std::string(kInnerTaskPackage), nullptr,
                     (Flags & spAnalysisReports) ? "isPublishAnalyser=true" : "isPublishAnalyser=false");
    zip->AddFolder(resource.substr(0, resource.size() - 1), "\\" + std::string(tf::kResource), true, "");
    zip->AddFolder(script.substr(0, script.size() - 1), "\\" + std::string(tf::kScript), true, "");
    zip->Save();
    return target;
}

TCodeDescriptionHook& DefaultCodeDescriptions()
{
    // A function-local static: one hook shared by every caller for the life of the program.
    static TCodeDescriptionHook hook;
    return hook;
}

std::string BuildServerTaskPackage(api::TTask& task, lib::IProgress* progress, std::uint8_t flags,
                                   const std::string& fileName, TCodeDescriptionHook codeDescriptions)
{
    TTaskPackageFactory factory(task, flags);
    factory.FileName = fileName;
    factory.Progress = progress;
    // An empty hook here makes Build fall back to DefaultCodeDescriptions.
    factory.CodeDescriptions = std::move(codeDescriptions);
    return factory.Build();
}

}  // namespace qs::transport
