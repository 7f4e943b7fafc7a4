// The binary blocks of analysis objects in the report stream: query lists, horizontal lists, floating
// analysis tables, analysis areas and the indicators of multidimensional analyses.
#include "analysis/Dynamic.h"
#include "analysis/FilterOption.h"
#include "analysis/Objects.h"
#include "lib/Stream.h"
#include "tests/fuzz/AnalysisFuzz.h"
#include "tests/fuzz/FuzzSupport.h"

namespace qs::fuzz {

// Each seed is a selector byte followed by an object's saved stream. The selectors 0 to 3 match
// the harness's switch, so mutations start from data the matching reader accepts.
Seeds MakeSeeds()
{
    api::TReport& sheet = World().sheet;
    Seeds seeds;
    const auto add = [&](const char* name, char selector, const api::TanalyseObj& object) {
        lib::TMemoryStream stream;
        object.SaveToStream(stream);
        seeds.emplace_back(name, std::string(1, selector) + stream.Bytes());
    };
    auto query = analysis::MakeObject<analysis::TListQuery>(&sheet);
    query->SortZbs = "B1;B2";
    add("query", 0, *query);
    auto hori = analysis::MakeObject<analysis::THoriList>(&sheet);
    add("hori", 1, *hori);
    auto floating = analysis::MakeObject<analysis::TFloatFormatCal>(&sheet);
    floating->FloatRowCols = {3, 4};
    add("float", 2, *floating);
    auto area = analysis::MakeObject<analysis::TFXQ>(&sheet);
    area->FxqRect = {1, 1, 3, 3};
    area->CalcConditions = {"B1>0", "B2>0"};
    area->AddZb("B1", 1).Condition = "B3>0";
    add("area", 3, *area);
    return seeds;
}

}  // namespace qs::fuzz

// Empty input is refused before data[0] is read. The first byte, taken modulo 5, chooses the
// reader, and the remaining bytes are the stream; for example, a first byte of 7 gives 2, the
// floating table reader. Only std::exception is caught, so anything else stops the fuzzer.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace qs;
    if (size == 0) return 0;
    api::TReport& sheet = fuzz::World().sheet;
    lib::TMemoryStream stream(std::string(fuzz::AsText(data + 1, size - 1)));
    try {
        switch (data[0] % 5) {
        case 0: analysis::MakeObject<analysis::TListQuery>(&sheet)->LoadFromStream(stream); break;
        case 1: analysis::MakeObject<analysis::THoriList>(&sheet)->LoadFromStream(stream); break;
        case 2: analysis::MakeObject<analysis::TFloatFormatCal>(&sheet)->LoadFromStream(stream); break;
        case 3: analysis::MakeObject<analysis::TFXQ>(&sheet)->LoadFromStream(stream); break;
        default: analysis::TolapZb().LoadFromStream(stream); break;
        }
    } catch (const std::exception&) {
        // A damaged block is refused with a message; nothing else may happen.
    }
    return 0;
}
