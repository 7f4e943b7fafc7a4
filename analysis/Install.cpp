/*
 * Registers the analysis module with the App through a seam object that answers the report model's
 * analysis requests. The seam builds this module's link objects, analysis objects, areas, filter
 * factories and filters, and reads their settings back. Each reading method downcasts the base
 * object it is given to the concrete type and returns false or an empty result when the cast
 * fails, so objects of other types are declined rather than misread. Install puts that seam and
 * the dynamic-analysis class collection into the App, and the collection InstallSeam returns is
 * then handed to RegisterDynamicClasses.
 */
#include "analysis/Install.h"

#include "analysis/AreaCalc.h"
#include "analysis/Dynamic.h"
#include "analysis/FilterCalc.h"
#include "analysis/Filters2.h"
#include "analysis/FloatTable.h"
#include "analysis/FloatZb.h"
#include "analysis/GroupDefCell.h"
#include "analysis/HoriList.h"
#include "analysis/Indicators.h"
#include "analysis/ListAnalysis.h"
#include "analysis/Objects.h"
#include "analysis/QueryListValue.h"
#include "analysis/ReportText.h"
#include "analysis/SortAreas.h"
#include "analysis/TempzbTables.h"
#include "platform/base/Error.h"
#include "platform/base/Seam.h"
#include "share/api/Texts.h"
#include "share/api/report/Cell.h"
#include "share/api/report/DataCell.h"
#include "share/api/report/Report.h"
#include "share/api/seams/AnalysisSeam.h"
#include "share/api/seams/DynAnalysisSeam.h"

namespace qs::analysis {

namespace {

// Any seam request not overridden here keeps the behaviour of TAbsentAnalysisSeam.
class TAnalysisSeam final : public api::TAbsentAnalysisSeam {
public:
    std::unique_ptr<api::TLinkObj> MakeLinkObj(std::uint8_t kind) override
    {
        // Group definition cells are tried first, then float indicators; a kind that neither
        // recognises goes to the base class.
        if (kind == api::lkGroupDefCell) return std::make_unique<TGroupDefCell>();
        if (auto floating = MakeFloatZb(kind)) return floating;
        return TAbsentAnalysisSeam::MakeLinkObj(kind);
    }

    std::unique_ptr<api::IAnalyseFilter> MakeAnalyseFilter(api::TTask* task) override
    {
        // The factory gets a null first argument and the task, which may itself be null.
        return std::make_unique<TFilterCalcFactory>(nullptr, task);
    }

    std::unique_ptr<api::TanalyseObj> MakeAnalyseObj(std::uint8_t kind, api::TReport& report) override
    {
        switch (kind) {
        // Only these five report kinds get an analysis object; every other kind yields nullptr.
        case api::rkFormatCal: return MakeObject<TFormatCal>(&report);
        case api::rkQueryList: return MakeObject<TListQuery>(&report);
        case api::rkHoriList: return MakeObject<THoriList>(&report);
        case api::rkFloatFormatCal: return MakeObject<TFloatFormatCal>(&report);
        case api::rkView: return MakeObject<TViewanalyse>(&report);
        default: return nullptr;
        }
    }

    std::unique_ptr<api::TFXQ> MakeFxq(api::TReport* report) override
    {
        // A null report is refused with an exception before any area is made.
        if (!report) throw Exception(api::texts::kAnalyseOwnerNil);
        auto area = MakeObject<TFXQ>(report);
        // Qualified with api::TFXQ so that the base part's Report member is the one set.
        area->api::TFXQ::Report = report;
        return area;
    }

    std::unique_ptr<api::TFilters2> MakeFilters(api::TTask& /*task*/) override
    {
        return std::make_unique<TFilters2>();
    }

    std::string GetRangePeriodCaption(const api::IAnalyseFilter& filter) override
    {
        // Only a TFilterOption carries a period range; any other filter gives an empty caption.
        const auto* option = dynamic_cast<const TFilterOption*>(&filter);
        return option ? option->BBQRangeText() : std::string();
    }

