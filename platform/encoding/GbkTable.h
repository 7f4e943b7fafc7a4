// The code page 936 tables behind Gbk.cpp (generated into GbkTable.cpp by scripts/gen-gbk-table.py).
#pragma once

#include <cstdint>

namespace qs::enc::table {

inline constexpr unsigned kFirstLead = 0x81;  // lead bytes 0x81..0xFE
inline constexpr unsigned kLeadCount = 126;
inline constexpr unsigned kFirstTrail = 0x40;  // trail bytes 0x40..0xFE, except 0x7F
inline constexpr unsigned kTrailCount = 191;

// The character of a double-byte code: [lead - kFirstLead][trail - kFirstTrail]; 0 where none.
extern const std::uint16_t kGbkToUnicode[kLeadCount][kTrailCount];

// The GBK code of U+0080..U+FFFF, in pages of 256: kUnicodeToGbk[kUnicodePage[c >> 8]][c & 0xFF].
// 0 where none (page 0 is all zeros); below 0x100 a single byte (0x80, the euro sign), else lead * 256 + trail.
extern const std::uint8_t kUnicodePage[256];
extern const std::uint16_t kUnicodeToGbk[][256];

}  // namespace qs::enc::table
