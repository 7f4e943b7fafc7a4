// Grouped lists over the showcase task's product rows of January: groups by the product code table at one
// and two levels, by numeric ranges and by the values of an expression, compared with SQLite grouping a
// copy of the same rows; the order of the rows, their "@" levels and keys, "其他", subtotal-only lists.
#include "analysis/GroupedList.h"

#include <sqlite3.h>

#include <map>

#include "analysis/GroupDefCell.h"
#include "analysis/Objects.h"
#include "lib/RtlText.h"
#include "platform/base/Error.h"
#include "platform/base/Seam.h"
#include "platform/xbase/Table.h"
#include "scripts/sampletask/SampleBuild.h"
#include "share/api/seams/AnalysisSeam.h"
#include "share/api/storage/RpDataset.h"
#include "share/api/storage/RpRecord.h"
#include "share/api/storage/TablePosition.h"
#include "tests/analysis/Showcase.h"

#include <gtest/gtest.h>

namespace qs::analysis {
namespace {

struct ListRow {
    std::string group;  // the group cell
    double made = 0;
    std::string twice;  // the list's own formula: twice the output
    std::string option, codetag, rowIndex, addtion;
    int color = -1;
    bool deleted = false;
};

class GroupedList : public test::Showcase {
protected:
    GroupedList()
    {
        cp = task.FindReport("CP");
        cp->OpenDataTable();
        // A product of enterprise 1 whose code the code table lacks.
        xbase::Table& rows = *cp->MainTable->Table();
        api::DbfGoRecord(rows, api::AppendKeyRecord(&rows, "202401--", test::Enterprise(1), "0", "", ""));
        api::RecSetField(rows, cp->DataCells[0]->GetDbFieldName(), "9999");
        api::RecSetField(rows, cp->DataCells[3]->GetDbFieldName(), "7");
        EXPECT_EQ(rows.Flush(), 0);
        sqlite3_open(":memory:", &db);
        sqlite3_exec(db, "CREATE TABLE cp(code TEXT, made REAL)", nullptr, nullptr, nullptr);
        api::TTablePosition keep(rows);
        for (int rc = rows.Top(); rc == 0 && !rows.Eof(); rc = rows.Skip(1)) {
            if (rows.Deleted() || api::RecGetBbq(rows) != "202401--" || api::RecGetBtype(rows) != "0")
                continue;
            const std::string sql = "INSERT INTO cp VALUES('" +
                                    lib::Trim(cp->DataCells[0]->GetFieldText(rows)) + "'," +
                                    lib::Trim(cp->DataCells[3]->GetFieldText(rows)) + ")";
            sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
        }
        MakeList();
    }
    ~GroupedList() override { sqlite3_close(db); }

