// Pack of a table's own files: records marked deleted go, the memo file keeps only live entries.
#include <cstdio>
#include <cstring>

#include "platform/xbase/Field.h"
#include "platform/xbase/MemoFile.h"
#include "platform/xbase/Table.h"
#include "platform/xbase/Texts.h"

namespace qs::xbase {

std::int64_t Table::PackFiles()
{
    if (m_readOnly) throw XbaseError(code::kErrWrite, kErrTextReadOnly + m_path);
    if (m_appending) AppendCancel();
    if (int rc = Flush()) throw XbaseError(rc, kErrTextWrite + m_path);
    const std::int64_t count = ReadCountFromDisk();
    const auto len = static_cast<std::size_t>(m_recordLength);
    const auto base = static_cast<std::uint64_t>(m_headerLength);

    // The live memo entries go to a new memo file first; it replaces the old one once complete.
    std::unique_ptr<MemoFile> newMemo;
    std::string memoPath, memoTemp;
    if (m_memo) {
        memoPath = m_memo->GetFile().Path();
        memoTemp = memoPath + ".tmp";
        newMemo = std::make_unique<MemoFile>();
        newMemo->Create(memoTemp, m_memo->BlockSize());
    }
    // Records are read in chunks and written down over the gaps the deleted ones leave.
    const std::size_t chunk = std::max<std::size_t>(1, (1u << 20) / len);
    std::vector<char> buf(chunk * len);
    std::int64_t kept = 0;
    for (std::int64_t first = 1; first <= count; first += static_cast<std::int64_t>(chunk)) {
        const auto n = static_cast<std::size_t>(
            std::min<std::int64_t>(static_cast<std::int64_t>(chunk), count - first + 1));
        std::size_t got = m_file.ReadSome(base + std::uint64_t(first - 1) * len, buf.data(), n * len);
        if (got < n * len) std::memset(buf.data() + got, ' ', n * len - got);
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
            ++kept;
            if (kept != first + static_cast<std::int64_t>(i) || newMemo)
                m_file.WriteAt(base + std::uint64_t(kept - 1) * len, rec, len);
        }
    }
    const char eof = 0x1A;
    m_file.WriteAt(base + std::uint64_t(kept) * len, &eof, 1);
    m_file.Truncate(base + std::uint64_t(kept) * len + 1);
    WriteRecordCount(kept);
    if (newMemo) {
        newMemo.reset();
        m_memo.reset();
        if (std::rename(memoTemp.c_str(), memoPath.c_str()) != 0)
            throw XbaseError(code::kErrWrite, kErrTextWrite + memoPath);
        OpenMemo();
    }
    InvalidateWindow();
    SetEof();
    return kept;
}

}  // namespace qs::xbase
