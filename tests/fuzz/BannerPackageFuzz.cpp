// Banner packages loaded into the sample task.
#include "lib/ZStream.h"
#include "tests/fuzz/LoaderFuzz.h"

namespace qs::fuzz {

Seeds MakeSeeds()
{
    const std::string zipped = SubmittedUnits("seed.QYD");
    // The same package uncompressed ("format=txt"), which mutations reach more easily.
    const std::size_t headEnd = zipped.find("\r\n", zipped.find("\r\n") + 2) + 2;
    lib::TMemoryStream source(zipped.substr(headEnd));
    lib::TDecompressionStream inflate(source);
    std::string text = zipped.substr(0, headEnd);
    text.replace(text.find("format=bin"), 10, "format=txt");
    char buffer[4096];
    for (std::size_t n; (n = inflate.Read(buffer, sizeof buffer)) > 0;) text.append(buffer, n);
    return {{"zip.QYD", zipped}, {"txt.QYD", text}};
}

}  // namespace qs::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    qs::fuzz::LoadInput(qs::fuzz::AsText(data, size), "input.QYD");
    return 0;
}
