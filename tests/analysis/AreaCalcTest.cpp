// The analysis areas of a fixed sheet over the showcase task's business report, compared with SQLite
// computing the same statistics over a copy of the report's records.
#include "analysis/AreaCalc.h"

#include <sqlite3.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "analysis/FilterCalc.h"
#include "analysis/Objects.h"
#include "audit/balance/BalanceData.h"
#include "lib/RtlText.h"
#include "lib/ShortOption.h"
#include "lib/Stream.h"
#include "platform/base/Error.h"
#include "platform/base/Seam.h"
#include "platform/xbase/Table.h"
#include "scripts/sampletask/SampleBuild.h"
#include "share/api/report/CalcSwitches.h"
#include "share/api/seams/AnalysisSeam.h"
#include "share/api/storage/RpDataset.h"
#include "share/api/storage/RpRecord.h"
#include "tests/analysis/Showcase.h"

#include <gtest/gtest.h>

namespace qs::analysis {
namespace {

class AreaCalc : public test::Showcase {
protected:
    AreaCalc()
    {
        jy = task.FindReport("JY");
        jy->OpenDataTable();
        CopyToSql();
        auto owned = sample::NewReport(task, "FX", api::rkFormatCal, 11, 4);
        sheet = owned.get();
        for (int r = 1; r < 11; ++r)
            for (int c = 1; c < 4; ++c) sample::Data(*sheet, r, c, api::dtN, 14, 2);
        sheet->IndexCells();
        task.AddReport(api::AdoptOwned<api::TReport>(std::move(owned)));
        sheet->AnalyseObj = Seam<api::IAnalysisSeam>().MakeAnalyseObj(sheet->Kind, *sheet);
        TFilterOption& filter = *FilterOf(*sheet->AnalyseObj);
        filter.BBQOption.SelectKind = bsFixBBQ;
        filter.BBQOption.FixedBBQs = {"202401--", "202402--"};
        filter.BtypeOption = boBasicUser;
    }
    ~AreaCalc() override { sqlite3_close(db); }

    // JY's records of the base units in January and February: period, income C4, main income C5.
    void CopyToSql()
    {
        sqlite3_open(":memory:", &db);
        Exec("CREATE TABLE jy(bbq TEXT, c4 REAL, c5 REAL)");
        xbase::Table& t = *jy->MainTable->Table();
        api::TDataCell* c4 = jy->FindDataCell("C4");
        api::TDataCell* c5 = jy->FindDataCell("C5");
        for (int rc = t.Top(); rc == 0 && !t.Eof(); rc = t.Skip(1)) {
            const std::string bbq = api::RecGetBbq(t);
            if (t.Deleted() || api::RecGetBtype(t) != "0" || (bbq != "202401--" && bbq != "202402--"))
                continue;
            Exec("INSERT INTO jy VALUES('" + bbq + "'," + lib::Trim(c4->GetFieldText(t)) + "," +
                 lib::Trim(c5->GetFieldText(t)) + ")");
        }
    }
    void Exec(const std::string& sql)
    {
        ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sql;
    }
    double Sql(const std::string& sql)
    {
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr);
        double value = std::nan("");
        if (sqlite3_step(stmt) == SQLITE_ROW && sqlite3_column_type(stmt, 0) != SQLITE_NULL)
            value = sqlite3_column_double(stmt, 0);
        sqlite3_finalize(stmt);
        return value;
    }

    // An area over grid rows top..top+conditions-1 (1-based rows in FxqRect), indicators along columns 2..
    TFXQ& AddArea(int top, std::vector<std::string> conditions,
                  std::vector<std::pair<std::string, std::uint8_t>> zbs)
    {
        auto made = Seam<api::IAnalysisSeam>().MakeFxq(sheet);
        auto* area = dynamic_cast<TFXQ*>(made.get());
        area->exprpf = "JY";
        area->RowisCondition = true;
        area->FxqRect = {2, top, 1 + static_cast<int>(zbs.size()),
                         top - 1 + static_cast<int>(conditions.size())};
        area->CalcConditions = std::move(conditions);
        for (const auto& [name, kind] : zbs) area->AddZb(name, kind);
        sheet->Fxqs.emplace_back("JY", std::move(made));
        return *area;
    }
    api::TDataCell& Cell(int row, int col) { return *sheet->GetCell(row, col)->MainCell()->GetDataCell(); }
    // The cell's value as a number; NaN when it is empty.
    double Value(int row, int col)
    {
        const std::string v = lib::Trim(Cell(row, col).Value);
        return v.empty() ? std::nan("") : std::stod(v);
    }
    static void ExpectSame(double actual, double expected, const std::string& what)
    {
        if (std::isnan(expected)) {
            EXPECT_TRUE(std::isnan(actual)) << what << " " << actual;
        } else {
            EXPECT_NEAR(actual, std::round(expected * 100) / 100, 0.0051) << what;
        }
    }

