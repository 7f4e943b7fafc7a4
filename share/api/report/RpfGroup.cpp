/*
 * Holds a named group's default query options, one object per analysis kind from 2 to 5, stored in
 * an array indexed by kind. Each option saves itself both to a binary stream and to a property
 * text, and the list variant adds QueryType after the base fields. The group writes its name and
 * then the four options in one fixed order, and reading walks the same order, so the two must stay
 * in step. SetTask passes the group's task on to every option.
 */
#include "share/api/report/RpfGroup.h"

#include "lib/PropText.h"
#include "lib/StreamRecords.h"
#include "lib/StreamUtil.h"

namespace qs::api {

namespace {

// The one order used by both saving and loading, so changing it makes streams already written
// unreadable.
constexpr int kStreamOrder[4] = {2, 5, 3, 4};

}  // namespace

void TQueryOption::SaveToStream(lib::TStream& stream) const
{
    lib::WriteCStr(FromBBQ, stream);
    lib::WriteCStr(ToBBQ, stream);
    // The flag takes one byte; when read back, any non-zero byte counts as true.
    lib::WriteValue<std::uint8_t>(stream, CurrentBBQ ? 1 : 0);
    lib::WriteCStr(Filter.Zz, stream);
    lib::WriteCStr(Filter.Hz, stream);
}

void TQueryOption::LoadFromStream(lib::TStream& stream)
{
    lib::ReadCStr(FromBBQ, stream);
    lib::ReadCStr(ToBBQ, stream);
    CurrentBBQ = lib::ReadValue<std::uint8_t>(stream) != 0;
    lib::ReadCStr(Filter.Zz, stream);
    lib::ReadCStr(Filter.Hz, stream);
}

void TQueryOption::SaveOptions(std::string& text) const
{
    lib::WritePropStr(text, "FromBBQ", FromBBQ, "");
    lib::WritePropStr(text, "ToBBQ", ToBBQ, "");
    lib::WritePropBool(text, "CurrentBBQ", CurrentBBQ, false);
    lib::WritePropExp(text, "Filter", Filter);
}

void TQueryOption::LoadOptions(const std::string& text)
{
    FromBBQ = lib::ReadPropStr(text, "FromBBQ", "");
    ToBBQ = lib::ReadPropStr(text, "ToBBQ", "");
    CurrentBBQ = lib::ReadPropBool(text, "CurrentBBQ", false);
    Filter = lib::ReadPropExp(text, "Filter");
}

void TListQueryOption::LoadOptions(const std::string& text)
{
    TQueryOption::LoadOptions(text);
    QueryType = lib::ReadPropByte(text, "QueryType");
}

void TListQueryOption::SaveOptions(std::string& text) const
{
    TQueryOption::SaveOptions(text);
    lib::WritePropInt(text, "QueryType", QueryType);
}

void TListQueryOption::SaveToStream(lib::TStream& stream) const
{
    TQueryOption::SaveToStream(stream);
    lib::WriteValue(stream, QueryType);
}

void TListQueryOption::LoadFromStream(lib::TStream& stream)
{
    TQueryOption::LoadFromStream(stream);
    QueryType = lib::ReadValue<std::uint8_t>(stream);
}

TRpfGroup::TRpfGroup()
{
    // Each object sits at the index of its own kind; slots 0 and 1 stay empty.
    for (std::uint8_t kind : {2, 5}) m_options[kind] = std::make_unique<TQueryOption>(this, kind);
    for (std::uint8_t kind : {3, 4}) m_options[kind] = std::make_unique<TListQueryOption>(this, kind);
}

void TRpfGroup::SaveToStream(lib::TStream& stream) const
{
    lib::WriteCStr(Name, stream);
    // Each kind's option writes its own fields in turn, the list options adding QueryType after
    // the base part.
    for (int kind : kStreamOrder) m_options[static_cast<std::size_t>(kind)]->SaveToStream(stream);
}

void TRpfGroup::LoadFromStream(lib::TStream& stream)
{
    lib::ReadCStr(Name, stream);
    for (int kind : kStreamOrder) m_options[static_cast<std::size_t>(kind)]->LoadFromStream(stream);
}

void TRpfGroup::SaveOptions(std::string& text) const
{
    lib::WritePropStr(text, "Name", Name, "");
    // All options write into one text, so a key they share keeps the last option's value.
    for (int kind : kStreamOrder) m_options[static_cast<std::size_t>(kind)]->SaveOptions(text);
}

void TRpfGroup::SetTask(TTask* task)
{
    Task = task;
    // The empty slots 0 and 1 are skipped.
    for (const auto& option : m_options)
        if (option) option->Task = task;
}

TQueryOption* TRpfGroup::Option(int kind) const
{
    // Kinds below 2 or above 5 give nullptr, which also keeps the index inside the six-slot array.
    return kind >= 2 && kind <= 5 ? m_options[static_cast<std::size_t>(kind)].get() : nullptr;
}

}  // namespace qs::api
