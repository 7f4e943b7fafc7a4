/*
 * Turns the fields of a table's current record into text, numbers, dates and booleans and back.
 * Each routine either finds its field by name through NamedField or takes a field handle directly,
 * then dispatches on the field's one-letter type. N fields are first read straight off their
 * stored digits by StoredNumberText, and only fall back to the engine's double when that text is
 * outside its range. Writers by name assign through the field and then call LockCheck, so a lock
 * failure the engine recorded during the assignment surfaces as an exception.
 */
#include "share/api/storage/DbfAccess.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "lib/DateUtils.h"
#include "lib/NumberText.h"
#include "lib/RtlText.h"
#include "platform/base/Error.h"
#include "platform/xbase/Field.h"
#include "platform/xbase/NumberText.h"
#include "platform/xbase/Table.h"
#include "share/api/Texts.h"

namespace qs::api {

namespace {

using xbase::Field;
using xbase::Table;

// The lookup shared by the by-name readers and writers. A name the table lacks raises the
// invalid-field-name exception instead of giving null, so callers may use the reference at once.
Field& NamedField(const Table& table, std::string_view name)
{
    Field* f = table.FieldByName(name);
    if (!f) throw Exception(texts::kInvalidFieldName);
    return *f;
}

// After a write by name: the missing lock becomes the exception the callers expect.
void LockCheck(Table& table)
{
    // Only the lock error is taken off the engine and turned into an exception. Any other error
    // code is left in place.
    if (table.GetEngine().ErrorCode() == xbase::code::kErrLock) {
        table.GetEngine().TakeErrorCode();
        throw Exception(texts::kLockRequired);
    }
}

bool IsNumericType(char t) { return t == 'B' || t == 'N' || t == 'F' || t == 'Y' || t == 'I'; }

// Delphi's Round: half to even (the default rounding mode).
std::int64_t RoundEven(double v) { return static_cast<std::int64_t>(std::nearbyint(v)); }

// The user's-locale number reading of the original is locale-free here: "." is the point.
bool ReadNumber(std::string_view text, double& value)
{
    // The text is parsed as a long double and narrowed. On failure value is not touched, so
    // callers keep whatever default they set.
    long double v = 0;
    if (!lib::TryStrToFloat(text, v)) return false;
    value = static_cast<double>(v);
    return true;
}

// Digits before the first point, digits after it, the first sign met before any of them; the rest skipped.
double LenientNumber(std::string_view text)
{
    std::string intPart, fracPart;
    bool negative = false, signSeen = false, pointSeen = false;
    // Signs are honoured only before any digit or point, and later points are skipped: "12-3"
    // reads as 123, and "1.2.3" reads as 1.23.
    for (char c : text) {
        if (c >= '0' && c <= '9') {
            (pointSeen ? fracPart : intPart) += c;
            signSeen = true;
        } else if (c == '.') {
            pointSeen = true;
            signSeen = true;
        } else if ((c == '+' || c == '-') && !signSeen) {
            negative = c == '-';
            signSeen = true;
        }
    }
    // A text without a single digit gives 0, whatever signs or points it held.
    if (intPart.empty() && fracPart.empty()) return 0;
    double v = 0;
    // A missing whole part becomes "0", and the appended "0" keeps the fraction non-empty. So ".5"
    // parses as "0.50", and "7." parses as "7.0".
    xbase::ParseNumber((intPart.empty() ? "0" : intPart) + "." + fracPart + "0", v);
    return negative ? -v : v;
}

std::string DateText(TDateTime value, bool withTime)
{
    int y, m, d;
    lib::DecodeDate(value, y, m, d);
    char buf[32];
    if (!withTime) {
        std::snprintf(buf, sizeof buf, "%04d%02d%02d", y, m, d);
        return buf;
    }
    // The time of day is rounded to whole milliseconds and clamped below a full day. A fraction
    // worth 86399999.6 ms therefore stays 23:59:59 on the same date instead of printing hour 24.
    double frac = value - std::floor(value);
    long long ms = std::llround(frac * 86400000.0);
    if (ms >= 86400000) ms = 86399999;
    long long secs = ms / 1000;
    // The T form is the eight date digits followed directly by hh:mm:ss, which is the layout
    // DbfFieldToDateTime reads back at offsets 8, 11 and 14.
    std::snprintf(buf, sizeof buf, "%04d%02d%02d%02lld:%02lld:%02lld", y, m, d, secs / 3600, secs / 60 % 60,
                  secs % 60);
    return buf;
}

}  // namespace

char DbfFieldType(const Table& table, std::string_view name) { return NamedField(table, name).Type(); }

bool DbfIsMemoField(const Field* field) { return field && field->IsMemo(); }

bool DbfIsMemoFieldByName(const Table& table, std::string_view name)
{
    return NamedField(table, name).IsMemo();
}

std::int64_t DbfFieldLength(const Table& table, std::string_view name)
{
    return NamedField(table, name).MemoLen();
}

int DbfFieldDecimals(const Table& table, std::string_view name) { return NamedField(table, name).Decimals(); }

namespace {

// The general text of a number stored as text (N fields) read off its digits, into `out`: without blanks,
// leading zeros and trailing decimal zeros, which is what the general format of its value gives while it
// has at most 15 significant digits and is not below 0.0001. False (and `out` as it was) for other texts.
// One pass over the bytes and one copy: every data cell of a record is read through here.
bool StoredNumberText(std::string_view raw, std::string& out)
{
    // After trimming, only an optional leading minus, digits, and optionally a point with more
    // digits are accepted. A plus sign, an exponent or an inner blank makes it return false, and
    // the engine's double is used instead.
    raw = xbase::TrimBlanks(raw);
    const char* p = raw.data();
    const char* const end = p + raw.size();
    const bool negative = p != end && *p == '-';
    if (negative) ++p;
    const auto isDigit = [](char c) { return static_cast<unsigned char>(c - '0') < 10; };
    const char* whole = p;
    while (p != end && isDigit(*p)) ++p;
    const char* wholeEnd = p;
    const char* fraction = p;
    const char* fractionEnd = p;
    if (p != end) {
        if (*p != '.') return false;
        fraction = ++p;
        while (p != end && isDigit(*p)) ++p;
        if (p != end) return false;
        fractionEnd = p;
    }
    // A lone "-" or "." has no digits at all and is refused.
    if (whole == wholeEnd && fraction == fractionEnd) return false;
    while (whole != wholeEnd && *whole == '0') ++whole;
    while (fractionEnd != fraction && fractionEnd[-1] == '0') --fractionEnd;
    const auto wholeLength = static_cast<std::size_t>(wholeEnd - whole);
    const auto fractionLength = static_cast<std::size_t>(fractionEnd - fraction);
    // A value made only of zeros, such as "-000.00", prints as "0" without its sign.
    if (wholeLength == 0 && fractionLength == 0) {
        out.assign(1, '0');
        return true;
    }
    std::size_t leadingZeros = 0;
    if (wholeLength == 0)
        while (fraction[leadingZeros] == '0') ++leadingZeros;
    // More than three leading zeros means a value below 0.0001, and more than 15 significant
    // digits would not match the general format. Example: "0.00012" has 3 leading zeros and 2
    // significant digits, so it passes.
    if (leadingZeros > 3 || wholeLength + fractionLength - leadingZeros > 15) return false;
    // The size is exact. For example, "-0012.500" keeps whole "12" and fraction "5", which is 1 +
    // 2 + 2 = 5 bytes for "-12.5".
    out.resize((negative ? 1 : 0) + (wholeLength == 0 ? 1 : wholeLength) +
               (fractionLength ? fractionLength + 1 : 0));
    char* o = out.data();
    if (negative) *o++ = '-';
    if (wholeLength == 0) {
        *o++ = '0';
    } else {
        std::memcpy(o, whole, wholeLength);
        o += wholeLength;
    }
    if (fractionLength) {
        *o++ = '.';
        std::memcpy(o, fraction, fractionLength);
    }
    return true;
}

}  // namespace

void DbfFieldToText(const Field* field, std::string& out)
{
    // out is cleared rather than left holding the previous cell's text, since callers reuse it
    // across a record.
    if (!field || field->IsNull()) {
        out.clear();
        return;
    }
    switch (field->Type()) {
    case 'M':
    case 'G':
    case 'X': out = field->MemoStr(); return;
    case 'N':
        // When the stored digits are refused, the engine's double is formatted instead.
        if (!StoredNumberText(field->Raw(), out)) out = lib::FloatToStrGeneral(field->Double());
        return;
    case 'B':
    case 'Y': out = lib::FloatToStrGeneral(field->Double()); return;
    case 'I': out = std::to_string(field->Long()); return;
    case 'T':
    case 'Z': out = field->Str(); return;
    default: {
        out = field->Str();
        // On an all-blank text find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole
        // text is erased.
        out.erase(out.find_last_not_of(' ') + 1);
        return;
    }
    }
}

std::string DbfFieldToText(const Table&, const Field* field)
{
    std::string text;
    DbfFieldToText(field, text);
    return text;
}

std::string DbfGetFieldText(const Table& table, std::string_view name)
{
    // Unlike the other by-name readers, a missing name reaches DbfFieldToText as null and reads as
    // empty text instead of raising.
    return DbfFieldToText(table, table.FieldByName(name));
}

double DbfFieldToFloat(const Field* field)
{
    if (!field || field->IsNull() || field->IsMemo()) return 0;
    switch (field->Type()) {
    case 'B':
    case 'I':
    case 'Y':
    case 'Z': return field->Double();
    case 'C':
    case 'F':
    // C, F and N are read off their raw bytes, so a C field holding "12 kg" reads as 12.
    case 'N': return LenientNumber(xbase::TrimBlanks(field->Raw()));
    default: return 0;
    }
}

double DbfGetFloat(const Table& table, std::string_view name)
{
    return DbfFieldToFloat(&NamedField(table, name));
}

std::int64_t DbfGetInteger(const Table& table, std::string_view name)
{
    const Field& f = NamedField(table, name);
    // NULL reads as 0; otherwise the engine's integer value is returned.
    return f.IsNull() ? 0 : f.Long();
}

TDateTime DbfFieldToDateTime(const Field* field)
{
    if (!field || field->IsNull()) return 0;
    TDateTime date = 0;
    if (field->Type() == 'T') {
        std::string t = field->DateTime();
        int y = xbase::DigitsAt(t, 0, 4), m = xbase::DigitsAt(t, 4, 2), d = xbase::DigitsAt(t, 6, 2);
        // All three parts non-positive is the blank datetime, which gives 0. A partly bad date is
        // refused by TryMakeDate and also gives 0.
        if (y <= 0 && m <= 0 && d <= 0) return 0;
        if (!lib::TryMakeDate(y, m, d, date)) return 0;
        int hh = xbase::DigitsAt(t, 8, 2), mi = xbase::DigitsAt(t, 11, 2), ss = xbase::DigitsAt(t, 14, 2);
        if (hh < 0 || mi < 0 || ss < 0) return date;
        // For example, 12:30:00 adds 45000 / 86400 ≈ 0.520833 to the date.
        return date + (hh * 3600 + mi * 60 + ss) / 86400.0;
    }
    std::string t = lib::Trim(field->Str());
    int y = xbase::DigitsAt(t, 0, 4), m = xbase::DigitsAt(t, 4, 2), d = xbase::DigitsAt(t, 6, 2);
    // Any non-positive part, or an impossible date such as month 13, gives 0.
    if (y <= 0 || m <= 0 || d <= 0 || !lib::TryMakeDate(y, m, d, date)) return 0;
    return date;
}

TDateTime DbfGetDateTime(const Table& table, std::string_view name)
{
    return DbfFieldToDateTime(&NamedField(table, name));
}

bool DbfFieldToBoolean(const Field* field) { return field && !field->IsNull() && field->True(); }

bool DbfGetBoolean(const Table& table, std::string_view name)
{
    return DbfFieldToBoolean(&NamedField(table, name));
}

void DbfSetRawText(Table& table, std::string_view name, std::string_view bytes)
{
    Field& f = NamedField(table, name);
    // Memo types are written through the memo store, while others go in as the field's own bytes.
    if (f.IsMemo())
        f.MemoAssign(bytes);
    else
        f.Assign(bytes);
    LockCheck(table);
}

void DbfSetCharText(Table& table, std::string_view name, std::string_view text)
{
    NamedField(table, name).Assign(text);
    LockCheck(table);
}

void DbfSetInteger(Table& table, std::string_view name, std::int64_t value)
{
    NamedField(table, name).AssignLong(value);
    LockCheck(table);
}

void DbfSetFloat(Table& table, std::string_view name, double value)
{
    DbfFieldSetFloat(NamedField(table, name), value);
    LockCheck(table);
}

void DbfFieldSetFloat(Field& field, double value)
{
    // For F and N the engine writes the numeric text with the field's decimals, right-aligned, and refuses
    // a value whose digits do not fit the width.
    field.AssignDouble(value);
}

void DbfSetDateTime(Table& table, std::string_view name, TDateTime value)
{
    Field& f = NamedField(table, name);
    if (f.Type() == 'D') {
        // Date 0 writes eight blanks, the empty D value, rather than the date of day 0.
        f.Assign(value == 0 ? std::string(8, ' ') : DateText(value, false));
    } else if (f.Type() == 'T') {
        f.AssignDateTime(DateText(value, true));
    } else {
        throw Exception(texts::kTypeMismatch + f.Name() + texts::kNotDateField);
    }
    LockCheck(table);
}

void DbfSetBoolean(Table& table, std::string_view name, bool value)
{
    NamedField(table, name).Assign(value ? "T" : "F");
    LockCheck(table);
}

void DbfSetFieldText(Table& table, std::string_view name, std::string_view text)
{
    Field* f = table.FieldByName(name);
    if (!f) throw Exception(texts::kInvalidFieldName);
    DbfFieldSetText(table, *f, text);
}

void DbfFieldSetText(Table& table, Field& field, std::string_view text)
{
    Field* f = &field;
    // A memo goes by name through DbfSetRawText, which looks the field up again and does the lock
    // check itself.
    if (f->IsMemo()) {
        DbfSetRawText(table, f->Name(), text);
        return;
    }
    char type = f->Type();
    // Blank text after Trim stores NULL for every type but C and Z, which keep the text as given.
    if (type != 'C' && type != 'Z' && lib::Trim(text).empty()) {
        f->AssignNull();
        LockCheck(table);
        return;
    }
    switch (type) {
    case 'B':
    case 'Y':
    case 'F':
    case 'N':
    case 'I': {
        // Values the model holds are plain decimals: written as they stand, without a conversion.
        if (f->AssignPlainDecimal(text)) {
            LockCheck(table);
            return;
        }
        double v = 0;
        // A text that is no number is refused rather than stored as 0.
        if (!ReadNumber(text, v))
            throw Exception(texts::kTypeMismatch + f->Name() + texts::kNotNumber + std::string(text));
        if (type == 'I')
            f->AssignLong(RoundEven(v));
        else
            DbfFieldSetFloat(*f, v);
        LockCheck(table);
        return;
    }
    case 'C':
    case 'Z':
    case 'D':
    case 'T':
    case 'L':
        f->Assign(text);
        LockCheck(table);
        return;
    // Any other type is left unchanged and skips the lock check.
    default: return;
    }
}

std::string DbfMemoText(const Field& field) { return field.MemoStr(); }

void DbfAssignFloatText(Field& field, std::string_view text)
{
    double v = 0;
    // Text that does not read as a number leaves the field unchanged, with no error raised.
    if (ReadNumber(text, v)) DbfFieldSetFloat(field, v);
}

void DbfAssignIntText(Field& field, std::string_view text)
{
    double v = 0;
    if (ReadNumber(text, v)) field.AssignLong(RoundEven(v));
}

void DbfAssignText(Field& field, std::string_view text)
{
    // This holds for the empty text and for texts that sort below a blank, such as one starting
    // with a tab. All of these store NULL.
    if (text.compare(" ") < 0) {
        field.AssignNull();
        return;
    }
    switch (field.Type()) {
    case 'B':
    // F, Y and other types fall to the default and take the text raw through Assign.
    case 'N': DbfAssignFloatText(field, text); return;
    case 'I': DbfAssignIntText(field, text); return;
    case 'M':
    case 'X': field.MemoAssign(text); return;
    default: field.Assign(text);
    }
}

void DbfCopyField(Field* dest, const Field* source)
{
    if (!dest || !source) return;
    if (source->IsNull()) {
        dest->AssignNull();
        return;
    }
    char s = source->Type();
    // Only B and N count as float sources here; F and Y sources take none of the numeric branches
    // below.
    bool sourceFloat = s == 'B' || s == 'N';
    switch (dest->Type()) {
    case 'B':
    case 'N':
        if (sourceFloat)
            DbfFieldSetFloat(*dest, source->Double());
        else if (s == 'C')
            DbfAssignFloatText(*dest, source->Str());
        else if (s == 'I')
            dest->AssignLong(source->Long());
        // A source of any other type, such as D or L, leaves a B or N destination unchanged.
        return;
    case 'I':
        // A float source is rounded half to even before it is stored as an integer.
        if (sourceFloat)
            dest->AssignLong(RoundEven(source->Double()));
        else if (s == 'C')
            DbfAssignIntText(*dest, source->Str());
        else if (s == 'I')
            dest->AssignLong(source->Long());
        return;
    case 'M': dest->MemoAssign(source->Str()); return;
    case 'G':
    case 'X':
        // The memo's bytes, never its block reference: both tables keep entries of their own.
        dest->MemoAssignBytes(source->IsMemo() ? source->MemoBytes() : std::string(source->Raw()));
        return;
    default:
        // An F or Y destination ignores a non-numeric source such as D or L; any other destination
        // takes the source's text.
        if (IsNumericType(dest->Type()) && !(sourceFloat || s == 'C' || s == 'I' || IsNumericType(s))) return;
        dest->Assign(source->Str());
    }
}

}  // namespace qs::api
