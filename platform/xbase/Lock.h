// The lock offsets of the table engine, as Visual FoxPro uses them (taken through PosixFile's
// open-file-description locks). Lock bytes lie beyond the data; readers are never blocked (the locks are
// advisory).
#pragma once

#include <cstdint>

namespace qs::xbase {

// The header ("record 0"): appends and record-count updates.
inline constexpr std::uint64_t kLockHeader = 0x7FFFFFFEull;
// Record n: one byte below the header byte per record.
inline constexpr std::uint64_t RecordLockOffset(std::int64_t recNo)
{
    return kLockHeader - static_cast<std::uint64_t>(recNo);
}
// The file lock covers every record byte and the header byte.
inline constexpr std::uint64_t kLockFileStart = 0x40000000ull;
inline constexpr std::uint64_t kLockFileLength = kLockHeader - kLockFileStart + 1;
// Every open handle holds a shared lock on this byte; an exclusive lock on it proves that no other handle
// has the table open (pack needs that). Other tools do not lock it.
inline constexpr std::uint64_t kLockOpen = 0x7FFFFFFFull;
// The index file's lock byte: exclusive for changes, shared for reads.
inline constexpr std::uint64_t kLockIndex = 0x7FFFFFFEull;
// Held shared in the index file by a writer while the index's changing mark is set; whoever can take it
// exclusively knows that the mark was left by a writer that is gone.
inline constexpr std::uint64_t kLockIndexChanging = 0x7FFFFFFDull;

}  // namespace qs::xbase
