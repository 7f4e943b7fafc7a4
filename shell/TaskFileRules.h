// The filters and folder rules of the dialogs that choose a task folder, a task package or the target
// folder of a task: a task folder (".QVF", or ".JVF" of the sibling product) is chosen like a file.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qs::shell {

struct TTaskFilter {
    std::string Description;
    std::string Patterns;  // "*.QVF;*.QZW"
};

// Options: "hasqvf", "hasjvf", "package", "overwrite" ("true" switches on), "title"; separated by ";".
bool TaskDialogOption(std::string_view options, std::string_view name);
std::vector<TTaskFilter> OpenTaskFilters(std::string_view options);
// The save dialog's filters and its filter option: 0 none, 1 ".QVF", 2 ".JVF", 3 both.
std::vector<TTaskFilter> SaveTaskFilters(std::string_view options, int& filterOption);
// The default extension of the save dialog for the chosen filter (0-based).
std::string SaveDefaultExtension(int filterOption, int filterIndex);

// The extension of a folder path, upper-cased, with its dot (".QVF"); a trailing separator is ignored.
std::string FolderExtension(std::string_view folder);
// A folder the open dialog takes as its answer when the user enters it.
bool OpensAsTask(std::string_view folder, std::string_view options);
// A folder that is a task folder of the save dialog's filter option.
bool IsTaskFolderOf(std::string_view folder, int filterOption);
// Where a dialog starts: the given folder, else the default; never inside a task folder (then "/").
std::string TaskDialogStart(std::string_view folder, std::string_view defaultFolder);

inline constexpr const char* kTaskExists = "任务已存在！不能覆盖";

}  // namespace qs::shell
