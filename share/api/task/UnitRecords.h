// The records of a report unit across the reports of a task: its records in the information table, its
// subordinates, changing its code or its upper unit in every report and period, deleting its records, and
// copying its record into another dataset's table. Writes switch sheet mode off for their duration.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace qs::lib {
class TIntList;
}
namespace qs::xbase {
class Table;
}

namespace qs::api {

class TReport;
class TRpDataset;
class TTask;

// ---- keys and lookups ----

// The information table has a record of the key; it then stands on it. Contains: the same, the table's
// position kept.
bool XxbHasRecord(TTask& task, const std::string& bbq, const std::string& userid, const std::string& btype);
bool XxbContainsRecord(TTask& task, const std::string& bbq, const std::string& userid,
                       const std::string& btype);
// Appends to every fixed report a record of the registered unit as a summary unit for the current period
// (with its name and upper code where the report has them) and calculates the report's formulas.
void AddRegisteredSummaryRecords(TTask& task);
// The key (BBQ, USERID, BTYPE) of record recNo, which becomes the current one.
std::string GetRecordKeyAt(xbase::Table& data, std::int64_t recNo);
// Sorts record numbers by the keys of their records (byte order); the current record is kept.
void SortRecNosByKey(xbase::Table& data, std::vector<std::int32_t>& recNos);

// ---- code and upper-unit changes ----

// A code change that may have been stopped while it moved a variable-length report's rows: HeldBefore
// names, as "BBQ|REPORT", the variable-length reports where the new code held rows before the change began
// (PlanarRowsHeld). Anywhere else, rows found under both codes are a stopped move, and the rows still under
// the old code follow.
struct TCodeChangeStart {
    std::set<std::string> HeldBefore;
};
// The variable-length reports of the dataset holding rows of the key, per period of the task's list.
std::set<std::string> PlanarRowsHeld(TTask& task, const std::string& userid, const std::string& btype,
                                     const std::string& datasetName);

// The information table of the dataset's, or the current tables for "" and "main".
// Changes a unit's code and/or upper unit in the current period or in every period of the task's list.
void ChangeUnitCode(TTask& task, bool allPeriods, const std::string& oldUpid, const std::string& oldUserid,
                    const std::string& btype, const std::string& newUpid, const std::string& newUserid,
                    const std::string& datasetName, const TCodeChangeStart* start = nullptr);
// One period; a report that already has the new key, or lacks the old one, is left alone (and logged for the
// information report), except for a stopped move (start). True when something changed.
bool ChangeUnitCodeInPeriod(TTask& task, const std::string& bbq, const std::string& oldUpid,
                            const std::string& oldUserid, const std::string& btype,
                            const std::string& newUpid, const std::string& newUserid,
                            const std::string& datasetName, const TCodeChangeStart* start = nullptr);
// Every unit of the period under oldUpid gets newUpid; with newUpid "--" a base unit gets the registered
// unit's code instead.
void ReparentUnits(TTask& task, const std::string& bbq, const std::string& oldUpid,
                   const std::string& newUpid, const std::string& datasetName);
void ReparentUnitsInPeriod(TTask& task, const std::string& bbq, const std::string& oldUpid,
                           const std::string& newUpid);

// ---- deleting ----

// Every record of the key in each report's main data table.
void DeleteUnitRecords(TTask& task, const std::vector<TReport*>& reports, const std::string& bbq,
                       const std::string& userid, const std::string& btype);
// The same with the key of the information table's current record.
void DeleteCurrentUnitRecords(TTask& task, const std::vector<TReport*>& reports);

// The records of units in the tax-authority datasets and the same-unit datasets, deleted before the units
// go from the main tables. For each record of the information table listed: the unit's records of every
// period from the same-unit datasets its attribute selects, and its records of that period from the
// report's tax-authority tables the attribute selects.
struct TSameBBHinfo {
    TRpDataset* Table = nullptr;
    std::vector<std::string> Periods;  // the periods the table holds
};
struct TDelinfo {
    std::string Mask;
    std::vector<TSameBBHinfo> SameBbh;
    std::vector<TRpDataset*> TaxTables;
};
class TDeleteTax {
public:
    TDeleteTax(TTask& task, const lib::TIntList& recNos);
    ~TDeleteTax();
    TDeleteTax(const TDeleteTax&) = delete;
    TDeleteTax& operator=(const TDeleteTax&) = delete;

