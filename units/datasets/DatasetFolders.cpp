/*
 * Manages the dataset folders under a task's data folder: it checks and lists their names, and it
 * replaces, empties, deletes or renames them. A folder is replaced by building a hidden work
 * folder ".<name>.new", moving the current folder aside to ".<name>.old", and renaming the work
 * folder into place. Deleting renames the folder to ".<name>.deleted" first. RecoverDatasetFolder
 * settles the leftovers of an interrupted run before each of these and before every listing.
 * Tables this program holds open over a folder are closed before the folder moves.
 */
#include "units/datasets/DatasetFolders.h"

#include "units/datasets/Texts.h"

#include "formula/OutTables.h"
#include "lib/FileUtils.h"
#include "lib/FolderOps.h"
#include "lib/RtlText.h"
#include "lib/Stream.h"
#include "platform/base/Error.h"
#include "platform/encoding/Gbk.h"
#include "platform/fs/Path.h"
#include "platform/xbase/Index.h"
#include "share/api/folder/TaskFolder.h"
#include "share/api/report/Report.h"
#include "share/api/storage/RpDataset.h"
#include "share/api/storage/RpRecord.h"
#include "share/api/storage/TablesAlone.h"
#include "share/api/storage/Tdm.h"
#include "share/api/task/SameBBHDataSetMgr.h"
#include "share/api/task/Task.h"

#include <algorithm>
#include <array>
#include <filesystem>

namespace qs::units::datasets {

namespace stdfs = std::filesystem;
namespace tf = api::taskfolder;

namespace {

// These characters are refused in a name typed by the user, on top of what IsDatasetFolderName
// refuses.
constexpr std::string_view kForbiddenChars = "/\\:*?\"<>|";
// Work folders are named "." + name + suffix. The leading dot keeps them out of every listing,
// because IsDatasetFolderName refuses it.
constexpr std::string_view kOldSuffix = ".old";
constexpr std::string_view kNewSuffix = ".new";
constexpr std::string_view kDeletedSuffix = ".deleted";

std::string WithSlash(std::string dir)
{
    // An empty folder becomes "/".
    if (dir.empty() || dir.back() != '/') dir += '/';
    return dir;
}

// The name of the dataset's folder as it is spelt on disk (the name itself when there is none).
std::string SpeltOnDisk(const std::string& dataDir, const std::string& name)
{
    // The resolved path has its trailing slashes cut and its last part kept. A request for "ds"
    // whose folder resolves to ".../DS/" gives "DS", so the work names pair with the folder on
    // disk.
    const std::string path = fs::Resolve(WithSlash(dataDir) + name);
    if (!fs::FolderExists(path)) return name;
    std::string p = path;
    while (!p.empty() && p.back() == '/') p.pop_back();
    return p.substr(p.find_last_of('/') + 1);
}

std::string WorkName(const std::string& name, std::string_view suffix)
{
    // "ds" with ".new" gives ".ds.new".
    return "." + name + std::string(suffix);
}

bool IsDir(const std::string& path)
{
    // An error reads as "not a folder" instead of raising.
    std::error_code ec;
    return stdfs::is_directory(path, ec);
}

void RemoveTree(const std::string& path)
{
    // Errors are ignored, a missing path included.
    std::error_code ec;
    stdfs::remove_all(path, ec);
}

void RenameFolder(const std::string& from, const std::string& to)
{
    std::error_code ec;
    stdfs::rename(from, to, ec);
    if (ec) throw Exception("rename " + from + " -> " + to + ": " + ec.message());
}

std::vector<std::string> ListDatasets(const std::string& dataDir, bool userOnly)
{
    // Leftovers are settled first, so a dataset moved aside by an interrupted replacement lists
    // under its own name.
    RecoverDatasetFolders(dataDir);
    std::vector<std::string> names;
    lib::ListDirFiltered(
        dataDir, names, false,
        [userOnly](const std::string& folder, const std::string& name) {
            // The user list also leaves out the reserved names.
            if (userOnly) return AcceptUserDatasetFolder(folder, name);
            return IsDir(fs::Resolve(WithSlash(folder) + name)) && IsDatasetFolderName(name);
        },
        false);
    return names;
}

}  // namespace

// ---- names ----

bool IsReservedDatasetName(std::string_view name)
{
    // Compared in any ASCII case.
    for (std::string_view reserved : {tf::kMainDataset, tf::kBalanceDataset, tf::kSelectiveSumDataset})
        if (enc::AsciiUpper(name) == enc::AsciiUpper(reserved)) return true;
    return false;
}

bool IsDatasetFolderName(std::string_view name)
{
    // Empty names are refused, as are names that start with a dot (work folders, "." and "..") or
    // hold "..", control characters or slashes. Only then does fs::IsSafeName have its say.
    if (name.empty() || name.front() == '.' || name.find("..") != std::string_view::npos) return false;
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7F || c == '/' || c == '\\') return false;
    return fs::IsSafeName(name);
}

