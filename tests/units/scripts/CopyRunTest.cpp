// The copy of data between two tasks through an update script, checked against the tables as an
// independent DBF reader (dbfread) sees them.
#include "units/datasets/Texts.h"
#include "units/scripts/TaskScripts.h"
#include "units/scripts/Texts.h"
#include "units/scripts/UpdateScript.h"

#include "formula/Install.h"
#include "lib/Progress.h"
#include "lib/RpBbq.h"
#include "lib/Stream.h"
#include "lib/uProgress.h"
#include "platform/base/App.h"
#include "platform/base/Error.h"
#include "platform/encoding/Gbk.h"
#include "platform/xbase/Table.h"
#include "scripts/sampletask/SampleTask.h"
#include "share/api/folder/TaskRegMgr.h"
#include "share/api/report/CalcRpf.h"
#include "share/api/report/Cell.h"
#include "share/api/report/DataCell.h"
#include "share/api/report/Report.h"
#include "share/api/storage/DbfAccess.h"
#include "share/api/storage/RpDataset.h"
#include "share/api/storage/RpRecord.h"
#include "share/api/task/RegisterInfo.h"
#include "share/api/task/Task.h"
#include "tests/support/RunProgram.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/TempDir.h"
#include "tests/support/api/SampleTaskFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <sstream>

namespace qs::units::scripts::test {
namespace {

// Table -> "BBQ|USERID|BTYPE" -> the record lines of that key (field=value;...), as dbfread reads them.
using TRows = std::map<std::string, std::map<std::string, std::multiset<std::string>>>;

// Runs the dataset_read.py script on the folder and parses each output line as table, key and
// record, split on the first two tabs. Lines with fewer than two tabs are skipped. Records go into
// a multiset because one key can carry several rows.
TRows ReadFolder(const std::string& folder)
{
    std::string out;
    const int rc = qs::test::RunProgram(
        {"/usr/bin/python3", std::string(QS_SOURCE_DIR) + "/tests/units/datasets/tools/dataset_read.py", folder},
        out);
    // A failing reader still returns whatever lines it printed, and its output is shown with the
    // failure.
    EXPECT_EQ(rc, 0) << out;
    TRows rows;
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line)) {
        const auto t1 = line.find('\t');
        const auto t2 = line.find('\t', t1 + 1);
        if (t1 == std::string::npos || t2 == std::string::npos) continue;
        rows[line.substr(0, t1)][line.substr(t1 + 1, t2 - t1 - 1)].insert(line.substr(t2 + 1));
    }
    return rows;
}

// The value of a field in a record line.
std::string FieldOf(const std::string& line, const std::string& field)
{
    const std::string key = field + "=";
    // Searching for ";FIELD=" rather than "FIELD=" keeps a field whose name merely ends with the
    // wanted one from matching. The first field has no leading ";", so it is checked at position
    // 0.
    std::size_t at = line.rfind(";" + key);
    at = at == std::string::npos ? (line.compare(0, key.size(), key) == 0 ? 0 : std::string::npos) : at + 1;
    if (at == std::string::npos) return "<none>";
    const std::size_t from = at + key.size();
    // For "A=1;B=2" and field B, at = 4 and from = 6. No ';' follows, so find returns npos and
    // substr takes the rest: "2".
    return line.substr(from, line.find(';', from) - from);
}

class CopyRunTest : public ::testing::Test {
protected:
    // The scripted UI is installed before anything runs, so overwrite questions are answered from
    // queued answers. Both tasks are loaded from the same sample, giving them identical reports.
    // Reports pair in mode 0 (by name) and cells in mode 2 (by field name), and main is copied
    // into a new dataset, copy.
    CopyRunTest()
    {
        ui = &qs::test::InstallScriptedUi();
        formula::Install(app);
        sample = qs::test::LoadSampleTask(source, dir.Str() + "src/");
        qs::test::LoadSampleTask(dest, dir.Str() + "dst/");
        source.LoadBbqList();
        dest.LoadBbqList();
        script.SetTasks(&source, &dest);
        script.AutoPairReports(0);
        script.AutoPairCells(2);
        // Each line of DatasetPairs is source, a tab, then the destination dataset, ending in
        // CRLF.
        script.DatasetPairs = "main\tcopy\r\n";
    }

