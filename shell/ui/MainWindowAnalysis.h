// The main window's actions of fixed analysis sheets: sorting their sort areas ("排序"), defining an area
// ("排序设定") and deleting one ("删除排序区域"), and turning a sheet made from a floating table back into
// its template ("aRestoreFloat").
#pragma once

#include <functional>
#include <map>
#include <string>

namespace qs::shell::ui {

class TMainForm;

// Adds the handlers of the analysis actions to the window's handler table and installs the sort-key
// dialog.
void InstallAnalysisActions(TMainForm& form, std::map<std::string, std::function<void()>>& handlers);

}  // namespace qs::shell::ui
