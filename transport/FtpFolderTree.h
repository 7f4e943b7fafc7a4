// The folder tree of the server-folder chooser, without the window: a top node "/" whose folders are
// listed from the server the first time a node opens (a "正在加载..." child stands in until then), the
// chosen folder and the walk along a path the caller already holds.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qs::transport {

class TFTP;

class TFtpFolderTree {
public:
    struct TNode {
        std::string text;
        TNode* parent = nullptr;
        std::vector<std::unique_ptr<TNode>> children;
        int image = 0;        // 0 closed folder, 1 while selected
        bool isFile = false;  // a file leaf (only with a file filter)
    };

    explicit TFtpFolderTree(TFTP& ftp) : m_ftp(ftp) {}

    // With an empty tree: the top node "/" with its placeholder, made current.
    void Setup();
    // Lists a node's folders from the server the first time; nothing when it is loaded already.
    void Expand(TNode& node);
    // Makes a node current and the chosen folder that node's.
    void Select(TNode& node);
    // Opens and selects the nodes along path (ignoring letter case), as far as they exist.
    void SelectPath(const std::string& path);
    // Closing without OK chooses nothing.
    void Cancel() { m_selDir.clear(); }

    TNode* Top() noexcept { return m_top.get(); }
    TNode* Current() noexcept { return m_current; }
    const std::string& SelDir() const noexcept { return m_selDir; }
    bool Loaded(const TNode& node) const;
    // Whether OK may be pressed (a tree is there).
    bool OkEnabled() const noexcept { return m_top != nullptr; }

    // The node's path below the top folder: "" for the top node, "/a" for its child "a".
    std::string RelativePath(const TNode& node) const;

    // With it set, the files it accepts are listed too, as leaves.
    std::function<bool(const std::string& name)> fileFilter;
    // Called around a listing (the window shows the hourglass) and after a node gained children.
    std::function<void(bool busy)> onBusy;
    std::function<void(TNode& node)> onExpanded;

    static constexpr const char* kPlaceholder = "正在加载...";

private:
    std::string PathOf(const TNode& node) const;
    TNode& AddPlaceholder(TNode& parent);

    TFTP& m_ftp;
    std::unique_ptr<TNode> m_top;
    std::vector<TNode*> m_pending;
    TNode* m_current = nullptr;
    std::string m_selDir;
};

}  // namespace qs::transport
