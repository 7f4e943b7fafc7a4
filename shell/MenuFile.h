// The menu definition file: sections ("Mainmenu", "PopuMenu", "toolbar") of elements, one a line in angle
// brackets; an element with "Caption=" is an item (its "Command" names an action of the main window), any
// other opens a submenu named by its first word that runs to the line "</" + name + ">".
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qs::shell {

struct TMenuElement {
    std::string Name;     // a submenu's name; empty for an item
    std::string Caption;  // "-" for a separator
    std::string Command;  // the action's name, trimmed; empty for none
    bool Submenu = false;
    std::vector<TMenuElement> Children;
};

// The elements of the section of the file's text (UTF-8); none when the file has no such section. A
// submenu without its end line raises "配置文件错误:找不到\"</name>\"标记!", a section without its end
// line "Eof!". With error given nothing is raised: the text goes there and the elements read so far (a
// cut submenu with the items it has) are returned.
std::optional<std::vector<TMenuElement>> ReadMenuSection(std::string_view text, std::string_view section,
                                                         std::string* error = nullptr);

// The section as a menu file holds it (UTF-8): the start line, one element a line, each submenu closed by
// its end line, the end line. ReadMenuSection reads it back.
std::string WriteMenuSection(const std::vector<TMenuElement>& elements, std::string_view section);

// The attributes of an element: blanks between pairs, "=" between name and value, a value with blanks in
// double quotes (a doubled quote inside is one quote). The value of name (case-insensitive); "" when absent.
std::string MenuAttribute(std::string_view attributes, std::string_view name);

}  // namespace qs::shell
