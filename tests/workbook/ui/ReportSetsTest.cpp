// The task book's operations on report sets over the sample task: the save with its skip states, its
// question and its checks, the calculation of many sets, the questions before deleting sets, the audits
// of a sheet and of many units with the switches they set and restore; and a sheet's copy, paste and
// clear. Questions are answered by the scripted port; the audit and formula subsystems are fakes that
// record what they were asked.
#include "workbook/ui/RpSheet.h"
#include "workbook/ui/TaskBook.h"

#include "lib/IntList.h"
#include "lib/NumberText.h"
#include "lib/RtlText.h"
#include "lib/uProgress.h"
#include "platform/base/App.h"
#include "platform/base/Error.h"
#include "platform/base/Seam.h"
#include "platform/xbase/Table.h"
#include "scripts/sampletask/SampleTask.h"
#include "share/api/report/CalcSwitches.h"
#include "share/api/report/Cell.h"
#include "share/api/report/DataCell.h"
#include "share/api/report/Undo.h"
#include "share/api/seams/AuditSeam.h"
#include "share/api/seams/FormulaSeam.h"
#include "share/api/seams/SummarySeam.h"
#include "share/api/storage/RpDataset.h"
#include "share/api/storage/RpRecord.h"
#include "share/api/task/RegisterInfo.h"
#include "share/api/task/Task.h"
#include "share/api/task/TaskOption.h"
#include "share/api/task/UnitRecords.h"
#include "tests/support/QtAppTest.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/TempDir.h"
#include "tests/workbook/ui/BookFixture.h"
#include "winkit/ui/Clipboard.h"
#include "workbook/engine/Messenger.h"
#include "workbook/rules/Texts.h"
#include "workbook/ui/BookEvents.h"
#include "workbook/ui/Install.h"

#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QTest>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace qs::workbook {
namespace {

// The unit an audit or a calculation works on: the task's in sheet mode, else the information table's
// current record.
std::string UnitOf(api::TTask& task)
{
    xbase::Table* table = task.XxbTable();
    // In sheet mode, or when there is no information table or it is past its last record, the
    // task's current unit is used; otherwise the unit of the table's current record, the one a
    // batch run is on.
    if (api::CalcSwitches().SheetModeFlag || !table || table->Eof()) return task.CurrentUserid;
    return api::RecGetUserid(*table);
}

// Audits that fail as the test says (by report, or by report and unit), recorded with the switches.
class FakeAudit : public api::TAbsentAuditSeam {
public:
    // Both audit entry points go through Audit, so item audits and planar-row audits are recorded
    // and failed alike.
    api::TReportAudit AuditReportItems(api::TTask& task, api::TReport& report, int) override
    {
        return Audit(task, report);
    }
    api::TReportAudit AuditPlanarRows(api::TTask& task, api::TReport& report, bool) override
    {
        return Audit(task, report);
    }
    bool IsAuditWindowShown(api::TTask&) override { return windowShown; }
    void ShowAuditResults(api::TTask&, api::TReport& report, const api::TReportAudit&, bool batch) override
    {
        // "+batch" marks results shown from a batch audit.
        shown.push_back(report.Name + (batch ? "+batch" : ""));
    }
    void ShowAuditMessages(api::TTask&, const std::string& title, const std::vector<std::string>& lines) override
    {
        viewerTitle = title;
        viewerLines = lines;
    }
    api::TReportAudit Audit(api::TTask& task, api::TReport& report)
    {
        const std::string unit = UnitOf(task);
        const auto& s = api::CalcSwitches();
        // The record reads e.g. "B2@<unit> batch first": " batch" when NotInBatch is off, " first"
        // when ListAllFailures is off, " sheet" in sheet mode.
        audited.push_back(report.Name + "@" + unit + (s.NotInBatch ? "" : " batch") +
                          (s.ListAllFailures ? "" : " first") + (s.SheetModeFlag ? " sheet" : ""));
        // Thrown after recording, so a test can check that a run broken part way restores its
        // switches.
        if (unit == failWith) throw Exception("audit broke");
        api::TReportAudit audit;
        // A code for this report and unit wins over one for the report alone; with neither the
        // audit is empty.
        auto found = codes.find(report.Name + "@" + unit);
        if (found == codes.end()) found = codes.find(report.Name);
        if (found == codes.end()) return audit;
        audit.FailedCodes = found->second;
        // The single failed item gives the viewer the lines the batch-audit test expects, such as
        // the left side, right side and difference.
        audit.Items.push_back({"收入应大于成本", 1, true, "B1=100", "B2=200", "左右差额：-100", "", 1});
        return audit;
    }

