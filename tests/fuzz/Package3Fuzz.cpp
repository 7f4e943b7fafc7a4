// Server data files (version 3.0 packages) loaded into the sample task.
#include "tests/fuzz/LoaderFuzz.h"

namespace qs::fuzz {

Seeds MakeSeeds() { return {{"zip.JMZ", Package3(true)}, {"txt.JMZ", Package3(false)}}; }

}  // namespace qs::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    qs::fuzz::LoadInput(qs::fuzz::AsText(data, size), "input.JMZ");
    return 0;
}
