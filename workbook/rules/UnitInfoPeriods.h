// Copying a unit's attributes (the data cells of the information report) into the unit's records of the
// task's other report periods, for the units selected in the unit list. It writes straight into the report
// tables, not into the open sheets.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qs::api {
class TDataCell;
class TReport;
class TTask;
}  // namespace qs::api

namespace qs::workbook {

// How the values reach the other periods: each unit's own values of the current period, or the current
// unit's values for every unit.
enum class TApplyMode { OwnValues, FixedValues };

struct TCellItem {
    api::TDataCell* Cell = nullptr;
    std::string Value;
};

struct TRpfCellCollection {
    api::TReport* Report = nullptr;
    std::int64_t RecNo = 0;  // the report table's current record when collected
    std::vector<TCellItem> Items;
};

class TUpdateDbCellValuFactory {
public:
    TUpdateDbCellValuFactory(api::TTask& task, std::vector<std::string> periods,
                             std::vector<api::TDataCell*> cells);

    // The current values of the cells (the current unit in the current period), grouped by report.
    void Collect();
    // Writes the collected values for the unit at record recNo of the information report's table: into
    // each period of the list (the current one left out for OwnValues, whose values are first read from
    // that unit's own records). False when the record cannot be reached.
    bool ApplyToUnit(std::int64_t recNo, TApplyMode mode);
    const std::vector<TRpfCellCollection>& Collection() const { return m_collection; }
    // The reports' tables back on the records they were on when collected.
    void RestorePositions();

private:
    void ReadOwnValues(const std::string& userid, const std::string& btype);
    void WritePeriod(const std::string& bbq, const std::string& userid, const std::string& btype);

    api::TTask& m_task;
    std::vector<std::string> m_periods;
    std::vector<api::TDataCell*> m_cells;
    std::vector<TRpfCellCollection> m_collection;
};

// The attribute cells: the information report's data cells of type C, D, I, L or N; none while an analysis
// sheet is current.
std::vector<api::TDataCell*> UnitInfoCells(api::TTask& task, const api::TReport* currentReport);
// The question asked with two or more units; nullopt when the user stops.
std::optional<TApplyMode> AskApplyMode(api::TTask& task);
std::string ApplyChoiceText(api::TTask& task);
// The whole operation for the given cells, periods and units (record numbers of the information table, in
// selection order); the table returns to its record afterwards and the sheet mode is off meanwhile. False
// when the user stopped it.
bool UpdateCellsToPeriods(api::TTask& task, const std::vector<api::TDataCell*>& cells,
                          const std::vector<std::string>& periods, const std::vector<int>& unitRecNos);
// With the task's attribute cells and period list.
bool ApplyUnitInfoToPeriods(api::TTask& task, const api::TReport* currentReport,
                            const std::vector<int>& unitRecNos);

}  // namespace qs::workbook
