// The functions that read other rows, reports, tasks and periods, over the sample task and its real
// tables: the total rows of the variable-length report P1 (41 and 43 for unit 1 in the two periods), its
// detail rows in the other period, the basic report B1 in earlier periods, and a second copy of the sample
// registered as the related task "REL".
#include "formula/CalcContext.h"
#include "formula/Compiler.h"
#include "formula/Install.h"
#include "formula/RowValues.h"

#include "platform/base/Seam.h"
#include "platform/xbase/Table.h"
#include "scripts/sampletask/SampleTask.h"
#include "share/api/folder/TaskRegMgr.h"
#include "share/api/report/CalcSwitches.h"
#include "share/api/report/Cell.h"
#include "share/api/report/DataCell.h"
#include "share/api/report/Report.h"
#include "share/api/seams/WorkbookSeam.h"
#include "share/api/storage/RpDataset.h"
#include "share/api/storage/RpRecord.h"
#include "share/api/task/RelTaskList.h"
#include "share/api/task/Task.h"
#include "tests/formula/FormulaFixture.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/TempDir.h"
#include "tests/support/api/SampleTaskFixture.h"
#include "workbook/engine/Messenger.h"

#include <gtest/gtest.h>

namespace qs::formula {
namespace {

const std::string E = kErrorMarker;

struct RowCase {
    const char* function;
    std::vector<std::string> args;  // operand texts, as the evaluator passes them
    std::string result;
};

std::string Args(const std::vector<std::string>& args)
{
    std::string text;
    for (const std::string& a : args) text += (text.empty() ? "" : "\x01") + a;
    return text;
}

std::string Q(const std::string& t) { return Quote(t); }

class RowsTask : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::InstallScriptedUi();
        Install(app);
        sample = test::LoadSampleTask(task, dir.Str() + "sample");
        task.LoadBbqList();
        // Unit 3 has no total row in the first period.
        xbase::Table& rows = TableOf("P1");
        ASSERT_TRUE(api::SeekKey(rows, api::MakeRecordKey(sample.Periods[0], Unit(3).UserId, "0") + "1"));
        ASSERT_EQ(rows.Delete(), 0);
        ASSERT_EQ(rows.Flush(), 0);
        At(1, 1);
    }

    const sample::TSampleUnit& Unit(int u) const { return sample.Units[static_cast<std::size_t>(u)]; }
    api::TReport& Report(const std::string& name) { return *task.FindReport(name); }
    xbase::Table& TableOf(const std::string& name) { return *Report(name).MainTable->Table(); }

    // The unit in the period, in the sheets and on the information report's record.
    void At(int period, int unit)
    {
        task.CurrentBbq = sample.Periods[static_cast<std::size_t>(period)];
        task.CurrentUserid = Unit(unit).UserId;
        task.CurrentBtype = Unit(unit).Btype;
        ASSERT_TRUE(Report("XXB").SeekKey(task.CurrentBbq, task.CurrentUserid, task.CurrentBtype));
        for (const char* name : {"XXB", "B1", "B2"}) Report(name).LoadCurrentRecord(0);
    }
    // P1's table on unit 1's row of that product in the period.
    void OnRow(int period, const std::string& product)
    {
        xbase::Table& rows = TableOf("P1");
        const std::string key =
            api::MakeRecordKey(sample.Periods[static_cast<std::size_t>(period)], Unit(1).UserId, "0") + "0";
        for (bool found = api::SeekKey(rows, key); found; found = api::SeekNextKey(rows, key))
            if (api::RecGetField(rows, "A2") == product) return;
        FAIL() << "no row " << product;
    }
    std::string Call(const std::string& report, const RowCase& c)
    {
        return TCalcContext(Report(report)).CallFunction(std::to_string(FunctionId(c.function)), Args(c.args));
    }
    static int FunctionId(const std::string& name)
    {
        static const std::map<std::string, int> ids = {
            {"GETHJH", 90}, {"D2EX_CELL", 101}, {"TASK_CELL", 102}, {"TC", 108},  {"HIS", 115}, {"HIS1", 116},
            {"PC", 117},    {"TXT", 123},       {"GETXJ", 132},     {"PMI", 135}, {"PMN", 136}};
        return ids.at(name);
    }
    void CheckAll(const std::string& report, const std::vector<RowCase>& cases)
    {
        for (const RowCase& c : cases) {
            SCOPED_TRACE(std::string(c.function) + "(" + Args(c.args) + ")");
            EXPECT_EQ(Call(report, c), c.result);
        }
    }
    std::string Eval(const std::string& report, const std::string& formula)
    {
        return TCalcContext(Report(report)).Evaluate(CompileFormula(Report(report), "", formula));
    }