    // Only for a task with tax-authority datasets; progress shown for more than one record.
    void Execute();
    // What a unit of that attribute reaches, worked out once per attribute.
    const TDelinfo& GetDelinfo(const std::string& mask);
    void Clear();

private:
    TTask& m_task;
    const lib::TIntList& m_recNos;
    std::map<std::string, std::unique_ptr<TDelinfo>> m_infos;
};
void DeleteTaxRecords(TTask& task, const lib::TIntList& recNos);

// ---- collecting record numbers of the information table ----

// The records of the period whose UPID is upid; with recursive also the subordinates of each summary unit
// among them (other than upid itself). The table's position and tag are kept.
void CollectSubUnitRecords(lib::TIntList& list, TTask& task, const std::string& bbq, bool recursive,
                           const std::string& upid);
// The subordinates of the summary unit, then its own record when there is one.
void CollectUnitTreeRecords(lib::TIntList& list, TTask& task, const std::string& bbq, bool recursive,
                            const std::string& userid);

// ---- copying and tax-authority tables ----

// Copies the unit's records of the report into the dataset's table (the unit of the current position: the
// task's in sheet mode, else the information table's current record); a unit without records in the report
// loses its records in the dataset. Not for analysis kinds, and only into an open table.
void CopyUnitRecordToDataset(TReport& report, TRpDataset& dataset);
// The report's tax-authority tables that the attribute selects ("1" in the first place 外税, second 国税,
// third 地税; padded on the left with "0"), in that order.
std::vector<std::pair<std::string, TRpDataset*>> GetTaxTablesOfMask(TReport& report, const std::string& mask);

// ---- units in a new period ----
struct TUser;
// The units of srcBbq get records in newBbq in every report: the registered base unit alone, or after
// "即将添加报表户清单中的全部报表户，是否继续?" every unit of the report-unit list.
void AddUnitsToPeriod(TTask& task, const std::vector<TReport*>& reports, const std::string& srcBbq,
                      const std::string& newBbq);
// The unit's records of newBbq in every report: the information record copied from srcBbq (or made blank),
// planar rows from the code table and from the previous period, one calculated record elsewhere.
void AddUnitToReports(const TUser& unit, const std::string& srcBbq, const std::string& newBbq, TTask& task,
                      const std::vector<TReport*>& reports);
// The two row sources of a planar report for a unit's new period; each does nothing unless the report asks
// for it. A code group the dictionary lacks gives no rows.
void FillRowsFromCodeTable(TReport& report, const std::string& bbq, const std::string& userid,
                           const std::string& btype);
void CarryPlanarRows(TReport& report, const std::string& bbq, const std::string& userid,
                     const std::string& btype);
// The information table's records of the current period that pass the query-by-example unit filter, in the
// order of the table's tag (added to recNos).
void CollectQbeUnitRecords(TTask& task, std::vector<std::int32_t>& recNos);

// ---- other ----

struct TTaskKindFlags {
    bool IsSd = false;
    bool IsSdDqOrJt = false;
    bool IsTj = false;
    bool SummaryRegistered = false;
    std::string RegisteredUserId;
};
TTaskKindFlags GetTaskKindFlags(const TTask& task);
// For a task with tax-authority datasets: "refresh in this dataset?"; No raises the silent abort.
void ConfirmRefreshInDataset(const TTask& task);
// "代码审核": the unit-code caption, "未通过审核！", two line breaks, then msg (or the request for a correct
// code when msg is blank).
void ShowCodeAuditMessage(const TTask& task, const std::string& msg);

}  // namespace qs::api
