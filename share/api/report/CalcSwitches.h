// The program-wide switches of the calculation engine. Sheet mode: values are read from and written to
// the open sheets (on) or the report data tables at the information report's current record (off). The
// formula error box: formula and range errors are shown in message boxes while it is on (it is on at
// start). Batch mode: earlier-period values come from the reports' earlier-period caches. Balanced values:
// calculations read and write the pending rounding-balance values of adjusted cells. The current cell: the
// data cell whose formula is being calculated. The audit trace, while set, collects the names of the cells
// and earlier-period references that evaluations read (kept only while all failures are listed). The audit
// run lists every failure, or stops at the first one when neither all failures are asked for nor the run
// is outside the batch audit (both switches are on except while the batch audit runs). Work switches them for
// a while through TSwitchGuard / TValueGuard, which restore them also when the work raises.
#pragma once

#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace qs::api {

class TDataCell;

struct TCalcSwitches {
    bool SheetModeFlag = false;
    bool FormulaErrorBoxFlag = true;
    bool BatchModeFlag = false;
    bool BalancedValuesFlag = false;
    TDataCell* CurrentCell = nullptr;
    std::vector<std::string>* AuditTrace = nullptr;
    // The audit lists every failed item (off: it stops at the first failing report of a unit), and runs
    // outside a batch audit (off while one runs).
    bool ListAllFailures = true;
    bool NotInBatch = true;

    // Whether a cell's value is the number stored in its table: a trace must see every read, and balanced
    // values are the pending ones, so neither may take the stored digits directly.
    bool StoredNumbersServe() const { return !AuditTrace && !BalancedValuesFlag; }
};

// The switches of the running program (owned by the App, made on first use).
TCalcSwitches& CalcSwitches();

// Sets a switch for a scope and puts back the value it found.
class TSwitchGuard {
public:
    TSwitchGuard(bool& flag, bool value) : m_flag(flag), m_saved(flag) { m_flag = value; }
    ~TSwitchGuard() { m_flag = m_saved; }
    TSwitchGuard(const TSwitchGuard&) = delete;
    TSwitchGuard& operator=(const TSwitchGuard&) = delete;

private:
    bool& m_flag;
    bool m_saved;
};

// Sets a switch of any type for a scope and puts back the value it found.
template <class T>
class TValueGuard {
public:
    TValueGuard(T& value, std::type_identity_t<T> set)
        : m_value(value), m_saved(std::exchange(value, std::move(set)))
    {
    }
    ~TValueGuard() { m_value = std::move(m_saved); }
    TValueGuard(const TValueGuard&) = delete;
    TValueGuard& operator=(const TValueGuard&) = delete;

private:
    T& m_value;
    T m_saved;
};

}  // namespace qs::api
