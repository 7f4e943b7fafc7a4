/*
 * Removes a task from the task registry, and exports a loaded task as a new task folder.
 * UnregisterTask deletes the registry entry, then updates the task's own task.ini and
 * Userinfo.ini. It removes this computer from the user list, and when no user remains it may clear
 * the unit fields and, after a confirmation from ConfirmClearData, delete the data folder.
 * ExportTask writes a new TASK.PRJ, a reset copy of the registration info, every loaded report and
 * the supporting sub-folders into a target that must not exist yet.
 */
#include "shell/TaskFolders.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "lib/FolderOps.h"
#include "lib/RtlText.h"
#include "platform/base/Error.h"
#include "platform/encoding/Gbk.h"
#include "platform/fs/Path.h"
#include "platform/ui/UserInteraction.h"
#include "share/api/folder/TaskRegMgr.h"
#include "share/api/report/Report.h"
#include "share/api/task/RegisterInfo.h"
#include "share/api/task/Task.h"

namespace qs::shell {

namespace {

namespace stdfs = std::filesystem;

std::string FolderOf(const std::string& taskFile)
{
    // Gives the task file's parent folder with a trailing '/'.
    return stdfs::path(taskFile).parent_path().string() + "/";
}

void ClearUnitFields(api::TRegisterInfo& reg)
{
    // Only the unit and version fields are cleared; the user list and Guid are kept.
    reg.UpId.clear();
    reg.UserId.clear();
    reg.UserName.clear();
    reg.MajorVersion.clear();
    reg.MinorVersion.clear();
}

}  // namespace

bool ConfirmClearData(const std::string& caption)
{
    qs::ui::MessageBoxRequest request;
    request.caption = "警告---清空数据";
    request.text = "您要清空全部数据吗?\r\n清空数据后\"" + caption +
                   "\"的全部报表期下全部报表户的数据都将被删除并且不可恢复!";
    request.icon = qs::ui::Icon::Warning;
    request.buttons = qs::ui::Buttons::YesNo;
    request.topmost = true;
    // Only an explicit Yes counts; any other answer keeps the data.
    return qs::ui::Port().ShowMessage(request) == qs::ui::Answer::Yes;
}

void UnregisterTask(api::TRpTaskRegMgr& registry, int index, bool askClearData, const std::string& computerName)
{
    api::TTaskEntry entry;
    // An index with no entry does nothing and leaves the registry untouched.
    if (!registry.GetEntry(index, entry)) return;
    // The entry is removed and saved before the folder is touched, so the task stays unregistered
    // even if a later step fails.
    registry.DeleteEntry(index);
    registry.SaveToRegistry();
    const std::string folder = FolderOf(entry.FileName);
    const std::string taskIni = fs::Resolve(folder, "task.ini");
    const std::string data = fs::Resolve(folder, "data");
    const bool hasData = stdfs::is_directory(data);
    // Without task.ini there is no user list to update, but the data folder may still be deleted
    // when asked for and confirmed.
    if (!fs::FileExists(taskIni)) {
        if (hasData && askClearData && ConfirmClearData(entry.Caption)) lib::DeleteDirTree(data);
        return;
    }
    api::TRegisterInfo reg;
    const std::string userInfo = fs::Resolve(folder, "Userinfo.ini");
    reg.LoadFromFiles(taskIni, userInfo);
    auto& computers = reg.UserList;
    // Every entry equal to computerName, ignoring case, is removed, not just the first.
    computers.erase(std::remove_if(computers.begin(), computers.end(),
                                   [&](const std::string& name) { return enc::SameText(name, computerName); }),
                    computers.end());
    // Changes happen only when no computer uses the task and empty data is allowed. A data folder
    // is deleted only after confirmation, and declining also keeps the unit fields.
    if (computers.empty() && reg.AllowEmptyData) {
        if (!hasData) {
            ClearUnitFields(reg);
        } else if (askClearData && ConfirmClearData(entry.Caption)) {
            lib::DeleteDirTree(data);
            ClearUnitFields(reg);
        }
    }
    // The files are written back even when only the user list changed.
    reg.SaveToFiles(taskIni, userInfo);
}

std::string ExportTarget(const std::string& text)
{
    std::string target = lib::Trim(text);
    while (target.size() > 1 && target.back() == '/') target.pop_back();
    // Adds ".QVF" unless the last four characters already match it in any case: "out/" becomes
    // "out.QVF", while "x.qvf" stays as it is.
    if (target.size() < 4 || enc::AsciiUpper(target.substr(target.size() - 4)) != ".QVF") target += ".QVF";
    return target;
}

std::string DerivedGuid(const std::string& guid)
{
    // "{........-....-....-....-............}": the last byte is the two digits before the brace.
    if (guid.size() < 3 || guid.back() != '}') return guid;
    const std::size_t at = guid.size() - 3;
    unsigned value = 0;
    if (std::sscanf(guid.substr(at, 2).c_str(), "%2x", &value) != 1) return guid;
    char digits[3];
    // Adds one modulo 256 and writes two upper-case hex digits, so "...1F}" gives "...20}" and
    // "...FF}" gives "...00}". A Guid whose last two characters are not hex is returned unchanged.
    std::snprintf(digits, sizeof digits, "%02X", (value + 1) % 256);
    return guid.substr(0, at) + digits + "}";
}

void ExportTask(api::TTask& task, bool derived, const std::string& title, const std::string& target)
{
    // The target must be new, and it is then created together with any missing parents.
    if (stdfs::exists(target)) throw Exception("不能覆盖已经存在的任务！");
    stdfs::create_directories(target);
    const std::string source = task.Folder();
    const std::string dest = target + "/";
    // The copy is not protected: it is a new task of its own.
    const bool protect = task.IsLoginRequired() && !task.IsAdminAccountUnreadable();
    // Login is switched off, and the caption replaced by the title, only while TASK.PRJ is saved.
    // Both are restored on success and on failure.
    if (protect) task.SetLoginRequired(false);
    const std::string caption = task.Caption;
    try {
        // A title that differs only in letter case keeps the original caption.
        if (!title.empty() && !enc::SameText(title, caption)) task.Caption = title;
        task.SaveToFile(dest + "TASK.PRJ");
        task.Caption = caption;
    } catch (...) {
        task.Caption = caption;
        if (protect) task.SetLoginRequired(true);
        throw;
    }
    if (protect) task.SetLoginRequired(true);

    api::TRegisterInfo& own = *task.RegInfo;
    // The source's own registration info is written to its files before the copy is made from it.
    own.SaveToFiles(task.GetTaskIniFile(), task.GetUserInfoFile());
    // The copy keeps the other fields but has no users, unit or versions. A derived copy gets the
    // source Guid with its last byte incremented; any other copy gets an empty Guid.
    api::TRegisterInfo copy = own;
    copy.IsInherited = derived;
    copy.UserList.clear();
    copy.UpId.clear();
    copy.UserId.clear();
    copy.UserName.clear();
    copy.Guid = derived ? DerivedGuid(own.Guid) : std::string();
    copy.MajorVersion.clear();
    copy.MinorVersion.clear();
    copy.SaveToFiles(dest + "task.ini", dest + "Userinfo.ini");

    const std::string desktop = fs::Resolve(source, "desktop.ini");
    if (fs::FileExists(desktop) && !fs::FileExists(dest + "desktop.ini"))
        stdfs::copy_file(desktop, dest + "desktop.ini");
    const std::string reports = fs::Resolve(source, "_Reports");
    // The whole _Reports folder is copied first, and each loaded report is then saved into it, so
    // the copy holds the in-memory state.
    if (stdfs::is_directory(reports)) lib::CopyDirTree(reports, dest + "_Reports", 1);
    for (std::vector<api::TReportItem>* list : {&task.Reports, &task.AnalysisReports}) {
        for (api::TReportItem& item : *list) {
            api::TReport* report = item.Object.get();
            // An item whose report is not loaded is skipped and keeps only what the folder copy
            // gave it.
            if (!report) continue;
            // Ids of cells added later must not meet those of the copy's cells.
            report->NextCellId = std::max(report->NextCellId, report->GetMaxCellId() + 1);
            // The stamp is the source task's major version; the copy's own version fields stay
            // empty.
            report->TaskVersionStamp = own.MajorVersion;
            stdfs::create_directories(dest + "_Reports");
            report->SaveToFile(dest + "_Reports/" + report->Name + ".RPF");
        }
    }
    // Each of these sub-folders is copied only when it exists in the source.
    for (const char* folder : {"_Reports/Float", "_Log", "_Resource", "_UserList"}) {
        const std::string from = fs::Resolve(source, folder);
        if (stdfs::is_directory(from)) lib::CopyDirTree(from, dest + folder, 1);
    }
    // The source and dest sub-folders of _Resource are removed from the copy after it is made.
    lib::DeleteDirTree(dest + "_Resource/source");
    lib::DeleteDirTree(dest + "_Resource/dest");
}

}  // namespace qs::shell
