// List analysis over the showcase task's product rows, with extra generated rows, compared with SQLite
// computing the same rows, totals and top records over a copy of the same data.
#include "analysis/ListAnalysis.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <random>

#include "analysis/FilterCalc.h"
#include "analysis/Install.h"
#include "analysis/Objects.h"
#include "formula/Install.h"
#include "lib/NumberText.h"
#include "lib/RtlText.h"
#include "platform/base/App.h"
#include "platform/base/Error.h"
#include "platform/base/Seam.h"
#include "platform/xbase/Field.h"
#include "platform/xbase/Index.h"
#include "platform/xbase/Table.h"
#include "scripts/sampletask/SampleBuild.h"
#include "scripts/sampletask/SampleTask.h"
#include "share/api/report/CalcRpf.h"
#include "share/api/report/CalcSwitches.h"
#include "share/api/report/Cell.h"
#include "share/api/report/DataCell.h"
#include "share/api/report/GroupDef.h"
#include "share/api/report/LinkObj.h"
#include "share/api/report/Report.h"
#include "share/api/seams/AnalysisSeam.h"
#include "share/api/storage/RpDataset.h"
#include "share/api/storage/RpRecord.h"
#include "share/api/storage/TablePosition.h"
#include "share/api/task/Task.h"
#include "tests/analysis/Showcase.h"
#include "tests/analysis/Sql.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

namespace qs::analysis {
namespace {

// Ten enterprises with twenty generated rows each give 200 extra rows; the first test asserts more
// rows than that, so CP's own January rows must reach the list too.
constexpr int kUnits = 10;
constexpr int kExtraRows = 20;

// The constructor works in a fixed order: find CP, open its table, append the generated rows and
// mirror every January row into SQLite, then build the list sheet over it.
class ListAnalysis : public test::Showcase {
protected:
    ListAnalysis()
    {
        cp = task.FindReport("CP");
        // The table is opened before AddRowsAndCopyToSql, which appends and reads through
        // cp->MainTable.
        cp->OpenDataTable();
        AddRowsAndCopyToSql();
        MakeListSheet();
    }

    // Generated product rows for every enterprise in January (values with ties, some rows marked), and
    // every January row of CP, as the list will see it, into SQLite.
    void AddRowsAndCopyToSql()
    {
        xbase::Table& rows = *cp->MainTable->Table();
        // A fixed seed makes the generated values the same on every run, so a failing comparison
        // can be reproduced.
        std::mt19937 rng(46);
        for (int u = 1; u <= kUnits; ++u) {
            const std::string userid = test::Enterprise(u);
            for (int k = 0; k < kExtraRows; ++k) {
                const int rec = api::AppendKeyRecord(&rows, "202401--", userid, "0", "", "");
                api::DbfGoRecord(rows, rec);
                // Codes are "X" followed by u·100+k, e.g. enterprise 3, row 4 gives "X304"; since
                // k stays below 100 every generated code is distinct.
                api::RecSetField(rows, cp->DataCells[0]->GetDbFieldName(), "X" + std::to_string(u * 100 + k));
                // Output is 100 to 590 in steps of 10 (rng()%50 = 7 gives 170), so the 200 rows
                // share values and the top-N tests meet ties.
                const int made = 100 + static_cast<int>(rng() % 50) * 10;
                // When rng()%3 is 0 the row sells nothing; otherwise sales are the output less 0
                // to 95 in steps of 5, e.g. 170 − 3·5 = 155.
                const int sold = static_cast<int>(rng() % 3) == 0 ? 0 : made - static_cast<int>(rng() % 20) * 5;
                api::RecSetField(rows, cp->DataCells[3]->GetDbFieldName(), std::to_string(made));
                api::RecSetField(rows, cp->DataCells[4]->GetDbFieldName(), std::to_string(sold));
                // k = 3, 10 and 17 mark three rows per enterprise (30 in all); the totals must
                // leave these out.
                if (k % 7 == 3) api::RecSetOption(rows, "1");
                ASSERT_EQ(rows.Flush(), 0);
            }
        }
        // The mirror keeps the code, the two amounts and whether the row is marked.
        sql.Exec("CREATE TABLE cp(code TEXT, made REAL, sold REAL, marked INTEGER)");
        api::TTablePosition keep(rows);
        for (int rc = rows.Top(); rc == 0 && !rows.Eof(); rc = rows.Skip(1)) {
            // Only undeleted January rows that are not total rows are copied, the same rows the
            // list reads.
            if (rows.Deleted() || api::RecGetBbq(rows) != "202401--" || api::RecGetField(rows, "ISHJ") != "0")
                continue;
            const auto field = [&](int c) {
                return lib::Trim(cp->DataCells[static_cast<std::size_t>(c)]->GetFieldText(rows));
            };
            // The amounts go in unquoted so SQLite stores them as numbers; marked is 1 when the
            // OPTION field starts with "1".
            sql.Exec("INSERT INTO cp VALUES('" + field(0) + "'," + field(3) + "," + field(4) + "," +
                     (api::RecGetField(rows, "OPTION").starts_with("1") ? "1" : "0") + ")");
        }
    }

