// Filter indicators of the same-unit detection: a name, a formula of the information report for the
// current period and one for the previous period, and a tolerance for numbers. A unit matched between an
// earlier and a later period is confirmed when, for every filter, the earlier period's current value agrees
// with the later period's previous value.
#pragma once

#include "formula/Value.h"

#include <memory>
#include <string>
#include <vector>

namespace qs::api {
class TReport;
}

namespace qs::units::sameunit {

// A formula of a report, compiled once and evaluated at the report's current record (the current table's
// record when the sheet mode is off).
class TExpression {
public:
    TExpression(api::TReport& report, std::string text);
    TExpression(const TExpression&) = delete;
    TExpression& operator=(const TExpression&) = delete;

    // Raises the formula engine's message when the text does not compile.
    void Compile();
    bool IsCompiled() const { return !m_compiled.empty(); }
    // The result type letter (C, M, D, T, I, N, L), compiling first when needed.
    char ResultType();
    // Raises the formula engine's message when the evaluation fails. Dates and memo texts come as texts
    // (equal dates give equal texts); logical values as "TRUE" or "FALSE" of type L.
    const formula::TValue& Evaluate();
    std::unique_ptr<TExpression> Clone() const;
    const std::string& Text() const { return m_text; }
    const formula::TValue& Value() const { return m_value; }

private:
    api::TReport* m_report;
    std::string m_text;
    std::string m_compiled;
    formula::TValue m_value;
};

struct TSameBbhFilter {
    std::string Name;
    std::unique_ptr<TExpression> Current;
    std::unique_ptr<TExpression> Previous;
    long double Tolerance = 0;

    void AssignTo(TSameBbhFilter& target) const;
};

class TSameBbhFilters {
public:
    TSameBbhFilter& Add(const std::string& name);
    TSameBbhFilters Clone() const;
    // Exactly that name (letter case counts), or nullptr.
    TSameBbhFilter* Find(const std::string& name);
    void Delete(std::size_t index);
    std::size_t Count() const { return m_items.size(); }
    bool Empty() const { return m_items.empty(); }
    TSameBbhFilter& operator[](std::size_t i) { return *m_items[i]; }
    const TSameBbhFilter& operator[](std::size_t i) const { return *m_items[i]; }

private:
    std::vector<std::unique_ptr<TSameBbhFilter>> m_items;
};

// The values of one filter for one unit: its current-period and previous-period results.
struct TFilterValues {
    formula::TValue Current;
    formula::TValue Previous;
};

// The earlier unit's current value against the later unit's previous value: numbers (I, N) within the
// tolerance, anything else compared equal (texts exactly, dates by value, logical values ignoring case);
// other types raise.
bool FilterAgrees(const TFilterValues& earlier, const TFilterValues& later, long double tolerance);

// What the filter editor typed.
struct TFilterInput {
    std::string Name;
    std::string Current;
    std::string Previous;
    std::string Tolerance;
};

// The editor's checks in order; the first refusal's text, or "" when the input can be stored. editing: the
// filter being edited (its own name is no clash), nullptr when adding.
std::string CheckFilterInput(api::TReport& report, const TSameBbhFilters& filters,
                             const TSameBbhFilter* editing, const TFilterInput& input);
// Stores checked input: into editing, or into a new filter named as typed. Returns the filter.
TSameBbhFilter& StoreFilterInput(api::TReport& report, TSameBbhFilters& filters, TSameBbhFilter* editing,
                                 const TFilterInput& input);

}  // namespace qs::units::sameunit
