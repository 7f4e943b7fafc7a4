// The main window's ways to find work: "搜索任务" ("aSearchTask": the chosen task is opened, a task package
// goes to the package loader, a data package's folder to the load-data wizard) and "资源管理"
// ("aXVQDataManager": a task node opens its task on its period).
#pragma once

#include <functional>
#include <map>
#include <string>

namespace qs::shell::ui {

class TMainForm;

void InstallSearchActions(TMainForm& form, std::map<std::string, std::function<void()>>& handlers);

}  // namespace qs::shell::ui
