// The INI definitions of dynamic analyses: multidimensional (".olap") and compare (".cmp") analyses.
#include "analysis/Dynamic.h"
#include "analysis/FilterOption.h"
#include "lib/IniFile.h"
#include "tests/fuzz/AnalysisFuzz.h"
#include "tests/fuzz/FuzzSupport.h"

namespace qs::fuzz {

// The seeds are written by the analyses' own SaveToFile and read back, so they start in the layout
// LoadFromFile reads.
Seeds MakeSeeds()
{
    api::TTask& task = World().task;
    Seeds seeds;
    const auto add = [&](const char* name, const analysis::TDynamicAnalyse& object) {
        // FreshDir empties the "seed" folder on each call, which is why each seed is read back at
        // once.
        const auto path = FreshDir("seed") / name;
        object.SaveToFile(path.string());
        seeds.emplace_back(name, ReadBytes(path));
    };
    auto olap = analysis::MakeObject<analysis::TOlapAnalyseObj>(&task);
    olap->AddZb("B1", "收入", 1).ChangeFlags = 3;
    olap->AddBuiltinDimension(0);
    // The interval text gives ParseSegments something to cut into segments.
    olap->AddDimension("A1", "规模").Fields = "[0,100)";
    add("o.olap", *olap);
    auto cmp = analysis::MakeObject<analysis::TCompareAnalyse>(&task);
    cmp->Zbs.AddZb("B1", "收入");
    add("c.cmp", *cmp);
    return seeds;
}

}  // namespace qs::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace qs;
    api::TTask& task = fuzz::World().task;
    // Both analysis kinds load this same file.
    const auto path = fuzz::FreshDir("input") / "d.ini";
    fuzz::WriteBytes(path, fuzz::AsText(data, size));
    try {
        auto olap = analysis::MakeObject<analysis::TOlapAnalyseObj>(&task);
        olap->LoadFromFile(path.string());
        for (const auto& dimension : olap->Dimensions) {
            // A failed ParseSegments does not stop the walk over whatever Segments then holds.
            try {
                dimension->ParseSegments();
            } catch (const std::exception&) {
            }
            for (const auto& segment : dimension->Segments) (void)dimension->SegmentCondition(segment);
        }
    } catch (const std::exception&) {
    }
    // The compare analysis loads the file whether or not the multidimensional load threw.
    try {
        analysis::MakeObject<analysis::TCompareAnalyse>(&task)->LoadFromFile(path.string());
    } catch (const std::exception&) {
    }
    return 0;
}
