// The rules of the variable-length grid over real report tables of the sample task: the parent-code
// subtotal records and the totals record kept in step with posts, code changes and deletes, the colours of
// rows, defaults of new rows, the checks of a post, the change log of an edited record and the paste of
// records.
#include "workbook/rules/GridRules.h"

#include "formula/Install.h"
#include "lib/RtlText.h"
#include "platform/base/App.h"
#include "platform/base/Error.h"
#include "platform/base/Seam.h"
#include "platform/xbase/Table.h"
#include "share/api/folder/TaskFolder.h"
#include "share/api/report/CalcSwitches.h"
#include "share/api/report/Cell.h"
#include "share/api/report/DataCell.h"
#include "share/api/report/Report.h"
#include "share/api/seams/AuditSeam.h"
#include "share/api/storage/RpDataset.h"
#include "share/api/storage/RpRecord.h"
#include "share/api/task/ChangeLog.h"
#include "share/api/task/RegisterInfo.h"
#include "share/api/task/Task.h"
#include "tests/support/TempDir.h"
#include "tests/support/api/PlanarTaskFixture.h"
#include "tests/support/api/SampleTaskFixture.h"
#include "workbook/rules/Texts.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace qs::workbook {
namespace {

// Fixture for the grid rules. Each test gets a fresh temporary folder holding the sample task and
// the planar code report, and the rules are bound to that report. The member order matters: rules
// is declared after task, so it is destroyed first.
class PlanarGrid : public ::testing::Test {
protected:
    void SetUp() override
    {
        formula::Install(app);
        // Sheet mode starts on here. Later tests check that table work switches it off and turns
        // it back to true afterwards.
        api::CalcSwitches().SheetModeFlag = true;  // as the program runs
        folder = dir.Str() + "sample/";
        sample = sample::MakeSampleTask(folder);
        test::AddPlanarCodeReport(folder);
        OpenTask();
    }
    void OpenTask()
    {
        // The rules are dropped first because they were built on a report of the task that is
        // about to be replaced.
        rules.reset();
        task = std::make_unique<api::TTask>();
        task->LoadFromFolder(folder, true);
        task->OpenReportTables(task->Reports);
        // A fatal assertion in a void helper only leaves the helper, not the test. The rest of the
        // test still runs after such a failure, but it is already marked failed.
        ASSERT_TRUE(test::PutSampleTaskOn(*task, sample, 1, 1));
        Bind(test::kPlanarCodeReport);
    }
    void Bind(const char* report)
    {
        // Switching the bound report re-prepares the dataset. The tests need at least two columns
        // because column 0 is read as the code and column 1 as the quantity.
        rules = std::make_unique<TPlanarGridRules>(*task->FindReport(report));
        ASSERT_NE(rules->PrepareDataset(), nullptr);
        ASSERT_GT(rules->ColCount(), 1);
    }
    api::TRpDataset& Table() { return *rules->Table(); }
    // Builds a row with one text for every table field. The given texts go, in grid column order,
    // to the fields behind those columns. Fields not named keep their constructed value.
    TRowTexts Row(const std::vector<std::string>& columns)
    {
        TRowTexts row(static_cast<std::size_t>(Table().Table()->NumFields()));
        for (std::size_t col = 0; col < columns.size(); ++col)
            rules->SetRowField(row, rules->ColumnData(static_cast<int>(col))->GetDbFieldName(), columns[col]);
        return row;
    }
    std::string CodeField() { return rules->ColumnData(0)->GetDbFieldName(); }
    // The record of an ordinary row with that code, -1 when none.
    int RecordOf(const std::string& code)
    {
        // Only ordinary rows are searched, so a subtotal record with the same code is never
        // returned. The first match wins, compared after trimming.
        for (int recNo : rules->RangeRecords(false)) {
            api::DbfGoRecord(*Table().Table(), recNo);
            if (lib::Trim(api::RecGetField(*Table().Table(), CodeField())) == code) return recNo;
        }
        return -1;
    }
    int Post(const std::vector<std::string>& columns, int recNo = -1)
    {
        // A record number of -1 posts a new row. A stored record number rewrites that record.
        return rules->PostRow(Row(columns), recNo, [] { return -1; });
    }
    // The subtotal records of the key as "code=quantity" in table order.
    std::string SubtotalRows()
    {
        std::string text;
        xbase::Table& t = *Table().Table();
        // The range here includes subtotal rows. An OPTION field beginning with '1' marks a
        // subtotal, and each one is rendered as code=quantity, for example "01=5 02=3".
        for (int recNo : rules->RangeRecords(true)) {
            api::DbfGoRecord(t, recNo);
            if (!lib::Trim(api::RecGetOption(t)).starts_with('1')) continue;
            text +=
                (text.empty() ? "" : " ") + lib::Trim(api::RecGetField(t, CodeField())) + "=" +
                lib::FloatToStrGeneral(GridNumber(api::RecGetField(t, rules->ColumnData(1)->GetDbFieldName())));
        }
        return text;
    }

