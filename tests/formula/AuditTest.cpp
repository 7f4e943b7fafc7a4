// Audit evaluation: batch formulas expanded into working items with their prompts and details, item
// codes, the inter-report test, the unit-code audit and the texts of failures on a small task; the audit
// run with levels, batch lines, value ranges, the not-null check, notes, switches, traces and marks on
// the sample task, whose only failing line is B2's.
#include "formula/Audit.h"

#include "formula/CalcContext.h"
#include "formula/CalcReport.h"
#include "formula/Compiler.h"
#include "formula/Install.h"
#include "formula/Texts.h"
#include "lib/Md5.h"
#include "platform/base/Error.h"
#include "platform/base/Seam.h"
#include "scripts/sampletask/SampleBuild.h"
#include "scripts/sampletask/SampleTask.h"
#include "share/api/report/CalcSwitches.h"
#include "share/api/report/Cell.h"
#include "share/api/seams/AuditSeam.h"
#include "share/api/task/TaskOption.h"
#include "tests/formula/FormulaFixture.h"
#include "tests/support/TempDir.h"
#include "tests/support/api/SampleTaskFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>

namespace qs::formula {
namespace {

std::vector<std::string> Sorted(std::vector<std::string> list)
{
    std::sort(list.begin(), list.end());
    return list;
}

std::vector<std::string> Codes(const TAuditResultList& results)
{
    std::vector<std::string> codes;
    for (const auto& [key, result] : results) codes.push_back(key + ":" + result.Code);
    return codes;
}

// ---- on the small formula task ----

class AuditTexts : public test::FormulaTask {
protected:
    void SetUp() override
    {
        FormulaTask::SetUp();
        api::CalcSwitches().SheetModeFlag = true;
        const char* names[] = {"A1", "A2", "A3", "B2", "B3"};
        const char* values[] = {"10.25", "3.1", "-4", "2", "7"};
        for (int i = 0; i < 5; ++i) {
            r.FindDataCell(names[i])->Value = values[i];
            r.FindDataCell(names[i])->Decimals = 2;
        }
    }
    lib::TAuditItem& Item(const std::string& formula, const std::string& note)
    {
        auto item = std::make_unique<lib::TAuditItem>();
        item->Zz = formula;
        item->Note = note;
        item->AuditTag = "SH00000007";
        item->Number = 3;
        return items.Add(std::move(item));
    }
    lib::TAuditItemList items, working;
};

TEST_F(AuditTexts, BatchFormulasGiveOneTextPerCell)
{
    struct Case {
        const char* formula;
        std::vector<std::string> texts;  // empty: the formula cannot be expanded
    };
    const Case cases[] = {
        {"[A1:A3]>=0", {"A1>=0", "A2>=0", "A3>=0"}},
        {"[A1,B2]=[A2, B3]+1", {"A1=A2+1", "B2=B3+1"}},
        {"[OTHER->A1:A2]<=[R->A1:R->A2]", {"OTHER->A1<=R->A1", "OTHER->A2<=R->A2"}},
        {"[A1:B1]>[1]", {"A1>[1]", "B1>[1]"}},  // "[" before a digit is no batch part
        {"\"[x\"+[A2]", {"\"[x\"+A2"}},         // nor inside a text
        {"SUM(A1:A2)>0", {"SUM(A1:A2)>0"}},
        {"[A1:A3]=[B2]", {}},  // a later part with fewer cells
        {"[A1:A3>0", {}},      // unclosed
        {"[A1,]>0", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.formula);
        if (c.texts.empty()) {
            EXPECT_THROW(ExpandMacroValues(r, c.formula), Exception);
        } else {
            EXPECT_EQ(ExpandMacroValues(r, c.formula), c.texts);
        }
    }
    EXPECT_TRUE(ui->History().empty());  // no message for a range it cannot read
}

TEST_F(AuditTexts, BatchItemsCarryTheirPromptsDetailsAndCodes)
{
    lib::TAuditItem& item = Item("[A1:A3]>=B2", "%B2%：<#=[A1:A3]#>为负");
    item.InfoDetail.WriteString("本期<#=[A1:A3]#>", "[A1:A3]");
    item.InfoDetail.WriteString("下限", "B2");
    ExpandAuditItem(r, item, working);
    ASSERT_EQ(working.Count(), 3);
    const char* cells[] = {"A1", "A2", "A3"};
    std::vector<std::string> codes;
    for (int k = 0; k < 3; ++k) {
        const lib::TAuditItem& w = working.GetItem(k);
        SCOPED_TRACE(cells[k]);
        EXPECT_EQ(w.Zz, std::string(cells[k]) + ">=B2");
        EXPECT_TRUE(w.Expanded);
        EXPECT_EQ(test::Visible(w.Hz), std::string("L|") + cells[k] + "|B2|>=");
        EXPECT_FALSE(w.ExpItems.empty());
        // The prompt holds "<#=", so "%B2%" is plain text; the batch macro follows the cell.
        EXPECT_EQ(w.Note, std::string("%B2%：<#=") + cells[k] + "#>为负");
        ASSERT_EQ(w.InfoDetail.Count(), 2);
        EXPECT_EQ(w.InfoDetail.GetName(0), std::string("本期<#=") + cells[k] + "#>");
        EXPECT_EQ(w.InfoDetail.GetValue(0), cells[k]);
        EXPECT_EQ(w.InfoDetail.GetName(1), "下限");
        EXPECT_EQ(w.InfoDetail.GetValue(1), "B2");
        EXPECT_EQ(w.Lzz, cells[k]);
        EXPECT_EQ(w.Rzz, "B2");
        EXPECT_EQ(w.AuditTag, "SH00000007");
        EXPECT_EQ(w.Number, 3);
        codes.push_back(AuditItemCode(w));
        EXPECT_EQ(codes.back(), "SH00000007." + lib::MD5DigestToStr(lib::MD5String(w.Zz)));
    }
    EXPECT_NE(codes[0], codes[1]);
    EXPECT_TRUE(item.SubItems->Count() == 0);

    // A prompt written with "%" marks gets "<#=" marks; a plain macro stays the same in every item.
    lib::TAuditItem& percent = Item("[A1,A2]<0", "%[A1,A2]%和%B2%");
    lib::TAuditItemList more;
    ExpandAuditItem(r, percent, more);
    ASSERT_EQ(more.Count(), 2);
    EXPECT_EQ(more.GetItem(1).Note, "<#=A2#>和<#=B2#>");

    // A batch formula that cannot be expanded gives no working item.
    lib::TAuditItemList none;
    ExpandAuditItem(r, Item("[A1:A3]=[B2]", ""), none);
    EXPECT_EQ(none.Count(), 0);
}

TEST_F(AuditTexts, PlainItemsAreCompiledOnceAndTheNotNullItemIsOneCheck)
{
    lib::TAuditItem& plain = Item("A1>=A2", "");
    ExpandAuditItem(r, plain, working);
    EXPECT_EQ(test::Visible(plain.Hz), "L|A1|A2|>=");  // compiled on the defined item
    EXPECT_EQ(plain.Lzz, "A1");
    EXPECT_EQ(plain.Rzz, "A2");
    ASSERT_EQ(working.Count(), 1);
    EXPECT_FALSE(working.GetItem(0).Expanded);
    EXPECT_EQ(AuditItemCode(working.GetItem(0)), "SH00000007");

    auto builtin = lib::MakeBuiltinAuditItem();
    ExpandAuditItem(r, *builtin, working);
    ASSERT_EQ(working.Count(), 2);
    const lib::TAuditItem& check = working.GetItem(1);
    ASSERT_EQ(check.ExpItems.size(), 1u);
    EXPECT_EQ(check.ExpItems[0].text, "-");
    EXPECT_EQ(check.AuditTag, "SH00000000");
    EXPECT_EQ(check.Note, "至少有一个非空表元为空!");
}

TEST_F(AuditTexts, TasksThatReadEmptyCellsAsZero)
{
    struct Case {
        const char *tag, *caption;
        bool zero;
    };
    const Case cases[] = {{"TJ01", "", true},     {"KT", "", true},       {"SD01", "", false},
                          {"", "会统报表", true}, {"", "税收月报", true}, {"", "样例任务", false}};
    for (const Case& c : cases) {
        task.TaskTag = c.tag;
        task.Caption = c.caption;
        EXPECT_EQ(TreatsNullAsZero(task), c.zero) << c.tag << c.caption;
    }
    task.TaskTag = "TJ01";
    lib::TAuditItemList list;
    ExpandAuditItem(r, Item("[A1,A2]=NULL", ""), list);
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(test::Visible(list.GetItem(0).Hz), "L|A1|0|=");
    EXPECT_EQ(test::Visible(list.GetItem(0).InitialCompiled()), "L|A1|NULL|=");
}

TEST_F(AuditTexts, InterReportFormulas)
{
    const std::pair<const char*, bool> cases[] = {
        {"A1=R2->B1", true},
        {"a1=r2->b1", true},
        {"A1=\"R2->B1\"", false},
        {"A1=\"->\"+GETHJH(1)", true},
        {"A1=\"x\"+\"->\"", false},
        {"countif(x)>1", true},
        {"ISFILLED(A1)", true},
        {"A1=B1", false},
        {"->", false},
        {"  A>  ", false},
    };
    for (const auto& [formula, inter] : cases) EXPECT_EQ(IsInterReportFormula(formula), inter) << formula;
}

TEST_F(AuditTexts, UnitCodeAudits)
{
    struct Case {
        const char *formula, *id, *upId;
        bool passes;
    };
    const Case cases[] = {
        {"  ", "1", "", true},
        {"LEN(@Id)=9", "123456789", "", true},
        {"LEN(@id)=9", "12345", "", false},
        {"LEFT(@ID,2)=LEFT(@UpId,2)", "320101", "320000", true},
        {"@upid=\"32\"", "", "33", false},
    };
    TAuditor auditor(r);
    for (const Case& c : cases)
        EXPECT_EQ(auditor.CheckUseridAudit(c.formula, c.id, c.upId), c.passes) << c.formula;
    // A formula that does not compile fails, its error shown under the unit-code caption.
    EXPECT_FALSE(auditor.CheckUseridAudit("LEN(@Id", "1", ""));
    ASSERT_FALSE(ui->History().empty());
    const auto& shown = ui->History().back();
    EXPECT_NE((shown.caption + shown.text).find("单位代码审核公式"), std::string::npos);
}

TEST_F(AuditTexts, SidesValuesAndDifferences)
{
    struct Case {
        const char *left, *right, *text;
    };
    const Case cases[] = {
        {"A1", "A2", "左右差额：7.15"},  // 10.25 - 3.1, the decimals of the longer value, zeros dropped
        {"B2", "B2", "左右差额：0"},
        {"A3", "\"x\"", "左右差额：-4"},  // a side that is no number counts 0
    };
    for (const Case& c : cases)
        EXPECT_EQ(AuditDifferenceText(r, CompileFormula(r, "", c.left), CompileFormula(r, "", c.right)),
                  c.text);

    r.FindDataCell("A1")->DetailName = "合计";
    r.FindDataCell("A2")->DetailName = "小计";
    r.FindDataCell("B2")->DetailName = "B2";  // the same as its name: kept
    struct With {
        const char *formula, *text;
    };
    const With with[] = {
        {"A1=A2", "合计=小计=FALSE"},
        {"A1+B2", "合计+B2=12.25"},
        {"A1+A2+A1", "合计+小计+合计=23.6"},
        {"ROUND(A1/3,1)", "ROUND(合计/3,1)=3.4"},  // as the evaluator gives it
        {"42", "42"},
    };
    TAuditor auditor(r);
    for (const With& w : with)
        EXPECT_EQ(auditor.FormulaWithValues(w.formula, CompileFormula(r, "", w.formula)), w.text) << w.formula;
}

TEST_F(AuditTexts, PromptMacrosTakeValues)
{
    TAuditor auditor(r);
    TCalcExpStrInfo info([&](const std::string& name) { return auditor.InfoValue(name); });
    struct Case {
        const char *text, *result;
    };
    const Case cases[] = {
        {"值%A1%与%A2+1%", "值10.25与4.1"},
        {"<#=A1>0#>了%A2%", "TRUE了%A2%"},
        {"只有一个%号", "只有一个%号"},
        {"合计<#=TOTAL#>", "合计13.35"},  // a calculated indicator: A1+A2
        {"%\"x\"%%NOPE(%", "x"},          // a macro that does not compile gives nothing
    };
    for (const Case& c : cases) EXPECT_EQ(info.Format(c.text), c.result) << c.text;
    lib::TStringMap details(";", "=");
    details.WriteString("本期%A3%", "A1");
    details.WriteString("上限", "B2*2");
    EXPECT_EQ(info.FormatDetails(details, "\r\n"), "本期-4=10.25\r\n上限=4");
    EXPECT_TRUE(ui->History().empty());
}

// ---- on the sample task ----

// The sample task opened on a unit and period with the formula language installed, sheet mode.
class SampleAudit : public ::testing::Test {
protected:
    void SetUp() override
    {
        ui = &test::InstallScriptedUi();
        Install(app);
        sample = test::LoadSampleTask(task, dir.Str() + "sample");
        Open(1, 1);
    }
    void Open(std::size_t unit, std::size_t period)
    {
        ASSERT_TRUE(test::PutSampleTaskOn(task, sample, unit, period));
    }
    TcalcRpf& Report(const std::string& name) { return dynamic_cast<TcalcRpf&>(*task.FindReport(name)); }
    void Set(const std::string& report, const std::string& cell, const std::string& value)
    {
        Report(report).FindDataCell(cell)->Value = value;
    }
    std::string Audit(const std::string& report, TAuditResultList& results, TAuditScope scope = {})
    {
        return Report(report).Audit(scope, &results, nullptr);
    }
    void Levels(std::initializer_list<int> levels)
    {
        task.AuditLevelScope.reset();
        for (int level : levels) task.AuditLevelScope.set(static_cast<std::size_t>(level));
    }