    std::map<std::string, std::string> codes;
    std::vector<std::string> audited, shown, viewerLines;
    std::string viewerTitle, failWith;
    bool windowShown = false;
};

// Calculation runs recorded with the unit and the switches they ran under.
// Records each summary run as unit, then 1/0 for recursive and upward; appends units when told.
class FakeSummary : public api::TAbsentSummarySeam {
public:
    bool SumUnit(api::TTask&, const std::string& userid, bool recursive, bool upward) override
    {
        // A recursive, non-upward run for unit U is recorded as "U:10".
        runs.push_back(userid + ":" + (recursive ? "1" : "0") + (upward ? "1" : "0"));
        // The returned flag is what the book sees as units added by the summary.
        return addsUnits;
    }
    std::vector<std::string> runs;
    bool addsUnits = false;
};

class FakeFormulas : public api::TAbsentFormulaSeam {
public:
    void CalcFormulaCells(api::TReport& report, bool) override
    {
        Note("calc " + report.Name, report);
        // Every string starts with an empty string, so the emptiness check keeps an unset abortAt
        // from aborting the first calculation. The abort ends CalculateAllSets with EAbort.
        if (runs.back().starts_with(abortAt) && !abortAt.empty()) Abort();
    }
    void CalcSequenceCells(api::TReport& report, bool onlyCross, bool) override
    {
        Note((onlyCross ? "cross " : "seq ") + report.Name, report);
    }
    void CalcRelatedReports(api::TReport& report) override { runs.push_back("related " + report.Name); }
    // Every request for referenced reports is answered with B2.
    std::vector<std::string> CollectReferencedReports(api::TTask&) override { return {"B2"}; }
    void Note(const std::string& what, api::TReport& report)
    {
        const auto& s = api::CalcSwitches();
        // The unit is taken from the report's task, so each run shows which unit the book had
        // moved to.
        runs.push_back(what + "@" + report.Task->CurrentUserid + (s.SheetModeFlag ? " sheet" : "") +
                       (s.BatchModeFlag ? " batch" : ""));
    }
    std::vector<std::string> runs;
    std::string abortAt;
};

class ReportSets : public test::QtAppTestOf<> {
public:  // the cases of the tables set the state through the fixture
    void SetUp() override
    {
        // The fakes are installed into the app before ui::Install and before the book is made; the
        // app owns them and the raw pointers are kept only to inspect what they recorded.
        ui = &test::InstallScriptedUi();
        auto audit = std::make_unique<FakeAudit>();
        audits = audit.get();
        InstallSeam<api::IAuditSeam>(app, std::move(audit));
        auto summary = std::make_unique<FakeSummary>();
        summaries = summary.get();
        InstallSeam<api::ISummarySeam>(app, std::move(summary));
        auto formulas = std::make_unique<FakeFormulas>();
        calcs = formulas.get();
        InstallSeam<api::IFormulaSeam>(app, std::move(formulas));
        workbook::ui::Install(app);
        sample = sample::MakeSampleTask(dir.Str() + "sample");
        task = std::make_unique<api::TTask>();
        // The task is loaded from the folder MakeSampleTask just wrote.
        task->LoadFromFolder(dir.Str() + "sample", true);
        SetUnit(1);
        book = test::MakeTestBook(*task, false);
        // Only changes to unmodified are counted, so `saves` counts completed saves.
        Messenger().OnModifiedChanged = [this](void*, bool modified) { saves += modified ? 0 : 1; };
    }
    void TearDown() override
    {
        // Messenger and BookEvents are global and hold lambdas that capture this fixture, so they
        // are reset before it goes away.
        Messenger() = TMessenger{};
        BookEvents() = TBookEvents{};
        // The book is made over *task, so it is destroyed before the task.
        book.reset();
        task.reset();
    }
    void SetUnit(int index)
    {
        const sample::TSampleUnit& unit = sample.Units[static_cast<std::size_t>(index)];
        // Every unit is set in the same period, index 1 of the sample's periods.
        task->CurrentBbq = sample.Periods[1];
        task->CurrentUserid = unit.UserId;
        task->CurrentUpid = unit.Upid;
        task->CurrentBtype = unit.Btype;
    }
    TRpSheet& Show(const std::string& name) { return test::ShowBookSheet(*book, *task, name); }
    api::TDataCell& Data(const std::string& report, int index)
    {
        return *task->FindReport(report)->DataCells[index];
    }
    // The value the report's table holds for the current unit.
    std::string Stored(const std::string& report, int index)
    {
        api::TReport& r = *task->FindReport(report);
        // "(none)" when the report's table has no record for the current unit.
        if (!r.LocateCurrentRecord()) return "(none)";
        // The value is read from the table, not from the cell, so it shows what a save actually
        // wrote.
        return r.DataCells[static_cast<std::size_t>(index)]->GetFieldText(*r.MainTable->Table());
    }
    int XxbRecNo(int unitIndex)
    {
        const sample::TSampleUnit& unit = sample.Units[static_cast<std::size_t>(unitIndex)];
        // XxbHasRecord leaves the information table on the unit's record, whose number is read
        // next.
        EXPECT_TRUE(api::XxbHasRecord(*task, sample.Periods[1], unit.UserId, unit.Btype));
        return static_cast<int>(task->XxbTable()->RecNo());
    }
    void SelectUnits(const std::vector<int>& unitIndexes)
    {
        std::vector<int> recNos;
        for (int u : unitIndexes) recNos.push_back(XxbRecNo(u));
        // The record numbers are captured by value, so the callback stays valid after SelectUnits
        // returns.
        Messenger().OnGetSelectedUnits = [recNos](lib::TIntList& list) {
            for (int recNo : recNos) list.Add(recNo);
        };
    }
    bool HasRecord(const std::string& report, int unitIndex)
    {
        const sample::TSampleUnit& unit = sample.Units[static_cast<std::size_t>(unitIndex)];
        xbase::Table& table = *task->FindReport(report)->MainTable->Table();
        // Seeks by period, unit id and unit type, the key each set is stored under.
        return api::SeekRecordKey(table, sample.Periods[1], unit.UserId, unit.Btype);
    }

