// Writing fields into the record buffer: every value checked against the field before the buffer changes.
#include "platform/xbase/Field.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "platform/encoding/Gbk.h"
#include "platform/xbase/Bytes.h"
#include "platform/xbase/Julian.h"
#include "platform/xbase/NumberText.h"
#include "platform/xbase/Table.h"
#include "platform/xbase/Texts.h"

namespace qs::xbase {

// Every writer calls this before touching the buffer and returns any non-zero result with the
// buffer unchanged.
int Field::Prepare() { return m_table.CheckFieldChange(); }

// The value is printed with the field's decimals and right-aligned in blanks, e.g. 3.14159 in
// N(8,2) becomes "    3.14". Non-finite values and text too long for the field throw before
// anything is written.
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
    // T stores two little-endian int32 values (day, milliseconds). D stores YYYYMMDD text, or
    // eight blanks for a day of 0 or less.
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
        // Positions are fixed: the hour is at 8, the minute at 11 and the second at 14, so the
        // separators are skipped. A blank text or an all-zero date stores the empty value (day 0).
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
    // The field type is checked after the text is parsed but before Prepare, so a rejected value
    // leaves the buffer untouched.
    if (m_diskType != 'T' && m_diskType != 'D')
        throw XbaseError(code::kErrFieldType, kErrTextNotDate + m_name);
    if (int rc = Prepare()) return rc;
    return StoreDateTime(jd, ms);
}

int Field::AssignDouble(double value)
{
    // The first switch only validates and builds the text, so range errors throw before Prepare;
    // the second switch writes.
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
        // This bound keeps value * 10000 within int64.
        if (!(std::fabs(value) < 9.2e14))
            throw XbaseError(code::kErrLen, kErrTextTooWide + m_name + " (" + FormatGeneral(value) + ")");
        break;
    case 'B': break;
    case 'M':
    case 'G':
    case 'P':
    case 'T': throw XbaseError(code::kErrFieldType, kErrTextNotNumber + m_name);
    // Other types, such as C, D and L, receive the general text form through Assign.
    default: return Assign(FormatGeneral(value));
    }
    if (int rc = Prepare()) return rc;
    char* p = Buffer();
    switch (m_diskType) {
    case 'N':
    case 'F': std::memcpy(p, text.data(), text.size()); break;
    case 'I': PutLe(p, static_cast<std::int32_t>(std::llround(value))); break;
    case 'Y': PutLe(p, static_cast<std::int64_t>(std::llround(value * 10000.0))); break;
    default: PutLe(p, value);
    }
    SetNull(false);
    return code::kSuccess;
}

// The digits are copied as they are. For "-12.5" in N(8,2), intEnd is 3 and n is 3+1+2=6, which
// gives two blanks, "-12", ".", "5" and one padding "0", i.e. "  -12.50".
bool Field::AssignPlainDecimal(std::string_view text)
{
    if ((m_diskType != 'N' && m_diskType != 'F') || text.empty()) return false;
    std::size_t i = text[0] == '-' ? 1 : 0;
    const std::size_t intBegin = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    const std::size_t intEnd = i;
    // An integer part is required and may not start with zero unless it is just "0", so "07" and
    // ".5" are rejected.
    if (intEnd == intBegin || (text[intBegin] == '0' && intEnd - intBegin > 1)) return false;
    std::string_view frac;
    if (i < text.size()) {
        if (text[i] != '.') return false;
        frac = text.substr(i + 1);
        for (char c : frac)
            if (c < '0' || c > '9') return false;
    }
    if (frac.size() > static_cast<std::size_t>(m_decimals)) return false;
    if (intEnd - intBegin + frac.size() > 15) return false;  // beyond a double's digits printf would round
    if (intBegin == 1 && text.find_first_not_of("0.", 1) == std::string_view::npos) return false;  // -0
    const std::size_t decimals = static_cast<std::size_t>(m_decimals);
    // n counts the integer part (sign included), the point and every decimal place.
    const std::size_t n = intEnd + (decimals > 0 ? 1 + decimals : 0);
    if (n > static_cast<std::size_t>(m_length)) return false;
    if (Prepare() != code::kSuccess) return false;
    char* p = Buffer() + (std::size_t(m_length) - n);
    std::memset(Buffer(), ' ', std::size_t(m_length) - n);
    std::memcpy(p, text.data(), intEnd);
    if (decimals > 0) {
        p[intEnd] = '.';
        if (!frac.empty()) std::memcpy(p + intEnd + 1, frac.data(), frac.size());
        std::memset(p + intEnd + 1 + frac.size(), '0', decimals - frac.size());
    }
    SetNull(false);
    return true;
}

