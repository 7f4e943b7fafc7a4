// The record layout of report data tables and the free helpers that every part of the system uses on a
// table handle: the record key BBQ + USERID + BTYPE, seeks and walks by key, appends, copies and deletions,
// and field access by the standard field names.
//
// Key texts are UTF-8 in memory; widths count GBK bytes and cuts fall on whole characters.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/xbase/Engine.h"

namespace qs::xbase {
class Table;
}
namespace qs::lib {
class TIntList;
}

namespace qs::api {

inline constexpr int kBbqWidth = 8;
inline constexpr int kUseridWidth = 18;
inline constexpr int kUpidWidth = 18;
inline constexpr int kBtypeWidth = 1;
inline constexpr int kRecordKeyWidth = kBbqWidth + kUseridWidth + kBtypeWidth;  // 27
inline constexpr int kMaxDataCells = 2000;

inline constexpr char kNotDeletedFilter[] = ".NOT. DELETED()";
inline constexpr char kMainIndexTag[] = "MainIndex";
inline constexpr char kTreeIndexTag[] = "TreeIndex";
inline constexpr char kAuxIndexTag[] = "AuxIndex";
inline constexpr char kHzIndexTag[] = "HZINDEX";
inline constexpr char kMainIndexExpr[] = "BBQ+USERID+BTYPE";
inline constexpr char kTreeIndexExpr[] = "BBQ+UPID+USERID";
inline constexpr char kRowKeyExpr[] = "BBQ+USERID+BTYPE+ISHJ";

// ---------------------------------------------------------------------------------------------------
// Record layout

// Which of the standard fields a report's table carries besides BBQ, USERID, BTYPE, OPTION and SHTAG.
struct TRecordLayout {
    bool infoReport = false;       // UPID
    bool rowsAreRecords = false;   // ISHJ (planar tables, query lists, horizontal lists)
    bool groupsByDefCell = false;  // ADDTION, ADDTIONTAG, CODETAG
    bool colorIndex = false;       // COLORINDEX
};

// Appends the standard fields in the layout's order (every entry nullable).
void AddStandardFields(std::vector<xbase::FieldInfo>& fields, const TRecordLayout& layout);
// Appends the field of one data cell; with the number storage option 2 an N field becomes B.
void AddDataCellField(std::vector<xbase::FieldInfo>& fields, std::string_view name, char type, int width,
                      int decimals, int numberStorage);
// Raises the message of a report with too many data cells for a table.
void CheckDataCellCount(int count);
// The tags of an ordinary report's table: MainIndex, and TreeIndex for the information report.
std::vector<xbase::TagInfo> OrdinaryReportTags(bool infoReport);
// A tag with the standard filter.
xbase::TagInfo MakeTag(std::string_view name, std::string_view expression, int unique = 0,
                       bool descending = false);

// ---------------------------------------------------------------------------------------------------
// The record key

std::string PadKeyField(std::string_view s, int n);
std::string PadBbq(std::string_view s);
std::string PadUserid(std::string_view s);
std::string PadUpid(std::string_view s);
std::string PadBtype(std::string_view s);
std::string MakeRecordKey(std::string_view bbq, std::string_view userid, std::string_view btype);

// Whether a unit code fits USERID; CheckUseridFits raises the clear message when it does not, so that no
// two units ever share a key by being cut.
bool UseridFits(std::string_view userid);
void CheckUseridFits(std::string_view userid);

// ---------------------------------------------------------------------------------------------------
// Seeks and walks (in the table's current tag)

bool SeekKey(xbase::Table& table, std::string_view key);
// The next record after the current one whose key begins with key.
bool SeekNextKey(xbase::Table& table, std::string_view key);
bool SeekRecordKey(xbase::Table& table, std::string_view bbq, std::string_view userid, std::string_view btype);
bool KeyExists(xbase::Table& table, std::string_view key);
// Adds the record numbers of the entries of the selected tag whose key starts with key, in the tag's
// order, from the index alone; the table does not move.
void CollectKeyRecNos(xbase::Table& table, std::string_view key, lib::TIntList& list);

// Appends a blank record with the key (and ISHJ "0", USERNAME, UPID where the table has them); the new
// record number, -1 for no table. A unit code longer than USERID is refused.
int AppendKeyRecord(xbase::Table* table, std::string_view bbq, std::string_view userid,
                    std::string_view btype, std::string_view username, std::string_view upid);
// As above, with fill writing the record's other fields before it is appended: the record enters the
// indexes once, with its final keys, instead of being indexed blank and moved when its fields change. A
// failure in fill appends nothing.
int AppendKeyRecord(xbase::Table* table, std::string_view bbq, std::string_view userid,
                    std::string_view btype, std::string_view username, std::string_view upid,
                    const std::function<void(xbase::Table&)>& fill);
// Appends a record whose fields fill sets on the blank new record, so that its keys enter the index once
// as they end up; the new record number, which becomes current. When fill raises or the append is
// refused, nothing is appended.
int AppendFilledRecord(xbase::Table& table, const std::function<void(xbase::Table&)>& fill);
// Sets the key fields as AppendKeyRecord gives them to a new record (ISHJ "0", USERNAME, UPID where the
// table has them).
void SetKeyFields(xbase::Table& table, std::string_view bbq, std::string_view userid, std::string_view btype,
                  std::string_view username, std::string_view upid);

void DeleteByKey(xbase::Table& table, std::string_view key, bool fromFirst);
void DeleteRecordsOfKey(xbase::Table& table, std::string_view bbq, std::string_view userid,
                        std::string_view btype, const std::function<void(xbase::Table&)>& callback);
void DeleteAllRecords(xbase::Table& table);

void CopyRecordFields(xbase::Table& dest, const xbase::Table& source);
void AppendCopyOfRecord(xbase::Table& dest, const xbase::Table& source);
void CopyKeyRecords(std::string_view key, xbase::Table& dest, xbase::Table& source);
// Appends to the table a copy of its current record, memo contents included; the copy becomes current.
void AppendCopyWithinTable(xbase::Table& table);
// A record's fields as they stand, memo contents included and a NULL kept NULL (not blanks that read as
// 0), to be put on another record of a table of the same layout.
struct TRecordImage {
    std::vector<std::string> Values;
    std::vector<bool> Nulls;
};
TRecordImage TakeRecordImage(const xbase::Table& table);
// Raises XbaseError when a field refuses its value.
void PutRecordImage(xbase::Table& table, const TRecordImage& image);

// Goes to record n when 1 <= n <= the record count and answers n; otherwise end of file and -1.
int DbfGoRecord(xbase::Table& table, std::int64_t n);
bool IsTableEmpty(xbase::Table& table);
// Reads and clears the engine's error code and shows it when it is not 0.
void ShowCodeBaseError(xbase::Engine& engine);

// ---------------------------------------------------------------------------------------------------
// Standard fields of the current record

void RecSetField(xbase::Table& table, std::string_view name, std::string_view text);
void RecSetBbq(xbase::Table& table, std::string_view text);
void RecSetAddtion(xbase::Table& table, std::string_view text);
void RecSetUserid(xbase::Table& table, std::string_view text);  // refuses a code longer than USERID
void RecSetBtype(xbase::Table& table, std::string_view text);
void RecSetUpid(xbase::Table& table, std::string_view text);
void RecSetUsername(xbase::Table& table, std::string_view text);
void RecSetOption(xbase::Table& table, std::string_view text);
void RecSetAddtionTag(xbase::Table& table, std::string_view text);
void RecSetShtag(xbase::Table& table, std::string_view text);
void RecSetCodetag(xbase::Table& table, std::string_view text);
void RecSetIshj(xbase::Table& table, std::string_view text);
void RecSetColorIndex(xbase::Table& table, int n);

std::string RecGetField(const xbase::Table& table, std::string_view name);
std::string RecGetBbq(const xbase::Table& table);
std::string RecGetAddtion(const xbase::Table& table);
std::string RecGetUpid(const xbase::Table& table);
std::string RecGetBtype(const xbase::Table& table);
std::string RecGetOption(const xbase::Table& table);
std::string RecGetIshj(const xbase::Table& table);
std::string RecGetUserid(const xbase::Table& table);    // trimmed on both sides
std::string RecGetUsername(const xbase::Table& table);  // trimmed on both sides
int RecGetBtypeInt(const xbase::Table& table);          // -1 when not an integer
int RecGetIshjInt(const xbase::Table& table);
bool RecIsSummaryUnit(const xbase::Table& table);
bool RecIsOptionMarked(const xbase::Table& table);
// The second mark of OPTION (the information record's check flag); a trimmed OPTION shorter than two
// characters counts as set.
bool RecIsOptionMarkBSet(const xbase::Table& table);
bool RecIsSubtotal(const xbase::Table& table);
bool RecIsHj(const xbase::Table& table);

}  // namespace qs::api
