// The task package's header reader and unpacking: a header either reads as a task package's or is
// refused, and an unpacking that fails leaves the target folder empty, as it was.
#include <cstdlib>
#include <filesystem>

#include "lib/FileZip.h"
#include "lib/Stream.h"
#include "tests/fuzz/FuzzSupport.h"
#include "transport/TaskPackage.h"

namespace qs::fuzz {

Seeds MakeSeeds()
{
    const auto dir = FreshDir("seeds");
    WriteBytes(dir / "task.prj", std::string(200, 'p'));
    WriteBytes(dir / "desktop.ini", "[.ShellClassInfo]");
    Seeds seeds;
    const char* headers[] = {
        "id=quillstack task.\r\nguid={1}\r\nmajorVersion={2}\r\nminorVersion={3}\r\nisinHerited=false\r\n"
        "caption=\"年报=2024\"\r\ntaskdir=T.QVF\r\nparentMV=\r\nsourceMV=",
        "id=other\r\nguid={1}",
    };
    int n = 0;
    for (const char* header : headers) {
        lib::TMemoryStream out;
        lib::FileZip_old::TFileZip zip(out);
        zip.SetComment(header);
        zip.AddFile((dir / "task.prj").string(), "task.prj");
        zip.AddFile((dir / "desktop.ini").string(), "desktop.ini");
        zip.AddFile((dir / "desktop.ini").string(), "_Resource\\analyse.ini");
        zip.Save();
        seeds.emplace_back("package" + std::to_string(++n), out.Bytes());
    }
    return seeds;
}

}  // namespace qs::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace qs;
    const std::string bytes(fuzz::AsText(data, size));
    // The header text alone, as it would stand in an archive comment: read for the sanitizers.
    static_cast<void>(transport::ParseTaskPackageHeader(bytes));

    const auto file = fuzz::FreshDir("in") / "pkg.QZW";
    fuzz::WriteBytes(file, bytes);
    try {
        transport::TTaskPackageHeader header;
        transport::ReadTaskPackageHeader(file.string(), header);
        if (header.id != transport::kTaskPackageId) std::abort();  // accepted another package
    } catch (const Exception&) {
    }
    const auto target = fuzz::FreshDir("target");
    try {
        transport::ExtractTaskPackage(file.string(), nullptr, target.string(), nullptr, {64, 1 << 20});
    } catch (const Exception&) {
        if (!std::filesystem::is_empty(target)) std::abort();  // half-unpacked
    }
    return 0;
}
