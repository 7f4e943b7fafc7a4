// The report server's replies: the tagged head, the payload, its inflation and the "key=value" pairs.
#include "tests/fuzz/FuzzSupport.h"
#include "transport/ServerResult.h"

#include <zlib.h>

namespace qs::fuzz {

// The zip seed carries the seven bytes "payload", deflated by zlib's compress into a 64-byte
// buffer and cut to the length compress reports.
Seeds MakeSeeds()
{
    std::string zipped(64, '\0');
    uLongf size = zipped.size();
    compress(reinterpret_cast<Bytef*>(zipped.data()), &size, reinterpret_cast<const Bytef*>("payload"), 7);
    zipped.resize(size);
    // Seeds: an OK reply with a message and raw detail bytes, a zipped detail announced by
    // format=zip, a failure with an extra server tag and an exception, and a bare HTML page.
    return {
        {"ok",
         "<result>\r\nOK\r\n</result>\r\n<message>\r\nstatus=OK\r\ndatafilemaxsize=5242880\r\n</message>\r\n"
         "<detail>\r\n\x01\x02"},
        {"zip", "<result>\nOK\n</result>\n<option>\nformat=zip\n</option>\n<detail>\n" + zipped},
        {"other", "<server>\nx\n</server>\n<result>\nFAIL\n</result>\n<exception>\ne\n</exception>\n"},
        {"html", "<HTML><body>error</body></HTML>"}};
}

}  // namespace qs::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace qs;
    try {
        transport::TServerResult result;
        result.Parse(fuzz::AsText(data, size));
        (void)result.IsOk();
        const transport::TPairs pairs(result.Message());
        (void)pairs.Value("status");
        (void)pairs.Text();
        (void)result.PayloadBytes(1 << 20);
    } catch (const Exception&) {
    }
    return 0;
}