    App app;
    test::TempDir dir;
    std::string folder;
    sample::TSampleTask sample;
    std::unique_ptr<api::TTask> task;
    std::unique_ptr<TPlanarGridRules> rules;
};

// One step on the grid's records: post a new row, change the code or quantity of the row of a code, or
// delete it.
struct TStep {
    // Code picks the existing row for change and remove. NewCode is read only by change, and
    // Quantity is unused by remove.
    enum { post, change, remove } Kind;
    std::string Code;
    std::string Quantity;
    std::string NewCode;
};

struct TSubtotalCase {
    const char* Name;
    std::vector<TStep> Steps;
    // Expected text of SubtotalRows. It is empty when no subtotal record should remain.
    const char* Subtotals;
};

TEST_F(PlanarGrid, ParentCodeRowsFollowPostsCodeChangesAndDeletes)
{
    // Traced: 0101=5 and 0102=3 share parent 01, giving 01=8. Recoding 0102 to 0201 takes its 3
    // from 01 to 02, leaving 01=5 02=3.
    const std::vector<TSubtotalCase> cases = {
        {"a child makes its parent's subtotal", {{TStep::post, "0101", "5", ""}}, "01=5"},
        {"siblings add up", {{TStep::post, "0101", "5", ""}, {TStep::post, "0102", "3", ""}}, "01=8"},
        {"a changed quantity moves the subtotal by the difference",
         {{TStep::post, "0101", "5", ""}, {TStep::change, "0101", "9", "0101"}},
         "01=9"},
        {"a changed code moves the values to the other parent",
         {{TStep::post, "0101", "5", ""},
          {TStep::post, "0102", "3", ""},
          {TStep::change, "0102", "3", "0201"}},
         "01=5 02=3"},
        {"deleting the only child deletes the subtotal at once",
         {{TStep::post, "0101", "5", ""}, {TStep::remove, "0101", "", ""}},
         ""},
        {"a parent code typed itself gets a subtotal row of its own", {{TStep::post, "02", "4", ""}}, "02=4"},
    };
    for (const TSubtotalCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Every case starts from the unit's empty list.
        rules->DeleteAllRecords();
        for (const TStep& step : c.Steps) {
            if (step.Kind == TStep::post) {
                Post({step.Code, step.Quantity});
            } else if (step.Kind == TStep::change) {
                // The row is found by its old code, then posted back to the same record with
                // NewCode. Record numbers start at 1, so a missing code (-1) fails here.
                const int recNo = RecordOf(step.Code);
                ASSERT_GT(recNo, 0);
                Post({step.NewCode, step.Quantity}, recNo);
            } else {
                const int recNo = RecordOf(step.Code);
                ASSERT_GT(recNo, 0);
                // DeleteRecords takes a list of record numbers; this deletes one.
                rules->DeleteRecords({recNo});
            }
        }
        EXPECT_EQ(SubtotalRows(), c.Subtotals);
    }
}

TEST_F(PlanarGrid, RebuildingTheParentRowsMendsThemAndTheTotalsRecordIsReadBack)
{
    Post({"0101", "5"});
    Post({"0102", "3"});
    Post({"0201", "2"});
    // A subtotal that went wrong behind the grid's back.
    xbase::Table& t = *Table().Table();
    // Every subtotal record gets the quantity 99 written straight into the table, bypassing the
    // rules. The record is locked around the write.
    for (int recNo : rules->RangeRecords(true)) {
        api::DbfGoRecord(t, recNo);
        if (lib::Trim(api::RecGetOption(t)).starts_with('1')) {
            Table().RecordLock();
            api::RecSetField(t, rules->ColumnData(1)->GetDbFieldName(), "99");
            Table().Unlock();
        }
    }
    // Reload rebuilds the subtotals from the children: 5+3 gives 01=8, and 2 gives 02=2. The total
    // is 5+3+2=10. If subtotals were counted as well it would be 20.
    rules->Reload();
    EXPECT_EQ(SubtotalRows(), "01=8 02=2");
    EXPECT_EQ(rules->Totals[1], 10);  // subtotal rows take no part
    EXPECT_EQ(lib::Trim(rules->GetTotalCell(1)->Text), "10");
    // Read back through a task opened anew.
    OpenTask();
    rules->LoadTotalsFromRecord();
    EXPECT_EQ(rules->Totals[1], 10);
    EXPECT_TRUE(api::CalcSwitches().SheetModeFlag);  // the walks put sheet mode back
}

TEST_F(PlanarGrid, ColumnTotalsAndTheSpecialCodeList)
{
    struct TCase {
        const char* TotalText;
        std::vector<std::string> Special;
        bool HasTotal;
        double Total;
    };
    // A total text of "-" turns a column's total off. Listing 0102 as special leaves it out of the
    // sum: 5+3=8 becomes 5.
    const std::vector<TCase> cases = {
        {"", {}, true, 8},
        {"-", {}, false, 0},
        {"", {"0102"}, true, 5},
    };
    Post({"0101", "5"});
    Post({"0102", "3"});
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.TotalText + std::string(" special ") + std::to_string(c.Special.size()));
        rules->Report().Specialcodelist = c.Special;
        rules->GetTotalCell(1)->Text = c.TotalText;
        EXPECT_EQ(rules->ColumnHasTotal(1), c.HasTotal);
        // The totals are recounted for each case because the special list and the total text
        // change between cases.
        rules->RecountTotals(false, true);
        EXPECT_EQ(rules->Totals[1], c.Total);
        // 0102 counts as special only in the case whose list names it.
        EXPECT_EQ(rules->IsSpecialRow(Row({"0102", "3"})), !c.Special.empty());
    }
    EXPECT_FALSE(rules->ColumnHasTotal(0));  // a code column is no number
}

