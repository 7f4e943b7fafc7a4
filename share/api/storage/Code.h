// A code table (one code group of a task's code dictionary): an ordered list of codes, each with its
// descriptive columns (column 0 is the name), optionally arranged as a tree of levels, with the group's
// option conditions evaluated through a callback that the task supplies.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace qs::api {

// Evaluates a compiled expression for a report (empty report name: none) and returns the result text.
using CodeEvaluator = std::function<std::string(const std::string& reportName, const std::string& expression)>;

struct TCodeProperty {
    std::vector<std::string> Columns;  // column 0 = name
    int Parent = -1;                   // index of the parent code, -1 at the top level
    int Next = -1;                     // next code with the same parent, -1 for the last
    int Prev = -1;                     // previous code with the same parent, -1 for the first
};

class TCode {
public:
    static constexpr int MaxLevels = 10;

    explicit TCode(CodeEvaluator onEvaluate = {});

    void SetOnEvaluate(CodeEvaluator onEvaluate) { m_onEvaluate = std::move(onEvaluate); }
    bool HasEvaluator() const { return static_cast<bool>(m_onEvaluate); }

    // Loading. fileName is a path on this machine; the lines are GBK on disk. The options file is the
    // same name with the extension ".CO$". Name := the file name without folder, up to its first ".".
    void LoadFromFile(const std::string& fileName, bool indented);
    // The same from given (UTF-8) lines, without options.
    void LoadFromStrings(const std::vector<std::string>& lines, const std::string& name, bool indented);
    void Clear();

    // Counting and reading.
    int GetCount() const { return static_cast<int>(m_entries.size()); }
    int GetLevelCount() const { return m_levelCount; }
    int GetLevelLength(int level) const;
    int GetTotalLength() const { return m_totalLength; }
    bool IsHierarchical() const { return m_levelCount > 1; }
    bool IsFlat() const { return !IsHierarchical(); }
    bool IsIndented() const { return m_indented; }
    const std::string& GetName() const { return m_name; }
    std::string GetCode(int index) const;
    std::string GetFieldByIndex(int index, int fieldIndex) const;
    std::string GetCodeField(std::string_view code, int fieldIndex) const;
    const TCodeProperty* GetProperty(int index) const;
    // Every code in table order; withField adds a blank and column fieldIndex.
    void ListCodes(std::vector<std::string>& strings, int fieldIndex, bool withField) const;
    // The descendants of code in table order (every code for an empty code), code itself first with
    // includeSelf; nothing for a code the table lacks.
    void ListSubtree(std::string_view code, std::vector<std::string>& list, bool includeSelf) const;

    // Lookup: the entry is found ignoring case, then the code must match exactly.
    int FindCodeIndex(std::string_view code) const;
    int IndexOfCode(std::string_view code) const { return FindCodeIndex(code); }
    std::string FindCodeByField(std::string_view text, int fieldIndex) const;
    // text: a comma list of column values; each becomes its code. Returns the codes joined by "," or ""
    // when every code came out empty; list (when given) is set to the codes.
    std::string CodesOfFieldList(std::string_view text, std::vector<std::string>* list, int fieldIndex) const;
    // Typed input of a code-input cell: a code, a name, "code name", "name(code)" ... by mode.
    std::string ResolveCodeInput(std::string_view input, int fieldIndex, int mode) const;

    // Tree.
    int GetParentIndex(int index) const;
    int GetNextSiblingIndex(int index) const;
    int GetFirstChildIndex(int index) const;
    std::string GetParentCode(std::string_view code) const;
    int GetCodeLevel(std::string_view code) const;
    int GetIndexLevel(int index) const;
    bool IsLeafCode(std::string_view code) const;
    bool IsLeafIndex(int index) const;
    bool IsTopCode(std::string_view code) const;
    bool IsAncestor(std::string_view ancestor, std::string_view code, bool deep) const;

    // Conditions (need the evaluation callback).
    bool CodeMeetsCondition(std::string_view code, const std::string& reportName) const;
    std::string GetTopCode(const std::string& reportName) const;
    bool ShowTopCode() const { return !m_notShowTopCode; }
    bool CodeSumApplies(std::string_view code, const std::string& reportName, std::string_view cellName) const;

    // The option texts read from the options file.
    struct Options {
        std::string conditionhzexp, condition, topcodehzexp, topcode, sumcondition, sumconditionhzexp,
            codesumcondition, codesumconditionhzexp, codesumtoparentcondition, codesumtoparentconditionhzexp;
    };
    const Options& GetOptions() const { return m_options; }

private:
    struct Entry {
        std::string code;
        TCodeProperty prop;
    };

    void ParseLines(const std::vector<std::string>& lines, bool indented);
    void ParseFixed(std::vector<std::string> lines);
    void ParseIndented(const std::vector<std::string>& lines);
    void BuildFixedTree(std::size_t& cursor, int level, const std::string& prefix, int parent);
    void ParseIndentedLevel(const std::vector<std::string>& lines, std::size_t& cursor, int parent, int level);
    void MakeLookup();
    void ReadOptions(const std::string& optionsFile);
    bool Evaluate(const std::string& reportName, const std::string& expression) const;

    Options m_options;
    bool m_notShowTopCode = false;
    std::vector<Entry> m_entries;         // table order
    std::vector<int> m_lookup;            // entry indexes sorted by code ignoring case
    std::vector<std::string> m_gbkCodes;  // GBK form of the codes while the fixed-length tree is built
    std::string m_name;
    int m_levelLengths[MaxLevels] = {};
    int m_levelCount = 0;
    int m_totalLength = 0;
    bool m_indented = false;
    CodeEvaluator m_onEvaluate;
};

}  // namespace qs::api
