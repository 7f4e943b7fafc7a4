// The two program-wide switches of the calculation engine. Sheet mode: values are read from and written
// to the open sheets (on) or the report data tables (off). The formula error box: formula and range
// errors are shown in message boxes while it is on (it is on at start). Work on tables and silent
// compilation switch them for a while through TSwitchGuard, which restores them also when the work raises.
#pragma once

namespace qs::api {

struct TCalcSwitches {
    bool SheetModeFlag = false;
    bool FormulaErrorBoxFlag = true;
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

}  // namespace qs::api
