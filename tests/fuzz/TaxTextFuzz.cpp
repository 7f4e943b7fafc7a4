// Tax text files loaded into the sample task.
#include "tests/fuzz/LoaderFuzz.h"

namespace qs::fuzz {

Seeds MakeSeeds()
{
    // The sample's units as a statistics task writes them: as unit text.
    TLoadTarget& target = LoadTarget();
    const std::string tag = target.task.TaskTag;
    target.task.TaskTag = "KT";
    const std::string units = SubmittedUnits("seed.TXT");
    target.task.TaskTag = tag;
    // A split report, a list row with its marks, an unknown report and a line of neither kind.
    const std::string lines = "ID=320100000000011\r\nBBQ=" + target.task.CurrentBbq +
                              "\r\nXXB:,123,4\r\nP1:a,1,,,,1,0,1\r\nSP:1,2,3\r\nnot a "
                              "line\r\n\r\nUSERID=320100000000012\r\nB1:1,2,3\r\n";
    return {{"units.TXT", units}, {"lines.TXT", lines}};
}

}  // namespace qs::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    qs::fuzz::LoadInput(qs::fuzz::AsText(data, size), "DB2501ABCDEFG.TXT");
    return 0;
}
