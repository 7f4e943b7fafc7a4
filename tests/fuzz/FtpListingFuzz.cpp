// FTP listings and replies from a server: every LIST line, MDTM and PWD replies.
#include "tests/fuzz/FuzzSupport.h"
#include "transport/Ftp.h"

namespace qs::fuzz {

Seeds MakeSeeds()
{
    // The listing seeds include names with spaces in both the unix and dos forms. The replies seed
    // holds an MDTM reply and a PWD reply with doubled quotes.
    return {{"unix",
             "drwxr-xr-x   2 owner group     4096 Mar  5 10:20 my folder\r\n"
             "-rw-r--r-- 1 u g 123456789012 Dec 14  2025 data.QZW\r\n"},
            {"dos",
             "03-05-24  10:20AM       <DIR>          Sub Folder\r\n03-05-24  10:20PM    1024 pkg 1.zip\r\n"},
            {"replies", "213 20240305102030\n257 \"/a \"\"q\"\" b\" is current\n"}};
}

}  // namespace qs::fuzz

// Every line goes through all three parsers, whatever kind of line it is.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace qs;
    std::string attributes, date, name;
    std::int64_t bytes = 0;
    for (const std::string& line : fuzz::SplitLines(fuzz::AsText(data, size))) {
        // IsDirectoryAttr sees only attributes from a line that ParseListLine accepted.
        if (transport::ParseListLine(line, attributes, date, bytes, name))
            (void)transport::IsDirectoryAttr(attributes);
        (void)transport::ParseMdtmReply(line);
        (void)transport::ParsePwdReply(line);
    }
    return 0;
}
