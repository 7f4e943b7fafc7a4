/*
 * Turns the single definition table into lookups. FindFunction scans the raw definition texts for
 * the compiler. TFuncinfos parses every definition once into records, reachable by id or, through
 * a name-sorted index of pointers, by name. IsComputedInCells marks the ids that the cell
 * evaluator leaves uncomputed. The records are built on the first GetFuncinfos call and are only
 * read after that, so every lookup through it shares one instance.
 */
#include "formula/FuncTable.h"

#include "platform/encoding/Gbk.h"

#include <algorithm>

namespace qs::formula {

// The position in this table is the function's id everywhere: in compiled formulas and in both evaluators.
const std::array<std::string_view, kFuncCount> kFuncDefs = {
    "SUM N. N",
    "AVE N. N",
    "MAX N. N",
    "MIN N. N",
    "POWER NN N",
    "SQRT N N",
    "LOG NN N",
    "LN N N",
    "LEFT IC C",
    "RIGHT IC C",
    "MID IIC C",
    "FIND CC I",
    "SEARCH CC I",
    "TODAY @ D",
    "BLANK * L",
    "IF **L *",
    "SIN N N",
    "COS N N",
    "TAN N N",
    "ASIN N N",
    "SINH N N",
    "ASINH N N",
    "DEGREES N N",
    "RADIANS N N",
    "C II I",
    "EXP N N",
    "FACT I I",
    "INT N I",
    "EVEN N I",
    "ODD N I",
    "MOD II I",
    "PI @ N",
    "PRODUCT N. N",
    "RAND @ N",
    "SIGN N I",
    "ROUND IN N",
    "TRUNC IN N",
    "DATE III D",
    "STRTODATE C D",
    "DATETOSTR D C",
    "NOW @ C",
    "DAYS DD I",
    "YEAR D I",
    "MONTH D I",
    "DAY D I",
    "WEEKDAY D I",
    "DXDATE D C",
    "AVEIF CN. N",
    "SUMIF LNC N",
    "COUNTIF LC I",
    "STDEV N. N",
    "AVEDEV N. N",
    "VAR N. N",
    "DAVE ICCCC N",
    "DSUM ICCCC N",
    "DCOUNT ICCC I",
    "DMAX ICCCC N",
    "DMIN ICCCC N",
    "DSTDEV ICCCC N",
    "DVAR ICCCC N",
    "DPRODUCT ICCCC N",
    "DGETVAL ICCCC *",
    "CHAR I C",
    "CODE C I",
    "CLEAN C C",
    "TRIM C C",
    "STRCAT C. C",
    "LEN C I",
    "LOWER C C",
    "UPPER C C",
    "REPLACE IICC C",
    "SUBSTITUTE CCC C",
    "REPT IC C",
    "FORMAT NC C",
    "VALUE C N",
    "SAME CC L",
    "RMBDX N C",
    "AND L. L",
    "OR L. L",
    "SELF @ *",
    "PCELL CC C",
    "PAGES @ I",
    "JIDU D I",
    "CODESTR CC C",
    "UPID @ C",
    "USERID @ C",
    "USERNAME @ C",
    "ISHZ @ L",
    "IDC C L",
    "CODESTRN ICC C",
    "GETHJH C N",
    "ISFILLED C L",
    "PNODE @ L",
    "ABS N N",
    "ASNUM * N",
    "ASDATE * D",
    "ASBOOL * L",
    "ASINT * I",
    "L_ID I C",
    "SVAL @ C",
    "WILDMATCH CC L",
    "D2EX_CELL IIC C",
    "TASK_CELL CCCCC C",
    "CHECKTAG @ L",
    "UPIDEXIST @ L",
    "GENIDC IC C",
    "BBQ I C",
    "RANK ICN I",
    "TC CCC N",
    "T I C",
    "ID @ C",
    "NAME @ C",
    "STR I C",
    "JSY C L",
    "JDY C C",
    "HIS NN N",
    "HIS1 CN N",
    "PC IC N",
    "MT CC L",
    "NUMUPPER N C",
    "DATASET @ C",
    "LNAME @ C",
    "SCRIPTEXP *. C",
    "TXT CC E",
    "THISRPT @ C",
    "LOGININF I C",
    "ISHJ @ L",
    "ASSTR * C",
    "IN CC L",
    "WOFM D I",
    "RANGE NNN N",
    "ISUPID C L",
    "GETXJ C N",
    "MAXIF LNC N",
    "LEIJI IC N",
    "PMI C I",
    "PMN C N",
    "PMC C C",
    "PMD C D",
    "PML C L",
    "STRCOUNT CC I",
    "ISPLANARXJ @ L",
    "PLANAR CC* N",
    "SUMCHILD CCC N",
    "CODEISPARENT LCCC L",
    "CODEISCHILD LCCC L",
    "PDY C C",
    "IDCARD C C",
    "CUSTOMPV CCC C",
    "UINF C C",
    "VFIELD C C",
    "IDCHECK CC C",
    "W *.C C",
};

// The ids listed in the switch give false, and so do the ranges 53 to 61 and 137 to 149. Every
// other id from 0 to 152 gives true, and so does any id outside the table.
bool IsComputedInCells(int id)
{
    switch (id) {
    case 17:   // COS
    case 19:   // ASIN
    case 20:   // SINH
    case 21:   // ASINH
    case 22:   // DEGREES
    case 23:   // RADIANS
    case 24:   // C
    case 26:   // FACT
    case 47:   // AVEIF
    case 80:   // PCELL
    case 81:   // PAGES
    case 92:   // PNODE
    case 99:   // SVAL
    case 122:  // SCRIPTEXP
    case 134:  // LEIJI
    case 151:  // IDCHECK
    case 152:  // W
        return false;
    default: break;
    }
    // The database functions and the row functions of the tree calculator.
    return !((id >= 53 && id <= 61) || (id >= 137 && id <= 149));
}

TFuncLookup FindFunction(std::string_view name)
{
    // The appended blank makes the match exact on the whole name: "C " matches "C II I" but not
    // "COS N N", and "mod" becomes "MOD " and finds id 30.
    const std::string key = enc::AsciiUpper(name) + ' ';
    for (int id = 0; id < kFuncCount; ++id) {
        const std::string_view def = kFuncDefs[static_cast<std::size_t>(id)];
        if (def.substr(0, key.size()) != key) continue;
        const std::string_view rest = def.substr(key.size());
        const std::size_t blank = rest.find(' ');
        // For "MOD II I" the rest is "II I", which gives ArgTypes "II" and Result 'I'. The views
        // point into the static table, so they stay valid after the call. A definition without a
        // second blank would give Result ' '.
        return {id, rest.substr(0, blank), blank == std::string_view::npos ? ' ' : rest[blank + 1]};
    }
    // A default TFuncLookup: Id -1, no argument types and Result ' '.
    return {};
}

TFuncinfos::TFuncinfos()
{
    for (int id = 0; id < kFuncCount; ++id) {
        const std::string_view def = kFuncDefs[static_cast<std::size_t>(id)];
        auto info = std::make_unique<TFuncinfo>();
        info->id = static_cast<std::uint32_t>(id);
        // Each definition has exactly two blanks: the name, then the argument field, then one
        // result letter. b2 and the later slices rely on that layout.
        const std::size_t b1 = def.find(' ');
        const std::size_t b2 = def.find(' ', b1 + 1);
        info->Name = std::string(def.substr(0, b1));
        info->ArgTypes = std::string(def.substr(b1 + 1, b2 - b1 - 1));
        info->ResultType = def[b2 + 1];
        // The "@" field of argument-free functions yields no Params, and "." becomes a repeating
        // '*' parameter. For example, "SUM N. N" gives (N, once) and then (*, repeat), in the
        // table's last-to-first argument order.
        if (info->ArgTypes != "@")
            for (char c : info->ArgTypes)
                info->Params.push_back(c == '.' ? TfuncParam{'*', true} : TfuncParam{c, false});
        // m_byName holds raw pointers to the records owned by m_byId. Taking the pointer before
        // the move is valid, because moving the unique_ptr leaves the record where it is.
        m_byName.push_back(info.get());
        m_byId.push_back(std::move(info));
    }
    // The sort uses the same CompareText that GetByName's lower_bound uses. A different ordering
    // here would make name lookups miss.
    std::sort(m_byName.begin(), m_byName.end(),
              [](const TFuncinfo* a, const TFuncinfo* b) { return enc::CompareText(a->Name, b->Name) < 0; });
}

const TFuncinfo* TFuncinfos::GetById(int id) const
{
    // Out-of-range ids give nullptr, including the -1 of a failed FindFunction.
    if (id < 0 || id >= Count()) return nullptr;
    return m_byId[static_cast<std::size_t>(id)].get();
}

const TFuncinfo* TFuncinfos::GetByName(std::string_view name) const
{
    const std::string upper = enc::AsciiUpper(name);
    auto it = std::lower_bound(
        m_byName.begin(), m_byName.end(), upper,
        [](const TFuncinfo* a, const std::string& n) { return enc::CompareText(a->Name, n) < 0; });
    // lower_bound gives only the first name not ordered before the key. The equality check is
    // still needed to tell a hit from the next name up.
    if (it == m_byName.end() || enc::CompareText((*it)->Name, upper) != 0) return nullptr;
    return *it;
}

const TFuncinfos& GetFuncinfos()
{
    // Immutable once built, so one instance serves every App.
    static const TFuncinfos infos;
    // A function-local static is built on the first call. C++ runs that initialisation once, even
    // when several threads make the first call at the same time.
    return infos;
}

}  // namespace qs::formula
