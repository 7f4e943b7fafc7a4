/*
 * Fills a tree through ITreeLoader from a code table, either flat or as a parent/child hierarchy
 * walked by index. LoadCodeTree loads the first levels at once. LevelLoader recurses level by
 * level and skips whole subtrees that fail the filter or lie below the level limit. Items left
 * unloaded are marked, so LoadCodeChildren can add their direct children on expansion.
 * CodeItemText builds item texts and CodeOfItemText reads the code back, while CodeChain lists the
 * codes from the top down to a given code.
 */
#include "winkit/CodeTree.h"

namespace qs::winkit {

std::string CodeItemText(const api::TCode& code, int index, int nameField)
{
    const std::string caption = code.GetFieldByIndex(index, nameField);
    // Example: code "01" with caption "Cash" gives "01 Cash"; an empty caption gives "01" alone,
    // so CodeOfItemText still reads the code back.
    return caption.empty() ? code.GetCode(index) : code.GetCode(index) + " " + caption;
}

// With no blank, find gives npos and substr keeps the whole text.
std::string CodeOfItemText(std::string_view text) { return std::string(text.substr(0, text.find(' '))); }

namespace {

// Holds one load's settings so the recursion passes only parent, position, parent item and depth;
// m_filter is a reference, so the loader must not outlive the filter string it was built with.
class LevelLoader {
public:
    LevelLoader(ITreeLoader& loader, const api::TCode& code, int nameField, int maxLevel,
                const std::string& filter, int last)
        : m_loader(loader),
          m_code(code),
          m_nameField(nameField),
          m_maxLevel(maxLevel),
          m_filter(filter),
          m_last(last)
    {
    }

    // Loads the entries from index on whose parent is parent, under parentItem; returns the index where
    // loading goes on (past the last entry when it ends).
    int LoadLevel(int parent, int index, TreeItem parentItem, int depth)
    {
        // The parent check ends a level: an index that leaves the run of parent's children goes
        // back to the caller, whose own loop checks it against its parent.
        while (index >= 0 && index <= m_last && m_code.GetParentIndex(index) == parent) {
            const std::string codeText = m_code.GetCode(index);
            const bool passes = m_code.CodeMeetsCondition(codeText, m_filter);
            const int firstChild = m_code.GetFirstChildIndex(index);
            if (passes) {
                TreeItem item = m_loader.AddItem(parentItem, CodeItemText(m_code, index, m_nameField));
                if (firstChild < 0) {
                    ++index;
                    continue;
                }
                // Children within the level limit are loaded now; at the limit the item is only
                // marked and its subtree skipped.
                if (depth + 1 < m_maxLevel) {
                    index = LoadLevel(index, firstChild, item, depth + 1);
                    continue;
                }
                m_loader.SetHasChildren(item);
            }
            // Reached for a code that fails the filter, which hides its subtree, and for a marked
            // item, whose children LoadCodeChildren adds later.
            index = AfterSubtree(index);
        }
        return index;
    }

private:
    // The entry after index's subtree: its next sibling, or the next sibling of the nearest ancestor
    // that has one; past the end when none has.
    int AfterSubtree(int index) const
    {
        for (int at = index; at >= 0; at = m_code.GetParentIndex(at)) {
            const int next = m_code.GetNextSiblingIndex(at);
            if (next >= 0) return next;
        }
        return m_last + 1;
    }

    ITreeLoader& m_loader;
    const api::TCode& m_code;
    int m_nameField;
    int m_maxLevel;
    const std::string& m_filter;
    int m_last;
};

}  // namespace

void LoadCodeTree(ITreeLoader& loader, const api::TCode& code, const std::string& startCode, int nameField,
                  int maxLevel, const std::string& filter)
{
    loader.Clear();
    if (!code.IsHierarchical()) {
        for (int i = 0; i < code.GetCount(); ++i)
            if (code.CodeMeetsCondition(code.GetCode(i), filter))
                loader.AddItem(nullptr, CodeItemText(code, i, nameField));
        return;
    }
    int index = 0;
    int last = code.GetCount() - 1;
    int parent = -1;
    const std::string start = startCode.empty() ? code.GetTopCode(filter) : startCode;
    // When no start code is found, s is -1 and loading begins at index 0 with parent -1, the top
    // level.
    const int s = start.empty() ? -1 : code.FindCodeIndex(start);
    if (s >= 0) {
        const int next = code.GetNextSiblingIndex(s);
        // Ends the walk before the start code's next sibling, keeping it inside the start code's
        // subtree; with no next sibling the table's end stays the bound.
        if (next >= 0) last = next - 1;
        if (!code.ShowTopCode() && code.GetFirstChildIndex(s) < 0) return;  // a leaf start: no children
        index = code.ShowTopCode() ? s : s + 1;
        parent = code.GetParentIndex(index);
    }
    LevelLoader(loader, code, nameField, maxLevel, filter, last).LoadLevel(parent, index, nullptr, 0);
}

void LoadCodeChildren(ITreeLoader& loader, TreeItem item, const api::TCode& code, const std::string& codeText,
                      int nameField)
{
    if (codeText.empty()) return;
    const int index = code.FindCodeIndex(codeText);
    if (index < 0) return;
    for (int child = code.GetFirstChildIndex(index); child >= 0; child = code.GetNextSiblingIndex(child)) {
        TreeItem added = loader.AddItem(item, CodeItemText(code, child, nameField));
        if (code.GetFirstChildIndex(child) >= 0) loader.SetHasChildren(added);
    }
}

std::vector<std::string> CodeChain(const api::TCode& code, const std::string& codeText)
{
    std::vector<std::string> chain;
    // The size check caps the walk at MaxLevels + 1 codes, so a parent chain that never reaches an
    // empty code still stops.
    for (std::string c = codeText; !c.empty() && chain.size() <= api::TCode::MaxLevels;
         c = code.GetParentCode(c))
        chain.insert(chain.begin(), c);
    return chain;
}

}  // namespace qs::winkit
