// The rules by which an indicator text (a cell name, a calculated indicator "%name%" or a formula) is
// accepted for a use, and the rule texts shown when it is not.
#pragma once

#include <bitset>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/Objects.h"
#include "share/api/report/LinkObj.h"

namespace qs::api {
class TCell;
class TDataCell;
class TMainCell;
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
// on a fixed sheet the indicator of its analysis area (by position on a sheet built by a multidimensional
// analysis); "" otherwise.
std::string IndicatorTextOfCell(api::TCell& cell);

// A cell found for a candidate list: its full name ("report->cell"), the main cell, and the indicator made
// for it by AppendZbsFromCells.
struct TZbCandidate {
    std::string Name;
    api::TMainCell* Cell = nullptr;
    std::unique_ptr<api::TZb> Zb;
    std::string Caption;
};
using TZbCandidates = std::vector<TZbCandidate>;

// Bits of the cells a candidate list takes.
enum : int { kPickTypedData = 1, kPickFixed = 2, kPickPlanarTotal = 4 };

// The names of the task's calculated indicators whose result letter is in the set, in the task's order;
// with percent written "%name%".
std::vector<std::string> CalcItemNames(const api::TTask& task, const TTypeSet& types, bool withPercent);
// The selected origin cells of the reports, rows first, of the kinds flags asks for; names already in the
// list are not added again.
void CollectReportCells(const std::vector<api::TReport*>& reports, TZbCandidates& list, int flags,
                        const TTypeSet& types);
// The same for an analysis sheet, where a selected cell stands for the cell its indicator text names.
void CollectSheetCells(api::TReport& sheet, TZbCandidates& list, int flags, const TTypeSet& types);
void CollectTaskCells(api::TTask& task, TZbCandidates& list, int flags, bool analysisReports,
                      const TTypeSet& types);
// The selected typed data cells and planar total cells of the task (of the active analysis sheet alone
// when the switch ZbsFromWholeTask is off and that sheet is active), each turned into an indicator with its
// caption; nothing without an open task book.
void AppendZbsFromCells(api::TTask& task, TZbCandidates& list, const TTypeSet& types);
// "report->cell" + '\x02' + the detail name of every origin cell of the first data row, left to right, up to
// the first fixed cell.
std::vector<std::string> DataRowCaptions(api::TReport& report);
// The fixed text (without blanks) or the detail name of the cell named; nothing when no cell has the name.
void DisplayTextOfName(const std::string& name, api::TReport& report, std::string& text);

// The type index of a result letter: I 0, N 1, L 2, C 3, D 4, E 5, G 6; -1 for any other letter.
int TypeIndexOfResultLetter(char letter);
// Width and decimals by the cell's type letter: C 24, D 8, I 8, L 1, N 12 with 2 decimals.
void SetDefaultWidthByType(api::TDataCell& cell);
// Makes the origin cell a data cell of the result letter's type (character for unknown letters) with that
// type's width and decimals, shrinking its text to fit; nothing when it is one already.
void SetCellTypeByExpType(api::TCell& cell, char letter);
// Gives a generated data cell the type of the indicator it shows (a leading "@-" + digits period offset
// does not count): a calculated indicator's result type, the named cell's settings, or the formula's result.
void TypeCellFromZb(api::TReport& report, api::TCell& cell, const std::string& zbText);

}  // namespace qs::analysis
