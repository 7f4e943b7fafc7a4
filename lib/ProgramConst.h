// Fixed names of the system: the task file, the extensions of task folders and report files, the
// program's registry keys and the two INI files of a task. They never change while the program runs, so
// they are compile-time constants.
#pragma once

#include <string>
#include <string_view>

namespace qs::lib {

inline constexpr std::string_view TaskFileName = "TASK.PRJ";
inline constexpr std::string_view TaskFolderExt = ".QVF";
inline constexpr std::string_view ReportFileExt = ".RPF";
// Under HKEY_LOCAL_MACHINE: values "ExeName" and "search", and the keys of the task registry and the
// distribution settings.
inline constexpr std::string_view RegistryRoot = "Software\\Morvane\\Quillstack\\";
inline constexpr std::string_view TaskListKey = "SOFTWARE\\Morvane\\Quillstack\\TaskLists";
inline constexpr std::string_view TaskIniName = "task.ini";
inline constexpr std::string_view UserInfoIniName = "Userinfo.ini";

// A task folder name ends in TaskFolderExt (in any letter case); the extension is appended when missing.
std::string WithTaskFolderExt(std::string_view folderName);

// The start-up pictures beside the program: the first of BaseName + ".jpg", ".jpeg", ".gif", ".bmp",
// ".emf" in the program folder that exists as a file (found whatever its letter case); empty when none.
// The main window uses the base names "BackGround", "title" and "version", the about box "cover".
std::string FindStartupPicture(std::string_view baseName);

}  // namespace qs::lib