    api::TReport* jy = nullptr;
    api::TReport* sheet = nullptr;
    sqlite3* db = nullptr;
};

TEST_F(AreaCalc, StatisticsAgreeWithSql)
{
    AddArea(2, {"", "C4>700"}, {{"C4", fkSum}, {"C4", fkAverage}, {"C5", fkMax}});
    AddArea(4, {"c4>700", "C4<0"}, {{"C4", fkMin}, {"C5/C4*100", fkPercent}, {"C4", fkCount}});
    for (int r = 1; r < 6; ++r)
        for (int c = 1; c < 4; ++c) Cell(r, c).Value = "123";
    CalcReportFxqs(*sheet);
    struct Case {
        int row, col;
        const char* sql;
    };
    const Case cases[] = {
        {1, 1, "SELECT SUM(c4) FROM jy"},
        {1, 2, "SELECT AVG(c4) FROM jy"},
        {1, 3, "SELECT MAX(c5) FROM jy"},
        {2, 1, "SELECT SUM(c4) FROM jy WHERE c4>700"},
        {2, 2, "SELECT AVG(c4) FROM jy WHERE c4>700"},
        {2, 3, "SELECT MAX(c5) FROM jy WHERE c4>700"},
        {3, 1, "SELECT MIN(c4) FROM jy WHERE c4>700"},
        {3, 2, "SELECT SUM(c5)*100/SUM(c4) FROM jy WHERE c4>700"},
        {3, 3, "SELECT COUNT(*) FROM jy WHERE c4>700"},
        // Nothing passes: every kind is cleared, the count too.
        {4, 1, "SELECT MIN(c4) FROM jy WHERE c4<0"},
        {4, 2, "SELECT NULL"},
        {4, 3, "SELECT NULL"},
    };
    for (const Case& c : cases) ExpectSame(Value(c.row, c.col), Sql(c.sql), c.sql);
    EXPECT_GT(Sql("SELECT COUNT(*) FROM jy WHERE c4>700"), 0);
    EXPECT_LT(Sql("SELECT COUNT(*) FROM jy WHERE c4>700"), Sql("SELECT COUNT(*) FROM jy"));
    // The values travel in the cells' properties too; the row below the areas is not touched.
    EXPECT_EQ(lib::GetOpt(sheet->GetCell(1, 1)->MainCell()->Props, "Value"), Cell(1, 1).Value);
    EXPECT_EQ(Cell(5, 1).Value, "123");
}

TEST_F(AreaCalc, PassesAndConditionsAreShared)
{
    AddArea(2, {"C4>700", ""}, {{"C4", fkSum}});
    AddArea(4, {"C4>700", "c4>700"}, {{"C5", fkSum}});
    TFxqCalcFactory factory(task);
    factory.AddReport(*sheet);
    ASSERT_EQ(factory.Passes.size(), 1u);
    EXPECT_EQ(factory.Passes[0]->Conditions.size(), 3u);  // "C4>700", "", "c4>700"

    // An area with an option of its own (January alone) makes a second pass.
    TFXQ& own = AddArea(2, {"C4>700"}, {{"C4", fkCount}});
    own.DeaultOption = false;
    TFilterOption& filter = *FilterOf(own);
    filter.BBQOption.SelectKind = bsFixBBQ;
    filter.BBQOption.FixedBBQs = {"202401--"};
    filter.BtypeOption = boBasicUser;
    TFxqCalcFactory other(task);
    other.AddReport(*sheet);
    EXPECT_EQ(other.Passes.size(), 2u);
    other.Run();
    // The sheet's pass visits both months, the other one January alone.
    const double units = Sql("SELECT COUNT(*) FROM jy WHERE bbq='202401--'");
    EXPECT_EQ(other.Visited, static_cast<std::int64_t>(3 * units));
}

TEST_F(AreaCalc, EarlierPeriodsCellsLeftAloneAndRefusedFormulas)
{
    FilterOf(*sheet->AnalyseObj)->BBQOption.FixedBBQs = {"202402--"};
    AddArea(2, {""}, {{"@-1C4", fkSum}, {"C4", fkRankUp}, {"C4", fkSum}});
    // A character crossing cell and one with its own formula are not touched.
    sample::Data(*sheet, 1, 3, api::dtC, 8).Value = "x";
    Cell(1, 2).Value = "77";
    sheet->IndexCells();
    CalcReportFxqs(*sheet);
    ExpectSame(Value(1, 1), Sql("SELECT SUM(c4) FROM jy WHERE bbq='202401--'"), "earlier period");
    EXPECT_EQ(Cell(1, 2).Value, "77");
    EXPECT_EQ(Cell(1, 3).Value, "x");

    // A formula that does not compile, or a percentage without a division, stops the run before any cell
    // is written.
    struct Case {
        std::pair<std::string, std::uint8_t> zb;
        std::string condition;
        std::string message;
    };
    const Case cases[] = {
        {{"C4+", fkSum}, "", "分析区公式C4+不合法!"},
        {{"C4", fkSum}, "C4>", "分析区公式C4>不合法!"},
        {{"C4+C5", fkPercent}, "", "百分比指标:C4+C5不正确!"},
    };
    for (const Case& c : cases) {
        sheet->Fxqs.clear();
        AddArea(3, {c.condition}, {c.zb});
        Cell(2, 1).Value = "5";
        try {
            CalcReportFxqs(*sheet);
            ADD_FAILURE() << c.message;
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), c.message);
        }
        EXPECT_EQ(Cell(2, 1).Value, "5");
    }
}

