/*
 * Decides and carries out what happens to a loaded task package. CheckLoadedPackage reads the
 * package header and looks its task up in the task registry. It fills the registered folder,
 * version and caption into the info and returns the wizard step that comes next.
 * AcceptNewTaskFolder turns the user's field into a resolved task folder ending with a slash,
 * after clearing or probing that folder. RunLoadAction then acts on info.action and targetFolder:
 * it unpacks, unregisters, merges or copies, and sets taskFile when a task is registered or
 * merged.
 */
#include "transport/LoadTask.h"

#include <filesystem>
#include <system_error>
#include <vector>

#include "lib/FileUtils.h"
#include "lib/FolderOps.h"
#include "lib/OptionText.h"
#include "lib/ProgramConst.h"
#include "lib/Texts.h"
#include "lib/uProgress.h"
#include "platform/base/Error.h"
#include "platform/base/Seam.h"
#include "platform/fs/Path.h"
#include "platform/ui/UserInteraction.h"
#include "share/api/folder/TaskFolder.h"
#include "share/api/folder/TaskRegMgr.h"
#include "share/api/seams/ShellSeam.h"
#include "share/api/task/RegisterInfo.h"
#include "share/api/task/Task.h"
#include "transport/Texts.h"

namespace qs::transport {

namespace {

// The trailing separator is kept, so "a/b/t.ini" gives "a/b/"; a name with no separator gives an
// empty string.
std::string FolderOf(const std::string& file)
{
    const std::size_t slash = file.find_last_of("/\\");
    return slash == std::string::npos ? std::string() : file.substr(0, slash + 1);
}

// An empty folder becomes "/", "x\" stays as it is, and "x" becomes "x/".
std::string WithSlash(std::string folder)
{
    if (folder.empty() || (folder.back() != '/' && folder.back() != '\\')) folder += '/';
    return folder;
}

// A refused registration raises a cancel exception so callers stop, and taskFile is set only after
// registration succeeded.
void RegisterOrCancel(TLoadTaskInfo& info, const std::string& folder, bool open)
{
    const std::string taskFile = lib::TaskFilePath(folder);
    if (!Seam<api::IShellSeam>().RegisterTaskFile(taskFile, open)) throw lib::ECancelException();
    info.taskFile = taskFile;
}

// The unpacked copy of an update, removed in every case.
class TUpdateCopy {
public:
    explicit TUpdateCopy(std::string folder) : m_folder(std::move(folder)) {}
    // Removal errors go into ignored, so the destructor never throws, even while an extraction or
    // merge exception is unwinding.
    ~TUpdateCopy()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }
    TUpdateCopy(const TUpdateCopy&) = delete;
    TUpdateCopy& operator=(const TUpdateCopy&) = delete;
    const std::string& Folder() const noexcept { return m_folder; }

private:
    std::string m_folder;
};

}  // namespace

TLoadStep CheckLoadedPackage(TLoadTaskInfo& info)
{
    ReadTaskPackageHeader(info.packageFile, info.header);
    api::TRpTaskRegMgr& registry = api::GetRpTaskRegMgr();
    // The index is judged through GetEntry rather than by its sign: any index GetEntry rejects
    // sends the wizard to the new-folder page with registryIndex reset to -1.
    info.registryIndex = registry.IndexOfTask(info.header.guid, info.header.majorVersion);
    api::TTaskEntry entry;
    if (!registry.GetEntry(info.registryIndex, entry)) {
        info.registryIndex = -1;
        info.action = laNew;
        return TLoadStep::NewFolder;
    }
    info.registeredFolder = FolderOf(entry.FileName);
    info.registeredVersion = entry.MainVersion;
    info.registeredCaption = entry.Caption;

    // A task open in the registered folder must be closed before its files change; declining the
    // question or a failed close keeps the wizard on its page.
    const api::TTask* open = Seam<api::IShellSeam>().GetOpenTask();
    if (open && lib::SameDir(open->Folder(), info.registeredFolder)) {
        if (!ui::Confirm(texts::kCloseSameTask)) return TLoadStep::Stay;
        if (!Seam<api::IShellSeam>().CloseOpenTask()) return TLoadStep::Stay;
    }
    // The registered task's description is built once and used by both the version-mismatch
    // question and the same-structure choice.
    const std::string registered = std::string(texts::kDescribeName) + entry.Caption + "\r\n" +
                                   texts::kDescribePath + info.registeredFolder + "\r\n" +
                                   texts::kDescribeGuid + entry.Guid + "\r\n\r\n";
    // With different major versions the user sees both descriptions; agreeing leads to the
    // older-version page, and action is left for that page to set.
    if (info.registeredVersion != info.header.majorVersion) {
        const std::string package = std::string(texts::kDescribeName) + info.header.caption + "\r\n" +
                                    texts::kDescribeGuid + info.header.guid + "\r\n" +
                                    texts::kDescribeVersion + info.header.majorVersion + "\r\n\r\n";
        if (!ui::Confirm(texts::kPackageTask + package + texts::kAndRegisteredTask + registered +
                         texts::kChooseHandling))
            return TLoadStep::Stay;
        return TLoadStep::OlderVersion;
    }
    const int answer =
        ui::Port().ShowChoice({texts::kConfirmCaption,
                               texts::kSameStructureBefore + registered + texts::kSameStructureAfter,
                               {texts::kKeepAnalysis},
                               {texts::kUpdateButton, texts::kCancelButton}});
    // Only an answer whose low four bits equal 1 continues. When the check-box bit is set the
    // analysis is kept, so overrideanalyser is written as "false".
    if ((answer & 0x0F) != 1) return TLoadStep::Stay;
    lib::WriteOption(info.options, "overrideanalyser", (answer & ui::kChoiceCheck1) ? "false" : "true");
    info.action = laUpdate;
    info.targetFolder = info.registeredFolder;
    return TLoadStep::Run;
}

