// The table object through which the system reads and writes its DBF tables: a table component (file
// name, production index opened with the table, records marked deleted hidden from its moves, a
// before-first flag, bookmarks, tags and scopes) with a field catalogue and the interface ITable.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "lib/class/uInterface.h"
#include "platform/xbase/Engine.h"
#include "share/api/storage/uRpAbstractTask.h"

namespace qs::xbase {
class Table;
class TableIndex;
}  // namespace qs::xbase

namespace qs::api {

class TFields;
class TRpDataset;

// One field of the catalogue: its name and the catalogue it belongs to.
class _TField : public lib::TMyInterfacedObject, public IField {
public:
    _TField(TCreateKey key, TFields& owner, std::string name);

    std::int32_t _AddRef() noexcept override { return TMyInterfacedObject::_AddRef(); }
    std::int32_t _Release() noexcept override { return TMyInterfacedObject::_Release(); }

    std::string GetName() override { return m_name; }
    char GetType() override;
    std::int64_t GetLength() override;
    int GetDecimals() override;
    std::string GetAsString() override;
    void SetAsString(std::string_view value) override;
    double GetAsFloat() override;
    void SetAsFloat(double value) override;
    std::int64_t GetAsInteger() override;
    void SetAsInteger(std::int64_t value) override;
    TDateTime GetAsDateTime() override;
    void SetAsDateTime(TDateTime value) override;
    bool GetAsBoolean() override;
    void SetAsBoolean(bool value) override;

private:
    xbase::Table& Table();
    TFields& m_owner;
    std::string m_name;
};

// A collection item that owns one _TField.
class TfieldItem {
public:
    TfieldItem(TFields& owner, std::string name);
    ~TfieldItem();
    TfieldItem(const TfieldItem&) = delete;
    TfieldItem& operator=(const TfieldItem&) = delete;
    _TField& Field() noexcept { return *m_field; }

private:
    lib::TManualPtr<_TField> m_field;
};

// The field catalogue of a table: one item per field, in the table's order.
class TFields : public lib::TMyInterfacedObject, public IFields {
public:
    explicit TFields(TCreateKey key) noexcept : TMyInterfacedObject(key) {}
    ~TFields() override;

    std::int32_t _AddRef() noexcept override { return TMyInterfacedObject::_AddRef(); }
    std::int32_t _Release() noexcept override { return TMyInterfacedObject::_Release(); }

    int Count() override { return static_cast<int>(m_items.size()); }
    lib::TIntfPtr<IField> FieldByName(std::string_view name) override;
    lib::TIntfPtr<IField> GetField(int index) override;

    // Binds the catalogue to a table and rebuilds the items from its fields (nullptr: empty).
    void Rebind(xbase::Table* table);
    xbase::Table* BoundTable() const noexcept { return m_table; }

private:
    xbase::Table* m_table = nullptr;
    std::vector<std::unique_ptr<TfieldItem>> m_items;
};

class TRpDataset : public ITable {
public:
    // A dataset on the data module's engine; the file is named by FileNameOverride before opening.
    TRpDataset();
    explicit TRpDataset(xbase::Engine& engine);
    virtual ~TRpDataset();
    TRpDataset(const TRpDataset&) = delete;
    TRpDataset& operator=(const TRpDataset&) = delete;

    // A component's reference count: an ITable reference never frees the dataset; its owner does.
    std::int32_t _AddRef() noexcept override { return -1; }
    std::int32_t _Release() noexcept override { return -1; }

    // The component's settings and creation lists.
    std::string FileNameOverride;
    bool AutoOpenIndex = true;
    std::vector<xbase::FieldInfo> FieldDefs;
    std::vector<xbase::TagInfo> TagDefs;
    std::function<void()> OnReposition;