void CheckDatasetFolderName(std::string_view name)
{
    if (!IsDatasetFolderName(name)) throw Exception(texts::kBadFolderName + std::string(name));
}

std::string CheckInputDatasetName(std::string_view text, const std::vector<std::string>& reserved)
{
    // Returns "" when the name is acceptable, else the message. The trimmed name must begin with
    // an ASCII letter, "_" or any byte from 128 up, so "9ds" and "" give kBadIdentifier. A name
    // equal to a reserved one in any ASCII case, such as "main" against "MAIN", gives the name
    // plus kNameTaken.
    const std::string name = lib::Trim(text);
    const unsigned char first = name.empty() ? 0 : static_cast<unsigned char>(name.front());
    const bool firstOk =
        (first >= 'A' && first <= 'Z') || (first >= 'a' && first <= 'z') || first == '_' || first >= 128;
    if (!firstOk || name.find_first_of(kForbiddenChars) != std::string::npos || !IsDatasetFolderName(name))
        return texts::kBadIdentifier;
    const std::string upper = enc::AsciiUpper(name);
    for (const std::string& r : reserved)
        if (upper == enc::AsciiUpper(r)) return name + texts::kNameTaken;
    return {};
}

std::vector<std::string> ReservedDatasetNames() { return {"MAIN", "MAIN_PH", "MAIN_SS"}; }

std::string DatasetFolder(const api::TTask& task, std::string_view name)
{
    CheckDatasetFolderName(name);
    // Trailing slashes are cut, but a lone "/" stays.
    std::string folder = fs::SafeJoin(task.GetDataPath(), std::string(name));
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder;
}

bool DatasetExists(const api::TTask& task, std::string_view name)
{
    // The name is checked first, so a bad name gives false rather than raising from DatasetFolder.
    return IsDatasetFolderName(name) && fs::FolderExists(DatasetFolder(task, name));
}

// ---- lists ----

bool AcceptUserDatasetFolder(const std::string& folder, const std::string& name)
{
    return IsDir(fs::Resolve(WithSlash(folder) + name)) && IsDatasetFolderName(name) &&
           !IsReservedDatasetName(name);
}

std::vector<std::string> ListUserDatasets(const std::string& dataDir) { return ListDatasets(dataDir, true); }
std::vector<std::string> ListAllDatasets(const std::string& dataDir) { return ListDatasets(dataDir, false); }

void RemoveSameBbhDatasets(const api::TTask& task, std::vector<std::string>& names)
{
    const std::string dataDir = task.GetDataPath();
    std::erase_if(names, [&](const std::string& n) { return api::IsSameBbhDataset(dataDir, n); });
}

void KeepSameBbhDatasets(const api::TTask& task, std::vector<std::string>& names)
{
    const std::string dataDir = task.GetDataPath();
    std::erase_if(names, [&](const std::string& n) { return !api::IsSameBbhDataset(dataDir, n); });
}

