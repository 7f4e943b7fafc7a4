/*
 * Chart seam used without the chart subsystem; Absent() returns one shared static instance. Both
 * of its export methods raise an Exception whose text is a fixed prefix followed by the file name
 * or the chart name.
 */
#include "share/api/seams/ChartSeam.h"

#include "platform/base/Error.h"

namespace qs::api {

namespace {

// What a missing export says (our texts).
constexpr const char* kNoHtmlExport = "无法另存为HTML:";
constexpr const char* kNoChartExport = "无法绘制统计图:";

}  // namespace

IChartSeam& IChartSeam::Absent()
{
    static TAbsentChartSeam absent;
    return absent;
}

void TAbsentChartSeam::SaveReportAsHtml(TReport&, const std::string& fileName)
{
    throw Exception(std::string(kNoHtmlExport) + fileName);
}

void TAbsentChartSeam::SaveChartAsJpeg(TTask&, const std::string& chartName, const std::string&)
{
    // The message names the chart, not the target file.
    throw Exception(std::string(kNoChartExport) + chartName);
}

}  // namespace qs::api