TEST_F(PlanarGrid, DefaultsAndNormalisedNumbers)
{
    // Column 2 defaults to "7", while column 1 has no default.
    EXPECT_EQ(rules->ColumnDefault(2), "7");  // as calculation results are stored
    EXPECT_EQ(rules->ColumnDefault(1), "");
    // Numbers are rounded to the column's decimals: 3.456 becomes 3.46 in column 2 and 2.5 becomes
    // 3 in column 1. Codes and non-numbers come back unchanged.
    EXPECT_EQ(rules->NormalizeValue(2, "3.456"), "3.46");
    EXPECT_EQ(rules->NormalizeValue(1, "2.5"), "3");
    EXPECT_EQ(rules->NormalizeValue(0, "0101"), "0101");
    EXPECT_EQ(rules->NormalizeValue(2, "abc"), "abc");
}

TEST_F(PlanarGrid, RowColours)
{
    struct TCase {
        const char* Option;
        bool Striped;
        bool Marked;
        int Row;
        std::uint32_t Colour;
    };
    api::TMainCell* cell = rules->ColumnCell(1);
    // With a mark set on the cell, own is the colour an unmarked ordinary row shows in that
    // column.
    cell->Mark = 2;
    const std::uint32_t own = cell->GetColor();
    // Traced order: option "A" or "1" gives silver even when marked. Otherwise a mark gives red,
    // ahead of striping. Striping gives silver to row 1 and white to row 2. A plain row shows own.
    const std::vector<TCase> cases = {
        {"A", false, false, 0, kGridSilver}, {"1", false, true, 0, kGridSilver},
        {"", false, true, 0, kGridRed},      {"", false, false, 0, own},
        {"", true, false, 1, kGridSilver},   {"", true, false, 2, kGridWhite},
        {"0", true, true, 2, kGridRed},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.Option) + " row " + std::to_string(c.Row));
        TRowTexts row = Row({"0101", "1"});
        rules->SetRowField(row, "OPTION", c.Option);
        rules->Report().ColorRow = c.Striped ? 1 : 0;
        EXPECT_EQ(rules->CellColor(row, c.Row, 1, c.Marked), c.Colour);
    }
    // Levels 0 and 9 have their own colours. Level 10 gets the info background.
    EXPECT_EQ(GridLevelColor(0), 0xCCFFFFu);
    EXPECT_EQ(GridLevelColor(9), 0xCECF63u);
    EXPECT_EQ(GridLevelColor(10), kGridInfoBackground);
}

