#include "platform/xbase/Table.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <filesystem>

#include "platform/encoding/Gbk.h"
#include "platform/fs/Path.h"
#include "platform/xbase/Field.h"
#include "platform/xbase/MemoFile.h"
#include "platform/xbase/NumberText.h"
#include "platform/xbase/Texts.h"

namespace qs::xbase {

namespace {

constexpr unsigned char kVersionVfp = 0x30;
constexpr unsigned char kCodePageGbk = 0x7A;
constexpr unsigned char kFlagHasMemo = 0x02;
constexpr unsigned char kFieldSystem = 0x01;
constexpr unsigned char kFieldNullable = 0x02;
constexpr unsigned char kFieldBinary = 0x04;
constexpr int kBacklinkSize = 263;
constexpr std::size_t kWindowBytes = 256 * 1024;

std::uint32_t GetLe32(const unsigned char* p)
{
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
}

void PutLe32(unsigned char* p, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}

[[noreturn]] void Damaged(const std::string& path, const std::string& detail)
{
    throw XbaseError(code::kErrData, kErrTextNotTable + path + " (" + detail + ")");
}

bool ValidFieldName(std::string_view name)
{
    if (name.empty() || name.size() > 10) return false;
    if (!((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z') || name[0] == '_')) return false;
    for (char c : name)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return false;
    return true;
}

// The width on disk of a field entry, checked against the type; throws for a type or width we cannot store.
int DiskWidth(const FieldInfo& f, const std::string& path)
{
    auto bad = [&](const char* text) -> int {
        throw XbaseError(code::kErrFieldType, text + f.name + " (" + std::string(1, f.type) + " " +
                                                  std::to_string(f.width) + "," + std::to_string(f.decimals) + ") " + path);
    };
    switch (f.type) {
    case 'C':
    case 'Z':
        if (f.width < 1 || f.width > 254) bad(kErrTextFieldWidth);
        return f.width;
    case 'N':
    case 'F':
        if (f.width < 1 || f.width > 20 || f.decimals < 0 || (f.decimals > 0 && f.decimals > f.width - 2))
            bad(kErrTextFieldWidth);
        return f.width;
    case 'D':
    case 'B':
    case 'T':
    case 'Y':
        return 8;
    case 'L':
        return 1;
    case 'M':
    case 'G':
    case 'X':
    case 'I':
        return 4;
    default:
        return bad(kErrTextFieldType);
    }
}

// The FPT beside a DBF: same name, extension .fpt in the case of the DBF's extension.
std::string MemoPathFor(const std::string& dbfPath) { return CompanionPath(dbfPath, "fpt"); }

// An existing memo file whatever the case of its name; empty when none.
std::string FindMemoFile(const std::string& dbfPath)
{
    std::string path = fs::Resolve(MemoPathFor(dbfPath));
    return fs::FileExists(path) ? path : std::string();
}

}  // namespace

std::string CompanionPath(const std::string& tablePath, std::string_view ext)
{
    std::filesystem::path p(tablePath);
    std::string old = p.extension().string();
    bool upper = !old.empty() && std::all_of(old.begin() + 1, old.end(), [](char c) { return !(c >= 'a' && c <= 'z'); });
    p.replace_extension("." + (upper ? enc::AsciiUpper(ext) : enc::AsciiLower(ext)));
    return p.string();
}

Table::Table(Engine& engine, std::string path, bool readOnly)
    : m_engine(engine), m_path(std::move(path)), m_readOnly(readOnly)
{
}

Table::~Table()
{
    try {
        Close();
    } catch (...) {
        // Closing in a destructor: the error was set as the engine's code by whoever raised it.
    }
}

std::unique_ptr<Table> Table::Create(Engine& engine, const std::string& path, const std::vector<FieldInfo>& fields,
                                     const std::vector<TagInfo>& tags)
{
    try {
        if (fields.empty()) throw XbaseError(code::kErrFieldName, kErrTextFieldName + path);
        std::vector<std::string> names;
        int nullable = 0;
        bool hasMemo = false;
        int recordLength = 1;
        for (const FieldInfo& f : fields) {
            std::string upper = enc::AsciiUpper(f.name);
            if (!ValidFieldName(f.name) || std::find(names.begin(), names.end(), upper) != names.end())
                throw XbaseError(code::kErrFieldName, kErrTextFieldName + f.name + " " + path);
            names.push_back(upper);
            recordLength += DiskWidth(f, path);
            nullable += f.nullable ? 1 : 0;
            hasMemo = hasMemo || f.type == 'M' || f.type == 'G' || f.type == 'X';
        }
        int nullBytes = (nullable + 7) / 8;
        recordLength += nullBytes;
        int descriptors = static_cast<int>(fields.size()) + (nullBytes ? 1 : 0);
        int headerLength = 32 + 32 * descriptors + 1 + kBacklinkSize;
        if (recordLength > 65500) throw XbaseError(code::kErrFieldType, kErrTextFieldWidth + path);

        std::vector<unsigned char> header(static_cast<std::size_t>(headerLength) + 1, 0);
        header[0] = kVersionVfp;
        std::time_t now = std::time(nullptr);
        std::tm tm {};
        localtime_r(&now, &tm);
        header[1] = static_cast<unsigned char>(tm.tm_year % 100);
        header[2] = static_cast<unsigned char>(tm.tm_mon + 1);
        header[3] = static_cast<unsigned char>(tm.tm_mday);
        header[8] = static_cast<unsigned char>(headerLength);
        header[9] = static_cast<unsigned char>(headerLength >> 8);
        header[10] = static_cast<unsigned char>(recordLength);
        header[11] = static_cast<unsigned char>(recordLength >> 8);
        header[28] = hasMemo ? kFlagHasMemo : 0;
        header[29] = kCodePageGbk;
        int offset = 1;
        unsigned char* d = header.data() + 32;
        auto putDescriptor = [&](const std::string& name, char type, int width, int decimals, unsigned char flags) {
            std::memcpy(d, name.data(), name.size());
            d[11] = static_cast<unsigned char>(type);
            PutLe32(d + 12, static_cast<std::uint32_t>(offset));
            d[16] = static_cast<unsigned char>(width);
            d[17] = static_cast<unsigned char>(decimals);
            d[18] = flags;
            offset += width;
            d += 32;
        };
        for (std::size_t i = 0; i < fields.size(); ++i) {
            const FieldInfo& f = fields[i];
            char type = f.type;
            unsigned char flags = f.nullable ? kFieldNullable : 0;
            if (type == 'X') type = 'M', flags |= kFieldBinary;
            if (type == 'Z') type = 'C', flags |= kFieldBinary;
            int decimals = f.type == 'Y' ? 4 : (f.type == 'N' || f.type == 'F' || f.type == 'B') ? f.decimals : 0;
            putDescriptor(names[i], type, DiskWidth(f, path), decimals, flags);
        }
        if (nullBytes) putDescriptor("_NullFlags", '0', nullBytes, 0, kFieldSystem | kFieldBinary);
        *d = 0x0D;
        header[static_cast<std::size_t>(headerLength)] = 0x1A;

        {
            PosixFile file(path, PosixFile::Mode::Create);
            file.WriteAt(0, header.data(), header.size());
        }
        if (hasMemo) {
            MemoFile memo;
            memo.Create(MemoPathFor(path));
        }
        std::unique_ptr<Table> table = Open(engine, path, false);
        if (engine.onCreated) engine.onCreated(*table, tags);
        return table;
    } catch (const XbaseError& e) {
        engine.SetErrorCode(e.Code() == code::kErrOpen ? code::kErrCreate : e.Code());
        throw;
    }
}

std::unique_ptr<Table> Table::Open(Engine& engine, const std::string& path, bool readOnly)
{
    try {
        std::unique_ptr<Table> table(new Table(engine, path, readOnly));
        table->m_file = PosixFile(path, readOnly ? PosixFile::Mode::ReadOnly : PosixFile::Mode::ReadWrite);
        table->ReadHeader();
        table->OpenMemo();
        table->Top();
        if (engine.autoOpen && engine.onOpened) engine.onOpened(*table);
        return table;
    } catch (const XbaseError& e) {
        engine.SetErrorCode(e.Code());
        throw;
    }
}

void Table::ReadHeader()
{
    m_fileSize = m_file.Size();
    unsigned char head[32];
    if (m_file.ReadSome(0, head, sizeof head) != sizeof head) Damaged(m_path, "short header");
    m_headerLength = head[8] | (head[9] << 8);
    m_recordLength = head[10] | (head[11] << 8);
    m_recCount = GetLe32(head + 4);
    if (m_headerLength < 32 + 32 + 1 || m_recordLength < 2) Damaged(m_path, "header or record length");
    if (std::uint64_t(m_headerLength) > m_fileSize) Damaged(m_path, "short header");

    std::vector<unsigned char> desc(static_cast<std::size_t>(m_headerLength) - 32);
    m_file.ReadAt(32, desc.data(), desc.size());
    int offset = 1;
    int nullBits = 0;
    int nullFlagsLength = 0;
    for (std::size_t pos = 0; pos + 32 <= desc.size() && desc[pos] != 0x0D; pos += 32) {
        const unsigned char* d = desc.data() + pos;
        std::string name(reinterpret_cast<const char*>(d), strnlen(reinterpret_cast<const char*>(d), 11));
        char type = static_cast<char>(d[11]);
        int length = d[16];
        int decimals = d[17];
        unsigned char flags = d[18];
        if (length == 0) Damaged(m_path, "field " + name + " has no width");
        if (type == '0') {
            m_nullFlagsOffset = offset;
            m_nullFlagsLength = length;
            nullFlagsLength = length;
            offset += length;
            continue;
        }
        bool binary = (flags & kFieldBinary) != 0;
        char callerType = type;
        if (type == 'M' && binary) callerType = 'X';
        if (type == 'C' && binary) callerType = 'Z';
        if (type == 'P') callerType = 'G';
        auto field = std::make_unique<Field>(*this, enc::AsciiUpper(name), callerType, offset, length, decimals, binary);
        field->m_diskType = type;
        field->m_index = static_cast<int>(m_fields.size());
        // Null bits go in field order; variable-length fields take a length bit before their null bit.
        if (type == 'V' || type == 'Q') ++nullBits;
        if (flags & kFieldNullable) field->m_nullBit = nullBits++;
        if (field->IsMemo() && length != 4 && length != 10) Damaged(m_path, "memo field " + name);
        offset += length;
        m_fields.push_back(std::move(field));
    }
    if (m_fields.empty()) Damaged(m_path, "no fields");
    if (offset > m_recordLength) Damaged(m_path, "fields longer than the record");
    if (nullBits > nullFlagsLength * 8) Damaged(m_path, "null flags");
    // A short last record is tolerated (some writers cut it); more than that is damage.
    if (m_recCount > 0 && std::uint64_t(m_headerLength) + std::uint64_t(m_recCount - 1) * m_recordLength + 1 > m_fileSize)
        throw XbaseError(code::kErrRead, kErrTextTruncated + m_path);
    m_record.assign(static_cast<std::size_t>(m_recordLength), ' ');
}

void Table::OpenMemo()
{
    bool hasMemo = std::any_of(m_fields.begin(), m_fields.end(), [](const auto& f) { return f->IsMemo(); });
    if (!hasMemo) return;
    std::string memoPath = FindMemoFile(m_path);
    if (memoPath.empty()) throw XbaseError(code::kErrMemo, kErrTextMemoMissing + MemoPathFor(m_path));
    m_memo = std::make_unique<MemoFile>();
    m_memo->Open(memoPath, m_readOnly);
}

void Table::Close()
{
    if (!m_file.IsOpen()) return;
    if (!m_appending && !m_readOnly) Flush();
    if (m_hooks) m_hooks->BeforeClose(*this);
    m_order = nullptr;
    m_hooks.reset();
    m_memo.reset();
    m_file.Close();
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
    for (const auto& f : m_fields) {
        const std::string& fn = f->Name();
        if (fn.size() == n.size() &&
            std::equal(fn.begin(), fn.end(), n.begin(), [](char a, char b) {
                return a == ((b >= 'a' && b <= 'z') ? static_cast<char>(b - 32) : b);
            }))
            return f.get();
    }
    return nullptr;
}

std::int64_t Table::ReadCountFromDisk()
{
    unsigned char b[4];
    m_file.ReadAt(4, b, 4);
    std::int64_t count = GetLe32(b);
    m_fileSize = m_file.Size();
    if (count > 0 && std::uint64_t(m_headerLength) + std::uint64_t(count - 1) * m_recordLength + 1 > m_fileSize)
        throw XbaseError(code::kErrRead, kErrTextTruncated + m_path);
    if (count < m_recCount) InvalidateWindow();
    m_recCount = count;
    return count;
}

std::int64_t Table::RecCount()
{
    return ReadCountFromDisk();
}

void Table::Load(std::int64_t recNo)
{
    char* dst = m_record.data();
    std::size_t len = static_cast<std::size_t>(m_recordLength);
    if (recNo >= m_windowFirst && recNo < m_windowFirst + m_windowCount) {
        std::memcpy(dst, m_window.data() + std::size_t(recNo - m_windowFirst) * len, len);
    } else {
        std::size_t got = m_file.ReadSome(std::uint64_t(m_headerLength) + std::uint64_t(recNo - 1) * len, dst, len);
        std::memset(dst + got, ' ', len - got);
    }
    m_recNo = recNo;
    m_eof = m_bof = false;
    m_changed = false;
    m_pendingMemo.clear();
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
            if (f->m_nullBit >= 0) m_record[std::size_t(m_nullFlagsOffset + f->m_nullBit / 8)] |= char(1 << (f->m_nullBit % 8));
    }
    m_pendingMemo.clear();
}

int Table::GoTo(std::int64_t recNo)
{
    if (m_appending) AppendCancel();
    if (int rc = Flush()) return rc;
    if (recNo < 1 || (recNo > m_recCount && recNo > ReadCountFromDisk())) {
        SetEof();
        return code::kEntry;
    }
    Load(recNo);
    return code::kSuccess;
}

int Table::Go(std::int64_t recNo)
{
    // A direct move reads the disk, never the read-ahead.
    InvalidateWindow();
    m_windowWant = 4;
    return GoTo(recNo);
}

void Table::GoEof()
{
    if (m_appending) AppendCancel();
    Flush();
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
    if (int rc = Flush()) return rc;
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
    if (int rc = Flush()) return rc;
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
    if (!(next >= m_windowFirst && next < m_windowFirst + m_windowCount)) {
        std::size_t len = static_cast<std::size_t>(m_recordLength);
        std::int64_t want = std::min<std::int64_t>(m_windowWant, m_recCount - next + 1);
        m_window.resize(std::size_t(want) * len);
        std::size_t got = m_file.ReadSome(std::uint64_t(m_headerLength) + std::uint64_t(next - 1) * len, m_window.data(),
                                        m_window.size());
        m_windowFirst = next;
        m_windowCount = std::int64_t(got / len);  // a short last record is read alone by Load
        m_windowWant = std::min<std::int64_t>(m_windowWant * 4, std::max<std::size_t>(1, kWindowBytes / len));
    }
    return next;
}

int Table::Skip(std::int64_t n)
{
    if (m_appending) AppendCancel();
    if (int rc = Flush()) return rc;
    if (n == 0) {
        if (!m_eof) {
            InvalidateWindow();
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
    InvalidateWindow();
    Load(m_recNo);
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
    if (!m_appending) BeginChange();
    return code::kSuccess;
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
        std::int64_t old = f.MemoBlock(rec);
        std::int64_t block = 0;
        if (!bytes.empty())
            block = m_memo->Write(old, bytes, f.Type() == 'M' ? MemoFile::kTypeText : MemoFile::kTypeObject);
        f.SetMemoBlock(rec, block);
        m_pendingMemo.erase(m_pendingMemo.begin());
    }
}

void Table::TouchDate()
{
    if (m_dateTouched) return;
    std::time_t now = std::time(nullptr);
    std::tm tm {};
    localtime_r(&now, &tm);
    unsigned char date[3] = {static_cast<unsigned char>(tm.tm_year % 100), static_cast<unsigned char>(tm.tm_mon + 1),
                             static_cast<unsigned char>(tm.tm_mday)};
    m_file.WriteAt(1, date, 3);
    m_dateTouched = true;
}

int Table::Flush()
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
    m_file.WriteAt(std::uint64_t(m_headerLength) + std::uint64_t(m_recNo - 1) * len, m_record.data(), len);
    if (m_recNo >= m_windowFirst && m_recNo < m_windowFirst + m_windowCount)
        std::memcpy(m_window.data() + std::size_t(m_recNo - m_windowFirst) * len, m_record.data(), len);
    TouchDate();
    m_changed = false;
    if (m_hooks) m_hooks->AfterWrite(*this, m_recNo, m_old.data(), m_record.data());
    return code::kSuccess;
}

int Table::AppendStart(bool keepMemo)
{
    if (m_readOnly) throw XbaseError(code::kErrWrite, kErrTextReadOnly + m_path);
    if (m_appending) AppendCancel();
    if (int rc = Flush()) return rc;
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
        std::vector<char> out(len + 1);
        std::memcpy(out.data(), m_record.data(), len);
        out[len] = 0x1A;
        m_file.WriteAt(std::uint64_t(m_headerLength) + std::uint64_t(recNo - 1) * len, out.data(), out.size());
        unsigned char count[4];
        PutLe32(count, static_cast<std::uint32_t>(recNo));
        m_file.WriteAt(4, count, 4);
        TouchDate();
    } catch (...) {
        if (m_hooks) m_hooks->AppendAborted(*this);
        throw;
    }
    m_recCount = recNo;
    m_fileSize = std::max<std::uint64_t>(m_fileSize, std::uint64_t(m_headerLength) + std::uint64_t(recNo) * m_recordLength + 1);
    m_appending = false;
    m_changed = false;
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
    unsigned char b[4];
    PutLe32(b, static_cast<std::uint32_t>(count));
    m_file.WriteAt(4, b, 4);
    InvalidateWindow();
    m_recCount = count;
    m_fileSize = m_file.Size();
    if (m_recNo > count) SetEof();
}

}  // namespace qs::xbase