    App app;
    test::ScriptedUi* ui = nullptr;
    FakeAudit* audits = nullptr;
    FakeSummary* summaries = nullptr;
    FakeFormulas* calcs = nullptr;
    test::TempDir dir;
    sample::TSampleTask sample;
    std::unique_ptr<api::TTask> task;
    std::unique_ptr<TTaskBook> book;
    int saves = 0;
};

TEST_F(ReportSets, SaveWritesNothingInItsSkipStates)
{
    struct Case {
        const char* name;
        std::function<void(ReportSets&)> set;
    };
    const std::vector<Case> cases = {
        {"no current unit", [](ReportSets& t) { t.task->CurrentUserid = " "; }},
        {"balance mode", [](ReportSets& t) { t.task->BalanceMode = 1; }},
        {"query by example", [](ReportSets& t) { t.task->BrowseMode = 1; }},
        {"computed result", [](ReportSets& t) { t.task->ShowingComputedResult = true; }},
        {"nothing modified", [](ReportSets& t) { t.task->FindReport("B1")->Modified = 0; }},
    };
    Show("B1");
    const std::string stored = Stored("B1", 0);
    for (const Case& c : cases) {
        // Put back at the start of each round, since the first case blanks the current unit.
        SetUnit(1);
        Data("B1", 0).SetText("4321");
        c.set(*this);
        saves = 0;
        // No save is counted and no formula is calculated in any skip state.
        book->SaveCurrentData(true, true);
        EXPECT_EQ(saves, 0) << c.name;
        EXPECT_TRUE(calcs->runs.empty()) << c.name;
        // The flags the cases set are cleared before the stored value is checked for the next
        // round.
        task->BalanceMode = 0;
        task->BrowseMode = 0;
        task->ShowingComputedResult = false;
        SetUnit(1);
        EXPECT_EQ(Stored("B1", 0), stored) << c.name;
    }
    // None of the skip states reached a question to the user.
    EXPECT_TRUE(ui->History().empty());
}

TEST_F(ReportSets, ASummaryUnitThatIsItsOwnUpperUnitIsRefusedBeforeAnythingIsWritten)
{
    Show("B1");
    for (int unit : {0, 1}) {
        SetUnit(unit);
        task->FindReport("B1")->LoadCurrentRecord(0);
        // Making the unit its own upper unit; only the summary unit, index 0, is refused for it.
        task->CurrentUpid = task->CurrentUserid;
        const std::string stored = Stored("B1", 0);
        Data("B1", 0).SetText("777");
        if (unit == 0) {
            try {
                book->SaveCurrentData(false, false);
                ADD_FAILURE() << "saved";
            } catch (const Exception& e) {
                // The refusal comes before any write, so the stored value is unchanged.
                EXPECT_STREQ(e.what(), kUnitCycle);
            }
            EXPECT_EQ(Stored("B1", 0), stored);
        } else {
            book->SaveCurrentData(false, false);  // a base unit with the same codes saves
            EXPECT_EQ(lib::StrToDoubleDef(Stored("B1", 0), 0), 777);
        }
    }
}

TEST_F(ReportSets, NoToTheQuestionRevertsOnlyTheActiveReport)
{
    // With promtDataChanged on, a save that may ask puts kAskSaveChanged to the user.
    task->Option->promtDataChanged = true;
    Show("B1");
    const std::string b1 = Stored("B1", 0);
    Data("B2", 1).SetText("改过");
    Data("B1", 0).SetText("5555");
    ui->AnswerMessage(qs::ui::Answer::No);
    book->SaveCurrentData(true, true);
    ASSERT_EQ(ui->History().size(), 1u);
    EXPECT_EQ(ui->History()[0].caption, kCaptionSure);
    EXPECT_EQ(ui->History()[0].text, kAskSaveChanged);
    // After No, B1's edited cell is back to the stored value, while the edit in B2, which is not
    // the active report, stays pending.
    EXPECT_EQ(Data("B1", 0).GetValue(), task->FindReport("B1")->DataCells[0]->GetValue());
    EXPECT_EQ(lib::StrToDoubleDef(Data("B1", 0).GetValue(), 0), lib::StrToDoubleDef(b1, -1));
    EXPECT_FALSE(task->FindReport("B1")->Modified);
    EXPECT_TRUE(task->FindReport("B2")->Modified);
    EXPECT_EQ(saves, 0);
    // Without asking (no question wanted) the save goes through and calculates the related reports.
    book->SaveCurrentData(false, false);
    // This save writes B2's pending edit as well.
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(Stored("B2", 1), "改过");
}

TEST_F(ReportSets, AFailedAuditAfterTheSaveEndsTheOperationOnlyWhenTheUserLooks)
{
    Show("B1");
    // Code "1" makes every audit of B1 fail.
    audits->codes["B1"] = "1";
    for (qs::ui::Answer answer : {qs::ui::Answer::No, qs::ui::Answer::Yes}) {
        Data("B1", 0).SetText(answer == qs::ui::Answer::No ? "1111" : "2222");
        ui->AnswerMessage(answer);
        bool ended = false;
        try {
            // After the set is written, the failed audit asks whether to look at the results: No
            // carries on, Yes shows them and ends the operation with EAbort.
            book->SaveCurrentData(true, false);
        } catch (const EAbort&) {
            ended = true;
        }
        EXPECT_EQ(ended, answer == qs::ui::Answer::Yes);
        // The set was written either way.
        EXPECT_EQ(lib::StrToDoubleDef(Stored("B1", 0), 0), answer == qs::ui::Answer::No ? 1111 : 2222);
        EXPECT_EQ(ui->History().back().text, kAskShowAudit);
    }
    // Results were shown only for the Yes round.
    EXPECT_EQ(audits->shown, (std::vector<std::string>{"B1"}));
    // Related reports were calculated after each of the two saves.
    EXPECT_EQ(calcs->runs, (std::vector<std::string>{"related B1", "related B1"}));
    EXPECT_EQ(book->AuditRequest.Levels.to_string(), "111110");
    // The hard failure was recorded in the information record.
    ASSERT_TRUE(api::XxbHasRecord(*task, task->CurrentBbq, task->CurrentUserid, task->CurrentBtype));
    EXPECT_EQ(api::RecGetOption(*task->XxbTable()).substr(0, 1), "0");
}

TEST_F(ReportSets, TheInformationReportNeedsItsNameAndRequiredCells)
{
    TRpSheet& sheet = Show("XXB");
    std::vector<std::pair<api::TReport*, bool>> heard;
    // Records each report-units change the save announces with the report and whether a unit was
    // added.
    Messenger().OnUnitsChanged = [&heard](api::TReport* xxb, bool added) { heard.emplace_back(xxb, added); };
    api::TDataCell& name = Data("XXB", 0);
    api::TDataCell& phone = Data("XXB", 1);
    name.SetText("");
    // An empty unit name is refused; the message is the name's label followed by kNotEmpty.
    EXPECT_THROW(book->SaveCurrentData(false, false), Exception);
    try {
        book->SaveCurrentData(false, false);
    } catch (const Exception& e) {
        EXPECT_EQ(std::string(e.what()), std::string("单位名称") + kNotEmpty);
    }
    name.SetText("新名字");
    phone.SetText("");
    task->Option->CheckXxbEmpty = true;
    // Only the phone cell forbids an empty value.
    for (api::TDataCell* cell : sheet.Report()->DataCells) cell->AllowNull = cell != &phone;
    phone.DetailName = "联系电话";
    const std::string cellName = phone.MainCell->GetName();
    struct Case {
        std::string detail;
        std::string message;
    };
    // With a detail name the message gives it and the cell name in brackets; without one, the cell
    // name followed by kCellWord.
    for (const Case& c : {Case{"联系电话", "联系电话(" + cellName + ")" + kNotEmpty},
                          Case{"", cellName + kCellWord + kNotEmpty}}) {
        phone.DetailName = c.detail;
        try {
            book->SaveCurrentData(false, false);
            ADD_FAILURE() << "saved";
        } catch (const Exception& e) {
            EXPECT_EQ(e.what(), c.message);
        }
    }
    // Nothing was announced while every save was refused.
    EXPECT_TRUE(heard.empty());
    // A summary unit's information needs only its name.
    SetUnit(0);
    sheet.Report()->LoadCurrentRecord(0);
    phone.SetText("");
    // For the summary unit the empty phone is allowed, and the save announces the unit with
    // `added` false.
    book->SaveCurrentData(false, false);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].first, sheet.Report());
    EXPECT_FALSE(heard[0].second);
}

