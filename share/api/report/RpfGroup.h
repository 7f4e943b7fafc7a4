// Groups of analysis reports, each with one default query option per analysis kind: kinds 2 and 5 a
// TQueryOption, kinds 3 and 4 a TListQueryOption. The task stream carries them; their option texts
// belong to the analysis subsystem.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "lib/Records.h"

namespace qs::lib {
class TStream;
}

namespace qs::api {

class TTask;
class TRpfGroup;

class TQueryOption {
public:
    explicit TQueryOption(TRpfGroup* group, std::uint8_t sheetKind) : Group(group), SheetKind(sheetKind) {}
    virtual ~TQueryOption() = default;
    TQueryOption(const TQueryOption&) = delete;
    TQueryOption& operator=(const TQueryOption&) = delete;

    // FromBBQ, ToBBQ, CurrentBBQ, the filter's source and compiled text.
    virtual void SaveToStream(lib::TStream& stream) const;
    virtual void LoadFromStream(lib::TStream& stream);
    // The option's keys as a CR LF property text ("FromBBQ", "ToBBQ", "CurrentBBQ", "Filter").
    virtual void SaveOptions(std::string& text) const;
    // Reads the same keys; a missing key gives empty, false or an empty filter.
    virtual void LoadOptions(const std::string& text);
    virtual bool IsListOption() const { return false; }

    std::string FromBBQ;
    std::string ToBBQ;
    bool CurrentBBQ = true;
    lib::TExp Filter;
    TTask* Task = nullptr;
    TRpfGroup* Group;
    std::uint8_t SheetKind;
};

class TListQueryOption : public TQueryOption {
public:
    using TQueryOption::TQueryOption;
    // The base part, then QueryType.
    void SaveToStream(lib::TStream& stream) const override;
    void LoadFromStream(lib::TStream& stream) override;
    void SaveOptions(std::string& text) const override;  // the base keys, then "QueryType"
    void LoadOptions(const std::string& text) override;  // the base keys, then "QueryType" (0 when missing)
    bool IsListOption() const override { return true; }

    std::uint8_t QueryType = 0;  // 0 the base records, 1 the summary records
};

class TRpfGroup {
public:
    TRpfGroup();
    TRpfGroup(const TRpfGroup&) = delete;
    TRpfGroup& operator=(const TRpfGroup&) = delete;

    // The name, then the options of kinds 2, 5, 3 and 4 in that order.
    void SaveToStream(lib::TStream& stream) const;
    void LoadFromStream(lib::TStream& stream);
    // "Name", then the keys of the options of kinds 2, 5, 3 and 4 into the same text: a later option's
    // value replaces an earlier one's of the same key.
    void SaveOptions(std::string& text) const;
    void SetTask(TTask* task);
    // The option of an analysis kind (2 to 5); nullptr for other kinds.
    TQueryOption* Option(int kind) const;

    TTask* Task = nullptr;
    std::string Name;

private:
    std::array<std::unique_ptr<TQueryOption>, 6> m_options;
};

}  // namespace qs::api