    test::TempDir dir;
    test::ScopedEnv registry{"QUILLSTACK_REGISTRY_DIR", dir.Str() + "registry"};
    App app;
    sample::TSampleTask sample;
    api::TTask task;
};

TEST_F(RowsTask, TotalRowsOfOtherPeriodsAndUnits)
{
    const std::string unit3 = sample.Units[3].UserId;
    const std::vector<RowCase> cases = {
        {"GETHJH", {Q("P1->B2")}, "43"},
        {"GETHJH", {Q("p1->b2")}, "43"},
        {"GETHJH", {Q("@-1::P1->B2")}, "41"},
        {"GETHJH", {Q("2024::P1->B2")}, "41"},
        {"GETHJH", {Q("::P1->B2")}, "43"},
        {"GETHJH", {Q("2024:" + unit3 + ":P1->B2")}, ""},  // a unit without a total row
        {"GETHJH", {Q("2023::P1->B2")}, "NULL"},           // no record of the unit in that period
        {"GETHJH", {Q("@-1:P1->B2")}, "NULL"},             // one ":" leaves no cell
        {"GETHJH", {Q("B1->B1")}, "NULL"},                 // not a variable-length report
        {"GETHJH", {Q("P1->Z9")}, "NULL"},
        {"GETHJH", {Q("P1->A1")}, "NULL"},  // a fixed cell
        {"PMN", {Q("x")}, ""},
    };
    {
        api::TSwitchGuard tableMode(api::CalcSwitches().SheetModeFlag, false);
        const std::int64_t xxbAt = TableOf("XXB").RecNo();
        const std::int64_t rowsAt = TableOf("P1").RecNo();
        CheckAll("B1", cases);
        EXPECT_EQ(TableOf("XXB").RecNo(), xxbAt);
        EXPECT_EQ(TableOf("P1").RecNo(), rowsAt);
        EXPECT_FALSE(api::CalcSwitches().SheetModeFlag);
        // Through a formula, compiled as written.
        EXPECT_EQ(Eval("B1", "GETHJH(\"@-1::P1->B2\")+1"), "42.00000000");
    }
    // In sheet mode the keyed forms read the tables too, and sheet mode comes back.
    EXPECT_EQ(Call("B1", {"GETHJH", {Q("@-1::P1->B2")}, ""}), "41");
    EXPECT_TRUE(api::CalcSwitches().SheetModeFlag);
    // On the summary unit (own rows 10 and 11 in the first period, 11 and 12 in the second): no unit is the
    // summary record itself in both modes, a code a base unit's record.
    const std::string unit2 = sample.Units[2].UserId;
    At(1, 0);
    for (bool sheetMode : {true, false}) {
        api::TSwitchGuard mode(api::CalcSwitches().SheetModeFlag, sheetMode);
        EXPECT_EQ(Call("B1", {"GETHJH", {Q("@-1::P1->B2")}, ""}), "21") << sheetMode;
        EXPECT_EQ(Call("B1", {"GETHJH", {Q("2024:" + unit2 + ":P1->B2")}, ""}), "61") << sheetMode;
    }
}

// A sheet whose reload writes a new total under the template row.
class ReloadingSheet : public api::IRpSheet, public api::ITaskBook, public api::TAbsentWorkbookSeam {
public:
    explicit ReloadingSheet(api::TReport& report) : m_report(report) {}
    api::TReport* Report() const override { return &m_report; }
    void InvalidateCell(api::TMainCell&) override {}
    void RefreshData(int) override
    {
        m_report.GetCell(2, 1)->MainCell()->Text = "57";
        m_report.RecordPending = 0;
        ++Refreshed;
    }
    void Repaint(bool) override {}
    IRpSheet* FindSheet(api::TReport& report, bool) override { return &report == &m_report ? this : nullptr; }
    IRpSheet* GetActiveSheet() override { return this; }
    void RepaintActiveSheet() override {}
    ITaskBook* GetTaskBook() override { return this; }
    int Refreshed = 0;

private:
    api::TReport& m_report;
};