TEST_F(ReportSets, CalculatingAllSetsWorksOnTheTablesPerUnitAndPutsTheKeyBack)
{
    Show("B1");
    SelectUnits({1, 2, 3});
    lib::HZWaitObj().Reset();
    // The assignment sets sheet mode and keeps the value to compare after the run.
    const bool sheetMode = api::CalcSwitches().SheetModeFlag = true;
    book->CalculateAllSets();
    std::vector<std::string> expected;
    // The variable-length sheet's grid calculates each of the unit's two rows.
    for (int u : {1, 2, 3})
        for (const char* run : {"calc XXB", "seq XXB", "calc B1", "seq B1", "calc B2", "seq B2", "calc B3",
                                "seq B3", "calc P1", "seq P1", "calc P1", "seq P1", "calc B2", "seq B2"})
            expected.push_back(run + ("@" + sample.Units[static_cast<std::size_t>(u)].UserId) + " batch");
    EXPECT_EQ(calcs->runs, expected);
    // The progress steps once for each of the three units.
    EXPECT_EQ(lib::HZWaitObj().StepCount(), 3);
    EXPECT_TRUE(lib::HZWaitObj().IsFinished());
    EXPECT_EQ(api::CalcSwitches().SheetModeFlag, sheetMode);
    EXPECT_FALSE(api::CalcSwitches().BatchModeFlag);
    // The current unit is put back to the one shown before the run.
    EXPECT_EQ(task->CurrentUserid, sample.Units[1].UserId);
    // An abort in the middle (the progress window's) leaves the switches and the key as they were.
    calcs->abortAt = "calc B1@" + sample.Units[2].UserId;
    // The abort comes in unit 2's B1 calculation, in the middle of the run.
    EXPECT_THROW(book->CalculateAllSets(), EAbort);
    EXPECT_EQ(api::CalcSwitches().SheetModeFlag, sheetMode);
    EXPECT_FALSE(api::CalcSwitches().BatchModeFlag);
    EXPECT_EQ(task->CurrentUserid, sample.Units[1].UserId);
    EXPECT_EQ(task->CurrentBtype, sample.Units[1].Btype);
    EXPECT_TRUE(lib::HZWaitObj().IsFinished());
}

