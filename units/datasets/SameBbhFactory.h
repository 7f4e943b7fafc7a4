// The same-unit dataset by presence: the information table of a dataset restricted to the units (code and
// kind, letters in any case) that have a record in every chosen period; its other reports are read from its
// linked dataset.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace qs::api {
class TRpDataset;
class TTask;
}  // namespace qs::api
namespace qs::xbase {
class Table;
}

namespace qs::units::datasets {

class TSameBBHFactory {
public:
    // The source is always the target's linked dataset ("main" unless its "Userinfo.ini" names another);
    // no periods: every period of the source.
    TSameBBHFactory(api::TTask& task, std::string target, std::vector<std::string> periods);
    ~TSameBBHFactory();
    TSameBBHFactory(const TSameBBHFactory&) = delete;
    TSameBBHFactory& operator=(const TSameBBHFactory&) = delete;

    // Opens both information tables (the target's made when missing), checks that every chosen period has
    // records in the source — naming the first one without — and only then empties the target's.
    void Open();
    // Builds the target's information table and writes its "Userinfo.ini" ("SameBBH=true").
    void Run();

    // The unit key: code padded to 18, kind to 1, letters upper-cased.
    static std::string UnitKey(const std::string& userid, const std::string& btype);

private:
    void BuildAll();
    void CheckPeriods();
    void ScanPeriods();
    void CopyInfoRecord(xbase::Table& source, xbase::Table& target);

    api::TTask& m_task;
    std::string m_sourceName;
    std::string m_targetName;
    std::vector<std::string> m_periods;
    std::vector<std::map<std::string, std::int64_t>> m_keys;  // per period: unit key -> source record
    std::unique_ptr<api::TRpDataset> m_source;
    std::unique_ptr<api::TRpDataset> m_target;
};

// The main-window action: the named dataset over the given periods.
void BuildSameBbhDataset(api::TTask& task, const std::string& name, const std::vector<std::string>& periods);
// A copy into a same-unit dataset: rebuilt over every period of its linked dataset (source is not used:
// the linked dataset always is the source).
void RefreshSameBbhDataset(api::TTask& task, const std::string& source, const std::string& target);

}  // namespace qs::units::datasets
