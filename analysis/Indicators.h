// The rules by which an indicator text (a cell name, a calculated indicator "%name%" or a formula) is
// accepted for a use, and the rule texts shown when it is not.
#pragma once

#include <bitset>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/Objects.h"

namespace qs::api {
class TCell;
class TReport;
class TTask;
}  // namespace qs::api

namespace qs::analysis {

// A set of type letters: the data types C, D, I, L, N and the modifiers H, P and Z.
class TTypeSet {
public:
    TTypeSet() = default;
    explicit TTypeSet(std::string_view letters)
    {
        for (char c : letters) Add(c);
    }
    void Add(char c) { m_bits.set(static_cast<unsigned char>(c)); }
    bool Has(char c) const { return m_bits.test(static_cast<unsigned char>(c)); }

private:
    std::bitset<256> m_bits;
};

// A set of report kinds 0 to 7.
class TKindSet {
public:
    TKindSet(std::initializer_list<int> kinds)
    {
        for (int k : kinds) Add(k);
    }
    void Add(int kind)
    {
        if (kind >= 0 && kind < 8) m_bits.set(static_cast<std::size_t>(kind));
    }
    bool Has(int kind) const { return kind >= 0 && kind < 8 && m_bits.test(static_cast<std::size_t>(kind)); }

private:
    std::bitset<8> m_bits;
};

// Compiles the formula (the compiler shows its own box) and tells whether its result letter is in the set.
bool IsExpResultTypeIn(const std::string& formula, const std::string& caption, api::TReport& report,
                       const TTypeSet& types);
// "%" + the name of one of the task's calculated indicators + "%".
bool IsCalcItemRef(const api::TTask& task, const std::string& text);
bool IsCalcItemOfTypes(const api::TTask& task, const std::string& text, const TTypeSet& types);
// -1 for a text that is no reference, else the item's summary flag.
int CalcItemSumFlag(const api::TTask& task, const std::string& text);
// The item's result letter; 0 for a text that is no reference or an item without one.
char CalcItemTypeLetter(const api::TTask& task, const std::string& text);
bool IsValidZbRef(api::TReport& report, const std::string& name, const TTypeSet& types, TKindSet kinds);
// Checks the names in order; the first bad one is shown in an error box with the rule and returned.
bool CheckZbNames(api::TReport& report, const std::vector<std::string>& names, const TTypeSet& types,
                  std::string& badName);
std::string CellTypeRuleText(const TTypeSet& types, bool isFormula);
// The indicator check of query lists; message is empty when every indicator passes.
void CheckListZbs(api::TReport& sourceReport, const TZbList& zbs, std::string& message);
// The indicator text a cell of an analysis sheet stands for: on a list the text of the cell's indicator,
// on a fixed sheet the indicator of its analysis area; "" otherwise.
std::string IndicatorTextOfCell(api::TCell& cell);

}  // namespace qs::analysis