std::string DefaultDatasetName(const std::string& dataDir, bool sameUnit)
{
    // Only the last part of the unique path is returned, split at "/" or "\".
    const std::string path = lib::MakeUniqueFolderName(
        dataDir, sameUnit ? texts::kDefaultSameUnitBase : texts::kDefaultDatasetBase);
    return path.substr(path.find_last_of("/\\") + 1);
}

// ---- replacing a dataset folder ----

std::function<void(int)>& TDatasetReplacement::StepHook()
{
    // Commit calls it with 0 before the first rename, 1 before the second and 2 after committing.
    static std::function<void(int)> hook;  // NOLINT: a test hook, empty in the program
    return hook;
}

TDatasetReplacement::TDatasetReplacement(const std::string& dataDir, const std::string& name)
    : m_dataDir(WithSlash(fs::CreateFolders(dataDir)))
{
    // The data folder is created when missing. Earlier leftovers of this dataset are settled, and
    // the name is taken as spelt on disk so the work names pair with the existing folder. A stale
    // work folder is replaced by an empty one, and m_work keeps a trailing "/" so file names can
    // be appended.
    CheckDatasetFolderName(name);
    RecoverDatasetFolder(m_dataDir, name);
    m_name = SpeltOnDisk(m_dataDir, name);
    m_work = m_dataDir + WorkName(m_name, kNewSuffix);
    RemoveTree(m_work);
    stdfs::create_directories(m_work);
    m_work = WithSlash(m_work);
}

TDatasetReplacement::~TDatasetReplacement()
{
    // Until Commit the work folder is only a draft and is removed; after Commit it has become the
    // dataset folder.
    if (!m_committed) RemoveTree(m_work);
}

void TDatasetReplacement::Commit()
{
    // For "ds" in "d/" the names are target "d/ds", aside "d/.ds.old" and work "d/.ds.new", with
    // the work folder's trailing slash dropped for the rename.
    const std::string target = m_dataDir + m_name;
    const std::string old = m_dataDir + WorkName(m_name, kOldSuffix);
    std::string work = m_work;
    work.pop_back();
    auto step = [](int n) {
        if (StepHook()) StepHook()(n);
    };
    // A stale aside folder would block renaming the target to it.
    RemoveTree(old);
    const bool hadOld = IsDir(target);
    // Renaming the folder under another handle of its tables would leave that handle's later saves in the
    // deleted folder.
    api::TTablesAlone held;
    if (hadOld) held.TakeFolder(target);
    step(0);
    // A kill between the two renames leaves only the aside folder, which RecoverDatasetFolder
    // renames back. A kill after the second rename leaves both folders, and RecoverDatasetFolder
    // then removes the aside one.
    if (hadOld) RenameFolder(target, old);
    try {
        step(1);
        RenameFolder(work, target);
    } catch (...) {
        // The old folder is put back only if the work folder did not take its place.
        if (hadOld && !IsDir(target)) RenameFolder(old, target);
        throw;
    }
    m_committed = true;
    step(2);
    RemoveTree(old);
}

void RecoverDatasetFolder(const std::string& dataDir, const std::string& name)
{
    const std::string dir = WithSlash(dataDir);
    // Works with the spelling on disk, so the work names match those Commit made.
    const std::string spelt = SpeltOnDisk(dir, name);
    const std::string target = dir + spelt;
    const std::string old = dir + WorkName(spelt, kOldSuffix);
    const std::string work = dir + WorkName(spelt, kNewSuffix);
    if (IsDir(old)) {
        // Moved aside: the new folder took its place (the old one only waits to be deleted), or the run
        // ended before, and the old dataset comes back.
        if (IsDir(target))
            RemoveTree(old);
        else
            RenameFolder(old, target);
    }
    // Stale work and deleted folders hold only leftovers and are removed in every case.
    RemoveTree(work);
    RemoveTree(dir + WorkName(spelt, kDeletedSuffix));
}

