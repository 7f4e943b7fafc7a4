// The editor's working copy of a task's calculated indicators: groups ("默认分组" first, for the empty
// group name), the name tests, moves between groups, and the TAB text file of export and import.
#pragma once

#include "lib/Records.h"

#include <functional>
#include <string>
#include <vector>

namespace qs::audit {

class TCalcItemsEditor {
public:
    // Compiles an indicator's expression under a caption; "" when it does not compile.
    using TCompiler = std::function<std::string(const std::string& caption, const std::string& expression)>;

    // A copy of the task's list; every group the indicators name joins the groups, "默认分组" first.
    explicit TCalcItemsEditor(std::vector<lib::TCalcItem> items);

    const std::vector<lib::TCalcItem>& Items() const { return m_items; }
    const std::vector<std::string>& Groups() const { return m_groups; }
    bool Changed() const { return m_changed; }
    // The indexes (into Items) of the group's indicators, in list order.
    std::vector<int> ItemsOfGroup(int group) const;
    // The group name an indicator of the group carries ("" for "默认分组").
    std::string StoredGroupName(int group) const;

    // Refused: another indicator of the group (not row) with exactly the name, or one of another group
    // with the name in any letter case.
    bool IsNameFree(int group, int row, const std::string& name) const;
    // Refused: another group than index with the trimmed name, letter case ignored.
    bool IsGroupNameFree(int index, const std::string& name) const;

    void AddGroup(const std::string& name);
    // The default group can be neither renamed nor deleted (raises its message).
    void RenameGroup(int group, const std::string& name);
    void DeleteGroup(int group);
    int Add(int group, lib::TCalcItem item);
    // The indicator at row edited (its group kept).
    void Replace(int row, lib::TCalcItem item);
    // The list compiled again at saving: the same indicators with their fresh compiled texts.
    void SetCompiled(std::vector<lib::TCalcItem> items) { m_items = std::move(items); }
    void Remove(std::vector<int> rows);
    // Moves the indicators into the group; false when it is the group of the first of them.
    bool Move(const std::vector<int>& rows, int group);
    void Clear();
    void MarkChanged() { m_changed = true; }

    // The file's lines (name TAB expression TAB kind TAB group), sorted by name, GBK with CR LF.
    std::string ExportText() const;
    // Imports the file's lines into the group they name; a clashing name gets "_1", "_2", … Returns the
    // notes (renamed or refused indicators); added counts the indicators taken.
    std::vector<std::string> ImportText(const std::string& text, const TCompiler& compile, int& added);

private:
    int GroupIndex(const std::string& name) const;

    std::vector<lib::TCalcItem> m_items;
    std::vector<std::string> m_groups;
    bool m_changed = false;
};

// "公式汇总" for 0 and any other value, "累加汇总" for 1.
const char* CalcItemModeText(int mode);

}  // namespace qs::audit