    // "单位" (the group cell), "产量" (summed), "行次", "两倍" (a formula of the row).
    void MakeList()
    {
        auto owned = sample::NewReport(task, "GL", api::rkQueryList, 2, 4);
        list = owned.get();
        const char* heads[] = {"单位", "产量", "行次", "两倍"};
        for (int c = 0; c < 4; ++c) sample::Text(*list, 0, c, heads[c]);
        auto group = std::make_unique<TGroupDefCell>();
        def = group.get();
        def->CodeGroup = "CPDM";
        def->SelectExp.Zz = "A2";
        sample::Data(*list, 1, 0, api::dtC, 60).Indicator = std::move(group);
        api::TDataCell& made = sample::Data(*list, 1, 1, api::dtN, 14, 0);
        auto zb = std::make_unique<api::TZb>();
        zb->Expression = "D2";
        made.Indicator = std::move(zb);
        made.isAutoSum = 1;
        sample::Data(*list, 1, 2, api::dtI, 6);
        api::TDataCell& twice = sample::Data(*list, 1, 3, api::dtN, 14, 0);
        query = &AddProductList(std::move(owned));
        SetFormula(*list, twice, "D2", "B2*2");
    }
    // The list's rows in index order.
    std::vector<ListRow> Refresh()
    {
        RecalcList(*list);
        xbase::Table& t = *list->MainTable->Table();
        api::TTablePosition keep(t, api::kMainIndexTag);
        std::vector<ListRow> out;
        for (int rc = t.Top(); rc == 0 && !t.Eof(); rc = t.Skip(1)) {
            ListRow row;
            row.group = lib::Trim(list->DataCells[0]->GetFieldText(t));
            const std::string made = lib::Trim(list->DataCells[1]->GetFieldText(t));
            row.made = made.empty() ? 0 : std::stod(made);
            row.rowIndex = lib::Trim(list->DataCells[2]->GetFieldText(t));
            row.twice = lib::Trim(list->DataCells[3]->GetFieldText(t));
            row.addtion = lib::Trim(api::RecGetField(t, "ADDTION"));
            if (t.FieldByName("COLORINDEX"))
                row.color = std::stoi("0" + lib::Trim(api::RecGetField(t, "COLORINDEX")));
            row.option = lib::Trim(api::RecGetOption(t));
            row.codetag = lib::Trim(api::RecGetField(t, "CODETAG"));
            row.deleted = t.Deleted();
            out.push_back(row);
        }
        return out;
    }
    // Group title → total of the group rows; the number of detail rows.
    static std::map<std::string, double> GroupTotals(const std::vector<ListRow>& rows, int* details = nullptr)
    {
        std::map<std::string, double> totals;
        int n = 0;
        for (const ListRow& r : rows) {
            if (r.deleted) continue;
            if (r.option == "1")
                totals[r.group] = r.made;
            else
                ++n;
        }
        if (details) *details = n;
        return totals;
    }
    // The total of a group row; a failure naming the rows there are when there is none.
    static double At(const std::map<std::string, double>& totals, const std::string& group)
    {
        if (const auto it = totals.find(group); it != totals.end()) return it->second;
        std::string listed;
        for (const auto& [title, total] : totals) listed += " [" + title + "]";
        ADD_FAILURE() << "no group row " << group << ";" << listed;
        return -1;
    }
    double Sql(const std::string& sql)
    {
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr);
        double value = 0;
        if (sqlite3_step(stmt) == SQLITE_ROW) value = sqlite3_column_double(stmt, 0);
        sqlite3_finalize(stmt);
        return value;
    }

    api::TReport* cp = nullptr;
    api::TReport* list = nullptr;
    TListQuery* query = nullptr;
    TGroupDefCell* def = nullptr;
    sqlite3* db = nullptr;
};

TEST_F(GroupedList, CodeGroupsAtTheTopLevel)
{
    const std::vector<ListRow> rows = Refresh();
    ASSERT_FALSE(rows.empty());
    // The grand total comes first, then each group row before its records.
    EXPECT_EQ(rows[0].group, "合计");
    EXPECT_DOUBLE_EQ(rows[0].made, Sql("SELECT SUM(made) FROM cp"));
    int details = 0;
    const std::map<std::string, double> totals = GroupTotals(rows, &details);
    EXPECT_EQ(details, static_cast<int>(Sql("SELECT COUNT(*) FROM cp")));
    const std::map<std::string, double> expected{
        {"合计", Sql("SELECT SUM(made) FROM cp")},
        {"@钢材小计", Sql("SELECT SUM(made) FROM cp WHERE code LIKE '01%'")},
        {"@水泥小计", Sql("SELECT SUM(made) FROM cp WHERE code LIKE '02%'")},
        {"@化工产品小计", Sql("SELECT SUM(made) FROM cp WHERE code LIKE '03%'")},
        {"@电子产品小计", Sql("SELECT SUM(made) FROM cp WHERE code LIKE '04%'")},
        {"@纺织品小计", Sql("SELECT SUM(made) FROM cp WHERE code LIKE '05%'")},
        {"@9999小计", 7}};  // a code the table lacks makes a group of its own
    EXPECT_EQ(totals, expected);
    std::string group;
    for (const ListRow& r : rows) {
        if (r.option == "1") {
            group = r.codetag;
            continue;
        }
        EXPECT_EQ(r.codetag, group) << r.group;  // under its own group row
        EXPECT_TRUE(r.group.starts_with("@@")) << r.group;
        EXPECT_FALSE(r.group.starts_with("@@@")) << r.group;
    }
    // Row numbers start again in every group.
    EXPECT_EQ(rows[1].option, "1");
    EXPECT_EQ(rows[2].rowIndex, "1");
}

TEST_F(GroupedList, TwoLevelsNumericRangesAndOtherValues)
{
    def->Selectfileds = 2;
    std::vector<ListRow> rows = Refresh();
    std::map<std::string, double> totals = GroupTotals(rows);
    EXPECT_EQ(totals["@钢材小计"], Sql("SELECT SUM(made) FROM cp WHERE code LIKE '01%'"));
    EXPECT_EQ(totals["@@螺纹钢小计"], Sql("SELECT SUM(made) FROM cp WHERE code='0101'"));
    EXPECT_EQ(totals.count("@@线材小计"), Sql("SELECT COUNT(*) FROM cp WHERE code='0102'") > 0 ? 1u : 0u);
    bool deep = false;
    for (const ListRow& r : rows) deep = deep || (r.option == "2" && r.group.starts_with("@@@"));
    EXPECT_TRUE(deep);

    // Ranges: a value on a closed bound belongs to its range, one on an open bound to the next; values in
    // no range go to "其他", which shows only then.
    def->Grouptype = gtNumFields;
    def->SelectExp.Zz = "D2";
    def->Fields = "(-~,4050](4050,5000)";
    def->FieldsDisp = "(小)(中)";
    rows = Refresh();
    totals = GroupTotals(rows);
    const std::map<std::string, double> expected{
        {"合计", Sql("SELECT SUM(made) FROM cp")},
        {"@小", Sql("SELECT SUM(made) FROM cp WHERE made<=4050")},
        {"@中", Sql("SELECT SUM(made) FROM cp WHERE made>4050 AND made<5000")},
        {"@其他", Sql("SELECT SUM(made) FROM cp WHERE made>=5000")}};
    EXPECT_EQ(totals, expected);
    ASSERT_GT(Sql("SELECT COUNT(*) FROM cp WHERE made=4050"), 0);
    def->Fields = "(-~,~)";
    def->FieldsDisp = "(全部)";
    EXPECT_EQ(GroupTotals(Refresh()).count("@其他"), 0u);
    def->FieldsDisp = "(a)(b)";
    try {
        Refresh();
        FAIL() << "no message";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "分段定义的段数不相符合!");
    }
}