// In sheet mode the total is what the sheet shows in the row under the template row.
TEST(TotalRowInSheetMode, TheSheetsTotalRow)
{
    App app;
    test::InstallScriptedUi();
    api::TTask task;
    api::TReport& list = test::AddGridReport(task, "TP", api::rkPlanar, 3, 2);
    api::TReport& calc = test::AddGridReport(task, "R", api::rkBasic, 1, 1);
    for (int col = 0; col < 2; ++col) list.GetCell(0, col)->MainCell()->MakeTextCell("head");
    list.GetCell(2, 0)->MainCell()->MakeTextCell("合计");
    list.GetCell(2, 1)->MainCell()->MakeTextCell("12.5");
    test::SetType(list, "A2", api::dtC);
    list.IndexCells();
    api::CalcSwitches().SheetModeFlag = true;
    TCalcContext context(calc);
    EXPECT_EQ(context.CallFunction("90", Q("TP->B2")), "13");       // the cell's 0 decimals
    EXPECT_EQ(context.CallFunction("90", Q("TP->A2")), Q("合计"));  // a text column shows its label

    auto hub = std::make_unique<ReloadingSheet>(list);
    ReloadingSheet& sheet = *hub;
    InstallSeam<api::IWorkbookSeam>(app, std::move(hub));
    EXPECT_EQ(context.CallFunction("90", Q("TP->B2")), "13");
    EXPECT_EQ(sheet.Refreshed, 0);  // nothing to reload
    list.RecordPending = 1;
    EXPECT_EQ(context.CallFunction("90", Q("TP->B2")), "57");
    EXPECT_EQ(sheet.Refreshed, 1);
    EXPECT_EQ(list.RecordPending, 1);  // still to be reloaded where it is read next
}

TEST_F(RowsTask, SubtotalAndDetailRows)
{
    api::TSwitchGuard tableMode(api::CalcSwitches().SheetModeFlag, false);
    OnRow(1, "水泥");  // quantity 22; 21 in the first period
    const std::vector<RowCase> cases = {
        {"GETXJ", {Q("B2")}, "43"},
        {"GETXJ", {Q("Z9")}, "NULL"},
        {"D2EX_CELL", {Q("B2"), "0", "-1"}, "21"},
        {"D2EX_CELL", {Q("B2"), "0", "0"}, "22"},
        {"D2EX_CELL", {Q("A2"), "0", "-1"}, Q("水泥")},
        {"D2EX_CELL", {Q("B2"), "0", "-5"}, "NULL"},  // no such period
        {"D2EX_CELL", {Q("B2"), "1", "-1"}, "21"},    // the main index's key cells
        {"D2EX_CELL", {Q("Z9"), "0", "-1"}, E},
        {"D2EX_CELL", {E, "0", "-1"}, E},
        {"PC", {Q("B2"), "-1"}, "21"},
        {"PC", {Q("B2"), "-3"}, ""},  // NULL of a number cell
        {"PMI", {Q("B2"), "1"}, "43"},
        {"PMI", {Q("B2"), "5"}, "43"},
        {"PMI", {Q("B2"), "-1"}, "0"},
    };
    const std::int64_t at = TableOf("P1").RecNo();
    CheckAll("P1", cases);
    EXPECT_EQ(TableOf("P1").RecNo(), at);
    EXPECT_EQ(Call("B1", {"GETXJ", {Q("B2")}, ""}), "NULL");  // not a variable-length report
    for (const char* main : {"0", "1"})
        EXPECT_EQ(Call("B1", {"D2EX_CELL", {Q("B1"), main, "-1"}, ""}), "NULL");  // a report without key cells

    // In sheet mode the key cell's value comes from the open grid's row.
    api::TSwitchGuard sheetMode(api::CalcSwitches().SheetModeFlag, true);
    workbook::Messenger().OnGetGridCellText = [](api::TReport*, api::TDataCell* cell, std::string& text) {
        text = cell->MainCell->GetName() == "A2" ? "钢材" : "";
    };
    EXPECT_EQ(Call("P1", {"D2EX_CELL", {Q("B2"), "0", "-1"}, ""}), "20");
    workbook::Messenger().OnGetGridCellText = nullptr;
}

