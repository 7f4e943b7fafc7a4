/*
 * Provides the fallback summary seam, a single function-local static instance.
 */
#include "share/api/seams/SummarySeam.h"

namespace qs::api {

ISummarySeam& ISummarySeam::Absent()
{
    static TAbsentSummarySeam absent;
    return absent;
}

}  // namespace qs::api
