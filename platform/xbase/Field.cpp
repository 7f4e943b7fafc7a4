#include "platform/xbase/Field.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "platform/encoding/Gbk.h"
#include "platform/xbase/Bytes.h"
#include "platform/xbase/Julian.h"
#include "platform/xbase/MemoFile.h"
#include "platform/xbase/NumberText.h"
#include "platform/xbase/Table.h"
#include "platform/xbase/Texts.h"

namespace qs::xbase {

char* Field::Buffer() const
{
    return m_table.m_record.data() + m_offset;
}

std::string_view Field::Raw() const
{
    return RawAt(m_table.m_record.data());
}

bool Field::IsNullAt(const char* record) const
{
    if (m_nullBit < 0 || m_table.m_nullFlagsOffset < 0) return false;
    return (static_cast<unsigned char>(record[m_table.m_nullFlagsOffset + m_nullBit / 8]) >> (m_nullBit % 8)) & 1;
}

bool Field::IsNull() const
{
    return IsNullAt(m_table.m_record.data());
}

void Field::SetNull(bool null)
{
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
    case 'Y':
        std::memset(p, 0, std::size_t(m_length));
        break;
    case 'M':
    case 'G':
    case 'P':
        // FoxPro 2.x ten-digit pointers are blank when empty; the four-byte form is zero.
        std::memset(p, m_length == 4 ? 0 : ' ', std::size_t(m_length));
        break;
    default:
        std::memset(p, ' ', std::size_t(m_length));
    }
}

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
    if (block == 0) {
        std::memset(p, ' ', std::size_t(m_length));
        return;
    }
    std::string s = std::to_string(block);
    std::memset(p, ' ', std::size_t(m_length));
    std::memcpy(p + m_length - static_cast<int>(s.size()), s.data(), s.size());
}

std::string Field::MemoBytes() const
{
    if (!IsMemo()) return {};
    if (const std::string* pending = m_table.PendingMemo(m_index)) return *pending;
    if (IsNull()) return {};
    std::int64_t block = MemoBlock(m_table.m_record.data());
    if (block == 0) return {};
    return m_table.m_memo->Read(block);
}

std::string Field::MemoStr() const
{
    std::string bytes = MemoBytes();
    if (m_type != 'M' || enc::IsAscii(bytes)) return bytes;
    return enc::GbkToUtf8(bytes);
}

std::int64_t Field::MemoLen() const
{
    if (!IsMemo()) return m_length;
    if (const std::string* pending = m_table.PendingMemo(m_index)) return static_cast<std::int64_t>(pending->size());
    if (IsNull()) return 0;
    std::int64_t block = MemoBlock(m_table.m_record.data());
    return block == 0 ? 0 : m_table.m_memo->Length(block);
}

double Field::DoubleAt(const char* record) const
{
    const char* p = record + m_offset;
    switch (m_diskType) {
    case 'B':
        return GetLe<double>(p);
    case 'I':
        return GetLe<std::int32_t>(p);
    case 'Y':
        return static_cast<double>(GetLe<std::int64_t>(p)) / 10000.0;
    case 'M':
    case 'G':
    case 'P':
    case 'L':
    case 'T':
        return 0;
    default:
        return LeadingNumber(RawAt(record));
    }
}

double Field::Double() const
{
    return DoubleAt(m_table.m_record.data());
}

std::int64_t Field::Long() const
{
    const char* p = Buffer();
    switch (m_diskType) {
    case 'I':
        return GetLe<std::int32_t>(p);
    case 'Y':
        return GetLe<std::int64_t>(p) / 10000;
    default: {
        double v = Double();
        if (!(std::fabs(v) < 9.2e18)) return 0;
        return static_cast<std::int64_t>(v);
    }
    }
}

bool Field::True() const
{
    if (m_diskType != 'L') return false;
    char c = Buffer()[0];
    return c == 'T' || c == 't' || c == 'Y' || c == 'y';
}

std::string Field::DateTime() const
{
    const char* p = Buffer();
    if (m_diskType == 'T') {
        std::int32_t jd = GetLe<std::int32_t>(p);
        std::int32_t ms = GetLe<std::int32_t>(p + 4);
        if (jd <= 0) return std::string(16, ' ');
        CivilDate d = CivilFromJulian(jd);
        char buf[32];
        int secs = ms / 1000;
        std::snprintf(buf, sizeof buf, "%04d%02d%02d%02d:%02d:%02d", d.year % 10000, d.month, d.day, secs / 3600 % 100,
                      secs / 60 % 60, secs % 60);
        return buf;
    }
    if (m_diskType == 'D') {
        std::string_view d = Raw();
        if (TrimBlanks(d).empty()) return std::string(16, ' ');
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
    case 'P':
        return MemoStr();
    case 'B':
        return FormatGeneral(Double());
    case 'I':
        return std::to_string(Long());
    case 'Y': {
        std::int64_t v = GetLe<std::int64_t>(Buffer());
        std::uint64_t a = v < 0 ? std::uint64_t(0) - std::uint64_t(v) : std::uint64_t(v);
        char buf[32];
        std::snprintf(buf, sizeof buf, "%s%llu.%04llu", v < 0 ? "-" : "", static_cast<unsigned long long>(a / 10000),
                      static_cast<unsigned long long>(a % 10000));
        return buf;
    }
    case 'T':
        return DateTime();
    default:
        if (enc::IsAscii(raw)) return std::string(raw);
        return enc::GbkToUtf8(raw);
    }
}

