// The analysis-table package's header reader: the header text alone, and as the comment of an archive;
// a header read back from the text it writes reads the same.
#include <cstdlib>

#include "lib/FileUnZip.h"
#include "lib/FileZip.h"
#include "lib/Stream.h"
#include "tests/fuzz/FuzzSupport.h"
#include "transport/Apk.h"

namespace qs::fuzz {

Seeds MakeSeeds()
{
    Seeds seeds;
    seeds.emplace_back(
        "header",
        "APKID=quillstack apk package\r\nFields=rptype,group,alias,detailname\r\nGUID={1}\r\n"
        "Mainversion={2}\r\nNote=\\r\\n说明\r\nRegId=001\r\nrpfs=S,T\r\nS=RPType_FormatCal,分析报表,a,b\r\n"
        "SecondVersion={3}\r\nT=RpType_View,,\"x\"\"y\",\r\nTaskCaption=年报\r\nTimeStamp=2024-01-01");
    lib::TMemoryStream out;
    lib::FileZip_old::TFileZip zip(out);
    zip.SetComment(seeds.front().second);
    zip.Save();
    seeds.emplace_back("archive", out.Bytes());
    return seeds;
}

}  // namespace qs::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace qs;
    const std::string bytes(fuzz::AsText(data, size));
    std::string text = bytes;
    try {
        lib::TMemoryStream in(bytes);
        text = lib::TFileUnZip(in).GetComment();
    } catch (const Exception&) {
    }
    const transport::TApkHeader header = transport::ParseApkHeader(text);
    static_cast<void>(transport::ReadApkReportInfos(header));
    // What the writer makes of a header, the reader gives back.
    const transport::TApkHeader again = transport::ParseApkHeader(transport::ApkHeaderToText(header));
    if (again.APKID != header.APKID || again.rpfs != header.rpfs || again.GUID != header.GUID) std::abort();
    return 0;
}
