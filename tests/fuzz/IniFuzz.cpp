// INI files: every key of every section read in each typed form, then a key written and the file saved.
#include "lib/IniFile.h"
#include "tests/fuzz/FuzzSupport.h"

namespace qs::fuzz {

// One seed comes from TIniFile's own writer, with non-ASCII text, a negative number, a bool and
// quotes with backslashes. The other is written by hand with CRLF ends, a comment line, a quoted
// value with trailing space and a lower-case section.
Seeds MakeSeeds()
{
    const auto dir = FreshDir("seeds");
    const std::string path = (dir / "a.ini").string();
    lib::TIniFile ini(path);
    ini.WriteString("Main", "Name", "报表");
    ini.WriteInteger("Main", "Count", -3);
    ini.WriteBool("Main", "On", true);
    ini.WriteString("Other", "Path", "C:\\Tax\\\"q\"");
    ini.UpdateFile();
    return {{"a.ini", ReadBytes(path)}, {"crlf.ini", "; note\r\n[A]\r\nx = \"1\" \r\n\r\n[b]\r\ny=$1F\r\n"}};
}

}  // namespace qs::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace qs;
    // Each run overwrites the same f.ini.
    static const auto dir = fuzz::FreshDir("ini");
    const std::string path = (dir / "f.ini").string();
    fuzz::WriteBytes(path, fuzz::AsText(data, size));
    try {
        lib::TIniFile ini(path);
        for (const std::string& section : ini.ReadSections()) {
            // Each key is read through the object and again through ReadIniString, which is given
            // the path.
            for (const std::string& key : ini.ReadSection(section)) {
                (void)ini.ReadString(section, key, "");
                (void)ini.ReadInteger(section, key, 0);
                (void)ini.ReadBool(section, key, false);
                (void)lib::ReadIniString(section, key, "", path);
            }
        }
        // The write and the delete followed by UpdateFile save back the sections parsed from the
        // input.
        ini.WriteString("Main", "Name", "值");
        ini.DeleteKey("Other", "Path");
        ini.UpdateFile();
    } catch (const Exception&) {
    }
    return 0;
}