// The indicators are read through the formula language's number steps where they can be; a unit without
// a record in the source, a blank value and a division by zero take the text path. Both must give the
// cells the text path alone gives (an audit trace turns the number steps off).
TEST_F(AreaCalc, NumberStepsAndTextPathGiveTheSameCells)
{
    xbase::Table& t = *jy->MainTable->Table();
    const std::string c4 = jy->FindDataCell("C4")->GetDbFieldName();
    // A base unit of January whose income is blank, and one in the information table without JY record.
    ASSERT_EQ(t.Top(), 0);
    for (; !t.Eof(); t.Skip(1))
        if (api::RecGetBbq(t) == "202401--" && api::RecGetBtype(t) == "0") break;
    ASSERT_FALSE(t.Eof());
    api::RecSetField(t, c4, "");
    ASSERT_EQ(t.Flush(), 0);
    xbase::Table& xxb = *task.XxbTable();
    api::AppendKeyRecord(&xxb, "202401--", "999999999999999", "0", "无记录", "");
    ASSERT_EQ(xxb.Flush(), 0);

    // Conditions of one part and of several joined by "&", on a bound that values sit on.
    char bound[32];
    std::snprintf(bound, sizeof bound, "%.2f",
                  Sql("SELECT c4 FROM jy WHERE bbq='202401--' ORDER BY c4 LIMIT 1 OFFSET 3"));
    AddArea(2, {"", "C4>700"}, {{"C4*3-C5", fkSum}, {"C4+1", fkAverage}, {"C5-C4", fkMax}});
    const std::string b = bound;
    AddArea(4, {"(C4>=" + b + ")&(C5<>0)", "(C4>=0) & (C5>=0)&(C4<=" + b + ")"},
            {{"C5-C4", fkMin}, {"C5/(C4-C4)", fkPercent}, {"C5/(C4+0.5)", fkPercent}});
    // A condition shared with the area above, the bound on the left, ties with the bound by "=" and
    // "<", a blank main income; indicators with own conditions, two of them of one text.
    // SQLite's copy (made in table order) gets the blanks too: the first January income, and the main
    // income of the next January record with an income.
    const std::string firstJanuary = "(SELECT MIN(rowid) FROM jy WHERE bbq='202401--')";
    Exec("UPDATE jy SET c4=NULL WHERE rowid=" + firstJanuary);
    Exec("UPDATE jy SET c5=NULL WHERE rowid=(SELECT MIN(rowid) FROM jy WHERE bbq='202401--' AND c4>0)");
    const std::string c5 = jy->FindDataCell("C5")->GetDbFieldName();
    api::TDataCell& income = *jy->FindDataCell("C4");
    for (t.Skip(1); !t.Eof(); t.Skip(1))
        if (api::RecGetBbq(t) == "202401--" && api::RecGetBtype(t) == "0" && !t.Deleted() &&
            std::atof(lib::Trim(income.GetFieldText(t)).c_str()) > 0)
            break;
    ASSERT_FALSE(t.Eof());
    api::RecSetField(t, c5, "");
    ASSERT_EQ(t.Flush(), 0);
    ASSERT_GT(std::atof(bound), 0);
    TFXQ& shared = AddArea(6, {"(C4>=" + b + ")&(C5<>0)", b + "<=C4", "C4=" + b},
                           {{"C4+C5", fkSum}, {"C5", fkCount}, {"C4", fkMax}});
    shared.Zbs[0]->Condition = "C5>=100";
    shared.Zbs[1]->Condition = "C5>=100";
    shared.Zbs[2]->Condition = "C4<>" + b;
    TFXQ& blanks = AddArea(9, {"(C5>=0)&(C4<" + b + ")", "C5<=" + b},
                           {{"C5*2", fkAverage}, {"C4", fkMin}, {"C4-C5", fkSum}});
    blanks.Zbs[0]->Condition = "C5>=100";
    TFxqCalcFactory factory(task);
    factory.AddReport(*sheet);
    ASSERT_EQ(factory.Passes.size(), 1u);
    EXPECT_EQ(factory.Passes[0]->Conditions.size(), 8u);
    EXPECT_EQ(factory.OwnConditions.size(), 2u);
    factory.Run();
    EXPECT_GT(factory.FlatValues, 0);
    const int rowsUsed = 10;
    std::vector<std::string> fast;
    for (int r = 1; r < rowsUsed; ++r)
        for (int c = 1; c < 4; ++c) fast.push_back(Cell(r, c).Value);

    std::vector<std::string> trace;
    api::CalcSwitches().AuditTrace = &trace;
    for (int r = 1; r < rowsUsed; ++r)
        for (int c = 1; c < 4; ++c) Cell(r, c).Value = "x";
    CalcReportFxqs(*sheet);
    api::CalcSwitches().AuditTrace = nullptr;
    std::size_t i = 0;
    for (int r = 1; r < rowsUsed; ++r)
        for (int c = 1; c < 4; ++c) EXPECT_EQ(fast[i++], Cell(r, c).Value) << r << "," << c;
    // The shared own condition and the ties against SQLite, so that both paths are also right.
    ExpectSame(Value(5, 1), Sql("SELECT SUM(c4+c5) FROM jy WHERE c4>=" + b + " AND c5<>0 AND c5>=100"), "own");
    ExpectSame(Value(5, 2), Sql("SELECT COUNT(*) FROM jy WHERE c4>=" + b + " AND c5<>0 AND c5>=100"), "own");
    ExpectSame(Value(7, 2), Sql("SELECT COUNT(*) FROM jy WHERE c4=" + b + " AND c5>=100"), "tie");
    ExpectSame(Value(6, 3), Sql("SELECT MAX(c4) FROM jy WHERE c4>=" + b + " AND c4<>" + b), "bound left");
    EXPECT_GT(Sql("SELECT COUNT(*) FROM jy WHERE c4=" + b), 0);
    EXPECT_FALSE(trace.empty());  // the second run did take the text path
    // A percentage over a zero denominator is cleared; the others have values.
    EXPECT_EQ(Cell(3, 2).Value, "");
    EXPECT_NE(Cell(1, 1).Value, "");
    EXPECT_NE(Cell(3, 3).Value, "");
}

