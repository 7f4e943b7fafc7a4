/*
 * Holds an editable copy of calculated indicators together with a list of group names whose index
 * 0 is the default group, stored on indicators as an empty group name. StoredGroupName maps a
 * group index to the name kept on indicators, and ItemsOfGroup, IsNameFree, Move and Add all go
 * through it, so index 0 and any out-of-range index both mean the empty name. The mutating calls
 * set the changed flag. ExportText writes TAB-separated GBK lines; ImportText reads them back,
 * compiling each expression, creating unknown groups and renaming clashing names.
 */
#include "audit/CalcItems.h"

#include "audit/Texts.h"
#include "lib/NumberText.h"
#include "lib/RtlText.h"
#include "platform/base/Error.h"
#include "platform/encoding/Gbk.h"

#include <algorithm>

namespace qs::audit {

namespace {

// Splits on every tab and keeps empty fields: "a\t\tb" gives "a", "", "b", and a line without tabs
// gives one field.
std::vector<std::string> Fields(const std::string& line)
{
    std::vector<std::string> fields;
    std::size_t start = 0;
    while (true) {
        const std::size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos) break;
        start = tab + 1;
    }
    return fields;
}

}  // namespace

const char* CalcItemModeText(int mode) { return mode == 1 ? texts::kSumByAdding : texts::kSumByFormula; }

TCalcItemsEditor::TCalcItemsEditor(std::vector<lib::TCalcItem> items) : m_items(std::move(items))
{
    // The default group always takes index 0; indicators with blank group names stay in it, and
    // each named group is added once, matched with SameText.
    m_groups.push_back(texts::kDefaultGroup);
    for (const lib::TCalcItem& item : m_items)
        if (!lib::Trim(item.Group).empty() && GroupIndex(item.Group) < 0) m_groups.push_back(item.Group);
}

int TCalcItemsEditor::GroupIndex(const std::string& name) const
{
    for (std::size_t i = 0; i < m_groups.size(); ++i)
        if (enc::SameText(m_groups[i], name)) return static_cast<int>(i);
    return -1;
}

std::string TCalcItemsEditor::StoredGroupName(int group) const
{
    // Index 0 and any index outside the list give the empty name that indicators of the default
    // group carry.
    return group <= 0 || group >= static_cast<int>(m_groups.size())
               ? std::string()
               : m_groups[static_cast<std::size_t>(group)];
}

std::vector<int> TCalcItemsEditor::ItemsOfGroup(int group) const
{
    const std::string name = StoredGroupName(group);
    std::vector<int> rows;
    for (std::size_t i = 0; i < m_items.size(); ++i)
        if (enc::SameText(m_items[i].Group, name)) rows.push_back(static_cast<int>(i));
    return rows;
}

bool TCalcItemsEditor::IsNameFree(int group, int row, const std::string& name) const
{
    const std::string own = StoredGroupName(group);
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        if (static_cast<int>(i) == row) continue;
        const lib::TCalcItem& item = m_items[i];
        // Within the same group the name must differ exactly, so "a" and "A" may both stay there;
        // against indicators of other groups it must differ under SameText, so "A" there clashes
        // with "a".
        if (enc::SameText(item.Group, own) ? item.Name == name : enc::SameText(item.Name, name)) return false;
    }
    return true;
}

bool TCalcItemsEditor::IsGroupNameFree(int index, const std::string& name) const
{
    const std::string trimmed = lib::Trim(name);
    // Index -1 checks against every group, as AddGroup does; the default group's name is in the
    // list too, so it cannot be taken by a new group.
    for (std::size_t i = 0; i < m_groups.size(); ++i)
        if (static_cast<int>(i) != index && enc::SameText(m_groups[i], trimmed)) return false;
    return true;
}

void TCalcItemsEditor::AddGroup(const std::string& name)
{
    // The flag is set before the checks, so a refused name still leaves the editor marked changed.
    m_changed = true;
    const std::string trimmed = lib::Trim(name);
    if (trimmed.empty()) throw Exception(texts::kGroupNameEmpty);
    if (!IsGroupNameFree(-1, trimmed)) throw Exception(texts::kGroupNameTaken);
    m_groups.push_back(trimmed);
}

void TCalcItemsEditor::RenameGroup(int group, const std::string& name)
{
    if (group <= 0) throw Exception(texts::kDefaultGroupNotEdited);
    const std::string trimmed = lib::Trim(name);
    if (trimmed.empty()) throw Exception(texts::kGroupNameEmpty);
    if (!IsGroupNameFree(group, trimmed)) throw Exception(texts::kGroupNameTaken);
    // The indicators are found under the old name before the group entry is replaced, since
    // ItemsOfGroup reads the name from m_groups.
    for (int row : ItemsOfGroup(group)) m_items[static_cast<std::size_t>(row)].Group = trimmed;
    m_groups[static_cast<std::size_t>(group)] = trimmed;
    m_changed = true;
}