    bool DescribeFxq(const api::TFXQ& area, api::TFxqArea& description) override
    {
        const auto* fxq = dynamic_cast<const TFXQ*>(&area);
        if (!fxq) return false;
        description.Left = fxq->FxqRect.Left;
        description.Top = fxq->FxqRect.Top;
        description.Right = fxq->FxqRect.Right;
        description.Bottom = fxq->FxqRect.Bottom;
        description.RowsAreConditions = fxq->RowisCondition;
        description.Conditions = fxq->CalcConditions;
        // Cleared first so that the list holds only this area's indicator names, in the area's
        // order.
        description.Indicators.clear();
        for (const auto& zb : fxq->Zbs) description.Indicators.push_back(zb->Name);
        return true;
    }

    bool GetFloatLines(const api::TanalyseObj& object, std::vector<int>& lines, bool& columns) override
    {
        const auto* floating = dynamic_cast<const TFloatFormatCal*>(&object);
        // False both for another object type and for a float object without float lines, so
        // callers see no lines in either case.
        if (!floating || floating->FloatRowCols.empty()) return false;
        lines.assign(floating->FloatRowCols.begin(), floating->FloatRowCols.end());
        // Whenever lines are given, columns is set to false.
        columns = false;
        return true;
    }

    std::string GetAnalysePickText(api::TCell& cell) override { return IndicatorTextOfCell(cell); }

    bool IsSortedAreaCell(api::TCell& cell) override { return analysis::IsSortedAreaCell(cell); }

    // The group basis, and what groups by it: the code group, the range definition or the display formula.
    bool GetGroupDefTexts(const api::TLinkObj& groupDef, std::string& text, std::string& expression) override
    {
        const auto* cell = dynamic_cast<const TGroupDefCell*>(&groupDef);
        if (!cell) return false;
        text = cell->SelectExp.Zz;
        // A code-group definition yields its code group; every other group type yields its Fields
        // text.
        expression = cell->Grouptype == gtCodeGroup ? cell->CodeGroup : cell->Fields;
        return true;
    }

    std::string ReportTextCellKeys(const api::TDataCell& cell) override
    {
        return analysis::ReportTextCellKeys(cell);
    }
    std::string ReportTextArea(api::TReport& report, const api::TFXQ& area) override
    {
        return analysis::ReportTextArea(report, area);
    }
    std::string ReportTextAnalyseSetup(api::TReport& report) override
    {
        return analysis::ReportTextAnalyseSetup(report);
    }
    std::unique_ptr<api::IValueAccumulator> MakeValueAccumulator(int kind) override
    {
        return MakeValue(kind);
    }
    void CalcListAnalysis(api::TReport& report) override { analysis::CalcListAnalysis(report); }
    std::string GetTempzbFolder(api::TTask& task) override { return TempzbFolder(task); }
    api::TDataCell* FindUseridZbCell(api::TReport& report) override
    {
        return analysis::FindUseridZbCell(report);
    }
    void CalcReportFxqs(api::TReport& report) override { analysis::CalcReportFxqs(report); }
    api::TReport* BuildFloatReport(api::TReport& report) override
    {
        return analysis::BuildFloatReport(report);
    }
    api::TReport* BuildHorizontalList(api::TReport& report) override
    {
        return analysis::BuildHorizontalList(report);
    }
    std::string GetSortCellNames(api::TReport& report, const std::string& indicators) override
    {
        return SortKeyCellNames(report, indicators);
    }
};

}  // namespace

void Install(App& app)
{
    // The collection InstallSeam returns for the dynamic-analysis seam is the one
    // RegisterDynamicClasses fills.
    InstallSeam<api::IAnalysisSeam>(app, std::make_unique<TAnalysisSeam>());
    RegisterDynamicClasses(
        InstallSeam<api::IDynAnalysisSeam>(app, std::make_unique<api::TdynamicAnalyseClassCollection>()));
}

}  // namespace qs::analysis