// The posted 0101 lets the uniqueness check see a clash. It also gives the record that may keep
// its own code.
TEST_F(PlanarGrid, PostChecksRefuseAndWriteNothing)
{
    Post({"0101", "5"});
    const int stored = RecordOf("0101");
    struct TCase {
        const char* Report;
        std::vector<std::string> Columns;
        bool Own;
        std::string Message;
    };
    // The code report refuses an empty code, and a code already stored unless the record is the
    // row's own. On P1 an empty key is refused with a message naming cell A2, while a non-empty
    // key, here "钢板", passes.
    const std::vector<TCase> cases = {
        {test::kPlanarCodeReport, {"", "1"}, false, kGridCodeEmpty},
        {test::kPlanarCodeReport, {"0101", "1"}, false, kGridCodeExists},
        {test::kPlanarCodeReport, {"0101", "8"}, true, ""},
        {"P1", {"", "1"}, false, std::string(kGridKeyCellPrefix) + "A2" + kGridKeyCellSuffix},
        {"P1", {"钢板", "1"}, false, ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Report + std::string(" ") + c.Columns[0]);
        Bind(c.Report);
        const TRowTexts row = Row(c.Columns);
        const int before = static_cast<int>(rules->RangeRecords(true).size());
        std::string message;
        try {
            // The emptiness check runs first. Its exception stops before uniqueness is tested, so
            // each case expects at most one message.
            rules->CheckKeyNotEmpty(row);
            rules->CheckKeyUnique(row, c.Own ? stored : -1);
        } catch (const Exception& e) {
            message = e.what();
        }
        EXPECT_EQ(message, c.Message);
        // A refused check must leave the record count as it was.
        EXPECT_EQ(static_cast<int>(rules->RangeRecords(true).size()), before);
    }
}

TEST_F(PlanarGrid, AnEditedStoredRowLogsEachChangedField)
{
    Post({"0101", "5", "7.00"});
    const int recNo = RecordOf("0101");
    // "5.0" is the stored 5: no change; the amount and the code change.
    Post({"0102", "5.0", "8.5"}, recNo);
    Post({"0201", "6"});  // a new row logs nothing
    api::TUpdatelogTable log;
    log.FileNameOverride = api::GetChangeLogFileName(task->Folder());
    log.Open();
    // Keyed by cell name, so a repeated cell would overwrite an entry. The size check therefore
    // also proves the two names differ.
    std::map<std::string, std::pair<std::string, std::string>> rows;
    log.GoTop();
    while (!log.Eof()) {
        rows[lib::Trim(log.GetFieldText("CELLNAME"))] = {lib::Trim(log.GetFieldText("OLDVALUE")),
                                                         lib::Trim(log.GetFieldText("VALUE"))};
        // Both entries carry 0101, the code the record had before the edit.
        EXPECT_EQ(lib::Trim(log.GetFieldText("CODE")), "0101");
        EXPECT_EQ(lib::Trim(log.GetFieldText("RPF")), test::kPlanarCodeReport);
        log.Next();
    }
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows["PX->A2"], std::make_pair(std::string("0101"), std::string("0102")));
    EXPECT_EQ(rows["PX->C2"].second, "8.5");
}

