// The main window's actions with their captions, grouped into the menus the program shows while no menu
// file is loaded: one menu per field of work (task, editing, data, audit, summary, units, datasets,
// exchange, analysis, tools).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qs::shell {

struct TActionCaption {
    std::string_view Name;
    std::string_view Caption;
};

struct TMenuGroup {
    std::string_view Caption;
    std::vector<TActionCaption> Items;
};

const std::vector<TMenuGroup>& BuiltInMenu();
// The action's caption in the built-in menu; "" for an action it does not hold.
std::string ActionCaption(std::string_view name);

}  // namespace qs::shell
