// The built-in functions of the formula language. One table of definitions "NAME ARGS RESULT" in id order
// is the only place a function is defined: the compiler, TFuncinfos, the evaluators and the formula wizard
// all read it. The argument field lists the argument types from the last argument to the first; "@" means
// no argument; "." repeats the letter before it for every remaining (earlier) argument.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qs::formula {

inline constexpr int kFuncCount = 153;

extern const std::array<std::string_view, kFuncCount> kFuncDefs;

// What the compiler's own lookup gives: the first definition that begins with the upper-cased name and a
// blank (so "C" finds only "C II I").
struct TFuncLookup {
    int Id = -1;  // -1: no function of that name
    std::string_view ArgTypes;
    char Result = ' ';
};
TFuncLookup FindFunction(std::string_view name);

// Whether the evaluator of cell, audit and condition formulas computes the function: those it does not
// give NULL there (some have an implementation in the tree calculator). SUMIF, COUNTIF and MAXIF count as
// computed: they reach it as conditional-row blocks.
bool IsComputedInCells(int id);

struct TfuncParam {
    char Type = '*';
    bool Repeat = false;
};
using TfuncParams = std::vector<TfuncParam>;

struct TFuncinfo {
    std::uint32_t id = 0;
    std::string Name;
    char ResultType = ' ';
    std::string ArgTypes;
    TfuncParams Params;  // "." is (*, repeat); "@" gives none
};

// The function records, by id and by name (case ignored).
class TFuncinfos {
public:
    TFuncinfos();
    const TFuncinfo* GetById(int id) const;
    const TFuncinfo* GetByName(std::string_view name) const;
    int Count() const { return static_cast<int>(m_byId.size()); }

private:
    std::vector<std::unique_ptr<TFuncinfo>> m_byId;
    std::vector<const TFuncinfo*> m_byName;  // sorted by name
};

// The program-wide records, made on first use.
const TFuncinfos& GetFuncinfos();

}  // namespace qs::formula