    App app;
    test::ScriptedUi* ui = nullptr;
    test::TempDir dir;
    sample::TSampleTask sample;
    api::TTask task;
};

TEST_F(SampleAudit, OnlyTheOneLineOfB2FailsForEveryUnitAndPeriod)
{
    for (std::size_t p = 0; p < sample.Periods.size(); ++p)
        for (std::size_t u = 0; u < sample.Units.size(); ++u) {
            SCOPED_TRACE(sample.Periods[p] + " " + sample.Units[u].UserId);
            Open(u, p);
            for (const std::string& name : sample.Reports) {
                TAuditResultList results;
                const std::string codes = Audit(name, results);
                if (name == "B2") {
                    EXPECT_EQ(codes, "3");
                    EXPECT_EQ(Codes(results), std::vector<std::string>{"0:SH00000204"});
                } else {
                    EXPECT_EQ(codes, "") << name;
                    EXPECT_TRUE(results.empty()) << name;
                }
            }
        }
    // Every working item was evaluated: the batch line gave one per cell.
    EXPECT_EQ(Report("B1").CompiledAudits.Count(), 1 + 5 + 3);
}

TEST_F(SampleAudit, TheFailureRecord)
{
    TAuditResultList results;
    Audit("B2", results);
    ASSERT_EQ(results.size(), 1u);
    const TAuditItemResult& failure = results[0].second;
    ASSERT_NE(failure.Item, nullptr);
    EXPECT_TRUE(failure.CanEditNote);
    EXPECT_EQ(failure.Code, "SH00000204");
    EXPECT_EQ(failure.ReportName, "B2");
    EXPECT_EQ(failure.Formula, "B1<=B1->B3*0.2");
    EXPECT_EQ(failure.SourceIndex, 4);
    EXPECT_FALSE(failure.Expanded);
    EXPECT_EQ(failure.Mark, "▲");
    EXPECT_EQ(failure.InfoText, "应纳税额322.5超过了利润总额的20%");  // unit 1, 2025: profit 1290
    EXPECT_EQ(failure.Detail, "利润总额=1290");
    EXPECT_EQ(failure.RecNo, TCalcContext(Report("B2")).CurrentRecordNo());
    EXPECT_EQ(AuditResultText(Report("B2"), results),
              "▲B2：应纳税额322.5超过了利润总额的20% 审核公式:B1<=B1->B3*0.2\r\n利润总额=1290");
}

// What a changed value, the audit levels and the run's scope make fail.
TEST_F(SampleAudit, LevelsBatchLinesRangesAndTheNotNullCheck)
{
    struct Case {
        const char* what;
        const char *report, *cell, *value;
        std::initializer_list<int> levels;
        TAuditScope scope;
        const char* codes;
        std::vector<std::string> results;
    };
    const Case cases[] = {
        {"as written", "B2", "B1", "322.5", {1, 2, 3, 4, 5}, {}, "3", {"0:SH00000204"}},
        {"without its level", "B2", "B1", "322.5", {1, 2, 4, 5}, {}, "", {}},
        {"in-report formulas only", "B2", "B1", "322.5", {1, 2, 3, 4, 5}, {true, 1}, "", {}},
        {"inter-report formulas only", "B2", "B1", "322.5", {1, 2, 3, 4, 5}, {true, 2}, "3", {"0:SH00000204"}},
        {"no inter-report formulas", "B2", "B1", "322.5", {1, 2, 3, 4, 5}, {false, 0}, "", {}},
        {"tax not a quarter", "B2", "B1", "100", {1, 2, 3, 4, 5}, {}, "1", {"0:SH00000202"}},
        {"cost above income, logic levels", "B1", "B2", "3000", {1, 2, 3, 4, 5}, {}, "1", {"0:SH00000101"}},
        {"cost above income, plausibility", "B1", "B2", "3000", {0}, {}, "0", {"0:SH00000106"}},
        {"a negative cost", "B1", "B2", "-5", {1, 2, 3, 4, 5}, {}, "1", {"0:SH00000101", "0:SH00000104"}},
        {"income below the earlier period", "B1", "B1", "1500", {2}, {}, "2", {"0:SH00000103"}},
        // The range of income fails as a logic audit: not while only plausibility is audited.
        {"a negative income",
         "B1",
         "B1",
         "-1",
         {1},
         {},
         "1",
         {"0:SH00000101", "0:SH00000102", "0:SH00000104", "0:SH00000105", "-1:CHECKRANGE"}},
        {"a negative income, plausibility", "B1", "B1", "-1", {0}, {}, "0", {"0:SH00000106"}},
        // An empty income is no negative value, and no value out of its range.
        {"an empty income", "B1", "B1", "", {1}, {}, "1", {"0:SH00000000", "0:SH00000101", "0:SH00000105"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Open(1, 1);
        Set(c.report, c.cell, c.value);
        Levels(c.levels);
        TAuditResultList results;
        EXPECT_EQ(Audit(c.report, results, c.scope), c.codes);
        EXPECT_EQ(Codes(results), c.results);
    }
}

TEST_F(SampleAudit, TextsOfBatchRangeAndNotNullFailures)
{
    Set("B1", "B2", "-5");
    Set("B1", "B1", "");
    TAuditResultList results;
    EXPECT_EQ(Audit("B1", results), "1,2");
    // Not-null, B3=B1-B2, the earlier period, the batch line of B2 and the sum.
    EXPECT_EQ(Codes(results), (std::vector<std::string>{"0:SH00000000", "0:SH00000101", "0:SH00000103",
                                                        "0:SH00000104", "0:SH00000105"}));
    EXPECT_EQ(results[0].second.Formula, "检查非空表元!");
    EXPECT_EQ(results[0].second.InfoText, "至少有一个非空表元为空!");
    EXPECT_EQ(results[0].second.SourceIndex, 0);
    const TAuditItemResult& batch = results[3].second;
    EXPECT_TRUE(batch.Expanded);
    EXPECT_EQ(batch.Code, "SH00000104");  // without the digest
    EXPECT_EQ(batch.Formula, "B2>=0");
    EXPECT_EQ(batch.InfoText, "指标值-5不能为负");
    EXPECT_EQ(batch.Detail, "本期值=-5");
    EXPECT_EQ(AuditItemCode(*batch.Item), "SH00000104." + lib::MD5DigestToStr(lib::MD5String("B2>=0")));

    Set("B1", "B1", "-1");
    Levels({1});
    Audit("B1", results);
    const TAuditItemResult& range = results.back().second;
    EXPECT_EQ(results.back().first, "-1");
    EXPECT_EQ(range.Item, nullptr);
    EXPECT_EQ(range.Code, "CHECKRANGE");
    EXPECT_EQ(range.Formula, "B1->B1>=0");
    EXPECT_EQ(range.SourceIndex, -1);
    EXPECT_EQ(range.Mark, "▲");
    EXPECT_EQ(range.InfoText, "表元的值超过取值范围!");
    EXPECT_EQ(AuditResultText(Report("B1"), {results.back()}),
              "▲B1：表元的值超过取值范围! 审核公式:B1->B1>=0");
}

TEST_F(SampleAudit, ABatchAuditStopsAtTheFirstFailureWhenAsked)
{
    Set("B1", "B2", "-5");
    api::TSwitchGuard all(api::CalcSwitches().ListAllFailures, false);
    TAuditResultList results;
    std::vector<std::string> codes{"2"};
    {
        api::TSwitchGuard batch(api::CalcSwitches().NotInBatch, false);
        EXPECT_EQ(Report("B1").Audit({}, &results, &codes), "2,1");  // its level only, added to the list
        EXPECT_TRUE(results.empty());
    }
    EXPECT_EQ(Audit("B1", results), "1");  // outside the batch audit every failure is listed
    EXPECT_EQ(results.size(), 2u);
}

TEST_F(SampleAudit, UnselectedItemsExemptUnitsAndTheBalanceState)
{
    TAuditResultList results;
    Report("B2").AuditItems.GetItem(4).Selected = false;
    EXPECT_EQ(Audit("B2", results), "");
    Report("B2").AuditItems.GetItem(4).Selected = true;

    // The balance state leaves out formulas with "*", "@-", "\" or IF.
    task.BalanceMode = 1;
    EXPECT_EQ(Audit("B2", results), "");
    EXPECT_FALSE(api::CalcSwitches().BalancedValuesFlag);  // on only during the run
    task.BalanceMode = 0;

    task.CloseAudit = std::make_unique<lib::TAuditItem>();
    task.CloseAudit->Zz = "B3>=10";  // staff of the unit on the information report: 20
    EXPECT_EQ(Audit("B2", results), "");
    task.CloseAudit->Zz = "B3>=100";
    task.CloseAudit->Hz.clear();
    EXPECT_EQ(Audit("B2", results), "3");
}

// Audit notes recorded for failures, as a fake audit subsystem keeps them.
class Notes : public api::TAbsentAuditSeam {
public:
    bool FindAuditNote(api::TTask&, const api::TAuditNoteKey& key) override
    {
        asked.push_back(key);
        for (const std::string& code : noted)
            if (code == key.Code) return true;
        return false;
    }
    void DeleteAuditNote(api::TTask&, const api::TAuditNoteKey& key) override { deleted.push_back(key.Code); }
    void DeleteSheetNotes(api::TTask&, api::TReport& report, int index, const std::string&,
                          const std::string& formula) override
    {
        sheet.push_back(report.Name + std::to_string(index) + formula);
    }
    int DataRangeMode(api::TTask&) override { return 2; }
    std::vector<std::string> noted, deleted, sheet;
    std::vector<api::TAuditNoteKey> asked;
};

TEST_F(SampleAudit, NotesExcuseFailuresAndGoWhenTheItemPasses)
{
    auto owned = std::make_unique<Notes>();
    Notes& notes = *owned;
    InstallSeam<api::IAuditSeam>(app, std::move(owned));
    notes.noted = {"SH00000204", "SH00000202"};
    task.AuditDetailRpt = "P1";
    TAuditResultList results;
    // Noted, but failures count while the task does not let notes excuse them.
    EXPECT_EQ(Audit("B2", results), "3");
    ASSERT_FALSE(notes.asked.empty());
    const api::TAuditNoteKey& key = notes.asked.front();
    EXPECT_EQ(key.Bbq, sample.Periods[1]);
    EXPECT_EQ(key.Userid, sample.Units[1].UserId);
    EXPECT_EQ(key.Btype, "0");
    EXPECT_EQ(key.RowKey, "NULL");
    EXPECT_EQ(key.Report, "B2");
    EXPECT_EQ(notes.deleted, std::vector<std::string>{"SH00000202"});  // its item passes
    task.Option->ignoreAuditNoteExp = true;
    EXPECT_EQ(Audit("B2", results), "");
    EXPECT_TRUE(results.empty());
    EXPECT_EQ(Audit("P1", results), "");  // the audit-detail report itself is not audited

    // Without an audit-detail report the note sheet's notes of a passed item go.
    task.AuditDetailRpt.clear();
    api::TReport sheet(&task);
    task.AuditNote = &sheet;
    task.Option->NeedAuditNote = true;
    Audit("B2", results);
    EXPECT_EQ(notes.sheet, (std::vector<std::string>{"B20检查非空表元!", "B21B1>=0", "B22B1=B1->B3*0.25",
                                                     "B23B4=B1->B1+B1->B2"}));
    task.AuditNote = nullptr;

    // Ranges as plausibility checks run while level 0 is audited.
    Set("B1", "B1", "-1");
    Levels({0});
    Audit("B1", results);
    ASSERT_FALSE(results.empty());
    EXPECT_EQ(results.back().second.Code, "CHECKRANGE");
    EXPECT_EQ(results.back().second.Mark, "●");
}

TEST_F(SampleAudit, TracesMarkTheCellsOfAFailedItem)
{
    TcalcRpf& b1 = Report("B1");
    auto mark = [&](const char* cell) { return int{b1.FindCell(cell)->MainCell()->Mark}; };
    EXPECT_TRUE(b1.TraceAuditItem(1, "B3=B1-B2"));
    EXPECT_EQ(mark("B1"), 0);
    Set("B1", "B3", "1");
    EXPECT_FALSE(b1.TraceAuditItem(1, "B3=B1-B2"));
    EXPECT_EQ(Sorted(task.AuditTraceList), (std::vector<std::string>{"b1->b1", "b1->b2", "b1->b3"}));
    EXPECT_EQ(mark("B1"), 2);
    EXPECT_EQ(mark("B3"), 2);
    // A plausibility item marks in the other colour; cells of other reports and earlier periods are read
    // but not marked here.
    Set("B1", "B2", "3000");
    EXPECT_FALSE(b1.TraceAuditItem(6, "(B2<=B1) & (B2->B1>@-1B1)"));
    EXPECT_EQ(mark("B3"), 0);  // the marks of before were cleared
    EXPECT_EQ(mark("B2"), 1);
    EXPECT_EQ(Sorted(task.AuditTraceList), (std::vector<std::string>{"@-1b1", "b1->b1", "b1->b2", "b2->b1"}));
    EXPECT_EQ(int{Report("B2").FindCell("B1")->MainCell()->Mark}, 0);
    b1.MarkAuditCells(false, 1);
    EXPECT_EQ(mark("B2"), 0);
    EXPECT_TRUE(task.AuditTraceList.empty());
    EXPECT_EQ(api::CalcSwitches().AuditTrace, nullptr);  // the trace is off again

    // The not-null check traces the empty required cells.
    Set("B1", "B2", "");
    EXPECT_FALSE(b1.TraceAuditItem(0, "检查非空表元!"));
    EXPECT_EQ(mark("B2"), 2);
    EXPECT_EQ(task.AuditTraceList, std::vector<std::string>{"b1->b2"});
    // With the list of all failures off nothing is traced.
    b1.MarkAuditCells(false, 1);
    api::TSwitchGuard all(api::CalcSwitches().ListAllFailures, false);
    Set("B1", "B2", "1");
    EXPECT_FALSE(b1.TraceAuditItem(1, "B3=B1-B2"));
    EXPECT_TRUE(task.AuditTraceList.empty());
}

TEST_F(SampleAudit, BothSidesOfAComparison)
{
    TcalcRpf& b1 = Report("B1");
    struct Case {
        const char *formula, *left, *right;
        std::vector<std::string> leftCells, rightCells;
    };
    const Case cases[] = {
        {"B3=B1-B2", "B3", "B1-B2", {"b1->b3"}, {"b1->b1", "b1->b2"}},
        {"B1>=0", "B1", "0", {"b1->b1"}, {}},
        {"B2<=B2->B1*4", "B2", "B2->B1*4", {"b1->b2"}, {"b2->b1"}},
        {"B1+B2", "", "", {"b1->b1", "b1->b2"}, {}},  // no comparison: the cells of the whole
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.formula);
        const TAuditSides sides = b1.EvalAuditSides(c.formula);
        EXPECT_EQ(sides.LeftText, c.left);
        EXPECT_EQ(sides.RightText, c.right);
        EXPECT_EQ(sides.LeftCells, c.leftCells);
        EXPECT_EQ(sides.RightCells, c.rightCells);
        EXPECT_EQ(sides.LeftCompiled.empty(), *c.left == 0);
    }
    EXPECT_EQ(test::Visible(b1.EvalAuditSides("B1>=0").RightCompiled), "N|0");
    Set("B1", "B2", "");
    const TAuditSides notNull = b1.EvalAuditSides("检查非空表元!");
    EXPECT_TRUE(notNull.LeftCompiled.empty());
    EXPECT_EQ(notNull.LeftCells, std::vector<std::string>{"b1->b2"});
    EXPECT_TRUE(task.AuditTraceList.empty());
    EXPECT_EQ(b1.FormulaWithValues("B3=B1-B2", CompileFormula(b1, "", "B3=B1-B2")),
              "利润总额=营业收入-营业成本=FALSE");
}

TEST_F(SampleAudit, TheInstalledSeamAuditsAReportAndShowsItsFailures)
{
    ASSERT_TRUE(SeamInstalled<api::IAuditSeam>());
    api::IAuditSeam& audit = Seam<api::IAuditSeam>();
    EXPECT_EQ(audit.DataRangeMode(task), 1);  // the sample's option line
    const std::size_t before = ui->History().size();
    EXPECT_TRUE(audit.AuditReport(task, Report("B1"), false, false));
    EXPECT_EQ(ui->History().size(), before);  // passes, nothing to say
    EXPECT_TRUE(audit.AuditReport(task, Report("B1"), false, true));
    ASSERT_EQ(ui->History().size(), before + 1);
    EXPECT_EQ(ui->History().back().caption, "审核结果：B1");
    EXPECT_EQ(ui->History().back().text, "审核无误！");
    EXPECT_TRUE(audit.AuditReport(task, Report("B2"), false, true));
    ASSERT_EQ(ui->History().size(), before + 2);
    EXPECT_EQ(ui->History().back().caption, "审核结果：B2");
    EXPECT_EQ(ui->History().back().text,
              "▲B2：应纳税额322.5超过了利润总额的20% 审核公式:B1<=B1->B3*0.2\r\n利润总额=1290");

    // The working items are built when the report's formulas are compiled, and the option is read again
    // when the file changes.
    Report("B2").CompileCells();
    EXPECT_EQ(Report("B2").CompiledAudits.Count(), 5);
    // The batch line links its working items, made anew with every compilation.
    TcalcRpf& b1 = Report("B1");
    for (int round = 0; round < 2; ++round) {
        b1.CompileCells();
        b1.LinkAuditItems();
        const lib::TAuditItemList& links = *b1.AuditItems.GetItem(4).SubItems;
        ASSERT_EQ(links.Count(), 3);
        EXPECT_EQ(&links.GetItem(1), &b1.CompiledAudits.GetItem(5));
        EXPECT_EQ(links.GetItem(1).Zz, "B2>=0");
    }
    std::ofstream(task.GetResourcePath() + "/datarange.txt", std::ios::trunc) << "zbdatarangecheck=x\r\n";
    std::filesystem::last_write_time(task.GetResourcePath() + "/datarange.txt",
                                     std::filesystem::file_time_type::clock::now() + std::chrono::seconds(5));
    EXPECT_EQ(audit.DataRangeMode(task), 0);
}

// What the task book gets of the installed seam: the failures with their sides or related indicators,
// by the kind of formulas asked for, and a list report's failing rows with their keys.
TEST_F(SampleAudit, TheInstalledSeamGivesTheBookItsFailures)
{
    api::IAuditSeam& seam = Seam<api::IAuditSeam>();
    struct Case {
        int mode;
        const char* codes;
        std::size_t items;
    };
    // The failing line reads another report: left out when only formulas within the report are asked for.
    for (const Case& c : {Case{0, "3", 1}, Case{1, "", 0}, Case{2, "3", 1}, Case{7, "3", 1}}) {
        const api::TReportAudit audit = seam.AuditReportItems(task, Report("B2"), c.mode);
        EXPECT_EQ(audit.FailedCodes, c.codes) << c.mode;
        EXPECT_EQ(audit.Items.size(), c.items) << c.mode;
    }
    const api::TReportAudit b2 = seam.AuditReportItems(task, Report("B2"), 0);
    ASSERT_EQ(b2.Items.size(), 1u);
    const api::TAuditFailure& failure = b2.Items[0];
    EXPECT_EQ(failure.Message, "应纳税额322.5超过了利润总额的20%");
    EXPECT_EQ(failure.Level, 3);
    EXPECT_EQ(failure.Code, "SH00000204");
    EXPECT_EQ(failure.Formula, "B1<=B1->B3*0.2");
    EXPECT_EQ(failure.Mark, "▲");
    ASSERT_GE(failure.ItemIndex, 0);
    EXPECT_EQ(Report("B2").CompiledAudits.GetItem(failure.ItemIndex).AuditTag, "SH00000204");
    ASSERT_TRUE(failure.HasSides);
    EXPECT_TRUE(failure.Left.ends_with("=322.5")) << failure.Left;
    EXPECT_TRUE(failure.Right.ends_with("=258")) << failure.Right;  // a fifth of the profit 1290
    EXPECT_EQ(failure.Difference, "左右差额：64.5");
    EXPECT_EQ(AuditFailuresText("B2", b2.Items),
              "▲B2：应纳税额322.5超过了利润总额的20% 审核公式:B1<=B1->B3*0.2\r\n利润总额=1290");

    // A failure without a comparison names the cells it read with their values.
    Set("B1", "B2", "");
    const api::TReportAudit b1 = seam.AuditReportItems(task, Report("B1"), 0);
    ASSERT_FALSE(b1.Items.empty());
    EXPECT_EQ(b1.Items[0].Code, "SH00000000");
    EXPECT_FALSE(b1.Items[0].HasSides);
    EXPECT_EQ(b1.Items[0].RelatedIndicators, "B1->B2(营业成本)=;");

    // The rows of the list report: every row of the unit read from the table, the failing row by its key.
    TcalcRpf& p1 = Report("P1");
    sample::AddAudit(p1, "B2<22", "数量过大").AuditTag = "SH00000401";  // unit 1 in 2025: 21 and 22
    p1.CompiledAudits.Clear();
    const api::TReportAudit rows = seam.AuditPlanarRows(task, p1, true);
    EXPECT_EQ(rows.FailedCodes, "1");
    ASSERT_EQ(rows.Items.size(), 1u);
    EXPECT_EQ(rows.Items[0].Code, "SH00000401");
    EXPECT_EQ(rows.FailedRowKeys, std::vector<std::string>{"水泥"});
    EXPECT_TRUE(api::CalcSwitches().SheetModeFlag);  // back on after the walk over the table
    {
        // In a batch that lists only the failed units the walk stops at the first failing row.
        api::TSwitchGuard all(api::CalcSwitches().ListAllFailures, false);
        api::TSwitchGuard batch(api::CalcSwitches().NotInBatch, false);
        p1.AuditItems.GetItem(1).Zz = "B2<0";
        p1.CompiledAudits.Clear();
        const api::TReportAudit first = seam.AuditPlanarRows(task, p1, true);  // both rows fail
        EXPECT_EQ(first.FailedRowKeys.size(), 1u);
        EXPECT_TRUE(first.Items.empty());  // the failure is counted, not listed
    }
}

// What the seam shows while no audit window exists, and what it says of what it cannot do.
TEST_F(SampleAudit, TheInstalledSeamShowsResultsAndSaysWhatIsNotAvailable)
{
    api::IAuditSeam& seam = Seam<api::IAuditSeam>();
    EXPECT_FALSE(seam.IsAuditWindowShown(task));
    const api::TReportAudit audit = seam.AuditReportItems(task, Report("B2"), 0);
    seam.ShowAuditResults(task, Report("B2"), audit, false);
    ASSERT_FALSE(ui->History().empty());
    EXPECT_EQ(ui->History().back().caption, "审核结果：B2");
    EXPECT_EQ(ui->History().back().text, AuditFailuresText("B2", audit.Items));
    const std::size_t shown = ui->History().size();
    seam.ShowAuditResults(task, Report("B1"), {}, true);  // nothing failed: nothing to show
    EXPECT_EQ(ui->History().size(), shown);

    seam.ShowAuditMessages(task, "共有1套报表没有通过审核!", {"###1（一）###", "B2：错"});
    EXPECT_EQ(ui->History().back().caption, "审核结果");
    EXPECT_EQ(ui->History().back().text, "共有1套报表没有通过审核!\r\n###1（一）###\r\nB2：错");
    seam.RebalanceCurrentUnit(task);
    EXPECT_EQ(ui->History().back().text, texts::kBalanceUnavailable);
}

}  // namespace
}  // namespace qs::formula
