/*
 * Keeps the code group names found in a folder and loads each group's TCode table lazily on first
 * request. LoadFromFolder collects names from .COD and .JXW file stems and from the name option of
 * each .DCD line, sorted by CompareText so GetCode can binary-search them, and a one-entry cache
 * returns the last table again. A group is read from its .JXW file as indented, else its .COD file
 * as fixed-length, else from a temporary GBK file written by the shared server code manager. The
 * evaluator reaches every table, whether loaded before or after it is set.
 */
#include "share/api/storage/CodeDictionary.h"

#include "lib/OptionText.h"
#include "lib/RtlText.h"
#include "lib/StringMap.h"
#include "platform/base/App.h"
#include "platform/base/Error.h"
#include "platform/encoding/Gbk.h"
#include "platform/fs/Path.h"
#include "share/api/Texts.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

namespace qs::api {

namespace fs = std::filesystem;

namespace {

bool HasExtension(const fs::path& path, std::string_view upperExtension)
{
    // The extension includes its dot, so callers pass ".COD", not "COD".
    return enc::AsciiUpper(path.extension().string()) == upperExtension;
}

// Files with the extension directly in the folder, in name order (the folder order is not stable).
std::vector<fs::path> FilesWithExtension(const fs::path& folder, std::string_view upperExtension)
{
    std::vector<fs::path> found;
    std::error_code ec;
    // A listing error ends the scan quietly with what was found so far; a missing folder gives an
    // empty list.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file(ec) && HasExtension(it->path(), upperExtension)) found.push_back(it->path());
    std::sort(found.begin(), found.end());
    return found;
}

// The file named name + extension in the folder, whatever its case on disk; empty when there is none.
// Group names may come from a ".DCD" file: SafeJoin keeps them inside the folder.
fs::path FindFile(const std::string& folder, const std::string& name, std::string_view extension)
{
    const std::string path = qs::fs::SafeJoin(folder, name + std::string(extension));
    return qs::fs::FileExists(path) ? fs::path(path) : fs::path();
}

}  // namespace

// ---- TCodeDictionary ----

void TCodeDictionary::SetOnEvaluate(CodeEvaluator onEvaluate)
{
    m_onEvaluate = std::move(onEvaluate);
    // Tables loaded later get the evaluator through LoadCodeAt's constructor call.
    for (Group& g : m_names)
        if (g.code) g.code->SetOnEvaluate(m_onEvaluate);
}

void TCodeDictionary::Clear()
{
    // The cached pointer points into a group, so it must go with the groups.
    m_lastCode = nullptr;
    m_lastName.clear();
    m_names.clear();
}

void TCodeDictionary::LoadFromFolder(const std::string& dir)
{
    Clear();
    m_folder = dir;
    // A trailing slash lets group file names be appended to the folder directly.
    if (m_folder.empty() || m_folder.back() != '/') m_folder += '/';
    for (std::string_view ext : {".COD", ".JXW"})
        for (const fs::path& p : FilesWithExtension(m_folder, ext))
            m_names.push_back({p.stem().string(), nullptr});
    for (const fs::path& p : FilesWithExtension(m_folder, ".DCD"))
        for (const std::string& line : lib::LoadTextLines(p.string())) {
            std::string name = lib::ReadListOption(line, "name");
            if (!name.empty()) m_names.push_back({std::move(name), nullptr});
        }
    // Stable sort keeps duplicates, so a group with both .COD and .JXW files is listed twice;
    // lower_bound finds the first.
    std::stable_sort(m_names.begin(), m_names.end(),
                     [](const Group& a, const Group& b) { return enc::CompareText(a.name, b.name) < 0; });
}

std::vector<std::string> TCodeDictionary::GetCodeNames() const
{
    std::vector<std::string> names;
    for (const Group& g : m_names) names.push_back(g.name);
    return names;
}

TCode* TCodeDictionary::GetCode(const std::string& name, bool raiseIfMissing)
{
    // The cache compares names exactly while the search below ignores case, so a differently cased
    // name misses the cache yet reaches the same table.
    if (m_lastCode && m_lastName == name) return m_lastCode;
    const auto it =
        std::lower_bound(m_names.begin(), m_names.end(), name,
                         [](const Group& g, const std::string& n) { return enc::CompareText(g.name, n) < 0; });
    if (it == m_names.end() || !enc::SameText(it->name, name)) {
        if (raiseIfMissing) throw Exception(texts::kCodeGroupNotFound + name);
        return nullptr;
    }
    // Only a found group updates the cache.
    m_lastCode = LoadCodeAt(static_cast<int>(it - m_names.begin()));
    m_lastName = name;
    return m_lastCode;
}

TCode* TCodeDictionary::LoadCodeAt(int index)
{
    if (index < 0 || index >= Count()) return nullptr;
    Group& group = m_names[index];
    // Tables load once; if LoadFromFile throws, group.code stays empty and the next call tries
    // again.
    if (group.code) return group.code.get();
    auto code = std::make_unique<TCode>(m_onEvaluate);
    // A .JXW file wins over a .COD file of the same name.
    if (const fs::path jxw = FindFile(m_folder, group.name, ".JXW"); !jxw.empty())
        code->LoadFromFile(jxw.string(), true);
    else if (const fs::path cod = FindFile(m_folder, group.name, ".COD"); !cod.empty())
        code->LoadFromFile(cod.string(), false);
    else
        LoadServerGroup(*code, group.name);
    group.code = std::move(code);
    return group.code.get();
}

void TCodeDictionary::LoadServerGroup(TCode& code, const std::string& name)
{
    // Any stale buffer is removed first, and RemoveAfter deletes it on return or throw; buffer is
    // declared before the guard, so the path it refers to outlives it.
    const fs::path buffer = qs::fs::SafeJoin(m_folder, name + ".BUFFDCD");
    std::error_code ec;
    fs::remove(buffer, ec);
    struct RemoveAfter {
        const fs::path& path;
        ~RemoveAfter()
        {
            std::error_code e;
            fs::remove(path, e);
        }
    } removeAfter{buffer};

    lib::TStringMap options("\r\n", "=");
    if (const fs::path co = FindFile(m_folder, name, ".CO$"); !co.empty()) options.LoadFromFile(co.string());
    options.WriteString("code.topcode",
                        m_onEvaluate ? m_onEvaluate(std::string(), options.ReadString("code.topcodehzexp", ""))
                                     : std::string());
    TServerCodeMgr& mgr = GetServerCodeMgr();
    mgr.SaveGroupLines(name, buffer.string(), options);
    const TServerCodeInfo* info = mgr.GetInfo(name);
    // LoadFromFile swaps the .BUFFDCD extension, so it reads name.CO$ beside the buffer and names
    // the table by the buffer name up to its first dot; without server info the group is parsed as
    // fixed-length.
    code.LoadFromFile(buffer.string(), info && info->IsNewStyle());
}

bool TCodeDictionary::IsTopCode(const std::string& group, const std::string& code)
{
    const TCode* table = FindCode(group);
    // A group FindCode cannot supply gives false.
    return table && table->IsTopCode(code);
}

bool TCodeDictionary::IsFlatGroup(const std::string& group)
{
    const TCode* table = FindCode(group);
    return table && table->IsFlat();
}

// ---- server code groups ----

bool TServerCodeInfo::IsNewStyle() const { return Props.ReadString("style", "") == "new"; }

void TServerCodeMgr::SaveGroupLines(const std::string& name, const std::string& fileName,
                                    const lib::TStringMap& /*options*/)
{
    // GetInfo locks m_lock again while it is held here, so the lock must be re-entrant.
    std::lock_guard guard(m_lock);
    std::ofstream out(fileName, std::ios::binary | std::ios::trunc);
    if (const TServerCodeInfo* info = GetInfo(name))
        for (const std::string& line : info->Lines) out << enc::Utf8ToGbk(line) << "\r\n";
}

TServerCodeInfo* TServerCodeMgr::GetInfo(const std::string& name)
{
    std::lock_guard guard(m_lock);
    const auto it = m_groups.find(name);
    return it == m_groups.end() ? nullptr : it->second.get();
}

void TServerCodeMgr::EnsureLoaded()
{
    std::lock_guard guard(m_lock);
    if (m_loaded) return;
    if (m_loading) {
        // Called from within the fetch itself: give the fetch a moment, then let this call go on without
        // the list (the lock is re-entrant, so waiting for the fetch to end would never end).
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        m_loading = false;
        return;
    }
    m_loading = true;
    // The server's group list would be fetched here; server code groups are switched off.
    m_loading = false;
    // Once set, every later call returns at once.
    m_loaded = true;
}

TServerCodeMgr& GetServerCodeMgr()
{
    TServerCodeMgr& mgr = App::Instance().GetOrCreate<TServerCodeMgr>();
    // Each access runs EnsureLoaded; only the first call does any work.
    mgr.EnsureLoaded();
    return mgr;
}

}  // namespace qs::api