void TCalcItemsEditor::DeleteGroup(int group)
{
    if (group <= 0) throw Exception(texts::kDefaultGroupNotDeleted);
    // The group's indicators are removed with it, and every later group then shifts down one
    // index.
    Remove(ItemsOfGroup(group));
    m_groups.erase(m_groups.begin() + group);
    m_changed = true;
}

int TCalcItemsEditor::Add(int group, lib::TCalcItem item)
{
    // Whatever group the item carried is overwritten by the target group's stored name; the return
    // value is the new item's index.
    item.Group = StoredGroupName(group);
    m_items.push_back(std::move(item));
    m_changed = true;
    return static_cast<int>(m_items.size()) - 1;
}

void TCalcItemsEditor::Replace(int row, lib::TCalcItem item)
{
    lib::TCalcItem& target = m_items.at(static_cast<std::size_t>(row));
    // The replacement takes the old item's group, so editing an indicator never moves it to
    // another group.
    item.Group = target.Group;
    target = std::move(item);
    m_changed = true;
}

void TCalcItemsEditor::Remove(std::vector<int> rows)
{
    // Rows are erased from the highest down so that earlier erasures do not shift the indexes
    // still to come; out-of-range rows are skipped.
    std::sort(rows.rbegin(), rows.rend());
    for (int row : rows)
        if (row >= 0 && row < static_cast<int>(m_items.size())) m_items.erase(m_items.begin() + row);
    m_changed = true;
}

bool TCalcItemsEditor::Move(const std::vector<int>& rows, int group)
{
    if (rows.empty()) return false;
    const std::string target = StoredGroupName(group);
    // Only the first row's group is compared: when it already equals the target, nothing moves,
    // even if other rows lie elsewhere; at() raises for an out-of-range row.
    if (enc::SameText(m_items.at(static_cast<std::size_t>(rows.front())).Group, target)) return false;
    for (int row : rows) m_items.at(static_cast<std::size_t>(row)).Group = target;
    m_changed = true;
    return true;
}

void TCalcItemsEditor::Clear()
{
    m_items.clear();
    m_changed = true;
}

std::string TCalcItemsEditor::ExportText() const
{
    // Sorting a copy leaves the editor's order untouched; stable_sort keeps indicators whose names
    // compare equal in list order.
    std::vector<lib::TCalcItem> sorted = m_items;
    std::stable_sort(sorted.begin(), sorted.end(), [](const lib::TCalcItem& a, const lib::TCalcItem& b) {
        return enc::CompareText(a.Name, b.Name) < 0;
    });
    std::string text;
    for (const lib::TCalcItem& item : sorted)
        text +=
            item.Name + "\t" + item.Formula + "\t" + std::to_string(item.Mode) + "\t" + item.Group + "\r\n";
    return enc::Utf8ToGbk(text);
}

std::vector<std::string> TCalcItemsEditor::ImportText(const std::string& text, const TCompiler& compile,
                                                      int& added)
{
    std::vector<std::string> notes;
    added = 0;
    // The file is GBK, converted to UTF-8 before splitting, matching what ExportText writes.
    for (const std::string& line : lib::SplitTextLines(enc::GbkToUtf8(text))) {
        const std::vector<std::string> fields = Fields(line);
        // Lines with fewer than two fields, or with an empty name or expression, are skipped
        // without a note and not counted.
        if (fields.size() < 2 || fields[0].empty() || fields[1].empty()) continue;
        lib::TCalcItem item;
        item.Name = fields[0];
        item.Formula = fields[1];
        item.Compiled = compile(texts::kCalcItemCaption + item.Name, item.Formula);
        // An empty compiled text means the expression did not compile; the indicator is refused
        // with a note and not counted in added.
        if (item.Compiled.empty()) {
            notes.push_back(texts::kIndicatorHead + item.Formula + texts::kImportInvalid);
            continue;
        }
        item.Mode =
            static_cast<std::uint8_t>(fields.size() > 2 ? lib::StrToIntDefault(lib::Trim(fields[2]), 0) : 0);
        const std::string group = fields.size() > 3 ? lib::Trim(fields[3]) : std::string();
        // An empty group name goes to the default group; an unknown one is appended to the groups,
        // so later lines naming it join the same group.
        int groupIndex = group.empty() ? 0 : GroupIndex(group);
        if (groupIndex < 0) {
            m_groups.push_back(group);
            groupIndex = static_cast<int>(m_groups.size()) - 1;
        }
        if (!IsNameFree(groupIndex, -1, item.Name)) {
            std::string renamed;
            // Suffixes are tried from _1 upward until free in the target group: if "x" and "x_1"
            // are taken, the indicator becomes "x_2".
            for (int n = 1; renamed.empty() || !IsNameFree(groupIndex, -1, renamed); ++n)
                renamed = item.Name + "_" + std::to_string(n);
            notes.push_back(std::string(texts::kImportNameHead) + "\"" + item.Name + "\"" +
                            texts::kImportRenamed + "\"" + renamed + "\"!");
            item.Name = renamed;
        }
        // Add sets the stored group name from the index, including a group created just above.
        Add(groupIndex, std::move(item));
        ++added;
    }
    return notes;
}

}  // namespace qs::audit