TEST_F(ReportSets, ATaxAuthorityTaskKeepsTheUnitsSetsInItsTaxDatasetOnOpenSaveAndDelete)
{
    // An "SD" task registered as "000000" whose information report names the attribute cell (the
    // sample's contact-phone cell stands in for it).
    book.reset();
    // An "SD" task registered as "000000" with an attribute cell has tax-authority datasets.
    task->TaskTag = "SD01";
    task->RegInfo->UserId = "000000";
    api::TReport& xxb = *task->GetXxbReport();
    task->TaxAuthorityCell = xxb.FindDataCellByName("B2");
    ASSERT_TRUE(task->HasTaxAuthorityDatasets());
    // The book is made again after these settings.
    book = test::MakeTestBook(*task, false);
    for (const api::TReportItem& item : task->Reports) {
        const api::TReport* report = item.Object.get();
        if (!report || !report->IsBasicKind()) continue;
        // Every basic report has all three tax datasets open, while the main table stays its
        // working table.
        for (const auto* table : {&report->NationalTaxTable, &report->LocalTaxTable, &report->ForeignTaxTable})
            EXPECT_TRUE(*table && (*table)->Active()) << report->Name;
        EXPECT_EQ(report->CurrentTable, report->MainTable.get()) << report->Name;  // still working on its own
    }

    // The unit belongs to the national dataset ("010"), in its stored record and on the sheet.
    ASSERT_TRUE(xxb.LocateCurrentRecord());
    task->SetTaxAuthorityText(*xxb.MainTable, "010");
    // The attribute is written to the unit's stored record and flushed; 0 is Flush's result on
    // success.
    ASSERT_EQ(xxb.MainTable->Table()->Flush(), 0);
    task->TaxAuthorityCell->SetValue("010");
    Show("B1");
    Data("B1", 0).SetText("4321");
    book->SaveCurrentData(false, false);
    api::TReport& b1 = *task->FindReport("B1");
    // Whether a dataset holds a record under the current period, unit and type.
    const auto held = [&](const std::unique_ptr<api::TRpDataset>& table) {
        return api::SeekRecordKey(*table->Table(), task->CurrentBbq, task->CurrentUserid, task->CurrentBtype);
    };
    // The save wrote B1's set into the national dataset, the one the unit's attribute names, and
    // not into the local one.
    ASSERT_TRUE(held(b1.NationalTaxTable));
    EXPECT_EQ(lib::Trim(Data("B1", 0).GetFieldText(*b1.NationalTaxTable->Table())), "4321");
    EXPECT_FALSE(held(b1.LocalTaxTable));

    SelectUnits({1});
    ui->AnswerMessage(qs::ui::Answer::Yes);
    // Deleting the unit's sets removes them from the national dataset and from the main table.
    ASSERT_TRUE(book->DeleteReportSets());
    EXPECT_FALSE(held(b1.NationalTaxTable));
    EXPECT_FALSE(HasRecord("B1", 1));
}