    std::string SrcFolder(const std::string& ds = "main") { return source.GetDataPath() + ds; }
    std::string DstFolder(const std::string& ds = "copy") { return dest.GetDataPath() + ds; }

    void Run()
    {
        // Each run gets a fresh progress.
        lib::TProgress progress;
        script.Execute(progress);
    }

    // Sets a number field of report B1 for every unit and period of the source's main dataset.
    void ChangeSource(const std::string& field, const std::string& value)
    {
        xbase::Table* t = source.FindReport("B1")->MainTable->Table();
        // Top and Skip return 0 on success; the walk stops at Eof, so every record of every unit
        // and period is changed.
        for (bool ok = t->Top() == 0 && !t->Eof(); ok; ok = t->Skip(1) == 0 && !t->Eof()) {
            api::DbfSetFieldText(*t, field, value);
            ASSERT_EQ(t->Flush(), 0);
        }
    }

    // B1's values of a field in the destination dataset, by key.
    std::map<std::string, std::string> DestValues(const std::string& field, const std::string& ds = "copy")
    {
        std::map<std::string, std::string> values;
        const TRows rows = ReadFolder(DstFolder(ds));
        if (!rows.contains("B1")) return values;
        for (const auto& [key, lines] : rows.at("B1"))
            for (const std::string& l : lines) values[key] = FieldOf(l, field);
        return values;
    }

    std::string FirstNumberField(const char* report)
    {
        for (api::TDataCell* c : source.FindReport(report)->DataCells)
            if (c->GetTypeChar() == 'N') return enc::AsciiUpper(c->GetDbFieldName());
        return {};
    }

    // Declared first, so the temporary folders exist before the tasks load and are removed only
    // after every other member is gone.
    qs::test::TempDir dir;
    App app;
    qs::test::ScriptedUi* ui = nullptr;
    api::TTask source, dest;
    sample::TSampleTask sample;
    TUpdateScript script;
};

TEST_F(CopyRunTest, PairingByFieldNamesCopiesEveryRecordAsTheSourceHoldsIt)
{
    // Pairing by name finds one couple for each sample report.
    ASSERT_EQ(script.Couples.size(), sample.Reports.size());
    EXPECT_EQ(script.FindCouple("XXB")->ReportType, "xxb");
    EXPECT_EQ(script.FindCouple("P1")->ReportType, "planar");
    EXPECT_TRUE(script.IsComplete());
    Run();
    // CopiedCount counts units times periods, so it counts each unit once in every period.
    EXPECT_EQ(script.CopiedCount, static_cast<int>(sample.Units.size() * sample.Periods.size()));
    EXPECT_TRUE(ui->History().empty()) << "a new dataset has no unit to ask about";
    TRows src = ReadFolder(SrcFolder()), dst = ReadFolder(DstFolder());
    for (const std::string& report : sample.Reports) {
        // Total rows of variable-length reports are not copied.
        std::map<std::string, std::multiset<std::string>> want;
        for (const auto& [key, lines] : src[report])
            for (const std::string& l : lines)
                if (FieldOf(l, "ISHJ") != "1") want[key].insert(l);
        EXPECT_EQ(dst[report], want) << report;
        EXPECT_FALSE(want.empty()) << report;
    }
    // The destination's current dataset is the one it had before.
    EXPECT_EQ(dest.GetCurrentDataset(), "main");
}

