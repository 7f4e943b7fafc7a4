// Services over a task's data tables: the report periods a table holds, the indicator text export of the
// units over a range of periods, the balance data files that keep the rounded values of one unit and
// period, and a few text and evaluation helpers of the same callers.
#pragma once

#include <string>
#include <vector>

namespace qs::lib {
class TStream;
}
namespace qs::xbase {
class Table;
}

namespace qs::api {

class TReport;
class TTask;

// Adds the distinct periods of bbqType found in the table (in its current order): from the first valid
// period to the last one, each period that has a record, at most 2000 steps. Raises "Can not Find BBQ
// Field!" without a BBQ field; the table's position is kept, also on failure.
void CollectTableBbqs(int bbqType, xbase::Table& data, std::vector<std::string>& list, bool showProgress);
// The same with the task's period type.
void CollectDatasetBbqs(const TTask& task, xbase::Table& data, std::vector<std::string>& list,
                        bool showProgress);

struct TExportUnitsOptions {
    int FirstBbq = 0;  // indexes into the task's period list
    int LastBbq = 0;
    char Separator = ',';
    bool WithBbq = true;
    bool WithId = true;
    bool WithName = true;
    bool AllUnits = false;  // otherwise base units ("0") only
};
// Writes (GBK, CR LF) the header of the chosen columns and references and one line per unit record of each
// period; values are CSV-quoted and each followed by the separator. Sheet mode is off meanwhile.
void ExportUnitsText(const std::string& fileName, TTask& task, const TExportUnitsOptions& options,
                     const std::vector<std::string>& refs);

// The balance data file of a unit and period in the current dataset: data folder, dataset, "\", then the
// period, unit code and kind unpadded, and ".bdf".
std::string BalanceFileName(const TTask& task, const std::string& bbq, const std::string& userid,
                            const std::string& btype);
// One line per report: each data cell's value (the rounded one where the report shows rounded values),
// escaped and CSV-quoted, each followed by ",". Loading takes the fields back as the rounded values and
// marks the reports modified.
void SaveBalanceValues(const std::vector<TReport*>& reports, lib::TStream& stream);
void LoadBalanceValues(const std::vector<TReport*>& reports, lib::TStream& stream);
void ClearBalanceValues(TReport& report);

// The compiled expression evaluated on the report is "TRUE".
bool EvalIsTrue(TReport& report, const std::string& compiled);
// A plain number of seconds as minutes with the seconds as two decimals (125 gives "2.05"); "NULL" else.
std::string SecondsToMinutesText(const std::string& text);
// Keeps the text before the last ch ('' without one).
void CutAtLastChar(std::string& s, char ch);
// Drops the last character when it is ch ignoring case, or always when ch is a blank.
void DropLastCharIf(std::string& s, char ch);

}  // namespace qs::api