TEST_F(ReportSets, DeletingSetsAsksTheQuestionThatFitsTheUnit)
{
    struct Case {
        const char* name;
        int unit;
        std::string active;
        std::function<void(ReportSets&)> set;
        std::string question;
    };
    // The row hint is put before the question when the active report is a list report.
    const std::string hint = kDeleteRowHint;
    const std::vector<Case> cases = {
        {"base unit", 1, "B1", nullptr, std::string(kAskDelete) + "\"玄武区第一企业\"" + kAskDeleteSets},
        {"base unit on a list report", 1, "P1", nullptr,
         hint + kAskDelete + "\"玄武区第一企业\"" + kAskDeleteSets},
        {"registered as a base unit", 1, "B1", [](ReportSets& t) { t.task->RegInfo->RegisterType = 1; },
         std::string(kAskDelete) + "\"" + "PERIOD" + "\"" + kAskDeleteSets},
        {"own summary unit", 0, "B1",
         [](ReportSets& t) {
             // Registered as a summary unit with the current unit's own id.
             t.task->RegInfo->RegisterType = 0;
             t.task->RegInfo->UserId = t.sample.Units[0].UserId;
         },
         std::string(kAskDelete) + "\"南京汇总单位\"" + kAskDeleteSets},
        {"other summary unit", 0, "B1",
         [](ReportSets& t) {
             t.task->RegInfo->RegisterType = 0;
             // Registered under an id that is none of the sample's units.
             t.task->RegInfo->UserId = "999";
         },
         std::string(kAskDelete) + "\"南京汇总单位\"" + kAskDeleteReattach},
        {"other summary unit, subordinates go too", 0, "B1",
         [](ReportSets& t) {
             t.task->RegInfo->RegisterType = 0;
             t.task->RegInfo->UserId = "999";
             // With DeleteNodeOpt 0 the question says the subordinate units are deleted as well.
             t.task->Option->DeleteNodeOpt = 0;
         },
         std::string(kAskDelete) + "\"南京汇总单位\"" + kAskDeleteWithSubs},
        {"a unit never saved", 1, "P1", [](ReportSets& t) { t.task->CurrentUserid = "320100000000099"; },
         kAskDeleteNewUnit},
    };
    for (const Case& c : cases) {
        // The registration and DeleteNodeOpt are put back before and after each case, since cases
        // change them.
        task->RegInfo->RegisterType = 0;
        task->RegInfo->UserId = sample.Units[0].UserId;
        SetUnit(c.unit);
        Show(c.active);
        if (c.set) c.set(*this);
        std::string question = c.question;
        // "PERIOD" is 6 characters long and is replaced by the caption of the current period.
        if (const auto at = question.find("PERIOD"); at != std::string::npos)
            question.replace(at, 6, task->BbqToCaption(task->CurrentBbq));
        ui->AnswerMessage(qs::ui::Answer::No);
        // Answering No deletes nothing and DeleteReportSets returns false.
        EXPECT_FALSE(book->DeleteReportSets()) << c.name;
        EXPECT_EQ(ui->History().back().text, question) << c.name;
        EXPECT_TRUE(HasRecord("B1", c.unit)) << c.name;
        task->Option->DeleteNodeOpt = 1;
    }
}

TEST_F(ReportSets, DeletingASummaryUnitReattachesOrTakesItsSubordinates)
{
    task->RegInfo->RegisterType = 0;
    task->RegInfo->UserId = "999";
    for (int keep : {1, 0}) {
        // 1 keeps the subordinate units and reattaches them; 0 deletes them with the summary unit.
        task->Option->DeleteNodeOpt = static_cast<std::uint8_t>(keep);
        SetUnit(0);
        Show("B1");
        ui->AnswerMessage(qs::ui::Answer::Yes);
        EXPECT_TRUE(book->DeleteReportSets());
        EXPECT_FALSE(HasRecord("B1", 0));
        for (int u : {1, 2, 3}) {
            EXPECT_EQ(HasRecord("B1", u), keep == 1) << u;
            if (keep == 1) {
                ASSERT_TRUE(HasRecord("XXB", u));
                // Reattached units now carry the deleted unit's own upper unit, which is empty for
                // the sample's summary unit.
                EXPECT_EQ(lib::Trim(api::RecGetUpid(*task->XxbTable())), "")
                    << "the deleted unit's own upper unit";
            }
        }
        // The first round changed the units, so the sample is built again on disk and the task and
        // book are made anew.
        if (keep == 1) {  // the units back for the second round, under the summary unit again
            book.reset();
            task.reset();
            sample = sample::MakeSampleTask(dir.Str() + "sample");
            task = std::make_unique<api::TTask>();
            task->LoadFromFolder(dir.Str() + "sample", true);
            task->RegInfo->RegisterType = 0;
            task->RegInfo->UserId = "999";
            book = std::make_unique<TTaskBook>(nullptr);
            book->SetTask(task.get());
        }
    }
}

TEST_F(ReportSets, DeletingSelectedUnitsCountsThemAndStepsTheProgress)
{
    Show("B1");
    SelectUnits({1, 2, 3});
    lib::HZWaitObj().Reset();
    ui->AnswerMessage(qs::ui::Answer::Yes);
    EXPECT_TRUE(book->DeleteReportSets());
    // The question gives the number of selected units, 3.
    EXPECT_EQ(ui->History().back().text, std::string(kAskDeleteSelected) + "3" + kAskDeleteSelectedTail);
    EXPECT_EQ(ui->History().back().caption, kCaptionConfirm);
    // The progress steps once for each deleted unit.
    EXPECT_EQ(lib::HZWaitObj().StepCount(), 3);
    for (int u : {1, 2, 3})
        for (const char* report : {"XXB", "B1", "B2"}) EXPECT_FALSE(HasRecord(report, u)) << report << u;
    // The summary unit, not selected, keeps its sets.
    EXPECT_TRUE(HasRecord("B1", 0));
}

TEST_F(ReportSets, TheAuditSchemeDecidesWhatFails)
{
    struct Case {
        int scheme;
        std::string codes;
        bool passes;
    };
    // Each case gives the scheme, the failed codes and whether the sheet passes; for example
    // scheme 0 passes code "0" but fails "0,2", and scheme 1 fails "0" but passes "3".
    const std::vector<Case> cases = {
        {0, "", true},   {0, "0", true},  {0, "0,2", false}, {1, "0", false}, {1, "3", true},
        {2, "0", false}, {2, "5", false}, {2, "", true},     {3, "1", true},
    };
    TRpSheet& sheet = Show("B1");
    for (const Case& c : cases) {
        task->AuditScopeMode = static_cast<std::uint8_t>(c.scheme);
        audits->codes["B1"] = c.codes;
        api::TReportAudit audit;
        // AuditSheet returns whether the sheet passes under the scheme in AuditScopeMode.
        EXPECT_EQ(book->AuditSheet(sheet, false, 0, audit), c.passes) << c.scheme << " " << c.codes;
    }
}

