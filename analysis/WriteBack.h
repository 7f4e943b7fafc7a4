// Writing values of an analysis table (a temporary indicator table, the pivot's list) back into the basic
// tables: which basic cell a column names, and a log of the fields written so that a stopped or failed
// write-back can put every table back as it was.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/xbase/Table.h"

namespace qs::api {
class TDataCell;
class TReport;
}  // namespace qs::api

namespace qs::lib {
class IProgress;
}

namespace qs::analysis {

// The data cell a column of an analysis table writes into: its indicator names (through the information
// report, "->" for another report) a non-fixed data cell of a basic or variable-length report. nullptr
// for the unit-code and unit-name indicators and for expressions.
api::TDataCell* WriteBackTarget(api::TReport& xxb, const api::TDataCell& column);

// The indicator text of a data cell ("" without one).
std::string ZbExpressionOf(const api::TDataCell& cell);

// The data table of a report, opened when needed; raises naming the file when it cannot be opened.
xbase::Table& OpenReportTable(api::TReport& report);

// Every field written through the log is remembered with its old contents first; unless Commit is called,
// the destructor (or Rollback) writes the old contents back and marks the records the log appended as
// deleted, so that the tables show what they showed before.
class TWriteBackLog {
public:
    TWriteBackLog() = default;
    ~TWriteBackLog();
    TWriteBackLog(const TWriteBackLog&) = delete;
    TWriteBackLog& operator=(const TWriteBackLog&) = delete;

    // The value text into the cell's field of the table's current record (converted by the field's type).
    void Write(xbase::Table& table, api::TDataCell& cell, const std::string& value);
    // A record appended to the table (it is current).
    void Appended(xbase::Table& table);
    void Commit();
    void Rollback() noexcept;
    std::size_t Count() const { return m_fields.size(); }

private:
    struct TField {
        xbase::Table* Table;
        std::int64_t RecNo;
        std::string Name;
        std::string Old;
    };
    struct TRecord {
        xbase::Table* Table;
        std::int64_t RecNo;
    };
    std::vector<TField> m_fields;
    std::vector<TRecord> m_appended;
};

// The records a table or list shows: not deleted, neither marked by OPTION "1" nor total rows (ISHJ "1").
bool IsShownRecord(xbase::Table& table);
// Walks the shown records in record order.
template <class F>
void ForEachShownRecord(xbase::Table& table, F&& visit);

// One step of a long run: the bar moves and a stop asked for by the user raises. Nothing without progress.
void WriteBackStep(lib::IProgress* progress);

template <class F>
void ForEachShownRecord(xbase::Table& table, F&& visit)
{
    const std::int64_t count = table.RecCount();
    // Record after record through the table's read-ahead, as a scan in record order reads: not a read from
    // the disk per record.
    for (std::int64_t n = 1; n <= count; ++n) {
        if (table.GoAlong(n) != 0) break;
        if (IsShownRecord(table)) visit();
    }
}

}  // namespace qs::analysis
