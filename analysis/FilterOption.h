// The analysis range of an analysis object: which report periods (TBBQOption) and which units (a unit
// range in the unit tree, a unit kind, the rows of a planar source report, a filter formula) it covers,
// with its option text, its captions and its equality test. Which records it visits is TFilterCalcFactory's.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "lib/Records.h"
#include "share/api/report/AnalyseObj.h"

namespace qs::api {
class TReport;
class TTask;
}  // namespace qs::api

namespace qs::analysis {

enum TBBQSelect : std::uint8_t { bsAlwaysCurrent = 0, bsAllBBQ = 1, bsFixBBQ = 2, bsCustomBBQ = 3 };
enum TCustomBBQ : std::uint8_t { cbFromtoCurent = 0, cbSpecial = 1, cbFromto = 2, cbSameBBQ = 3 };
enum TBBhRange : std::uint8_t {
    brAllBBH = 0,
    brSelected = 1,
    brSubNodesOfCurrentNode = 2,
    brAllsubNodesofCurrentNode = 3,
    brDirectNodeofRoot = 4,
};
enum TBtypeOption : std::uint8_t { boBasicUser = 0, boHzUser = 1, BoAllUser = 2 };
enum TPlanarOption : std::uint8_t { poSingle = 0, poSum = 1, poAll = 2 };

// The name at an index of a name table; "" beyond it.
std::string BBQSelectName(int index);
std::string CustomBBQName(int index);
std::string SpecialBBQName(int index);
std::string SpecialBBQCaption(int index);
std::string BBhRangeName(int index);
std::string BBhRangeCaption(int index);
std::string BtypeName(int index);
std::string BtypeCaption(int index);
std::string PlanarName(int index);
std::string PlanarCaption(int index);

// The period selection. An unknown selection name in a text gives SelectKind 4 (no period, no caption), an
// unknown custom one 4 (selects like cbFromto, no caption), an unknown special range 10 (nothing).
class TBBQOption {
public:
    explicit TBBQOption(api::TTask* task) : Task(task) {}

    void SaveOptions(std::string& text) const;
    void LoadOptions(const std::string& text);
    void AssignFrom(const TBBQOption& source);
    // The selected periods that the task has, in selection order.
    void GetBBQList(std::vector<std::string>& list) const;
    std::string Caption() const;
    bool Equals(const TBBQOption& other) const;

    api::TTask* Task;
    std::vector<std::string> FixedBBQs;
    std::uint8_t SelectKind = bsAlwaysCurrent;
    std::int32_t PreBBQi = 0;
    std::uint8_t SpecialKind = 0;
    std::uint8_t CustomKind = cbFromtoCurent;
    std::string FromBBQ;
    std::string ToBBQ;
};

class TFilterOption : public api::IAnalyseFilter {
public:
    TFilterOption(api::TanalyseObj* owner, api::TTask* task);

    // IAnalyseFilter: the reset of an analysis object and the option text.
    void Reset() override;
    std::string GetText() const override;
    void SetText(const std::string& text) override { LoadText(text); }

    // Sets the task of the option and its period selection; Report becomes its information report.
    void SetTask(api::TTask* task);
    // Report := the owner's source report, or the task's information report without an owner.
    void UpdateReport();
    void SaveText(std::string& text) const;
    void LoadText(const std::string& text);
    void AssignFrom(const TFilterOption& source);
    void GetBBQList(std::vector<std::string>& list) const { BBQOption.GetBBQList(list); }
    // The first and last selected period's captions joined by "--"; one period alone; none "".
    std::string BBQRangeText() const;
    std::string RangeCaption() const { return BBhRangeCaption(BBhRange); }
    std::string BtypeCaptionText() const { return BtypeCaption(BtypeOption); }
    std::string PlanarCaptionText() const { return PlanarCaption(PlanarOption); }
    std::string BBQCaption() const { return BBQOption.Caption(); }
    std::string FilterCaption() const { return FilterName.empty() ? Filter.Zz : FilterName; }
    // Same report, periods, filter source, unit range and kind; the planar rows only for a planar report.
    bool Equals(const TFilterOption& other) const;

    api::TTask* Task = nullptr;
    api::TanalyseObj* Owner;
    TBBQOption BBQOption;
    std::string FilterName;
    lib::TExp Filter;
    std::uint8_t BBhRange = brAllBBH;
    std::uint8_t BtypeOption = boBasicUser;
    std::uint8_t PlanarOption = poSingle;
    bool IncludeMultiRow = false;
    api::TReport* Report = nullptr;
};

// The analysis object's filter option, nullptr when it has none of this class.
TFilterOption* FilterOf(const api::TanalyseObj& object);

// Makes an analysis object of the subsystem and tells its filter option which object owns it.
template <class T, class Owner>
std::unique_ptr<T> MakeObject(Owner* owner)
{
    auto object = api::TanalyseObj::Make<T>(owner);
    if (TFilterOption* filter = FilterOf(*object)) filter->Owner = object.get();
    return object;
}

}  // namespace qs::analysis