TEST_F(AreaCalc, TheReportsOwnSavedBalanceIsDroppedAndTheUnitsIsKept)
{
    AddArea(2, {""}, {{"C4", fkSum}});
    // The unit's balance as "保存舍位平衡数据" saves it, and the one saved for the analysis report itself.
    const std::string unitFile =
        audit::balance::UnitBalanceFileName(task, task.CurrentBbq, task.CurrentUserid, task.CurrentBtype);
    std::filesystem::create_directories(std::filesystem::path(unitFile).parent_path());
    std::ofstream(unitFile) << "\"1250.00\",\"980.50\",\r\n";
    const std::string unitBytes = lib::ReadFileToString(unitFile);
    const std::string own = audit::balance::GetBalanceDataFileName(task, *sheet);
    std::ofstream(own) << "1,";
    sheet->DefinitionChanged = 0;
    Seam<api::IAnalysisSeam>().CalcReportFxqs(*sheet);
    EXPECT_FALSE(std::filesystem::exists(own));
    ASSERT_TRUE(std::filesystem::exists(unitFile));
    EXPECT_EQ(lib::ReadFileToString(unitFile), unitBytes);
    EXPECT_EQ(sheet->DefinitionChanged, 1);
    ExpectSame(Value(1, 1), Sql("SELECT SUM(c4) FROM jy"), "sum");
}

}  // namespace
}  // namespace qs::analysis