// A field of a table's record, or an expression over its numeric fields.
TEST_F(RowsTask, FieldsAndExpressionsOfARecord)
{
    OnRow(1, "水泥");
    xbase::Table& rows = TableOf("P1");
    api::RecSetField(rows, "B2", "-5");
    ASSERT_EQ(rows.Flush(), 0);
    TCalcContext context(Report("B1"));
    const struct {
        const char *name, *value;
    } cases[] = {
        {"B2", "-5.00000000"}, {"a2", "\"水泥\""}, {"10-B2", "15"},   // a negative value stays one operand
        {"B2 * B2", "25"},     {"ABS(B2)", "5"},   {"A2+1", "\x03"},  // not a numeric field
        {"B2+ZZ", "\x03"},                                            // not a field
        {"B2+\"1\"", "\x03"},                                         // a text constant
    };
    for (const auto& c : cases) EXPECT_EQ(FieldOrExpressionValue(context, rows, c.name), c.value) << c.name;
}

// Earlier periods of the basic report B1 (income 2100 of unit 1 in the second period, 2000 in the first).
TEST_F(RowsTask, EarlierPeriodsOfABasicReport)
{
    const std::vector<RowCase> cases = {
        {"PC", {Q("B1"), "-1"}, "2000"},
        {"PC", {Q("B1"), "0"}, "2100"},
        {"PC", {Q("B1"), "-2"}, ""},
        {"PC", {Q("B1"), "1"}, ""},
        {"PC", {Q("B1"), Q("x")}, E},
        {"PMI", {Q("B1"), "2"}, "4100"},
        {"PMI", {Q("B1"), "100000000"}, "4100"},
        {"HIS", {"B1", "1"}, "2000.00000000"},
        {"HIS", {"B3", "1"}, "1200.00000000"},
        {"HIS", {"B1", "2"}, "NULL"},
        {"HIS", {"B1", Q("x")}, E},  // a text constant is resolved as a reference
        {"HIS1", {"B1", Q("2024")}, "2000.00000000"},
        {"HIS1", {"B1", Q("")}, "2100.00000000"},
        {"HIS1", {"B1", Q("2023")}, "NULL"},
        {"TXT", {Q("B1-B2"), Q("2024")}, Q("1200")},
        {"TXT", {Q("B1-B2"), Q("2023")}, "NULL"},
    };
    const std::int64_t at = TableOf("XXB").RecNo();
    CheckAll("B1", cases);
    EXPECT_EQ(TableOf("XXB").RecNo(), at);
    EXPECT_TRUE(api::CalcSwitches().SheetModeFlag);
    // The cell of HIS is read at the earlier record also when the formula is pre-split.
    lib::TExpItemList items;
    const std::string compiled = CompileFormula(Report("B1"), "", "HIS(B1,1)+HIS(B1,1)");
    BuildExpItemList(Report("B1"), compiled, items);
    EXPECT_EQ(TCalcContext(Report("B1")).EvaluateItems(items, compiled[0]), "4000.00000000");
    lib::DisposeExpItems(items);
    EXPECT_EQ(Eval("B1", "PC(\"B1\", -1)+1"), "2001.00000000");
}

