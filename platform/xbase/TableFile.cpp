// Creating, opening and closing tables: the header, the field descriptors and the memo file.
#include "platform/xbase/Table.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>

#include "platform/encoding/Gbk.h"
#include "platform/fs/Path.h"
#include "platform/xbase/Bytes.h"
#include "platform/xbase/Field.h"
#include "platform/xbase/MemoFile.h"
#include "platform/xbase/Texts.h"

namespace qs::xbase {

namespace {

// Header byte values written by Create: the version at offset 0, the has-memo flag at 28 and the
// code page at 29. The three field flags go in byte 18 of each 32-byte descriptor, and ReadHeader
// reads the nullable and binary flags back from there.
constexpr unsigned char kVersionVfp = 0x30;
constexpr unsigned char kCodePageGbk = 0x7A;
constexpr unsigned char kFlagHasMemo = 0x02;
constexpr unsigned char kFieldSystem = 0x01;
constexpr unsigned char kFieldNullable = 0x02;
constexpr unsigned char kFieldBinary = 0x04;
// Bytes reserved after the 0x0D descriptor terminator; Create counts them in the header length.
constexpr int kBacklinkSize = 263;

// Reports a malformed table as a data error naming the path and what was wrong; it never returns,
// so callers need no value after it.
[[noreturn]] void Damaged(const std::string& path, const std::string& detail)
{
    throw XbaseError(code::kErrData, kErrTextNotTable + path + " (" + detail + ")");
}

// Names are ASCII only, 1 to 10 characters, starting with a letter or underscore and then letters,
// digits or underscores: "AMOUNT_1" passes, "2ND" and "ELEVENCHARS" fail.
bool ValidFieldName(std::string_view name)
{
    if (name.empty() || name.size() > 10) return false;
    if (!((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z') || name[0] == '_'))
        return false;
    for (char c : name)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'))
            return false;
    return true;
}

// The width on disk of a field entry, checked against the type; throws for a type or width we cannot store.
int DiskWidth(const FieldInfo& f, const std::string& path)
{
    auto bad = [&](const char* text) -> int {
        throw XbaseError(code::kErrFieldType, text + f.name + " (" + std::string(1, f.type) + " " +
                                                  std::to_string(f.width) + "," + std::to_string(f.decimals) +
                                                  ") " + path);
    };
    switch (f.type) {
    case 'C':
    case 'Z':
        // Character types allow 1 to 254 bytes.
        if (f.width < 1 || f.width > 254) bad(kErrTextFieldWidth);
        return f.width;
    case 'N':
    case 'F':
        // Decimals, when present, must leave at least two places, so width 5 allows up to 3
        // decimals and width 2 allows none.
        if (f.width < 1 || f.width > 20 || f.decimals < 0 || (f.decimals > 0 && f.decimals > f.width - 2))
            bad(kErrTextFieldWidth);
        return f.width;
    case 'D':
    case 'B':
    case 'T':
    // These types ignore the caller's width and always take 8 bytes; memo-like types and 'I' below
    // take 4.
    case 'Y': return 8;
    case 'L': return 1;
    case 'M':
    case 'G':
    case 'X':
    case 'I': return 4;
    // bad always throws, so this return never yields a value.
    default: return bad(kErrTextFieldType);
    }
}

// The width a field type needs on disk (0 for types of any width).
int FixedWidth(char diskType)
{
    switch (diskType) {
    case 'B':
    case 'T':
    case 'Y':
    case 'D': return 8;
    case 'I': return 4;
    default: return 0;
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

// A process-wide counter, atomic so that tables constructed on different threads still get
// distinct serials; the first is 1.
std::uint64_t NextSerial()
{
    static std::atomic<std::uint64_t> serial{0};
    return ++serial;
}

void RenameOrThrow(const std::string& from, const std::string& to)
{
    // A failed rename is reported as a create error naming the destination.
    if (std::rename(from.c_str(), to.c_str()) != 0) throw XbaseError(code::kErrCreate, kErrTextCreate + to);
}

}  // namespace

// The new extension is upper case only when the old one has no lower-case letter after its dot:
// "DATA.DBF" gives "DATA.FPT", "data.Dbf" gives "data.fpt", and a name with no extension gets
// lower case.
std::string CompanionPath(const std::string& tablePath, std::string_view ext)
{
    std::filesystem::path p(tablePath);
    std::string old = p.extension().string();
    bool upper = !old.empty() &&
                 std::all_of(old.begin() + 1, old.end(), [](char c) { return !(c >= 'a' && c <= 'z'); });
    std::string newExt = ".";
    newExt += upper ? enc::AsciiUpper(ext) : enc::AsciiLower(ext);
    p.replace_extension(newExt);
    return p.string();
}

// Inserts the stage between the stem and the extension in the same directory: "/d/x.dbf" with
// "new" gives "/d/x.new.dbf", whose companion from CompanionPath is "/d/x.new.fpt".
std::string StagedTablePath(const std::string& tablePath, std::string_view stage)
{
    std::filesystem::path p(tablePath);
    std::filesystem::path name = p.stem();
    name += ".";
    name += stage;
    name += p.extension();
    return (p.parent_path() / name).string();
}

// Only records the path and mode; OpenFile opens the file and reads the header afterwards.
Table::Table(Engine& engine, std::string path, bool readOnly)
    : m_engine(engine), m_serial(NextSerial()), m_path(std::move(path)), m_readOnly(readOnly)
{
}

Table::~Table()
{
    // A destructor must not throw, so any error from Close stops here.
    try {
        Close();
    } catch (...) {
        // Closing in a destructor: the error was set as the engine's code by whoever raised it.
    }
}

std::unique_ptr<Table> Table::Create(Engine& engine, const std::string& path,
                                     const std::vector<FieldInfo>& fields, const std::vector<TagInfo>& tags)
{
    try {
        if (fields.empty()) throw XbaseError(code::kErrFieldName, kErrTextFieldName + path);
        std::vector<std::string> names;
        int nullable = 0;
        bool hasMemo = false;
        // Byte 0 of every record is the deletion flag, so widths start counting at 1; descriptor
        // offsets below start at 1 for the same reason.
        int recordLength = 1;
        for (const FieldInfo& f : fields) {
            std::string upper = enc::AsciiUpper(f.name);
            // Duplicates are found on the upper-cased form, so "Amount" and "AMOUNT" collide; the
            // upper-cased name is also the one written to disk.
            if (!ValidFieldName(f.name) || std::find(names.begin(), names.end(), upper) != names.end())
                throw XbaseError(code::kErrFieldName, kErrTextFieldName + f.name + " " + path);
            names.push_back(upper);
            recordLength += DiskWidth(f, path);
            nullable += f.nullable ? 1 : 0;
            hasMemo = hasMemo || f.type == 'M' || f.type == 'G' || f.type == 'X';
        }
        // One bit per nullable field, rounded up: 9 nullable fields take 2 bytes.
        int nullBytes = (nullable + 7) / 8;
        recordLength += nullBytes;
        int descriptors = static_cast<int>(fields.size()) + (nullBytes ? 1 : 0);
        // Example: 3 fields, one nullable, give 4 descriptors and 32 + 128 + 1 + 263 = 424 bytes.
        int headerLength = 32 + 32 * descriptors + 1 + kBacklinkSize;
        if (recordLength > 65500) throw XbaseError(code::kErrFieldType, kErrTextFieldWidth + path);

        // One byte more than the header holds the 0x1A end marker where the first record would
        // start, since a new table has no records.
        std::vector<unsigned char> header(static_cast<std::size_t>(headerLength) + 1, 0);
        header[0] = kVersionVfp;
        std::time_t now = std::time(nullptr);
        std::tm tm{};
        localtime_r(&now, &tm);
        // Only two digits of the year fit: 2024 has tm_year 124 and is stored as 24.
        header[1] = static_cast<unsigned char>(tm.tm_year % 100);
        header[2] = static_cast<unsigned char>(tm.tm_mon + 1);
        header[3] = static_cast<unsigned char>(tm.tm_mday);
        // Lengths are stored little-endian in 16 bits; the record count at offset 4 stays zero.
        header[8] = static_cast<unsigned char>(headerLength);
        header[9] = static_cast<unsigned char>(headerLength >> 8);
        header[10] = static_cast<unsigned char>(recordLength);
        header[11] = static_cast<unsigned char>(recordLength >> 8);
        header[28] = hasMemo ? kFlagHasMemo : 0;
        header[29] = kCodePageGbk;
        int offset = 1;
        unsigned char* d = header.data() + 32;
        // Each call fills the next 32-byte descriptor and advances offset by the width, so a
        // field's offset is 1 plus the widths before it. Names of at most 10 bytes leave a zero
        // from the cleared buffer at byte 10.
        auto putDescriptor = [&](const std::string& name, char type, int width, int decimals,
                                 unsigned char flags) {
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
            // X and Z are stored as M and C with the binary flag; ReadHeader maps them back.
            if (type == 'X') type = 'M', flags |= kFieldBinary;
            if (type == 'Z') type = 'C', flags |= kFieldBinary;
            // Currency always carries 4 decimals; only N, F and B keep the caller's decimals.
            int decimals = f.type == 'Y'                                       ? 4
                           : (f.type == 'N' || f.type == 'F' || f.type == 'B') ? f.decimals
                                                                               : 0;
            putDescriptor(names[i], type, DiskWidth(f, path), decimals, flags);
        }
        // Written after every field, so the null-flag bytes sit at the end of the record, hidden
        // under type '0'.
        if (nullBytes) putDescriptor("_NullFlags", '0', nullBytes, 0, kFieldSystem | kFieldBinary);
        *d = 0x0D;
        header[static_cast<std::size_t>(headerLength)] = 0x1A;

        // The files are made under a temporary name and take the table's name once complete, the table
        // last: a table that exists always has its memo file and its index.
        const std::string temp = StagedTablePath(path, "new");
        {
            // The block closes the header file before OpenFile reopens it under the same name.
            PosixFile file(temp, PosixFile::Mode::Create);
            file.WriteAt(0, header.data(), header.size());
        }
        if (hasMemo) {
            MemoFile memo;
            // The memo file is named after the staged table, so it is renamed along with the
            // table.
            memo.Create(MemoPathFor(temp));
        }
        try {
            // The staged table is opened and given to the engine's onCreated callback with the
            // tags, then closed so everything it wrote reaches disk before the renames.
            std::unique_ptr<Table> table = OpenFile(engine, temp, false);
            if (engine.onCreated) engine.onCreated(*table, tags);
            table->Close();
        } catch (...) {
            // A table that could not be made leaves nothing behind, and an old one of the name as it was.
            for (const char* ext : {"fpt", "cdx"}) std::remove(CompanionPath(temp, ext).c_str());
            std::remove(temp.c_str());
            throw;
        }
        std::remove(path.c_str());
        for (const char* ext : {"fpt", "cdx"}) {
            const std::string target = CompanionPath(path, ext);
            // Finds an existing companion under any case of its name, since the target's case may
            // differ from the file on disk.
            const std::string old = fs::Resolve(target);
            if (fs::FileExists(old)) std::remove(old.c_str());
            const std::string made = CompanionPath(temp, ext);
            if (fs::FileExists(made)) RenameOrThrow(made, target);
        }
        RenameOrThrow(temp, path);
        // Reopened under the final name because the earlier handle pointed at the staged path.
        std::unique_ptr<Table> table = OpenFile(engine, path, false);
        // The index layer (when the engine has one) joins the new table as it joins any opened table.
        if (engine.onOpened) engine.onOpened(*table);
        return table;
    } catch (const XbaseError& e) {
        // An open failure here is a step of creating, so it is reported as a create error.
        engine.SetErrorCode(e.Code() == code::kErrOpen ? code::kErrCreate : e.Code());
        throw;
    }
}

std::unique_ptr<Table> Table::OpenFile(Engine& engine, const std::string& path, bool readOnly)
{
    // A pack or rebuild cut off after its commit is completed first, so the header read below
    // comes from the finished file.
    FinishPack(path);
    FinishRebuild(path);
    std::unique_ptr<Table> table(new Table(engine, path, readOnly));
    table->m_file = PosixFile(path, readOnly ? PosixFile::Mode::ReadOnly : PosixFile::Mode::ReadWrite);
    table->ReadHeader();
    // The memo file is opened after the header because whether one is needed depends on the
    // fields.
    table->OpenMemo();
    table->Top();
    return table;
}

std::unique_ptr<Table> Table::Open(Engine& engine, const std::string& path, bool readOnly)
{
    try {
        std::unique_ptr<Table> table = OpenFile(engine, path, readOnly);
        // Unlike Create, the onOpened callback runs only when autoOpen is set.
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
    // The smallest valid header holds the fixed 32 bytes, one descriptor and the terminator, 65
    // bytes; a record needs the flag byte plus at least one data byte.
    if (m_headerLength < 32 + 32 + 1 || m_recordLength < 2) Damaged(m_path, "header or record length");
    if (std::uint64_t(m_headerLength) > m_fileSize) Damaged(m_path, "short header");

    // This span includes the backlink area; the loop stops at the 0x0D terminator or when fewer
    // than 32 bytes remain.
    std::vector<unsigned char> desc(static_cast<std::size_t>(m_headerLength) - 32);
    m_file.ReadAt(32, desc.data(), desc.size());
    int offset = 1;
    int nullBits = 0;
    int nullFlagsLength = 0;
    for (std::size_t pos = 0; pos + 32 <= desc.size() && desc[pos] != 0x0D; pos += 32) {
        const unsigned char* d = desc.data() + pos;
        // A name runs up to 11 bytes, ending early at the first zero byte.
        std::string name(reinterpret_cast<const char*>(d), strnlen(reinterpret_cast<const char*>(d), 11));
        char type = static_cast<char>(d[11]);
        int length = d[16];
        int decimals = d[17];
        unsigned char flags = d[18];
        if (length == 0) Damaged(m_path, "field " + name + " has no width");
        // The null-flag descriptor only records where its bytes lie and takes up record space; it
        // becomes no Field.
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
        // Type 'P' is reported as 'G'.
        if (type == 'P') callerType = 'G';
        auto field = std::make_unique<Field>(*this, enc::AsciiUpper(name), callerType, offset, length,
                                             decimals, binary);
        field->m_diskType = type;
        field->m_index = static_cast<int>(m_fields.size());
        // Null bits go in field order; variable-length fields take a length bit before their null bit.
        if (type == 'V' || type == 'Q') ++nullBits;
        // Example: nullable A, then nullable V-type B, then nullable C give A bit 0, B length bit
        // 1 and null bit 2, and C bit 3.
        if (flags & kFieldNullable) field->m_nullBit = nullBits++;
        if (field->IsMemo() && length != 4 && length != 10) Damaged(m_path, "memo field " + name);
        // Binary numbers and dates are read and written at their full width.
        if (length < FixedWidth(type))
            Damaged(m_path, "field " + name + " of type " + std::string(1, type) + " is " +
                                std::to_string(length) + " bytes wide, it needs " +
                                std::to_string(FixedWidth(type)));
        offset += length;
        m_fieldIndex.emplace(field->Name(), field.get());
        m_fields.push_back(std::move(field));
    }
    if (m_fields.empty()) Damaged(m_path, "no fields");
    // offset is now the flag byte plus every width, which must fit in the declared record length.
    if (offset > m_recordLength) Damaged(m_path, "fields longer than the record");
    // Nine null bits with a single flag byte, for instance, is damage.
    if (nullBits > nullFlagsLength * 8) Damaged(m_path, "null flags");
    // A short last record is tolerated (some writers cut it); more than that is damage.
    if (m_recCount > 0 &&
        std::uint64_t(m_headerLength) + std::uint64_t(m_recCount - 1) * m_recordLength + 1 > m_fileSize)
        throw XbaseError(code::kErrRead, kErrTextTruncated + m_path);
    // The working record starts as all spaces, a blank undeleted record.
    m_record.assign(static_cast<std::size_t>(m_recordLength), ' ');
}

void Table::OpenMemo()
{
    bool hasMemo = std::any_of(m_fields.begin(), m_fields.end(), [](const auto& f) { return f->IsMemo(); });
    if (!hasMemo) return;
    std::string memoPath = FindMemoFile(m_path);
    // Any memo-type field makes the memo file mandatory; the error names the expected lower- or
    // upper-case path.
    if (memoPath.empty()) throw XbaseError(code::kErrMemo, kErrTextMemoMissing + MemoPathFor(m_path));
    m_memo = std::make_unique<MemoFile>();
    // The memo file takes its lock retry count and delay from the engine.
    m_memo->SetLockWait(m_engine.lockAttempts, m_engine.lockDelayMs);
    m_memo->Open(memoPath, m_readOnly);
}

void Table::Close()
{
    // Closing twice is a no-op, which the destructor relies on after an explicit Close.
    if (!m_file.IsOpen()) return;
    // Closing ends a bulk write: what it holds back goes to disk, records before the index.
    m_holdCommit = false;
    if (!m_appending && !m_readOnly) {
        // A nonzero code from Flush becomes the thrown error; the hooks and files are left open in
        // that case.
        if (int rc = Flush()) throw XbaseError(rc, kErrTextWriteRefused + m_path);
    }
    // Hooks run while the table file and memo are still open; the order, memo and file are
    // released after them.
    if (m_hooks) m_hooks->BeforeClose(*this);
    m_order = nullptr;
    m_hooks.reset();
    m_memo.reset();
    m_file.Close();
}

}  // namespace qs::xbase