    // "序号", the code, the output (summed), the sales (maximum), the sales rate (percentage); a total row.
    void MakeListSheet()
    {
        // Three rows: the captions, the data row repeated per record and the total row.
        auto owned = sample::NewReport(task, "QL", api::rkQueryList, 3, 5);
        list = owned.get();
        const char* heads[] = {"序号", "代码", "产量", "销售量", "销售率"};
        for (int c = 0; c < 5; ++c) sample::Text(*list, 0, c, heads[c]);
        // The sequence column has no indicator; the list numbers it 1, 2, … in index order and
        // leaves it blank in the total row.
        sample::Data(*list, 1, 0, api::dtI, 6);
        ZbCell(sample::Data(*list, 1, 1, api::dtC, 8), "A2", 0);
        ZbCell(sample::Data(*list, 1, 2, api::dtN, 14, 0), "D2", akSum).isAutoSum = 1;
        ZbCell(sample::Data(*list, 1, 3, api::dtN, 14, 0), "E2", akMax).isAutoSum = 1;
        // A percentage indicator with four decimals: each row shows 100·sold/made, and the total
        // divides the summed numerator by the summed denominator.
        ZbCell(sample::Data(*list, 1, 4, api::dtN, 14, 4), "E2/D2", akPcnt).isAutoSum = 1;
        for (int c = 0; c < 5; ++c) sample::Text(*list, 2, c, c == 0 ? "合计" : "");
        query = &AddProductList(std::move(owned));
        FilterOf(*query)->IncludeMultiRow = true;
    }
    // Attaches the indicator text and writes the group method (0, akSum, akMax, akPcnt) into the
    // cell's properties; returns the cell so callers can set isAutoSum.
    api::TDataCell& ZbCell(api::TDataCell& cell, const std::string& text, int kind)
    {
        auto zb = std::make_unique<api::TZb>();
        zb->Expression = text;
        cell.Indicator = std::move(zb);
        api::WriteGroupMethod(kind, cell.MainCell->Props);
        return cell;
    }

    // The list table's rows in index order: seq|code|made|sold|rate, with ISHJ "1" rows last.
    std::vector<std::string> ListRows(std::string* total = nullptr)
    {
        // Rows are read in main index order, each as five trimmed fields joined by '|', e.g.
        // "3|X304|170|155|91.1765".
        xbase::Table& t = *list->MainTable->Table();
        api::TTablePosition keep(t, api::kMainIndexTag);
        std::vector<std::string> out;
        for (int rc = t.Top(); rc == 0 && !t.Eof(); rc = t.Skip(1)) {
            if (t.Deleted()) continue;
            std::string row;
            for (std::size_t c = 0; c < 5; ++c) {
                if (c) row += "|";
                row += lib::Trim(list->DataCells[c]->GetFieldText(t));
            }
            // A total row (ISHJ "1") is kept out of the result and stored in *total when asked
            // for.
            if (api::RecGetField(t, "ISHJ") == "1") {
                if (total) *total = row;
            } else {
                out.push_back(row);
            }
        }
        return out;
    }
    void Refresh() { RecalcList(*list); }
    // Skips c separators and returns up to the next one, e.g. Field("3|X304|170", 1) is "X304";
    // for the last field find returns npos and substr takes the rest.
    static std::string Field(const std::string& row, int c)
    {
        std::size_t start = 0;
        for (int i = 0; i < c; ++i) start = row.find('|', start) + 1;
        return row.substr(start, row.find('|', start) - start);
    }