int Field::Prepare()
{
    return m_table.CheckFieldChange();
}

std::string Field::NumberText(double value) const
{
    if (!std::isfinite(value))
        throw XbaseError(code::kErrLen, kErrTextTooWide + m_name + " (" + FormatGeneral(value) + ")");
    std::string s = FixedText(value, m_decimals);
    if (static_cast<int>(s.size()) > m_length)
        throw XbaseError(code::kErrLen, kErrTextTooWide + m_name + " (N " + std::to_string(m_length) + "," +
                                            std::to_string(m_decimals) + ": " + s + ")");
    return std::string(std::size_t(m_length) - s.size(), ' ') + s;
}

int Field::StoreDateTime(std::int64_t julian, std::int64_t ms)
{
    char* p = Buffer();
    if (m_diskType == 'T') {
        PutLe(p, static_cast<std::int32_t>(julian));
        PutLe(p + 4, static_cast<std::int32_t>(ms));
    } else if (m_diskType == 'D') {
        if (julian <= 0) {
            std::memset(p, ' ', 8);
        } else {
            CivilDate d = CivilFromJulian(julian);
            char buf[16];
            std::snprintf(buf, sizeof buf, "%04d%02d%02d", d.year % 10000, d.month, d.day);
            std::memcpy(p, buf, 8);
        }
    } else {
        throw XbaseError(code::kErrFieldType, kErrTextNotDate + m_name);
    }
    SetNull(false);
    return code::kSuccess;
}

int Field::AssignDateTime(std::string_view text)
{
    std::string_view t = TrimBlanks(text);
    std::int64_t jd = 0;
    std::int64_t ms = 0;
    if (!t.empty()) {
        int y = DigitsAt(t, 0, 4), m = DigitsAt(t, 4, 2), d = DigitsAt(t, 6, 2);
        int hh = 0, mi = 0, ss = 0;
        if (t.size() > 8) {
            hh = DigitsAt(t, 8, 2);
            mi = t.size() > 10 ? DigitsAt(t, 11, 2) : 0;
            ss = t.size() > 13 ? DigitsAt(t, 14, 2) : 0;
        }
        bool zero = y == 0 && m == 0 && d == 0;
        if (!zero && (!ValidDate(y, m, d) || hh < 0 || hh > 23 || mi < 0 || mi > 59 || ss < 0 || ss > 59))
            throw XbaseError(code::kErrFieldType, kErrTextNotDate + m_name + " (" + std::string(text) + ")");
        if (!zero) {
            jd = JulianDay(y, m, d);
            ms = (hh * 3600 + mi * 60 + ss) * 1000;
        }
    }
    if (m_diskType != 'T' && m_diskType != 'D') throw XbaseError(code::kErrFieldType, kErrTextNotDate + m_name);
    if (int rc = Prepare()) return rc;
    return StoreDateTime(jd, ms);
}

int Field::AssignDouble(double value)
{
    std::string text;
    switch (m_diskType) {
    case 'N':
    case 'F':
        text = NumberText(value);  // checked before the buffer changes
        break;
    case 'I':
        if (!(value >= -2147483648.0 && value <= 2147483647.0))
            throw XbaseError(code::kErrLen, kErrTextTooWide + m_name + " (" + FormatGeneral(value) + ")");
        break;
    case 'Y':
        if (!(std::fabs(value) < 9.2e14))
            throw XbaseError(code::kErrLen, kErrTextTooWide + m_name + " (" + FormatGeneral(value) + ")");
        break;
    case 'B':
        break;
    case 'M':
    case 'G':
    case 'P':
    case 'T':
        throw XbaseError(code::kErrFieldType, kErrTextNotNumber + m_name);
    default:
        return Assign(FormatGeneral(value));
    }
    if (int rc = Prepare()) return rc;
    char* p = Buffer();
    switch (m_diskType) {
    case 'N':
    case 'F':
        std::memcpy(p, text.data(), text.size());
        break;
    case 'I':
        PutLe(p, static_cast<std::int32_t>(std::llround(value)));
        break;
    case 'Y':
        PutLe(p, static_cast<std::int64_t>(std::llround(value * 10000.0)));
        break;
    default:
        PutLe(p, value);
    }
    SetNull(false);
    return code::kSuccess;
}

