/*
 * Classifies and takes apart a single tag line by its position and single characters, without a
 * general parser. GetTagName builds on GetEndTag, and GetAttr reads from the text that GetAttrText
 * returns.
 */
#include "lib/TextLoader.h"

#include "lib/OptionText.h"
#include "lib/StrUtil.h"

namespace qs::lib {

bool TTextLoader::IsStartTag(std::string_view line)
{
    // A self-closing line such as "<a/>" passes too, since only the second character is checked.
    return line.size() > 2 && line.front() == '<' && line.back() == '>' && line[1] != '/';
}

bool TTextLoader::IsEmptyTag(std::string_view line)
{
    return line.size() > 3 && line.front() == '<' && EndsWith(line, "/>");
}

bool TTextLoader::IsTag(std::string_view line, std::string_view tag)
{
    if (tag.empty() || line.size() < tag.size()) return false;
    // Example: tag "<report>" gives head "<report"; "<report id=1>" matches and "<reports>" does
    // not. The check line.size() >= tag.size() keeps line[head.size()] in range.
    const std::string_view head = tag.substr(0, tag.size() - 1);
    if (line.substr(0, head.size()) != head) return false;
    const char next = line[head.size()];
    return next == ' ' || next == '>';
}

std::string TTextLoader::GetEndTag(std::string_view line)
{
    const std::size_t blank = line.find(' ');
    // With no blank, the rest after "<" already ends with ">", so "<a>" gives "</a>".
    if (blank == std::string_view::npos)
        return "</" + std::string(line.substr(std::min<std::size_t>(1, line.size())));
    return "</" + std::string(line.substr(1, blank - 1)) + ">";
}

std::string TTextLoader::GetTagName(std::string_view line)
{
    const std::string end = GetEndTag(line);
    return end.size() < 3 ? std::string() : end.substr(2, end.size() - 3);
}

std::string TTextLoader::GetAttrText(std::string_view line)
{
    const std::size_t blank = line.find(' ');
    if (blank == std::string_view::npos) return std::string();
    std::string_view attrs = line.substr(blank + 1);
    // Drops the closing ">" and then the "/" of an empty tag, so "<a x=1/>" gives "x=1".
    if (!attrs.empty()) attrs.remove_suffix(1);
    if (!attrs.empty() && attrs.back() == '/') attrs.remove_suffix(1);
    return std::string(attrs);
}

std::string TTextLoader::GetAttr(std::string_view attrText, std::string_view name, std::string_view defaultValue)
{
    const std::string value = ReadOption(attrText, name, " |=");
    return value.empty() ? std::string(defaultValue) : value;
}

}  // namespace qs::lib
