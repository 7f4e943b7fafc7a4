// Cumulative values of key-tax-source tasks: beside this term's amounts a report keeps running totals
// from January and running averages. The settings file names the cells; the accumulator adds this term
// to the previous month's totals of each unit and writes the results into the report's table.
#pragma once

#include "share/api/seams/AccumSeam.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qs::xbase {
class Field;
class Table;
}  // namespace qs::xbase

namespace qs::imports {

// Lines of a name, "=" and a value, not an INI with sections; names and values are trimmed and
// upper-cased, a later line wins. False (all four empty) without the file.
bool ReadAccumSettings(const api::TTask& task, api::TAccumSettings& settings);
// Exactly the four lines "THISTERM=", "ACCUMULATE=", "THIS1TERM=", "AVG=", values as given.
void WriteAccumSettings(const api::TTask& task, const api::TAccumSettings& settings);

// The cell names of a list: comma-separated fields (double quotes allowed), a field empty after trimming
// ends the list, "A1:B2" stands for the cells of the range. A report prefix must name this report.
std::vector<std::string> ExpandAccumCells(api::TReport& report, const std::string& text);
// Each side a valid list of numeric data cells of the report, both equally long; the failure is shown
// in an error box.
bool CheckAccumPair(api::TTask& task, api::TReport& report, const std::string& thisCells,
                    const std::string& sumCells);

// The period before a monthly period "yyyyMM--"; '' for January.
std::string PreviousAccumPeriod(const std::string& period);

class TcalcAccum : public api::IAccumulator {
public:
    TcalcAccum(api::TTask& task, api::TReport& report);

    // Raises "invalid cell! …" for a cell without a field in the report's table.
    void Prepare(const api::TAccumSettings& cells, const std::vector<std::string>& periods) override;
    // Every unit of every period; a unit without its previous month goes back month by month.
    void RunAll() override;
    // The given units over all periods, the totals carried in memory from one period to the next.
    void RunForUnits(const std::vector<std::int64_t>& xxbRecNos) override;

private:
    struct TPair {
        const xbase::Field* Source = nullptr;
        xbase::Field* Target = nullptr;
        double Sum = 0;
    };
    void Clear();
    bool Load(const std::string& period, const std::string& userid, const std::string& btype, bool averages);
    void Store(const std::string& period, const std::string& userid, const std::string& btype);
    void CalcUnit(const std::string& period, const std::string& userid, const std::string& btype);

    api::TTask& m_task;
    api::TReport& m_report;
    xbase::Table* m_table = nullptr;
    std::vector<std::string> m_periods;
    std::vector<TPair> m_pairs;
    std::size_t m_summed = 0;  // pairs below this index are running totals, the rest running averages
};

}  // namespace qs::imports
