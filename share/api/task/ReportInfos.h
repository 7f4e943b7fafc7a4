// The catalogue of the reports a task knows (TReportInfos), so that analysis reports can be listed
// without opening them and opened on demand, kept beside the task as "_Resource\analyse.conf"; and the
// history of the analysis reports opened in each opening of the task (TReportHistories, "his.sys").
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qs::api {

class TReport;
class TReportInfos;
class TTask;
struct TReportItem;

// Kind 0..6 of a report, or 7 for the sheet of a dynamic analysis.
class TReportInfo {
public:
    static constexpr std::uint8_t kDynamicKind = 7;

    // The task's report of that name, opened from its file when the task does not hold it yet.
    TReport* Open();
    // The "type" written to "analyse.conf": the report file's type code (4 for a loaded information report).
    int GetTypeCode() const;
    bool IsAnalysis() const { return Kind >= 2; }
    bool IsDynamicAnalysis() const { return Kind == kDynamicKind; }
    bool IsLoaded() const;
    bool IsLoadedXxb() const;

    TReportInfos* Owner = nullptr;
    std::uint8_t Kind = 0;
    std::string Name;
    std::string Caption;
    std::string Alias;
    std::string Group;
    bool Visible = true;
};

class TReportInfos {
public:
    explicit TReportInfos(TTask* task) : m_task(task) {}

    // The entry of the name (ignoring case), made when missing, with every field set; an analysis kind
    // without a group is put in "分析报表".
    TReportInfo& SetInfo(std::uint8_t kind, const std::string& name, bool visible, const std::string& group,
                         const std::string& alias, const std::string& caption);
    TReportInfo& AddReport(const TReport& report);
    void AddReports(const std::vector<TReportItem>& list);
    void Clear() { m_items.clear(); }
    int Count() const { return static_cast<int>(m_items.size()); }
    TReportInfo& Items(int index) const { return *m_items.at(static_cast<std::size_t>(index)).second; }
    int IndexOf(std::string_view name) const;
    TReportInfo* Find(std::string_view name) const;
    // Takes the entry out and hands it to the caller, who may still read it; nullptr when there is none.
    std::unique_ptr<TReportInfo> Remove(std::string_view name);
    TReport* OpenReport(std::string_view name);
    void OpenAll();

    // Appends the name of every stored analysis entry (not dynamic) that the list lacks (ignoring case).
    void AddAnalysisNames(std::vector<std::string>& list) const;
    // Deletes every item whose name has an analysis entry.
    void RemoveAnalysisNames(std::vector<TReportItem>& list) const;
    std::vector<TReportInfo*> GetByGroup(std::string_view group) const;
    // Orders the entries as the names are ordered; entries not named come first, in their old order.
    void SortByList(const std::vector<std::string>& names);

    std::string GetConfFile() const;
    static std::string GetConfFileOf(const std::string& folder);
    void LoadFromConf();
    void LoadFromFile(const std::string& fileName);
    // Rewrites the file with every stored analysis entry.
    void SaveToFile(const std::string& fileName) const;

    TTask* Task() const { return m_task; }

private:
    TTask* m_task;
    // The upper-cased name with its entry, in catalogue order.
    std::vector<std::pair<std::string, std::unique_ptr<TReportInfo>>> m_items;
};

// The analysis reports opened while one task object lived, keyed by the object's creation time.
class TReportHistory {
public:
    explicit TReportHistory(double time) : m_time(time) {}
    void AddName(const std::string& name);
    bool RemoveName(std::string_view name);
    double GetTime() const { return m_time; }
    int NameCount() const { return static_cast<int>(m_names.size()); }
    void GetName(int index, std::string& name) const { name = m_names.at(static_cast<std::size_t>(index)); }
    const std::vector<std::string>& Names() const { return m_names; }

private:
    double m_time;
    std::vector<std::string> m_names;
};

class TReportHistories {
public:
    explicit TReportHistories(TTask* task) : m_task(task) {}

    std::uint16_t MaxItem() const { return m_maxItem; }
    // Drops the oldest items beyond n.
    void SetMaxItem(std::uint16_t n);
    TReportHistory* FindOrAdd(bool create, double time);
    TReportHistory& Get(double time) { return *FindOrAdd(true, time); }
    int Count() const { return static_cast<int>(m_items.size()); }
    TReportHistory& Items(int index) const { return *m_items.at(static_cast<std::size_t>(index)); }
    void AddName(const std::string& name, double time);
    // Records the name under the opening time of the task.
    void Add(const std::string& name);

    std::string GetFile() const;
    void Load() { LoadFromFile(GetFile()); }
    void Save() const { SaveToFile(GetFile()); }
    // A missing file reads as empty.
    void LoadFromFile(const std::string& fileName);
    void SaveToFile(const std::string& fileName) const;
    // Saves when the task goes. A history that was never read from the file (a task opened without its
    // reports) is added to what the file holds instead of replacing it.
    void Keep() const;

private:
    TTask* m_task;
    bool m_loaded = false;
    std::uint16_t m_maxItem = 7;
    std::vector<std::unique_ptr<TReportHistory>> m_items;  // oldest first
    std::unique_ptr<TReportHistory> m_detached;            // what FindOrAdd hands out when MaxItem is 0
};

}  // namespace qs::api
