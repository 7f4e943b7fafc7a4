/*
 * Builds the field and tag lists of report tables and does the keyed work on an open xbase::Table:
 * padding and joining the BBQ + USERID + BTYPE key, seeking in the selected tag, appending,
 * copying, deleting and reading or writing standard fields. Every append goes through
 * AppendFilledRecord, which fills the blank record before appending it and cancels the append on
 * any failure. Deletions only mark records and flush them at once; the tags built here filter out
 * marked records, so a repeated seek on the same key finds the next live one. Engine failures
 * clear the engine's error code and raise Exception or XbaseError.
 */
#include "share/api/storage/RpRecord.h"

#include <cstdio>
#include <vector>

#include "lib/IntList.h"
#include "lib/NumberText.h"
#include "lib/RtlText.h"
#include "platform/encoding/Gbk.h"
#include "platform/ui/UserInteraction.h"
#include "platform/xbase/Field.h"
#include "platform/xbase/Index.h"
#include "platform/xbase/Table.h"
#include "share/api/Texts.h"
#include "share/api/storage/DbfAccess.h"

namespace qs::api {

// ---------------------------------------------------------------------------------------------------
// Record layout

void AddStandardFields(std::vector<xbase::FieldInfo>& fields, const TRecordLayout& layout)
{
    // Each standard field is a character field with no decimals, and the true flag makes it
    // nullable; the calls below fix the field order.
    auto add = [&](const char* name, int width) { fields.push_back({name, 'C', width, 0, true}); };
    add("BBQ", kBbqWidth);
    add("USERID", kUseridWidth);
    add("BTYPE", kBtypeWidth);
    add("OPTION", 12);
    add("SHTAG", 1);
    // The optional fields follow the five fixed ones in this order, so two layouts with the same
    // flags give the same field order.
    if (layout.infoReport) add("UPID", kUpidWidth);
    if (layout.rowsAreRecords) add("ISHJ", 1);
    if (layout.groupsByDefCell) {
        add("ADDTION", 18);
        add("ADDTIONTAG", 1);
        add("CODETAG", 18);
    }
    if (layout.colorIndex) add("COLORINDEX", 10);
}

void AddDataCellField(std::vector<xbase::FieldInfo>& fields, std::string_view name, char type, int width,
                      int decimals, int numberStorage)
{
    // Only an N field changes: ('N', 12, 2, storage 2) becomes ('B', 12, 2); any other storage
    // value, or a C field, is kept as given.
    if (type == 'N' && numberStorage == 2) type = 'B';
    fields.push_back({std::string(name), type, width, decimals, true});
}

void CheckDataCellCount(int count)
{
    // 2000 cells pass and 2001 raise; snprintf cuts a message longer than 255 bytes.
    if (count <= kMaxDataCells) return;
    char text[256];
    std::snprintf(text, sizeof text, texts::kTooManyDataCells, count, kMaxDataCells);
    throw Exception(text);
}

xbase::TagInfo MakeTag(std::string_view name, std::string_view expression, int unique, bool descending)
{
    // Every tag gets the not-deleted filter, so a record leaves each tag as soon as its deletion
    // is flushed.
    return {std::string(name), std::string(expression), kNotDeletedFilter, unique, descending};
}

std::vector<xbase::TagInfo> OrdinaryReportTags(bool infoReport)
{
    // MainIndex carries the unique code kUniqueContinue; TreeIndex takes the default unique value
    // 0.
    std::vector<xbase::TagInfo> tags{MakeTag(kMainIndexTag, kMainIndexExpr, xbase::code::kUniqueContinue)};
    if (infoReport) tags.push_back(MakeTag(kTreeIndexTag, kTreeIndexExpr));
    return tags;
}

// ---------------------------------------------------------------------------------------------------
// The record key

std::string PadKeyField(std::string_view s, int n)
{
    // Pads on the right to n GBK bytes, so every key part has a fixed width whatever its
    // characters.
    return enc::GbkPadRight(s, static_cast<std::size_t>(n));
}
std::string PadBbq(std::string_view s) { return PadKeyField(s, kBbqWidth); }
std::string PadUserid(std::string_view s) { return PadKeyField(s, kUseridWidth); }
std::string PadUpid(std::string_view s) { return PadKeyField(s, kUpidWidth); }
std::string PadBtype(std::string_view s) { return PadKeyField(s, kBtypeWidth); }

std::string MakeRecordKey(std::string_view bbq, std::string_view userid, std::string_view btype)
{
    // Always 8 + 18 + 1 = 27 bytes, in the order of kMainIndexExpr; for example bbq "A1" takes 8
    // bytes: "A1" and six spaces.
    return PadBbq(bbq) + PadUserid(userid) + PadBtype(btype);
}

// Surrounding blanks are trimmed before measuring; 18 GBK bytes fit, for example nine two-byte
// characters, while 19 do not.
bool UseridFits(std::string_view userid) { return enc::GbkWidth(lib::Trim(userid)) <= kUseridWidth; }

void CheckUseridFits(std::string_view userid)
{
    if (!UseridFits(userid)) throw Exception(texts::kUseridTooLong + std::string(userid));
}

// ---------------------------------------------------------------------------------------------------
// Seeks and walks

namespace {

xbase::TableIndex* IndexOf(xbase::Table& table) { return xbase::TableIndex::Of(table); }

// Seek or seek-next in the current tag; true on an exact match.
bool SeekIn(xbase::Table& table, std::string_view key, bool next)
{
    // Without an index or a selected tag there is nothing to search, so the answer is false; a
    // result other than kSuccess, even one that moves the table, also counts as a miss.
    xbase::TableIndex* x = IndexOf(table);
    if (!x || !x->Selected()) return false;
    return (next ? x->SeekNext(key) : x->Seek(key)) == xbase::code::kSuccess;
}

// Writes the buffer of the current record; a refused write raises with the engine's code.
void FlushOrRaise(xbase::Table& table)
{
    // A non-zero code is a failure; the engine's stored code is cleared so that it is not reported
    // again later, and the raised error carries rc.
    if (int rc = table.Flush()) {
        table.GetEngine().TakeErrorCode();
        throw xbase::XbaseError(rc, texts::kDeleteFailed + table.Path());
    }
}

void MarkDeleted(xbase::Table& table)
{
    // The flush comes straight after the mark so the filtered tags drop the record before the
    // caller's next seek.
    if (int rc = table.Delete()) {
        table.GetEngine().TakeErrorCode();
        throw xbase::XbaseError(rc, texts::kDeleteFailed + table.Path());
    }
    FlushOrRaise(table);
}

}  // namespace

bool SeekKey(xbase::Table& table, std::string_view key) { return SeekIn(table, key, false); }
bool SeekNextKey(xbase::Table& table, std::string_view key) { return SeekIn(table, key, true); }

bool SeekRecordKey(xbase::Table& table, std::string_view bbq, std::string_view userid, std::string_view btype)
{
    // A code too long for USERID can have no record: a cut key would find another unit's.
    if (!UseridFits(userid)) {
        // Leaves the table at end of file, not on whatever record it was on before.
        table.GoEof();
        return false;
    }
    return SeekKey(table, MakeRecordKey(bbq, userid, btype));
}

bool KeyExists(xbase::Table& table, std::string_view key)
{
    // At end of file 0 is saved; DbfGoRecord(0) fails its n >= 1 test and returns the table to end
    // of file.
    const std::int64_t current = table.Eof() ? 0 : table.RecNo();
    const bool found = SeekKey(table, key);
    DbfGoRecord(table, current);
    return found;
}

void CollectKeyRecNos(xbase::Table& table, std::string_view key, lib::TIntList& list)
{
    // The index alone answers: no record is read and the table does not move.
    xbase::TableIndex* x = IndexOf(table);
    if (!x || !x->Selected()) return;
    // The callback returns true to keep the walk going; record numbers are narrowed to 32 bits for
    // the list.
    x->ForEachRecNo(key, [&](std::int64_t recNo) {
        list.Add(static_cast<std::int32_t>(recNo));
        return true;
    });
}

int AppendFilledRecord(xbase::Table& table, const std::function<void(xbase::Table&)>& fill)
{
    // Both steps must succeed; on either failure the error code is cleared and the partly started
    // append is cancelled before raising.
    if (table.AppendStart(false) != xbase::code::kSuccess || table.Blank() != xbase::code::kSuccess) {
        table.GetEngine().TakeErrorCode();
        table.AppendCancel();
        throw Exception(texts::kAppendStartFailed);
    }
    try {
        fill(table);
    } catch (...) {
        table.AppendCancel();
        throw;
    }
    if (int rc = table.Append()) {
        table.GetEngine().TakeErrorCode();
        table.AppendCancel();
        // A duplicate under a unique tag gets its own message; every other code raises XbaseError
        // with the table's path.
        if (rc == xbase::code::kUnique) throw Exception(texts::kUniqueKeyViolation);
        throw xbase::XbaseError(rc, texts::kAppendFailed + table.Path());
    }
    // After a successful append the new record is current, so RecNo is its number.
    return static_cast<int>(table.RecNo());
}

void SetKeyFields(xbase::Table& table, std::string_view bbq, std::string_view userid, std::string_view btype,
                  std::string_view username, std::string_view upid)
{
    DbfSetFieldText(table, "BBQ", bbq);
    DbfSetFieldText(table, "USERID", userid);
    DbfSetFieldText(table, "BTYPE", btype);
    // ISHJ, USERNAME and UPID are written only when the table has them; UPID is also skipped when
    // empty, keeping the blank value.
    if (xbase::Field* ishj = table.FieldByName("ISHJ")) DbfFieldSetText(table, *ishj, "0");
    if (xbase::Field* name = table.FieldByName("USERNAME")) DbfFieldSetText(table, *name, username);
    if (xbase::Field* up = upid.empty() ? nullptr : table.FieldByName("UPID"))
        DbfFieldSetText(table, *up, upid);
}

int AppendKeyRecord(xbase::Table* table, std::string_view bbq, std::string_view userid,
                    std::string_view btype, std::string_view username, std::string_view upid)
{
    // The empty function makes the other overload skip its fill step.
    return AppendKeyRecord(table, bbq, userid, btype, username, upid, {});
}

int AppendKeyRecord(xbase::Table* table, std::string_view bbq, std::string_view userid,
                    std::string_view btype, std::string_view username, std::string_view upid,
                    const std::function<void(xbase::Table&)>& fill)
{
    // A null table answers -1 before the code is checked; a too-long code raises before any append
    // starts.
    if (!table) return -1;
    CheckUseridFits(userid);
    return AppendFilledRecord(*table, [&](xbase::Table& t) {
        SetKeyFields(t, bbq, userid, btype, username, upid);
        if (fill) fill(t);
    });
}

void DeleteByKey(xbase::Table& table, std::string_view key, bool fromFirst)
{
    // Marked records leave the filtered tags, so each later search starts again from the first key.
    for (bool found = SeekIn(table, key, !fromFirst); found; found = SeekKey(table, key)) MarkDeleted(table);
}

void DeleteRecordsOfKey(xbase::Table& table, std::string_view bbq, std::string_view userid,
                        std::string_view btype, const std::function<void(xbase::Table&)>& callback)
{
    const std::string key = MakeRecordKey(bbq, userid, btype);
    for (bool found = SeekKey(table, key); found; found = SeekKey(table, key)) {
        // The callback sees each matching record while it is still current, before it is marked;
        // the loop ends at the first seek that misses.
        if (callback) callback(table);
        MarkDeleted(table);
    }
}

void DeleteAllRecords(xbase::Table& table)
{
    // Records already marked deleted are passed over, so none is deleted twice.
    for (table.Top(); !table.Eof(); table.Skip(1))
        if (!table.Deleted()) MarkDeleted(table);
}

void CopyRecordFields(xbase::Table& dest, const xbase::Table& source)
{
    // Fields are matched by name in the destination's 1-based order; destination fields missing
    // from the source keep their value, and extra source fields are ignored.
    for (int j = 1; j <= dest.NumFields(); ++j) {
        xbase::Field& d = dest.FieldJ(j);
        if (const xbase::Field* s = source.FieldByName(d.Name())) DbfCopyField(&d, s);
    }
}

void AppendCopyOfRecord(xbase::Table& dest, const xbase::Table& source)
{
    AppendFilledRecord(dest, [&source](xbase::Table& t) { CopyRecordFields(t, source); });
}

TRecordImage TakeRecordImage(const xbase::Table& table)
{
    TRecordImage image;
    for (int j = 1; j <= table.NumFields(); ++j) {
        const xbase::Field& f = table.FieldJ(j);
        // Memo fields store their content, not the raw field bytes; a field counts as NULL only
        // when it is nullable.
        image.Values.push_back(f.IsMemo() ? f.MemoBytes() : std::string(f.Raw()));
        image.Nulls.push_back(f.Nullable() && f.IsNull());
    }
    return image;
}

void PutRecordImage(xbase::Table& table, const TRecordImage& image)
{
    // Stops at the shorter of field count and image, so fields past the end of the image keep what
    // they had.
    for (int j = 1; j <= table.NumFields() && static_cast<std::size_t>(j) <= image.Values.size(); ++j) {
        xbase::Field& f = table.FieldJ(j);
        const std::string& value = image.Values[static_cast<std::size_t>(j - 1)];
        const bool null = image.Nulls[static_cast<std::size_t>(j - 1)];
        // NULL is tried first, then memo content, then raw bytes; a non-zero code clears the
        // engine's code and raises.
        if (const int rc = null         ? f.AssignNull()
                           : f.IsMemo() ? f.MemoAssignBytes(value)
                                        : f.AssignRaw(value)) {
            table.GetEngine().TakeErrorCode();
            throw xbase::XbaseError(rc, texts::kAppendFailed + table.Path());
        }
    }
}

void AppendCopyWithinTable(xbase::Table& table)
{
    // Appending replaces the record buffer, so the values are taken out first.
    const TRecordImage image = TakeRecordImage(table);
    AppendFilledRecord(table, [&image](xbase::Table& t) { PutRecordImage(t, image); });
}

void CopyKeyRecords(std::string_view key, xbase::Table& dest, xbase::Table& source)
{
    // Only the source moves through the key's records; each copy is appended to the destination,
    // whose current record becomes the new copy.
    for (bool found = SeekKey(source, key); found; found = SeekNextKey(source, key))
        AppendCopyOfRecord(dest, source);
}

int DbfGoRecord(xbase::Table& table, std::int64_t n)
{
    // RecCount is asked only when n is above KnownRecCount; for example n = 0, or n one past the
    // count, goes to end of file and answers -1, as does a failed Go.
    if (n >= 1 && (n <= table.KnownRecCount() || n <= table.RecCount()) && table.Go(n) == xbase::code::kSuccess)
        return static_cast<int>(n);
    table.GoEof();
    return -1;
}

bool IsTableEmpty(xbase::Table& table)
{
    // Saves and restores the position as KeyExists does; Top landing at end of file means the
    // current order shows no record.
    const std::int64_t current = table.Eof() ? 0 : table.RecNo();
    table.Top();
    const bool empty = table.Eof();
    DbfGoRecord(table, current);
    return empty;
}

void ShowCodeBaseError(xbase::Engine& engine)
{
    // Taking the code also clears it, so 0 shows nothing and each code is shown once.
    if (int code = engine.TakeErrorCode()) ui::ShowError(std::to_string(code));
}

// ---------------------------------------------------------------------------------------------------
// Standard fields

void RecSetField(xbase::Table& table, std::string_view name, std::string_view text)
{
    DbfSetFieldText(table, name, text);
}
void RecSetBbq(xbase::Table& table, std::string_view text) { RecSetField(table, "BBQ", text); }
void RecSetAddtion(xbase::Table& table, std::string_view text) { RecSetField(table, "ADDTION", text); }
void RecSetUserid(xbase::Table& table, std::string_view text)
{
    // USERID is the only setter that checks width; the others write through DbfSetFieldText
    // unchecked.
    CheckUseridFits(text);
    RecSetField(table, "USERID", text);
}
void RecSetBtype(xbase::Table& table, std::string_view text) { RecSetField(table, "BTYPE", text); }
void RecSetUpid(xbase::Table& table, std::string_view text) { RecSetField(table, "UPID", text); }
void RecSetUsername(xbase::Table& table, std::string_view text) { RecSetField(table, "USERNAME", text); }
void RecSetOption(xbase::Table& table, std::string_view text) { RecSetField(table, "OPTION", text); }
void RecSetAddtionTag(xbase::Table& table, std::string_view text) { RecSetField(table, "ADDTIONTAG", text); }
void RecSetShtag(xbase::Table& table, std::string_view text) { RecSetField(table, "SHTAG", text); }
void RecSetCodetag(xbase::Table& table, std::string_view text) { RecSetField(table, "CODETAG", text); }
void RecSetIshj(xbase::Table& table, std::string_view text) { RecSetField(table, "ISHJ", text); }
// The colour index is written as the decimal text of n.
void RecSetColorIndex(xbase::Table& table, int n) { RecSetField(table, "COLORINDEX", std::to_string(n)); }

std::string RecGetField(const xbase::Table& table, std::string_view name)
{
    return DbfGetFieldText(table, name);
}
std::string RecGetBbq(const xbase::Table& table) { return RecGetField(table, "BBQ"); }
std::string RecGetAddtion(const xbase::Table& table) { return RecGetField(table, "ADDTION"); }
std::string RecGetUpid(const xbase::Table& table) { return RecGetField(table, "UPID"); }
std::string RecGetBtype(const xbase::Table& table) { return RecGetField(table, "BTYPE"); }
std::string RecGetOption(const xbase::Table& table) { return RecGetField(table, "OPTION"); }
std::string RecGetIshj(const xbase::Table& table) { return RecGetField(table, "ISHJ"); }
// Only USERID and USERNAME are trimmed; the other getters return DbfGetFieldText's text unchanged.
std::string RecGetUserid(const xbase::Table& table) { return lib::Trim(RecGetField(table, "USERID")); }
std::string RecGetUsername(const xbase::Table& table) { return lib::Trim(RecGetField(table, "USERNAME")); }

namespace {
int IntOrMinusOne(const std::string& text)
{
    // The text is trimmed before parsing; a blank BTYPE becomes "" and gives -1, while "9" gives 9
    // and so marks a summary unit.
    std::int32_t v = 0;
    return lib::TryStrToInt(lib::Trim(text), v) ? v : -1;
}
}  // namespace

int RecGetBtypeInt(const xbase::Table& table) { return IntOrMinusOne(RecGetBtype(table)); }
int RecGetIshjInt(const xbase::Table& table) { return IntOrMinusOne(RecGetIshj(table)); }
bool RecIsSummaryUnit(const xbase::Table& table) { return RecGetBtypeInt(table) == 9; }
// Untrimmed: OPTION must start with '1' itself, and a leading blank does not match; RecIsSubtotal
// checks for 'A' the same way.
bool RecIsOptionMarked(const xbase::Table& table) { return RecGetOption(table).starts_with('1'); }
bool RecIsOptionMarkBSet(const xbase::Table& table)
{
    // For example "1" or a blank OPTION counts as set, "11" is set and "10" is not.
    const std::string option = lib::Trim(RecGetOption(table));
    return option.size() < 2 || option[1] == '1';
}
bool RecIsSubtotal(const xbase::Table& table) { return RecGetOption(table).starts_with('A'); }
bool RecIsHj(const xbase::Table& table) { return RecGetIshjInt(table) == 1; }

}  // namespace qs::api
