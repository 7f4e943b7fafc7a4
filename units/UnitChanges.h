// The units that came and went between report periods: the records of the information table in the
// current period compared with another period or with the unit list, the missing units inserted into the
// current period and the added ones deleted from it, and the text of the result grouped by upper unit.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace qs::api {
class TTask;
}

namespace qs::units {

enum class TChangeDisplay { All, AddedOnly, MissingOnly };

struct TUnitChangeRow {
    std::string UserId;
    std::string UserName;
    std::string Btype;  // the kind as stored: "9" summary unit, otherwise base unit
    std::string Upid;
    std::string UpName;
    bool Added = false;  // added in the current period (else missing from it)
    bool operator==(const TUnitChangeRow&) const = default;
};

// "汇总户" for kind "9", "基层户" otherwise.
std::string UnitKindText(const std::string& btype);
// "增加" or "减少".
std::string ChangeText(bool added);

class TUnitChanges {
public:
    // Called once a record walked; it may raise to stop the work.
    using TStep = std::function<void()>;

    explicit TUnitChanges(api::TTask& task);

    // The other periods of the task, in the order of its period list (the choices after the unit list).
    const std::vector<std::string>& OtherPeriods() const noexcept { return m_otherPeriods; }
    // The unit list file exists.
    bool HasUnitList() const;

    // Compares the current period with the period (or, for "", with the unit list; a missing list raises
    // "用户列表不存在，无法比较"). The rows come in the order of unit code and kind.
    void Refresh(const std::string& comparePeriod, TChangeDisplay display, const TStep& step = {});
    const std::vector<TUnitChangeRow>& Rows() const noexcept { return m_rows; }
    const std::string& ComparePeriod() const noexcept { return m_comparePeriod; }
    TChangeDisplay Display() const noexcept { return m_display; }
    // "增加户：" n "  减少户：" m, or one of the two with a single-sided display.
    std::string CountText() const;
    // The result as text grouped by upper code, lines ended by CR LF.
    std::string ResultText() const;

    // Inserts missing units into the current period: with a selection the three-way question decides
    // (Yes the selected missing rows, No every missing unit, Cancel nothing). The number inserted, or -1
    // when cancelled. The outcome is shown in the information box.
    int InsertMissing(const std::vector<TUnitChangeRow>& selected);
    // Deletes added units' information records from the current period, asked likewise.
    int DeleteAdded(const std::vector<TUnitChangeRow>& selected);

private:
    struct TKey;
    void CompareWithPeriod(const std::string& other, TChangeDisplay display, const TStep& step);
    void CompareWithList(TChangeDisplay display, const TStep& step);
    std::string UpNameInPeriod(const std::string& bbq, const std::string& upid) const;
    std::string UpNameInList(const std::string& upid) const;
    std::string UpNameFallback(const std::string& upid) const;
    // The source period of a missing unit: the compared period, or the first other period holding it.
    std::string SourcePeriodOf(const std::string& userid, const std::string& btype) const;
    bool InsertUnit(const std::string& source, const TUnitChangeRow& row);
    std::vector<TUnitChangeRow> AllDifferences(bool added);

    api::TTask& m_task;
    std::vector<std::string> m_otherPeriods;
    std::string m_comparePeriod;
    TChangeDisplay m_display = TChangeDisplay::All;
    std::vector<TUnitChangeRow> m_rows;
    // During a comparison: the upper units' names by "B" + period or "L" (the list), TAB, code (many rows
    // share few upper units).
    mutable std::map<std::string, std::string> m_upNames;
};

}  // namespace qs::units
