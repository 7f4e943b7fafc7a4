// The task's named filters: reusable filter formulas with a name, a group, the formula as typed and as
// compiled, and the report they were written for, kept in the tag text "_Resource\Filter2.sys".
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "share/api/seams/AnalysisSeam.h"

namespace qs::analysis {

struct TFilter2 {
    std::string Name;
    std::string Group;
    std::string zzexp;
    std::string hzexp;
    std::string rpf;
    void AssignFrom(const TFilter2& source) { *this = source; }
};

class TFilters2 final : public api::TFilters2 {
public:
    // Appends the filter unless that very object is already listed; 0.
    int Add(std::unique_ptr<TFilter2> filter);
    TFilter2& AddNew(const std::string& name, const std::string& zzexp);
    void Clear() { m_items.clear(); }
    int Count() const { return static_cast<int>(m_items.size()); }
    TFilter2& Get(int index) const { return *m_items.at(static_cast<std::size_t>(index)); }
    void Delete(int index);  // nothing for -1
    // The first filter of exactly that name (case counts); -1 when none.
    int IndexOfName(std::string_view name) const;
    int IndexOf(const TFilter2* filter) const;

    // Nothing when the file is missing; a damaged file raises and leaves the list as it was.
    void LoadFromFile(const std::string& fileName) override;
    void LoadFromText(const std::string& text);
    // Appends the filters of the older ";"-separated form (nothing when the file is missing).
    void ImportOldFile(const std::string& fileName) override { LoadOldFormat(fileName); }
    void LoadOldFormat(const std::string& fileName);
    void LoadOldText(const std::string& text);
    // Replaces the file whole (a failure leaves the old one), with the compiled texts.
    void SaveToFile(const std::string& fileName) override { SaveToFile(fileName, true); }
    void SaveToFile(const std::string& fileName, bool withHz) const;
    std::string BuildText(bool withHz) const;

private:
    std::vector<std::unique_ptr<TFilter2>> m_items;
};

}  // namespace qs::analysis