TEST_F(PlanarGrid, PastedRecordsSkipCopiedSubtotalsAndJoinTheTotals)
{
    const int appended =
        rules->PasteRecords("0101\t4\t1.00\t1\r\n0102\t6\t2.00\t0\r\n\r\nxx\t\r\n0201\t2\r\n");
    EXPECT_EQ(appended, 2);  // the copied subtotal and the line of nothing valid are left out
    EXPECT_EQ(RecordOf("0101"), -1);
    EXPECT_GT(RecordOf("0102"), 0);
    // Only 0102 (6) and 0201 (2) arrive, so 01=6, 02=2 and the total is 6+2=8.
    EXPECT_EQ(SubtotalRows(), "01=6 02=2");
    EXPECT_EQ(rules->Totals[1], 8);
}

// An audit that reads the quantity of the record the table stands on: above 10 fails hard (level 1),
// above 5 only as a plausibility check (level 0). It notes the sheet mode it ran in.
class QuantityAudit : public api::TAbsentAuditSeam {
public:
    api::TReportAudit AuditReportItems(api::TTask&, api::TReport& report, int) override
    {
        // Records the sheet mode at each call, so the test can check afterwards that every audit
        // ran with it off.
        sheetModes.push_back(api::CalcSwitches().SheetModeFlag);
        const double quantity = GridNumber(
            api::RecGetField(*report.MainTable->Table(), report.FindDataCell("B2")->GetDbFieldName()));
        api::TReportAudit audit;
        // An empty FailedCodes is a passing record.
        if (quantity > 10)
            audit.FailedCodes = "1";
        else if (quantity > 5)
            audit.FailedCodes = "0";
        return audit;
    }
    std::vector<bool> sheetModes;
};

TEST_F(PlanarGrid, RowAuditsTagEveryRecordThroughTheAuditOnTheTable)
{
    auto owned = std::make_unique<QuantityAudit>();
    QuantityAudit& audit = *owned;
    InstallSeam<api::IAuditSeam>(app, std::move(owned));
    // Posting tags the record as it is written.
    Post({"0101", "3"});
    Post({"0102", "7"});
    Post({"0201", "12"});
    const std::map<std::string, std::string> posted = {{"0101", "1"}, {"0102", "2"}, {"0201", "0"}};
    xbase::Table& t = *Table().Table();
    for (const auto& [code, tag] : posted) {
        api::DbfGoRecord(t, RecordOf(code));
        EXPECT_EQ(lib::Trim(api::RecGetField(t, "SHTAG")), tag) << code;
    }
    // An audit of all rows: after the quantities changed behind the grid's back.
    for (const auto& [code, quantity] : std::map<std::string, std::string>{{"0101", "20"}, {"0201", "1"}}) {
        api::DbfGoRecord(t, RecordOf(code));
        Table().RecordLock();
        api::RecSetField(t, rules->ColumnData(1)->GetDbFieldName(), quantity);
        Table().Unlock();
    }
    std::vector<TGridAuditRow> failed;
    std::vector<std::string> codes;
    // In table order: the subtotal of 01 (10, a warning) first.
    EXPECT_EQ(rules->AuditRows(1, &failed, codes), "0,1");
    // Re-audited tags: 0101 (20) fails with "0", 0102 (7) still warns with "2", and 0201 (1) now
    // passes with "1".
    const std::map<std::string, std::string> audited = {{"0101", "0"}, {"0102", "2"}, {"0201", "1"}};
    for (const auto& [code, tag] : audited) {
        api::DbfGoRecord(t, RecordOf(code));
        EXPECT_EQ(lib::Trim(api::RecGetField(t, "SHTAG")), tag) << code;
    }
    // The subtotal rows are records of the range too: 01 (10) and 02 (12) fail besides 0101 and 0102.
    ASSERT_EQ(failed.size(), 4u);
    // Called again with the same failed list. It must report the same codes.
    EXPECT_EQ(rules->AuditRows(2, &failed, codes), "0,1");  // mode 2 audits nothing more
    for (bool sheetMode : audit.sheetModes) EXPECT_FALSE(sheetMode);
    EXPECT_TRUE(api::CalcSwitches().SheetModeFlag);
}