TEST_F(CopyRunTest, FormulaCouplesWriteTheFormulaValue)
{
    const std::string field = FirstNumberField("B1");
    ASSERT_FALSE(field.empty());
    // The destination field takes twice the source's value plus a cross-report comma-laden expression.
    script.FindCouple("B1")->MapFormula("B1", "IF(" + field + ">0," + field + "*2,-1)", field);
    Run();
    const TRows src = ReadFolder(SrcFolder());
    const auto dst = DestValues(field);
    ASSERT_FALSE(dst.empty());
    for (const auto& [key, lines] : src.at("B1")) {
        // The expected value is worked from the source's value. For example, 5 becomes 10, and 0
        // or a negative value becomes -1.
        const double v = std::stod(FieldOf(*lines.begin(), field));
        ASSERT_TRUE(dst.contains(key)) << key;
        EXPECT_DOUBLE_EQ(std::stod(dst.at(key)), v > 0 ? v * 2 : -1) << key;
    }
}

TEST_F(CopyRunTest, ExistingUnitsAreOverwrittenIgnoredOrTheRunStopsAsAnswered)
{
    const std::string field = FirstNumberField("B1");
    Run();  // the first copy: every unit new
    ChangeSource(field, "777");
    // The answers count one unit for each period it has.
    const int units = static_cast<int>(sample.Units.size() * sample.Periods.size());
    struct Case {
        const char* name;
        std::vector<std::optional<int>> answers;
        int overwritten;  // units whose value became 777, in walk order
        bool aborted;
    } cases[] = {
        {"overwrite, ask no more", {0 | ui::kChoiceCheck1}, units, false},
        {"ignore, ask no more", {1 | ui::kChoiceCheck1}, 0, false},
        {"overwrite one, then ignore the rest", {0, 1 | ui::kChoiceCheck1}, 1, false},
        {"closed from the title bar ignores", {std::nullopt, 0 | ui::kChoiceCheck1}, units - 1, false},
        {"abort at the third", {0, 0, 2}, 2, true},
    };
    for (const Case& c : cases) {
        // Start each case from the first copy.
        ChangeSource(field, "1");
        script.DatasetPairs = "main\tcopy\r\n";
        ui->AnswerChoice(0 | ui::kChoiceCheck1);
        Run();
        ChangeSource(field, "777");
        // Only the questions asked during this case's run are counted.
        const std::size_t asked = ui->History().size();
        for (const auto& a : c.answers) ui->AnswerChoice(a);
        bool aborted = false;
        try {
            Run();
        } catch (const lib::ECancelException&) {
            aborted = true;
        }
        EXPECT_EQ(aborted, c.aborted) << c.name;
        EXPECT_TRUE(ui->AllAnswered()) << c.name;
        EXPECT_EQ(ui->History().size() - asked, c.answers.size()) << c.name;
        const auto& q = ui->History().back();
        EXPECT_EQ(q.caption, datasets::texts::kConfirmCaption);
        // The rfind at position 0 tests for a prefix: the question text must begin with
        // kOverwriteBefore.
        EXPECT_EQ(q.text.rfind(datasets::texts::kOverwriteBefore, 0), 0u) << q.text;
        EXPECT_EQ(q.items, (std::vector<std::string>{datasets::texts::kOverwrite, datasets::texts::kIgnore,
                                                     texts::kAbort, datasets::texts::kDontAskAgain}));
        int changed = 0;
        for (const auto& [key, value] : DestValues(field)) changed += value == "777" ? 1 : 0;
        EXPECT_EQ(changed, c.overwritten) << c.name;
        // The destination's current dataset is put back even when the run aborted.
        EXPECT_EQ(dest.GetCurrentDataset(), "main") << c.name;
    }
}

TEST_F(CopyRunTest, OneAnswerHoldsAcrossDatasetPairs)
{
    Run();
    // Two main-to-copy lines, then an empty line, then main-to-never. One overwrite-all answer
    // covers both copy lines, and the empty line ends the run before never is made.
    script.DatasetPairs = "main\tcopy\r\nmain\tcopy\r\n\r\nmain\tnever\r\n";
    ui->AnswerChoice(0 | ui::kChoiceCheck1);
    Run();
    EXPECT_TRUE(ui->AllAnswered());
    EXPECT_EQ(ui->History().size(), 1u);
    // CopiedCount adds up over every dataset pair of one run, not over one pair only.
    EXPECT_EQ(script.CopiedCount, 2 * static_cast<int>(sample.Units.size() * sample.Periods.size()));
    // The run ends at the first empty line.
    EXPECT_FALSE(std::filesystem::exists(DstFolder("never")));
}