void RecoverDatasetFolders(const std::string& dataDir)
{
    std::error_code ec;
    std::vector<std::string> names;
    // An error opening or reading the folder ends the scan without raising.
    for (stdfs::directory_iterator it(fs::Resolve(dataDir), ec), end; !ec && it != end; it.increment(ec)) {
        const std::string entry = it->path().filename().string();
        // Only hidden entries of at least six characters can be work folders: "." plus one
        // character plus ".new".
        if (entry.size() < 6 || entry.front() != '.') continue;
        for (std::string_view suffix : {kOldSuffix, kNewSuffix, kDeletedSuffix})
            if (entry.ends_with(suffix)) names.push_back(entry.substr(1, entry.size() - 1 - suffix.size()));
    }
    // Recovery runs after the scan, so the folder is not changed while it is being read. Names
    // that fail the check are left alone.
    for (const std::string& name : names)
        if (IsDatasetFolderName(name)) RecoverDatasetFolder(dataDir, name);
}

// ---- emptying ----

namespace {

bool InFolder(const std::string& file, const std::string& folder)
{
    if (file.empty()) return false;
    // Resolved paths are compared in ASCII upper case, and only files directly in the folder
    // count. With folder "d/ds", "d/ds/a.dbf" is in it and "d/ds/sub/a.dbf" is not.
    std::string f = enc::AsciiUpper(fs::Resolve(file));
    const std::string prefix = enc::AsciiUpper(WithSlash(fs::Resolve(folder)));
    return f.starts_with(prefix) && f.find('/', prefix.size()) == std::string::npos;
}

bool IsTableFileOf(const std::string& fileName, const std::vector<std::string>& bases)
{
    // Only .DBF, .CDX and .FPT files whose base name is one of bases, in any ASCII case, match;
    // "Rpt1.cdx" matches base "RPT1".
    const auto dot = fileName.find_last_of('.');
    if (dot == std::string::npos) return false;
    const std::string ext = enc::AsciiUpper(fileName.substr(dot));
    if (ext != ".DBF" && ext != ".CDX" && ext != ".FPT") return false;
    const std::string base = enc::AsciiUpper(fileName.substr(0, dot));
    return std::any_of(bases.begin(), bases.end(),
                       [&](const std::string& b) { return enc::AsciiUpper(b) == base; });
}

// The tables of the report that show data: its current ones and those of the tax-authority and main datasets
// beside them.
std::array<api::TRpDataset*, 6> ViewTables(api::TReport& r)
{
    return {r.MainTable.get(),     r.CurrentTable,          r.NationalTaxTable.get(),
            r.LocalTaxTable.get(), r.ForeignTaxTable.get(), r.MainDatasetTable.get()};
}

bool OpenOver(const api::TRpDataset* t, const std::string& folder)
{
    // A null entry of ViewTables gives false.
    return t && t->Active() && InFolder(t->FileNameOverride, folder);
}

// Closes what this program keeps open over the dataset's folder on its own account; each opens again on its
// next use.
void CloseCachedTables(api::TTask& task, const std::string& name, const std::string& folder)
{
    // Each report drops its dataset of that name. The same-bbh cache and the formula out-tables
    // over the folder are closed too.
    for (api::TReportItem& item : task.Reports)
        if (api::TReport* r = item.Object.get()) r->RemoveDataset(name);
    task.SameBbhDatasets->Clear();
    formula::GetOutTableCollection().CloseFolder(folder);
}

// The dataset's folder (data folder with "/", the name as spelt on disk), taken away from this program's
// caches and held for it alone while move works on it.
void MoveDatasetFolder(api::TTask& task, const std::string& name,
                       const std::function<void(const std::string&, const std::string&)>& move)
{
    const std::string dataDir = WithSlash(task.GetDataPath());
    CheckDatasetFolderName(name);
    RecoverDatasetFolder(dataDir, name);
    const std::string spelt = SpeltOnDisk(dataDir, name);
    // A missing folder leaves move uncalled.
    if (!IsDir(dataDir + spelt)) return;
    CloseCachedTables(task, name, dataDir + spelt);
    api::TTablesAlone held;
    held.TakeFolder(dataDir + spelt);
    move(dataDir, spelt);
}

}  // namespace

