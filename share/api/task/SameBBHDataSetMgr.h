// The information tables of a task's same-unit datasets: dataset folders whose "Userinfo.ini" says
// "SameBBH=true" keep only their own information table and use the report tables of the dataset named
// by "LinkedDataset". The manager keeps each one's information table open, grouped by that linked
// dataset, so that copying a unit can reach every dataset that mirrors it.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/encoding/Gbk.h"

namespace qs::api {

class TReport;
class TRpDataset;
class TTask;

// Dataset names with their tables; the tables stay owned by whoever made the list.
using TDatasetTables = std::vector<std::pair<std::string, TRpDataset*>>;

class TSameBBHDataSetMgr {
public:
    explicit TSameBBHDataSetMgr(TTask& task);
    ~TSameBBHDataSetMgr();
    TSameBBHDataSetMgr(const TSameBBHDataSetMgr&) = delete;
    TSameBBHDataSetMgr& operator=(const TSameBBHDataSetMgr&) = delete;

    // Frees every group and table; a table that fails while it goes does not stop the others.
    void Clear();
    // Clear, then one group per linked dataset of the same-unit datasets under the data folder, each with
    // the open information table of its datasets (a dataset without that table file is left out). The
    // tables open as they are; when one cannot be opened at all, no group is kept and the error passes on.
    void Rebuild();
    // Rebuilds first when there are no groups. When the group of that linked dataset (any case) exists,
    // dest becomes its names and tables, in name order; otherwise dest stays as it is.
    void GetDatasets(std::string_view groupKey, TDatasetTables& dest);

    int GroupCount() const { return static_cast<int>(m_groups.size()); }

private:
    // Dataset name -> its information table.
    using TGroup = std::map<std::string, std::unique_ptr<TRpDataset>, enc::TextLess>;

    void Build(TReport& xxb, const std::string& dataDir);

    TTask& m_task;
    std::map<std::string, TGroup, enc::TextLess> m_groups;  // by linked dataset
};

}  // namespace qs::api