TEST_F(RowsTask, ReportsOfTheOwnTask)
{
    const std::string unit2 = sample.Units[2].UserId;
    const std::string summary = "*" + sample.Units[0].UserId;
    const std::vector<RowCase> cases = {
        {"TC", {Q(":B1:B1"), Q("2024"), Q("")}, "2000.00000000"},
        {"TC", {Q(":B1:B1"), Q(""), Q("")}, "2100.00000000"},
        {"TC", {Q(":B1:B1"), Q("@-1"), Q("")}, "2000.00000000"},
        {"TC", {Q(":B1:B1"), Q("pre"), Q("")}, "2000.00000000"},
        {"TC", {Q(":B1:B1"), Q("2024"), Q(unit2)}, "3000.00000000"},
        {"TC", {Q(":B1:B1"), Q("2024"), Q(summary)}, "9000.00000000"},
        {"TC", {Q(":B1:B1*2"), Q("2024"), Q("")}, "4000.00000000"},
        {"TC", {Q("::B1"), Q("2024"), Q("")}, "2000.00000000"},  // the calculating report
        {"TC", {Q(":B2:B2"), Q("2024"), Q(summary)}, "NULL"},    // a text
        {"TC", {Q(":B1:B1"), Q("2023"), Q("")}, "NULL"},
        {"TC", {Q(":NONE:B1"), Q("2024"), Q("")}, "NULL"},
        {"TC", {Q(":../B1:B1"), Q("2024"), Q("")}, "NULL"},
        {"TC", {E, Q("2024"), Q("")}, E},
        {"TASK_CELL", {Q(""), Q("B1"), Q("2024"), Q(""), Q("B1")}, "2000.00000000"},
        {"TASK_CELL", {Q(""), Q("B1"), Q("@-1"), Q(""), Q("B1")}, "2000.00000000"},
        {"TASK_CELL", {Q(""), Q("B2"), Q("2024"), Q(summary), Q("B2")}, Q("汇总")},
        {"TASK_CELL", {Q(""), Q("B1"), Q("2023"), Q(""), Q("B1")}, ""},
        {"TASK_CELL", {Q(""), Q("HJH@P1"), Q(""), Q(""), Q("B2")}, "43.00000000"},
        {"TASK_CELL", {Q(""), Q("hjh@P1"), Q("2024"), Q(""), Q("B2")}, "41.00000000"},
        {"TASK_CELL", {Q(""), Q("P1"), Q("2024"), Q(""), Q("A2")}, Q("钢材")},
    };
    const std::int64_t at = TableOf("B1").RecNo();
    CheckAll("B1", cases);
    EXPECT_EQ(TableOf("B1").RecNo(), at);
    EXPECT_TRUE(api::CalcSwitches().SheetModeFlag);

    // No earlier period with data: the error marker.
    At(0, 1);
    EXPECT_EQ(Call("B1", {"TASK_CELL", {Q(""), Q("B1"), Q("PRE"), Q(""), Q("B1")}, ""}), E);
    EXPECT_EQ(Call("B1", {"TC", {Q(":B1:B1"), Q("PRE"), Q("")}, ""}), "NULL");
}

TEST_F(RowsTask, ReportsOfARelatedTask)
{
    sample::MakeSampleTask(dir.Str() + "rel.qvf");
    api::GetRpTaskRegMgr().RegisterTask("{REL}", "{V}", "", "related", dir.Str() + "rel.qvf/TASK.PRJ");
    task.RelTasks->Add("{REL}", "REL", "related", "{V}");
    task.RelTasks->Add("{GONE}", "GONE", "unregistered", "{V}");
    const std::vector<RowCase> cases = {
        {"TC", {Q("REL:B1:B1"), Q("2024"), Q("")}, "2000.00000000"},
        {"TC", {Q("rel:B1:B1"), Q("PRE"), Q("")}, "2000.00000000"},
        {"TC", {Q("REL:B1:B1-B2"), Q("@-1"), Q("")}, "1200.00000000"},
        {"TC", {Q("REL:B1:B1+ZZ"), Q("2024"), Q("")}, "NULL"},  // not a field: the error marker
        {"TC", {Q("REL:B1:B1"), Q("2023"), Q("")}, "NULL"},
        {"TC", {Q("GONE:B1:B1"), Q("2024"), Q("")}, "NULL"},
        {"TASK_CELL", {Q("REL"), Q("B1"), Q("2024"), Q(""), Q("B1+\"a\"")}, E},
        {"TASK_CELL", {Q("REL"), Q("B1"), Q("2023"), Q(""), Q("B1")}, ""},
        {"TASK_CELL", {Q("REL"), Q("B2"), Q("2024"), Q("*"), Q("B2")}, ""},  // the base unit's summary record
        {"TASK_CELL", {Q("REL"), Q("P1"), Q("2024"), Q(""), Q("A2")}, Q("钢材")},
        {"TASK_CELL", {Q("REL"), Q("P1"), Q("2024"), Q(""), Q("B2")}, "20.00000000"},
    };
    CheckAll("B1", cases);
    // A unit without an earlier record: the error marker.
    At(0, 1);
    EXPECT_EQ(Call("B1", {"TASK_CELL", {Q("REL"), Q("B1"), Q("PRE"), Q(""), Q("B1")}, ""}), E);
}

}  // namespace
}  // namespace qs::formula
