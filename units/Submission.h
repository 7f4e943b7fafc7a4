// The submission view of the unit list: for the period shown, whether a base unit has its data, and how
// many lower units of a summary unit have reported against how many are expected.
#pragma once

#include <cstdint>
#include <string>

namespace qs::xbase {
class Table;
}

namespace qs::units {

inline constexpr std::uint32_t kSilver = 0xC0C0C0;   // nothing reported
inline constexpr std::uint32_t kFuchsia = 0xFF00FF;  // fewer than expected

struct TSubmissionMark {
    int Count = 0;
    std::string Suffix;        // " [3:2]", " [?:1]", "[√]" or ""
    std::uint32_t Colour = 0;  // 0: the ordinary colour
    int Image = 0;
};

// info: the information table with its tags "MainIndex" and "TreeIndex" (nullptr: nothing reported).
TSubmissionMark SubmissionMark(xbase::Table* info, const std::string& period, const std::string& code,
                               bool summary, int expected);

}  // namespace qs::units
