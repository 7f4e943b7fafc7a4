/*
 * Builds the chooser's folder tree lazily. Each folder not yet listed has one placeholder child,
 * and that child is also recorded in m_pending. Expand replaces the placeholder with the server's
 * listing the first time the folder opens, and Loaded is true once no pending entry has that node
 * as parent. A node's server path is the FTP top folder followed by its texts joined upward.
 * Select marks one node as current. SelectPath expands and selects the path's parts in turn,
 * stopping at the first one that is missing.
 */
#include "transport/FtpFolderTree.h"

#include "platform/encoding/Gbk.h"
#include "transport/Ftp.h"

#include <algorithm>

namespace qs::transport {

TFtpFolderTree::TNode& TFtpFolderTree::AddPlaceholder(TNode& parent)
{
    // The tree owns the placeholder through parent.children, while m_pending keeps only a pointer,
    // so Expand must remove it from both.
    auto child = std::make_unique<TNode>();
    child->text = kPlaceholder;
    child->parent = &parent;
    TNode& added = *child;
    parent.children.push_back(std::move(child));
    m_pending.push_back(&added);
    return added;
}

void TFtpFolderTree::Setup()
{
    if (m_top) return;
    m_top = std::make_unique<TNode>();
    m_top->text = "/";
    AddPlaceholder(*m_top);
    m_current = m_top.get();
}

// The node's texts joined ("/" + "/" + "data" for a child of the top node), one leading "/" removed.
std::string TFtpFolderTree::RelativePath(const TNode& node) const
{
    std::string path = node.text;
    // Example: "data" under the top node "/" becomes "/" + "/" + "data" = "//data", and the next
    // line trims it to "/data". The top node alone gives "/", which is trimmed to "".
    for (const TNode* up = node.parent; up; up = up->parent) path = up->text + "/" + path;
    if (!path.empty() && path.front() == '/') path.erase(0, 1);
    return path;
}

// Since TopDir is empty for "/", the top node's path is "" and Expand turns that into "/".
std::string TFtpFolderTree::PathOf(const TNode& node) const { return m_ftp.TopDir() + RelativePath(node); }

bool TFtpFolderTree::Loaded(const TNode& node) const
{
    return std::none_of(m_pending.begin(), m_pending.end(), [&](const TNode* p) { return p->parent == &node; });
}

void TFtpFolderTree::Expand(TNode& node)
{
    const auto placeholder =
        std::find_if(m_pending.begin(), m_pending.end(), [&](const TNode* p) { return p->parent == &node; });
    if (placeholder == m_pending.end()) return;
    // push_back in the loop may reallocate m_pending and invalidate the iterator, so the pointer
    // is copied now.
    const TNode* used = *placeholder;  // the loop below adds placeholders of its own
    std::string folder = PathOf(node);
    if (folder.empty()) folder = "/";
    if (folder.rfind("//", 0) == 0) folder.erase(0, 1);

    if (onBusy) onBusy(true);
    // If the change or listing fails, the busy state is undone and the placeholder stays, so a
    // later Expand retries the listing.
    try {
        m_ftp.ChangeDir(folder);
        m_ftp.Refresh();
    } catch (...) {
        if (onBusy) onBusy(false);
        throw;
    }
    const TFTPDirectoryList& list = m_ftp.DirectoryList();
    for (std::size_t i = 0; i < list.Count(); ++i) {
        const bool isFolder = IsDirectoryAttr(list.attributes[i]);
        // Folders are always added. Files are added only when a fileFilter exists and accepts the
        // name.
        if (!isFolder && !(fileFilter && fileFilter(list.names[i]))) continue;
        auto child = std::make_unique<TNode>();
        child->text = list.names[i];
        child->parent = &node;
        child->isFile = !isFolder;
        TNode& added = *child;
        node.children.push_back(std::move(child));
        if (isFolder) AddPlaceholder(added);
    }
    if (onBusy) onBusy(false);
    // Only after the listing succeeds is the placeholder dropped from m_pending and from the
    // children, which destroys it.
    m_pending.erase(std::find(m_pending.begin(), m_pending.end(), used));
    node.children.erase(std::find_if(node.children.begin(), node.children.end(),
                                     [&](const std::unique_ptr<TNode>& c) { return c.get() == used; }));
    if (onExpanded) onExpanded(node);
}

void TFtpFolderTree::Select(TNode& node)
{
    // Only one node shows image 1 at a time; the one selected before is reset.
    if (m_current) m_current->image = 0;
    m_selDir = PathOf(node);
    if (m_selDir.size() > 1 && m_selDir.rfind("//", 0) == 0) m_selDir.erase(0, 1);
    node.image = 1;
    m_current = &node;
}

void TFtpFolderTree::SelectPath(const std::string& path)
{
    if (path.empty() || !m_top) return;
    const std::size_t slash = path.find('/');
    // Everything up to the first "/" is dropped, so "/data/in" leaves "data/in". Each part is then
    // looked up under the node selected before it.
    std::string rest = slash == std::string::npos ? path : path.substr(slash + 1);
    Select(*m_top);
    while (!rest.empty()) {
        const std::size_t next = rest.find('/');
        const std::string name = rest.substr(0, next);
        rest = next == std::string::npos ? std::string() : rest.substr(next + 1);
        // The node may be unloaded, so it is listed first; this may contact the server and may
        // throw.
        Expand(*m_current);
        TNode* found = nullptr;
        for (const auto& child : m_current->children)
            if (enc::SameText(child->text, name)) {
                found = child.get();
                break;
            }
        // A missing part stops the walk, leaving the deepest match selected.
        if (!found) return;
        Select(*found);
    }
}

}  // namespace qs::transport
