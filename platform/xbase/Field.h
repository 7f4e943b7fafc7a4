// One field of an open table, read and written in the table's current record buffer.
//
// Texts are UTF-8 for C, M and the ASCII types (stored as GBK); Z, G and X hold bytes that pass unchanged.
// Widths and cuts count GBK bytes on whole characters.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qs::xbase {

class Table;

class Field {
public:
    Field(Table& table, std::string name, char type, int offset, int length, int decimals, bool binary)
        : m_table(table),
          m_name(std::move(name)),
          m_type(type),
          m_offset(offset),
          m_length(length),
          m_decimals(decimals),
          m_binary(binary)
    {
    }
    Field(const Field&) = delete;
    Field& operator=(const Field&) = delete;

    Table& GetTable() const noexcept { return m_table; }
    const std::string& Name() const noexcept { return m_name; }
    // The type letter as callers know it: X and Z for the binary memo and binary character fields.
    char Type() const noexcept { return m_type; }
    int Length() const noexcept { return m_length; }  // width in the record
    int Decimals() const noexcept { return m_decimals; }
    bool Nullable() const noexcept { return m_nullBit >= 0; }
    bool IsMemo() const noexcept { return m_type == 'M' || m_type == 'G' || m_type == 'X'; }
    int Offset() const noexcept { return m_offset; }  // inside the record (deletion byte at 0)
    // The memo length in bytes (GBK for M) for memo fields, else the width.
    std::int64_t MemoLen() const;

    // Readers of the current record. A NULL field reads as blank contents.
    std::string Str() const;  // the contents as text, padded to the width for C
    std::int64_t Long() const;
    double Double() const;
    bool True() const;
    bool IsNull() const;
    std::string DateTime() const;   // "YYYYMMDDhh:mm:ss"; blanks when empty
    std::string MemoStr() const;    // M: UTF-8 text; G, X: the bytes
    std::string MemoBytes() const;  // the stored bytes of any memo
    std::string_view Raw() const;   // the field's bytes in the record buffer
    std::string_view RawAt(const char* record) const
    {
        return {record + m_offset, static_cast<std::size_t>(m_length)};
    }
    bool IsNullAt(const char* record) const;
    double DoubleAt(const char* record) const;  // numeric value of a record's bytes (memos: 0)

    // Writers of the current record buffer. Each answers code::kSuccess or the code the lock check refused
    // with (also set as the engine's error code). A value that does not fit throws XbaseError (kErrLen).
    int Assign(std::string_view text);  // padded or cut to the width; numbers and dates are read from text
    int AssignN(const char* bytes, std::size_t length) { return Assign(std::string_view(bytes, length)); }
    int AssignLong(std::int64_t value);
    int AssignDouble(double value);
    // An N or F field takes a plain decimal text ("-12.5": no sign but "-", no leading zero, no exponent,
    // at most the field's decimals, at most 15 digits) as the bytes AssignDouble would write for its value,
    // without converting it; false, and nothing written, for any other text or field, or when it does not fit.
    bool AssignPlainDecimal(std::string_view text);
    int AssignDateTime(std::string_view text);  // "YYYYMMDDhh:mm:ss" (a D field takes the date part)
    int AssignNull();
    int MemoAssign(std::string_view text);  // M: UTF-8 text; G, X: bytes
    int MemoAssignBytes(std::string_view bytes);
    // The field's bytes as they are (the width exactly); for copying between same-shaped fields.
    int AssignRaw(std::string_view bytes);

private:
    friend class Table;
    int Prepare();  // lock check and change bookkeeping before a write
    char* Buffer() const;
    void SetNull(bool null);
    void FillBlank(char* p) const;  // the blank contents of this field at p
    std::int64_t MemoBlock(const char* record) const;
    void SetMemoBlock(char* record, std::int64_t block) const;
    std::string NumberText(double value) const;  // N and F: right-aligned with the decimals; throws when too wide
    int StoreDateTime(std::int64_t julian, std::int64_t ms);

    Table& m_table;
    std::string m_name;
    char m_type;          // as callers know it
    char m_diskType = 0;  // letter in the header
    int m_offset;
    int m_length;
    int m_decimals;
    bool m_binary;
    int m_index = 0;  // 0-based position among the fields
    int m_nullBit = -1;
};

}  // namespace qs::xbase
