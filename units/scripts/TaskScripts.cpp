/*
 * Keeps the update scripts of a task's "_Resource/source/" and "_Resource/dest/" folders. Load
 * reads the header of each script file, skipping unreadable ones, into parallel header and file
 * lists; the lookups and deletes index these lists together. InstallScript deletes the scripts
 * that name the same task versions, then copies one script into the destination task's source
 * folder and the source task's dest folder. Deleting a listed script also deletes its pair in the
 * other task and reloads the lists. Related-script listing, unit-pair text and automatic relation
 * definition build on these.
 */
#include "units/scripts/TaskScripts.h"

#include "units/scripts/Texts.h"

#include "lib/RtlText.h"
#include "lib/StagedFile.h"
#include "lib/Stream.h"
#include "platform/base/Error.h"
#include "platform/encoding/Gbk.h"
#include "platform/fs/Path.h"
#include "share/api/task/Task.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace qs::units::scripts {

namespace stdfs = std::filesystem;

namespace {

void LoadFolder(const std::string& folder, std::vector<TUpdateScriptHeader>& headers,
                std::vector<std::string>& files)
{
    // The two lists are cleared and filled together, so headers[i] always belongs to files[i].
    headers.clear();
    files.clear();
    for (const std::string& file : ListScriptFiles(folder)) {
        TUpdateScriptHeader header;
        // Files with an unreadable header are skipped, so the counts can be lower than the number
        // of files on disk.
        if (!TryReadScriptHeader(file, header)) continue;
        headers.push_back(header);
        files.push_back(file);
    }
}

std::string FindFile(const std::vector<TUpdateScriptHeader>& headers, const std::vector<std::string>& files,
                     bool source, const std::string& guid, const std::string& major)
{
    // The first match in name order wins. The source side compares the script's source guid and
    // main version; the dest side compares the destination's.
    for (std::size_t i = 0; i < headers.size(); ++i) {
        const TUpdateScriptHeader& h = headers[i];
        if ((source ? h.SrcGuid : h.DstGuid) == guid &&
            (source ? h.SrcMajorVersion : h.DstMajorVersion) == major)
            return files[i];
    }
    return {};
}

// Deletes the scripts of the folder whose header names that task version on the given side.
void DeleteMatching(const std::string& folder, bool source, const std::string& guid, const std::string& major)
{
    for (const std::string& file : ListScriptFiles(folder)) {
        TUpdateScriptHeader h;
        if (!TryReadScriptHeader(file, h)) continue;
        if ((source ? h.SrcGuid : h.DstGuid) == guid &&
            (source ? h.SrcMajorVersion : h.DstMajorVersion) == major) {
            // Removal errors are swallowed through error_code, and a file that cannot be removed
            // stays.
            std::error_code ec;
            stdfs::remove(file, ec);
        }
    }
}

// Copies the bytes into the folder under base + ".script", or base + 0, 1, 2 ... + ".script" when taken;
// written under a staging name and renamed into place.
void CopyInto(const std::string& bytes, const std::string& folder, const std::string& base)
{
    // The base comes from a script header, so it is checked before it becomes part of a path.
    CheckScriptFileName(base);
    const std::string dir = fs::CreateFolders(folder);
    std::string target = fs::SafeJoin(dir, base + ".script");
    // When "5.script" is taken, "50.script", "51.script" and so on are tried, and the first free
    // name is used.
    for (int n = 0; fs::Exists(target); ++n) target = fs::SafeJoin(dir, base + std::to_string(n) + ".script");
    lib::TStagedFile file(target);
    file.Stream().WriteBuffer(bytes);
    file.Commit();
}

std::string ReadBytes(const std::string& fileName)
{
    lib::TMemoryStream m;
    m.LoadFromFile(fileName);
    return m.Bytes();
}

}  // namespace

void CheckScriptFileName(const std::string& name)
{
    // Rejects an empty name, ".", "..", any slash, backslash or colon, and control characters, so
    // the name cannot point outside the folder.
    const bool bad =
        name.empty() || name == "." || name == ".." || name.find_first_of("/\\:") != std::string::npos ||
        std::any_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 32; });
    if (bad) throw Exception(texts::kBadScriptName + name);
}

std::string ScriptFolder(const std::string& taskPath, const std::string& kind)
{
    std::string base = fs::ToSlashes(taskPath);
    // A slash is added first so the relative "_Resource/kind/" is resolved below the task folder.
    if (!base.empty() && base.back() != '/') base += '/';
    std::string folder = fs::Resolve(base, "_Resource/" + kind + "/");
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder;
}

std::vector<std::string> ListScriptFiles(const std::string& folder)
{
    std::vector<std::string> files;
    std::error_code ec;
    // A missing or unreadable folder sets ec and yields no entries: the result is an empty list,
    // not an exception.
    for (const auto& entry : stdfs::directory_iterator(folder, ec)) {
        if (!entry.is_regular_file(ec)) continue;
        const std::string name = entry.path().filename().string();
        // The name must be longer than the 7-character extension, so a file named only ".script"
        // is left out; case is ignored.
        if (name.size() > 7 && enc::SameText(name.substr(name.size() - 7), ".script"))
            files.push_back(entry.path().string());
    }
    // The paths are sorted whole, which within one folder is name order.
    std::sort(files.begin(), files.end());
    return files;
}

void TTaskScripts::Load(const std::string& taskPath)
{
    TaskPath = taskPath;
    LoadFolder(ScriptFolder(taskPath, "source"), SourceHeaders, SourceFiles);
    LoadFolder(ScriptFolder(taskPath, "dest"), DestHeaders, DestFiles);
}

