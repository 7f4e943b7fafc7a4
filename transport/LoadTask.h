// Loading a task package: the check against the local task registry that decides what may be done with
// it, the choice of a folder for a new task, and the actions themselves (replace, replace and import old
// data, keep the package for later, discard, update the registered task, register as a new task). The
// load-task wizard and the load-from-server wizard drive them; questions go through the user-interaction
// port, the main window's part (closing and registering tasks) through the shell seam.
#pragma once

#include <string>

#include "transport/TaskPackage.h"

namespace qs::lib {
class IProgress;
class TProgress;
}  // namespace qs::lib

namespace qs::transport {

enum TLoadAction : int {
    laNone = 0,
    laReplace = 1,        // unregister the older version, register the package's task
    laReplaceImport = 2,  // the same, the older data to be carried over by its update script
    laSaveForLater = 3,   // copy the package to a file
    laDiscard = 4,
    laUpdate = 5,  // bring the package into the registered task of the same structure
    laNew = 6,     // register as a new task
};

// Where the wizard goes after the registry check.
enum class TLoadStep { Stay, NewFolder, OlderVersion, Run };

struct TLoadTaskInfo {
    std::string options;  // "overrideanalyser"
    std::string way;      // "package", "ftp", "email", "server"
    std::string packageFile;
    std::string targetFolder;  // a task folder ending with "/", or the file for laSaveForLater
    int action = laNone;
    TTaskPackageHeader header;
    int registryIndex = -1;
    std::string registeredFolder;
    std::string registeredVersion;
    std::string registeredCaption;
    std::string taskFile;  // the task to open once the wizard is finished
    bool deletePackage = false;
    std::string ftpPackageName;
};

// Reads the package's header and looks its task up in the registry: a new task, another version of a
// registered one (the user chooses what to do), or the same structure (the user may update it).
TLoadStep CheckLoadedPackage(TLoadTaskInfo& info);

// The new-task folder page's check of its field; true with the target set (ending with "/").
bool AcceptNewTaskFolder(TLoadTaskInfo& info, const std::string& field);

// Runs the chosen action; the task is registered through the shell and opened when open is set.
// "cancel" when the user declined the registration. The unpacking shows itself on both progress objects
// (either may be null) and may be cancelled through them, leaving the target as it was.
void RunLoadAction(TLoadTaskInfo& info, lib::TProgress* progress, bool open,
                   lib::IProgress* progressIntf = nullptr);

}  // namespace qs::transport
