// What the audit subsystem uses of the key-tax-source imports (subsystem 13) for cumulative values: the
// cell settings in the task's "_Resource/SDMSACCUMULATE.INI", the check of a pair of cell lists and the
// accumulator that writes running totals and running averages into a report's table. Without the imports
// cumulative values cannot be calculated (the main window's action stays disabled).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qs::api {

class TReport;
class TTask;

// The four cell lists of the settings file, as typed.
struct TAccumSettings {
    std::string ThisTerm;    // this term's cells of the running totals
    std::string Accumulate;  // their running-total cells
    std::string This1Term;   // this term's cells of the running averages
    std::string Avg;         // their running-average cells
};

class IAccumulator {
public:
    virtual ~IAccumulator() = default;
    // Expands the cell lists into pairs and binds their fields; the periods are the ones to calculate.
    virtual void Prepare(const TAccumSettings& cells, const std::vector<std::string>& periods) = 0;
    // Every unit of every period; the units of the information report's records (record numbers).
    virtual void RunAll() = 0;
    virtual void RunForUnits(const std::vector<std::int64_t>& xxbRecNos) = 0;
};

class IAccumSeam {
public:
    virtual ~IAccumSeam() = default;
    static IAccumSeam& Absent();

    // False (all four empty) without the file.
    virtual bool ReadAccumSettings(const TTask& task, TAccumSettings& settings) = 0;
    virtual void WriteAccumSettings(const TTask& task, const TAccumSettings& settings) = 0;
    // Both lists valid cell lists of the report and equally long; a failure is shown in an error box.
    virtual bool CheckAccumPair(TTask& task, TReport& report, const std::string& thisCells,
                                const std::string& sumCells) = 0;
    virtual std::unique_ptr<IAccumulator> MakeAccumulator(TTask& task, TReport& report) = 0;
};

class TAbsentAccumSeam : public IAccumSeam {
public:
    bool ReadAccumSettings(const TTask&, TAccumSettings&) override;         // false, all empty
    void WriteAccumSettings(const TTask&, const TAccumSettings&) override;  // raises: not installed
    bool CheckAccumPair(TTask&, TReport&, const std::string&, const std::string&) override;  // raises
    std::unique_ptr<IAccumulator> MakeAccumulator(TTask&, TReport&) override;  // raises: not installed
};

}  // namespace qs::api
