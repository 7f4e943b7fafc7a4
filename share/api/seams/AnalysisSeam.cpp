#include "share/api/seams/AnalysisSeam.h"

#include "platform/base/Error.h"
#include "platform/base/Seam.h"
#include "share/api/Texts.h"
#include "share/api/report/AnalyseObj.h"
#include "share/api/report/LinkObj.h"
#include "share/api/report/ReportStream.h"

namespace qs::api {

IAnalysisSeam& IAnalysisSeam::Absent()
{
    static TAbsentAnalysisSeam absent;
    return absent;
}

std::unique_ptr<TLinkObj> TAbsentAnalysisSeam::MakeLinkObj(std::uint8_t /*kind*/) { return nullptr; }
std::unique_ptr<IAnalyseFilter> TAbsentAnalysisSeam::MakeAnalyseFilter(TTask* /*task*/) { return nullptr; }
std::unique_ptr<TanalyseObj> TAbsentAnalysisSeam::MakeAnalyseObj(std::uint8_t /*kind*/, TReport& /*report*/)
{
    return nullptr;
}
std::unique_ptr<TFXQ> TAbsentAnalysisSeam::MakeFxq(TReport* /*report*/)
{
    throw EReportStreamError(texts::kFxqUnavailable);
}
std::unique_ptr<TFilters2> TAbsentAnalysisSeam::MakeFilters(TTask& /*task*/) { return nullptr; }
std::string TAbsentAnalysisSeam::GetRangePeriodCaption(const IAnalyseFilter&) { return {}; }
std::string TAbsentAnalysisSeam::GetSubstitutePeriodCaption(const TanalyseObj&) { return {}; }
std::string TAbsentAnalysisSeam::GetTempzbFolder(TTask& /*task*/)
{
    throw Exception(texts::kTempzbTablesUnavailable);
}
TDataCell* TAbsentAnalysisSeam::FindUseridZbCell(TReport&) { return nullptr; }
std::string TAbsentAnalysisSeam::GetSortCellNames(TReport&, const std::string&) { return {}; }
std::string TAbsentAnalysisSeam::NormalizeReportName(const std::string& name) { return name; }
bool TAbsentAnalysisSeam::IsSortedAreaCell(TCell&) { return false; }
bool TAbsentAnalysisSeam::DescribeFxq(const TFXQ&, TFxqArea&) { return false; }
bool TAbsentAnalysisSeam::GetFloatLines(const TanalyseObj&, std::vector<int>&, bool&) { return false; }
std::string TAbsentAnalysisSeam::GetAnalysePickText(TCell&) { return {}; }
bool TAbsentAnalysisSeam::GetGroupDefTexts(const TLinkObj&, std::string&, std::string&) { return false; }

bool IsSortedAreaCell(TCell& cell) { return Seam<IAnalysisSeam>().IsSortedAreaCell(cell); }

}  // namespace qs::api
