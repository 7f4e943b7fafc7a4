// The function list of the formula wizard: the text file "funclist.txt" beside the program (GBK, one entry
// per line). A line beginning "##" starts a category (the rest is its title); a line beginning "@@" inside a
// category is a function entry (the rest is the entry text, NAME(arguments)); the lines after an entry up to
// the next "@@" or "##" line are its description, whose first line is also the function's hover hint.
// Lines before the first category are ignored.
#pragma once

#include <string>
#include <vector>

namespace qs::workbook {

struct TFuncEntry {
    std::string Text;
    std::vector<std::string> Description;
    // False for a function that formulas on a sheet leave NULL: the wizard shows it as such.
    bool ComputedInCells = true;
};

struct TFuncCategory {
    std::string Title;
    std::vector<TFuncEntry> Entries;
};

class TFuncList {
public:
    // Lines in UTF-8.
    void SetLines(std::vector<std::string> lines);
    // Reads the GBK file; false (and an empty list) when it cannot be read.
    bool LoadFromFile(const std::string& fileName);

    const std::vector<TFuncCategory>& Categories() const { return m_categories; }
    // The category of that title; nullptr when none.
    const TFuncCategory* FindCategory(const std::string& title) const;
    // The hint of a function name (letter case ignored): the first entry whose text before "(" is the
    // name, a line break and the line after the entry; '' when no entry names it.
    std::string FunctionHint(const std::string& name) const;

private:
    std::vector<std::string> m_lines;
    std::vector<TFuncCategory> m_categories;
};

// What double-clicking an entry inserts: the entry text up to and including its first "(" and a ")", the
// caret then between the brackets (caretBack 1); an entry without "(" is inserted whole.
struct TInsertion {
    std::string Text;
    int CaretBack = 0;  // UTF-16 units the caret moves back after the inserted text
};
TInsertion FuncEntryInsertion(const std::string& entryText);
// The description shown for an entry: its lines joined by line breaks, then for a function that sheets do
// not compute the line that says so.
std::string FuncEntryDescription(const TFuncEntry& entry);

}  // namespace qs::workbook