TEST_F(GroupedList, ValuesOfAnExpressionAndSubtotalsOnly)
{
    def->Grouptype = gtNormal;
    def->SelectExp.Zz = "LEFT(A2,1)";
    query->OnlyxjRow = true;
    int details = -1;
    const std::map<std::string, double> totals = GroupTotals(Refresh(), &details);
    EXPECT_EQ(details, 0);  // the records only made the totals
    EXPECT_EQ(totals.at("合计"), Sql("SELECT SUM(made) FROM cp"));
    EXPECT_EQ(totals.at("@0"), Sql("SELECT SUM(made) FROM cp WHERE code LIKE '0%'"));
    EXPECT_EQ(totals.at("@9"), 7);

    query->SortDescending = false;
    def->SelectExp.Zz = "A2+";
    EXPECT_THROW(Refresh(), Exception);
}

TEST_F(GroupedList, RowFormulasOnDetailAndGroupRows)
{
    for (const bool subtotalsOnly : {false, true}) {
        SCOPED_TRACE(subtotalsOnly);
        query->OnlyxjRow = subtotalsOnly;
        int listed = 0;
        for (const ListRow& r : Refresh()) {
            if (r.deleted) continue;
            ASSERT_FALSE(r.twice.empty()) << r.group;
            EXPECT_EQ(std::stod(r.twice), 2 * r.made) << r.group;
            ++listed;
        }
        EXPECT_GT(listed, 0);
    }
}