TClosedDatasetTables::TClosedDatasetTables(api::TTask& task, const std::string& folder,
                                           const TUnitListHooks& unitList)
    : m_unitList(unitList)
{
    // Both the report's view tables and its named datasets are taken. Take skips duplicates and
    // tables that are not open over the folder.
    for (api::TReportItem& item : task.Reports) {
        api::TReport* r = item.Object.get();
        if (!r) continue;
        for (api::TRpDataset* t : ViewTables(*r)) Take(t, folder);
        for (auto& [name, t] : r->Datasets) Take(t.get(), folder);
    }
    task.SameBbhDatasets->Clear();  // its information tables open again on the next use
    formula::GetOutTableCollection().CloseFolder(folder);
    // The unit list is closed by its hook, if one is given, and the destructor reopens it.
    if (m_unitList.Close) m_unitList.Close();
}

TClosedDatasetTables::~TClosedDatasetTables()
{
    // Each table is reopened on its own with errors caught, so one table that fails keeps neither
    // the others nor the unit list closed. The main index tag is set again when the index has it.
    for (api::TRpDataset* t : m_tables) {
        try {
            t->Open();
            if (t->Index() && t->Index()->FindTag(api::kMainIndexTag)) t->SetTag(api::kMainIndexTag);
        } catch (const std::exception&) {
            api::dm().CBEngine1().TakeErrorCode();  // the next use reports it
        }
    }
    if (m_unitList.Reopen) {
        try {
            m_unitList.Reopen();
        } catch (const std::exception&) {
        }
    }
}

void TClosedDatasetTables::Take(api::TRpDataset* t, const std::string& folder)
{
    if (!OpenOver(t, folder)) return;
    // The same table may be reached through more than one list; it is closed once and reopened
    // once.
    if (std::find(m_tables.begin(), m_tables.end(), t) != m_tables.end()) return;
    t->Close();
    m_tables.push_back(t);
}

void CopyDatasetFilesExcept(const std::string& folder, const std::string& work,
                            const std::vector<std::string>& tables)
{
    std::error_code ec;
    // Every entry except the report tables' .DBF, .CDX and .FPT files is copied, subfolders whole.
    // A failed copy raises from stdfs::copy, and a failed read of the folder raises after the
    // loop.
    for (stdfs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string entry = it->path().filename().string();
        if (IsTableFileOf(entry, tables)) continue;
        stdfs::copy(it->path(), work + entry,
                    stdfs::copy_options::recursive | stdfs::copy_options::copy_symlinks);
    }
    if (ec) throw Exception("read " + folder + ": " + ec.message());
}

bool EmptyDataset(api::TTask& task, const std::string& name, const TUnitListHooks& unitList)
{
    const std::string dataDir = task.GetDataPath();
    // DatasetFolder raises for a bad name before anything is touched.
    const std::string folder = DatasetFolder(task, name);
    // Leftovers are settled before the existence test, so a dataset left only aside is restored
    // and then emptied.
    RecoverDatasetFolder(dataDir, name);
    if (!fs::FolderExists(folder)) return true;

    // The reports whose table is in the folder.
    std::vector<api::TReport*> reports;
    std::vector<std::string> bases;
    // Only reports that are not calculation sheets and have a table file in the folder are
    // rebuilt. Their base names also keep their old files out of the copy.
    for (api::TReportItem& item : task.Reports) {
        api::TReport* r = item.Object.get();
        if (!r || r->IsCalcSheetKind()) continue;
        const std::string file = fs::SafeJoin(folder + "/", r->Name + std::string(tf::kTableExt));
        if (!fs::FileExists(file)) continue;
        reports.push_back(r);
        bases.push_back(r->Name);
    }

    // closed is declared before replacement, so it is destroyed after it. An uncommitted work
    // folder is removed first, and then the tables reopen over whichever folder stands.
    TClosedDatasetTables closed(task, folder, unitList);
    TDatasetReplacement replacement(dataDir, name);
    CopyDatasetFilesExcept(folder, replacement.Folder(), bases);
    for (api::TReport* r : reports) {
        api::TRpDataset fresh;
        // Each rebuilt table is created anew in the work folder and closed before Commit renames
        // the folder.
        r->CreateDataTable(fresh, replacement.Folder() + r->Name + std::string(tf::kTableExt));
        fresh.Close();
    }
    replacement.Commit();
    // Every return gives true; failures raise instead.
    return true;
}