TEST_F(ReportSets, ABatchAuditInBalanceModeAuditsTheCurrentUnitOnly)
{
    Show("B1");
    SelectUnits({1, 2, 3});
    task->BalanceMode = 1;
    // Ok to the notice that balance mode audits only the current unit lets the audit go on.
    ui->AnswerMessage(qs::ui::Answer::Ok);
    book->BatchAudit(0);
    EXPECT_EQ(ui->Messages(), (std::vector<std::string>{kBalanceAuditCurrentOnly, kAuditOk}));
    // Though three units were selected, every audit ran on unit 1.
    for (const std::string& audited : audits->audited)
        EXPECT_NE(audited.find("@" + sample.Units[1].UserId), std::string::npos) << audited;
    // No unit filter was left behind.
    EXPECT_TRUE(task->QueryRecNos == nullptr || task->QueryRecNos->Count() == 0);
    // Cancel ends it before anything is audited.
    audits->audited.clear();
    // Cancel to the same notice ends the batch audit.
    ui->AnswerMessage(qs::ui::Answer::Cancel);
    book->BatchAudit(0);
    EXPECT_TRUE(audits->audited.empty());
}

TEST_F(ReportSets, ABatchAuditListsTheFailedUnitsAndPutsTheSwitchesBack)
{
    Show("B1");
    SelectUnits({1, 2, 3});
    // Only B2 of unit 2 fails.
    audits->codes["B2@" + sample.Units[2].UserId] = "1";
    std::vector<int> filtered;
    // Collects the record numbers of the filter the batch audit applies to the unit list.
    Messenger().OnQueryExecuted = [this, &filtered](void* sender) {
        EXPECT_EQ(sender, nullptr);
        for (int i = 0; i < task->QueryRecNos->Count(); ++i) filtered.push_back(task->QueryRecNos->Get(i));
    };
    const bool sheetMode = api::CalcSwitches().SheetModeFlag = true;
    // Without details: a message and the unit list filtered.
    ui->AnswerMessage(qs::ui::Answer::No);
    book->BatchAudit(0);
    // The result text gives the count of failed units, 1.
    const std::string text = std::string(kFailedSetsHead) + "1" + kFailedSetsTail;
    EXPECT_EQ(ui->History().back().caption, kCaptionBatchAuditResult);
    EXPECT_EQ(ui->History().back().text, text);
    EXPECT_EQ(filtered, (std::vector<int>{XxbRecNo(2)}));
    EXPECT_EQ(BookEvents().UnitFilterCaption, kFailedUnitsFilter);
    // With list-all off the audits ran in batch and stopped at the first failing report.
    for (const std::string& audited : audits->audited)
        EXPECT_NE(audited.find(" batch first"), std::string::npos);
    // With details: the result form, whose boxes filter and open the viewer.
    filtered.clear();
    audits->audited.clear();
    ui->AnswerMessage(qs::ui::Answer::Yes);
    // The two boxes are checked; the expected results show they filter the units and open the
    // viewer.
    ui->AnswerChoice(qs::ui::kChoiceCheck1 | qs::ui::kChoiceCheck2);
    book->BatchAudit(0);
    EXPECT_EQ(filtered, (std::vector<int>{XxbRecNo(2)}));
    EXPECT_EQ(audits->viewerTitle, text);
    ASSERT_FALSE(audits->viewerLines.empty());
    // The viewer lists each failed unit as a header line, then each failed report's message and
    // its formula sides.
    EXPECT_EQ(audits->viewerLines[0],
              "###" + sample.Units[2].UserId + "（" + sample.Units[2].UserName + "）###");
    EXPECT_EQ(audits->viewerLines[1], "B2：收入应大于成本");
    EXPECT_EQ(audits->viewerLines[2], "公式左边：B1=100； 公式右边：B2=200； 左右差额：-100");
    // The message lines gathered for the viewer are cleared afterwards.
    EXPECT_TRUE(book->AuditMessageLines.empty());
    // After the run ListAllFailures and NotInBatch are on again and sheet mode is as it was
    // before.
    EXPECT_TRUE(api::CalcSwitches().ListAllFailures);
    EXPECT_TRUE(api::CalcSwitches().NotInBatch);
    EXPECT_EQ(api::CalcSwitches().SheetModeFlag, sheetMode);
    // An error in the middle of the run leaves the switches as they were, too.
    audits->failWith = sample.Units[3].UserId;
    ui->AnswerMessage(qs::ui::Answer::No);
    // Unit 3's audit throws; the exception reaches the caller.
    EXPECT_THROW(book->BatchAudit(0), Exception);
    EXPECT_TRUE(api::CalcSwitches().ListAllFailures);
    EXPECT_TRUE(api::CalcSwitches().NotInBatch);
    EXPECT_EQ(api::CalcSwitches().SheetModeFlag, sheetMode);
    // The progress is finished even though the run was broken.
    EXPECT_TRUE(lib::HZWaitObj().IsFinished());
    // Every queued answer was used.
    EXPECT_TRUE(ui->AllAnswered());
}

