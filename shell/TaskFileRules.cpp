/*
 * Derives the filters, default extension and start folder of the task dialogs from an option
 * string, and classifies folders by their extension. Options are read with ReadOption using ';',
 * '|' and '=' as separators, and an option counts as set only when its value equals "true".
 * SaveTaskFilters packs the two format flags into filterOption. SaveDefaultExtension and
 * IsTaskFolderOf read that value back, so all three must agree on what it means.
 */
#include "shell/TaskFileRules.h"

#include "lib/OptionText.h"
#include "platform/encoding/Gbk.h"

namespace qs::shell {

std::string FolderExtension(std::string_view folder)
{
    while (!folder.empty() && (folder.back() == '/' || folder.back() == '\\')) folder.remove_suffix(1);
    const std::size_t slash = folder.find_last_of("/\\");
    const std::string_view name = slash == std::string_view::npos ? folder : folder.substr(slash + 1);
    const std::size_t dot = name.rfind('.');
    // The dot is looked for only in the last name, so a dot in a parent folder does not count:
    // "a.b/c" gives an empty string.
    return dot == std::string_view::npos ? std::string() : enc::AsciiUpper(name.substr(dot));
}

bool TaskDialogOption(std::string_view options, std::string_view name)
{
    // Only a value equal to "true" turns an option on; any other value, or a missing option,
    // leaves it off.
    return lib::ReadOption(options, name, ";|=") == "true";
}

std::vector<TTaskFilter> OpenTaskFilters(std::string_view options)
{
    const bool jvf = TaskDialogOption(options, "hasjvf");
    const bool package = TaskDialogOption(options, "package");
    if (package && jvf) return {{"任务文件(*.JVF,*.QVF,*.JWT,*.QZW)", "*.JVF;*.QVF;*.JWT;*.QZW"}};
    if (package) return {{"任务文件(*.QVF,*.QZW)", "*.QVF;*.QZW"}};
    if (jvf) return {{"任务文件(*.JVF;*.QVF)", "*.JVF;*.QVF"}};
    return {{"任务文件(*.QVF)", "*.QVF"}};
}

std::vector<TTaskFilter> SaveTaskFilters(std::string_view options, int& filterOption)
{
    const bool qvf = TaskDialogOption(options, "hasqvf");
    const bool jvf = TaskDialogOption(options, "hasjvf");
    // ".QVF" adds 1 and ".JVF" adds 2, so both give 3, and none gives 0 with no filters at all.
    filterOption = (qvf ? 1 : 0) + (jvf ? 2 : 0);
    switch (filterOption) {
    case 1: return {{"任务文件(*.QVF)", "*.QVF"}};
    case 2: return {{"任务文件(*.JVF)", "*.JVF"}};
    case 3: return {{"任务文件(*.JVF)", "*.JVF"}, {"任务文件(*.QVF)", "*.QVF"}};
    default: return {};
    }
}

std::string SaveDefaultExtension(int filterOption, int filterIndex)
{
    // With both filters, index 0 is the ".JVF" filter listed first. Any other index, and options 0
    // and 1, give ".QVF".
    if (filterOption == 2 || (filterOption == 3 && filterIndex == 0)) return ".JVF";
    return ".QVF";
}

bool OpensAsTask(std::string_view folder, std::string_view options)
{
    const std::string ext = FolderExtension(folder);
    // A ".JVF" folder opens as a task only when the options allow that format.
    return ext == ".QVF" || (ext == ".JVF" && TaskDialogOption(options, "hasjvf"));
}

bool IsTaskFolderOf(std::string_view folder, int filterOption)
{
    const std::string ext = FolderExtension(folder);
    switch (filterOption) {
    case 1: return ext == ".QVF";
    case 2: return ext == ".JVF";
    case 3: return ext == ".QVF" || ext == ".JVF";
    default: return false;
    }
}

std::string TaskDialogStart(std::string_view folder, std::string_view defaultFolder)
{
    const std::string start(folder.empty() ? defaultFolder : folder);
    // The test is a substring search in any letter case, so any start at or inside a ".QVF"
    // folder, such as "D:/t/a.qvf/data", becomes "/".
    return enc::AsciiUpper(start).find(".QVF") != std::string::npos ? std::string("/") : start;
}

}  // namespace qs::shell
