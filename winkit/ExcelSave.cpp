/*
 * Holds the rules for saving sheets into the resource store, apart from the dialog: the group tree
 * behind IStoreGroup, the group combo box entries, and the checks around saving. CheckStoreSave
 * and FinishStoreSave both look for an existing entry through MatchingNode. MatchingNode compares
 * the file names of node paths with the typed name carrying the ".xls" extension.
 */
#include "winkit/ExcelSave.h"

#include "lib/FolderOps.h"
#include "platform/encoding/Gbk.h"

namespace qs::winkit {

namespace {

// The file name of a path that may use either separator.
std::string BaseName(const std::string& path)
{
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The index of an entry of current whose file is the name with the ".xls" extension, -1 for none.
int MatchingNode(const IStoreGroup& current, const std::string& nameText)
{
    const std::string wanted = ReplaceFileExt(nameText, ".xls");
    for (int i = 0; i < current.NodeCount(); ++i)
        if (enc::SameText(BaseName(current.NodePath(i)), wanted)) return i;
    return -1;
}

}  // namespace

TStoreGroup& TStoreGroup::AddGroup(const std::string& name)
{
    // Each child is held by a unique_ptr, so the returned reference stays valid as more groups are
    // added.
    m_groups.push_back(std::make_unique<TStoreGroup>(name, this));
    return *m_groups.back();
}

std::vector<TGroupEntry> GroupComboEntries(IStoreGroup& root, IStoreGroup* current)
{
    std::vector<IStoreGroup*> chain;  // from current up to, not including, the root
    // Example: root > A > B > C with current C gives chain A, B, C, and with A first among root's
    // groups the entries are root 0, A 1, B 2, C 3, then the other top-level groups at 1; a null
    // or root current leaves the chain empty.
    for (IStoreGroup* g = current; g && g != &root; g = g->Parent()) chain.insert(chain.begin(), g);
    std::vector<TGroupEntry> entries{{&root, 0}};
    for (int i = 0; i < root.GroupCount(); ++i) {
        IStoreGroup* top = root.Group(i);
        entries.push_back({top, 1});
        if (!chain.empty() && chain.front() == top)
            for (std::size_t level = 1; level < chain.size(); ++level)
                entries.push_back({chain[level], static_cast<int>(level) + 1});
    }
    return entries;
}

std::string ReplaceFileExt(const std::string& name, const std::string& ext)
{
    const std::size_t slash = name.find_last_of("/\\");
    const std::size_t dot = name.find_last_of('.');
    // Example: "r.txt" becomes "r.xls"; in "a.b/r" the dot lies before the slash, so it becomes
    // "a.b/r.xls".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return name + ext;
    return name.substr(0, dot) + ext;
}

TStoreSaveCheck CheckStoreSave(const IStoreGroup* current, const std::string& nameText)
{
    // A null group and the root itself both give WarnRoot.
    if (!current || !current->Parent()) return TStoreSaveCheck::WarnRoot;
    return MatchingNode(*current, nameText) >= 0 ? TStoreSaveCheck::AskOverwrite : TStoreSaveCheck::Close;
}

std::string ExcelStoreFolder(const std::string& taskPath) { return taskPath + "_Resource/Excel文档"; }

std::string FinishStoreSave(IStoreGroup& current, const std::string& taskPath, const std::string& nameText)
{
    const std::string folder = ExcelStoreFolder(taskPath);
    // When a matching entry exists, nothing is made or added, but the folder is still returned.
    if (MatchingNode(current, nameText) < 0) {
        lib::ForceDirs(folder);
        if (!nameText.empty()) {
            const std::string name = ReplaceFileExt(nameText, ".XlS");
            current.AddNode(name, folder + "/" + name);
        }
    }
    return folder;
}

}  // namespace qs::winkit