TEST_F(PlanarGrid, ACodeLevelOptionFiltersTheRowsAndMakesTheGridReadOnly)
{
    Post({"0101", "5"});
    Post({"0201", "2"});
    EXPECT_FALSE(rules->IsReadOnly());
    // The dataset must be prepared again for a changed display mode to take effect.
    rules->Report().CodeDispOption.Mode = 2;  // leaf codes only
    ASSERT_NE(rules->PrepareDataset(), nullptr);
    EXPECT_TRUE(rules->IsReadOnly());
    // Mode 2 shows only 0101 and 0201. Mode 0 also shows the subtotal rows 01 and 02, giving 4.
    EXPECT_EQ(rules->RangeRecords(true).size(), 2u);  // the subtotal rows of 01 and 02 are not shown
    rules->Report().CodeDispOption.Mode = 0;
    ASSERT_NE(rules->PrepareDataset(), nullptr);
    EXPECT_EQ(rules->RangeRecords(true).size(), 4u);
}

// A task with tax-authority datasets: an "SD" task registered as "000000" whose information report names
// the attribute cell (the sample's contact-phone cell stands in for it).
TEST_F(PlanarGrid, APostCopiesTheUnitsRowsIntoItsTaxAuthorityDataset)
{
    task->TaskTag = "SD01";
    task->RegInfo->UserId = "000000";
    api::TReport& xxb = *task->GetXxbReport();
    task->TaxAuthorityCell = xxb.FindDataCellByName("B2");
    ASSERT_TRUE(task->HasTaxAuthorityDatasets());
    api::TReport& report = *task->FindReport(test::kPlanarCodeReport);
    api::OpenTaxDatasetTables(*task, report, false);
    const std::string key = report.GetCurrentKey();
    // Counts a table's records for the report's current key by seeking the first and then each
    // following one.
    const auto keyRecords = [&key](api::TRpDataset* table) {
        int n = 0;
        for (bool found = api::SeekKey(*table->Table(), key); found;
             found = api::SeekNextKey(*table->Table(), key))
            ++n;
        return n;
    };
    struct Case {
        const char* mask;
        std::vector<std::string> row;
        api::TRpDataset* target;  // nullptr: none
    };
    // As the cases trace: the first place selects foreign, the second national and the third
    // local. A shorter mask such as "1" counts as "001", and "000" selects no table.
    const Case cases[] = {
        {"010", {"0101", "5"}, report.NationalTaxTable.get()},
        {"1", {"0102", "2"}, report.LocalTaxTable.get()},      // read as "001"
        {"110", {"0201", "4"}, report.ForeignTaxTable.get()},  // the first place wins
        {"000", {"02", "1"}, nullptr},
    };
    for (const Case& c : cases) {
        task->TaxAuthorityCell->SetValue(c.mask);  // what the information sheet shows
        std::map<api::TRpDataset*, int> before;
        for (api::TRpDataset* t :
             {report.NationalTaxTable.get(), report.LocalTaxTable.get(), report.ForeignTaxTable.get()})
            before[t] = keyRecords(t);
        Post(c.row);
        const int inMain = static_cast<int>(rules->RangeRecords(true).size());
        // A post copies all of the unit's rows, subtotals included, into the selected table, so
        // its count equals the main range. Every other table keeps its count.
        for (const auto& [table, count] : before)
            EXPECT_EQ(keyRecords(table), table == c.target ? inMain : count) << c.mask;
    }
}

TEST_F(PlanarGrid, TableWorkPutsSheetModeBackAlsoWhenItRaises)
{
    // Sheet mode is off while the work runs. The test expects it back on after the exception has
    // passed through WithTableMode.
    EXPECT_THROW(WithTableMode(rules->Table(),
                               [] {
                                   EXPECT_FALSE(api::CalcSwitches().SheetModeFlag);
                                   throw Exception("stop");
                               }),
                 Exception);
    EXPECT_TRUE(api::CalcSwitches().SheetModeFlag);
}

}  // namespace
}  // namespace qs::workbook
