/*
 * Stands in when cumulative values are not installed: reading the settings always reports none and
 * empties them, and each of the other calls raises the same not-installed exception. Absent hands
 * out one static instance for the whole program.
 */
#include "share/api/seams/AccumSeam.h"

#include "platform/base/Error.h"

namespace qs::api {

namespace {

[[noreturn]] void RaiseMissing() { throw Exception("累计值计算未安装"); }

}  // namespace

IAccumSeam& IAccumSeam::Absent()
{
    static TAbsentAccumSeam absent;
    return absent;
}

bool TAbsentAccumSeam::ReadAccumSettings(const TTask&, TAccumSettings& settings)
{
    settings = {};
    return false;
}

void TAbsentAccumSeam::WriteAccumSettings(const TTask&, const TAccumSettings&) { RaiseMissing(); }

// No return statement is needed because RaiseMissing is declared noreturn.
bool TAbsentAccumSeam::CheckAccumPair(TTask&, TReport&, const std::string&, const std::string&)
{
    RaiseMissing();
}

std::unique_ptr<IAccumulator> TAbsentAccumSeam::MakeAccumulator(TTask&, TReport&) { RaiseMissing(); }

}  // namespace qs::api
