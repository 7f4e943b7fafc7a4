// The units of the current period as the main window lists them: the information table's records of the
// period in "MainIndex" order, narrowed by the task's unit filter. The list is read from the index in pieces
// as rows are wanted (a period of tens of thousands of units opens as fast as a small one), and a row's fields
// are read from the table only when it is first shown; the fixed unit filters and the tests that select rows.
#pragma once

#include "platform/xbase/Index.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qs::api {
class TTask;
}

namespace qs::shell {

struct TUnitRow {
    int RecNo = -1;
    std::string Userid;
    std::string Upid;
    std::string Btype;
    std::string Username;
    std::string BackMark;     // the returned-data mark, empty when not returned
    std::string BackChanged;  // "1": the returned data were changed since
    bool IsSummary() const { return Btype == "9"; }
};

// How a unit is drawn in the list.
enum class TUnitColour { Normal, Suspect, Returned, ReturnedChanged };

class TUnitList {
public:
    // The records of the task's current period; while the task has query items or matching records,
    // only those in the matching list (when it is not empty). Without a task or period: no rows.
    // Reads the first rows only.
    void Load(api::TTask* task);
    void Clear();
    // All the rows (those not read yet are read now).
    int Count() const;
    // The rows read so far; a grid shows these and asks for more as it scrolls.
    int Loaded() const { return static_cast<int>(m_recNos->size()); }
    bool CanFetchMore() const { return !m_complete; }
    // Reads up to n more rows; answers how many came.
    int FetchMore(int n) const;
    // Told before and after rows first..last join the list (not for the first rows Load reads).
    void SetGrowListener(std::function<void(int first, int last, bool done)> listener)
    {
        m_grow = std::move(listener);
    }
    int RecNo(int row) const;
    // The row's fields, read once (the table's position is kept).
    const TUnitRow& Row(int row) const;
    // The code column: "*" in front of a summary unit's id.
    std::string CodeText(int row) const;
    TUnitColour Colour(int row) const;
    int RowOfRecNo(int recNo) const;
    // The row of that unit (any kind when btype is empty); -1 when the list does not hold it.
    int RowOfUnit(const std::string& userid, const std::string& btype) const;
    // The rows for which test holds.
    std::vector<int> RowsWhere(const std::function<bool(const TUnitRow&)>& test) const;
    api::TTask* Task() const { return m_task; }

private:
    // Reads rows first..last of one block of rows into it.
    void ReadRows(std::vector<TUnitRow>& block, int first, int last) const;
    int Fetch(int n, bool tell) const;
    // Reads rows until the list holds row (or all there are).
    void ReachRow(int row) const;
    bool Shown(int recNo) const
    {
        return recNo >= 0 && static_cast<std::size_t>(recNo) < m_shown.size() &&
               m_shown[static_cast<std::size_t>(recNo)];
    }

    api::TTask* m_task = nullptr;
    std::string m_prefix;  // the period's part of the key
    // The matching records when the unit filter narrows the list, by record number.
    std::vector<bool> m_shown;
    bool m_filtered = false;
    mutable bool m_complete = true;
    mutable bool m_started = false;  // the last index entry read is m_afterKey, m_afterRecNo
    mutable std::string m_afterKey;
    mutable std::int64_t m_afterRecNo = 0;
    xbase::TableIndex::ChangeStamp m_stamp;  // the index as Load found it (see the kept periods)
    // Shared with the kept periods once the whole period is read; never grows after that.
    mutable std::shared_ptr<std::vector<int>> m_recNos = std::make_shared<std::vector<int>>();
    // The rows read, in blocks of rows read together; a block once made never moves its rows.
    mutable std::vector<std::unique_ptr<std::vector<TUnitRow>>> m_blocks;
    std::function<void(int, int, bool)> m_grow;
};

// Forgets the periods' record numbers kept for lists loaded again (see UnitList.cpp).
void ForgetKeptPeriods();

// The fields of one record of the information table (the table's position is kept).
TUnitRow ReadUnitRecord(api::TTask& task, int recNo);

// The selection tests of the grid-selection actions. The two returned-data tests hold only for units that
// are no summary units, and only when the information report has the returned-data cell.
bool IsBaseUnitRow(const TUnitRow& row);
bool IsReturnedRow(const api::TTask& task, const TUnitRow& row);
bool IsReturnedChangedRow(const api::TTask& task, const TUnitRow& row);

// What a fixed filter does when it finds nothing besides raising its text.
enum class TEmptyFilter { Raise, RemoveItems, ShowAll };

struct TUnitFilter {
    const char* Action;
    const char* Condition;     // a keyword; empty for the two returned-data filters
    const char* NothingFound;  // raised when no unit passes
    const char* Suffix;        // the caption suffix while the filter is shown
    TEmptyFilter Empty;
    bool UpdateActions;  // the action updater runs after the filter was applied
};

// The eight filters by a fixed condition, in menu order.
const std::vector<TUnitFilter>& UnitFilters();
const TUnitFilter* FindUnitFilter(std::string_view action);
// The condition the filter passes to the task: the keyword, or the returned-data condition compiled on the
// information report without error boxes. Raises "任务中未设置退回标记字段" / "任务中未设置退回修改字段" when
// the task has no such condition.
std::string UnitFilterCondition(api::TTask& task, const TUnitFilter& filter);

// The query items run over the current period's records into the task's matching list, with the progress
// object ("正在查询...", 100 steps); on a failure the list is cleared and the failure passes on. Nothing
// without query items.
void RunQbeQuery(api::TTask& task);

// The record key of a unit without its kind (period padded to 8, code padded to 18), which finds a unit
// whatever its kind.
std::string UnitSearchKey(const std::string& bbq, const std::string& userid);
// The record number of the first record of the period with that code; -1 when there is none.
int FindUnitByCode(api::TTask& task, const std::string& userid);

}  // namespace qs::shell
