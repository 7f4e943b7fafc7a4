// Same-unit detection: across several periods of one dataset, the base units that are one enterprise —
// exact same units (the same code in every period) and suspected ones (the code changed, the legal-person
// part of the code or the name stayed), optionally confirmed by filter indicators — and their import into a
// same-unit dataset's information table under the code of the latest period.
//
// A code is a 6-character location code (province: 2 characters, city: 4) followed by the legal-person part
// from the 7th character on.
#pragma once

#include "units/sameunit/SameBbhFilters.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qs::api {
class TReport;
class TTask;
class TRpDataset;
}  // namespace qs::api
namespace qs::lib {
class IProgress;
}
namespace qs::xbase {
class Table;
}

namespace qs::units::sameunit {

// One base unit of one period.
struct TUser {
    std::string Code;  // trimmed
    std::string Kind;
    std::string Name;  // trimmed
    std::int64_t RecNo = 0;
    std::vector<TFilterValues> Values;  // one per filter, once evaluated
};

// The units of one period.
struct TBbqUsers {
    std::vector<TUser> Users;
    std::string Period;
};

// One list per chosen period, earliest first. In a result, units matched together sit at the same index of
// every period's list.
using TSameBbqUsers = std::vector<TBbqUsers>;

struct TSameBbhOption {
    std::string Dataset = "main";
    std::vector<std::string> Periods;  // sorted when the search starts: the first is the earliest
    bool Exact = true;
    int Scope = 2;  // location characters the legal-person rule compares too: 0, 2 or 4
    bool ByLegalCode = true;
    bool ByName = true;
    TSameBbhFilters Filters;
};

// The information table of a dataset folder (ending with "/"), opened on a handle of its own; nullptr when
// the folder has none (nothing is made).
std::unique_ptr<api::TRpDataset> OpenInfoTableIn(api::TReport& xxb, const std::string& folder);

// The legal-person part of a code: from the 7th character on ("" for six characters or fewer).
std::string LegalPart(const std::string& code);

class TSameBbhCalcFactory {
public:
    TSameBbhCalcFactory(api::TTask& task, TSameBbhOption& option, lib::IProgress* progress);
    ~TSameBbhCalcFactory();
    TSameBbhCalcFactory(const TSameBbhCalcFactory&) = delete;
    TSameBbhCalcFactory& operator=(const TSameBbhCalcFactory&) = delete;

    // Reads the base units (kind "0") of every chosen period of the option's dataset.
    void LoadPeriods();
    // The rules in order (exact, legal-person part, name), each over the units no earlier rule matched,
    // then the filters over the suspected units.
    void Find();
    // Replaces the same-unit dataset's information table by the exact and then the suspected units: the
    // table is written aside and put in place when complete, so that a failure, a cancel or a kill leaves
    // the old dataset.
    void ImportResults(const std::string& sameUnitDataset);

    TSameBbqUsers& AllUnits() { return m_all; }
    TSameBbqUsers& Exact() { return m_exact; }
    TSameBbqUsers& Suspected() { return m_suspected; }
    // Codes of six characters or fewer that the legal-person rule left out in the last search.
    int ShortCodesSkipped() const { return m_shortCodes; }

private:
    enum class TWalk { Latest, Earliest };
    void LoadPeriod(TBbqUsers& period);
    void FindExact();
    void FindByLegalCode();
    void FindByName();
    void ApplyFilters();
    void EvaluateFilters();
    // Matches units of equal key across all periods; the walked period's units are taken in key order.
    template <class Key>
    void Match(TSameBbqUsers& result, TWalk walk, Key key);
    void Import(xbase::Table& target, const TSameBbqUsers& result);
    void StartPhase(const std::string& log, const std::string& hint, int max = 100000);
    void Step();
    void EndPhase(const std::string& log);
    xbase::Table& SourceTable();

    api::TTask& m_task;
    TSameBbhOption& m_option;
    lib::IProgress* m_progress;
    TSameBbqUsers m_all, m_exact, m_suspected;
    std::unique_ptr<api::TRpDataset> m_source;
    int m_shortCodes = 0;
    int m_steps = 0;
};

}  // namespace qs::units::sameunit
