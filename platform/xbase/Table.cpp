#include "platform/xbase/Table.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <map>
#include <mutex>

#include "platform/xbase/Bytes.h"
#include "platform/xbase/Field.h"
#include "platform/xbase/MemoFile.h"
#include "platform/xbase/NumberText.h"
#include "platform/xbase/Texts.h"

namespace qs::xbase {

namespace {

constexpr std::size_t kWindowBytes = 256 * 1024;
// How far ahead of the current record a move along an index still counts as reading on (GoAlong).
constexpr std::int64_t kNearAhead = 16;
// A sole writer's appended records go to disk in writes of about this size.
constexpr std::size_t kHeldBytes = 256 * 1024;

// The record writes of each file open in this process, by device and inode, shared by its handles.
std::shared_ptr<std::atomic<std::uint64_t>> WritesOf(const PosixFile& file)
{
    static std::mutex mutex;
    static std::map<std::pair<std::uint64_t, std::uint64_t>, std::weak_ptr<std::atomic<std::uint64_t>>> files;
    const auto id = file.Identity();
    std::lock_guard<std::mutex> lock(mutex);
    std::weak_ptr<std::atomic<std::uint64_t>>& slot = files[id];
    if (auto writes = slot.lock()) return writes;
    // Files closed since leave their entries: cleared now and then.
    if (files.size() % 64 == 0)
        std::erase_if(files, [](const auto& entry) { return entry.second.expired(); });
    auto writes = std::make_shared<std::atomic<std::uint64_t>>(0);
    files[id] = writes;
    return writes;
}

}  // namespace

std::atomic<std::uint64_t>& Table::Writes()
{
    if (!m_writes) m_writes = WritesOf(m_file);
    return *m_writes;
}

Field& Table::FieldJ(int j) const
{
    if (j < 1 || j > NumFields())
        throw XbaseError(code::kErrFieldName, kErrTextFieldName + std::to_string(j) + " " + m_path);
    return *m_fields[static_cast<std::size_t>(j - 1)];
}

Field* Table::FieldByName(std::string_view name) const noexcept
{
    std::string_view n = TrimBlanks(name);
    // Field names are at most ten characters: longer names are absent, and the upper-case copy stays on
    // the stack.
    char upper[16];
    if (n.empty() || n.size() >= sizeof upper) return nullptr;
    for (std::size_t i = 0; i < n.size(); ++i)
        upper[i] = (n[i] >= 'a' && n[i] <= 'z') ? static_cast<char>(n[i] - 32) : n[i];
    auto it = m_fieldIndex.find(std::string_view(upper, n.size()));
    return it == m_fieldIndex.end() ? nullptr : it->second;
}

std::int64_t Table::ReadCountFromDisk()
{
    // A sole writer's count is the true one; nobody else can change it.
    if (m_soleWriter) return m_recCount;
    unsigned char b[4];
    m_file.ReadAt(4, b, 4);
    std::int64_t count = GetLe32(b);
    // The file only grows while others have the table open (pack needs it alone): its size is asked for
    // only when the count says it grew past what is known here.
    const std::uint64_t needed = std::uint64_t(m_headerLength) + std::uint64_t(count) * m_recordLength;
    if (count != m_recCount || needed > m_fileSize) m_fileSize = m_file.Size();
    if (count > 0 && std::uint64_t(m_headerLength) + std::uint64_t(count - 1) * m_recordLength + 1 > m_fileSize)
        throw XbaseError(code::kErrRead, kErrTextTruncated + m_path);
    if (count < m_recCount) DropReadAhead();
    m_recCount = count;
    return count;
}

void Table::SetSoleWriter(bool on)
{
    if (on == m_soleWriter) return;
    if (on) {
        ReadCountFromDisk();
        // What was read before may have changed since; from here on nobody else changes the records.
        DropReadAhead();
        m_fresh = false;
        if (m_memo && !m_readOnly) m_memo->HoldAppendLock();
        m_soleWriter = true;
        m_countPending = false;
        return;
    }
    // The state ends even when the header cannot be written (the error reaches the caller).
    struct End {
        Table& t;
        ~End()
        {
            t.m_soleWriter = false;
            t.m_countPending = false;
            if (t.m_memo) {
                try {
                    t.m_memo->ReleaseAppendLock();
                } catch (...) {
                    // Reported by CommitHeader's own write of the memo header just before.
                }
            }
        }
    } end{*this};
    CommitHeader();
}

std::size_t Table::ReadRecords(std::uint64_t pos, char* buffer, std::size_t size)
{
    // Records a sole writer holds back (appended, or changed in place) are read from memory; a read that
    // covers held bytes only in part writes them first.
    const auto overlaps = [&](std::uint64_t at, const std::vector<char>& bytes) {
        return !bytes.empty() && pos < at + bytes.size() && pos + size > at;
    };
    const auto inside = [&](std::uint64_t at, const std::vector<char>& bytes) {
        return pos >= at && pos + size <= at + bytes.size();
    };
    for (const auto& [at, bytes] : {std::pair{m_heldAt, &m_held}, std::pair{m_runAt, &m_run}}) {
        if (!overlaps(at, *bytes)) continue;
        if (inside(at, *bytes)) {
            std::memcpy(buffer, bytes->data() + (pos - at), size);
            return size;
        }
        WriteHeldRecords();
        break;
    }
    ++m_recordReads;
    return m_file.ReadSome(pos, buffer, size);
}

void Table::HoldWrite(std::uint64_t pos, const char* bytes, std::size_t size)
{
    for (auto& [at, held] : {std::pair{m_heldAt, &m_held}, std::pair{m_runAt, &m_run}}) {
        if (!held->empty() && pos >= at && pos + size <= at + held->size()) {
            std::memcpy(held->data() + (pos - at), bytes, size);
            return;
        }
    }
    // Changes in place gather while they follow each other (a load or a copy walks the records in order).
    if (!m_run.empty() && pos != m_runAt + m_run.size()) WriteRun();
    if (m_run.empty()) m_runAt = pos;
    m_run.insert(m_run.end(), bytes, bytes + size);
    if (m_run.size() >= kHeldBytes) WriteRun();
}

void Table::WriteRun()
{
    if (m_run.empty()) return;
    std::vector<char> run;
    run.swap(m_run);  // dropped also when the write fails
    m_file.WriteAt(m_runAt, run.data(), run.size());
}

void Table::WriteHeldRecords()
{
    WriteRun();
    if (m_held.empty()) return;
    m_held.push_back(0x1A);
    try {
        m_file.WriteAt(m_heldAt, m_held.data(), m_held.size());
        CutAfterEndMark(m_heldAt + m_held.size());
    } catch (...) {
        m_held.clear();
        throw;
    }
    m_held.clear();
}

// Past the end mark lie only records that no count names: those of a writer killed in a batch, written
// before it could count them. The append that writes the end mark cuts them off, so that neither a
// later reader nor another tool takes them for records.
void Table::CutAfterEndMark(std::uint64_t end)
{
    if (m_file.Size() > end) m_file.Truncate(end);
    m_fileSize = end;
}

bool Table::HasUncountedTail() const noexcept
{
    return m_fileSize > std::uint64_t(m_headerLength) + std::uint64_t(m_recCount) * m_recordLength + 1;
}

void Table::CutUncountedTail()
{
    if (m_readOnly) throw XbaseError(code::kErrWrite, kErrTextReadOnly + m_path);
    const std::uint64_t end =
        std::uint64_t(m_headerLength) + std::uint64_t(ReadCountFromDisk()) * std::uint64_t(m_recordLength);
    if (m_file.Size() <= end + 1) return;
    const char mark = 0x1A;
    m_file.WriteAt(end, &mark, 1);
    CutAfterEndMark(end + 1);
    DropReadAhead();
}

void Table::CommitHeader()
{
    WriteHeldRecords();
    if (m_memo) m_memo->CommitHeader();
    if (!m_countPending) return;
    unsigned char count[4];
    PutLe32(count, static_cast<std::uint32_t>(m_recCount));
    m_file.WriteAt(4, count, 4);
    m_countPending = false;
}

std::int64_t Table::RecCount() { return ReadCountFromDisk(); }

void Table::Load(std::int64_t recNo)
{
    char* dst = m_record.data();
    std::size_t len = static_cast<std::size_t>(m_recordLength);
    if (recNo >= m_windowFirst && recNo < m_windowFirst + m_windowCount) {
        std::memcpy(dst, m_window.data() + std::size_t(recNo - m_windowFirst) * len, len);
        Placed(recNo);
    } else {
        std::size_t got = ReadRecords(std::uint64_t(m_headerLength) + std::uint64_t(recNo - 1) * len, dst, len);
        std::memset(dst + got, ' ', len - got);
        Placed(recNo);
        // A walk that meets the record again later sees it no older than this.
        if (!m_blocks.empty()) KeepCopies();
    }
}

void Table::Placed(std::int64_t recNo) noexcept
{
    m_recNo = recNo;
    m_eof = m_bof = false;
    m_changed = false;
    m_fresh = m_soleWriter;
    m_pendingMemo.clear();
}

void Table::KeepCopies() noexcept
{
    const auto len = static_cast<std::size_t>(m_recordLength);
    if (m_recNo >= m_windowFirst && m_recNo < m_windowFirst + m_windowCount)
        std::memcpy(m_window.data() + std::size_t(m_recNo - m_windowFirst) * len, m_record.data(), len);
    if (m_blocks.empty()) return;
    const auto per = static_cast<std::int64_t>(std::max<std::size_t>(1, kWalkBlockBytes / len));
    auto it = m_blocks.find((m_recNo - 1) / per);
    if (it == m_blocks.end()) return;
    const std::int64_t at = (m_recNo - 1) % per;
    if (at < it->second.count)
        std::memcpy(it->second.bytes.data() + std::size_t(at) * len, m_record.data(), len);
}

void Table::DropReadAhead() noexcept
{
    InvalidateWindow();
    m_blocks.clear();
    m_blockMisses.clear();
}

void Table::EndWalk() noexcept
{
    if (m_walks > 0 && --m_walks == 0) {
        m_blocks.clear();
        m_blockMisses.clear();
    }
}

void Table::LoadFromBlock(std::int64_t recNo)
{
    const auto len = static_cast<std::size_t>(m_recordLength);
    const auto per = static_cast<std::int64_t>(std::max<std::size_t>(1, kWalkBlockBytes / len));
    const std::int64_t number = (recNo - 1) / per;
    // Another handle of the file in this process wrote a record since the blocks were read.
    if (const std::uint64_t writes = Writes().load(); writes != m_blocksWrites) {
        m_blocks.clear();
        m_blocksWrites = writes;
    }
    auto it = m_blocks.find(number);
    if (it == m_blocks.end()) {
        // The first record met in a block is read alone: a walk that meets one record here and there
        // reads no more than before.
        if (++m_blockMisses[number] < 2) {
            Load(recNo);
            return;
        }
        const std::size_t most = kWalkCacheBytes / (std::size_t(per) * len);
        if (m_blocks.size() >= std::max<std::size_t>(1, most)) {
            auto oldest = m_blocks.begin();
            for (auto b = m_blocks.begin(); b != m_blocks.end(); ++b)
                if (b->second.used < oldest->second.used) oldest = b;
            m_blocks.erase(oldest);
        }
        const std::int64_t first = number * per + 1;
        const std::int64_t want = std::min(per, m_recCount - first + 1);
        Block block;
        block.bytes.resize(std::size_t(std::max<std::int64_t>(want, 0)) * len);
        const std::size_t got = ReadRecords(std::uint64_t(m_headerLength) + std::uint64_t(first - 1) * len,
                                            block.bytes.data(), block.bytes.size());
        block.count = std::int64_t(got / len);  // a short last record is read alone by Load
        it = m_blocks.emplace(number, std::move(block)).first;
    }
    Block& block = it->second;
    block.used = ++m_blockClock;
    const std::int64_t at = (recNo - 1) % per;
    if (at >= block.count) {
        Load(recNo);
        return;
    }
    std::memcpy(m_record.data(), block.bytes.data() + std::size_t(at) * len, len);
    Placed(recNo);
}

void Table::SetEof()
{
    m_eof = true;
    m_recNo = m_recCount + 1;
    m_changed = false;
    BlankBuffer();
}

void Table::BlankBuffer()
{
    for (auto& f : m_fields) {
        f->FillBlank(m_record.data() + f->Offset());
    }
    m_record[0] = ' ';
    if (m_nullFlagsOffset > 0) {
        std::memset(m_record.data() + m_nullFlagsOffset, 0, std::size_t(m_nullFlagsLength));
        for (auto& f : m_fields)
            if (f->m_nullBit >= 0)
                m_record[std::size_t(m_nullFlagsOffset + f->m_nullBit / 8)] |= char(1 << (f->m_nullBit % 8));
    }
    m_pendingMemo.clear();
}

int Table::GoTo(std::int64_t recNo)
{
    if (m_appending) AppendCancel();
    if (int rc = FlushRecord()) return rc;
    if (recNo < 1 || (recNo > m_recCount && recNo > ReadCountFromDisk())) {
        SetEof();
        return code::kEntry;
    }
    Load(recNo);
    return code::kSuccess;
}

int Table::Go(std::int64_t recNo)
{
    // A sole writer's read-ahead still holds (nobody else writes): a move a few records on reads along.
    if (m_soleWriter && (InWindow(recNo) || NearAhead(recNo))) return GoAlong(recNo);
    // Otherwise a direct move reads the disk, never the read-ahead.
    InvalidateWindow();
    m_windowWant = 4;
    return GoTo(recNo);
}

void Table::GoEof()
{
    if (m_appending) AppendCancel();
    if (int rc = FlushRecord()) throw XbaseError(rc, kErrTextWriteRefused + m_path);
    ReadCountFromDisk();
    SetEof();
}

void Table::GoBof()
{
    Top();
    m_bof = true;
}

int Table::Top()
{
    if (m_appending) AppendCancel();
    if (int rc = FlushRecord()) return rc;
    ReadCountFromDisk();
    InvalidateWindow();
    m_windowWant = 4;
    std::int64_t first = m_order ? m_order->First() : (m_recCount > 0 ? 1 : 0);
    if (first <= 0) {
        SetEof();
        m_bof = true;
        return code::kEof;
    }
    Load(first);
    return code::kSuccess;
}

int Table::Bottom()
{
    if (m_appending) AppendCancel();
    if (int rc = FlushRecord()) return rc;
    ReadCountFromDisk();
    InvalidateWindow();
    std::int64_t last = m_order ? m_order->Last() : m_recCount;
    if (last <= 0) {
        SetEof();
        m_bof = true;
        return code::kEof;
    }
    Load(last);
    return code::kSuccess;
}

std::int64_t Table::NextInOrder(std::int64_t recNo, int dir)
{
    if (m_order) return dir > 0 ? m_order->Next(recNo) : m_order->Prior(recNo);
    if (dir < 0) return recNo - 1 >= 1 ? recNo - 1 : 0;
    if (recNo + 1 > m_recCount && recNo + 1 > ReadCountFromDisk()) return 0;
    // Sequential reading: fill the read-ahead window from here, growing it while the scan goes on.
    std::int64_t next = recNo + 1;
    if (!InWindow(next)) ReadAhead(next, next);
    return next;
}

void Table::ReadAhead(std::int64_t first, std::int64_t through)
{
    std::size_t len = static_cast<std::size_t>(m_recordLength);
    std::int64_t want =
        std::min<std::int64_t>(std::max(m_windowWant, through - first + 1), m_recCount - first + 1);
    m_window.resize(std::size_t(std::max<std::int64_t>(want, 0)) * len);
    std::size_t got = ReadRecords(std::uint64_t(m_headerLength) + std::uint64_t(first - 1) * len,
                                  m_window.data(), m_window.size());
    m_windowFirst = first;
    m_windowCount = std::int64_t(got / len);  // a short last record is read alone by Load
    m_windowWant = std::min<std::int64_t>(m_windowWant * 4, std::max<std::size_t>(1, kWindowBytes / len));
}

bool Table::NearAhead(std::int64_t recNo) const noexcept
{
    return !m_eof && recNo > m_recNo && recNo - m_recNo <= kNearAhead && recNo <= m_recCount;
}

void Table::LoadAlong(std::int64_t recNo)
{
    // The records between are read too: cheaper than a read of their own for the next few.
    if (!InWindow(recNo) && NearAhead(recNo)) ReadAhead(m_recNo + 1, recNo);
    Load(recNo);
}

int Table::GoAlong(std::int64_t recNo)
{
    const bool along = InWindow(recNo) || NearAhead(recNo);
    if (!along && m_walks == 0) return Go(recNo);
    if (m_appending) AppendCancel();
    if (int rc = FlushRecord()) return rc;
    if (recNo < 1 || (recNo > m_recCount && recNo > ReadCountFromDisk())) {
        SetEof();
        return code::kEntry;
    }
    if (along)
        LoadAlong(recNo);
    else
        LoadFromBlock(recNo);
    return code::kSuccess;
}

int Table::Skip(std::int64_t n)
{
    if (m_appending) AppendCancel();
    if (int rc = FlushRecord()) return rc;
    if (n == 0) {
        if (!m_eof) {
            DropReadAhead();
            Load(m_recNo);
        }
        return code::kSuccess;
    }
    if (n > 0) {
        if (m_eof) return code::kEof;
        for (; n > 0; --n) {
            std::int64_t next = NextInOrder(m_recNo, 1);
            if (next <= 0) {
                SetEof();
                return code::kEof;
            }
            Load(next);
        }
        return code::kSuccess;
    }
    for (; n < 0; ++n) {
        std::int64_t prior;
        if (m_eof) {
            ReadCountFromDisk();
            prior = m_order ? m_order->Last() : m_recCount;
        } else {
            prior = NextInOrder(m_recNo, -1);
        }
        if (prior <= 0) {
            if (m_eof) {
                m_bof = true;
                return code::kBof;
            }
            Load(m_recNo);  // stays on the first record
            m_bof = true;
            return code::kBof;
        }
        Load(prior);
    }
    return code::kSuccess;
}

void Table::SetChanged(bool changed)
{
    if (changed) {
        BeginChange();
    } else {
        m_changed = false;
    }
}

void Table::RefreshRecord()
{
    m_changed = false;
    m_pendingMemo.clear();
    if (m_appending || m_eof) return;
    ReadCurrent();
}

void Table::BeginChange()
{
    if (m_changed) return;
    m_old = m_record;
    m_changed = true;
}

int Table::CheckFieldChange()
{
    if (m_readOnly) throw XbaseError(code::kErrWrite, kErrTextReadOnly + m_path);
    if (m_eof && !m_appending) throw XbaseError(code::kErrParm, kErrTextNoRecord + m_path);
    if (!m_appending && m_hooks) {
        if (int rc = m_hooks->BeforeFieldChange(*this, m_recNo)) {
            m_engine.SetErrorCode(rc);
            return rc;
        }
    }
    if (!m_appending) {
        // The first change starts from the record as it is on disk now (after the lock check took the
        // lock), so that writing it back never returns another handle's newer fields to older values. A
        // sole writer's record read while it was the sole writer is that already.
        if (!m_changed && !(m_soleWriter && m_fresh)) ReadCurrent();
        BeginChange();
    }
    return code::kSuccess;
}

void Table::ReadCurrent()
{
    std::size_t len = static_cast<std::size_t>(m_recordLength);
    std::uint64_t pos = std::uint64_t(m_headerLength) + std::uint64_t(m_recNo - 1) * len;
    std::size_t got = ReadRecords(pos, m_record.data(), len);
    std::memset(m_record.data() + got, ' ', len - got);
    m_fresh = m_soleWriter;
    KeepCopies();
}

const std::string* Table::PendingMemo(int index) const noexcept
{
    for (const auto& [i, bytes] : m_pendingMemo)
        if (i == index) return &bytes;
    return nullptr;
}

void Table::SetPendingMemo(int index, std::string bytes)
{
    for (auto& [i, pending] : m_pendingMemo) {
        if (i == index) {
            pending = std::move(bytes);
            return;
        }
    }
    m_pendingMemo.emplace_back(index, std::move(bytes));
}

void Table::WriteMemos()
{
    while (!m_pendingMemo.empty()) {
        const auto& [index, bytes] = m_pendingMemo.front();
        Field& f = *m_fields[std::size_t(index)];
        char* rec = m_record.data();
        std::int64_t block = 0;
        if (!bytes.empty())
            block = m_memo->Write(bytes, f.Type() == 'M' ? MemoFile::kTypeText : MemoFile::kTypeObject);
        f.SetMemoBlock(rec, block);
        m_pendingMemo.erase(m_pendingMemo.begin());
    }
}

void Table::TouchDate()
{
    if (m_dateTouched) return;
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    unsigned char date[3] = {static_cast<unsigned char>(tm.tm_year % 100),
                             static_cast<unsigned char>(tm.tm_mon + 1), static_cast<unsigned char>(tm.tm_mday)};
    m_file.WriteAt(1, date, 3);
    m_dateTouched = true;
}

int Table::Flush()
{
    if (int rc = FlushRecord()) return rc;
    if (m_readOnly || m_holdCommit) return code::kSuccess;
    CommitHeld();
    return code::kSuccess;
}

void Table::CommitHeld()
{
    if (m_readOnly) return;
    // The records and their count before the index that follows them.
    CommitHeader();
    if (m_hooks) m_hooks->Commit(*this);
}

int Table::Sync()
{
    if (int rc = FlushRecord()) return rc;
    if (m_readOnly) return code::kSuccess;
    CommitHeld();
    // The records and the memos they name first, then the index that follows them.
    if (m_memo) m_memo->GetFile().Sync();
    m_file.Sync();
    if (m_hooks) m_hooks->Sync(*this);
    return code::kSuccess;
}

int Table::FlushRecord()
{
    if (!m_changed || m_appending || m_eof) return code::kSuccess;
    if (m_readOnly) throw XbaseError(code::kErrWrite, kErrTextReadOnly + m_path);
    WriteMemos();
    if (m_hooks) {
        if (int rc = m_hooks->BeforeWrite(*this, m_recNo, m_old.data(), m_record.data())) {
            m_engine.SetErrorCode(rc);
            return rc;
        }
    }
    std::size_t len = static_cast<std::size_t>(m_recordLength);
    try {
        const std::uint64_t pos = std::uint64_t(m_headerLength) + std::uint64_t(m_recNo - 1) * len;
        if (m_soleWriter)
            HoldWrite(pos, m_record.data(), len);
        else
            m_file.WriteAt(pos, m_record.data(), len);
    } catch (...) {
        if (m_hooks) m_hooks->WriteAborted(*this);
        throw;
    }
    // Other handles' blocks go; this handle's own stay, as the write goes into them.
    if (Writes().fetch_add(1) == m_blocksWrites) ++m_blocksWrites;
    KeepCopies();
    TouchDate();
    m_changed = false;
    if (m_hooks) m_hooks->AfterWrite(*this, m_recNo, m_old.data(), m_record.data());
    return code::kSuccess;
}

int Table::AppendStart(bool keepMemo)
{
    if (m_readOnly) throw XbaseError(code::kErrWrite, kErrTextReadOnly + m_path);
    if (m_appending) AppendCancel();
    if (int rc = FlushRecord()) return rc;
    m_appendFrom = m_eof ? 0 : m_recNo;
    for (std::size_t i = 0; i < m_fields.size(); ++i) {
        Field& f = *m_fields[i];
        if (!f.IsMemo()) continue;
        // The new record gets entries of its own: two records never share memo blocks.
        if (keepMemo && !m_eof && !f.IsNullAt(m_record.data()) && f.MemoBlock(m_record.data()) > 0)
            SetPendingMemo(static_cast<int>(i), f.MemoBytes());
        f.SetMemoBlock(m_record.data(), 0);
    }
    m_record[0] = ' ';
    m_appending = true;
    m_changed = false;
    return code::kSuccess;
}

int Table::Blank()
{
    if (int rc = CheckFieldChange()) return rc;
    char mark = m_record[0];  // blanking leaves the deletion mark as it is
    BlankBuffer();
    m_record[0] = mark;
    return code::kSuccess;
}

int Table::Append()
{
    if (m_readOnly) throw XbaseError(code::kErrWrite, kErrTextReadOnly + m_path);
    if (!m_appending) {
        if (int rc = AppendStart(true)) return rc;
    }
    WriteMemos();
    if (m_hooks) {
        if (int rc = m_hooks->BeforeAppend(*this, m_record.data())) {
            m_engine.SetErrorCode(rc);
            return rc;
        }
    }
    std::int64_t recNo = 0;
    try {
        recNo = ReadCountFromDisk() + 1;
        std::size_t len = static_cast<std::size_t>(m_recordLength);
        std::uint64_t pos = std::uint64_t(m_headerLength) + std::uint64_t(recNo - 1) * len;
        // A last record that another writer left short is completed with blanks, not with a hole.
        std::size_t gap = m_fileSize < pos ? static_cast<std::size_t>(pos - m_fileSize) : 0;
        if (m_soleWriter && gap == 0) {
            // A sole writer gathers appended records and writes them in large pieces (with the end mark).
            if (!m_held.empty() && m_heldAt + m_held.size() != pos) WriteHeldRecords();
            if (m_held.empty()) m_heldAt = pos;
            m_held.insert(m_held.end(), m_record.begin(), m_record.end());
            m_countPending = true;
            if (m_held.size() >= kHeldBytes) WriteHeldRecords();
        } else {
            WriteHeldRecords();
            m_out.assign(gap + len + 1, ' ');
            std::memcpy(m_out.data() + gap, m_record.data(), len);
            m_out[gap + len] = 0x1A;
            m_file.WriteAt(pos - gap, m_out.data(), m_out.size());
            CutAfterEndMark(pos + len + 1);
            if (m_soleWriter) {
                m_countPending = true;
            } else {
                unsigned char count[4];
                PutLe32(count, static_cast<std::uint32_t>(recNo));
                m_file.WriteAt(4, count, 4);
            }
        }
        TouchDate();
    } catch (...) {
        if (m_hooks) m_hooks->AppendAborted(*this);
        throw;
    }
    m_recCount = recNo;
    m_fileSize = std::max<std::uint64_t>(
        m_fileSize, std::uint64_t(m_headerLength) + std::uint64_t(recNo) * m_recordLength + 1);
    m_appending = false;
    m_changed = false;
    m_fresh = m_soleWriter;
    m_recNo = recNo;
    m_eof = m_bof = false;
    if (m_hooks) m_hooks->AfterAppend(*this, recNo, m_record.data());
    return code::kSuccess;
}

void Table::AppendCancel()
{
    if (!m_appending) return;
    m_appending = false;
    m_changed = false;
    m_pendingMemo.clear();
    if (m_appendFrom > 0 && m_appendFrom <= m_recCount)
        Load(m_appendFrom);
    else
        SetEof();
}

int Table::Delete()
{
    if (m_record[0] == '*') return code::kSuccess;
    if (int rc = CheckFieldChange()) return rc;
    m_record[0] = '*';
    return code::kSuccess;
}

int Table::Recall()
{
    if (m_record[0] != '*') return code::kSuccess;
    if (int rc = CheckFieldChange()) return rc;
    m_record[0] = ' ';
    return code::kSuccess;
}

void Table::WriteRecordCount(std::int64_t count)
{
    if (m_readOnly) throw XbaseError(code::kErrWrite, kErrTextReadOnly + m_path);
    WriteHeldRecords();
    unsigned char b[4];
    PutLe32(b, static_cast<std::uint32_t>(count));
    m_file.WriteAt(4, b, 4);
    m_countPending = false;
    DropReadAhead();
    m_recCount = count;
    m_fileSize = m_file.Size();
    if (m_recNo > count) SetEof();
}

}  // namespace qs::xbase
