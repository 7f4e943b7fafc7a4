// The notes of audit failures in both stores over the sample task, whose B2 fails its item SH00000204:
// the audit-detail report "SHMX" (its key built exactly, the note found again, removed when the item
// passes) and the shared note sheet (its record found by tag, report and formula, packing, old names).
#include "audit/AuditNotes.h"
#include "audit/AuditResults.h"
#include "audit/NoteSearch.h"

#include "formula/Install.h"
#include "lib/FileUtils.h"
#include "lib/RtlText.h"
#include "platform/base/App.h"
#include "platform/base/Error.h"
#include "platform/base/Seam.h"
#include "platform/encoding/Gbk.h"
#include "platform/fs/Path.h"
#include "platform/xbase/Table.h"
#include "scripts/sampletask/SampleTask.h"
#include "share/api/report/CalcRpf.h"
#include "share/api/report/CalcSwitches.h"
#include "share/api/report/DataCell.h"
#include "share/api/storage/DbfAccess.h"
#include "share/api/storage/RpRecord.h"
#include "share/api/task/Task.h"
#include "share/api/task/TaskOption.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/TempDir.h"
#include "tests/support/api/AuditNoteFixture.h"
#include "tests/support/api/SampleTaskFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace qs::audit {
namespace {

constexpr const char* kPlaceholder = "如果您的数据核实后为实际数据，请在此处说明未通过审核的原因";

// The sample task with the note store chosen by the test: the audit-detail report, or the sheet beside
// the program.
class AuditNotes : public ::testing::Test {
protected:
    // The ScopedEnv points QUILLSTACK_HOME at home's folder for the life of the test. It reads
    // home.Str() here, so home must be declared before program, and it is.
    AuditNotes() : program("QUILLSTACK_HOME", home.Str()) {}
    // Builds the sample task with one note store in a fixed order. The UI, the formula engine and
    // the audit seam come first. Next the detail report or the note sheet is written into its
    // folder. Only then is the task loaded, so that loading sees that store. detailKeyCells names
    // the key cells of the detail report's index; the default "A2,B2,C2" matches the note key.
    void Open(bool detailReport, const std::string& detailKeyCells = "A2,B2,C2")
    {
        test::InstallScriptedUi();
        formula::Install(app);
        InstallSeam<api::IAuditSeam>(app, std::make_unique<TAuditNotesSeam>());
        const std::string folder = dir.Str() + "sample/";
        // The sample's files go under dir/sample/, while the note sheet goes under home, the
        // folder QUILLSTACK_HOME names.
        sample = sample::MakeSampleTask(folder);
        if (detailReport)
            test::AddAuditDetailReport(folder, detailKeyCells);
        else
            test::WriteAuditNoteSheet(home.Str());
        task.LoadFromFolder(folder, true);
        task.OpenReportTables(task.Reports);
        // The detail report is named on the task and notes are switched on only after loading; the
        // sheet case gets NeedAuditNote from the sheet itself (checked at 224).
        if (detailReport) {
            task.AuditDetailRpt = test::kAuditDetailReport;
            task.Option->NeedAuditNote = true;
        }
        // Puts the task on period index 1 and unit index 1; KeyOf builds its keys from the same
        // two indexes.
        ASSERT_TRUE(test::PutSampleTaskOn(task, sample, 1, 1));
        // Bits 1 to 5 are set and bit 0 is left clear, so the audits run items of levels 1 to 5.
        task.AuditLevelScope.reset();
        for (int level = 1; level <= 5; ++level) task.AuditLevelScope.set(static_cast<std::size_t>(level));
    }
    api::TReport& Report(const std::string& name) { return *task.FindReport(name); }
    // Builds the result lines by auditing the report as it now stands. Running the audit has
    // effects of its own: the tests call it to make a passing item's note go (173, 262).
    TCheckResultItemList Lines(const std::string& name)
    {
        TCheckResultItemList lines;
        BuildResultLines(Report(name), Seam<api::IAuditSeam>().AuditReportItems(task, Report(name), 0), {},
                         lines);
        return lines;
    }
    // The line of the item with that tag (a batch item's tag begins with it).
    TCheckResultItem Line(const std::string& report, const std::string& tag)
    {
        const TCheckResultItemList lines = Lines(report);
        for (int i = 0; i < lines.Count(); ++i)
            if (lines.GetItem(i)->Tag.starts_with(tag)) return *lines.GetItem(i);
        ADD_FAILURE() << "no line " << tag;
        return {};
    }
    // The key the audit run uses for a line of the current unit.
    api::TAuditNoteKey KeyOf(const TCheckResultItem& line)
    {
        // The unit key "0" is the value the record shows in its ISHJ field (135), and the
        // remaining fields come from the line itself.
        api::TAuditNoteKey key{sample.Periods[1], sample.Units[1].UserId, "0", line.PlanarKey, line.Formula,
                               line.Tag,          line.ReportName};
        return key;
    }
    // Counts records not marked deleted. RecCount still includes deleted records, so the count is
    // 0 after a note is removed, not the number of records ever written. Records are numbered from
    // 1.
    int LiveRecords(xbase::Table& table)
    {
        int live = 0;
        for (std::int64_t n = 1; n <= table.RecCount(); ++n)
            if (api::DbfGoRecord(table, n) > 0 && !table.Deleted()) ++live;
        return live;
    }

