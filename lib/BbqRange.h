// Report periods in groups: the periods that a range relative to a period covers, the breakdown of a
// period into the periods of a finer kind with the reverse mapping, and the conversion of a period code
// from one kind to another.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qs::lib {

// Ranges relative to the current period, in the order of the analysis options' range box.
enum TBbqRange : int {
    brThisYear = 0,         // 本年度
    brThisMonth = 1,        // 本月
    brThisQuarter = 2,      // 本季度
    brPrevious = 3,         // 上期
    brPrevQuarter = 4,      // 上季度
    brFirstHalfYear = 5,    // 上半年
    brSecondHalfYear = 6,   // 下半年
    brFirstHalfMonth = 7,   // 上半月
    brSecondHalfMonth = 8,  // 下半月
    brThisTenDays = 9,      // 本旬
};

// Appends to List, in time order, the periods of Kind that the range relative to Code covers; false (and
// nothing appended) when the range does not exist for the kind. A piece that is not a number raises the
// integer-conversion error.
bool ListBbqsOfRange(int kind, std::string_view code, int rangeKind, std::vector<std::string>& list);

// Fine is one of the kinds that Coarse breaks into.
bool KindPairAllowed(int coarseKind, int fineKind) noexcept;
// Appends the periods of Fine that make up the period Code of Coarse; returns KindPairAllowed.
bool ListSubBbqs(int coarseKind, int fineKind, std::string_view code, std::vector<std::string>& list);

// The period of Coarse that holds the period Code of Fine. Raises qs::Exception ("报表期不兼容!") when
// Coarse holds no periods of Fine, and an error naming the code when Code is not a valid period of Fine.
std::string ParentBbq(int fineKind, int coarseKind, std::string_view code);
// The same without raising: false when there is no such period.
bool TryParentBbq(int fineKind, int coarseKind, std::string_view code, std::string& parent);

// The period of ToKind that corresponds to Code. Result stays Code when the kinds are equal, Code is not
// a valid period of FromKind or the period cannot be built; a conversion into the week of the year from
// another kind raises qs::Exception ("报表期不兼容!").
void ConvertBbq(int fromKind, int toKind, std::string_view code, std::string& result);

}  // namespace qs::lib
