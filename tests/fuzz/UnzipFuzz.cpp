// The "zipfile" archive reader: every file extracted at once (an extraction that fails leaves the folder
// empty, as it was), and again one by one.
#include <cstdlib>
#include <filesystem>

#include "lib/FileUnZip.h"
#include "lib/FileZip.h"
#include "lib/Stream.h"
#include "tests/fuzz/FuzzSupport.h"

namespace qs::fuzz {

Seeds MakeSeeds()
{
    const auto dir = FreshDir("seeds");
    std::filesystem::create_directories(dir / "_Reports");
    WriteBytes(dir / "a.txt", "xyz");
    WriteBytes(dir / "_Reports" / "报表.RPF", std::string(300, 'r'));
    WriteBytes(dir / "empty", "");
    Seeds seeds;
    for (const bool withComment : {false, true}) {
        lib::TMemoryStream out;
        lib::FileZip_old::TFileZip zip(out);
        if (withComment) zip.SetComment("备份");
        zip.AddFile((dir / "a.txt").string(), "");
        zip.AddFile((dir / "_Reports" / "报表.RPF").string(), "_Reports\\报表.RPF");
        zip.AddFile((dir / "empty").string(), "sub\\empty");
        zip.Save();
        seeds.emplace_back(withComment ? "commented" : "plain", out.Bytes());
    }
    // A file entry named like the folder an earlier entry made: found only when the files take their
    // places, after others did.
    lib::TMemoryStream out;
    lib::FileZip_old::TFileZip zip(out);
    zip.AddFile((dir / "a.txt").string(), "");
    zip.AddFile((dir / "_Reports" / "报表.RPF").string(), "_Reports\\报表.RPF");
    zip.AddFile((dir / "empty").string(), "sub\\empty");
    zip.AddFile((dir / "a.txt").string(), "sub");
    zip.Save();
    seeds.emplace_back("folder-named-entry", out.Bytes());
    return seeds;
}

}  // namespace qs::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace qs;
    const std::string bytes(fuzz::AsText(data, size));
    const auto all = fuzz::FreshDir("all");
    try {
        lib::TMemoryStream in(bytes);
        lib::TFileUnZip unzip(in);
        unzip.ExtractAll(all.string());
    } catch (const Exception&) {
        if (!std::filesystem::is_empty(all)) std::abort();  // half-extracted
    }
    try {
        lib::TMemoryStream in(bytes);
        lib::TFileUnZip unzip(in);
        const std::string dest = fuzz::FreshDir("each").string();
        std::string path;
        for (int i = 0; i < 1000 && unzip.ExtractNextNamed(dest, path); ++i) {
        }
    } catch (const Exception&) {
    }
    return 0;
}
