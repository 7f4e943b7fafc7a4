/*
 * Reads a field's value from a record buffer, which is the table's current record or, in the *At
 * forms, a given one, and sets null bits in that buffer. A field finds its bytes by m_offset and
 * m_length. m_diskType, the header letter, chooses the decoding: little-endian binary for B, I, Y
 * and T, text for the other types. Nullable fields share a bit area at the table's
 * m_nullFlagsOffset. Memo contents come first from the table's pending memo for m_index, then from
 * the memo file by block number.
 */
#include "platform/xbase/Field.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/encoding/Gbk.h"
#include "platform/xbase/Bytes.h"
#include "platform/xbase/Julian.h"
#include "platform/xbase/MemoFile.h"
#include "platform/xbase/NumberText.h"
#include "platform/xbase/Table.h"

namespace qs::xbase {

char* Field::Buffer() const { return m_table.m_record.data() + m_offset; }

std::string_view Field::Raw() const { return RawAt(m_table.m_record.data()); }

// Bits are counted low bit first from m_nullFlagsOffset; bit 10, for example, is bit 2 of the
// second flag byte.
bool Field::IsNullAt(const char* record) const
{
    if (m_nullBit < 0 || m_table.m_nullFlagsOffset < 0) return false;
    return (static_cast<unsigned char>(record[m_table.m_nullFlagsOffset + m_nullBit / 8]) >> (m_nullBit % 8)) &
           1;
}

bool Field::IsNull() const { return IsNullAt(m_table.m_record.data()); }

void Field::SetNull(bool null)
{
    // For a field with no null bit this returns without writing anything.
    if (m_nullBit < 0 || m_table.m_nullFlagsOffset < 0) return;
    char& b = m_table.m_record[std::size_t(m_table.m_nullFlagsOffset + m_nullBit / 8)];
    if (null)
        b = static_cast<char>(b | (1 << (m_nullBit % 8)));
    else
        b = static_cast<char>(b & ~(1 << (m_nullBit % 8)));
}

void Field::FillBlank(char* p) const
{
    switch (m_diskType) {
    case 'B':
    case 'I':
    case 'T':
    // Binary forms are zero-filled so they read back as 0.
    case 'Y': std::memset(p, 0, std::size_t(m_length)); break;
    case 'M':
    case 'G':
    case 'P':
        // FoxPro 2.x ten-digit pointers are blank when empty; the four-byte form is zero.
        std::memset(p, m_length == 4 ? 0 : ' ', std::size_t(m_length));
        break;
    default: std::memset(p, ' ', std::size_t(m_length));
    }
}

// The four-byte form is an unsigned little-endian number. The text form collects only digits, so "
// 1234" gives 1234 and all blanks give 0, meaning no memo.
std::int64_t Field::MemoBlock(const char* record) const
{
    const char* p = record + m_offset;
    if (m_length == 4) return GetLe<std::uint32_t>(p);
    std::int64_t v = 0;
    for (int i = 0; i < m_length; ++i)
        if (p[i] >= '0' && p[i] <= '9') v = v * 10 + (p[i] - '0');
    return v;
}

void Field::SetMemoBlock(char* record, std::int64_t block) const
{
    char* p = record + m_offset;
    if (m_length == 4) {
        PutLe(p, static_cast<std::uint32_t>(block));
        return;
    }
    // Block 0 is written as blanks, matching the empty form that MemoBlock reads back as 0.
    if (block == 0) {
        std::memset(p, ' ', std::size_t(m_length));
        return;
    }
    std::string s = std::to_string(block);
    std::memset(p, ' ', std::size_t(m_length));
    // The number is right-aligned, e.g. 1234 in width 10 is six blanks followed by "1234".
    std::memcpy(p + m_length - static_cast<int>(s.size()), s.data(), s.size());
}

std::string Field::MemoBytes() const
{
    if (!IsMemo()) return {};
    // A pending value takes precedence over the stored block, so an assigned memo reads back
    // before it is written. After that a null flag or block 0 reads as empty.
    if (const std::string* pending = m_table.PendingMemo(m_index)) return *pending;
    if (IsNull()) return {};
    std::int64_t block = MemoBlock(m_table.m_record.data());
    if (block == 0) return {};
    return m_table.m_memo->Read(block);
}

std::string Field::MemoStr() const
{
    std::string bytes = MemoBytes();
    // Only M is converted from GBK. ASCII bytes are returned as they are because they are the same
    // in both encodings.
    if (m_type != 'M' || enc::IsAscii(bytes)) return bytes;
    return enc::GbkToUtf8(bytes);
}

std::int64_t Field::MemoLen() const
{
    if (!IsMemo()) return m_length;
    if (const std::string* pending = m_table.PendingMemo(m_index))
        return static_cast<std::int64_t>(pending->size());
    if (IsNull()) return 0;
    std::int64_t block = MemoBlock(m_table.m_record.data());
    return block == 0 ? 0 : m_table.m_memo->Length(block);
}

double Field::DoubleAt(const char* record) const
{
    const char* p = record + m_offset;
    switch (m_diskType) {
    case 'B': return GetLe<double>(p);
    case 'I': return GetLe<std::int32_t>(p);
    // Y is an int64 scaled by 10000, e.g. 123450000 reads as 12345.0.
    case 'Y': return static_cast<double>(GetLe<std::int64_t>(p)) / 10000.0;
    case 'M':
    case 'G':
    case 'P':
    case 'L':
    case 'T': return 0;
    // Text forms such as N, F and D are read by LeadingNumber from the raw bytes.
    default: return LeadingNumber(RawAt(record));
    }
}

double Field::Double() const { return DoubleAt(m_table.m_record.data()); }

std::int64_t Field::Long() const
{
    const char* p = Buffer();
    switch (m_diskType) {
    case 'I': return GetLe<std::int32_t>(p);
    // The integer division truncates toward zero, e.g. -15000 gives -1.
    case 'Y': return GetLe<std::int64_t>(p) / 10000;
    default: {
        double v = Double();
        // The negated comparison also catches NaN, so NaN and values beyond the int64 range give
        // 0.
        if (!(std::fabs(v) < 9.2e18)) return 0;
        return static_cast<std::int64_t>(v);
    }
    }
}

bool Field::True() const
{
    if (m_diskType != 'L') return false;
    char c = Buffer()[0];
    // Only T, t, Y and y count as true; blanks and any other byte read as false.
    return c == 'T' || c == 't' || c == 'Y' || c == 'y';
}

std::string Field::DateTime() const
{
    const char* p = Buffer();
    if (m_diskType == 'T') {
        // A T field holds the Julian day and then the milliseconds since midnight, e.g. 45296000
        // ms is 12:34:56.
        std::int32_t jd = GetLe<std::int32_t>(p);
        std::int32_t ms = GetLe<std::int32_t>(p + 4);
        if (jd <= 0) return std::string(16, ' ');
        CivilDate d = CivilFromJulian(jd);
        char buf[32];
        int secs = ms / 1000;
        std::snprintf(buf, sizeof buf, "%04d%02d%02d%02d:%02d:%02d", d.year % 10000, d.month, d.day,
                      secs / 3600 % 100, secs / 60 % 60, secs % 60);
        return buf;
    }
    if (m_diskType == 'D') {
        std::string_view d = Raw();
        if (TrimBlanks(d).empty()) return std::string(16, ' ');
        // A D field holds YYYYMMDD text, and midnight is appended.
        return std::string(d) + "00:00:00";
    }
    return {};
}

std::string Field::Str() const
{
    std::string_view raw = Raw();
    switch (m_diskType) {
    case 'C':
        if (m_binary || enc::IsAscii(raw)) return std::string(raw);
        return enc::GbkToUtf8(raw);
    case 'M':
    case 'G':
    case 'P': return MemoStr();
    case 'B': return FormatGeneral(Double());
    case 'I': return std::to_string(Long());
    case 'Y': {
        std::int64_t v = GetLe<std::int64_t>(Buffer());
        // The magnitude is taken in unsigned arithmetic so the most negative value can be negated.
        // -12345 prints as "-1.2345".
        std::uint64_t a = v < 0 ? std::uint64_t(0) - std::uint64_t(v) : std::uint64_t(v);
        char buf[32];
        std::snprintf(buf, sizeof buf, "%s%llu.%04llu", v < 0 ? "-" : "",
                      static_cast<unsigned long long>(a / 10000), static_cast<unsigned long long>(a % 10000));
        return buf;
    }
    case 'T': return DateTime();
    default:
        if (enc::IsAscii(raw)) return std::string(raw);
        return enc::GbkToUtf8(raw);
    }
}

}  // namespace qs::xbase