TEST_F(CopyRunTest, PeriodCopyTypesChooseThePeriods)
{
    struct Case {
        int type;
        std::string pairs;
        std::set<std::string> periods;
    } cases[] = {
        {1, "", {sample.Periods.back()}},
        {0, "", {sample.Periods.begin(), sample.Periods.end()}},
        {2, sample.Periods[0] + "\t2030----\r\n2024\t2031----\r\n\r\n", {"2030----"}},
        {2, "2024\t2031----\r\n", {}},
    };
    int n = 0;
    for (const Case& c : cases) {
        // Each case writes into its own new dataset, p0 to p3, so periods from earlier cases
        // cannot show up.
        const std::string ds = "p" + std::to_string(n++);
        script.DatasetPairs = "main\t" + ds + "\r\n";
        // Type 1 expects only the last sample period, type 0 expects all periods, and type 2
        // copies as the BbqPairs lines map them. In both type 2 cases, the line whose source is
        // "2024" brings in no period.
        script.BbqCopyType = c.type;
        script.BbqPairs = c.pairs;
        Run();
        std::set<std::string> periods;
        TRows rows = ReadFolder(DstFolder(ds));
        // The period is the part of the key before the first '|'.
        for (const auto& [key, lines] : rows["XXB"]) periods.insert(key.substr(0, key.find('|')));
        EXPECT_EQ(periods, c.periods) << c.type << " " << c.pairs;
    }
}

TEST_F(CopyRunTest, RowsOfVariableLengthReportsAreFoundAgainByTheirKey)
{
    Run();
    const auto before = ReadFolder(DstFolder())["P1"];
    // The second run overwrites every unit. The P1 rows must be the same afterwards, not doubled.
    ui->AnswerChoice(0 | ui::kChoiceCheck1);
    Run();
    // Overwriting finds each row by its key: nothing is appended a second time.
    EXPECT_EQ(ReadFolder(DstFolder())["P1"], before);
}

TEST_F(CopyRunTest, ARecordAddedByALaterSourceStartsBlank)
{
    // B2 takes its first source from B3 (only the standard cells) and one field from B2; B3 has no record
    // for the unit, so the record is appended for the second source.
    const std::string field = FirstNumberField("B2");
    script.Clear();
    script.AddCouple("XXB", "XXB", "xxb", "xxb");
    // AutoPairCells runs before the B3 and B2 couples are added, so those couples get only the
    // standard cells plus the one field mapped below.
    script.AutoPairCells(2);
    script.AddCouple("B3", "B2", "basic", "basic");
    script.AddCouple("B2", "B2", "basic", "basic");
    script.FindCouple("B2")->MapField("B2", field, field);
    xbase::Table* b3 = source.FindReport("B3")->MainTable->Table();
    const sample::TSampleUnit& u = sample.Units[2];
    // Taking away B3's record for unit 2 in the first period makes B3 give nothing for that key,
    // so B2's source, which comes second, has to append the record.
    api::DeleteRecordsOfKey(*b3, sample.Periods[0], u.UserId, u.Btype, {});
    Run();
    const auto rows = ReadFolder(DstFolder())["B2"];
    const std::string key = sample.Periods[0] + "|" + u.UserId + "|" + u.Btype;
    ASSERT_TRUE(rows.contains(key));
    const std::string line = *rows.at(key).begin();
    // The mapped field is filled from B2's own record.
    EXPECT_NE(FieldOf(line, field), "");
    // Every other data field is empty, not what the record before it held.
    for (api::TDataCell* c : dest.FindReport("B2")->DataCells) {
        const std::string f = enc::AsciiUpper(c->GetDbFieldName());
        if (f != field) {
            EXPECT_EQ(FieldOf(line, f), "") << f;
        }
    }
}