    test::TempDir home;
    test::ScopedEnv program;
    test::TempDir dir;
    App app;
    sample::TSampleTask sample;
    api::TTask task;
};

TEST_F(AuditNotes, DetailKeyIsBuiltExactlyAndTheRecordCarriesTheFailure)
{
    Open(true);
    api::TAuditDetail* detail = task.GetAuditDetail();
    ASSERT_NE(detail, nullptr);
    const TCheckResultItem line = Line("B2", "SH00000204");
    EXPECT_EQ(line.Note, kPlaceholder);
    const std::string unit = sample.Units[1].UserId;
    // Worked key: the period is padded with "-" to 8 ("2025----") and the unit with spaces to 18,
    // followed by "0" and "0". The report "B2" is padded to 20 with 18 spaces, the planar key
    // "NULL" to 30 with 26, and the tag "SH00000204" to 50 with 40.
    const std::string expected = "2025----" + unit + std::string(18 - unit.size(), ' ') + "0" + "0" + "B2" +
                                 std::string(18, ' ') + "NULL" + std::string(26, ' ') + "SH00000204" +
                                 std::string(40, ' ');
    EXPECT_EQ(detail->MakeKey(KeyOf(line)), expected);

    // A short period is filled with "-", as the stored periods are.
    api::TAuditNoteKey shortPeriod = KeyOf(line);
    // Setting a 4-character period must give the same key as the 8-character stored form.
    shortPeriod.Bbq = "2025";
    EXPECT_EQ(detail->MakeKey(shortPeriod), expected);

    TCheckResultItem typed = line;
    // Spaces around the typed text are trimmed both in the stored note and in the line.
    SaveLineNote(task, typed, "  已核实，为实际数据  ");
    EXPECT_EQ(typed.Note, "已核实，为实际数据");
    ASSERT_TRUE(detail->Locate(KeyOf(line)));
    xbase::Table& t = detail->GetTable();
    // Field texts are trimmed because the table pads them; A2, B2 and C2 hold the report, planar
    // key and tag of the key, D2 the note, E2 the formula and F2 the line's Info.
    const auto field = [&t](const char* name) { return lib::Trim(api::DbfGetFieldText(t, name)); };
    EXPECT_EQ(field("BBQ"), "2025----");
    EXPECT_EQ(field("USERID"), unit);
    EXPECT_EQ(field("ISHJ"), "0");
    EXPECT_EQ(field("A2"), "B2");
    EXPECT_EQ(field("B2"), "NULL");
    EXPECT_EQ(field("C2"), "SH00000204");
    EXPECT_EQ(field("D2"), "已核实，为实际数据");
    EXPECT_EQ(field("E2"), "B1<=B1->B3*0.2");
    EXPECT_EQ(field("F2"), line.Info);
    // Notes are counted per period, unit and "0", so the same unit in period index 0 has none.
    EXPECT_EQ(detail->CountUnitNotes(sample.Periods[1], unit, "0"), 1);
    EXPECT_EQ(detail->CountUnitNotes(sample.Periods[0], unit, "0"), 0);
}

TEST_F(AuditNotes, ADetailReportIndexedOnAnotherKeyIsRefused)
{
    // Seeks on an index of the report alone would reach the notes of other items and delete them.
    Open(true, "A2");
    try {
        task.GetAuditDetail();
        ADD_FAILURE() << "no refusal";
    } catch (const Exception& error) {
        EXPECT_TRUE(std::string(error.what()).starts_with("审核明细表的索引与审核说明的关键字不符: SHMX"))
            << error.what();
    }
}

TEST_F(AuditNotes, DetailNoteShowsAgainGoesWhenTheItemPassesAndExcusesWhenAsked)
{
    Open(true);
    TCheckResultItem line = Line("B2", "SH00000204");
    SaveLineNote(task, line, "已核实");
    // Building the lines again shows the stored note, not the placeholder.
    EXPECT_EQ(Line("B2", "SH00000204").Note, "已核实");  // a later audit shows it again

    // Explained failures are left out only when the task says so.
    task.Option->ignoreAuditNoteExp = true;
    // With ignoreAuditNoteExp the explained item is left out, and B2 then has no failing item left
    // at all.
    EXPECT_TRUE(Seam<api::IAuditSeam>().AuditReportItems(task, Report("B2"), 0).Items.empty());
    task.Option->ignoreAuditNoteExp = false;

    // The item passes: its note goes.
    Report("B2").FindDataCell("B1")->Value = "0";
    Lines("B2");
    EXPECT_FALSE(task.GetAuditDetail()->Locate(KeyOf(line)));
    EXPECT_EQ(task.GetAuditDetail()->CountUnitNotes(sample.Periods[1], sample.Units[1].UserId, "0"), 0);
}

TEST_F(AuditNotes, DetailKeepsABatchItemApartFromItsStoredItem)
{
    Open(true);
    // B2 = -5 makes the batch item B2>=0 fail, and B1 = -1 makes the stored item SH00000102
    // (B1>=0) fail.
    Report("B1").FindDataCell("B2")->Value = "-5";  // the batch line's B2 and the stored item B1>=0 fail
    Report("B1").FindDataCell("B1")->Value = "-1";
    const TCheckResultItem stored = Line("B1", "SH00000102");
    TCheckResultItem batch;
    const TCheckResultItemList lines = Lines("B1");
    for (int i = 0; i < lines.Count(); ++i)
        if (lines.GetItem(i)->Expanded) batch = *lines.GetItem(i);
    ASSERT_TRUE(batch.Expanded);
    // The part after the first "." is a 32-character lowercase hex digest; AuditResultsTest shows
    // it is the MD5 of the item's formula.
    const std::string digest = batch.Tag.substr(batch.Tag.find('.') + 1);
    EXPECT_EQ(digest.size(), 32u);
    EXPECT_EQ(digest.find_first_not_of("0123456789abcdef"), std::string::npos) << batch.Tag;

    TCheckResultItem a = stored, b = batch;
    SaveLineNote(task, a, "收入为负属实");
    // Both notes are saved, and each stays under its own key (tag with or without digest), so
    // neither overwrites the other.
    SaveLineNote(task, b, "成本为负属实");
    api::TAuditDetail& detail = *task.GetAuditDetail();
    ASSERT_TRUE(detail.Locate(KeyOf(stored)));
    EXPECT_EQ(detail.GetNote(), "收入为负属实");
    ASSERT_TRUE(detail.Locate(KeyOf(batch)));
    EXPECT_EQ(detail.GetNote(), "成本为负属实");
    // The C2 field holds the full tag with its digest.
    EXPECT_EQ(lib::Trim(api::DbfGetFieldText(detail.GetTable(), "C2")), batch.Tag);
}

TEST_F(AuditNotes, PlaceholderIsNeverStoredAndAClearedMemoDeletesTheDetailRecord)
{
    Open(true);
    TCheckResultItem line = Line("B2", "SH00000204");
    api::TAuditDetail& detail = *task.GetAuditDetail();
    // Text that begins with the placeholder is not stored even with more words after it, and no
    // record is written.
    SaveLineNote(task, line, std::string(kPlaceholder) + "，补充");
    EXPECT_FALSE(detail.Locate(KeyOf(line)));
    EXPECT_EQ(LiveRecords(detail.GetTable()), 0);

    SaveLineNote(task, line, "说明");
    EXPECT_TRUE(detail.Locate(KeyOf(line)));
    // Text of spaces only trims to empty and deletes the existing detail record.
    SaveLineNote(task, line, "   ");
    EXPECT_FALSE(detail.Locate(KeyOf(line)));
    EXPECT_EQ(LiveRecords(detail.GetTable()), 0);
}

TEST_F(AuditNotes, SheetNotesAreFoundAgainClearedToEmptyAndRemovedWhenTheItemPasses)
{
    Open(false);
    ASSERT_NE(task.AuditNote, nullptr);
    EXPECT_TRUE(task.Option->NeedAuditNote);  // the sheet switches notes on
    EXPECT_TRUE(HasNoteStore(task));
    TCheckResultItem line = Line("B2", "SH00000204");
    // NoteRecNo is -1 while the line has no record in the sheet.
    EXPECT_EQ(line.NoteRecNo, -1);
    SaveLineNote(task, line, "已核实");
    EXPECT_GT(line.NoteRecNo, 0);
    const TCheckResultItem again = Line("B2", "SH00000204");
    EXPECT_EQ(again.Note, "已核实");
    // A later audit finds the same record again and sets its number on the line.
    EXPECT_EQ(again.NoteRecNo, line.NoteRecNo);

    // A cleared memo: the existing record goes; a line without one gets a record with an empty note.
    TCheckResultItem cleared = again;
    // Clearing a line that has a record deletes the record and sets NoteRecNo back to -1. Clearing
    // it again, now with no record, writes a new record with an empty note (240).
    SaveLineNote(task, cleared, "");
    EXPECT_EQ(cleared.NoteRecNo, -1);
    TAuditNote sheet(*task.AuditNote);
    EXPECT_EQ(LiveRecords(sheet.Table()), 0);
    SaveLineNote(task, cleared, "");
    EXPECT_GT(cleared.NoteRecNo, 0);
    EXPECT_EQ(LiveRecords(sheet.Table()), 1);
    // The sheet record is found by report, tag and formula.
    ASSERT_TRUE(sheet.FindNote(task, "B2", false, "SH00000204", "", "B1<=B1->B3*0.2"));
    EXPECT_EQ(sheet.GetNote(), "");

    // A record that cannot be reached is named.
    TCheckResultItem lost = again;
    // Record 99 is past the sheet's records, and SaveLineNote throws an Exception that gives the
    // record number.
    lost.NoteRecNo = 99;
    lost.Note.clear();
    try {
        SaveLineNote(task, lost, "x");
        ADD_FAILURE() << "no error";
    } catch (const Exception& error) {
        EXPECT_STREQ(error.what(), "Can not locate rec:99");
    }

    // The item passes: every note of it goes.
    line = Line("B2", "SH00000204");
    SaveLineNote(task, line, "再次说明");
    ASSERT_TRUE(sheet.FindNote(task, "B2", false, "SH00000204", "", "B1<=B1->B3*0.2"));
    Report("B2").FindDataCell("B1")->Value = "0";
    Lines("B2");
    EXPECT_FALSE(sheet.FindNote(task, "B2", false, "SH00000204", "", "B1<=B1->B3*0.2"));
}

TEST_F(AuditNotes, PackingDropsNotesOfChangedFormulasAndKeepsThoseOfReportsThatWent)
{
    Open(false);
    TCheckResultItem kept = Line("B2", "SH00000204");
    SaveLineNote(task, kept, "仍然有效");
    TCheckResultItem changed = kept;
    // The formula is part of the sheet key, so this save adds a second record beside the one for
    // the current formula.
    changed.Formula = "B1<=B1->B3*0.3";  // the formula as it read before an edit
    changed.NoteRecNo = -1;
    SaveLineNote(task, changed, "旧公式的说明");
    // A report object named GONE that is not among the task's reports; its note is written through
    // the sheet directly.
    api::TcalcRpf gone(&task);
    gone.Name = "GONE";
    TCheckResultItem ofGone = kept;
    ofGone.NoteRecNo = -1;
    TAuditNote sheet(*task.AuditNote);
    ofGone.Note = "已删除报表的说明";
    sheet.SaveLine(task, gone, ofGone);
    EXPECT_EQ(LiveRecords(sheet.Table()), 3);

    // Packing removes the record whose formula no longer matches the B2 report (3 live records
    // become 2). It keeps the note of GONE, a report the task no longer has.
    sheet.PackNotes(task);
    EXPECT_EQ(LiveRecords(sheet.Table()), 2);
    EXPECT_TRUE(sheet.FindNote(task, "B2", false, "SH00000204", "", "B1<=B1->B3*0.2"));
    EXPECT_FALSE(sheet.FindNote(task, "B2", false, "SH00000204", "", "B1<=B1->B3*0.3"));
    EXPECT_TRUE(sheet.FindNote(task, "GONE", false, "SH00000204", "", "B1<=B1->B3*0.2"));
}

TEST(NoteSearchRule, FailuresAgainstNotes)
{
    struct Case {
        int failures, notes;
        bool ignoreExplained, listed;
    };
    // Without ignoreExplained a unit is listed when 2 × notes < failures, for example 3/1 (2 < 3)
    // is listed and 2/1 (2 < 2) is not. With ignoreExplained it is listed when notes < failures,
    // for example 2/1 is listed and 2/2 is not.
    const Case cases[] = {
        {0, 0, false, false}, {1, 0, false, true},  {2, 1, false, false},
        {3, 1, false, true},  {4, 2, false, false}, {5, 2, false, true},
        {2, 1, true, true},   {2, 2, true, false},  {1, 3, true, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LacksNotes(c.failures, c.notes, c.ignoreExplained), c.listed)
            << c.failures << "/" << c.notes << "/" << c.ignoreExplained;
}

TEST_F(AuditNotes, TheSearchWeighsEachUnitsFailuresAgainstItsNotes)
{
    Open(true);
    xbase::Table& xxb = *task.XxbTable();
    const std::string unit = sample.Units[1].UserId;
    // The unit's record is found in the XXB table by current period, user id and "0", and its
    // record number is what the search should report.
    ASSERT_TRUE(api::SeekRecordKey(xxb, task.CurrentBbq, unit, "0"));
    const int recNo = static_cast<int>(xxb.RecNo());
    int failures = 0;
    {
        // As the search audits: every level, the tables read at the unit's record.
        api::TValueGuard<std::bitset<256>> levels(task.AuditLevelScope, task.AuditLevelScope);
        api::TValueGuard<std::uint8_t> scope(task.AuditScopeMode, task.AuditScopeMode);
        task.SetAuditLevelScope(2);
        api::TSwitchGuard tables(api::CalcSwitches().SheetModeFlag, false);
        failures = AuditUnitFailures(task).Total();
    }
    ASSERT_GE(failures, 1);
    const auto listed = [&] {
        std::vector<int> found;
        SearchUnitsWithoutAuditNote(task, found);
        return std::find(found.begin(), found.end(), recNo) != found.end();
    };
    const std::uint8_t mode = task.AuditScopeMode;
    EXPECT_TRUE(listed());
    // The search changes the level scope only while it runs, so the mode is the same afterwards.
    EXPECT_EQ(task.AuditScopeMode, mode);  // every level for the search only

    // Notes of the unit, one after another, until as many as its failures.
    api::TAuditDetail& detail = *task.GetAuditDetail();
    for (int notes = 1; notes <= failures; ++notes) {
        // Each note gets its own formula and tag ("F1", "T1", …), so each is a new record and the
        // unit's count rises by one per pass.
        detail.SaveNote(
            {task.CurrentBbq, unit, "0", "", "F" + std::to_string(notes), "T" + std::to_string(notes), "B1"},
            "说明");
        task.Option->ignoreAuditNoteExp = false;
        // The rule from NoteSearchRule. With 3 failures, for example, one note still leaves the
        // unit listed (2 < 3) and two notes do not (4 < 3 is false).
        EXPECT_EQ(listed(), 2 * notes < failures) << notes << " of " << failures;
        task.Option->ignoreAuditNoteExp = true;
        EXPECT_EQ(listed(), notes < failures) << notes << " of " << failures;
    }
}

TEST_F(AuditNotes, OldNamesAreMovedButNothingIsOverwritten)
{
    Open(false);
    const std::string data = fs::Resolve(task.GetDataPath(), "main") + "/";
    std::filesystem::create_directories(data);
    const auto write = [&data](const std::string& name, const std::string& text) {
        std::ofstream(data + name, std::ios::binary) << text;
    };
    struct Case {
        const char* old;
        const char* fresh;
        bool freshExists;
        bool moved;
    };
    const Case cases[] = {
        {"AUDITNOTE-SYS.FPT", "AUDITNOTE_SYS.FPT", false, true},
        {"AUDITNOTE-SYS.CDX", "AUDITNOTE_SYS.CDX", true, false},  // the new file stays as it is
        {"B-1.DBF", "B_1.DBF", false, false},                     // another report's data are left alone
    };
    // Each new name is removed first, and rewritten with "new" only where the case says it already
    // exists, so each run starts from a known state.
    for (const Case& c : cases) {
        std::filesystem::remove(data + c.fresh);
        write(c.old, "old");
        if (c.freshExists) write(c.fresh, "new");
    }
    // An old-name definition under home's Auditnote folder; the new-name definition is the one the
    // sheet fixture wrote in Open(false).
    home.WriteFile("Auditnote/AUDITNOTE-SYS.RPF", "old definition");
    RepairOldNames(task);
    for (const Case& c : cases) {
        EXPECT_EQ(std::filesystem::exists(data + c.old), !c.moved) << c.old;
        if (c.freshExists) {
            // Where the new file already existed it keeps its own content, and the old file stays
            // beside it.
            EXPECT_EQ(lib::LoadFileToStr(data + c.fresh), "new") << c.fresh;
        }
        EXPECT_EQ(std::filesystem::exists(data + c.fresh), c.moved || c.freshExists) << c.fresh;
    }
    // The definition of the new name exists: the old one is not moved over it.
    EXPECT_TRUE(std::filesystem::exists(home.Str() + "Auditnote/AUDITNOTE-SYS.RPF"));
}

}  // namespace
}  // namespace qs::audit