    api::TReport* cp = nullptr;
    api::TReport* list = nullptr;
    TListQuery* query = nullptr;
    test::Sql sql;
};

TEST_F(ListAnalysis, EveryRowAndTheTotalsAgreeWithSql)
{
    Refresh();
    std::string total;
    const std::vector<std::string> rows = ListRows(&total);
    // The SQL count includes the marked rows, since the list rows themselves include them.
    const int count = static_cast<int>(sql.Number("SELECT COUNT(*) FROM cp"));
    ASSERT_EQ(static_cast<int>(rows.size()), count);
    ASSERT_GT(count, kUnits * kExtraRows);
    // Every row carries its own values and 100·sold/made; sequence numbers run from 1 in index order.
    std::multiset<std::string> listed, expected;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(Field(rows[i], 0), std::to_string(i + 1));
        // SQLite casts the amounts to INTEGER so they compare as text with the list's zero-decimal
        // fields, e.g. 170.0 as "170".
        listed.insert(Field(rows[i], 1) + "|" + Field(rows[i], 2) + "|" + Field(rows[i], 3));
        const double made = std::stod(Field(rows[i], 2)), sold = std::stod(Field(rows[i], 3));
        EXPECT_NEAR(std::stod(Field(rows[i], 4)), sold * 100 / made, 1e-4) << rows[i];
    }
    for (const std::string& r : sql.Rows("SELECT code, CAST(made AS INTEGER), CAST(sold AS INTEGER) FROM cp"))
        expected.insert(r);
    EXPECT_EQ(listed, expected);

