// Pack of a table's own files: records marked deleted go, the memo file keeps only live entries.
//
// The packed table is written as "x.pack.dbf" with its memo file "x.pack.fpt"; once both are complete the
// table is renamed "x.packed.dbf", which is the pack's commit. Then the memo file takes its name, then the
// table. A pack cut off before its commit leaves the old files whole (the next pack overwrites what it left);
// one cut off after it is finished by the next open of the table, whichever process opens it.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/fs/Path.h"
#include "platform/xbase/Bytes.h"
#include "platform/xbase/Field.h"
#include "platform/xbase/Lock.h"
#include "platform/xbase/MemoFile.h"
#include "platform/xbase/Table.h"
#include "platform/xbase/Texts.h"

namespace qs::xbase {

namespace {

constexpr std::string_view kWriting = "pack";
constexpr std::string_view kCommitted = "packed";

// A rename that another opener finishing the same pack may have done already.
void RenameIfThere(const std::string& from, const std::string& to)
{
    if (std::rename(from.c_str(), to.c_str()) != 0 && errno != ENOENT)
        throw XbaseError(code::kErrWrite, kErrTextWrite + to);
}

}  // namespace

void Table::FinishPack(const std::string& path)
{
    const std::string committed = fs::Resolve(StagedTablePath(path, kCommitted));
    if (!fs::FileExists(committed)) return;
    const std::string memo = fs::Resolve(CompanionPath(StagedTablePath(path, kWriting), "fpt"));
    if (fs::FileExists(memo)) RenameIfThere(memo, fs::Resolve(CompanionPath(path, "fpt")));
    RenameIfThere(committed, path);
}

void Table::FinishRebuild(const std::string& path)
{
    const std::string committed = fs::Resolve(StagedTablePath(path, kRebuiltStage));
    if (!fs::FileExists(committed)) return;
    const std::string writing = StagedTablePath(path, kRebuildStage);
    for (std::string_view ext : {"fpt", "cdx"}) {
        const std::string staged = fs::Resolve(CompanionPath(writing, ext));
        if (fs::FileExists(staged)) RenameIfThere(staged, fs::Resolve(CompanionPath(path, ext)));
    }
    RenameIfThere(committed, fs::Resolve(path));
}

std::int64_t Table::PackFiles()
{
    if (m_readOnly) throw XbaseError(code::kErrWrite, kErrTextReadOnly + m_path);
    if (m_appending) AppendCancel();
    if (int rc = Flush()) throw XbaseError(rc, kErrTextWrite + m_path);
    const std::int64_t count = ReadCountFromDisk();
    const auto len = static_cast<std::size_t>(m_recordLength);
    const auto base = static_cast<std::uint64_t>(m_headerLength);
    const std::string writing = StagedTablePath(m_path, kWriting);
    const std::string committed = StagedTablePath(m_path, kCommitted);

    PosixFile out(writing, PosixFile::Mode::Create);
    std::vector<char> header(base);
    m_file.ReadAt(0, header.data(), header.size());
    std::unique_ptr<MemoFile> newMemo;
    std::string memoPath, memoTemp;
    if (m_memo) {
        memoPath = m_memo->GetFile().Path();
        memoTemp = CompanionPath(writing, "fpt");
        newMemo = std::make_unique<MemoFile>();
        newMemo->Create(memoTemp, m_memo->BlockSize());
    }
    try {
        // The live records, read and written in chunks; their memos copied into the new memo file.
        const std::size_t chunk = std::max<std::size_t>(1, (1u << 20) / len);
        std::vector<char> buf(chunk * len);
        std::int64_t kept = 0;
        for (std::int64_t first = 1; first <= count; first += static_cast<std::int64_t>(chunk)) {
            const auto n = static_cast<std::size_t>(
                std::min<std::int64_t>(static_cast<std::int64_t>(chunk), count - first + 1));
            std::size_t got = m_file.ReadSome(base + std::uint64_t(first - 1) * len, buf.data(), n * len);
            if (got < n * len) std::memset(buf.data() + got, ' ', n * len - got);
            std::size_t live = 0;
            for (std::size_t i = 0; i < n; ++i) {
                char* rec = buf.data() + i * len;
                if (rec[0] == '*') continue;
                if (newMemo) {
                    for (auto& f : m_fields) {
                        if (!f->IsMemo()) continue;
                        std::int64_t block = f->MemoBlock(rec);
                        if (block <= 0 || f->IsNullAt(rec)) continue;
                        std::string bytes = m_memo->Read(block);
                        f->SetMemoBlock(rec, newMemo->Write(bytes, f->Type() == 'M' ? MemoFile::kTypeText
                                                                                    : MemoFile::kTypeObject));
                    }
                }
                if (live != i) std::memmove(buf.data() + live * len, rec, len);
                ++live;
            }
            out.WriteAt(base + std::uint64_t(kept) * len, buf.data(), live * len);
            kept += static_cast<std::int64_t>(live);
        }
        const char eof = 0x1A;
        out.WriteAt(base + std::uint64_t(kept) * len, &eof, 1);
        PutLe32(reinterpret_cast<unsigned char*>(header.data()) + 4, static_cast<std::uint32_t>(kept));
        out.WriteAt(0, header.data(), header.size());
        // On the disk before the commit, so that a power cut after it finds them whole too.
        out.Sync();
        if (newMemo) {
            newMemo->GetFile().Sync();
            newMemo.reset();
        }
        // The packed file is the table's from its rename on: it takes the caller's hold first.
        if (!out.TryLock(kLockOpen, 1, true)) throw XbaseError(code::kErrLock, kErrTextWrite + writing);
        if (std::rename(writing.c_str(), committed.c_str()) != 0)
            throw XbaseError(code::kErrWrite, kErrTextWrite + committed);
    } catch (...) {
        out.Close();
        newMemo.reset();
        std::remove(writing.c_str());
        if (!memoTemp.empty()) std::remove(memoTemp.c_str());
        throw;
    }
    // Committed: from here on the next open would finish what is left.
    m_memo.reset();
    if (!memoTemp.empty()) RenameIfThere(memoTemp, memoPath);
    RenameIfThere(committed, m_path);
    m_file = std::move(out);
    m_writes.reset();  // another file now
    m_recCount = ReadCountFromDisk();
    m_fileSize = m_file.Size();
    m_countPending = false;
    OpenMemo();
    DropReadAhead();
    SetEof();
    return m_recCount;
}

}  // namespace qs::xbase
