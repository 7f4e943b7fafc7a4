// The program's working folders (submitted data, audit results, data packages, tasks), kept in system.cfg
// and made when missing. One program-wide record, read on first use.
#pragma once

#include <string>

namespace qs::shell {

struct TSystemSetting {
    std::string UpsendDir;
    std::string AuditFileDir;
    std::string DataPackageDir;
    std::string Taskdir;
    bool Loaded = false;
};

// The program's working folder: the desktop when it exists, else "Quillstack工作目录" in the program folder;
// ends with "/".
std::string WorkFolder();
// Reads the four folders from system.cfg; an empty one becomes its default folder in the base folder (the
// desktop when it exists, else "Quillstack工作目录" in the program folder); every folder is made when
// missing. Folders end with "/".
void LoadSystemSetting(TSystemSetting& setting);
// Writes each folder that is not empty into system.cfg.
void SaveSystemSetting(const TSystemSetting& setting);
// Makes the folder with its missing parents; a folder that cannot be made is left (the work that needs it
// reports it).
void EnsureFolder(const std::string& folder);

// The program-wide record, loaded on first use.
TSystemSetting& SystemSetting();
// Whether the program-wide record was loaded this run.
bool SystemSettingUsed();

}  // namespace qs::shell
