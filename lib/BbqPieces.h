// The three pieces of a period code read as numbers, and the pieces written from numbers; shared by
// the period routines only.
#pragma once

#include <string>
#include <string_view>

namespace qs::lib {

struct BbqPieces {
    explicit BbqPieces(std::string_view code);
    bool AllNum() const noexcept { return yearIsNum && periodIsNum && subIsNum; }

    std::string yearText, periodText, subText;  // characters 1-4, 5-6, 7-8
    int year = -1, period = -1, sub = -1;       // -1 for a piece that is not a whole number
    bool yearIsNum = false, periodIsNum = false, subIsNum = false;
};

// The year piece (4 digits) and the other pieces (2 digits) of a number.
std::string BbqYearText(long long year);
std::string BbqTwoDigits(long long value);

}  // namespace qs::lib
