// The edit-permission check over the states of a task, as one table: each row puts the task and the report
// into a state and names the refusal expected (or none).
#include "workbook/rules/EditPermission.h"

#include "platform/base/App.h"
#include "platform/base/Seam.h"
#include "share/api/report/CalcRpf.h"
#include "share/api/report/Cell.h"
#include "share/api/report/DataCell.h"
#include "share/api/report/ReportStream.h"
#include "share/api/seams/AnalysisSeam.h"
#include "share/api/task/RegisterInfo.h"
#include "share/api/task/Task.h"
#include "tests/support/MessageOf.h"
#include "tests/support/TempDir.h"
#include "workbook/rules/Texts.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace qs::workbook {
namespace {

// An analysis area that the fake analysis subsystem describes as column 2, row 1 (B1).
class TArea : public api::TFXQ {
public:
    // The area carries no data: the seam below describes every area the same way, so streaming has
    // nothing to save or load.
    void SaveToStream(lib::TStream&) const override {}
    void LoadFromStream(lib::TStream&) override {}
};

class AreaSeam : public api::TAbsentAnalysisSeam {
public:
    // Every area is reported as the single cell at column 2, row 1, with 1-based numbers. That is
    // B1, which GetCell reaches as row 0, column 1.
    bool DescribeFxq(const api::TFXQ&, api::TFxqArea& area) override
    {
        area.Left = area.Right = 2;
        area.Top = area.Bottom = 1;
        return true;
    }
};

// A task with one period and one base unit, and a report: A1 text, B1 a number, C1 an auto-sum number,
// A2 a number calculated by a formula.
struct PermissionTask {
    // The seam is installed into the fixture's app so the permission check can find the analysis
    // area. The task file sits in the temporary folder, where MakeSameUnitDataset writes its
    // dataset settings.
    PermissionTask()
    {
        InstallSeam<api::IAnalysisSeam>(app, std::make_unique<AreaSeam>());
        task.FileName = dir.Str() + "TASK.PRJ";
        // A non-blank period, a user id and base-unit type "0" let the default state pass the
        // period and unit checks; the cases switch to type "9" for a summary unit.
        task.CurrentBbq = "2025----";
        task.CurrentUserid = "U1";
        task.CurrentBtype = "0";
        report.Name = "B1";
        // The grid is 2 rows by 3 columns, and the heights and widths give one entry per row and
        // per column.
        report.SetGridSize(2, 3);
        report.RowHeights.assign(2, 20);
        report.ColWidths.assign(3, 60);
        report.GetCell(0, 0)->MainCell()->MakeTextCell("项目");
        Data(0, 2).isAutoSum = 1;
        // A2 gets a formula expression, so it counts as a calculated cell in the summary-unit
        // cases.
        Data(1, 0).FormulaExp.Hz =
            "N\x01"
            "1";
        report.IndexCells();
    }
    // Row and column are 0-based and address the main cell's data cell.
    api::TDataCell& Data(int row, int col) { return *report.GetCell(row, col)->MainCell()->GetDataCell(); }
    // The selection rectangle takes the column before the row, so the arguments are swapped to
    // match; the size is one cell.
    void Select(int row, int col) { report.SetSelection({col, row, 1, 1}, false); }
    // A Userinfo.ini with SameBBH=true marks the dataset as same-unit. The dataset name still
    // decides: "SU1" is refused and "国税" is allowed.
    void MakeSameUnitDataset(const std::string& name)
    {
        dir.WriteFile("data/" + name + "/Userinfo.ini", "SameBBH=true\r\n");
        task.CurrentDataset = name;
    }

