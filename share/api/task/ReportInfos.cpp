/*
 * Catalogues a task's reports by name, ignoring case, and keeps a time-keyed history of the
 * reports opened. SetInfo is the single way entries are made or overwritten: report loading,
 * AddReport and LoadFromFile all go through it. SaveToFile writes back only the non-dynamic
 * analysis entries. TReportInfo::Open returns the task's report when it already holds one.
 * Otherwise it records the name in TReportHistories and either builds a dynamic analysis sheet or
 * loads the report's RPF file. Histories are ordered oldest first and trimmed to MaxItem; Keep
 * either overwrites "his.sys" or merges into it.
 */
#include "share/api/task/ReportInfos.h"

#include <algorithm>
#include <filesystem>

#include "lib/DateUtils.h"
#include "lib/IniFile.h"
#include "lib/StrUtil.h"
#include "lib/StreamRecords.h"
#include "platform/base/Error.h"
#include "platform/base/Seam.h"
#include "platform/encoding/Gbk.h"
#include "platform/fs/Path.h"
#include "share/api/Texts.h"
#include "share/api/report/Report.h"
#include "share/api/seams/FormulaSeam.h"
#include "share/api/task/DynamicAnalysis.h"
#include "share/api/task/Task.h"

namespace qs::api {

namespace {

// True when some entry equals the name, ignoring case; an empty list gives false.
bool HasName(const std::vector<std::string>& list, std::string_view name)
{
    return std::any_of(list.begin(), list.end(), [&](const std::string& n) { return enc::SameText(n, name); });
}

// A file is rewritten from scratch, so that entries taken out of memory do not survive on disk.
void RemoveFileIfExists(const std::string& fileName)
{
    // Passing an error code keeps std::filesystem::remove from throwing, so a failed removal goes
    // unreported.
    std::error_code ignored;
    if (fs::FileExists(fileName)) std::filesystem::remove(fileName, ignored);
}

}  // namespace

// ---- TReportInfo ----

TReport* TReportInfo::Open()
{
    // An entry with no owner, or an owner with no task, opens nothing and yields nullptr.
    TTask* task = Owner ? Owner->Task() : nullptr;
    if (!task) return nullptr;
    // A report the task already holds comes back without a new history record.
    if (TReport* report = task->FindReport(Name)) return report;
    // The name enters the history before the report is built, so it is recorded even when the
    // steps below throw.
    if (task->ReportHistories) task->ReportHistories->Add(Name);
    if (IsDynamicAnalysis()) {
        // The dynamic analysis of that name builds its sheet; without it there is nothing to open.
        const int index = task->DynamicAnalyses ? task->DynamicAnalyses->IndexOfName(Name) : -1;
        if (index < 0) throw qs::Exception(texts::kDynamicAnalysisUnavailable + Name);
        TOwned<TReport> sheet = task->DynamicAnalyses->GetObj(index).CreateRpf(*task);
        if (!sheet) throw qs::Exception(texts::kDynamicAnalysisUnavailable + Name);
        // The pointer is taken before the move, after which sheet no longer holds the report.
        TReport* opened = sheet.get();
        task->AddReport(std::move(sheet));
        return opened;
    }
    // The name comes from "analyse.conf": it may not lead out of the report folder.
    const std::string file = fs::SafeJoin(task->GetTaskPath(), "_Reports\\" + Name + ".RPF");
    std::unique_ptr<TReport> report = Seam<IFormulaSeam>().MakeReport(task);
    report->Name = Name;
    // When loading throws, the unique_ptr frees the report and the task's lists stay unchanged.
    report->LoadFromFile(file);
    TReport* opened = report.get();
    task->AddReport(AdoptOwned<TReport>(std::move(report)));
    return opened;
}

// The code depends on whether the report is currently loaded as the information report, so the
// same entry can be written with a different code once that report is open.
int TReportInfo::GetTypeCode() const { return lib::ReportKindToFileType(Kind, IsLoadedXxb()); }

// Loaded means FindReport finds the name in either of the task's report lists.
bool TReportInfo::IsLoaded() const { return Owner && Owner->Task() && Owner->Task()->FindReport(Name); }

bool TReportInfo::IsLoadedXxb() const { return IsLoaded() && Owner->Task()->IsXxbName(Name); }

// ---- TReportInfos ----

TReportInfo& TReportInfos::SetInfo(std::uint8_t kind, const std::string& name, bool visible,
                                   const std::string& group, const std::string& alias,
                                   const std::string& caption)
{
    TReportInfo* info = Find(name);
    if (!info) {
        // The key is the upper-cased name, while Name keeps the caller's spelling. A later call
        // with other casing reuses this entry and overwrites Name.
        m_items.emplace_back(enc::AsciiUpper(name), std::make_unique<TReportInfo>());
        info = m_items.back().second.get();
        info->Owner = this;
    }
    info->Kind = kind;
    info->Name = name;
    info->Visible = visible;
    // With kind 3 and no group, the entry goes to the default group; kind 1 with no group keeps an
    // empty group.
    info->Group = group.empty() && info->IsAnalysis() ? texts::kDefaultReportGroup : group;
    info->Alias = alias;
    info->Caption = caption;
    return *info;
}

TReportInfo& TReportInfos::AddReport(const TReport& report)
{
    // A report using a substitute is catalogued as kind 7. That keeps it out of the conf file and
    // out of AddAnalysisNames.
    const std::uint8_t kind = report.UseSubstitute ? TReportInfo::kDynamicKind : report.Kind;
    return SetInfo(kind, report.Name, report.IsVisible != 0, report.GetGroupName(), report.Alias,
                   report.DetailName);
}

void TReportInfos::AddReports(const std::vector<TReportItem>& list)
{
    // Items with no report object are skipped.
    for (const TReportItem& item : list)
        if (item.Object) AddReport(*item.Object);
}

int TReportInfos::IndexOf(std::string_view name) const
{
    // The search is linear and returns the index of the first matching key.
    const std::string upper = enc::AsciiUpper(name);
    for (std::size_t i = 0; i < m_items.size(); ++i)
        if (enc::SameText(m_items[i].first, upper)) return static_cast<int>(i);
    return -1;
}

TReportInfo* TReportInfos::Find(std::string_view name) const
{
    const int index = IndexOf(name);
    return index < 0 ? nullptr : m_items[static_cast<std::size_t>(index)].second.get();
}

std::unique_ptr<TReportInfo> TReportInfos::Remove(std::string_view name)
{
    const int index = IndexOf(name);
    if (index < 0) return nullptr;
    // The entry is moved out before the erase. Later entries shift down by one, so indexes taken
    // earlier for them go stale.
    std::unique_ptr<TReportInfo> info = std::move(m_items[static_cast<std::size_t>(index)].second);
    m_items.erase(m_items.begin() + index);
    return info;
}

TReport* TReportInfos::OpenReport(std::string_view name)
{
    TReportInfo* info = Find(name);
    return info ? info->Open() : nullptr;
}

// An Open that throws ends the loop; the entries opened before it stay open in the task.
void TReportInfos::OpenAll()
{
    // Opening adds to the task's lists, never to the catalogue's order; indexes stay valid.
    for (std::size_t i = 0; i < m_items.size(); ++i) m_items[i].second->Open();
}

void TReportInfos::AddAnalysisNames(std::vector<std::string>& list) const
{
    for (const auto& [upper, info] : m_items)
        if (info->IsAnalysis() && !info->IsDynamicAnalysis() && !HasName(list, info->Name))
            list.push_back(info->Name);
}

void TReportInfos::RemoveAnalysisNames(std::vector<TReportItem>& list) const
{
    // The loop walks backwards, so erasing item i does not shift the items still to be checked.
    for (std::size_t i = list.size(); i-- > 0;) {
        const TReportInfo* info = Find(list[i].Name);
        if (info && info->IsAnalysis()) list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

std::vector<TReportInfo*> TReportInfos::GetByGroup(std::string_view group) const
{
    std::vector<TReportInfo*> entries;
    for (const auto& [upper, info] : m_items)
        if (enc::SameText(info->Group, group)) entries.push_back(info.get());
    return entries;
}

void TReportInfos::SortByList(const std::vector<std::string>& names)
{
    // For names {B, A} and entries C, A, B, the positions are -1, 1 and 0, so the sorted order is
    // C, B, A.
    auto position = [&](const TReportInfo& info) {
        const auto it = std::find_if(names.begin(), names.end(),
                                     [&](const std::string& n) { return enc::SameText(n, info.Name); });
        return it == names.end() ? -1 : static_cast<int>(it - names.begin());
    };
    std::stable_sort(m_items.begin(), m_items.end(),
                     [&](const auto& a, const auto& b) { return position(*a.second) < position(*b.second); });
}

std::string TReportInfos::GetConfFile() const
{
    return GetConfFileOf(m_task ? m_task->GetTaskPath() : std::string());
}

std::string TReportInfos::GetConfFileOf(const std::string& folder)
{
    return fs::Resolve(folder, "_Resource\\analyse.conf");
}

void TReportInfos::LoadFromConf()
{
    const std::string file = GetConfFile();
    // A missing file leaves the catalogue as it is. Loading never clears, so read entries merge by
    // name into the existing ones.
    if (fs::FileExists(file)) LoadFromFile(file);
}

void TReportInfos::LoadFromFile(const std::string& fileName)
{
    const lib::TIniFile ini(fileName);
    for (const std::string& section : ini.ReadSections()) {
        // A missing "type" reads as -1, which falls to kind 0 below.
        const int code = ini.ReadInteger(section, "type", -1);
        // Codes that name no report kind (and a missing type) are taken as basic: such an entry stays out
        // of the analysis list and out of the rewritten file.
        const int kind =
            code >= 0 && code <= 8 ? lib::FileTypeToReportKind(static_cast<std::uint8_t>(code)) : 0;
        // The name defaults to the section name and visibility to true. An analysis entry with an
        // empty group gets the default group through SetInfo.
        SetInfo(static_cast<std::uint8_t>(kind), ini.ReadString(section, "name", section),
                ini.ReadBool(section, "visible", true), ini.ReadString(section, "group", ""),
                ini.ReadString(section, "alias", ""), ini.ReadString(section, "caption", ""));
    }
}

void TReportInfos::SaveToFile(const std::string& fileName) const
{
    // The old file is deleted so the ini starts empty; a new file gets its parent folders made
    // first, with a trailing slash.
    if (fs::FileExists(fileName))
        RemoveFileIfExists(fileName);
    else
        fs::CreateFolders(std::filesystem::path(fs::ToSlashes(fileName)).parent_path().string() + "/");
    lib::TIniFile ini(fileName);
    for (const auto& [upper, info] : m_items) {
        // Basic kinds 0 and 1 and dynamic kind 7 are not written.
        if (!info->IsAnalysis() || info->IsDynamicAnalysis()) continue;
        ini.WriteString(info->Name, "name", info->Name);
        ini.WriteString(info->Name, "caption", info->Caption);
        ini.WriteString(info->Name, "alias", info->Alias);
        // The code written here is the one LoadFromFile maps back through FileTypeToReportKind.
        ini.WriteInteger(info->Name, "type", info->GetTypeCode());
        ini.WriteString(info->Name, "group", info->Group);
        ini.WriteBool(info->Name, "visible", info->Visible);
    }
    ini.UpdateFile();
}

// ---- TReportHistory ----

void TReportHistory::AddName(const std::string& name)
{
    // A duplicate, ignoring case, is dropped, and the first spelling stays.
    if (!HasName(m_names, name)) m_names.push_back(name);
}

bool TReportHistory::RemoveName(std::string_view name)
{
    const auto it = std::find_if(m_names.begin(), m_names.end(),
                                 [&](const std::string& n) { return enc::SameText(n, name); });
    // Only the first match goes; AddName keeps names unique anyway.
    if (it == m_names.end()) return false;
    m_names.erase(it);
    return true;
}

// ---- TReportHistories ----

void TReportHistories::SetMaxItem(std::uint16_t n)
{
    m_maxItem = n;
    // With 9 items and n = 7, the two oldest at the front are erased. With n = 0 all items go.
    if (m_items.size() > n) m_items.erase(m_items.begin(), m_items.end() - n);
}

TReportHistory* TReportHistories::FindOrAdd(bool create, double time)
{
    for (const auto& item : m_items)
        if (item->GetTime() == time) return item.get();
    if (!create) return nullptr;
    m_items.push_back(std::make_unique<TReportHistory>(time));
    TReportHistory* added = m_items.back().get();
    // Trimming drops from the front, so the newly added item survives unless MaxItem is 0.
    SetMaxItem(m_maxItem);
    // With MaxItem 0 the new item is trimmed at once; the caller still gets an item to record in, which
    // is not kept.
    if (m_items.empty() || m_items.back().get() != added) {
        // Each such call makes a fresh item that replaces the one handed out before.
        m_detached = std::make_unique<TReportHistory>(time);
        return m_detached.get();
    }
    return added;
}

void TReportHistories::AddName(const std::string& name, double time) { FindOrAdd(true, time)->AddName(name); }

// Without a task, names are recorded under time 0.
void TReportHistories::Add(const std::string& name) { AddName(name, m_task ? m_task->GetOpenTime() : 0); }

std::string TReportHistories::GetFile() const
{
    return fs::Resolve(m_task ? m_task->GetTaskPath() : std::string(), "his.sys");
}

void TReportHistories::LoadFromFile(const std::string& fileName)
{
    const lib::TIniFile ini(fileName);
    m_loaded = true;
    const int maxItem = ini.ReadInteger("option", "maxItem", m_maxItem);
    // The value is clamped to 0..65535 before narrowing, so a negative value becomes 0.
    m_maxItem = static_cast<std::uint16_t>(std::clamp(maxItem, 0, 0xFFFF));
    for (const std::string& section : ini.ReadSections()) {
        double time = 0;
        // Sections whose time does not parse or is not positive are skipped, the "option" section
        // included.
        if (!lib::TryTextToDateTime(ini.ReadString(section, "time", ""), time) || time <= 0) continue;
        // Sections with the same time merge into one item. FindOrAdd trims as it goes, so beyond
        // MaxItem the sections read last are kept.
        TReportHistory* item = FindOrAdd(true, time);
        // Empty pieces, as in "A,,B", are skipped.
        for (const std::string& name : lib::SplitStr(ini.ReadString(section, "reports", ""), ","))
            if (!name.empty()) item->AddName(name);
    }
}

void TReportHistories::SaveToFile(const std::string& fileName) const
{
    RemoveFileIfExists(fileName);
    lib::TIniFile ini(fileName);
    ini.WriteInteger("option", "maxItem", m_maxItem);
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        // Sections are numbered from item0 in list order, oldest first.
        const std::string section = "item" + std::to_string(i);
        ini.WriteString(section, "time", lib::DateTimeToText(m_items[i]->GetTime()));
        ini.WriteString(section, "reports", lib::JoinStrings(m_items[i]->Names(), ","));
    }
    ini.UpdateFile();
}

void TReportHistories::Keep() const
{
    // A history that was read from the file already holds that file's items, so saving it replaces
    // the file.
    if (m_loaded) {
        Save();
        return;
    }
    // An empty, unread history leaves the file untouched.
    if (m_items.empty()) return;
    TReportHistories merged(m_task);
    // The merged copy reads MaxItem and the items from the file. Adding the names re-trims it, and
    // names matching a time already in the file join that item.
    merged.Load();
    for (const auto& item : m_items)
        for (const std::string& name : item->Names()) merged.AddName(name, item->GetTime());
    merged.Save();
}

}  // namespace qs::api
