// The main window's "数据库整理" ("aPackDb"): the repair wizard without a preset task, after the shown data
// are committed.
#pragma once

#include <functional>
#include <map>
#include <string>

namespace qs::shell::ui {

class TMainForm;

void InstallRepairActions(TMainForm& form, std::map<std::string, std::function<void()>>& handlers);

}  // namespace qs::shell::ui