    App app;
    test::TempDir dir;
    api::TTask task;
    api::TcalcRpf report{&task};
};

// By default the tested cell is row 0, column 1, which is B1, a plain number cell. A negative row
// means no cell is passed and the check uses the selection.
struct Case {
    const char* name;
    std::function<void(PermissionTask&)> state;
    const char* refusal;   // nullptr: allowed
    int row = 0, col = 1;  // the cell about to be written
};

TEST(EditPermissionMatrix, EveryStateGivesItsRefusalInOrder)
{
    // Where a state trips two rules, the case shows which check comes first: protection before the
    // read-only user, and a missing period before the pivot-tool exemption.
    const Case cases[] = {
        {"plain base unit", [](PermissionTask&) {}, nullptr},
        {"protected", [](PermissionTask& t) { t.task.InProtect = true; }, kTaskProtected},
        {"protected but query by example",
         [](PermissionTask& t) {
             t.task.InProtect = true;
             // Browse modes 1 and 2 lift task protection.
             t.task.BrowseMode = 1;
         },
         nullptr},
        {"protected but value-range search",
         [](PermissionTask& t) {
             t.task.InProtect = true;
             t.task.BrowseMode = 2;
         },
         nullptr},
        {"protected basic report on Main_PH",
         [](PermissionTask& t) {
             t.task.InProtect = true;
             // The dataset name is matched ignoring case ("MAIN_ph"); the exemption holds for a
             // basic report but not for a report of kind rkFormatCal.
             t.task.CurrentDataset = "MAIN_ph";
         },
         nullptr},
        {"protected analysis report on Main_PH",
         [](PermissionTask& t) {
             t.task.InProtect = true;
             t.task.CurrentDataset = "Main_PH";
             t.report.Kind = api::rkFormatCal;
         },
         kTaskProtected},
        {"protected temporary indicator report",
         [](PermissionTask& t) {
             t.task.InProtect = true;
             t.report.IsTempIndicatorReport = 1;
         },
         nullptr},
        {"protected same-unit comparison",
         [](PermissionTask& t) {
             t.task.InProtect = true;
             t.report.IsSameUnitReport = 1;
         },
         nullptr},
        {"protected and read-only user: protection first",
         [](PermissionTask& t) {
             t.task.InProtect = true;
             t.task.RegInfo->PassWordNeeded = true;
             t.task.RegInfo->AdminUserId = "admin";
             // With passwords required and an administrator set, role 2 is refused as read-only
             // while role 1 may edit.
             t.task.LoginUser.Role = 2;
         },
         kTaskProtected},
        {"read-only user",
         [](PermissionTask& t) {
             t.task.RegInfo->PassWordNeeded = true;
             t.task.RegInfo->AdminUserId = "admin";
             t.task.LoginUser.Role = 2;
         },
         kReadOnlyUser},
        {"entry clerk",
         [](PermissionTask& t) {
             t.task.RegInfo->PassWordNeeded = true;
             t.task.RegInfo->AdminUserId = "admin";
             t.task.LoginUser.Role = 1;
         },
         nullptr},
        {"same-unit dataset", [](PermissionTask& t) { t.MakeSameUnitDataset("SU1"); }, kReadOnlyDataset},
        {"same-unit tax-authority dataset", [](PermissionTask& t) { t.MakeSameUnitDataset("国税"); }, nullptr},
        {"read-only state", [](PermissionTask& t) { t.task.ReadOnlyState = true; }, kReadOnlyState},
        {"no period", [](PermissionTask& t) { t.task.CurrentBbq = " "; }, kNoPeriod},
        {"no unit", [](PermissionTask& t) { t.task.CurrentUserid.clear(); }, kNoUnit},
        {"no unit, pivot-tool report",
         [](PermissionTask& t) {
             t.task.CurrentUserid.clear();
             // The pivot-tool flag excuses a missing unit but not a missing period.
             t.report.FactoryFlag2 = 1;
         },
         nullptr},
        {"no period before the pivot-tool exemption",
         [](PermissionTask& t) {
             t.task.CurrentBbq.clear();
             t.report.FactoryFlag2 = 1;
         },
         kNoPeriod},
        {"selected cell in an analysis area",
         [](PermissionTask& t) {
             t.report.Fxqs.emplace_back("F1", std::make_unique<TArea>());
             // (0, 1) is B1, inside the area the seam reports, so writing there is refused; A2 is
             // outside it and allowed.
             t.Select(0, 1);
         },
         kAnalysisAreaCell},
        {"selected cell outside the analysis area",
         [](PermissionTask& t) {
             t.report.Fxqs.emplace_back("F1", std::make_unique<TArea>());
             t.Select(1, 0);
         },
         nullptr},
        {"analysis area in rounding-balance mode",
         [](PermissionTask& t) {
             t.report.Fxqs.emplace_back("F1", std::make_unique<TArea>());
             t.Select(0, 1);
             // The calc-sheet balancing mode lifts the analysis-area refusal.
             t.task.BalanceMode = api::kBalanceCalcSheets;
         },
         nullptr},
        {"summary unit, plain number", [](PermissionTask& t) { t.task.CurrentBtype = "9"; }, nullptr},
        {"summary unit, text cell", [](PermissionTask& t) { t.task.CurrentBtype = "9"; }, kSummaryReport, 0, 0},
        {"summary unit, auto-sum cell of a summing report",
         [](PermissionTask& t) {
             t.task.CurrentBtype = "9";
             // For a summary unit a plain number cell is allowed, while the text cell A1 and the
             // calculated A2 are refused. The auto-sum cell C1 is refused only when the report
             // itself sums.
             t.report.IsAutoSum = 1;
         },
         kSummaryReport, 0, 2},
        {"summary unit, auto-sum cell of a report that does not sum",
         [](PermissionTask& t) { t.task.CurrentBtype = "9"; }, nullptr, 0, 2},
        {"summary unit, calculated cell", [](PermissionTask& t) { t.task.CurrentBtype = "9"; },
         kSummaryReport, 1, 0},
        {"summary unit on the information report",
         [](PermissionTask& t) {
             t.task.CurrentBtype = "9";
             // "b1" matches the report name "B1" ignoring case, so the information report is
             // exempt even for a text cell.
             t.task.XxbName = "b1";
         },
         nullptr, 0, 0},
        {"summary unit, selected cell tested when none is given",
         [](PermissionTask& t) {
             t.task.CurrentBtype = "9";
             // No cell is given, so the selected A1, a text cell, is tested and refused.
             t.Select(0, 0);
         },
         kSummaryReport, -1, -1},
        {"list of subordinate totals in rounding balance",
         [](PermissionTask& t) {
             t.task.CurrentBtype = "9";
             t.task.BalanceMode = api::kBalanceBasicReports;
             t.report.Kind = api::rkPlanar;
             t.report.NeedAdjust = 1;
             // These flags refuse the edit for a summary unit; the next case shows the same flags
             // allow it for a base unit.
             t.report.D2SubHJ = 1;
         },
         kSubTotalRows},
        {"list of subordinate totals for a base unit",
         [](PermissionTask& t) {
             t.task.BalanceMode = api::kBalanceBasicReports;
             t.report.Kind = api::rkPlanar;
             t.report.NeedAdjust = 1;
             t.report.D2SubHJ = 1;
         },
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh fixture for each case keeps one case's state from leaking into the next.
        PermissionTask fixture;
        c.state(fixture);
        api::TCell* cell = c.row < 0 ? nullptr : fixture.report.GetCell(c.row, c.col);
        // MessageOf runs the check and returns the message it throws, or "(no error)" when it
        // returns normally.
        const std::string message = test::MessageOf([&] { CheckCanEdit(fixture.report, cell); });
        EXPECT_EQ(message, c.refusal ? c.refusal : "(no error)");
    }
}

}  // namespace
}  // namespace qs::workbook
