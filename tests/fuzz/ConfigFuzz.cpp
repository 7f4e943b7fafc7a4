// The configuration files ("system.cfg", "option.cfg"): the name = value map read from its GBK text, every
// value read in each typed form, and written back.
#include "lib/Stream.h"
#include "lib/StringMap.h"
#include "tests/fuzz/FuzzSupport.h"

namespace qs::fuzz {

Seeds MakeSeeds()
{
    lib::TStringMap map;
    map.WriteString("path", "%desktop%\\报表");
    map.WriteInteger("count", 12);
    map.WriteBool("on", true);
    map.WriteString("multi", "a\r\nb=\"c\"");
    lib::TMemoryStream out;
    map.SaveToStream(out);
    return {{"system.cfg", out.Bytes()}};
}

}  // namespace qs::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace qs;
    try {
        lib::TStringMap map;
        lib::TMemoryStream in{std::string(fuzz::AsText(data, size))};
        map.LoadFromStream(in);
        for (int i = 0; i < map.Count(); ++i) {
            const std::string name = map.GetName(i);
            (void)map.ReadString(name, "");
            (void)map.ReadInteger(name, 0);
            (void)map.ReadFloat(name, 0);
            (void)map.ReadBool(name, false);
        }
        lib::TStringMap again;
        again.SetText(map.GetText());
        lib::TMemoryStream out;
        again.SaveToStream(out);
    } catch (const Exception&) {
    }
    return 0;
}
