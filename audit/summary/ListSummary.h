// The summary of list-kind reports (variable-length tables and query lists) for one summary unit. Their
// rows carry ISHJ ("0" an ordinary row, "1" the unit's total row) after the record key, and every index of
// their tables begins with BBQ + USERID + BTYPE + ISHJ. The report's D2GatherType names the way:
//   0 one ordinary row with the sum of the lower units' total rows, and a total row;
//   1 a copy of every lower unit's rows, lower total rows becoming "小计" rows (OPTION "A"), a total row;
//   2 one ordinary row per lower unit (its total row with its name and code), and a total row;
//   3 one ordinary row per top-level code of the code cell's code group, and a total row;
//   4 (and above) one ordinary row per code met, subtotal rows of parent codes with D2SubHJ, a total row.
// Rows whose OPTION begins with "1" (subtotal rows) are never summed; codes of Specialcodelist get their
// own rows but add to neither their parents' rows nor the total.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qs::api {
class TReport;
class TTask;
}  // namespace qs::api
namespace qs::xbase {
class Table;
}

namespace qs::audit {

// The way a report is summed: D2GatherType, values above 4 taken as 4.
int GatherWayOf(const api::TReport& report);

// The records whose key on the table's current tag begins with prefix, in key order (the first `limit`
// when it is above 0), read from the index alone: the table does not move.
std::vector<std::int64_t> KeyRecords(xbase::Table& table, const std::string& prefix, std::int64_t limit = 0);

// The rows of one list-kind report's table that a run of summaries reads, kept by unit: a run reads each
// unit's rows once, though every summary unit above it reads them again. With wholePeriod the first use
// reads every row of the period in one walk of the main tag (for a run over most of the units: a summary
// along the tree); otherwise each unit's rows are read at their first use. Only what the report's way
// reads is kept: numbers as 8-byte floats, texts side by side in one buffer. The run must hold the table to
// itself (BulkWrite); the summers read a unit's rows again once they wrote them.
class TListRows {
public:
    TListRows(api::TReport& report, xbase::Table& table, bool wholePeriod);
    ~TListRows();
    TListRows(const TListRows&) = delete;
    TListRows& operator=(const TListRows&) = delete;

private:
    friend class TListSummer;
    struct TImpl;
    std::unique_ptr<TImpl> m;
};

// One list-kind report's summary for one summary unit, in three steps: Prepare before the lower units,
// AddChild for each of them in key order, Write afterwards. Data-engine failures propagate.
class TListSummer {
public:
    // table: the report's table in the current dataset; rows: the run's rows of that table.
    TListSummer(api::TTask& task, api::TReport& report, xbase::Table& table, TListRows& rows);
    ~TListSummer();
    TListSummer(const TListSummer&) = delete;
    TListSummer& operator=(const TListSummer&) = delete;

    // Starts the sums. Ways 3 and 4 on a report without its code cell leave the rows and do nothing at all.
    void Prepare();
    // The information table stands on the lower unit's record. Reads the lower unit's rows; writes nothing.
    void AddChild(xbase::Table& xxb);
    // Writes the summary unit's rows; btype is that of the unit's information record. Every way but 1
    // first deletes the summary unit's records of the period (ordinary, subtotal and total rows); old and
    // new rows change in one bulk run of the table.
    void Write(const std::string& bbq, const std::string& userid, const std::string& btype);

private:
    struct TImpl;
    std::unique_ptr<TImpl> m;
};

// Appends to dest the rows of the units below userId in the period (ordinary rows, or the total rows with
// totalRows; subtotal rows never), as rows of userId: ISHJ "0", BTYPE "9", OPTION "0". With recursive the
// units below a lower summary unit follow it, their rows appended as rows of userId too. Only for
// list-kind reports; the information table and source keep their records and tags.
void CopySubordinateRows(api::TTask& task, const std::string& bbq, const std::string& userId,
                         api::TReport& report, bool recursive, xbase::Table& source, xbase::Table& dest,
                         bool totalRows);

}  // namespace qs::audit
