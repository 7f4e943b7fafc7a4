// Typed access to one field of a table's current record: the only place where field contents become values
// and values become field contents. Readers treat NULL as empty text, 0, date 0 or false.
//
// Writers by table and field name end with the lock check: when the engine's last error is the missing
// lock, it is cleared and "Lock Required." raised. Field-handle routines do no lock check.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qs::xbase {
class Table;
class Field;
}  // namespace qs::xbase

namespace qs::api {

using TDateTime = double;  // days since 1899-12-30, the time of day as the fraction

// Readers by name need a field the table has (else "invalid field name!").
char DbfFieldType(const xbase::Table& table, std::string_view name);
bool DbfIsMemoField(const xbase::Field* field);
bool DbfIsMemoFieldByName(const xbase::Table& table, std::string_view name);
std::int64_t DbfFieldLength(const xbase::Table& table, std::string_view name);  // memo length or width
int DbfFieldDecimals(const xbase::Table& table, std::string_view name);

// The field as text: empty for no field or NULL; memos as they are; B, N, Y in the general float format;
// I in decimal; T and Z as stored; other types without trailing blanks.
std::string DbfFieldToText(const xbase::Table& table, const xbase::Field* field);
// The same into `out`, reusing its room (the read of a whole record's cells).
void DbfFieldToText(const xbase::Field* field, std::string& out);
std::string DbfGetFieldText(const xbase::Table& table, std::string_view name);

// NULL and memos 0; B, I, Y, Z the engine's value; C, F, N the text read leniently ("1,234.50 yuan" is
// 1234.5; no digits 0); other types 0.
double DbfFieldToFloat(const xbase::Field* field);
double DbfGetFloat(const xbase::Table& table, std::string_view name);
std::int64_t DbfGetInteger(const xbase::Table& table, std::string_view name);
// T: the stored date and time; other types: the text as "YYYYMMDD"; 0 when empty or not a valid date.
TDateTime DbfFieldToDateTime(const xbase::Field* field);
TDateTime DbfGetDateTime(const xbase::Table& table, std::string_view name);
bool DbfFieldToBoolean(const xbase::Field* field);
bool DbfGetBoolean(const xbase::Table& table, std::string_view name);

// Writers by name.
void DbfSetRawText(xbase::Table& table, std::string_view name, std::string_view bytes);
void DbfSetCharText(xbase::Table& table, std::string_view name, std::string_view text);
void DbfSetInteger(xbase::Table& table, std::string_view name, std::int64_t value);
void DbfSetFloat(xbase::Table& table, std::string_view name, double value);
// F and N: the DBF numeric text with the field's decimals (refused when it does not fit the width);
// other types: the double value.
void DbfFieldSetFloat(xbase::Field& field, double value);
// D: "YYYYMMDD" (blanks for 0); T: date and time; other types raise "Type Mismatch: ...".
void DbfSetDateTime(xbase::Table& table, std::string_view name, TDateTime value);
void DbfSetBoolean(xbase::Table& table, std::string_view name, bool value);
// The text converted by the field's type: memo as it is; blank text NULL (except C and Z); B, Y, F, N as
// a number; I the number rounded; C, Z, D, T, L as given. A text that is no number is refused for the
// numeric types.
void DbfSetFieldText(xbase::Table& table, std::string_view name, std::string_view text);
// The same for a field already found.
void DbfFieldSetText(xbase::Table& table, xbase::Field& field, std::string_view text);

// Field-handle routines.
std::string DbfMemoText(const xbase::Field& field);
// The number when the text reads as one; otherwise the field is left as it is.
void DbfAssignFloatText(xbase::Field& field, std::string_view text);
void DbfAssignIntText(xbase::Field& field, std::string_view text);
// The empty text stores NULL; B and N a number, I an integer (or nothing when the text is none); memos the
// text; other types the text as it is.
void DbfAssignText(xbase::Field& field, std::string_view text);
// The source field of its table's current record into the destination field of its own table's current
// record, converted by the destination's type. Nothing happens when either is missing.
void DbfCopyField(xbase::Field* dest, const xbase::Field* source);

}  // namespace qs::api
