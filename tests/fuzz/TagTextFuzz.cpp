// The line-oriented tag texts (data packages, update scripts): every line's tag and attributes.
#include "lib/TextLoader.h"
#include "tests/fuzz/FuzzSupport.h"

namespace qs::fuzz {

// One package text with a quoted attribute holding a space, an attribute with an empty value, and
// a self-closing tag.
Seeds MakeSeeds()
{
    return {{"package",
             "<package version=2>\r\n<report name=\"R 1\" kind=0>\r\n<cell name=A1 type=N length= />\r\n"
             "</report>\r\n</package>\r\n"}};
}

}  // namespace qs::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using qs::lib::TTextLoader;
    try {
        // Each line is parsed on its own, as the tag texts are read line by line.
        for (const std::string& line : qs::fuzz::SplitLines(qs::fuzz::AsText(data, size))) {
            (void)TTextLoader::IsStartTag(line);
            (void)TTextLoader::IsEmptyTag(line);
            (void)TTextLoader::IsTag(line, "<report>");
            (void)TTextLoader::GetEndTag(line);
            const std::string name = TTextLoader::GetTagName(line);
            const std::string attrs = TTextLoader::GetAttrText(line);
            (void)TTextLoader::GetAttr(attrs, name, "?");
            // The empty name is included, so GetAttr is also asked for an attribute with no name.
            for (const char* attr : {"name", "type", "length", ""})
                (void)TTextLoader::GetAttr(attrs, attr, "d");
        }
    } catch (const qs::Exception&) {
    }
    return 0;
}
