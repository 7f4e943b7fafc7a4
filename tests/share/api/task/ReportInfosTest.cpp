/*
 * Tests the report catalogue TReportInfos, whose entries are found by name without regard to case
 * and carry kind, group, caption, alias and visibility. It also tests the catalogue's conf file
 * and TReportHistories, which keeps report names grouped by opening time and holds at most MaxItem
 * groups. TaskCatalogueTest saves a real task folder and reopens it. It checks that analysis
 * reports open on demand, that report kinds are read from file headers, that history and the
 * period list are written when a task goes, and that added reports are catalogued.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "lib/DateUtils.h"
#include "lib/IniFile.h"
#include "platform/base/App.h"
#include "share/api/report/CalcRpf.h"
#include "share/api/report/Cell.h"
#include "share/api/report/DataCell.h"
#include "share/api/report/ReportStream.h"
#include "share/api/storage/RpDataset.h"
#include "share/api/task/ReportInfos.h"
#include "share/api/task/Task.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/TempDir.h"

namespace qs::api {
namespace {

TEST(ReportInfos, SetInfoFindsTheEntryWhateverTheCase)
{
    // A catalogue with no owning task.
    TReportInfos infos(nullptr);
    infos.SetInfo(rkFormatCal, "sheet", true, "G", "", "");
    // A second SetInfo with the same name in other case updates the existing entry in place,
    // including the name's spelling and the kind, and returns it.
    TReportInfo& again = infos.SetInfo(rkView, "SHEET", false, "H", "a", "c");
    ASSERT_EQ(infos.Count(), 1);
    EXPECT_EQ(&again, infos.Find("Sheet"));
    EXPECT_EQ(again.Name, "SHEET");
    EXPECT_EQ(again.Kind, rkView);
    EXPECT_FALSE(again.Visible);
    EXPECT_EQ(again.Owner, &infos);
    EXPECT_EQ(infos.IndexOf("nothing"), -1);
}

TEST(ReportInfos, AnalysisEntriesWithoutGroupGoToTheDefaultGroup)
{
    TReportInfos infos(nullptr);
    infos.SetInfo(rkBasic, "B", true, "", "", "");
    infos.SetInfo(rkQueryList, "L", true, "", "", "");
    infos.SetInfo(rkFormatCal, "F", true, "mine", "", "");
    infos.SetInfo(TReportInfo::kDynamicKind, "D", true, "", "", "");
    // A basic report without a group keeps an empty group.
    EXPECT_EQ(infos.Find("B")->Group, "");
    // The query list and dynamic entries get the default analysis group. The order of insertion is
    // kept.
    const auto defaults = infos.GetByGroup("分析报表");
    ASSERT_EQ(defaults.size(), 2u);
    EXPECT_EQ(defaults[0]->Name, "L");
    EXPECT_EQ(defaults[1]->Name, "D");
    // Group lookup ignores case.
    ASSERT_EQ(infos.GetByGroup("MINE").size(), 1u);
}

TEST(ReportInfos, RemovedEntryStaysWithItsCaller)
{
    TReportInfos infos(nullptr);
    infos.SetInfo(rkFormatCal, "A", true, "", "", "");
    infos.SetInfo(rkFormatCal, "B", true, "", "", "");
    // Remove hands the entry over and takes the name without regard to case. Clear does not touch
    // the removed entry, and a second Remove finds nothing.
    std::unique_ptr<TReportInfo> removed = infos.Remove("a");
    ASSERT_TRUE(removed);
    infos.Clear();
    EXPECT_EQ(removed->Name, "A");
    EXPECT_EQ(infos.Count(), 0);
    EXPECT_FALSE(infos.Remove("a"));
}

TEST(ReportInfos, NameListsAndOrder)
{
    TReportInfos infos(nullptr);
    for (auto [name, kind] :
         {std::pair{"F", rkFormatCal}, {"B", rkBasic}, {"L", rkQueryList}, {"X", rkHoriList}})
        infos.SetInfo(kind, name, true, "", "", "");
    infos.SetInfo(TReportInfo::kDynamicKind, "D", true, "", "", "");

    std::vector<std::string> names{"l"};
    // Only F and X are appended after the existing "l".
    infos.AddAnalysisNames(names);
    EXPECT_EQ(names, (std::vector<std::string>{"l", "F", "X"}));

    std::vector<TReportItem> items;
    for (const char* name : {"B", "f", "Q", "x", "D"}) items.push_back(TReportItem{name});
    // Items matching F, X and D, ignoring case, are removed. Basic B and the uncatalogued Q stay
    // in their order.
    infos.RemoveAnalysisNames(items);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].Name, "B");
    EXPECT_EQ(items[1].Name, "Q");

    // Entries not named keep their order in front.
    infos.SortByList({"x", "L", "F"});
    std::vector<std::string> order;
    for (int i = 0; i < infos.Count(); ++i) order.push_back(infos.Items(i).Name);
    // B and D are unlisted, so they stay first in their order. X, L and F follow in the list's
    // order.
    EXPECT_EQ(order, (std::vector<std::string>{"B", "D", "X", "L", "F"}));
}

TEST(ReportInfos, ConfFileRoundTrip)
{
    test::TempDir dir;
    TReportInfos infos(nullptr);
    infos.SetInfo(rkFormatCal, "固定", true, "组一", "简", "标题");
    infos.SetInfo(rkQueryList, "List", false, "", "", "");
    infos.SetInfo(rkHoriList, "Hori", true, "", "", "");
    infos.SetInfo(rkFloatFormatCal, "Float", true, "", "", "");
    infos.SetInfo(rkView, "View", true, "", "", "");
    infos.SetInfo(rkBasic, "Basic", true, "", "", "");
    infos.SetInfo(TReportInfo::kDynamicKind, "Olap", true, "", "", "");
    // The folder is made when missing.
    const std::string file = TReportInfos::GetConfFileOf(dir.Str() + "task");
    infos.SaveToFile(file);

    const lib::TIniFile ini(file);
    // Only the analysis kinds with a stored type code get a section. The basic and dynamic entries
    // are not written.
    EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"固定", "List", "Hori", "Float", "View"}));
    EXPECT_EQ(ini.ReadSection("固定"),
              (std::vector<std::string>{"name", "caption", "alias", "type", "group", "visible"}));
    for (auto [name, code] : {std::pair{"固定", 2}, {"List", 5}, {"Hori", 6}, {"Float", 7}, {"View", 8}})
        EXPECT_EQ(ini.ReadInteger(name, "type", -1), code) << name;
    // False visibility is written as "0".
    EXPECT_EQ(ini.ReadString("List", "visible", ""), "0");

    TReportInfos back(nullptr);
    back.LoadFromFile(file);
    // Each of the five saved entries comes back with its kind, caption, alias, group and
    // visibility.
    ASSERT_EQ(back.Count(), 5);
    for (int i = 0; i < back.Count(); ++i) {
        const TReportInfo& b = back.Items(i);
        const TReportInfo* a = infos.Find(b.Name);
        ASSERT_TRUE(a) << b.Name;
        EXPECT_EQ(b.Kind, a->Kind) << b.Name;
        EXPECT_EQ(b.Caption, a->Caption);
        EXPECT_EQ(b.Alias, a->Alias);
        EXPECT_EQ(b.Group, a->Group);
        EXPECT_EQ(b.Visible, a->Visible);
    }

    // Saving again replaces the file: an entry taken out does not come back.
    back.Remove("View");
    back.SaveToFile(file);
    TReportInfos third(nullptr);
    third.LoadFromFile(file);
    EXPECT_EQ(third.Count(), 4);
    EXPECT_FALSE(third.Find("View"));
}

TEST(ReportInfos, StoredTypesThatAreNoAnalysisKind)
{
    test::TempDir dir;
    // Codes 3 and 4 read as basic reports; codes outside the table and a missing type likewise.
    const auto file = dir.WriteFile(
        "analyse.conf",
        "[T3]\r\nname=T3\r\ntype=3\r\n[T4]\r\nname=T4\r\ntype=4\r\n[T99]\r\nname=T99\r\ntype=99\r\n"
        "[NoType]\r\nname=NoType\r\n[T1]\r\nname=T1\r\ntype=1\r\n[T7]\r\nname=T7\r\ntype=7\r\n");
    TReportInfos infos(nullptr);
    infos.LoadFromFile(file.string());
    struct Case {
        const char* name;
        std::uint8_t kind;
    };
    // Codes 3 and 4, an unknown code and a missing type all read as basic. Code 1 reads as planar
    // and code 7 as a float format sheet. All read entries are visible.
    for (const Case& c : {Case{"T3", rkBasic},
                          {"T4", rkBasic},
                          {"T99", rkBasic},
                          {"NoType", rkBasic},
                          {"T1", rkPlanar},
                          {"T7", rkFloatFormatCal}}) {
        ASSERT_TRUE(infos.Find(c.name)) << c.name;
        EXPECT_EQ(infos.Find(c.name)->Kind, c.kind) << c.name;
        EXPECT_TRUE(infos.Find(c.name)->Visible) << c.name;
    }
    // Entries read as basic get no group. The float format entry gets the default analysis group.
    EXPECT_EQ(infos.Find("T3")->Group, "");
    EXPECT_EQ(infos.Find("T7")->Group, "分析报表");
    infos.SaveToFile(file.string());
    // Saving writes only T7, so the basic and planar entries read above are dropped from the file.
    EXPECT_EQ(lib::TIniFile(file.string()).ReadSections(), (std::vector<std::string>{"T7"}));
}

TEST(ReportHistories, KeepsTheNewestItems)
{
    TReportHistories histories(nullptr);
    // A new history holds at most 7 groups.
    EXPECT_EQ(histories.MaxItem(), 7);
    // Eight openings at times 1 to 8 overflow the limit, so the oldest group, at time 1, is
    // dropped.
    for (int opening = 1; opening <= 8; ++opening) histories.AddName("R" + std::to_string(opening), opening);
    ASSERT_EQ(histories.Count(), 7);
    EXPECT_EQ(histories.Items(0).GetTime(), 2);
    EXPECT_EQ(histories.Items(6).GetTime(), 8);
    // The same name at the same time, ignoring case, is not added twice. A new name joins the
    // existing group for time 8.
    histories.AddName("r8", 8);  // already there, ignoring case
    histories.AddName("S", 8);
    EXPECT_EQ(histories.Items(6).Names(), (std::vector<std::string>{"R8", "S"}));
    EXPECT_TRUE(histories.Items(6).RemoveName("s"));
    EXPECT_FALSE(histories.Items(6).RemoveName("s"));
    // Time 1 was dropped, so asking for it with false gives nullptr.
    EXPECT_EQ(histories.FindOrAdd(false, 1), nullptr);
    // Shrinking the limit drops the oldest groups first, leaving times 7 and 8.
    histories.SetMaxItem(2);
    ASSERT_EQ(histories.Count(), 2);
    EXPECT_EQ(histories.Items(0).GetTime(), 7);
    // With no room at all a name can still be recorded; nothing is kept.
    histories.SetMaxItem(0);
    histories.AddName("Z", 9);
    EXPECT_EQ(histories.Count(), 0);
}

TEST(ReportHistories, FileRoundTrip)
{
    test::TempDir dir;
    const std::string file = dir.Str() + "his.sys";
    TReportHistories histories(nullptr);
    // A time is a day count plus the fraction of the day, here in whole seconds, so the text form
    // can bring it back exactly.
    const double first = lib::EncodeDate(2024, 3, 1) + (13 * 3600 + 5 * 60 + 9) / 86400.0;
    const double second = lib::EncodeDate(2024, 12, 31) + (23 * 3600 + 59 * 60 + 59) / 86400.0;
    histories.AddName("甲表", first);
    histories.AddName("B", first);
    histories.AddName("C", second);
    histories.SetMaxItem(5);
    histories.SaveToFile(file);

    const lib::TIniFile ini(file);
    // The option section comes first, then one numbered section per group in time order.
    EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"option", "item0", "item1"}));
    // Times are written as year-month-day hour:minute:second.
    EXPECT_EQ(ini.ReadString("item0", "time", ""), "2024-03-01 13:05:09");
    // Names are joined by commas in the order they were added.
    EXPECT_EQ(ini.ReadString("item0", "reports", ""), "甲表,B");

    TReportHistories back(nullptr);
    back.LoadFromFile(file);
    EXPECT_EQ(back.MaxItem(), 5);
    ASSERT_EQ(back.Count(), 2);
    EXPECT_EQ(back.Items(0).GetTime(), first);
    EXPECT_EQ(back.Items(0).Names(), (std::vector<std::string>{"甲表", "B"}));
    EXPECT_EQ(back.Items(1).GetTime(), second);

    // A missing file reads as empty; a section without a readable time is skipped.
    TReportHistories none(nullptr);
    none.LoadFromFile(dir.Str() + "missing.sys");
    EXPECT_EQ(none.Count(), 0);
    // In this file maxItem is trimmed. Section x has an unreadable time and y an impossible date,
    // so both are skipped. In z a slashed date is accepted and the empty name is dropped.
    dir.WriteFile(
        "odd.sys",
        "[option]\r\nmaxItem= 3 \r\n[x]\r\ntime=yesterday\r\nreports=A\r\n[y]\r\ntime=2024-02-30\r\n"
        "[z]\r\ntime=2020/1/2\r\nreports=A,,B\r\n");
    TReportHistories odd(nullptr);
    odd.LoadFromFile(dir.Str() + "odd.sys");
    EXPECT_EQ(odd.MaxItem(), 3);
    ASSERT_EQ(odd.Count(), 1);
    EXPECT_EQ(odd.Items(0).GetTime(), lib::EncodeDate(2020, 1, 2));
    EXPECT_EQ(odd.Items(0).Names(), (std::vector<std::string>{"A", "B"}));
}

// A task folder written by the task itself: the information report and a fixed analysis sheet.
class TaskCatalogueTest : public ::testing::Test {
protected:
    // The scripted UI records messages, so the test can check that opening and saving raised none.
    void SetUp() override { ui = &test::InstallScriptedUi(); }

    // Makes a report with a 1 by 2 grid. DefinitionChanged is set so that SaveAll writes the
    // report's file.
    static TOwned<TReport> MakeReport(TTask& task, const std::string& name, std::uint8_t kind)
    {
        auto report = MakeOwned<TcalcRpf>(&task);
        report->Name = name;
        report->Kind = kind;
        report->SetGridSize(1, 2);
        report->DefinitionChanged = 1;
        return AdoptOwned<TReport>(std::move(report));
    }

    // Saves a task with the information report XXB and the sheet Sheet in the temp folder, and
    // returns the folder. The optimize flag sets whether analysis reports open only on demand.
    std::string WriteTask(bool optimize)
    {
        std::filesystem::create_directories(dir / "_Reports");
        TTask task;
        task.FileName = dir.Str() + "TASK.PRJ";
        task.XxbName = "XXB";
        task.OptimizeAnalyseOpen = optimize;
        auto xxb = MakeReport(task, "XXB", rkBasic);
        for (int col = 0; col < 2; ++col) {
            TMainCell& main = *xxb->GetCell(0, col)->MainCell();
            main.Kind = mkData;
            TDataCell& cell = *main.GetDataCell();
            cell.DataType =
                col == 0 ? dtN : dtI;  // the number cell carries the same note but is not an integer
            // The note has spaces around it, yet it is still matched as the unit count note.
            cell.Note = {" 户数 "};
            // Each data cell gets the next unique id from the report's counter.
            cell.id = ++xxb->MaxCellUniqueId;
        }
        // The header cell that keeps who returned the data.
        TMainCell& back = *xxb->AddHeadCell("BackUser").HeadMainCell();
        back.Kind = mkData;
        back.GetDataCell()->DataType = dtC;
        back.GetDataCell()->Width = 20;
        back.GetDataCell()->id = ++xxb->MaxCellUniqueId;
        task.AddReport(std::move(xxb));
        auto sheet = MakeReport(task, "Sheet", rkFormatCal);
        sheet->Groupname = "组一";
        sheet->Alias = "简";
        task.AddReport(std::move(sheet));
        task.Modified = true;
        // Writes TASK.PRJ, the report files under _Reports and the catalogue conf file.
        task.SaveAll();
        return dir.Str();
    }

    App app;
    test::ScriptedUi* ui = nullptr;
    test::TempDir dir;
};

TEST_F(TaskCatalogueTest, AnalysisReportsOpenOnDemand)
{
    const std::string folder = WriteTask(true);
    EXPECT_TRUE(std::filesystem::exists(dir / "_Reports/Sheet.RPF"));
    EXPECT_EQ(lib::TIniFile(TReportInfos::GetConfFileOf(folder)).ReadString("Sheet", "group", ""), "组一");
    double openTime = 0;
    {
        TTask task;
        // With the option set, only XXB is loaded. Sheet is only catalogued and cannot be found
        // until it is opened.
        task.LoadFromFolder(folder, true);
        openTime = task.CreateTime;
        ASSERT_EQ(task.Reports.size(), 1u);
        EXPECT_TRUE(task.AnalysisReports.empty());
        EXPECT_EQ(task.FindReport("sheet"), nullptr);
        TReportInfo* entry = task.ReportCatalogue->Find("SHEET");
        ASSERT_TRUE(entry);
        EXPECT_EQ(entry->Kind, rkFormatCal);
        EXPECT_EQ(entry->Alias, "简");
        EXPECT_FALSE(entry->IsLoaded());
        // The information report's integer cell noted "户数", not the number cell before it.
        ASSERT_TRUE(task.UnitCountCell);
        EXPECT_EQ(task.UnitCountCell->DataType, dtI);
        // The name of the head cell that keeps who returned the data is recorded. The task has no
        // backup date cell.
        EXPECT_EQ(task.BackUserCell, "BackUser");
        EXPECT_TRUE(task.HasBackupUserCell());
        EXPECT_FALSE(task.HasBackupDateCell());

        // Saving without having opened the sheet keeps it in the task.
        task.Modified = true;
        task.SaveAll();
        TTask listed;
        listed.LoadTaskFileOnly(folder + "TASK.PRJ");
        // Read without opening reports, the names are sorted by their files' headers.
        ASSERT_EQ(listed.Reports.size(), 1u);
        ASSERT_EQ(listed.AnalysisReports.size(), 1u);
        EXPECT_EQ(listed.AnalysisReports[0].Name, "Sheet");
        EXPECT_TRUE(ui->Messages().empty());

        // The first OpenReport loads the file and adds the report to AnalysisReports. The second
        // returns the same object, and the entry then counts as loaded.
        TReport* opened = task.ReportCatalogue->OpenReport("sheet");
        ASSERT_TRUE(opened);
        EXPECT_EQ(opened->ColCount, 2);
        EXPECT_EQ(task.FindReport("Sheet"), opened);
        EXPECT_EQ(task.ReportCatalogue->OpenReport("SHEET"), opened);
        ASSERT_EQ(task.AnalysisReports.size(), 1u);
        EXPECT_TRUE(entry->IsLoaded());
    }
    // The opening is recorded in "his.sys" under the task's creation time.
    TReportHistories history(nullptr);
    // The history was written when the task left the block above.
    history.LoadFromFile(folder + "his.sys");
    ASSERT_EQ(history.Count(), 1);
    EXPECT_EQ(history.Items(0).GetTime(), openTime);
    EXPECT_EQ(history.Items(0).Names(), (std::vector<std::string>{"Sheet"}));

    // A task read without its reports does not wipe the history when it goes; what it opened is added.
    {
        TTask listed;
        listed.LoadTaskFileOnly(folder + "TASK.PRJ");
        listed.CreateTime = openTime + 1;  // times are whole seconds: keep the two openings apart
        // Records the name under this task's CreateTime. It is saved when the task goes, as a
        // second group after the first one.
        listed.ReportHistories->Add("Other");
    }
    TReportHistories kept(nullptr);
    kept.LoadFromFile(folder + "his.sys");
    ASSERT_EQ(kept.Count(), 2);
    EXPECT_EQ(kept.Items(0).Names(), (std::vector<std::string>{"Sheet"}));
    EXPECT_EQ(kept.Items(1).Names(), (std::vector<std::string>{"Other"}));
}

TEST_F(TaskCatalogueTest, WithoutTheOptionEveryReportOpens)
{
    const std::string folder = WriteTask(false);
    TTask task;
    task.LoadFromFolder(folder, true);
    ASSERT_EQ(task.Reports.size(), 1u);
    ASSERT_EQ(task.AnalysisReports.size(), 1u);
    EXPECT_EQ(task.AnalysisReports[0].Object->Groupname, "组一");
    // Changed definitions are written back by SaveAll; a value change of a calculation sheet too.
    TReport& sheet = *task.AnalysisReports[0].Object;
    // SaveAll writes the changed sheet and clears its Modified flag. Reloading shows the new row
    // count.
    sheet.Modified = 1;
    sheet.SetGridSize(3, 2);
    task.SaveAll();
    EXPECT_FALSE(sheet.Modified);
    TTask again;
    again.LoadFromFolder(folder, true);
    EXPECT_EQ(again.FindReport("Sheet")->RowCount, 3);
}

TEST_F(TaskCatalogueTest, KindFromTheReportFileHeader)
{
    WriteTask(false);
    const std::string sheet = test::ReadFileBytes(dir / "_Reports/Sheet.RPF");
    const std::size_t kindAt = sheet.find('\0') + 5;  // after the version stamp and the highest cell id
    ASSERT_EQ(static_cast<unsigned char>(sheet[kindAt]), 0x42);
    struct Case {
        const char* name;
        std::string bytes;
        int kind;
    };
    std::string badKind = sheet;
    badKind[kindAt] = 0x49;  // code 9 names no kind
    // The whole file and a header cut just after the kind byte both read. A cut before the kind
    // byte, a file with no stamp or an unknown code gives -1.
    for (const Case& c : {Case{"whole", sheet, rkFormatCal},
                          {"header", sheet.substr(0, kindAt + 1), rkFormatCal},
                          {"short", sheet.substr(0, kindAt), -1},
                          {"nostamp", "abc", -1},
                          {"bad", badKind, -1}}) {
        const auto file = dir.WriteFile(std::string("k/") + c.name + ".RPF", c.bytes);
        EXPECT_EQ(ReadReportFileKind(file.string()), c.kind) << c.name;
    }
    // A missing file gives -1.
    EXPECT_EQ(ReadReportFileKind(dir.Str() + "k/none.RPF"), -1);
    // The information report is stored with code 4, which reads back as basic.
    EXPECT_EQ(ReadReportFileKind(dir.Str() + "_Reports/XXB.RPF"), rkBasic);
}

TEST_F(TaskCatalogueTest, MissingReportFileFailsTheOpening)
{
    const std::string folder = WriteTask(true);
    std::filesystem::remove(dir / "_Reports/Sheet.RPF");
    TTask task;
    task.LoadFromFolder(folder, true);
    // A missing report file makes OpenReport throw and adds no report to the task.
    EXPECT_THROW(task.ReportCatalogue->OpenReport("Sheet"), qs::Exception);
    EXPECT_EQ(task.FindReport("Sheet"), nullptr);
    // A name from the file may not lead out of the report folder.
    task.ReportCatalogue->SetInfo(rkFormatCal, "..\\..\\x", true, "", "", "");
    EXPECT_THROW(task.ReportCatalogue->OpenReport("..\\..\\x"), qs::Exception);
}

TEST_F(TaskCatalogueTest, PeriodListIsKeptOnlyWithADataFolder)
{
    const std::string folder = WriteTask(false);
    {
        TTask task;
        // The period list is written when the task goes, but only if the data folder exists, so
        // this first task leaves no file.
        task.LoadFromFolder(folder, false);
        task.BbqList = {"20240100", "20240200"};
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "data"));
    std::filesystem::create_directories(dir / "data");
    {
        TTask task;
        task.LoadFromFolder(folder, false);
        task.BbqList = {"20240100", "20240200"};
    }
    // One period per line with CRLF, in the list's order.
    EXPECT_EQ(test::ReadFileBytes(dir / "data/BBqList.LST"), "20240100\r\n20240200\r\n");
}

TEST_F(TaskCatalogueTest, ReportsAddedToTheTaskAreCatalogued)
{
    TTask task;
    task.XxbName = "Info";
    // An information report of an analysis kind is still written with the information report's code.
    task.AddReport(MakeReport(task, "info", rkView));
    task.AddReport(MakeReport(task, "B", rkBasic));
    TReportInfo* info = task.ReportCatalogue->Find("INFO");
    ASSERT_TRUE(info);
    EXPECT_TRUE(info->IsLoadedXxb());
    // The information report is flagged as such and stored with code 4, whatever its own kind.
    EXPECT_EQ(info->GetTypeCode(), 4);
    // A basic report added without a group gets the basic report group.
    EXPECT_EQ(task.ReportCatalogue->Find("b")->Group, "基本报表");
    task.AnalysisReports.front().Object->UseSubstitute = 1;
    // With UseSubstitute set, AddReport returns an entry that counts as a dynamic analysis.
    EXPECT_TRUE(task.ReportCatalogue->AddReport(*task.AnalysisReports.front().Object).IsDynamicAnalysis());
}

TEST_F(TaskCatalogueTest, CloseDatasetTablesFreesTheOtherDatasetsOfBasicReports)
{
    TTask task;
    task.AddReport(MakeReport(task, "B", rkBasic));
    task.AddReport(MakeReport(task, "F", rkFormatCal));
    for (const char* name : {"B", "F"}) {
        TReport& report = *task.FindReport(name);
        report.Datasets.emplace_back("other", std::make_unique<TRpDataset>());
        report.CurrentTable = report.Datasets.back().second.get();
    }
    // Basic reports lose their extra datasets and CurrentTable is cleared. The format sheet keeps
    // its dataset.
    task.CloseDatasetTables();
    EXPECT_TRUE(task.FindReport("B")->Datasets.empty());
    EXPECT_EQ(task.FindReport("B")->CurrentTable, nullptr);  // back on the (unopened) main table
    EXPECT_EQ(task.FindReport("F")->Datasets.size(), 1u);
}

}  // namespace
}  // namespace qs::api