bool DatasetInUse(const api::TTask& task, const std::string& name)
{
    // The task's current dataset counts as in use by name alone, in any case.
    if (enc::SameText(name, task.GetCurrentDataset())) return true;
    if (!DatasetExists(task, name)) return false;
    const std::string folder = DatasetFolder(task, name);
    // Otherwise the dataset is in use when any report's view table is open over its folder.
    for (const api::TReportItem& item : task.Reports)
        if (api::TReport* r = item.Object.get())
            for (const api::TRpDataset* t : ViewTables(*r))
                if (OpenOver(t, folder)) return true;
    return false;
}

void DeleteDataset(api::TTask& task, const std::string& name)
{
    if (DatasetInUse(task, name)) throw Exception(name + texts::kInUseCannotDelete);
    // Moved aside first: the rename is the commit, and what a kill leaves aside goes with the next listing.
    MoveDatasetFolder(task, name, [](const std::string& dataDir, const std::string& spelt) {
        // A stale ".deleted" folder is removed first so the rename can land. The rename takes the
        // dataset out of every listing at once; if the removal after it is cut short,
        // RecoverDatasetFolder removes what remains.
        const std::string aside = dataDir + WorkName(spelt, kDeletedSuffix);
        RemoveTree(aside);
        RenameFolder(dataDir + spelt, aside);
        RemoveTree(aside);
    });
}

void RenameDataset(api::TTask& task, const std::string& from, const std::string& to)
{
    // The new name is checked before anything moves. A missing source folder leaves nothing
    // renamed.
    CheckDatasetFolderName(to);
    MoveDatasetFolder(task, from, [&](const std::string& dataDir, const std::string& spelt) {
        RenameFolder(dataDir + spelt, DatasetFolder(task, to));
    });
}

void SetSameUnitLink(const api::TTask& task, const std::string& name, const std::string& linked)
{
    CheckDatasetFolderName(linked);
    const std::string file =
        fs::SafeJoin(DatasetFolder(task, name), std::string(api::taskfolder::kUserInfoIni));
    std::vector<std::string> lines;
    if (fs::FileExists(file)) {
        // The file is read as GBK and split at LF, with a trailing CR cut. Empty lines, and lines
        // whose trimmed key equals either link key in any case, are dropped; the other lines are
        // kept in order. The loop runs up to at == size so a last line without LF is read, and
        // after a final LF that pass yields an empty line, which is dropped.
        const std::string text = enc::GbkToUtf8(lib::ReadFileToString(file));
        std::size_t at = 0;
        while (at <= text.size()) {
            std::size_t end = text.find('\n', at);
            if (end == std::string::npos) end = text.size();
            std::string line = text.substr(at, end - at);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            const std::string key = lib::Trim(line.substr(0, line.find('=')));
            const bool ours = enc::SameText(key, api::taskfolder::kSameBbhKey) ||
                              enc::SameText(key, api::taskfolder::kLinkedDatasetKey);
            if (!line.empty() && !ours) lines.push_back(line);
            at = end + 1;
        }
    }
    // Both keys go at the end: the same-bbh flag set to true, then the linked dataset's name.
    lines.push_back(std::string(api::taskfolder::kSameBbhKey) + "=true");
    lines.push_back(std::string(api::taskfolder::kLinkedDatasetKey) + "=" + linked);
    std::string text;
    // The lines are joined with CR LF, with no line end after the last, and written back as GBK.
    for (const std::string& line : lines) text += (text.empty() ? "" : "\r\n") + line;
    lib::SaveStrToFile(enc::Utf8ToGbk(text), file);
}

}  // namespace qs::units::datasets
