// A floating analysis sheet over the showcase task: a header row, one floating row (the indicator in A2,
// the area's count and rank cells B2:C2, a formula in D2 whose template doubles B of its own row) and a
// row below it; the area's condition takes the item code of the industry cell B7 of the information report.
#pragma once

#include <memory>
#include <string>

#include "analysis/AreaCalc.h"
#include "analysis/FloatZb.h"
#include "analysis/Objects.h"
#include "platform/base/Seam.h"
#include "scripts/sampletask/SampleBuild.h"
#include "share/api/report/DataCell.h"
#include "share/api/seams/AnalysisSeam.h"
#include "share/api/task/Task.h"

namespace qs::analysis::test {

struct FloatTemplate {
    api::TReport* Sheet = nullptr;
    TFloatZb* Floating = nullptr;
    TFXQ* Area = nullptr;
};

inline FloatTemplate MakeFloatTemplate(api::TTask& task, std::unique_ptr<TFloatZb> zb, int rows = 4)
{
    FloatTemplate made;
    auto owned = sample::NewReport(task, "FT", api::rkFloatFormatCal, rows, 4);
    api::TReport& sheet = *owned;
    made.Sheet = &sheet;
    sample::Text(sheet, 0, 0, "行业");
    sample::Text(sheet, 0, 1, "户数");
    sample::Text(sheet, 0, 2, "排名");
    sample::Text(sheet, 0, 3, "两倍");
    made.Floating = zb.get();
    sample::Data(sheet, 1, 0, api::dtC, 60).Indicator = std::move(zb);
    sample::Data(sheet, 1, 1, api::dtN, 10);
    sample::Data(sheet, 1, 2, api::dtN, 10);
    api::TDataCell& twice = sample::Data(sheet, 1, 3, api::dtN, 10);
    twice.FormulaExp.Zz = "B2*2";
    twice.FloatCellExp.Zz = "B\x02\x02*2";
    sample::Text(sheet, 2, 0, "下一行");
    sheet.AutoFloatSave = 1;
    sheet.IndexCells();
    task.AddReport(api::AdoptOwned<api::TReport>(std::move(owned)));
    sheet.AnalyseObj = Seam<api::IAnalysisSeam>().MakeAnalyseObj(sheet.Kind, sheet);
    dynamic_cast<TFloatFormatCal*>(sheet.AnalyseObj.get())->FloatRowCols = {2};
    auto area = Seam<api::IAnalysisSeam>().MakeFxq(&sheet);
    made.Area = dynamic_cast<TFXQ*>(area.get());
    made.Area->RowisCondition = true;
    made.Area->FxqRect = {2, 2, 3, 2};
    made.Area->CalcConditions = {"B7=SVAL()"};
    made.Area->AddZb("B1", fkCount);
    made.Area->AddZb("b1", fkRankDown);
    sheet.Fxqs.emplace_back("XXB", std::move(area));
    return made;
}

// The industries below "C" but C13 and C17 (three), captioned by the style.
inline std::unique_ptr<TFloatZb> IndustriesBelowC(int style)
{
    auto zb = std::make_unique<TSubCodeFloatZb>();
    zb->CodeGroup = "HY";
    zb->CodeFormat = static_cast<std::uint8_t>(style);
    zb->FloatBasis.Zz = "\"C\"";
    zb->FilterCond.Zz = "(%CODE%<>\"C13\")&(%code%<>\"C17\")";
    return zb;
}

}  // namespace qs::analysis::test