TEST_F(CopyRunTest, ReportsPairByNameAliasOrCaptionWithinTheirKind)
{
    // Source B2 carries destination B1's alias and caption; source P1 too, but it is of another kind.
    for (const char* name : {"B2", "P1"}) {
        source.FindReport(name)->Alias = "收入简称";
        source.FindReport(name)->DetailName = "收入详表";
    }
    dest.FindReport("B1")->Alias = "收入简称";
    dest.FindReport("B1")->DetailName = "收入详表";
    for (int mode : {1, 2}) {
        script.Clear();
        script.AutoPairReports(mode);
        ASSERT_NE(script.FindCouple("B1"), nullptr) << mode;
        EXPECT_EQ(script.FindCouple("B1")->Sources.front()->SrcReport, "B2") << mode;
    }
    script.Clear();
    script.AutoPairReports(0);
    // Mode 0 pairs by name, so B1 goes with B1 whatever the aliases.
    EXPECT_EQ(script.FindCouple("B1")->Sources.front()->SrcReport, "B1");
}

TEST_F(CopyRunTest, CellsPairByNumberOrFieldNameOnlyWithCompatibleTypes)
{
    // Both tasks come from one sample, so numbering (0) and field names (2) each pair a
    // destination cell with the source field of the same name.
    for (int mode : {0, 2}) {
        script.Clear();
        script.AddCouple("B1", "B1", "basic", "basic");
        script.AutoPairCells(mode);
        TReportSource& s = *script.FindCouple("B1")->Sources.front();
        for (api::TDataCell* c : dest.FindReport("B1")->DataCells) {
            const TCellCouple* cell = s.FindCellCouple(c->GetDbFieldName());
            ASSERT_NE(cell, nullptr) << mode << c->GetDbFieldName();
            EXPECT_TRUE(enc::SameText(cell->SrcExpr, c->GetDbFieldName())) << mode;
        }
    }
    // A destination cell of another type than every source cell stays unmapped.
    script.Clear();
    script.AddCouple("B1", "B1", "basic", "basic");
    api::TDataCell* first = dest.FindReport("B1")->DataCells.front();
    const std::uint8_t saved = first->DataType;
    // The type is flipped only while cells are paired, then put back, so that only the pairing
    // sees a type no source cell shares.
    first->DataType = first->GetTypeChar() == 'C' ? api::dtN : api::dtC;
    script.AutoPairCells(2);
    first->DataType = saved;
    EXPECT_FALSE(script.FindCouple("B1")->IsDestMapped(first->GetDbFieldName()));
}

TEST_F(CopyRunTest, WritingDropsUnknownDestinationFieldsAndRefusesUnknownSourceFields)
{
    TReportCouple* b1 = script.FindCouple("B1");
    b1->MapField("B1", FirstNumberField("B1"), "NODEST");
    lib::TMemoryStream out;
    // Saving drops the mapping onto the destination field NODEST, which does not exist, without an
    // error.
    script.SaveToStream(out);
    EXPECT_FALSE(b1->IsDestMapped("NODEST"));
    const std::string dest1 = FirstNumberField("B1");
    b1->MapField("B1", "NOSRC", dest1);
    try {
        script.SaveToStream(out);
        // Reached only if saving accepted the source field NOSRC, which does not exist.
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_EQ(std::string(e.what()), "B1表的" + dest1 + "表元对应的源表元NOSRC不存在");
    }
}

TEST_F(CopyRunTest, MissingReportsAndFieldsStopTheRunWithTheirTexts)
{
    struct Case {
        std::function<void()> change;
        std::string error;
    } cases[] = {
        {[&] { script.AddCouple("NOPE", "NOPE", "basic", "basic"); }, "需要的目的表NOPE在目的任务中找不到！"},
        {[&] { script.FindCouple("B1")->AddSource("NOSRC"); }, "需要的源表NOSRC在源任务中找不到！"},
        {[&] { script.FindCouple("B1")->MapField("B1", "NOFIELD", FirstNumberField("B1")); },
         std::string(texts::kSrcFieldMissingA)},
    };
    for (const Case& c : cases) {
        // Every case starts from a full fresh pairing, so only the one change it makes is missing.
        script.Clear();
        script.AutoPairReports(0);
        script.AutoPairCells(2);
        c.change();
        try {
            Run();
            ADD_FAILURE() << c.error;
        } catch (const Exception& e) {
            // The error text is checked as a prefix, since the message can carry more after it.
            EXPECT_EQ(std::string(e.what()).rfind(c.error, 0), 0u) << e.what();
        }
        // The destination's current dataset is restored even when the run fails.
        EXPECT_EQ(dest.GetCurrentDataset(), "main");
    }
}

