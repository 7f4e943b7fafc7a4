// The task's named filters: "Filter2.sys" and the older "Filter.sys" form.
#include "analysis/Filters2.h"
#include "tests/fuzz/FuzzSupport.h"

namespace qs::fuzz {

// The first seed is built by TFilters2, with a two-line expression. The older form is written by
// hand, with quotes doubled inside quotes.
Seeds MakeSeeds()
{
    analysis::TFilters2 filters;
    filters.AddNew("a", "\"x\"=B1").rpf = "R=1";
    filters.AddNew("b", "B1>0\r\nAND B2>0").hzexp = "L1";
    return {{"filters", filters.BuildText(true)},
            {"old", "filterCount=1;filter0=\"name=a;rpf=B1;exp=\"\"zzexp=B1>0;hzexp=L1\"\"\""}};
}

}  // namespace qs::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace qs;
    const std::string text(fuzz::AsText(data, size));
    analysis::TFilters2 filters;
    // The same object is reused for LoadOldText, even when LoadFromText threw, and each load has
    // its own try.
    try {
        filters.LoadFromText(text);
        (void)filters.BuildText(true);
    } catch (const std::exception&) {
    }
    try {
        filters.LoadOldText(text);
    } catch (const std::exception&) {
    }
    return 0;
}
