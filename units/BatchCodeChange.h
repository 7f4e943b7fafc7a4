// The batch change of unit codes by a list of old-to-new pairs: the list with its editing rules and its
// text file, the log of the code change, and the run over every dataset and period of the task. The list
// with its states is kept in the task's "_LOG" folder while a run goes on, so that a run stopped by a
// crash can be offered again (a rerun of an item is harmless).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace qs::api {
class TTask;
}

namespace qs::units {

enum TUpdateState : std::uint8_t { usWaiting = 0, usRunning = 1, usDone = 2, usFailed = 3 };
// "等待开始", "正在修改...", "修改成功", "失败".
std::string UpdateStateText(std::uint8_t state);

struct TUpdateUserinfo {
    std::string SrcId, DstId, UserName;
    std::uint8_t State = usWaiting;
    // Per dataset, where the new code held variable-length rows before the item's change began (kept
    // with the pending list, so that a rerun can finish a move a crash stopped).
    std::map<std::string, std::set<std::string>> HeldBefore = {};
    bool operator==(const TUpdateUserinfo&) const = default;
};

class TUpdateUserinfos {
public:
    // The index of the first item whose "srcid", "dstid" or "username" equals value ignoring case, or -1.
    int Find(const std::string& name, const std::string& value) const;
    // "新增": trimmed codes, refused with the list's texts.
    void AddPair(const std::string& srcId, const std::string& dstId, const std::string& userName = "");
    // "修改": the row's new code as typed (refused when blank).
    void Modify(int index, const std::string& dstId);
    void Remove(int index);
    void Clear() { Items.clear(); }

    // One line "%s(%s)>%s" an item (CR LF), GBK.
    std::string ToText() const;
    void SaveToFile(const std::string& file) const;
    // Appends the items of a list text read leniently (trimmed lines, empty ones skipped, a last line
    // without its end read too); State 0, no checks.
    void AppendText(const std::string& text);
    void LoadFromFile(const std::string& file);

    std::vector<TUpdateUserinfo> Items;
};

// The program-wide log that the code change fills with its messages.
class TUpdateUserLog {
public:
    void Add(const std::string& line) { m_lines.push_back(line); }
    int Count() const { return static_cast<int>(m_lines.size()); }
    const std::string& Get(int i) const { return m_lines[static_cast<std::size_t>(i)]; }
    void Clear() { m_lines.clear(); }

private:
    std::vector<std::string> m_lines;
};
TUpdateUserLog& UpdateUserLog();

// The folders directly inside the task's data folder, in the file system's order.
std::vector<std::string> DatasetFolderNames(const api::TTask& task);

// Where a run keeps its list with the states ("_LOG" of the task folder).
std::string PendingListFile(const api::TTask& task);
// The list of a run that did not finish (items with their states); false when there is none.
bool LoadPendingList(const api::TTask& task, TUpdateUserinfos& list);

struct TBatchRunHooks {
    std::function<void(const std::string& line, bool red)> Log;
    std::function<void(int index)> ItemChanged;
    // Asked before each item and dataset; raising stops the run (the list stays pending).
    std::function<void()> CheckCancel;
};

// "开始修改数据" after the confirmation: every item not yet done, in every dataset and period.
void RunBatchCodeChange(api::TTask& task, TUpdateUserinfos& list, const TBatchRunHooks& hooks);

}  // namespace qs::units
