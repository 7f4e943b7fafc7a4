// The option texts of analysis objects: list objects, fixed sheets with their macros and areas, analysis
// areas, filter options, group definitions and the sort areas of fixed sheets.
#include "analysis/FilterOption.h"
#include "analysis/GroupDefCell.h"
#include "analysis/Objects.h"
#include "lib/ShortOption.h"
#include "tests/fuzz/AnalysisFuzz.h"
#include "tests/fuzz/FuzzSupport.h"

namespace qs::fuzz {

// The seeds are the option texts written by each kind of object. The "fixed" seed nests the macro
// and area texts under the keys FXQMacros and fxq1, the group seed has a second definition chained
// through Next, and the sort seed has two items.
Seeds MakeSeeds()
{
    api::TReport& sheet = World().sheet;
    Seeds seeds;
    auto query = analysis::MakeObject<analysis::TListQuery>(&sheet);
    std::string list;
    query->SaveOptions(list);
    seeds.emplace_back("list", list);
    auto area = analysis::MakeObject<analysis::TFXQ>(&sheet);
    area->CalcConditions = {"B1>0"};
    area->AddZb("B1", 2).Condition = "B2>0";
    std::string areaText;
    area->SaveOptions(areaText);
    seeds.emplace_back("area", areaText);
    analysis::TFXQMacros macros;
    macros.Items = {{"a", "B1+B2", "n"}};
    std::string macroText;
    macros.SaveOptions(macroText);
    std::string fixed;
    lib::PutOpt(fixed, "FXQMacros", macroText);
    lib::PutOpt(fixed, "fxq1", areaText);
    seeds.emplace_back("fixed", fixed);
    analysis::TGroupDefCell group;
    group.Next = std::make_unique<analysis::TGroupDefCell>();
    group.Next->CodeGroup = "HY";
    std::string groupText;
    group.SaveOptions(groupText);
    seeds.emplace_back("group", groupText);
    analysis::TSortinforItems sortItems;
    sortItems.Items.resize(2);
    sortItems.Items[0].CellRect = {1, 2, 3, 4};
    sortItems.Items[0].Keys = {{2, true}, {1, false}};
    sortItems.Items[1].SortedByRow = true;
    std::string sortText;
    sortItems.SaveOptions(sortText);
    seeds.emplace_back("sort", sortText);
    return seeds;
}

}  // namespace qs::fuzz

// Every input is given to all readers in turn. The first one that raises skips the rest for that
// input, so later readers only see texts that the earlier ones accepted.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace qs;
    const std::string text(fuzz::AsText(data, size));
    api::TReport& sheet = fuzz::World().sheet;
    try {
        analysis::MakeObject<analysis::TListQuery>(&sheet)->LoadOptions(text);
        analysis::MakeObject<analysis::TFXQ>(&sheet)->LoadOptions(text);
        analysis::TFXQMacros().LoadOptions(text);
        analysis::TGroupDefCell().LoadOptions(text);
        analysis::TSortinforItems().LoadOptions(text);
        // After loading, the filter is queried for its periods and captions, then written back to
        // text, so that any state the load left behind is also read.
        analysis::TFilterOption filter(nullptr, &fuzz::World().task);
        filter.LoadText(text);
        std::vector<std::string> periods;
        filter.GetBBQList(periods);
        (void)filter.BBQCaption();
        (void)filter.RangeCaption();
        (void)filter.BtypeCaptionText();
        (void)filter.PlanarCaptionText();
        std::string again;
        filter.SaveText(again);
    } catch (const std::exception&) {
    }
    return 0;
}
