#include "share/api/report/Report.h"

#include "lib/AuditItem.h"
#include "platform/base/App.h"
#include "share/api/report/CalcRpf.h"
#include "share/api/report/CalcSwitches.h"
#include "share/api/report/Cell.h"
#include "share/api/report/DataCell.h"
#include "share/api/seams/AuditSeam.h"
#include "share/api/seams/FormulaSeam.h"
#include "share/api/task/Task.h"
#include "tests/support/ScriptedUi.h"

#include "platform/base/Seam.h"
#include "tests/share/api/report/GridFixture.h"

#include <gtest/gtest.h>

namespace qs::api {
namespace {

using test::Merge;

TReport& AddReport(TTask& task, const std::string& name, std::uint8_t kind, int rows, int cols)
{
    auto report = MakeOwned<TcalcRpf>(&task);
    report->Name = name;
    report->Kind = kind;
    report->SetGridSize(rows, cols);
    TReport& ref = *report;
    task.Reports.push_back({name, AdoptOwned<TReport>(std::move(report))});
    return ref;
}

// Two reports: B1 (basic, 4 x 30, B2:C3 merged, fixed A1, header cells TITLE, B4 and a C header cell
// NUM) and L1 (variable-length, 3 x 2, data row 1).
class Names : public ::testing::Test {
protected:
    void SetUp() override
    {
        ui = &test::InstallScriptedUi();
        Merge(b1, 1, 1, 2, 2);
        b1.GetCell(0, 0)->MainCell()->MakeTextCell("项目");
        b1.GetCell(1, 1)->MainCell()->GetDataCell()->Value = "12.5";
        b1.GetCell(0, 27)->MainCell()->GetDataCell()->Value = "ab";
        b1.AddHeadCell("TITLE").MainCell()->MakeTextCell("资产负债表");
        b1.AddHeadCell("B4").MainCell()->MakeTextCell("shadow");
        TDataCell* num = b1.AddHeadCell("Num").MainCell()->GetDataCell();
        num->DataType = dtC;
        num->Value = "head";
        b1.AddHeadCell("PIC").MainCell()->Kind = mkPicture;
        for (int c = 0; c < 2; ++c) l1.GetCell(0, c)->MainCell()->MakeTextCell("h");
        l1.GetCell(1, 0)->MainCell()->GetDataCell()->Value = "7";
        l1.GetCell(1, 1)->MainCell()->GetDataCell()->DataType = dtD;
    }