    // Totals leave out the marked rows: the sum, the maximum and Σsold·100/Σmade (not a sum of rates).
    const std::string where = " FROM cp WHERE marked = 0";
    // The sequence column is not totalled, while the code column's total shows "-".
    EXPECT_EQ(Field(total, 0), "");  // a number column without a total
    EXPECT_EQ(Field(total, 1), "-");
    EXPECT_EQ(std::stod(Field(total, 2)), sql.Number("SELECT SUM(made)" + where));
    EXPECT_EQ(std::stod(Field(total, 3)), sql.Number("SELECT MAX(sold)" + where));
    EXPECT_NEAR(std::stod(Field(total, 4)), sql.Number("SELECT SUM(sold) * 100.0 / SUM(made)" + where), 1e-4);
    // The marked rows must change the sum, otherwise leaving them out would go untested.
    EXPECT_NE(sql.Number("SELECT SUM(made)" + where), sql.Number("SELECT SUM(made) FROM cp"));
}

TEST_F(ListAnalysis, RowFormulasOnEveryRowAndTheTotalRow)
{
    // The code, the output (summed) and twice the output by the list's own formula; a total row.
    auto owned = sample::NewReport(task, "QF", api::rkQueryList, 3, 3);
    api::TReport& formulas = *owned;
    sample::Text(formulas, 0, 0, "代码");
    sample::Text(formulas, 0, 1, "产量");
    sample::Text(formulas, 0, 2, "两倍");
    ZbCell(sample::Data(formulas, 1, 0, api::dtC, 8), "A2", 0);
    ZbCell(sample::Data(formulas, 1, 1, api::dtN, 14, 0), "D2", akSum).isAutoSum = 1;
    api::TDataCell& twice = sample::Data(formulas, 1, 2, api::dtN, 14, 0);
    for (int c = 0; c < 3; ++c) sample::Text(formulas, 2, c, c == 0 ? "合计" : "");
    FilterOf(AddProductList(std::move(owned)))->IncludeMultiRow = true;
    // The third column gets its value only from the list's own formula B2*2, with no indicator of
    // its own.
    SetFormula(formulas, twice, "C2", "B2*2");
    RecalcList(formulas);

    xbase::Table& t = *formulas.MainTable->Table();
    int rows = 0;
    bool total = false;
    for (int rc = t.Top(); rc == 0 && !t.Eof(); rc = t.Skip(1)) {
        if (t.Deleted()) continue;
        const double made = std::stod(lib::Trim(formulas.DataCells[1]->GetFieldText(t)));
        const std::string doubled = lib::Trim(formulas.DataCells[2]->GetFieldText(t));
        ASSERT_FALSE(doubled.empty()) << "row " << rows;
        EXPECT_EQ(std::stod(doubled), 2 * made) << "row " << rows;
        // The total row is checked as well: its doubled field must be twice the summed output.
        total = total || api::RecGetField(t, "ISHJ") == "1";
        ++rows;
    }
    EXPECT_TRUE(total);
    // One row per mirrored record plus the total row.
    EXPECT_EQ(rows, static_cast<int>(sql.Number("SELECT COUNT(*) FROM cp")) + 1);
}

TEST_F(ListAnalysis, TopRecordsKeepTiesLikeSql)
{
    query->ReturnTop = true;
    // Lower-case "d2" must sort the same as "D2".
    query->SortZbs = "d2";  // names compare without case
    // Sort keys are indicator texts mapped to the list's cells: E2 is shown in column D, D2 in
    // column C, so "e2;D2" becomes "D2;C2".
    EXPECT_EQ(Seam<api::IAnalysisSeam>().GetSortCellNames(*list, "e2;D2"), "D2;C2");
    for (bool descending : {true, false}) {
        for (int limit : {1, 5, 17}) {
            query->SortDescending = descending;
            query->ReturnRecords = limit;
            Refresh();
            std::multiset<double> made;
            for (const std::string& r : ListRows()) made.insert(std::stod(Field(r, 2)));
            // The N-th value and every row that ties with it.
            const std::string order = descending ? "DESC" : "ASC";
            // The bound is the limit-th output in sort order; e.g. with limit 5 descending it is
            // the fifth-largest value, and every row at least that large is expected, so ties at
            // the bound are kept.
            const std::string bound = "(SELECT made FROM cp ORDER BY made " + order + " LIMIT 1 OFFSET " +
                                      std::to_string(limit - 1) + ")";
            std::multiset<double> expected;
            for (const std::string& r :
                 sql.Rows("SELECT made FROM cp WHERE made " + std::string(descending ? ">=" : "<=") + bound))
                expected.insert(std::stod(r));
            EXPECT_EQ(made, expected) << order << " " << limit;
            EXPECT_GE(made.size(), static_cast<std::size_t>(limit));
            // Sequence numbers follow the sort: 1 on the first of the top records.
            for (const std::string& r : ListRows()) {
                // The row numbered 1 must hold the largest output when descending and the smallest
                // when ascending.
                if (Field(r, 0) != "1") continue;
                EXPECT_EQ(std::stod(Field(r, 2)), descending ? *made.rbegin() : *made.begin());
            }
        }
    }
}

TEST_F(ListAnalysis, TopThreeOfNineSevenSevenSevenFiveKeepsFourRows)
{
    // Only the code-T rows pass: 9, 7, 7, 7, 5.
    xbase::Table& rows = *cp->MainTable->Table();
    // Sorted descending these are 9, 7, 7, 7, 5; the top three end on a 7 that ties with another
    // 7, so four rows are kept.
    const int values[] = {7, 9, 5, 7, 7};
    for (int v : values) {
        const int rec = api::AppendKeyRecord(&rows, "202401--", "320100000001001", "0", "", "");
        api::DbfGoRecord(rows, rec);
        api::RecSetField(rows, cp->DataCells[0]->GetDbFieldName(), "T");
        api::RecSetField(rows, cp->DataCells[3]->GetDbFieldName(), std::to_string(v));
        ASSERT_EQ(rows.Flush(), 0);
    }
    // The filter leaves only the five rows coded T.
    FilterOf(*query)->Filter.Zz = "A2=\"T\"";
    query->ReturnTop = true;
    query->SortZbs = "D2";
    query->SortDescending = true;
    query->ReturnRecords = 3;
    Refresh();
    std::vector<std::string> made;
    for (const std::string& r : ListRows()) made.push_back(Field(r, 2));
    // Sorted as text, which orders these single digits as numbers.
    std::sort(made.begin(), made.end());
    EXPECT_EQ(made, (std::vector<std::string>{"7", "7", "7", "9"}));

    // No matching record: no rows, a total row with 0 for the sum.
    FilterOf(*query)->Filter.Zz = "A2=\"none\"";
    Refresh();
    std::string total;
    EXPECT_TRUE(ListRows(&total).empty());
    EXPECT_EQ(Field(total, 2), "0");
}

// A list's formula indicators are written from the formula language's number steps where those give the
// value; blanks, zero denominators and anything else unusual take the text path. Every field of every
// row, plain and top-N, must be what the text path alone writes (an audit trace turns the steps off).
TEST_F(ListAnalysis, NumberStepsWriteTheTextPathsRows)
{
    // made | sold | sales: blanks, zero denominators, negatives, rates on a rounding half at 0, 2, 4 and
    // 8 decimals.
    const char* const values[][3] = {
        {"", "5", "1.25"},       {"3200", "", "0.05"},   {"0", "7", "3.5"},      {"0", "0", ""},
        {"-3200", "1", "-1.25"}, {"3200", "1", "12.35"}, {"3200", "-1", "0.01"}, {"51200", "1", "0.05"},
        {"8", "1", "0.25"},      {"-8", "3", "-0.75"},   {"3", "1", "1"},        {"200", "1", "0.05"},
        {"16", "-1", "-0.01"},   {"400", "1", "-0.05"},  {"12", "7", "99.99"},   {"6", "", ""},
    };
    // The three strings go into D2, E2 and F2 of CP; code "H" lets the filter pick exactly these
    // sixteen rows.
    xbase::Table& rows = *cp->MainTable->Table();
    for (const auto& v : values) {
        const int rec = api::AppendKeyRecord(&rows, "202401--", test::Enterprise(1), "0", "", "");
        api::DbfGoRecord(rows, rec);
        api::RecSetField(rows, cp->DataCells[0]->GetDbFieldName(), "H");
        for (int c = 0; c < 3; ++c)
            api::RecSetField(rows, cp->DataCells[static_cast<std::size_t>(3 + c)]->GetDbFieldName(), v[c]);
        ASSERT_EQ(rows.Flush(), 0);
    }
    // No total row here, so every record in the list table is a data record.
    auto owned = sample::NewReport(task, "QN", api::rkQueryList, 2, 7);
    api::TReport& rates = *owned;
    for (int c = 0; c < 7; ++c) sample::Text(rates, 0, c, "c" + std::to_string(c));
    ZbCell(sample::Data(rates, 1, 0, api::dtC, 8), "A2", 0);
    ZbCell(sample::Data(rates, 1, 1, api::dtN, 14, 0), "D2", akSum);
    ZbCell(sample::Data(rates, 1, 2, api::dtN, 14, 4), "E2/D2", akPcnt);
    ZbCell(sample::Data(rates, 1, 3, api::dtN, 14, 0), "E2/D2", akPcnt);
    ZbCell(sample::Data(rates, 1, 4, api::dtN, 16, 2), "F2/D2", akPcnt);
    // Eight decimals make the tiny quotients, like 5/3200/1000, keep digits where rounding
    // matters.
    ZbCell(sample::Data(rates, 1, 5, api::dtN, 18, 8), "E2/D2/1000", akSum);
    ZbCell(sample::Data(rates, 1, 6, api::dtN, 16, 3), "F2*3-E2/8", akSum);
    TListQuery& ratesQuery = AddProductList(std::move(owned));
    FilterOf(ratesQuery)->Filter.Zz = "A2=\"H\"";

    // Every field of every record as stored, in record order; and the values the steps wrote.
    const auto run = [&](bool textPath, std::int64_t& flat) {
        std::vector<std::string> trace;
        // An audit trace turns the number steps off, so that run writes every value by the text
        // path; it is reset at once so the next run uses the steps again.
        api::CalcSwitches().AuditTrace = textPath ? &trace : nullptr;
        // The list table is reopened for each run, so the two runs' tables can be compared record
        // by record.
        rates.OpenDataTableFile(rates.GetDataTableFileName(), true);
        dynamic_cast<TanalyseListObj&>(*rates.GetAnalyseObj()).CollectZbs();
        TcalcListAnalysisFactory factory;
        factory.ListReport = &rates;
        factory.Prepare();
        factory.Run();
        api::CalcSwitches().AuditTrace = nullptr;
        // FlatValues counts the values the number steps wrote in this run.
        flat = factory.FlatValues;
        if (textPath) {
            EXPECT_FALSE(trace.empty());
        }
        xbase::Table& t = *rates.MainTable->Table();
        std::vector<std::string> fields;
        for (std::int64_t rec = 1; rec <= t.RecCount(); ++rec) {
            EXPECT_GE(api::DbfGoRecord(t, rec), 0);
            // Raw field contents are compared, so any difference in padding or rounding shows.
            for (api::TDataCell* cell : rates.DataCells) fields.emplace_back(cell->BoundField(t)->Raw());
        }
        return fields;
    };
    for (const bool top : {false, true}) {
        SCOPED_TRACE(top ? "top 9 by output" : "plain");
        ratesQuery.ReturnTop = top;
        ratesQuery.SortZbs = "D2";
        ratesQuery.SortDescending = true;
        ratesQuery.ReturnRecords = 9;
        std::int64_t flat = 0, none = 0;
        const std::vector<std::string> fast = run(false, flat);
        const std::vector<std::string> slow = run(true, none);
        ASSERT_EQ(fast.size(), slow.size());
        ASSERT_GE(fast.size(), rates.DataCells.size() * 9);
        for (std::size_t i = 0; i < fast.size(); ++i)
            EXPECT_EQ(fast[i], slow[i])
                << "record " << i / rates.DataCells.size() + 1 << ", column " << i % rates.DataCells.size();
        // Both paths were taken: the steps for most values, the text path for the unusual ones.
        EXPECT_EQ(none, 0);
        EXPECT_GT(flat, 0);
        // Fewer than five step-written values per record means some numeric fields of some records
        // went by the text path.
        EXPECT_LT(flat, static_cast<std::int64_t>(fast.size() / rates.DataCells.size() * 5));
    }
}

TEST_F(ListAnalysis, PercentIndicatorsMustDivide)
{
    // A product has no division to split, so building the list must throw this message.
    ZbCell(*list->DataCells[4], "E2*D2", akPcnt);
    try {
        Refresh();
        FAIL() << "no message";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "百分比指标:E2*D2不正确!");
    }
    std::string num, den;
    // The split uses the last '/' outside parentheses and drops a trailing "* 100": "(A/B) + 1 / C
    // * 100" gives "(A/B) + 1" over "C".
    EXPECT_TRUE(SplitPercentIndicator("(A/B) + 1 / C * 100", num, den));
    EXPECT_EQ(num, "(A/B) + 1");
    EXPECT_EQ(den, "C");
    // A slash inside a quoted string is not taken as the division.
    EXPECT_TRUE(SplitPercentIndicator("\"a/b\" / D", num, den));
    EXPECT_EQ(num, "\"a/b\"");
}

}  // namespace
}  // namespace qs::analysis
