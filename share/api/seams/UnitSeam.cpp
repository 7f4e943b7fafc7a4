/*
 * Provides the fallback unit seam, a single function-local static instance.
 */
#include "share/api/seams/UnitSeam.h"

namespace qs::api {

IUnitSeam& IUnitSeam::Absent()
{
    static TAbsentUnitSeam absent;
    return absent;
}

}  // namespace qs::api
