/*
 * Keeps a folder's code groups: LoadFromFolder drops earlier groups, collects names from .COD and
 * .JXW file names and from name= entries in .DCD files, and sorts them with enc::CompareText.
 * GetCode finds a name by binary search and builds its TCode on first use, from a .JXW or .COD
 * file or, failing both, from lines held by the App-wide server code manager and written to a
 * scratch file. The evaluator given to SetOnEvaluate is shared by all loaded codes and also
 * computes a server group's top code. The last code returned is cached for repeated lookups until
 * Clear.
 */
#include "share/api/CodeDictionary.h"

#include "platform/base/App.h"
#include "platform/base/Error.h"
#include "platform/encoding/Gbk.h"
#include "platform/fs/Path.h"
#include "share/api/Texts.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace qs::api {

namespace fs = std::filesystem;

namespace {

// ---- TEMPORARY until the common text helpers land ----
std::vector<std::string> TextLines(std::string_view text)
{
    // Splits on CR, LF or CRLF, a CRLF pair being one break: "a\r\nb" gives {"a","b"}, "a\n\nb"
    // gives {"a","","b"}, and a trailing break adds no empty line.
    std::vector<std::string> lines;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t e = text.find_first_of("\r\n", pos);
        if (e == std::string_view::npos) e = text.size();
        lines.emplace_back(text.substr(pos, e - pos));
        if (e < text.size() && text[e] == '\r' && e + 1 < text.size() && text[e + 1] == '\n') ++e;
        pos = e + 1;
    }
    return lines;
}
std::string ReadListOption(const std::string& text, const std::string& name)
{
    // Walks ;-separated name=value pairs and returns the value of the first whose name matches in
    // ASCII case only, so "name=A;x=1" with "NAME" gives "A"; the <= bound still tries the pair
    // after the last ';', and a missing name gives empty text.
    std::size_t pos = 0;
    while (pos <= text.size()) {
        std::size_t end = text.find(';', pos);
        if (end == std::string::npos) end = text.size();
        const std::string pair = text.substr(pos, end - pos);
        const std::size_t eq = pair.find('=');
        if (eq != std::string::npos && enc::AsciiLower(pair.substr(0, eq)) == enc::AsciiLower(name)) return pair.substr(eq + 1);
        pos = end + 1;
    }
    return {};
}
// ---- end TEMPORARY ----

std::string ReadFileText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    // The whole file is read as bytes and converted from GBK to UTF-8; a file that cannot be
    // opened reads as no bytes.
    return enc::GbkToUtf8(std::string{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()});
}

bool HasExtension(const fs::path& path, std::string_view upperExtension)
{
    // The extension keeps its dot and is upper-cased, so "a.cod" matches ".COD".
    return enc::AsciiUpper(path.extension().string()) == upperExtension;
}

