/*
 * Holds two keyed in-memory stores. TMemTable has a definition phase, where fields are added while
 * it is inactive, and a data phase entered by SetActive(true), which fixes the record size as the
 * sum of the field sizes; each record is then a zero-filled byte buffer of that size, and typed
 * reads and writes copy a field's bytes at its offset. TMemoGrid keeps key and row pairs,
 * appending when unsorted and inserting at the case-insensitive lower-bound position when sorted.
 */
#include "lib/MemTable.h"

#include <algorithm>
#include <cstring>

#include "lib/IntList.h"
#include "lib/RtlText.h"
#include "lib/Texts.h"
#include "platform/base/Error.h"
#include "platform/encoding/Gbk.h"

namespace qs::lib {

void TMemTable::CheckState(bool mustBeActive) const
{
    // Field definitions may change only while inactive and records only while active; the wrong
    // state raises kMemTableState.
    if (m_active != mustBeActive) throw qs::Exception(texts::kMemTableState);
}

const TMemTable::TFieldDef& TMemTable::Field(int index) const
{
    if (index < 0 || index >= FieldCount()) RaiseListIndexError(index);
    return m_fields[static_cast<std::size_t>(index)];
}

const TMemTable::TFieldDef& TMemTable::TypedField(int index, TFieldType type) const
{
    const TFieldDef& field = Field(index);
    // GetFloat, SetFloat, GetString and SetString go through this, so a field's bytes are only
    // read or written as the type it was defined with.
    if (field.type != type) throw qs::Exception(texts::kMemTableFieldType);
    return field;
}

int TMemTable::AddField(TFieldType type, std::int32_t size)
{
    CheckState(false);
    m_fields.push_back({type, size});
    return FieldCount() - 1;
}

int TMemTable::AddIntField() { return AddField(ftInteger, 4); }

int TMemTable::AddFloatField() { return AddField(ftFloat, 8); }

int TMemTable::AddStringField(std::int32_t size)
{
    // A negative size becomes 0, so the field takes no bytes in a record.
    return AddField(ftString, std::max<std::int32_t>(size, 0));
}

void TMemTable::CopyStructure(const TMemTable& other)
{
    CheckState(false);
    // Iterating over a copy lets a table copy its own structure: AddField grows m_fields, which
    // would invalidate iterators into it.
    for (const TFieldDef& field : std::vector<TFieldDef>(other.m_fields)) AddField(field.type, field.size);
}

void TMemTable::ClearFields()
{
    CheckState(false);
    m_fields.clear();
}

void TMemTable::SetActive(bool value)
{
    if (value == m_active) return;
    if (value) {
        m_recordSize = 0;
        // An integer, a float and a 10-byte string field give 4 + 8 + 10 = 22 bytes. Field sizes
        // are summed only here, so every record added later has this size.
        for (const TFieldDef& field : m_fields) m_recordSize += field.size;
    } else {
        // Deactivating drops every record while the field list stays.
        m_records.clear();
    }
    m_active = value;
}

int TMemTable::AddRecord(std::string_view key)
{
    CheckState(true);
    m_records.emplace_back(std::string(key),
                           std::vector<std::uint8_t>(static_cast<std::size_t>(m_recordSize), 0));
    return RecordCount() - 1;
}

void TMemTable::DeleteRecord(int index)
{
    CheckState(true);
    // Called only for its bounds check, which raises the list index error for an index outside the
    // records.
    GetKey(index);
    m_records.erase(m_records.begin() + index);
}

void TMemTable::ClearRecords()
{
    CheckState(true);
    while (!m_records.empty()) m_records.pop_back();
}

void TMemTable::ReadField(int fieldIndex, const std::uint8_t* record, void* dest) const
{
    CheckState(true);
    // Field and FieldOffset check the field index; the record pointer is not checked and must
    // address at least RecordSize bytes.
    std::memcpy(dest, record + FieldOffset(fieldIndex), static_cast<std::size_t>(Field(fieldIndex).size));
}

void TMemTable::WriteField(int fieldIndex, std::uint8_t* record, const void* src) const
{
    CheckState(true);
    std::memcpy(record + FieldOffset(fieldIndex), src, static_cast<std::size_t>(Field(fieldIndex).size));
}

double TMemTable::GetFloat(int recIndex, int fieldIndex) const
{
    TypedField(fieldIndex, ftFloat);
    double value;
    ReadField(fieldIndex, RecordBuffer(recIndex), &value);
    return value;
}

void TMemTable::SetFloat(int recIndex, int fieldIndex, double value)
{
    TypedField(fieldIndex, ftFloat);
    WriteField(fieldIndex, RecordBuffer(recIndex), &value);
}

std::string TMemTable::GetString(int recIndex, int fieldIndex) const
{
    const TFieldDef& field = TypedField(fieldIndex, ftString);
    std::string bytes(static_cast<std::size_t>(field.size), '\0');
    ReadField(fieldIndex, RecordBuffer(recIndex), bytes.data());
    return enc::GbkToUtf8(Trim(bytes));
}

void TMemTable::SetString(int recIndex, int fieldIndex, std::string_view value)
{
    const TFieldDef& field = TypedField(fieldIndex, ftString);
    std::string bytes = enc::Utf8ToGbk(value);
    // The GBK bytes are cut to the length GbkCutLength gives for the field size and then padded
    // with zero bytes to exactly that size, so WriteField's memcpy reads no more than the string
    // holds.
    bytes.resize(enc::GbkCutLength(bytes, static_cast<std::size_t>(field.size)));
    bytes.resize(static_cast<std::size_t>(field.size), '\0');
    WriteField(fieldIndex, RecordBuffer(recIndex), bytes.data());
}

TMemTable::TFieldType TMemTable::FieldType(int index) const { return Field(index).type; }

std::int32_t TMemTable::FieldSize(int index) const { return Field(index).size; }

std::int32_t TMemTable::FieldOffset(int index) const
{
    Field(index);
    std::int32_t offset = 0;
    // Offsets are recomputed by summing the sizes of the earlier fields: with fields of 4, 8 and
    // 10 bytes, field 2 starts at 12.
    for (int i = 0; i < index; ++i) offset += m_fields[static_cast<std::size_t>(i)].size;
    return offset;
}

const std::string& TMemTable::GetKey(int recIndex) const
{
    if (recIndex < 0 || recIndex >= RecordCount()) RaiseListIndexError(recIndex);
    return m_records[static_cast<std::size_t>(recIndex)].first;
}

int TMemTable::IndexOfKey(std::string_view key) const
{
    // Linear scan, so the first record whose key matches in any letter case wins.
    for (std::size_t i = 0; i < m_records.size(); ++i)
        if (enc::SameText(m_records[i].first, key)) return static_cast<int>(i);
    return -1;
}

std::uint8_t* TMemTable::RecordBuffer(int recIndex)
{
    GetKey(recIndex);
    return m_records[static_cast<std::size_t>(recIndex)].second.data();
}

const std::uint8_t* TMemTable::RecordBuffer(int recIndex) const
{
    GetKey(recIndex);
    return m_records[static_cast<std::size_t>(recIndex)].second.data();
}

void TMemoGrid::CheckIndex(int index) const
{
    if (index < 0 || index >= RowCount()) RaiseListIndexError(index);
}

bool TMemoGrid::Find(std::string_view key, int& index) const
{
    const auto it = std::lower_bound(
        m_rows.begin(), m_rows.end(), key,
        [](const auto& row, std::string_view k) { return enc::CompareText(row.first, k) < 0; });
    // Index is the insertion point even when the key is absent; AddRow uses it to keep a sorted
    // grid in order.
    index = static_cast<int>(it - m_rows.begin());
    return it != m_rows.end() && enc::SameText(it->first, key);
}

int TMemoGrid::AddRow(std::string_view key)
{
    int index = RowCount();
    // An unsorted grid appends and allows repeated keys; in a sorted grid a found key has its TRow
    // replaced, which destroys the old row and its cells.
    if (m_sorted && Find(key, index)) {
        m_rows[static_cast<std::size_t>(index)].second = std::make_unique<TRow>();
        return index;
    }
    m_rows.emplace(m_rows.begin() + index, std::string(key), std::make_unique<TRow>());
    return index;
}

void TMemoGrid::DeleteRow(int index)
{
    CheckIndex(index);
    m_rows.erase(m_rows.begin() + index);
}

const std::string& TMemoGrid::GetKey(int index) const
{
    CheckIndex(index);
    return m_rows[static_cast<std::size_t>(index)].first;
}

TRow& TMemoGrid::GetRow(int index) const
{
    CheckIndex(index);
    return *m_rows[static_cast<std::size_t>(index)].second;
}

void TMemoGrid::SetSorted(bool value)
{
    // Rows are sorted only when sorting is turned on; turning it off keeps the current order.
    if (value && !m_sorted) Sort();
    m_sorted = value;
}

void TMemoGrid::Sort()
{
    // stable_sort keeps rows whose keys are equal ignoring case in their previous order.
    std::stable_sort(m_rows.begin(), m_rows.end(),
                     [](const auto& a, const auto& b) { return enc::CompareText(a.first, b.first) < 0; });
}

}  // namespace qs::lib
