/*
 * Provides the fallback package seam as one static instance whose digest getters raise.
 */
#include "share/api/seams/PackageSeam.h"

#include "platform/base/Error.h"
#include "share/api/Texts.h"

namespace qs::api {

IPackageSeam& IPackageSeam::Absent()
{
    static TAbsentPackageSeam absent;
    return absent;
}

// A reference has no empty value, so the absent seam can only raise.
IReportStructureHash& TAbsentPackageSeam::ReportStructureHash() { throw Exception(texts::kNoStructureHash); }

ITaskStructureHash& TAbsentPackageSeam::TaskStructureHash() { throw Exception(texts::kNoTaskStructureHash); }

}  // namespace qs::api
