#include "share/api/seams/ShellSeam.h"

namespace qs::api {

IShellSeam& IShellSeam::Absent()
{
    static TAbsentShellSeam absent;
    return absent;
}

}  // namespace qs::api
