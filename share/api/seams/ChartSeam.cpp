#include "share/api/seams/ChartSeam.h"

namespace qs::api {

IChartSeam& IChartSeam::Absent()
{
    static TAbsentChartSeam absent;
    return absent;
}

}  // namespace qs::api
