/*
 * Supplies the analysis seam used when no analysis subsystem is installed, and the standard value
 * accumulators of the list analysis. Absent() returns one function-local static instance, so every
 * caller shares it. Most of its methods answer with nullptr, "", false or nothing. MakeFxq and
 * GetTempzbFolder raise instead, NormalizeReportName gives the name back unchanged, and
 * MakeValueAccumulator hands out the standard accumulators. The free IsSortedAreaCell asks
 * whichever seam Seam<IAnalysisSeam>() yields.
 */
#include "share/api/seams/AnalysisSeam.h"

#include <cmath>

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
    // Raises instead of returning nullptr. The error is the report-stream kind and carries the
    // kFxqUnavailable text.
    throw EReportStreamError(texts::kFxqUnavailable);
}
std::unique_ptr<TFilters2> TAbsentAnalysisSeam::MakeFilters(TTask& /*task*/) { return nullptr; }
std::string TAbsentAnalysisSeam::GetRangePeriodCaption(const IAnalyseFilter&) { return {}; }
std::string TAbsentAnalysisSeam::GetSubstitutePeriodCaption(const TanalyseObj&) { return {}; }
std::string TAbsentAnalysisSeam::GetTempzbFolder(TTask& /*task*/)
{
    // A plain Exception, because there is no folder to give back.
    throw Exception(texts::kTempzbTablesUnavailable);
}
TDataCell* TAbsentAnalysisSeam::FindUseridZbCell(TReport&) { return nullptr; }
std::string TAbsentAnalysisSeam::GetSortCellNames(TReport&, const std::string&) { return {}; }
std::string TAbsentAnalysisSeam::NormalizeReportName(const std::string& name) { return name; }

std::string TAbsentAnalysisSeam::ReportTextCellKeys(const TDataCell&) { return {}; }
std::string TAbsentAnalysisSeam::ReportTextArea(TReport&, const TFXQ&) { return {}; }
std::string TAbsentAnalysisSeam::ReportTextAnalyseSetup(TReport&) { return {}; }
void TAbsentAnalysisSeam::CalcListAnalysis(TReport&) {}
void TAbsentAnalysisSeam::CalcReportFxqs(TReport&) {}
bool TAbsentAnalysisSeam::IsSortedAreaCell(TCell&) { return false; }
bool TAbsentAnalysisSeam::DescribeFxq(const TFXQ&, TFxqArea&) { return false; }
bool TAbsentAnalysisSeam::GetFloatLines(const TanalyseObj&, std::vector<int>&, bool&) { return false; }
std::string TAbsentAnalysisSeam::GetAnalysePickText(TCell&) { return {}; }
bool TAbsentAnalysisSeam::GetGroupDefTexts(const TLinkObj&, std::string&, std::string&) { return false; }
TReport* TAbsentAnalysisSeam::BuildFloatReport(TReport&) { return nullptr; }
TReport* TAbsentAnalysisSeam::BuildHorizontalList(TReport&) { return nullptr; }

// Goes through Seam<IAnalysisSeam>(), so an installed seam answers in place of the absent one.
bool IsSortedAreaCell(TCell& cell) { return Seam<IAnalysisSeam>().IsSortedAreaCell(cell); }

std::unique_ptr<IValueAccumulator> TAbsentAnalysisSeam::MakeValueAccumulator(int kind)
{
    // Kinds 5 to 7 and the plain sum work even without the subsystem.
    return MakeStandardAccumulator(kind);
}

namespace {

// Keeps the values: the deviations need the mean of them all first.
class TStandardAccumulator : public IValueAccumulator {
public:
    explicit TStandardAccumulator(int kind) : m_kind(kind) {}
    void Reset() override { m_values.clear(); }
    void Add(double value) override { m_values.push_back(value); }
    double Result() const override
    {
        // With no values every kind gives 0. This also keeps n above 0 for the divisions below.
        if (m_values.empty()) return 0;
        double sum = 0;
        for (double v : m_values) sum += v;
        // Any kind outside 5..7 returns the plain sum; for example, values 1, 2, 3 of kind 0 give
        // 6.
        if (m_kind < 5 || m_kind > 7) return sum;
        const double n = static_cast<double>(m_values.size());
        const double mean = sum / n;
        double total = 0;
        // Kind 5 adds absolute deviations, while kinds 6 and 7 add squared ones. For 1, 2, 3 the
        // mean is 2, and both totals are 2.
        for (double v : m_values) total += m_kind == 5 ? std::fabs(v - mean) : (v - mean) * (v - mean);
        const double result = total / n;
        // Dividing by n rather than n-1 gives population figures. For 1, 2, 3, kind 5 yields 2/3,
        // kind 6 yields 2/3 and kind 7 yields sqrt(2/3), about 0.816.
        return m_kind == 7 ? std::sqrt(result) : result;
    }

private:
    int m_kind;
    // Every added value is kept until Reset, so memory grows with the number of values.
    std::vector<double> m_values;
};

}  // namespace

std::unique_ptr<IValueAccumulator> MakeStandardAccumulator(int kind)
{
    return std::make_unique<TStandardAccumulator>(kind);
}

}  // namespace qs::api
