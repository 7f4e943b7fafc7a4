// Cell values in sheet mode where the open sheet decides them: cells of a sorted area read as they are
// shown, stored results repaint their cell in the report's open sheet, and a variable-length report's
// current record is its grid's current row.
#include "formula/CalcContext.h"
#include "formula/CalcReport.h"
#include "formula/Compiler.h"
#include "formula/Install.h"

#include "platform/base/Seam.h"
#include "share/api/report/CalcSwitches.h"
#include "share/api/report/Cell.h"
#include "share/api/report/DataCell.h"
#include "share/api/seams/AnalysisSeam.h"
#include "share/api/seams/FormulaSeam.h"
#include "share/api/seams/WorkbookSeam.h"
#include "tests/formula/FormulaFixture.h"

#include <gtest/gtest.h>

#include <set>

namespace qs::formula {
namespace {

// The analysis subsystem's answer: the named cells lie in a sort area.
class SortAreas : public api::TAbsentAnalysisSeam {
public:
    explicit SortAreas(std::set<std::string> names) : m_names(std::move(names)) {}
    bool IsSortedAreaCell(api::TCell& cell) override
    {
        return cell.MainCell() && m_names.count(cell.MainCell()->GetName()) > 0;
    }

private:
    std::set<std::string> m_names;
};

class SheetModeCells : public test::FormulaTask {
protected:
    void SetUp() override
    {
        FormulaTask::SetUp();
        Install(app);
        api::CalcSwitches().SheetModeFlag = true;
        for (const char* name : {"A1", "A2"}) {
            api::TDataCell& cell = *r.FindDataCell(name);
            cell.Decimals = 2;
            cell.Width = 14;
            cell.Havesprt = 1;
        }
    }
    std::string Eval(const std::string& formula)
    {
        const std::string compiled = formula::CompileFormula(r, "", formula);
        TCalcContext context(r);
        const std::string text = context.Evaluate(compiled);
        // The pre-split items read the same cells.
        lib::TExpItemList items;
        formula::BuildExpItemList(r, compiled, items);
        EXPECT_EQ(context.EvaluateItems(items, compiled[0]), text) << formula;
        lib::DisposeExpItems(items);
        return text;
    }
};

TEST_F(SheetModeCells, CellsOfASortedAreaReadWhatTheyShow)
{
    InstallSeam<api::IAnalysisSeam>(app, std::make_unique<SortAreas>(std::set<std::string>{"A1", "B3"}));
    api::TDataCell& a1 = *r.FindDataCell("A1");
    a1.Value = "10";
    a1.MainCell->AltText = "1234.5";  // the sorted unit's value shown in its place
    r.FindDataCell("A2")->Value = "20";
    api::TDataCell& b3 = *r.FindDataCell("B3");
    b3.Value = "3";
    b3.MainCell->AltText = "abc";  // no number: no value
    struct Case {
        bool showSorted;
        const char* formula;
        const char* result;
    };
    const Case cases[] = {
        {true, "A1+0", "1234.50000000"},  // shown with separators, read back as typed
        {true, "A2+0", "20.00000000"},    // not in a sort area
        {true, "B3+1", "1.00000000"},    {true, "SUM(A1:A2)", "1254.50000000"},
        {false, "A1+0", "10.00000000"},  // the report shows no sorted arrangement
        {false, "B3+1", "4.00000000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.formula);
        r.ShowSortText = c.showSorted;
        EXPECT_EQ(Eval(c.formula), c.result);
    }
}

// Open sheets of every report but OTHER, recording the cells invalidated in them.
class RecordingBook : public api::IRpSheet, public api::ITaskBook, public api::TAbsentWorkbookSeam {
public:
    explicit RecordingBook(api::TReport& report) : m_report(report) {}
    api::TReport* Report() const override { return &m_report; }
    void InvalidateCell(api::TMainCell& cell) override { Invalidated.push_back(cell.GetFullName()); }
    void RefreshData(int) override {}
    void Repaint(bool) override {}
    IRpSheet* FindSheet(api::TReport& report, bool) override
    {
        return report.Name != "OTHER" ? this : nullptr;
    }
    IRpSheet* GetActiveSheet() override { return this; }
    void RepaintActiveSheet() override {}
    ITaskBook* GetTaskBook() override { return this; }
    std::vector<std::string> Invalidated;

private:
    api::TReport& m_report;
};

TEST_F(SheetModeCells, AStoredResultRepaintsItsCellInTheOpenSheet)
{
    auto owned = std::make_unique<RecordingBook>(r);
    RecordingBook& book = *owned;
    InstallSeam<api::IWorkbookSeam>(app, std::move(owned));
    struct Case {
        const char* ref;
        bool repaint;
        std::vector<std::string> invalidated;
    };
    const Case cases[] = {
        {"A1", true, {"R->A1"}},
        {"A1", false, {}},
        {"OTHER->A1", true, {}},  // a report without an open sheet
        {"R->B2", true, {"R->B2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ref);
        book.Invalidated.clear();
        TCalcContext(r).StoreResultByName(c.ref, "5", c.repaint);
        EXPECT_EQ(book.Invalidated, c.invalidated);
        EXPECT_EQ(r.FindDataCell(c.ref) ? r.FindDataCell(c.ref)->Value : "", "5");
    }
    // A calculation run that repaints stores and invalidates each formula cell once.
    TcalcRpf& calc = test::AddGridReport<TcalcRpf>(task, "CALC", api::rkBasic, 2, 2);
    calc.FindDataCell("A1")->Value = "5";
    calc.FindDataCell("B1")->FormulaExp.Zz = "A1*2";
    calc.FindDataCell("B2")->FormulaExp.Zz = "B1+1";
    calc.IndexCells();
    Seam<api::IFormulaSeam>().InitReportFormulas(calc);
    book.Invalidated.clear();
    Seam<api::IFormulaSeam>().CalcSequenceCells(calc, false, true);
    EXPECT_EQ(calc.FindDataCell("B2")->Value, "11");
    EXPECT_EQ(book.Invalidated, (std::vector<std::string>{"CALC->B1", "CALC->B2"}));
    book.Invalidated.clear();
    Seam<api::IFormulaSeam>().CalcSequenceCells(calc, false, false);
    EXPECT_TRUE(book.Invalidated.empty());
}

TEST_F(SheetModeCells, AVariableLengthReportsCurrentRecordIsItsGridsCurrentRow)
{
    TcalcRpf& list = test::AddGridReport<TcalcRpf>(task, "LIST", api::rkPlanar, 2, 2);
    EXPECT_EQ(TCalcContext(list).CurrentRecordNo(), -1);  // no grid row
    list.CurrentRowRecNo = 7;
    EXPECT_EQ(TCalcContext(list).CurrentRecordNo(), 7);
    EXPECT_EQ(TCalcContext(r).CurrentRecordNo(), -1);     // a basic report without its table
    EXPECT_EQ(TCalcContext(stat).CurrentRecordNo(), -1);  // a formatted calculation has none
}

}  // namespace
}  // namespace qs::formula