TEST_F(ReportSets, TheSummaryActionAddsTheRegisteredUnitsRecordsAndTheNextSaveSums)
{
    task->RegInfo->UserId = "320100000000999";
    task->RegInfo->UserName = "新汇总户";
    // The registered unit has no summary record before AddSummaryRecords.
    EXPECT_FALSE(book->SummaryRecordExists());
    book->AddSummaryRecords();
    EXPECT_TRUE(book->SummaryRecordExists());
    for (const char* report : {"XXB", "B1", "B2"}) {
        xbase::Table& table = *task->FindReport(report)->MainTable->Table();
        // Records are added under the current period with unit type "9" in XXB, B1 and B2, but not
        // in P1.
        EXPECT_TRUE(api::SeekRecordKey(table, task->CurrentBbq, "320100000000999", "9")) << report;
    }
    EXPECT_FALSE(api::SeekRecordKey(*task->FindReport("P1")->MainTable->Table(), task->CurrentBbq,
                                    "320100000000999", "9"));
    EXPECT_EQ(api::RecGetUsername(*task->XxbTable()), "新汇总户");
    // The pending summary runs with the save of the information report, once.
    Show("XXB");
    book->SummaryPending = true;
    // The single run below was recursive and not upward, matching these two options.
    book->SummaryOption1 = 1;
    book->SummaryOption2 = 0;
    summaries->addsUnits = true;
    Data("XXB", 1).SetText("025-2");
    // The first save of the information report runs the pending summary; the fake reports that
    // units were added.
    book->SaveCurrentData(false, false);
    EXPECT_TRUE(book->UnitsAddedBySummary);
    summaries->addsUnits = false;
    Data("XXB", 1).SetText("025-3");
    book->SaveCurrentData(false, false);
    // The second save runs no summary: there is one run in all, for unit 1.
    EXPECT_EQ(summaries->runs, (std::vector<std::string>{sample.Units[1].UserId + ":10"}));
    EXPECT_FALSE(book->SummaryPending);
}

// ---- copy, paste and clear on a sheet ----

TEST_F(ReportSets, PastingIsOneUndoOperationAndCopyingPutsTheSheetTextOnTheClipboard)
{
    TRpSheet& sheet = Show("XXB");
    // The selection covers the three cells the pasted rows go to.
    sheet.Report()->SetSelection({1, 0, 1, 1}, false);
    const std::string name = Data("XXB", 0).GetValue();
    const std::string staff = Data("XXB", 2).GetValue();
    const int undos = api::GetUndoFactory().UndoCount();
    // The whole paste counts as one undo step, so one Undo restores the first cell too.
    sheet.PasteText("甲公司\r\n第一行\n第二行\r\n");
    EXPECT_EQ(Data("XXB", 0).GetValue(), "甲公司");
    EXPECT_EQ(Data("XXB", 1).GetValue(), "第一行");  // the LF outside quotes ended the row
    EXPECT_EQ(Data("XXB", 2).GetValue(), staff);     // no number: the cell keeps its value
    EXPECT_EQ(api::GetUndoFactory().UndoCount(), undos + 1);
    api::GetUndoFactory().Undo();
    EXPECT_EQ(Data("XXB", 0).GetValue(), name);
    Data("XXB", 1).SetText("甲\r\n乙");
    sheet.Report()->SetSelection({1, 1, 1, 1}, false);
    QTest::keyClick(&sheet.Area(), Qt::Key_C, Qt::ControlModifier);
    // Copying a value with a line break quotes it, with the CR LF written as LF.
    EXPECT_EQ(winkit::Clipboard().GetAsText(), "\"甲\n乙\"");
    sheet.Report()->SetSelection({1, 0, 1, 1}, false);
    QTest::keyClick(&sheet.Area(), Qt::Key_V, Qt::ControlModifier);
    // Pasting the quoted text back restores the CR LF inside the cell.
    EXPECT_EQ(Data("XXB", 0).GetValue(), "甲\r\n乙");
}

TEST_F(ReportSets, ClearingAsksThePermissionCheckFirst)
{
    TRpSheet& sheet = Show("XXB");
    sheet.Report()->SetSelection({1, 1, 1, 1}, false);
    Data("XXB", 1).SetText("025-1");
    // With the task protected, clearing is refused before any cell changes.
    task->InProtect = true;
    EXPECT_THROW(sheet.ClearSelectedCells(), Exception);
    EXPECT_EQ(Data("XXB", 1).GetValue(), "025-1");
    task->InProtect = false;
    const int undos = api::GetUndoFactory().UndoCount();
    sheet.ClearSelectedCells();
    EXPECT_EQ(Data("XXB", 1).GetValue(), "");
    // Clearing the selection counts as one undo step.
    EXPECT_EQ(api::GetUndoFactory().UndoCount(), undos + 1);
}

}  // namespace
}  // namespace qs::workbook