// Files with the extension directly in the folder, in name order (the folder order is not stable).
std::vector<fs::path> FilesWithExtension(const fs::path& folder, std::string_view upperExtension)
{
    std::vector<fs::path> found;
    std::error_code ec;
    // An iteration error ends the scan quietly with what was found so far; a missing folder gives
    // an empty list.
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

std::map<std::string, std::string> ReadOptionsMap(const fs::path& file)
{
    std::map<std::string, std::string> map;
    for (const std::string& line : TextLines(ReadFileText(file))) {
        // Only lines holding '=' count: the key is the text before the first '=', the value the
        // rest, and a later duplicate key overwrites an earlier one.
        const std::size_t eq = line.find('=');
        if (eq != std::string::npos) map[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return map;
}

}  // namespace

// ---- TCodeDictionary ----

void TCodeDictionary::SetOnEvaluate(CodeEvaluator onEvaluate)
{
    // Kept for groups loaded later and pushed into every group already loaded, so all codes share
    // one callback.
    m_onEvaluate = std::move(onEvaluate);
    for (Group& g : m_names)
        if (g.code) g.code->SetOnEvaluate(m_onEvaluate);
}

void TCodeDictionary::Clear()
{
    // The cached pointer is dropped first, because clearing m_names destroys the TCode it points
    // to.
    m_lastCode = nullptr;
    m_names.clear();
}

void TCodeDictionary::LoadFromFolder(const std::string& dir)
{
    Clear();
    m_folder = dir;
    // Ends the folder with '/', so "data" and "data/" store the same folder.
    if (m_folder.empty() || m_folder.back() != '/') m_folder += '/';
    // Nothing is merged, so a name found in several sources is listed once per source.
    for (std::string_view ext : {".COD", ".JXW"})
        for (const fs::path& p : FilesWithExtension(m_folder, ext)) m_names.push_back({p.stem().string(), nullptr});
    for (const fs::path& p : FilesWithExtension(m_folder, ".DCD"))
        for (const std::string& line : TextLines(ReadFileText(p))) {
            std::string name = ReadListOption(line, "name");
            if (!name.empty()) m_names.push_back({std::move(name), nullptr});
        }
    // The CompareText order is what GetCode's binary search relies on; stable sorting keeps equal
    // names in insertion order, so the search reaches the .COD entry before the .JXW one and file
    // names before .DCD names.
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
    // An exact repeat of the last returned code's name is answered without searching.
    if (m_lastCode && m_lastCode->GetName() == name) return m_lastCode;
    // lower_bound gives only the insertion point, so SameText confirms it is really the group
    // asked for.
    const auto it = std::lower_bound(m_names.begin(), m_names.end(), name, [](const Group& g, const std::string& n) {
        return enc::CompareText(g.name, n) < 0;
    });
    if (it == m_names.end() || !enc::SameText(it->name, name)) {
        // A missing group throws only when asked to; otherwise null comes back and the cache keeps
        // its previous entry.
        if (raiseIfMissing) throw Exception(texts::kCodeGroupNotFound + name);
        return nullptr;
    }
    m_lastCode = LoadCodeAt(static_cast<int>(it - m_names.begin()));
    return m_lastCode;
}

TCode* TCodeDictionary::LoadCodeAt(int index)
{
    if (index < 0 || index >= Count()) return nullptr;
    Group& group = m_names[index];
    // Each group is built at most once, and later calls return the same TCode owned by m_names.
    if (group.code) return group.code.get();
    auto code = std::make_unique<TCode>(m_onEvaluate);
    // A .JXW file is preferred (loaded with true), then .COD (loaded with false), and only if
    // neither exists the server group.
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
    // The group goes through a NAME.BUFFDCD scratch file in the folder; it is removed before
    // writing and again on every exit by RemoveAfter, errors ignored.
    const fs::path buffer = qs::fs::SafeJoin(m_folder, name + ".BUFFDCD");
    std::error_code ec;
    fs::remove(buffer, ec);
    struct RemoveAfter {
        // A reference is safe because buffer is declared earlier and so outlives the guard.
        const fs::path& path;
        ~RemoveAfter()
        {
            std::error_code e;
            fs::remove(path, e);
        }
    } removeAfter{buffer};

    std::map<std::string, std::string> options;
    // A .CO$ file beside the group supplies options; its code.topcodehzexp entry is evaluated with
    // an empty first argument into code.topcode, which is empty without an evaluator.
    if (const fs::path co = FindFile(m_folder, name, ".CO$"); !co.empty()) options = ReadOptionsMap(co);
    const auto topExp = options.find("code.topcodehzexp");
    options["code.topcode"] =
        m_onEvaluate ? m_onEvaluate(std::string(), topExp == options.end() ? std::string() : topExp->second) : std::string();
    TServerCodeMgr& mgr = GetServerCodeMgr();
    // The lines are written before GetInfo is read, and that info's style picks how the buffer is
    // parsed; an unknown group is parsed as old style.
    mgr.SaveGroupLines(name, buffer.string(), options);
    const TServerCodeInfo* info = mgr.GetInfo(name);
    code.LoadFromFile(buffer.string(), info && info->IsNewStyle());
}

bool TCodeDictionary::IsTopCode(const std::string& group, const std::string& code)
{
    // A group that FindCode does not return is neither a top code holder nor flat.
    const TCode* table = FindCode(group);
    return table && table->IsTopCode(code);
}

bool TCodeDictionary::IsFlatGroup(const std::string& group)
{
    const TCode* table = FindCode(group);
    return table && table->IsFlat();
}

// ---- server code groups ----

bool TServerCodeInfo::IsNewStyle() const
{
    // Only a style property exactly equal to "new" counts; a missing or other value means old
    // style.
    const auto it = Props.find("style");
    return it != Props.end() && it->second == "new";
}

void TServerCodeMgr::SaveGroupLines(const std::string& name, const std::string& fileName,
                                     const std::map<std::string, std::string>& /*options*/)
{
    std::lock_guard guard(m_lock);
    // The file is truncated even for an unknown group, leaving it empty; each stored line is
    // written in GBK and ended with CRLF.
    std::ofstream out(fileName, std::ios::binary | std::ios::trunc);
    if (const TServerCodeInfo* info = GetInfo(name))
        for (const std::string& line : info->Lines) out << enc::Utf8ToGbk(line) << "\r\n";
}

TServerCodeInfo* TServerCodeMgr::GetInfo(const std::string& name)
{
    // The map keeps owning the returned info; the lock covers only the lookup.
    std::lock_guard guard(m_lock);
    const auto it = m_groups.find(name);
    return it == m_groups.end() ? nullptr : it->second.get();
}

void TServerCodeMgr::EnsureLoaded()
{
    std::lock_guard guard(m_lock);
    // The list is loaded at most once per manager: m_loaded, set at the end, makes later calls
    // return at once.
    if (m_loaded) return;
    if (m_loading) {
        // Called from within the fetch itself.
        m_loading = false;
        return;
    }
    m_loading = true;
    // The server's group list would be fetched here; server code groups are switched off.
    m_loading = false;
    m_loaded = true;
}

TServerCodeMgr& GetServerCodeMgr()
{
    // One manager per App, made on first use; every access passes through EnsureLoaded first.
    TServerCodeMgr& mgr = App::Instance().GetOrCreate<TServerCodeMgr>();
    mgr.EnsureLoaded();
    return mgr;
}

}  // namespace qs::api
