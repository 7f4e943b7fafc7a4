/*
 * Provides the fallback shell seam as one static instance; its two data folders are fixed
 * subfolders of the program directory that WorkFolder returns.
 */
#include "share/api/seams/ShellSeam.h"

#include "platform/fs/Path.h"

namespace qs::api {

IShellSeam& IShellSeam::Absent()
{
    static TAbsentShellSeam absent;
    return absent;
}

std::string TAbsentShellSeam::WorkFolder() { return fs::ProgramDir(); }
std::string TAbsentShellSeam::UpsendDir() { return WorkFolder() + "上报数据/"; }
std::string TAbsentShellSeam::DataPackageDir() { return WorkFolder() + "数据包/"; }

}  // namespace qs::api