bool AcceptNewTaskFolder(TLoadTaskInfo& info, const std::string& field)
{
    if (field.empty()) {
        ui::ShowError(texts::kNoTaskFolder);
        return false;
    }
    // Trailing separators are stripped down to one character, so a lone "/" survives, before the
    // task-folder extension is added and the path resolved.
    std::string folder = field;
    while (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\')) folder.pop_back();
    folder = fs::Resolve(lib::WithTaskFolderExt(folder));
    if (fs::FolderExists(folder)) {
        const std::string taskFile = lib::TaskFilePath(folder);
        // A folder whose task file is already registered is refused, whatever its structure.
        if (api::GetRpTaskRegMgr().IndexOfFileName(taskFile) >= 0) {
            ui::ShowError(texts::kActiveTaskThere);
            return false;
        }
        api::TRegisterInfo reg;
        // Without a task file, reg keeps an empty MajorVersion, which leads to the other-structure
        // question and the deletion of the folder.
        if (fs::FileExists(taskFile))
            reg.LoadFromFile(fs::Resolve(WithSlash(folder), api::taskfolder::kTaskIni));
        if (reg.MajorVersion != info.header.majorVersion || reg.MajorVersion.empty()) {
            if (!ui::Confirm(texts::kOverwriteOtherStructure)) return false;
            if (!lib::DeletePath(folder)) {
                ui::ShowError(texts::kCannotDeleteTaskFolder + folder);
                return false;
            }
        } else if (!ui::Confirm(texts::kOverwriteSameStructure)) {
            return false;
        }
    } else {
        // Made once to prove that it can be.
        if (!lib::ForceDirs(folder)) {
            ui::ShowError(texts::kCannotCreateTaskFolder + folder);
            return false;
        }
        lib::DeletePath(folder);
    }
    info.targetFolder = WithSlash(folder);
    return true;
}

void RunLoadAction(TLoadTaskInfo& info, lib::TProgress* progress, bool open, lib::IProgress* progressIntf)
{
    // Each case unpacks into, or copies to, targetFolder; laDiscard and laNone reach default and
    // do nothing.
    switch (info.action) {
    case laReplace:
    case laReplaceImport: {
        // Unpacked first: a package that cannot be unpacked leaves the older version registered.
        ExtractTaskPackage(info.packageFile, progress, info.targetFolder, progressIntf);
        api::TRpTaskRegMgr& registry = api::GetRpTaskRegMgr();
        api::TTaskEntry entry;
        // The older entry is found by the index saved during the check; if that index no longer
        // resolves, registration goes ahead without unregistering anything.
        if (registry.GetEntry(info.registryIndex, entry)) {
            // The data stay: only the registration goes.
            registry.UnregisterTask(entry);
            registry.SaveToRegistry();
        }
        RegisterOrCancel(info, info.targetFolder, open);
        // For replace-and-import, a missing update script named after the registered version only
        // warns, so version "3" needs "_resources/3.sct"; the new task stays registered.
        if (info.action == laReplaceImport &&
            !fs::FileExists(fs::Resolve(info.targetFolder, "_resources/" + info.registeredVersion + ".sct")))
            ui::ShowMessage(texts::kWarningCaption, texts::kNoUpdateScript, ui::Icon::Warning);
        break;
    }
    case laSaveForLater: {
        std::error_code ec;
        // Here targetFolder is the destination file: an existing file is overwritten, and any copy
        // error raises with that path.
        std::filesystem::copy_file(info.packageFile, fs::Resolve(info.targetFolder),
                                   std::filesystem::copy_options::overwrite_existing, ec);
        if (ec) throw Exception(std::string(lib::texts::kCanNotWriteFile) + info.targetFolder);
        break;
    }
    case laUpdate:
        // The package is unpacked into the update subfolder and merged into the registered folder.
        // TUpdateCopy removes the subfolder when the block ends, after success or an exception,
        // and the option read here is the one the same-structure choice wrote.
        if (fs::FolderExists(info.targetFolder)) {
            const TUpdateCopy copy(WithSlash(fs::Resolve(info.targetFolder, api::taskfolder::kUpdateFolder)));
            ExtractTaskPackage(info.packageFile, progress, copy.Folder(), progressIntf);
            api::MergeTaskFolder(copy.Folder(), info.targetFolder,
                                 lib::ReadOption(info.options, "overrideanalyser") == "true");
            // No registration is made here, since the folder is already registered; only taskFile
            // is set so the task can be opened.
            info.taskFile = lib::TaskFilePath(info.targetFolder);
        } else {
            // If the registered folder has vanished, it is recreated and the package is unpacked
            // and registered as a new task would be.
            fs::CreateFolders(info.targetFolder);
            ExtractTaskPackage(info.packageFile, progress, info.targetFolder, progressIntf);
            RegisterOrCancel(info, info.targetFolder, open);
        }
        break;
    case laNew:
        ExtractTaskPackage(info.packageFile, progress, info.targetFolder, progressIntf);
        RegisterOrCancel(info, info.targetFolder, open);
        break;
    default: break;
    }
}

}  // namespace qs::transport