    // Opens the file with its production index, in record order, on the first record, and rebuilds the
    // catalogue. Raises the engine's error when the file cannot be opened.
    virtual void Open();
    // Creates the file from FieldDefs and TagDefs (overwriting it) and opens it as Open does.
    void CreateTable();
    bool Active() const noexcept { return m_table != nullptr; }
    xbase::Table* Table() const noexcept { return m_table.get(); }
    xbase::TableIndex* Index() const noexcept;
    TFields& Fields() noexcept { return *m_fields; }

    // Locks the current record; raises "Lock Required." when another program holds it.
    void RecordLock();
    // Writes a changed current record and lets go of the record locks; a refused write raises as Skip's
    // does, the locks going all the same.
    void Unlock();
    // Marks the current record deleted.
    void Delete();
    // The current record's number, or -1 before the first record and 0 at end of file.
    int BookMark();
    void GoBookMark(int recNo);

    // Appends the record being built. A refused append raises: "Unique key violation." for a duplicate key
    // under a tag that refuses duplicates, else the engine's reason; the table then leaves appending.
    virtual void PostAppend() override;

    // ITable
    void GoTop() override;
    void GoBottom() override;
    int Skip(int n) override;
    int Next() override { return Skip(1); }
    int Prior() override { return Skip(-1); }
    bool Eof() override;
    bool Bof() override;
    lib::TIntfPtr<IFields> GetFields() override { return lib::TIntfPtr<IFields>(m_fields.get()); }
    int RecordCount() override;
    int RecNo() override { return BookMark(); }
    bool GotoRecNo(int n) override;
    bool IsEmpty() override;
    std::string GetFieldTextByIndex(int i) override;
    void SetFieldTextByIndex(int i, std::string_view text) override;
    void LockAndDelete() override;
    void SetFieldText(std::string_view name, std::string_view text) override;
    std::string GetFieldText(std::string_view name) override;
    void AppendStart() override;
    void CancelEdit() override;
    void SetTag(std::string_view name) override;
    void SetScope(std::string_view low, std::string_view high) override;
    bool Seek(std::string_view key) override;
    bool SeekNext(std::string_view key) override;
    void OpenFile(std::string_view name) override;
    void Close() override;
    std::string GetFileName() override { return FileNameOverride; }
    void SetFileName(std::string_view name) override { FileNameOverride = std::string(name); }

private:
    xbase::Table& Require();
    std::string FieldNameAt(int i);
    bool SkipDeleted(int dir);
    bool SeekLive(bool next, std::string_view key);
    void Repositioned();

    xbase::Engine& m_engine;
    std::unique_ptr<xbase::Table> m_table;
    lib::TManualPtr<TFields> m_fields;
    bool m_bof = false;
};

// A run of writes into datasets (a load, a copy): each added table's file lock is held until End, so that
// the table engine writes the appended records, their counts and the index pages in large pieces instead of
// after every record (xbase::BulkWrite). Other programs wait to write meanwhile. A table closed before End
// ended its part on closing; the datasets themselves must outlive the run.
class TBulkWrite {
public:
    TBulkWrite() = default;
    // Ends the run; a failure to write stays the engine's error code.
    ~TBulkWrite();
    TBulkWrite(const TBulkWrite&) = delete;
    TBulkWrite& operator=(const TBulkWrite&) = delete;
    // Takes the dataset's table into the run (an inactive or read-only one is left out). Raises "Lock
    // Required." when another program holds the table.
    void Add(TRpDataset& dataset);
    // Writes what the run held back and lets go of the locks; raises the first table's failure.
    void End();

private:
    struct TEntry {
        TRpDataset* dataset;
        std::uint64_t serial;
    };
    std::vector<TEntry> m_entries;
};

// Counts the records from the top with Next, then returns to the record it started on; 0 without a table.
int CountRecords(TRpDataset* dataset);

// Whether an open table has the layout that a dataset's creation lists describe.
bool SameTableLayout(xbase::Table& table, const TRpDataset& dataset);

}  // namespace qs::api