TEST_F(CopyRunTest, AnAutomaticRelationIsInstalledInBothTasksAndListedForTheMenus)
{
    source.RegInfo->Guid = "{SRC}";
    source.RegInfo->MajorVersion = "{SRC-MAJOR}";
    dest.RegInfo->Guid = "{DST}";
    dest.RegInfo->MajorVersion = "{DST-MAJOR}";
    source.Caption = "旧任务";
    dest.Caption = "新任务";
    // Both tasks are registered, so each side's listing can show the other's caption.
    api::GetRpTaskRegMgr().RegisterTask("{SRC}", "{SRC-MAJOR}", "1", "旧任务",
                                        source.GetTaskPath() + "/TASK.PRJ");
    api::GetRpTaskRegMgr().RegisterTask("{DST}", "{DST-MAJOR}", "1", "新任务",
                                        dest.GetTaskPath() + "/TASK.PRJ");
    DefineRelationAutomatically(source, dest, 2);
    // Defining the relation twice, in modes 2 and 0, still leaves one script on each side. The
    // sending copy is named after the destination's major version.
    DefineRelationAutomatically(source, dest, 0);

    const auto imports = ListRelatedTaskScripts(ScriptFolder(dest.GetTaskPath(), "source"), false);
    ASSERT_EQ(imports.size(), 1u);
    EXPECT_EQ(imports[0].Caption, "旧任务");
    EXPECT_TRUE(imports[0].Readable);
    // TaskExists follows whether the source's TASK.PRJ file is on disk.
    EXPECT_EQ(imports[0].TaskExists, std::filesystem::exists(source.GetTaskPath() + "/TASK.PRJ"));
    const auto sends = ListRelatedTaskScripts(ScriptFolder(source.GetTaskPath(), "dest"), true);
    ASSERT_EQ(sends.size(), 1u);
    EXPECT_EQ(sends[0].Caption, "新任务");
    EXPECT_EQ(std::filesystem::path(sends[0].ScriptPath).filename().string(), "{DST-MAJOR}.script");

    // The stored relation is the script the pairing gives.
    TUpdateScript stored;
    stored.LoadFromFile(imports[0].ScriptPath);
    EXPECT_EQ(stored.Couples.size(), sample.Reports.size());
    EXPECT_TRUE(stored.IsComplete());

    // An unreadable script is listed by its path only.
    std::ofstream(ScriptFolder(dest.GetTaskPath(), "source") + "zz.script") << "rubbish";
    const auto again = ListRelatedTaskScripts(ScriptFolder(dest.GetTaskPath(), "source"), false);
    ASSERT_EQ(again.size(), 2u);
    for (const TRelatedScript& item : again) {
        const bool rubbish = std::filesystem::path(item.ScriptPath).filename() == "zz.script";
        EXPECT_EQ(item.Readable, !rubbish);
        EXPECT_EQ(item.Caption, rubbish ? "" : "旧任务");
    }

    // Deleting the relation from the source task's side removes both copies.
    TTaskScripts scripts;
    scripts.Load(source.GetTaskPath());
    ASSERT_EQ(scripts.DestCount(), 1);
    // Deleting from the source side also removes the copy in the destination's source folder. Only
    // zz.script stays there.
    scripts.DeleteDestScript(0);
    EXPECT_EQ(ListScriptFiles(ScriptFolder(source.GetTaskPath(), "dest")).size(), 0u);
    EXPECT_EQ(ListScriptFiles(ScriptFolder(dest.GetTaskPath(), "source")).size(), 1u)
        << "only the unreadable one";
}