int Field::AssignLong(std::int64_t value)
{
    if (m_diskType == 'I' || m_diskType == 'Y') {
        if (m_diskType == 'I' && (value < std::numeric_limits<std::int32_t>::min() ||
                                  value > std::numeric_limits<std::int32_t>::max()))
            throw XbaseError(code::kErrLen, kErrTextTooWide + m_name + " (" + std::to_string(value) + ")");
        if (m_diskType == 'Y' && (value > 922337203685477LL || value < -922337203685477LL))
            throw XbaseError(code::kErrLen, kErrTextTooWide + m_name + " (" + std::to_string(value) + ")");
        if (int rc = Prepare()) return rc;
        if (m_diskType == 'I')
            PutLe(Buffer(), static_cast<std::int32_t>(value));
        else
            PutLe(Buffer(), value * 10000);
        SetNull(false);
        return code::kSuccess;
    }
    if (m_diskType == 'N' || m_diskType == 'F' || m_diskType == 'B') return AssignDouble(static_cast<double>(value));
    return Assign(std::to_string(value));
}

int Field::AssignNull()
{
    if (IsMemo()) {
        if (int rc = Prepare()) return rc;
        m_table.SetPendingMemo(m_index, std::string());
        FillBlank(Buffer());
        SetNull(true);
        return code::kSuccess;
    }
    if (int rc = Prepare()) return rc;
    FillBlank(Buffer());
    SetNull(true);
    return code::kSuccess;
}

int Field::MemoAssignBytes(std::string_view bytes)
{
    if (!IsMemo()) return AssignRaw(bytes);
    if (int rc = Prepare()) return rc;
    m_table.SetPendingMemo(m_index, std::string(bytes));
    SetNull(false);
    return code::kSuccess;
}

int Field::MemoAssign(std::string_view text)
{
    if (m_type == 'M' && !enc::IsAscii(text)) return MemoAssignBytes(enc::Utf8ToGbk(text));
    if (!IsMemo()) return Assign(text);
    return MemoAssignBytes(text);
}

int Field::AssignRaw(std::string_view bytes)
{
    if (IsMemo()) return MemoAssignBytes(bytes);
    if (int rc = Prepare()) return rc;
    char* p = Buffer();
    std::size_t n = std::min(bytes.size(), std::size_t(m_length));
    std::memcpy(p, bytes.data(), n);
    std::memset(p + n, m_diskType == 'B' || m_diskType == 'I' || m_diskType == 'T' || m_diskType == 'Y' ? 0 : ' ',
                std::size_t(m_length) - n);
    SetNull(false);
    return code::kSuccess;
}

int Field::Assign(std::string_view text)
{
    switch (m_diskType) {
    case 'M':
    case 'G':
    case 'P':
        return MemoAssign(text);
    case 'C': {
        if (m_binary || enc::IsAscii(text)) return AssignRaw(text.substr(0, std::size_t(m_length)));
        // Cut on a whole GBK character; the rest is padded with blanks.
        std::string gbk = enc::Utf8ToGbk(text);
        return AssignRaw(std::string_view(gbk).substr(0, enc::GbkCutLength(gbk, std::size_t(m_length))));
    }
    case 'N':
    case 'F': {
        std::string_view t = TrimBlanks(text);
        double v = 0;
        if (!t.empty() && !ParseNumber(t, v))
            throw XbaseError(code::kErrFieldType, kErrTextNotNumber + m_name + " (" + std::string(text) + ")");
        if (static_cast<int>(t.size()) > m_length)
            throw XbaseError(code::kErrLen, kErrTextTooWide + m_name + " (" + std::string(t) + ")");
        if (int rc = Prepare()) return rc;
        char* p = Buffer();
        std::memset(p, ' ', std::size_t(m_length));
        std::memcpy(p + m_length - static_cast<int>(t.size()), t.data(), t.size());
        SetNull(false);
        return code::kSuccess;
    }
    case 'B':
    case 'I':
    case 'Y': {
        double v = 0;
        if (!TrimBlanks(text).empty() && !ParseNumber(text, v))
            throw XbaseError(code::kErrFieldType, kErrTextNotNumber + m_name + " (" + std::string(text) + ")");
        return AssignDouble(v);
    }
    case 'T':
    case 'D':
        if (m_diskType == 'D') return AssignRaw(text.substr(0, 8));
        return AssignDateTime(text);
    default:
        if (enc::IsAscii(text)) return AssignRaw(text);
        {
            std::string gbk = enc::Utf8ToGbk(text);
            return AssignRaw(std::string_view(gbk).substr(0, enc::GbkCutLength(gbk, std::size_t(m_length))));
        }
    }
}

}  // namespace qs::xbase
