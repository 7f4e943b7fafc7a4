// Tests and extractors for one line of the line-oriented tag texts (data packages, update scripts, the
// tax-collection XML): one tag a line, attributes as blank-separated name=value pairs.
#pragma once

#include <string>
#include <string_view>

namespace qs::lib {

class TTextLoader {
public:
    static bool IsStartTag(std::string_view line);
    static bool IsEmptyTag(std::string_view line);
    // tag is written with its brackets ("<report>"); attributes may follow the name on the line.
    static bool IsTag(std::string_view line, std::string_view tag);
    static std::string GetEndTag(std::string_view line);
    static std::string GetTagName(std::string_view line);
    static std::string GetAttrText(std::string_view line);
    // The attribute's value; defaultValue when it is absent or empty.
    static std::string GetAttr(std::string_view attrText, std::string_view name, std::string_view defaultValue);
};

}  // namespace qs::lib
