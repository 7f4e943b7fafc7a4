/*
 * Helpers for task folder names and for the start-up pictures kept beside the program.
 */
#include "lib/ProgramConst.h"

#include "lib/SysInfo.h"
#include "platform/encoding/Gbk.h"
#include "platform/fs/Path.h"

namespace qs::lib {

std::string WithTaskFolderExt(std::string_view folderName)
{
    std::string name(folderName);
    // The extension is compared without regard to case, so "Sales" becomes "Sales.QVF" while
    // "sales.qvf" stays as it is. A name shorter than the extension always gets it appended.
    if (name.size() < TaskFolderExt.size() ||
        !enc::SameText(std::string_view(name).substr(name.size() - TaskFolderExt.size()), TaskFolderExt))
        name += TaskFolderExt;
    return name;
}

std::string FindStartupPicture(std::string_view baseName)
{
    static constexpr std::string_view kExts[] = {".jpg", ".jpeg", ".gif", ".bmp", ".emf"};
    std::string dir = GetExeDir();
    // The extensions are tried in array order, so a ".jpg" file wins over a ".bmp" with the same
    // base name.
    for (std::string_view ext : kExts) {
        std::string path = fs::Resolve(dir, std::string(baseName) + std::string(ext));
        if (fs::FileExists(path)) return path;
    }
    return {};
}

}  // namespace qs::lib