    App app;
    test::ScriptedUi* ui = nullptr;
    TTask task;
    TReport& b1 = AddReport(task, "B1", rkBasic, 4, 30);
    TReport& l1 = AddReport(task, "L1", rkPlanar, 3, 2);
};

TEST_F(Names, FindCellByNameAndPath)
{
    struct Case {
        const char* name;
        TReport* report;  // where the cell must be; nullptr: none found
        int row, col;     // -1: a header cell
    };
    const Case cases[] = {
        {"A1", &b1, 0, 0},
        {"a1", &b1, 0, 0},
        {"AB1", &b1, 0, 27},
        {"ab1", &b1, 0, 27},
        {"C3", &b1, 2, 2},  // inside the merged area: the grid cell itself
        {"D4", &b1, 3, 3},
        {"A0", nullptr, 0, 0},
        {"A5", nullptr, 0, 0},
        {"AE1", nullptr, 0, 0},
        {"AAA1", nullptr, 0, 0},
        {"", nullptr, 0, 0},
        {"1A", nullptr, 0, 0},
        {"B1->A2", &b1, 1, 0},
        {"b1->a2", &b1, 1, 0},
        {"->A2", &b1, 1, 0},
        {"L1->B2", &l1, 1, 1},
        {"l1->b3", &l1, 2, 1},
        {"L1->C1", nullptr, 0, 0},
        {"XX->A1", nullptr, 0, 0},
        {"L1->", nullptr, 0, 0},
        {"B1->L1->A1", nullptr, 0, 0},
        {"TITLE", &b1, -1, 0},
        {"title", &b1, -1, 0},
        {"B1->Title", &b1, -1, 0},
        {"NUM", &b1, -1, 0},
        {"L1->TITLE", nullptr, 0, 0},
    };
    for (const Case& c : cases) {
        TCell* cell = b1.FindCell(c.name);
        if (!c.report) {
            EXPECT_EQ(cell, nullptr) << c.name;
            continue;
        }
        ASSERT_NE(cell, nullptr) << c.name;
        EXPECT_EQ(cell->Report, c.report) << c.name;
        if (c.row < 0) {
            EXPECT_TRUE(dynamic_cast<THeadCell*>(cell)) << c.name;
        } else {
            EXPECT_EQ(cell, c.report->GetCell(c.row, c.col)) << c.name;
        }
    }
    // A header cell named like a grid cell shadows it.
    TCell* b4 = b1.FindCell("b4");
    ASSERT_NE(b4, nullptr);
    EXPECT_EQ(b4, b1.FindHeadCell("B4"));
    EXPECT_EQ(b1.GetCellText("B4"), "shadow");
    // Without a task only the report itself is reachable by path.
    TcalcRpf alone(nullptr);
    alone.Name = "ALONE";
    alone.SetGridSize(1, 1);
    EXPECT_EQ(alone.FindCell("alone->A1"), alone.GetCell(0, 0));
    EXPECT_EQ(alone.FindCell("B1->A1"), nullptr);
}

TEST_F(Names, CellTextsAndDataCells)
{
    const std::pair<const char*, const char*> texts[] = {
        {"A1", "项目"}, {"B2", "12.5"},          {"b1->b2", "12.5"}, {"C3", ""},  // merged: no main cell of its own
        {"AB1", "ab"},  {"TITLE", "资产负债表"}, {"num", "head"},    {"L1->A2", "7"}, {"Z9", ""},
    };
    for (const auto& [name, text] : texts) EXPECT_EQ(b1.GetCellText(name), text) << name;
    EXPECT_EQ(b1.FindDataCell("B2"), b1.GetCell(1, 1)->MainCell()->GetDataCell());
    EXPECT_EQ(b1.FindDataCell("A1"), nullptr);  // fixed
    EXPECT_EQ(b1.FindDataCell("C2"), nullptr);  // inside a merged area
    EXPECT_NE(b1.FindDataCell("L1->B2"), nullptr);

    std::vector<TDataCell*> list{nullptr};
    CollectDataCells(b1, "B2,A1,,C3,num,L1->B2,ZZ99,ab1", list);
    const std::vector<TDataCell*> expected{nullptr, b1.FindDataCell("B2"), b1.FindDataCell("NUM"),
                                           l1.FindDataCell("B2"), b1.FindDataCell("AB1")};
    EXPECT_EQ(list, expected);  // appended, the list is not cleared
}

TEST_F(Names, ClassifyReferences)
{
    struct Case {
        const char* ref;
        int kind;
        char type;
    };
    const Case cases[] = {
        {"B2", 1, 'N'},
        {"b2", 1, 'N'},
        {"A1", 1, ' '},
        {"L1->B2", 1, 'D'},
        {"C3", 4, ' '},
        {"Z9", 4, ' '},
        {"", 4, ' '},
        {"B2X", 4, ' '},
        {"NUM", 4, ' '},  // no digit at the end
        {"XX->A1", 4, ' '},
        // Named with its report, a header cell is a cell whatever its name ends with.
        {"b1->Num", 2, 'C'},
        {"L1->NUM", 4, ' '},
        {"B1->NOSUCH", 4, ' '},
    };
    for (const Case& c : cases) EXPECT_EQ(b1.ClassifyCellRef(c.ref), std::make_pair(c.kind, c.type)) << c.ref;
    EXPECT_TRUE(ui->Messages().empty());

    // Header cells need a name ending in a digit to be asked for at all.
    b1.AddHeadCell("V1").MainCell()->GetDataCell()->DataType = dtI;
    b1.AddHeadCell("F1").MainCell()->MakeTextCell("x");
    b1.AddHeadCell("G1").MainCell()->GetDataCell()->DataType = dtX;
    EXPECT_EQ(b1.ClassifyCellRef("v1"), std::make_pair(2, 'I'));
    EXPECT_EQ(b1.ClassifyCellRef("f1"), std::make_pair(0, ' '));
    ASSERT_EQ(ui->History().size(), 1u);
    EXPECT_EQ(ui->History()[0].caption, "表元名");
    EXPECT_EQ(ui->History()[0].text, "表头表尾变量表元<F1>不存在！");
    EXPECT_EQ(ui->History()[0].icon, ui::Icon::Error);
    {
        TSwitchGuard quiet(CalcSwitches().FormulaErrorBoxFlag, false);
        EXPECT_EQ(b1.ClassifyCellRef("G1"), std::make_pair(0, ' '));
    }
    EXPECT_EQ(ui->History().size(), 1u);
}

TEST_F(Names, CompileRegistersEarlierPeriodReferences)
{
    TDataCell* c2 = b1.GetCell(1, 3)->MainCell()->GetDataCell();
    c2->FormulaExp.Hz = "N\x01@-1B2\x01+\x01@-1l1->A2";
    b1.GetCell(2, 3)->MainCell()->GetDataCell()->ConditionExp.Hz = "L\x01@-2AB1\x01>\x010";
    b1.IndexCells();
    l1.IndexCells();
    b1.CompileCells();
    ASSERT_EQ(b1.PrevPeriodBuffers.size(), 2u);
    EXPECT_EQ(b1.PrevPeriodBuffers[0].first, "@-1");
    ASSERT_EQ(b1.PrevPeriodBuffers[0].second.size(), 1u);
    EXPECT_EQ(b1.PrevPeriodBuffers[0].second[0].second.Cell, b1.FindDataCell("B2"));
    EXPECT_EQ(b1.PrevPeriodBuffers[1].first, "@-2");
    EXPECT_EQ(b1.PrevPeriodBuffers[1].second[0].second.Cell, b1.FindDataCell("AB1"));
    // The other report's cell goes to that report.
    ASSERT_EQ(l1.PrevPeriodBuffers.size(), 1u);
    EXPECT_EQ(l1.PrevPeriodBuffers[0].second[0].second.Cell, l1.FindDataCell("A2"));
}

// A formula language that compiles any formula without "bad" to "L" + 0x01 + the formula, and splits a
// compiled text at its 0x01 separators; an audit subsystem that compiles each audit item to one item.
class Compile : public Names {
protected:
    void SetUp() override
    {
        Names::SetUp();
        class Language : public TAbsentFormulaSeam {
        public:
            explicit Language(Compile& test) : m_test(test) {}
            std::string CompileFormula(TReport& report, const std::string& caption,
                                       const std::string& formula) override
            {
                m_test.compiled.push_back({&report, caption, formula});
                return formula.find("bad") == std::string::npos ? "L\x01" + formula : std::string();
            }
            void BuildExpItemList(TReport&, const std::string& hz, lib::TExpItemList& items) override
            {
                ++m_test.splits;
                std::size_t start = 0;
                for (;;) {
                    const std::size_t end = hz.find('\x01', start);
                    items.emplace_back().text =
                        hz.substr(start, end == std::string::npos ? std::string::npos : end - start);
                    if (end == std::string::npos) break;
                    start = end + 1;
                }
            }

        private:
            Compile& m_test;
        };
        InstallSeam<IFormulaSeam>(App::Instance(), std::make_unique<Language>(*this));
    }

