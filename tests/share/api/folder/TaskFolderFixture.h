// Helpers of the task-folder tests: a whole folder as a map, and task folders written by the task itself.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "share/api/report/CalcRpf.h"
#include "share/api/task/Task.h"
#include "tests/support/TempDir.h"

namespace qs::test {

// Every entry below root by its relative path: files with their bytes, folders with a trailing "/" and
// no bytes. Two snapshots are equal exactly when nothing below root was added, removed or changed.
inline std::map<std::string, std::string> FolderSnapshot(const std::filesystem::path& root)
{
    std::map<std::string, std::string> entries;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        std::string relative = std::filesystem::relative(entry.path(), root).generic_string();
        if (entry.is_directory())
            entries[relative + "/"] = "";
        else
            entries[relative] = ReadFileBytes(entry.path());
    }
    return entries;
}

// The names of a report list in order.
inline std::vector<std::string> NamesOf(const std::vector<api::TReportItem>& list)
{
    std::vector<std::string> names;
    for (const api::TReportItem& item : list) names.push_back(item.Name);
    return names;
}

// A report of the task by name and kind; its caption tells one version of the report from another.
struct TReportEntry {
    std::string Name;
    std::uint8_t Kind = 0;
    std::string Caption;
};

// Writes a task folder at folder (made when missing) with the reports, through the task and report
// writers; more can be set on the task by adjust before it is saved.
template <class Adjust>
void WriteTaskFolder(const std::filesystem::path& folder, const std::vector<TReportEntry>& reports,
                     Adjust adjust)
{
    std::filesystem::create_directories(folder / "_Reports");
    api::TTask task;
    task.FileName = (folder / "TASK.PRJ").string();
    for (const TReportEntry& entry : reports) {
        auto report = api::MakeOwned<api::TcalcRpf>(&task);
        report->Name = entry.Name;
        report->Kind = entry.Kind;
        report->DetailName = entry.Caption;
        report->SetGridSize(1, 1);
        report->DefinitionChanged = 1;
        task.AddReport(api::AdoptOwned<api::TReport>(std::move(report)));
    }
    adjust(task);
    task.Modified = true;
    task.SaveAll();
}

inline void WriteTaskFolder(const std::filesystem::path& folder, const std::vector<TReportEntry>& reports)
{
    WriteTaskFolder(folder, reports, [](api::TTask&) {});
}

}  // namespace qs::test