bool TTaskScripts::HasSourceScript(const std::string& guid, const std::string& majorVersion) const
{
    return !FindSourceScriptFile(guid, majorVersion).empty();
}

std::string TTaskScripts::FindSourceScriptFile(const std::string& guid, const std::string& majorVersion) const
{
    return FindFile(SourceHeaders, SourceFiles, true, guid, majorVersion);
}

bool TTaskScripts::HasDestScript(const std::string& guid, const std::string& majorVersion) const
{
    return !FindDestScriptFile(guid, majorVersion).empty();
}

std::string TTaskScripts::FindDestScriptFile(const std::string& guid, const std::string& majorVersion) const
{
    return FindFile(DestHeaders, DestFiles, false, guid, majorVersion);
}

void TTaskScripts::DeletePairScripts(const TUpdateScriptHeader& header)
{
    // The destination's "source" folder is matched on the source side's guid and main version, and
    // the source's "dest" folder on the destination side's. An empty path skips that side.
    if (!header.DstPath.empty())
        DeleteMatching(ScriptFolder(header.DstPath, "source"), true, header.SrcGuid, header.SrcMajorVersion);
    if (!header.SrcPath.empty())
        DeleteMatching(ScriptFolder(header.SrcPath, "dest"), false, header.DstGuid, header.DstMajorVersion);
}

void TTaskScripts::InstallScript(const std::string& fileName)
{
    TUpdateScriptHeader header;
    ReadScriptHeader(fileName, header);
    // Both names are checked before anything is deleted or written.
    if (!header.DstPath.empty()) CheckScriptFileName(header.SrcMajorVersion);
    if (!header.SrcPath.empty()) CheckScriptFileName(header.DstMajorVersion);
    // The bytes are read before the deletes, so a script that already sits in one of the matched
    // folders still gets installed.
    const std::string bytes = ReadBytes(fileName);
    DeletePairScripts(header);
    if (!header.DstPath.empty())
        CopyInto(bytes, ScriptFolder(header.DstPath, "source"), header.SrcMajorVersion);
    if (!header.SrcPath.empty())
        CopyInto(bytes, ScriptFolder(header.SrcPath, "dest"), header.DstMajorVersion);
}

void TTaskScripts::DeleteSourceScript(int i)
{
    const auto at = static_cast<std::size_t>(i);
    // A negative index becomes a huge size_t, so it does nothing, like any other index out of
    // range.
    if (at >= SourceFiles.size()) return;
    DeletePairScripts(SourceHeaders[at]);
    std::error_code ec;
    stdfs::remove(SourceFiles[at], ec);
    // The reload renumbers both lists, so an index a caller held before this call is stale.
    Load(TaskPath);
}

void TTaskScripts::DeleteDestScript(int i)
{
    const auto at = static_cast<std::size_t>(i);
    if (at >= DestFiles.size()) return;
    DeletePairScripts(DestHeaders[at]);
    std::error_code ec;
    stdfs::remove(DestFiles[at], ec);
    Load(TaskPath);
}

}  // namespace qs::units::scripts

namespace qs::units::scripts {

std::vector<TRelatedScript> ListRelatedTaskScripts(const std::string& folder, bool targetSide)
{
    std::vector<TRelatedScript> list;
    for (const std::string& file : ListScriptFiles(folder)) {
        TRelatedScript item;
        item.ScriptPath = file;
        TUpdateScriptHeader h;
        if (TryReadScriptHeader(file, h)) {
            item.Readable = true;
            item.Caption = targetSide ? h.DstCaption : h.SrcCaption;
            const std::string path = targetSide ? h.DstPath : h.SrcPath;
            // Caption and path come from the side that targetSide selects, and the task counts as
            // existing only when its "TASK.PRJ" is found.
            item.TaskExists = !path.empty() && fs::FileExists(fs::Resolve(path, "TASK.PRJ"));
        }
        list.push_back(std::move(item));
    }
    return list;
}

std::string CarryOverUnitPairs(const std::vector<std::pair<std::string, std::string>>& units)
{
    std::string pairs;
    for (const auto& [code, btype] : units) {
        // A blank BTYPE becomes "0". Units ("A1", " 2 ") and ("B1", "") give "A1,2\tA1,2" and
        // "B1,0\tB1,0", while a single ("A1", "2") gives "A1,2\tA1,0".
        const std::string b = lib::Trim(btype).empty() ? "0" : lib::Trim(btype);
        pairs += code + "," + b + "\t" + code + "," + (units.size() == 1 ? "0" : b) + "\r\n";
    }
    return pairs;
}

void DefineRelationAutomatically(api::TTask& source, api::TTask& dest, int cellMode)
{
    TUpdateScript script;
    script.SetTasks(&source, &dest);
    script.AutoPairReports(0);
    script.AutoPairCells(cellMode);
    // The temporary file sits in the destination's task folder. The guard's destructor removes it
    // whether InstallScript returns or throws.
    const std::string temp = dest.GetTaskPath() + "/.relation.tmp";
    struct TRemove {
        std::string file;
        ~TRemove()
        {
            std::error_code ec;
            stdfs::remove(file, ec);
        }
    } remove{temp};
    script.SaveToFile(temp);
    // InstallScript reads the header just saved and copies the script into both tasks' folders,
    // replacing the older scripts of the same pair.
    TTaskScripts::InstallScript(temp);
}

}  // namespace qs::units::scripts
