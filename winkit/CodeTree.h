// Code tables shown as trees: the loader fills any tree through ITreeLoader (the widget tree of the
// tree combo box, or a recording one in tests), a limited number of levels at once, the rest when the
// user expands an item. Item texts are the code, a blank and the caption; an item's code is its text up
// to the first blank.
#pragma once

#include "share/api/storage/Code.h"

#include <string>
#include <string_view>
#include <vector>

namespace qs::winkit {

// Items are opaque handles of the tree that the loader fills; nullptr is "no item" (a root's parent).
using TreeItem = void*;

class ITreeLoader {
public:
    virtual ~ITreeLoader() = default;
    virtual void Clear() = 0;
    // A new last child of parent (a root item for nullptr).
    virtual TreeItem AddItem(TreeItem parent, const std::string& text) = 0;
    // Marks an item whose children are loaded when it is expanded.
    virtual void SetHasChildren(TreeItem item) = 0;
};

// "code caption", or the code alone when the caption column is empty.
std::string CodeItemText(const api::TCode& code, int index, int nameField);
// The code of an item text: up to the first blank.
std::string CodeOfItemText(std::string_view text);

// Fills the loader from the table: a flat table as root items of the codes that pass the filter; a
// hierarchical one from startCode (or the start code the table derives from filter), maxLevel levels
// deep, items with unloaded children marked. A code that fails the filter hides its whole subtree.
void LoadCodeTree(ITreeLoader& loader, const api::TCode& code, const std::string& startCode, int nameField,
                  int maxLevel, const std::string& filter);
// The direct children of codeText under item, each marked when it has children itself; nothing for an
// empty or unknown code.
void LoadCodeChildren(ITreeLoader& loader, TreeItem item, const api::TCode& code, const std::string& codeText,
                      int nameField);
// codeText and its ancestors, top-level code first (the way down to its item).
std::vector<std::string> CodeChain(const api::TCode& code, const std::string& codeText);

}  // namespace qs::winkit
