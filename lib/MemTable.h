// TMemTable: a typed in-memory table of fixed-size records under text keys (working data of the rounding
// and balancing helpers). TMemoGrid: keyed rows of cell texts with a mark flag.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qs::lib {

class TMemTable {
public:
    enum TFieldType : std::uint8_t { ftInteger = 0, ftFloat = 1, ftString = 2 };

    TMemTable() = default;
    TMemTable(const TMemTable&) = delete;
    TMemTable& operator=(const TMemTable&) = delete;

    // Definition state (the table off).
    int AddIntField();
    int AddFloatField();
    int AddStringField(std::int32_t size);
    void CopyStructure(const TMemTable& other);
    void ClearFields();

    // On: the record size is fixed. Off: every record goes.
    void SetActive(bool value);
    bool Active() const noexcept { return m_active; }

    // Data state (the table on).
    int AddRecord(std::string_view key);
    void DeleteRecord(int index);
    void ClearRecords();
    void ReadField(int fieldIndex, const std::uint8_t* record, void* dest) const;
    void WriteField(int fieldIndex, std::uint8_t* record, const void* src) const;

    double GetFloat(int recIndex, int fieldIndex) const;
    void SetFloat(int recIndex, int fieldIndex, double value);
    // Text fields hold GBK bytes padded with zero bytes; blanks and control bytes around are trimmed.
    std::string GetString(int recIndex, int fieldIndex) const;
    void SetString(int recIndex, int fieldIndex, std::string_view value);

    int FieldCount() const noexcept { return static_cast<int>(m_fields.size()); }
    TFieldType FieldType(int index) const;
    std::int32_t FieldSize(int index) const;
    std::int32_t FieldOffset(int index) const;
    int RecordCount() const noexcept { return static_cast<int>(m_records.size()); }
    std::int32_t RecordSize() const noexcept { return m_recordSize; }
    const std::string& GetKey(int recIndex) const;
    int IndexOfKey(std::string_view key) const;  // ignoring case; -1 when absent
    std::uint8_t* RecordBuffer(int recIndex);
    const std::uint8_t* RecordBuffer(int recIndex) const;

private:
    struct TFieldDef {
        TFieldType type;
        std::int32_t size;
    };
    void CheckState(bool mustBeActive) const;
    const TFieldDef& Field(int index) const;
    const TFieldDef& TypedField(int index, TFieldType type) const;
    int AddField(TFieldType type, std::int32_t size);

    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> m_records;
    std::vector<TFieldDef> m_fields;
    bool m_active = false;
    std::int32_t m_recordSize = 0;
};

class TRow {
public:
    std::uint8_t Mark = 0;
    std::vector<std::string> Cells;
    int CellCount() const noexcept { return static_cast<int>(Cells.size()); }
};

class TMemoGrid {
public:
    // In a sorted grid a present key keeps its place and gets a new empty row.
    int AddRow(std::string_view key);
    void DeleteRow(int index);
    bool Find(std::string_view key, int& index) const;  // the grid must be sorted
    const std::string& GetKey(int index) const;
    TRow& GetRow(int index) const;
    int RowCount() const noexcept { return static_cast<int>(m_rows.size()); }
    std::uint8_t GetRowMark(int index) const { return GetRow(index).Mark; }
    void SetRowMark(int index, std::uint8_t value) { GetRow(index).Mark = value; }
    void SetSorted(bool value);
    void Sort();

private:
    void CheckIndex(int index) const;
    std::vector<std::pair<std::string, std::unique_ptr<TRow>>> m_rows;
    bool m_sorted = false;
};

}  // namespace qs::lib