// Main groups by the product code table, sub-groups by ranges of the output, and the other way round.
TEST_F(GroupedList, SubGroupsUnderEveryMainGroupAndTheGrandTotal)
{
    auto sub = std::make_unique<TGroupDefCell>();
    sub->Grouptype = gtNumFields;
    sub->SelectExp.Zz = "D2";
    sub->Fields = "(-~,4050](4050,~)";
    sub->FieldsDisp = "(小)(大)";
    def->Next = std::move(sub);
    query->IgnoreGroupNullRow = true;
    std::vector<ListRow> rows = Refresh();
    std::map<std::string, double> totals = GroupTotals(rows);
    const std::string small = " AND made<=4050", large = " AND made>4050";
    EXPECT_EQ(At(totals, "合计"), Sql("SELECT SUM(made) FROM cp"));
    // The grand total's sub-groups total over all main groups.
    EXPECT_EQ(At(totals, "@小"), Sql("SELECT SUM(made) FROM cp WHERE 1" + small));
    EXPECT_EQ(At(totals, "@大"), Sql("SELECT SUM(made) FROM cp WHERE 1" + large));
    EXPECT_EQ(At(totals, "@钢材小计"), Sql("SELECT SUM(made) FROM cp WHERE code LIKE '01%'"));
    // Titles repeat under every main group: the rows in order show which group each belongs to.
    std::string mainGroup;
    std::map<std::string, double> under;
    int details = 0;
    for (const ListRow& r : rows) {
        if (r.option == "1" && !r.group.starts_with("@@")) mainGroup = r.group;
        if (r.option == "1" && r.group.starts_with("@@") && !r.group.starts_with("@@@"))
            under[mainGroup + r.group] = r.made;
        if (r.option == "2") {
            ++details;
            EXPECT_TRUE(r.group.starts_with("@@@")) << r.group;  // two levels deep
            EXPECT_FALSE(r.group.starts_with("@@@@")) << r.group;
            EXPECT_EQ(r.addtion.size(), 18u);
        }
        // Sub-group rows 2, but 0 under the grand total, which is 0 itself; main groups 1.
        if (r.option != "1") continue;
        const bool grand = r.group == "合计" || r.group == "@小" || r.group == "@大";
        EXPECT_EQ(r.color, r.group.starts_with("@@") ? 2 : (grand ? 0 : 1)) << r.group;
    }
    EXPECT_EQ(details, static_cast<int>(Sql("SELECT COUNT(*) FROM cp")));
    // A sub-group row under every main group that has records in that range, and only then.
    const std::pair<std::string, std::string> mains[] = {
        {"@钢材小计", "01"}, {"@水泥小计", "02"}, {"@化工产品小计", "03"}, {"@电子产品小计", "04"}};
    const std::pair<std::string, std::string> ranges[] = {{"@@小", small}, {"@@大", large}};
    for (const auto& [title, prefix] : mains)
        for (const auto& [range, condition] : ranges) {
            const std::string where = " FROM cp WHERE code LIKE '" + prefix + "%'" + condition;
            if (Sql("SELECT COUNT(*)" + where) == 0)
                EXPECT_EQ(under.count(title + range), 0u) << title + range;
            else
                EXPECT_EQ(At(under, title + range), Sql("SELECT SUM(made)" + where)) << title + range;
        }
    EXPECT_GT(under.size(), 4u);
    // Every detail row lies under the sub-group row of its own range.
    std::string range;
    for (const ListRow& r : rows) {
        if (r.option == "1") range = r.group;
        if (r.option != "2") continue;
        EXPECT_EQ(range, r.made <= 4050 ? "@@小" : "@@大") << r.group << " " << r.made;
    }

    // Ranges first, product groups below: the grand total's sub-groups are titled "合计".
    auto codes = std::make_unique<TGroupDefCell>();
    codes->CodeGroup = "CPDM";
    codes->SelectExp.Zz = "A2";
    def->Grouptype = gtNumFields;
    def->SelectExp.Zz = "D2";
    def->Fields = "(-~,4050](4050,~)";
    def->FieldsDisp = "(小)(大)";
    def->Next = std::move(codes);
    rows = Refresh();
    totals = GroupTotals(rows);
    EXPECT_EQ(At(totals, "@钢材合计"), Sql("SELECT SUM(made) FROM cp WHERE code LIKE '01%'"));
    EXPECT_EQ(At(totals, "@9999合计"), 7);
    EXPECT_EQ(At(totals, "@小"), Sql("SELECT SUM(made) FROM cp WHERE 1" + small));
    EXPECT_EQ(totals.count("@@钢材合计"), 0u);
    EXPECT_EQ(totals.count("@@钢材小计"), 1u);
    ASSERT_GE(rows.size(), 2u);
    EXPECT_EQ(rows[0].group, "合计");
    EXPECT_TRUE(rows[1].group.ends_with("合计")) << rows[1].group;
}

}  // namespace
}  // namespace qs::analysis