    static std::vector<std::string> Texts(const lib::TExpItemList& items)
    {
        std::vector<std::string> out;
        for (const auto& item : items) out.push_back(item.text);
        return out;
    }

    struct Call {
        TReport* report;
        std::string caption, formula;
    };
    std::vector<Call> compiled;
    int splits = 0;
};

TEST_F(Compile, DisplayConditionIsCompiledAgainstTheReport)
{
    b1.dispcondition = "B2>0";
    b1.CompileCells();
    ASSERT_EQ(compiled.size(), 1u);
    EXPECT_EQ(compiled[0].report, &b1);
    EXPECT_EQ(compiled[0].caption, "显示条件");
    EXPECT_EQ(b1.DispConditionHz,
              "L\x01"
              "B2>0");

    // An invalid condition leaves no compiled text behind, a blank one is not compiled at all.
    b1.dispcondition = "bad(";
    b1.CompileCells();
    EXPECT_EQ(b1.DispConditionHz, "");
    b1.dispcondition = "  ";
    b1.CompileCells();
    EXPECT_EQ(compiled.size(), 2u);
    EXPECT_EQ(b1.DispConditionHz, "");
}

TEST_F(Compile, ExpressionItemsAreRebuiltFromTheCompiledFormula)
{
    TDataCell* b2 = b1.FindDataCell("B2");
    TDataCell* ab1 = b1.FindDataCell("AB1");
    b2->FormulaExp = {"AB1+@-1AB1",
                      "N\x01"
                      "AB1\x01+\x01@-1AB1"};
    b1.IndexCells();
    b1.CompileCells();
    EXPECT_EQ(Texts(b2->ExpItems), (std::vector<std::string>{"N", "AB1", "+", "@-1AB1"}));
    EXPECT_TRUE(ab1->ExpItems.empty());
    EXPECT_EQ(splits, 1);  // a cell without a compiled formula is not split
    ASSERT_EQ(b1.PrevPeriodBuffers.size(), 1u);
    EXPECT_EQ(b1.PrevPeriodBuffers[0].second[0].second.Cell, ab1);

    // A second run replaces the items instead of adding to them; a formula removed leaves none.
    b1.CompileCells();
    EXPECT_EQ(b2->ExpItems.size(), 4u);
    b2->FormulaExp = {};
    b1.CompileCells();
    EXPECT_TRUE(b2->ExpItems.empty());
}

TEST_F(Compile, AuditItemsAreCompiledByTheAuditSubsystem)
{
    auto rule = std::make_unique<lib::TAuditItem>();
    rule->Zz = "B2>=0";
    b1.AuditItems.Add(lib::MakeBuiltinAuditItem());
    b1.AuditItems.Add(std::move(rule));

    // Without the audit subsystem nothing is compiled, and what an earlier run left is cleared.
    b1.CompiledAudits.Add(std::make_unique<lib::TAuditItem>());
    b1.CompileCells();
    EXPECT_EQ(b1.CompiledAudits.Count(), 0);

    class Audit : public TAbsentAuditSeam {
    public:
        void InitAudits(TReport& report, lib::TAuditItemList& out) override
        {
            for (int i = 0; i < report.AuditItems.Count(); ++i) {
                auto item = std::make_unique<lib::TAuditItem>();
                item->Hz = "compiled:" + report.AuditItems.GetItem(i).Zz;
                out.Add(std::move(item));
            }
        }
    };
    InstallSeam<IAuditSeam>(App::Instance(), std::make_unique<Audit>());
    for (int run = 0; run < 2; ++run) {
        b1.CompileCells();
        ASSERT_EQ(b1.CompiledAudits.Count(), 2) << run;
        EXPECT_EQ(b1.CompiledAudits.GetItem(1).Hz, "compiled:B2>=0");
    }
}

TEST_F(Names, AdjustedAndSummaryUnitViews)
{
    struct Case {
        std::uint8_t balanceMode;
        const char* btype;
        TReport* report;
        bool adjusted, summary;
    } cases[] = {
        {0, "0", &b1, false, false},
        {kBalanceBasicReports, "0", &b1, true, false},
        {kBalanceCalcSheets, "0", &l1, false, false},
        {kBalanceBasicReports, "9", &l1, true, true},
        {0, "9", &b1, false, true},
    };
    for (const Case& c : cases) {
        task.BalanceMode = c.balanceMode;
        task.CurrentBtype = c.btype;
        EXPECT_EQ(c.report->IsUnitAdjusted(), c.adjusted) << c.report->Name << " " << int(c.balanceMode);
        EXPECT_EQ(c.report->IsSummaryUnitData(), c.summary) << c.report->Name << " " << c.btype;
    }
    // Analysis reports never show a unit's data.
    TcalcRpf analysis(&task);
    analysis.Kind = rkFormatCal;
    EXPECT_FALSE(analysis.IsSummaryUnitData());
    TcalcRpf loose(nullptr);
    EXPECT_FALSE(loose.IsUnitAdjusted());
}

TEST_F(Names, NewHeadCellNamesFillGaps)
{
    EXPECT_EQ(l1.NewHeadCellName(), "HH1");
    l1.AddHeadCell("hh1");
    l1.AddHeadCell("HH3");
    EXPECT_EQ(l1.NewHeadCellName(), "HH2");
    l1.AddHeadCell(l1.NewHeadCellName());
    EXPECT_EQ(l1.NewHeadCellName(), "HH4");
}

TEST_F(Names, LinksToVariableLengthReports)
{
    TMainCell* cell = b1.GetCell(3, 0)->MainCell();
    cell->MakeTextCell("");
    TlinkInfor link(cell);
    EXPECT_FALSE(link.IsValid());  // no linked report named
    link.SetLinkText("l1 rest of the text");
    EXPECT_EQ(link.LinkedReport, "l1");
    EXPECT_TRUE(link.IsValid());
    EXPECT_TRUE(link.NeedsSumRow());      // L1 has a row below its template row, NeedHj is set at creation
    EXPECT_FALSE(link.NeedsSortByKey());  // no key cells
    l1.D2KeyCells = "A2";
    EXPECT_FALSE(link.NeedsSortByKey());
    link.SortByKeyCell = 1;
    EXPECT_TRUE(link.NeedsSortByKey());
    link.NeedHj = 0;
    EXPECT_FALSE(link.NeedsSumRow());
    cell->Text = "text";
    EXPECT_FALSE(link.IsValid());  // a cell with a text shows the text
    cell->Text = " ";
    EXPECT_TRUE(link.IsValid());
    link.SetLinkText("B1");
    EXPECT_FALSE(link.IsValid());  // not a variable-length report
    link.SetLinkText("NONE");
    EXPECT_FALSE(link.IsValid());
    link.SortByKeyCell = link.NeedHj = 1;
    EXPECT_FALSE(link.NeedsSumRow());
    EXPECT_FALSE(link.NeedsSortByKey());
}

}  // namespace
}  // namespace qs::api
