// The main window's way to document publishing while the report and chart managers are not there:
// "发布报表" hands the report shown in the task book to the publishing window, "发布统计图" every chart of
// the task (the window's first page lets the user drop some and add files).
#pragma once

#include <functional>
#include <map>
#include <string>

namespace qs::shell::ui {

class TMainForm;

void InstallPublishDocActions(TMainForm& form, std::map<std::string, std::function<void()>>& handlers);

}  // namespace qs::shell::ui
