// The generated unit tree of the unit benchmarks: unit 0 is the root, units 1..kGroups the summary units
// under it, the rest base units spread under those, in the monthly periods of 2024.
#pragma once

#include <cstdio>
#include <string>

namespace qs::bench {

inline constexpr int kGroups = 100;

inline std::string Period(int p)
{
    char b[16];
    std::snprintf(b, sizeof b, "2024%02d--", p + 1);
    return b;
}

inline std::string UnitId(int u) { return "3202" + std::to_string(1000000 + u); }
inline bool IsSummary(int u) { return u <= kGroups; }
inline std::string UpidOf(int u)
{
    return u == 0 ? std::string() : IsSummary(u) ? UnitId(0) : UnitId(1 + u % kGroups);
}

}  // namespace qs::bench
