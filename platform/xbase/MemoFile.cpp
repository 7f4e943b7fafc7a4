#include "platform/xbase/MemoFile.h"

#include <algorithm>
#include <vector>

#include "platform/xbase/Bytes.h"
#include "platform/xbase/Engine.h"
#include "platform/xbase/Lock.h"
#include "platform/xbase/Texts.h"

namespace qs::xbase {

namespace {

constexpr std::uint32_t kHeaderSize = 512;

}  // namespace

void MemoFile::Create(const std::string& path, std::uint32_t blockSize)
{
    m_file = PosixFile(path, PosixFile::Mode::Create);
    m_blockSize = blockSize;
    unsigned char header[kHeaderSize] = {};
    PutBe32(header, (kHeaderSize + blockSize - 1) / blockSize);
    header[6] = static_cast<unsigned char>(blockSize >> 8);
    header[7] = static_cast<unsigned char>(blockSize);
    m_file.WriteAt(0, header, sizeof header);
}

void MemoFile::Open(const std::string& path, bool readOnly)
{
    m_file = PosixFile(path, readOnly ? PosixFile::Mode::ReadOnly : PosixFile::Mode::ReadWrite);
    unsigned char header[8];
    if (m_file.ReadSome(0, header, sizeof header) != sizeof header)
        throw XbaseError(code::kErrMemo, kErrTextMemoDamaged + path);
    std::uint32_t size = (std::uint32_t(header[6]) << 8) | header[7];
    // Block size 0 is what "SET BLOCKSIZE TO 0" leaves: one-byte blocks.
    m_blockSize = size == 0 ? 1 : size;
}

bool MemoFile::Within(std::uint64_t end) const
{
    if (end <= m_knownSize) return true;
    m_knownSize = m_file.Size();
    return end <= m_knownSize;
}

// The entry's head, and with bytes its contents: one read serves entries of a few blocks.
MemoFile::EntryHead MemoFile::ReadHead(std::int64_t block, std::string* bytes) const
{
    std::uint64_t pos = std::uint64_t(block) * m_blockSize;
    char buf[512];
    std::size_t got = 0;
    if (block > 0 && pos >= kHeaderSize) got = m_file.ReadSome(pos, buf, sizeof buf);
    if (got < 8)
        throw XbaseError(code::kErrMemo,
                         kErrTextMemoPointer + m_file.Path() + " (" + std::to_string(block) + ")");
    const auto* head = reinterpret_cast<const unsigned char*>(buf);
    EntryHead h{GetBe32(head), GetBe32(head + 4)};
    if (8 + std::uint64_t(h.length) <= got) {
        if (bytes) bytes->assign(buf + 8, h.length);
        return h;
    }
    if (!Within(pos + 8 + h.length))
        throw XbaseError(code::kErrMemo,
                         kErrTextMemoPointer + m_file.Path() + " (" + std::to_string(block) + ")");
    if (bytes) {
        bytes->resize(h.length);
        m_file.ReadAt(pos + 8, bytes->data(), h.length);
    }
    return h;
}

std::int64_t MemoFile::Length(std::int64_t block) const { return ReadHead(block).length; }

std::string MemoFile::Read(std::int64_t block) const
{
    std::string bytes;
    ReadHead(block, &bytes);
    return bytes;
}

std::uint64_t MemoFile::NextFreeBlock() const
{
    // Another handle may have appended since: the header on disk decides, and never a block inside the
    // file's present end.
    unsigned char header[4];
    m_file.ReadAt(0, header, 4);
    std::uint64_t next = GetBe32(header);
    m_knownSize = m_file.Size();
    std::uint64_t endBlock = (m_knownSize + m_blockSize - 1) / m_blockSize;
    std::uint64_t first = (kHeaderSize + m_blockSize - 1) / m_blockSize;
    return std::max({next, endBlock, first});
}

std::int64_t MemoFile::Write(std::string_view bytes, std::uint32_t type)
{
    // Always new blocks: the entry a committed record names stays whole until the record names the new
    // one, whenever the program stops. The old blocks become dead space until the table is packed.
    std::int64_t block = 0;
    std::uint64_t newNext = 0;
    // Two handles appending at once must not take the same blocks: the memo file's lock byte (beyond
    // the data, like the table's) is held from reading the next free block to writing it back.
    struct AppendLock {
        PosixFile* file = nullptr;
        ~AppendLock()
        {
            if (file) file->Unlock(kLockHeader, 1);
        }
    } appendLock;
    {
        std::uint64_t next = m_next;
        if (!m_held) {
            if (!m_file.Lock(kLockHeader, 1, true, m_lockAttempts, m_lockDelayMs))
                throw XbaseError(code::kErrLock, kErrTextLockRequired);
            appendLock.file = &m_file;
            next = NextFreeBlock();
        }
        newNext = next + BlocksFor(bytes.size());
        if (newNext > 0xFFFFFFFFu) throw XbaseError(code::kErrWrite, kErrTextWrite + m_file.Path());
        block = static_cast<std::int64_t>(next);
    }
    // Entry head, bytes and the padding of the last block in one write.
    std::vector<char> entry(BlocksFor(bytes.size()) * m_blockSize, '\0');
    PutBe32(reinterpret_cast<unsigned char*>(entry.data()), type);
    PutBe32(reinterpret_cast<unsigned char*>(entry.data()) + 4, static_cast<std::uint32_t>(bytes.size()));
    std::copy(bytes.begin(), bytes.end(), entry.begin() + 8);
    m_file.WriteAt(std::uint64_t(block) * m_blockSize, entry.data(), entry.size());
    m_knownSize = std::max<std::uint64_t>(m_knownSize, std::uint64_t(block) * m_blockSize + entry.size());
    if (newNext) {
        if (m_held) {
            // The header is written once, when the sole writer flushes or lets the lock go.
            m_next = newNext;
            m_nextPending = true;
        } else {
            unsigned char header[4];
            PutBe32(header, static_cast<std::uint32_t>(newNext));
            m_file.WriteAt(0, header, 4);
        }
    }
    return block;
}

void MemoFile::HoldAppendLock()
{
    if (m_held || m_file.ReadOnly()) return;
    if (!m_file.Lock(kLockHeader, 1, true, m_lockAttempts, m_lockDelayMs))
        throw XbaseError(code::kErrLock, kErrTextLockRequired);
    try {
        m_next = NextFreeBlock();
    } catch (...) {
        m_file.Unlock(kLockHeader, 1);
        throw;
    }
    m_held = true;
    m_nextPending = false;
}

void MemoFile::CommitHeader()
{
    if (!m_held || !m_nextPending) return;
    unsigned char header[4];
    PutBe32(header, static_cast<std::uint32_t>(m_next));
    m_file.WriteAt(0, header, 4);
    m_nextPending = false;
}

void MemoFile::ReleaseAppendLock()
{
    if (!m_held) return;
    // The lock goes even when the header cannot be written (the error reaches the caller).
    struct Release {
        MemoFile& m;
        ~Release()
        {
            m.m_held = false;
            m.m_file.Unlock(kLockHeader, 1);
        }
    } release{*this};
    CommitHeader();
}

}  // namespace qs::xbase
