/*
 * Provides the fallback transport seam: one static instance whose package-file getter always
 * raises, so no report can be packed through it.
 */
#include "share/api/seams/TransportSeam.h"

#include "platform/base/Error.h"
#include "share/api/Texts.h"

namespace qs::api {

ITransportSeam& ITransportSeam::Absent()
{
    static TAbsentTransportSeam absent;
    return absent;
}

std::string TAbsentTransportSeam::GetReportPackageFile(TReport& /*report*/)
{
    throw Exception(texts::kReportPackageUnavailable);
}

}  // namespace qs::api
