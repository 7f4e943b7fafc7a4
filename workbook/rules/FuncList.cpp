/*
 * Parses the wizard's function list into categories and entries, builds the text a double-click
 * inserts and the description an entry shows, and answers hover hints by function name. SetLines
 * keeps the raw lines as well as the parsed categories. The categories feed the browser, while
 * FunctionHint scans the raw lines, so its second line is simply the line after the entry.
 * LoadFromFile converts GBK to UTF-8 before the split, and a failed read leaves the list empty.
 */
#include "workbook/rules/FuncList.h"

#include "formula/FuncTable.h"
#include "lib/RtlText.h"
#include "platform/encoding/Gbk.h"
#include "workbook/rules/FormulaTexts.h"

#include <fstream>
#include <sstream>

namespace qs::workbook {

namespace {

bool StartsWith(const std::string& line, const char* head) { return line.rfind(head, 0) == 0; }

}  // namespace

void TFuncList::SetLines(std::vector<std::string> lines)
{
    m_lines = std::move(lines);
    m_categories.clear();
    // Points into the last category's Entries. Only that vector grows until the next "##", which
    // resets the pointer, so it never outlives a reallocation.
    TFuncEntry* entry = nullptr;
    for (const std::string& line : m_lines) {
        if (StartsWith(line, "##")) {
            m_categories.push_back({line.substr(2), {}});
            entry = nullptr;
        } else if (m_categories.empty()) {
            // Lines before the first "##" belong to no category and are dropped.
            continue;
        } else if (StartsWith(line, "@@")) {
            const std::string text = line.substr(2);
            entry = &m_categories.back().Entries.emplace_back(TFuncEntry{text, {}});
            const formula::TFuncLookup function = formula::FindFunction(text.substr(0, text.find('(')));
            // A name FindFunction does not know (Id < 0) counts as computed in cells, so only a
            // known function flagged otherwise gets the note. For "SUM(a,b)" the lookup is for
            // "SUM".
            entry->ComputedInCells = function.Id < 0 || formula::IsComputedInCells(function.Id);
        } else if (entry) {
            entry->Description.push_back(line);
        }
    }
}

bool TFuncList::LoadFromFile(const std::string& fileName)
{
    std::ifstream file(fileName, std::ios::binary);
    if (!file) {
        SetLines({});
        return false;
    }
    std::stringstream bytes;
    bytes << file.rdbuf();
    SetLines(lib::SplitTextLines(enc::GbkToUtf8(bytes.str())));
    return true;
}

const TFuncCategory* TFuncList::FindCategory(const std::string& title) const
{
    for (const TFuncCategory& category : m_categories)
        if (category.Title == title) return &category;
    return nullptr;
}

std::string TFuncList::FunctionHint(const std::string& name) const
{
    if (name.empty()) return {};
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
        if (!StartsWith(m_lines[i], "@@")) continue;
        const std::string text = m_lines[i].substr(2);
        // Both sides are upper-cased, so "sum" finds "SUM(a,b)". An entry without "(" compares its
        // whole text.
        if (!enc::SameText(enc::AsciiUpper(text.substr(0, text.find('('))), enc::AsciiUpper(name))) continue;
        // With no description the next raw line may be another "@@" or "##" line. After the last
        // line the hint ends with an empty line.
        return text + "\n" + (i + 1 < m_lines.size() ? m_lines[i + 1] : std::string());
    }
    return {};
}

TInsertion FuncEntryInsertion(const std::string& entryText)
{
    const std::size_t open = entryText.find('(');
    if (open == std::string::npos) return {entryText, 0};
    // "IF(c,a,b)" gives "IF()" with the caret moved back one unit, between the brackets.
    return {entryText.substr(0, open + 1) + ")", 1};
}

std::string FuncEntryDescription(const TFuncEntry& entry)
{
    std::string text;
    for (const std::string& line : entry.Description) text += (text.empty() ? "" : "\n") + line;
    // The note goes on a line of its own, or stands alone when the entry has no description.
    if (!entry.ComputedInCells) text += (text.empty() ? "" : "\n") + std::string(kNotComputedInCells);
    return text;
}

}  // namespace qs::workbook
