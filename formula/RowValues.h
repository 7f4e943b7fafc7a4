// Values from other rows, reports, tasks and periods: the total and subtotal rows of variable-length
// reports, the same detail row in another period, the reports of this or a related task at a given period
// and unit, and the latest earlier period with data. Every lookup puts back the table positions, indexes
// and modes it changes, also when it raises.
#pragma once

#include "formula/CalcContext.h"

#include <string>
#include <string_view>
#include <vector>

namespace qs::xbase {
class Table;
}

namespace qs::formula {

// The period, unit code and unit type of the mode: the task's in sheet mode, the information report's
// current record in table mode. False when there is none.
struct TModeKey {
    std::string Bbq, Userid, Btype;
};
bool GetModeKey(api::TTask& task, TModeKey& key);

// The text of a variable-length report's total row in the cell's column (the text the sheet shows in
// sheet mode, the table's total row of the current key in table mode); '' when there is none.
std::string TotalRowValue(TCalcContext& host, api::TDataCell& cell);
// The same as an operand of the cell's type.
std::string TotalRowOperand(TCalcContext& host, api::TDataCell& cell);

// The cell's value in the detail row of the calculating (variable-length) report that has the same key
// cell values, offset periods away (-1 the previous period), found on "MainIndex" (useMainIndex) or
// "AuxIndex"; "NULL" without key cells or such a row, the error marker on a failure.
std::string DetailRowValue(TCalcContext& host, const std::string& name, bool useMainIndex, int offset);

// The value of a cell (or field, or expression over fields) of a report of this task (taskName empty) or
// of a related task, at a period ("" the current one, "@n" n periods on, "PRE" the latest earlier period
// with data) and a unit ("" the current one, a code, "*" and a code for its summary record); reportText is
// [row selector "@"] report name ("HJH" selects the total row of a variable-length report).
std::string TaskCellValue(TCalcContext& host, const std::string& taskName, const std::string& reportText,
                          const std::string& cell, const std::string& unit, const std::string& period);

// The latest period before currentPeriod (in the sorted list periods) for which the table has a record of
// the unit (with the row selector's suffix); '' when none.
std::string FindPrePeriod(xbase::Table& table, const std::vector<std::string>& periods,
                          const std::string& rowSelector, const std::string& unitType,
                          const std::string& unitCode, const std::string& currentPeriod);

// A field of the table's current record as an operand, or an expression over its numeric fields
// evaluated on the calculating report; the error marker for an expression naming anything else.
std::string FieldOrExpressionValue(TCalcContext& host, xbase::Table& table, const std::string& name);

// The functions of these values by id (GETHJH, GETXJ, D2EX_CELL, PC, PMI, PMN, HIS, HIS1, TXT, TC,
// TASK_CELL); found is false for an id that is not theirs.
std::string CallRowFunction(TCalcContext& host, int id, std::string_view arguments, bool& found);

}  // namespace qs::formula