int Field::AssignLong(std::int64_t value)
{
    if (m_diskType == 'I' || m_diskType == 'Y') {
        if (m_diskType == 'I' && (value < std::numeric_limits<std::int32_t>::min() ||
                                  value > std::numeric_limits<std::int32_t>::max()))
            throw XbaseError(code::kErrLen, kErrTextTooWide + m_name + " (" + std::to_string(value) + ")");
        // This bound keeps value * 10000 within int64.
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
    if (m_diskType == 'N' || m_diskType == 'F' || m_diskType == 'B')
        return AssignDouble(static_cast<double>(value));
    return Assign(std::to_string(value));
}

int Field::AssignNull()
{
    // A memo's pending value is set to empty and its block pointer is blanked. On a field that is
    // not nullable, SetNull does nothing, so the field is only blanked.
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
    // The bytes are not written to the memo file here; they are kept on the table as pending, and
    // only the null flag in the buffer changes.
    m_table.SetPendingMemo(m_index, std::string(bytes));
    SetNull(false);
    return code::kSuccess;
}

int Field::MemoAssign(std::string_view text)
{
    // Only M with non-ASCII text is converted to GBK; everything else passes through unchanged.
    if (m_type == 'M' && !enc::IsAscii(text)) return MemoAssignBytes(enc::Utf8ToGbk(text));
    if (!IsMemo()) return Assign(text);
    return MemoAssignBytes(text);
}

int Field::AssignRaw(std::string_view bytes)
{
    if (IsMemo()) return MemoAssignBytes(bytes);
    if (int rc = Prepare()) return rc;
    char* p = Buffer();
    // Longer input is cut to the width. Shorter input is padded with zero bytes for binary forms
    // and blanks for the others.
    std::size_t n = std::min(bytes.size(), std::size_t(m_length));
    std::memcpy(p, bytes.data(), n);
    std::memset(p + n,
                m_diskType == 'B' || m_diskType == 'I' || m_diskType == 'T' || m_diskType == 'Y' ? 0 : ' ',
                std::size_t(m_length) - n);
    SetNull(false);
    return code::kSuccess;
}

int Field::Assign(std::string_view text)
{
    switch (m_diskType) {
    case 'M':
    case 'G':
    case 'P': return MemoAssign(text);
    case 'C':
        // Binary character fields take the bytes as they are, cut to the width.
        if (m_binary) return AssignRaw(text.substr(0, std::size_t(m_length)));
        break;
    case 'N':
    case 'F':
    case 'B':
    case 'I':
    case 'Y': {
        // Numbers are written in the field's own form (N, F: its decimals, right-aligned).
        double v = 0;
        if (TrimBlanks(text).empty() && (m_diskType == 'N' || m_diskType == 'F')) {
            if (int rc = Prepare()) return rc;
            std::memset(Buffer(), ' ', std::size_t(m_length));
            SetNull(false);
            return code::kSuccess;
        }
        if (!TrimBlanks(text).empty() && !ParseNumber(text, v))
            throw XbaseError(code::kErrFieldType, kErrTextNotNumber + m_name + " (" + std::string(text) + ")");
        return AssignDouble(v);
    }
    case 'T': return AssignDateTime(text);
    // The first eight bytes are stored without any date check.
    case 'D': return AssignRaw(text.substr(0, 8));
    default: break;
    }
    // Text: GBK cut on a whole character, the rest padded with blanks.
    if (enc::IsAscii(text)) return AssignRaw(text.substr(0, std::size_t(m_length)));
    std::string gbk = enc::Utf8ToGbk(text);
    return AssignRaw(std::string_view(gbk).substr(0, enc::GbkCutLength(gbk, std::size_t(m_length))));
}

}  // namespace qs::xbase
