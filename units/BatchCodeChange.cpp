/*
 * Keeps a list of old-to-new unit code pairs and runs the code change for each pair over every
 * dataset folder of the task. The list is edited through AddPair, Modify and Remove, and is saved
 * and read as GBK text of "src(name)>dst" lines. During a run, each item's state and the rows its
 * new code held before are written to a pending list file, both before and after the item's
 * change. LoadPendingList reads that file back so an unfinished run can go on, and a run that
 * reaches its end deletes the file.
 */
#include "units/BatchCodeChange.h"

#include <cstdio>
#include <sstream>

#include "lib/FileUtils.h"
#include "lib/FolderOps.h"
#include "lib/RtlText.h"
#include "platform/base/App.h"
#include "platform/base/Error.h"
#include "platform/encoding/Gbk.h"
#include "platform/fs/Path.h"
#include "share/api/storage/RpRecord.h"
#include "share/api/storage/Tdm.h"
#include "share/api/task/Task.h"
#include "share/api/task/UnitRecords.h"
#include "units/Texts.h"

namespace qs::units {

namespace {

// Picks the item's field by a case-insensitive name. Any other name yields a static empty string,
// which Find compares like a field, so it matches only an empty value.
const std::string& FieldOf(const TUpdateUserinfo& item, const std::string& name)
{
    static const std::string none;
    if (enc::SameText(name, "srcid")) return item.SrcId;
    if (enc::SameText(name, "dstid")) return item.DstId;
    if (enc::SameText(name, "username")) return item.UserName;
    return none;
}

// Reads the file at its resolved path and turns its GBK bytes into the UTF-8 text the lists work
// with.
std::string ReadTextFile(const std::string& file)
{
    return enc::GbkToUtf8(lib::LoadFileToStr(fs::Resolve(file)));
}

}  // namespace

std::string UpdateStateText(std::uint8_t state)
{
    switch (state) {
    case usWaiting: return texts::kStateWaiting;
    case usRunning: return texts::kStateRunning;
    case usDone: return texts::kStateDone;
    case usFailed: return texts::kStateFailed;
    default: return {};
    }
}

int TUpdateUserinfos::Find(const std::string& name, const std::string& value) const
{
    for (std::size_t i = 0; i < Items.size(); ++i)
        if (enc::SameText(FieldOf(Items[i], name), value)) return static_cast<int>(i);
    return -1;
}

void TUpdateUserinfos::AddPair(const std::string& srcId, const std::string& dstId, const std::string& userName)
{
    const std::string src = lib::Trim(srcId);
    const std::string dst = lib::Trim(dstId);
    // The checks run in this order, so a pair reports only its first failure. The equality test is
    // exact, while both duplicate tests ignore case.
    if (src.empty()) throw Exception(texts::kOldCodeEmpty);
    if (dst.empty()) throw Exception(texts::kNewCodeEmpty);
    if (src == dst) throw Exception(texts::kCodesEqual);
    if (Find("srcid", src) >= 0) throw Exception(texts::kOldCodeWord + src + texts::kAlreadyListed);
    if (Find("dstid", dst) >= 0) throw Exception(texts::kNewCodeWord + dst + texts::kMayDuplicate);
    Items.push_back({src, dst, userName, usWaiting});
}

void TUpdateUserinfos::Modify(int index, const std::string& dstId)
{
    if (index < 0 || index >= static_cast<int>(Items.size())) throw Exception(texts::kSelectToReplace);
    // Only a blank code is refused. The stored code keeps its spaces and is not checked for
    // duplicates.
    if (lib::Trim(dstId).empty()) throw Exception(texts::kNewCodeEmpty);
    Items[static_cast<std::size_t>(index)].DstId = dstId;
}

void TUpdateUserinfos::Remove(int index)
{
    if (index < 0 || index >= static_cast<int>(Items.size())) throw Exception(texts::kSelectToDelete);
    Items.erase(Items.begin() + index);
}

std::string TUpdateUserinfos::ToText() const
{
    // E.g. {"A1", "B2", "Shop"} gives "A1(Shop)>B2". An empty name gives "A1()>B2", which
    // AppendText reads back with an empty name.
    std::string text;
    for (const TUpdateUserinfo& item : Items)
        text += item.SrcId + "(" + item.UserName + ")>" + item.DstId + "\r\n";
    return text;
}

void TUpdateUserinfos::SaveToFile(const std::string& file) const
{
    lib::WriteFileAtomic(file, enc::Utf8ToGbk(ToText()));
}

void TUpdateUserinfos::AppendText(const std::string& text)
{
    std::istringstream in(text);
    for (std::string raw; std::getline(in, raw);) {
        const std::string line = lib::Trim(raw);
        if (line.empty()) continue;
        const std::size_t arrow = line.find('>');
        const std::string left = line.substr(0, arrow);
        TUpdateUserinfo item;
        item.DstId = arrow == std::string::npos ? std::string() : line.substr(arrow + 1);
        const std::size_t open = left.find('(');
        const std::size_t close = open == std::string::npos ? std::string::npos : left.find(')', open);
        // Only a "(" followed later by ")" splits off the name. "A1(Shop)>B2" gives A1, Shop and
        // B2, while "A1(Shop>B2" keeps "A1(Shop" as SrcId. The parts themselves are not trimmed.
        if (open != std::string::npos && close != std::string::npos) {
            item.SrcId = left.substr(0, open);
            item.UserName = left.substr(open + 1, close - open - 1);
        } else {
            item.SrcId = left;
        }
        Items.push_back(item);
    }
}

// Appends to what Items already holds; nothing is cleared first.
void TUpdateUserinfos::LoadFromFile(const std::string& file) { AppendText(ReadTextFile(file)); }

// There is one log per App, created on first use and also filled by the unit seam's
// AddUpdateUserLog.
TUpdateUserLog& UpdateUserLog() { return App::Instance().GetOrCreate<TUpdateUserLog>(); }

std::vector<std::string> DatasetFolderNames(const api::TTask& task)
{
    std::vector<std::string> names;
    lib::ListDirFiltered(
        task.GetDataPath(), names, false,
        [](const std::string& folder, const std::string& name) {
            return name != "." && name != ".." && lib::IsDirectory(folder + name);
        },
        false);
    return names;
}

std::string PendingListFile(const api::TTask& task)
{
    return fs::SafeJoin(task.GetTaskPath(), std::string(texts::kLogFolder) + "\\" + texts::kPendingListName);
}

bool LoadPendingList(const api::TTask& task, TUpdateUserinfos& list)
{
    const std::string file = PendingListFile(task);
    // A missing file leaves list untouched and returns false. A present file replaces the list's
    // items, even when it yields none.
    if (!fs::FileExists(file)) return false;
    // Each line: the state digit, a tab, then the item as the list file writes it.
    std::istringstream in(ReadTextFile(file));
    TUpdateUserinfos read;
    for (std::string line; std::getline(in, line);) {
        // getline splits on LF only, so the CR of each CR LF line is dropped here.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // "+", a tab, the dataset, a tab, "BBQ|REPORT": held rows of the item before.
        if (line.size() > 2 && line[0] == '+' && line[1] == '\t' && !read.Items.empty()) {
            const std::size_t tab = line.find('\t', 2);
            if (tab != std::string::npos)
                read.Items.back().HeldBefore[line.substr(2, tab - 2)].insert(line.substr(tab + 1));
            continue;
        }
        if (line.size() < 2 || line[1] != '\t' || line[0] < '0' || line[0] > '3') continue;
        const std::size_t before = read.Items.size();
        read.AppendText(line.substr(2));
        // The state is set only when the rest of the line produced an item; e.g. "3\tA1(Shop)>B2"
        // gives a failed item. An empty rest adds nothing, and any held lines that follow go to
        // the item before.
        if (read.Items.size() > before) read.Items.back().State = static_cast<std::uint8_t>(line[0] - '0');
    }
    list.Items = std::move(read.Items);
    return !list.Items.empty();
}

namespace {

void WritePendingList(const api::TTask& task, const TUpdateUserinfos& list)
{
    const std::string file = PendingListFile(task);
    fs::CreateFolders(task.GetTaskPath(), texts::kLogFolder);
    std::string text;
    for (const TUpdateUserinfo& item : list.Items) {
        // Mirrors LoadPendingList's format: a running item gives "1\tA1(Shop)>B2", followed by one
        // "+" line per dataset and held entry.
        text +=
            std::to_string(item.State) + "\t" + item.SrcId + "(" + item.UserName + ")>" + item.DstId + "\r\n";
        for (const auto& [dataset, held] : item.HeldBefore)
            for (const std::string& entry : held) text += "+\t" + dataset + "\t" + entry + "\r\n";
    }
    lib::WriteFileAtomic(fs::Resolve(file), enc::Utf8ToGbk(text));
}

}  // namespace

void RunBatchCodeChange(api::TTask& task, TUpdateUserinfos& list, const TBatchRunHooks& hooks)
{
    const auto log = [&hooks](const std::string& line, bool red) {
        if (hooks.Log) hooks.Log(line, red);
    };
    const auto changed = [&hooks](int index) {
        if (hooks.ItemChanged) hooks.ItemChanged(index);
    };
    const std::vector<std::string> datasets = DatasetFolderNames(task);
    for (std::size_t i = 0; i < list.Items.size(); ++i) {
        TUpdateUserinfo& item = list.Items[i];
        // Done items are skipped, so a list read back by LoadPendingList resumes with its waiting,
        // running and failed items.
        if (item.State == usDone) continue;
        // A raising CheckCancel leaves the loop before the file is removed, so the pending list
        // stays for a later run.
        if (hooks.CheckCancel) hooks.CheckCancel();
        // A rerun keeps what the first start saw: by now some rows may have moved.
        if (item.State == usWaiting)
            for (const std::string& dataset : datasets)
                item.HeldBefore[dataset] = api::PlanarRowsHeld(task, item.DstId, "0", dataset);
        item.State = usRunning;
        // Written before the data change: after a crash the item is offered again and redone.
        WritePendingList(task, list);
        changed(static_cast<int>(i));
        for (const std::string& dataset : datasets) {
            if (hooks.CheckCancel) hooks.CheckCancel();
            const std::string head = item.SrcId + "@" + dataset + "-->" + item.DstId;
            log(head, false);
            // The log is cleared per dataset, so the loop after the change echoes only that
            // dataset's messages, in red.
            UpdateUserLog().Clear();
            api::ShowCodeBaseError(api::dm().CBEngine1());
            try {
                api::TCodeChangeStart start{item.HeldBefore[dataset]};
                api::ChangeUnitCode(task, true, "", item.SrcId, "0", "", item.DstId, dataset, &start);
            } catch (const std::exception& e) {
                // A failure in one dataset marks the item failed, but the remaining datasets still
                // run.
                item.State = usFailed;
                log(head + ":" + e.what(), true);
                api::ShowCodeBaseError(api::dm().CBEngine1());
            }
            for (int n = 0; n < UpdateUserLog().Count(); ++n) log(UpdateUserLog().Get(n), true);
        }
        // Only an item that never failed becomes done. A failed item stays failed and is offered
        // again on a rerun.
        if (item.State == usRunning) item.State = usDone;
        WritePendingList(task, list);
        changed(static_cast<int>(i));
    }
    task.CloseDatasetTables();
    // Reached only when every item was visited without a raise. Removing the file here means
    // LoadPendingList then finds nothing.
    std::remove(fs::Resolve(PendingListFile(task)).c_str());
}

}  // namespace qs::units
