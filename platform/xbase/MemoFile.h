// The FPT memo file of a table: 512-byte header (next free block, block size; big-endian), then entries of
// type, length and bytes in whole blocks. Entries are never rewritten: a new value takes new blocks at the
// next free block.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/xbase/PosixFile.h"

namespace qs::xbase {

class MemoFile {
public:
    static constexpr std::uint32_t kTypeText = 1;    // M
    static constexpr std::uint32_t kTypeObject = 2;  // G and X
    static constexpr std::uint32_t kDefaultBlockSize = 64;

    void Create(const std::string& path, std::uint32_t blockSize = kDefaultBlockSize);
    // Throws XbaseError (kErrMemo) for a header that is not an FPT header.
    void Open(const std::string& path, bool readOnly);
    PosixFile& GetFile() noexcept { return m_file; }
    std::uint32_t BlockSize() const noexcept { return m_blockSize; }

    // The bytes of the entry at block (block > 0). Throws XbaseError (kErrMemo) when the entry lies past
    // the end of the file.
    std::string Read(std::int64_t block) const;
    std::int64_t Length(std::int64_t block) const;
    // Writes bytes as a new entry; answers the entry's block.
    std::int64_t Write(std::string_view bytes, std::uint32_t type);

    // For a sole writer of the table: takes the append lock once and keeps the next free block in memory
    // (written by CommitHeader and on release). Hold throws XbaseError (kErrLock) when the lock is taken.
    void HoldAppendLock();
    void CommitHeader();
    void ReleaseAppendLock();
    // How appends wait for the header lock (the engine's lock settings).
    void SetLockWait(int attempts, int delayMs) noexcept
    {
        m_lockAttempts = attempts;
        m_lockDelayMs = delayMs;
    }

private:
    struct EntryHead {
        std::uint32_t type;
        std::uint32_t length;
    };
    EntryHead ReadHead(std::int64_t block, std::string* bytes = nullptr) const;
    bool Within(std::uint64_t end) const;
    std::uint64_t NextFreeBlock() const;  // from the header, never inside the file's present end  // whether
                                          // the file reaches end (asks the disk when unsure)
    std::uint64_t BlocksFor(std::uint64_t length) const
    {
        return (8 + length + m_blockSize - 1) / m_blockSize;
    }

    PosixFile m_file;
    std::uint32_t m_blockSize = kDefaultBlockSize;
    mutable std::uint64_t m_knownSize = 0;  // the file is at least this long
    bool m_held = false;                    // the append lock is held (sole writer)
    std::uint64_t m_next = 0;               // while held: the next free block
    bool m_nextPending = false;             // while held: the header is behind m_next
    int m_lockAttempts = kLockAttempts;
    int m_lockDelayMs = 100;
};

}  // namespace qs::xbase
