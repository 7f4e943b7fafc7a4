/*
 * Writes a condition's two texts to a stream, Zz then Hz, and reads them back in that order.
 */
#include "share/api/report/Condition.h"

#include "lib/StreamRecords.h"

namespace qs::api {

void WriteExp(const TExp& exp, lib::TStream& stream)
{
    lib::WriteCStr(exp.Zz, stream);
    lib::WriteCStr(exp.Hz, stream);
}

void ReadExp(TExp& exp, lib::TStream& stream)
{
    exp.Zz = lib::ReadCStr(stream);
    exp.Hz = lib::ReadCStr(stream);
}

}  // namespace qs::api
