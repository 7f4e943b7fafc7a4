/*
 * Keeps the related-task entries as separately owned heap objects, so pointers from Add, FindAlias
 * and GetEntryPtr stay valid while other entries are added or deleted. Also provides the binary
 * stream form, the dialog's entry checks and the lookup of a related task's file in the task
 * registry.
 */
#include "share/api/task/RelTaskList.h"

#include "lib/Stream.h"
#include "lib/StreamUtil.h"
#include "platform/encoding/Gbk.h"
#include "share/api/Texts.h"
#include "share/api/folder/TaskRegMgr.h"

#include <cstdint>
#include <stdexcept>

namespace qs::api {

TRelTaskinfo* TRelTaskList::Add(std::string_view guid, std::string_view alias, std::string_view caption,
                                std::string_view majorVersion)
{
    m_entries.push_back(std::make_unique<TRelTaskinfo>(TRelTaskinfo{
        std::string(guid), std::string(alias), std::string(caption), std::string(majorVersion)}));
    return m_entries.back().get();
}

void TRelTaskList::Assign(const TRelTaskList& source)
{
    // Without this guard, Clear would empty source before it is copied.
    if (&source == this) return;
    Clear();
    for (const auto& e : source.m_entries) Add(e->Guid, e->Alias, e->Caption, e->MajorVersion);
}

void TRelTaskList::Delete(int index)
{
    if (index < 0 || index >= Count()) throw std::out_of_range("TRelTaskList::Delete");
    m_entries.erase(m_entries.begin() + index);
}

int TRelTaskList::IndexOfTask(std::string_view guid, std::string_view majorVersion) const
{
    for (int i = 0; i < Count(); ++i) {
        const TRelTaskinfo& e = *m_entries[static_cast<std::size_t>(i)];
        // Both fields compare case-sensitively, while IndexOfAlias ignores case.
        if (e.Guid == guid && e.MajorVersion == majorVersion) return i;
    }
    return -1;
}

int TRelTaskList::IndexOfAlias(std::string_view alias) const
{
    for (int i = 0; i < Count(); ++i)
        if (enc::SameText(m_entries[static_cast<std::size_t>(i)]->Alias, alias)) return i;
    return -1;
}

TRelTaskinfo* TRelTaskList::FindAlias(std::string_view alias)
{
    int i = IndexOfAlias(alias);
    return i < 0 ? nullptr : m_entries[static_cast<std::size_t>(i)].get();
}

void TRelTaskList::SaveToStream(lib::TStream& stream) const
{
    lib::WriteValue<std::int32_t>(stream, Count());
    for (const auto& e : m_entries) {
        lib::WriteStreamPChar(stream, e->Guid);
        lib::WriteStreamPChar(stream, e->Alias);
        // Caption and MajorVersion share one string joined by TAB; LoadFromStream splits it at the
        // first TAB.
        lib::WriteStreamPChar(stream, e->Caption + "\t" + e->MajorVersion);
    }
}

void TRelTaskList::LoadFromStream(lib::TStream& stream)
{
    auto count = lib::ReadValue<std::int32_t>(stream);
    // Every entry takes at least its three terminators.
    if (count < 0 || static_cast<std::int64_t>(count) * 3 > stream.Size() - stream.Position())
        throw lib::EReadError();
    // Entries are collected first and appended only after all have been read, so an error raised
    // partway leaves the list as it was.
    std::vector<TRelTaskinfo> read;
    for (std::int32_t i = 0; i < count; ++i) {
        if (stream.Size() - stream.Position() < 3) throw lib::EReadError();
        TRelTaskinfo e;
        e.Guid = lib::ReadStreamPChar(stream);
        e.Alias = lib::ReadStreamPChar(stream);
        std::string rest = lib::ReadStreamPChar(stream);
        std::size_t tab = rest.find('\t');
        e.Caption = rest.substr(0, tab);
        // A string without a TAB gives the whole text as Caption and an empty MajorVersion.
        if (tab != std::string::npos) e.MajorVersion = rest.substr(tab + 1);
        read.push_back(std::move(e));
    }
    for (const TRelTaskinfo& e : read) Add(e.Guid, e.Alias, e.Caption, e.MajorVersion);
}

std::string RelTaskEntryError(const TRelTaskList& list, const TRelTaskinfo& entry, int ignoreIndex)
{
    // An empty field is reported before any duplicate is looked for.
    if (entry.Guid.empty() || entry.Alias.empty() || entry.Caption.empty() || entry.MajorVersion.empty())
        return texts::kRelTaskFieldEmpty;
    for (int i = 0; i < list.Count(); ++i) {
        if (i == ignoreIndex) continue;
        TRelTaskinfo other = list.GetEntry(i);
        // For each other entry, an alias clash (in any case) is checked before a matching Guid and
        // MajorVersion, so the first clashing entry decides the message.
        if (enc::SameText(other.Alias, entry.Alias)) return texts::kRelTaskAliasExists;
        if (other.Guid == entry.Guid && other.MajorVersion == entry.MajorVersion)
            return texts::kRelTaskExists;
    }
    return {};
}

std::string FindRelatedTaskFile(const TRelTaskList& list, std::string_view alias)
{
    int i = list.IndexOfAlias(alias);
    if (i < 0) return {};
    TRpTaskRegMgr& mgr = GetRpTaskRegMgr();
    TTaskEntry entry;
    // The registry is searched by Guid with an empty version argument; when GetEntry fails, the
    // result is empty.
    if (!mgr.GetEntry(mgr.IndexOfTask(list.GetEntry(i).Guid, ""), entry)) return {};
    return entry.FileName;
}

}  // namespace qs::api
