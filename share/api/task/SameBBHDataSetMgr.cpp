#include "share/api/task/SameBBHDataSetMgr.h"

#include <filesystem>

#include "platform/fs/Path.h"
#include "platform/xbase/Index.h"
#include "share/api/folder/TaskFolder.h"
#include "share/api/report/Report.h"
#include "share/api/storage/RpDataset.h"
#include "share/api/storage/RpRecord.h"
#include "share/api/task/Task.h"

namespace qs::api {

TSameBBHDataSetMgr::TSameBBHDataSetMgr(TTask& task) : m_task(task) {}

TSameBBHDataSetMgr::~TSameBBHDataSetMgr() { Clear(); }

void TSameBBHDataSetMgr::Clear()
{
    // A table that cannot be closed cleanly must not keep the others open.
    for (auto& [key, group] : m_groups)
        for (auto& [name, table] : group) {
            try {
                table.reset();
            } catch (const std::exception&) {
            }
        }
    m_groups.clear();
}

void TSameBBHDataSetMgr::Rebuild()
{
    Clear();
    TReport* xxb = m_task.GetXxbReport();
    const std::string dataDir = m_task.GetDataPath();
    if (!xxb || !fs::FolderExists(dataDir)) return;
    try {
        Build(*xxb, dataDir);
    } catch (...) {
        Clear();  // whole or empty, never half-built
        throw;
    }
}

void TSameBBHDataSetMgr::Build(TReport& xxb, const std::string& dataDir)
{
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(dataDir, ec)) {
        if (!entry.is_directory(ec)) continue;
        const std::string name = entry.path().filename().string();
        if (!IsSameBbhDataset(dataDir, name)) continue;
        TGroup& group = m_groups[GetLinkedDataset(m_task, name)];
        if (group.contains(name)) continue;
        // The report name comes from the task file.
        const std::string file =
            fs::SafeJoin(dataDir, name + "\\" + xxb.Name + std::string(taskfolder::kTableExt));
        if (!fs::FileExists(file)) continue;
        // Opened as it is, without the report's structure check: a same-unit dataset that is behind the
        // report's structure must not stop the others (nor switching to "main"). On the record-key index
        // where it has one, so that copying a unit finds its record instead of adding another.
        auto table = std::make_unique<TRpDataset>();
        table->SetFileName(file);
        table->Open();
        if (table->Index() && table->Index()->FindTag(kMainIndexTag)) table->SetTag(kMainIndexTag);
        group.emplace(name, std::move(table));
    }
}

void TSameBBHDataSetMgr::GetDatasets(std::string_view groupKey, TDatasetTables& dest)
{
    if (m_groups.empty()) Rebuild();
    const auto group = m_groups.find(groupKey);
    if (group == m_groups.end()) return;
    dest.clear();
    for (const auto& [name, table] : group->second) dest.emplace_back(name, table.get());
}

}  // namespace qs::api