TEST(CarryOverPairs, OneUnitGoesIntoTheBaseRecordSeveralKeepTheirKinds)
{
    struct Case {
        std::vector<std::pair<std::string, std::string>> units;
        std::string pairs;
    } cases[] = {
        {{{"A1", "9"}}, "A1,9\tA1,0\r\n"},
        {{{"A1", "0"}}, "A1,0\tA1,0\r\n"},
        {{{"A1", "9"}, {"B2", "0"}}, "A1,9\tA1,9\r\nB2,0\tB2,0\r\n"},
        {{}, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(CarryOverUnitPairs(c.units), c.pairs);
}

// Tasks whose information report names a unit-name cell or not: only with one does its table have the
// field USERNAME. Two reports of one row of four cells ("XXB" character, "B1" numeric), one period.
struct TSmallTask {
    api::TTask task;

    // Builds a task in code with monthly periods, one period and two basic reports of one row by
    // four cells: XXB character and B1 numeric. Unit u gets "U<u>-<c>" in XXB cell c and u*10+c in
    // B1; for example, unit 2's fourth cell holds "U2-3" and 23.
    TSmallTask(const std::string& folder, bool nameCell, int units)
    {
        std::filesystem::create_directories(folder);
        task.FileName = folder + "TASK.PRJ";
        task.XxbName = "XXB";
        task.BbqType = lib::bkMonth;
        task.BbqList = {"202401--"};
        task.CurrentBbq = task.BbqList.front();
        for (const char* name : {"XXB", "B1"}) {
            auto report = std::make_unique<api::TcalcRpf>(&task);
            report->Name = name;
            report->Kind = api::rkBasic;
            report->SetGridSize(1, 4);
            for (int c = 0; c < 4; ++c) {
                api::TDataCell& dc = *report->GetCell(0, c)->MainCell()->GetDataCell();
                dc.DataType = report->Name == "XXB" ? api::dtC : api::dtN;
                dc.Width = 12;
                dc.Decimals = report->Name == "XXB" ? 0 : 2;
                // Cell ids 1 to 4 are the same in both tasks, so pairing by number in mode 0
                // matches cell to cell.
                dc.id = c + 1;  // cells pair by number
            }
            if (nameCell && report->Name == "XXB")
                task.UserNameCell = report->GetCell(0, 1)->MainCell()->GetName();
            report->IndexCells();
            // The table is opened before records are appended to it.
            report->OpenDataTable();
            xbase::Table* t = report->CurrentTable->Table();
            for (int u = 0; u < units; ++u) {
                const std::string id = "U" + std::to_string(u);
                api::AppendKeyRecord(t, task.CurrentBbq, id, "0", "单位" + std::to_string(u), "--");
                for (int c = 0; c < 4; ++c)
                    api::DbfSetFieldText(
                        *t, Fields(*report)[static_cast<std::size_t>(c)],
                        report->Name == "XXB" ? id + "-" + std::to_string(c) : std::to_string(u * 10 + c));
                EXPECT_EQ(t->Flush(), 0);
            }
            // The task takes over the report, so the report pointer is not used after this line.
            task.Reports.push_back({report->Name, api::AdoptOwned<api::TReport>(std::move(report))});
        }
    }

    // The table fields of a report's four cells, in cell order.
    static std::vector<std::string> Fields(const api::TReport& report)
    {
        std::vector<std::string> names;
        for (int c = 0; c < 4; ++c)
            names.push_back(enc::AsciiUpper(report.GetCell(0, c)->MainCell()->GetDataCell()->GetDbFieldName()));
        return names;
    }
};

// The standard couple USERNAME > USERNAME that every information couple gets is passed over when either
// table has no such field; a field the user mapped still has to exist.
TEST(CopyRunUnitNameTest, AMissingUnitNameFieldOnEitherSideIsPassedOver)
{
    // Each test builds its own folder, app, UI and formula language, with no fixture.
    qs::test::TempDir dir;
    App app;
    qs::test::InstallScriptedUi();
    formula::Install(app);
    constexpr int kUnits = 3;
    struct Case {
        bool srcName, dstName;
        bool mapIntoUsername;  // a data field of the source mapped onto the destination's USERNAME
    } cases[] = {{false, false, false},
                 {true, false, false},
                 {false, true, false},
                 {true, true, false},
                 {false, false, true}};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.srcName << c.dstName << c.mapIntoUsername);
        const std::string folder = dir.Str() + std::to_string(n++) + "/";
        // The destination has no units, so every record is new and no overwrite question comes up.
        TSmallTask src(folder + "src/", c.srcName, kUnits), dst(folder + "dst/", c.dstName, 0);
        TUpdateScript script;
        script.SetTasks(&src.task, &dst.task);
        script.AutoPairReports(0);
        script.AutoPairCells(0);
        script.DatasetPairs = "main\tmain";
        const std::vector<std::string> srcXxb = TSmallTask::Fields(*src.task.FindReport("XXB"));
        const std::vector<std::string> dstXxb = TSmallTask::Fields(*dst.task.FindReport("XXB"));
        // The standard USERNAME couple exists even when neither table has the field.
        ASSERT_TRUE(script.FindCouple("XXB")->IsDestMapped("USERNAME"));
        if (c.mapIntoUsername) {
            // Mapping a source field onto a USERNAME the destination lacks has to stop the run
            // with kDstFieldMissingA. This happens only in the last case.
            script.FindCouple("XXB")->MapField("XXB", srcXxb[0], "USERNAME");
            try {
                lib::TProgress progress;
                script.Execute(progress);
                ADD_FAILURE() << "ran";
            } catch (const Exception& e) {
                EXPECT_EQ(std::string(e.what()).rfind(texts::kDstFieldMissingA, 0), 0u) << e.what();
            }
            continue;
        }
        lib::TProgress progress;
        ASSERT_NO_THROW(script.Execute(progress));
        // One period, so one copy per unit.
        EXPECT_EQ(script.CopiedCount, kUnits);

        const TRows from = ReadFolder(src.task.GetDataPath() + "main");
        const TRows to = ReadFolder(dst.task.GetDataPath() + "main");
        for (const char* report : {"XXB", "B1"}) {
            const std::vector<std::string> sf = TSmallTask::Fields(*src.task.FindReport(report));
            const std::vector<std::string> df = TSmallTask::Fields(*dst.task.FindReport(report));
            ASSERT_TRUE(from.contains(report) && to.contains(report)) << report;
            ASSERT_EQ(to.at(report).size(), static_cast<std::size_t>(kUnits)) << report;
            for (const auto& [key, lines] : from.at(report)) {
                ASSERT_TRUE(to.at(report).contains(key)) << report << " " << key;
                const std::string& was = *lines.begin();
                const std::string& is = *to.at(report).at(key).begin();
                // Cells by number, but the destination's USERNAME stays with its standard couple (pairing
                // passes over a mapped field): the source's name where it keeps one, else nothing.
                for (std::size_t i = 0; i < sf.size(); ++i) {
                    // USERNAME follows its standard couple, not the pairing by number, so it is
                    // checked separately below.
                    if (df[i] == "USERNAME") continue;
                    EXPECT_EQ(FieldOf(is, df[i]), FieldOf(was, sf[i])) << report << " " << key << " " << df[i];
                }
                if (std::string(report) == "XXB") {
                    const std::string name = c.srcName ? FieldOf(was, "USERNAME") : "";
                    EXPECT_EQ(FieldOf(is, "USERNAME"), c.dstName ? name : "<none>") << key;
                    if (c.srcName) {
                        // For key "202401--|U1|0", the two characters after the first '|' give
                        // "U1", so the name is "U1-1", the second XXB cell. This takes fewer than
                        // 10 units; kUnits is 3.
                        EXPECT_EQ(name, key.substr(key.find('|') + 1, 2) + "-1");
                    }
                }
            }
        }
        // The destination's second XXB cell is stored as USERNAME exactly when it was named the
        // unit-name cell.
        EXPECT_EQ(dstXxb[1] == "USERNAME", c.dstName);
    }
}

}  // namespace
}  // namespace qs::units::scripts::test
