// Switching the task's current dataset, same-unit datasets and the tax-authority datasets, over the
// sample task folder and the DBF engine.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "lib/IntList.h"
#include "lib/NumberText.h"
#include "lib/RtlText.h"
#include "platform/base/App.h"
#include "platform/base/Error.h"
#include "platform/encoding/Gbk.h"
#include "platform/xbase/Table.h"
#include "scripts/sampletask/SampleTask.h"
#include "share/api/folder/TaskFolder.h"
#include "share/api/report/CalcSwitches.h"
#include "share/api/report/DataCell.h"
#include "share/api/report/Report.h"
#include "share/api/storage/RpDataset.h"
#include "share/api/storage/RpRecord.h"
#include "share/api/task/RegisterInfo.h"
#include "share/api/task/SameBBHDataSetMgr.h"
#include "share/api/task/Task.h"
#include "share/api/task/UnitRecords.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/TempDir.h"

namespace qs::api {
namespace {

namespace stdfs = std::filesystem;

class TaskCurrentDatasetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::InstallScriptedUi();
        sample = sample::MakeSampleTask(dir.Str() + "sample");
        task.LoadFromFolder(dir.Str() + "sample", true);
        task.OpenReportTables(task.Reports);
        SelectUnit(1, 1);
    }

    // The unit becomes the task's current unit, and the information table stands on its record (which
    // is what copying a unit reads outside sheet mode).
    void SelectUnit(int unit, int period)
    {
        const sample::TSampleUnit& u = sample.Units[static_cast<std::size_t>(unit)];
        task.CurrentBbq = sample.Periods[static_cast<std::size_t>(period)];
        task.CurrentUserid = u.UserId;
        task.CurrentBtype = u.Btype;
        ASSERT_TRUE(Xxb().SeekKey(task.CurrentBbq, u.UserId, u.Btype));
    }

    std::string DataDir() const { return dir.Str() + "sample/data/"; }

    // A dataset folder with a "Userinfo.ini" of the given lines (written in GBK, as on disk).
    void MakeDataset(const std::string& name, const std::vector<std::string>& lines)
    {
        stdfs::create_directories(DataDir() + name);
        std::ofstream out(DataDir() + name + "/Userinfo.ini", std::ios::binary);
        for (const std::string& line : lines) out << enc::Utf8ToGbk(line) << "\r\n";
    }

    // The information table of a dataset folder, made empty by the report's own writer.
    void MakeXxbTable(const std::string& dataset)
    {
        TRpDataset table;
        Xxb().OpenDataset(table, DataDir() + dataset + "/XXB.Dbf", true);
        Xxb().CurrentTable = Xxb().MainTable.get();
    }

    // Makes the task one with tax-authority datasets: an "SD" task registered as "000000" whose
    // information report has the attribute cell (the sample's contact-phone cell stands in for it).
    void MakeTaxAuthorityTask()
    {
        task.TaskTag = "SD01";
        task.RegInfo->UserId = "000000";
        task.TaxAuthorityCell = Xxb().FindDataCellByName("B2");
        ASSERT_NE(task.TaxAuthorityCell, nullptr);
    }

    TReport& Xxb() { return *task.GetXxbReport(); }
    TReport& B1() { return *task.FindReport("B1"); }

    static std::string FileOf(const TReport& report) { return report.MainTable->FileNameOverride; }

    // Whether the table holds a record of the task's current unit.
    bool HoldsCurrentUnit(TRpDataset* table)
    {
        return table && table->Table() &&
               SeekKey(*table->Table(), MakeRecordKey(task.CurrentBbq, task.CurrentUserid, task.CurrentBtype));
    }

    App app;
    test::TempDir dir;
    sample::TSampleTask sample;
    TTask task;
};

TEST_F(TaskCurrentDatasetTest, SwitchingToANewDatasetAndBack)
{
    ASSERT_GT(B1().MainTable->RecordCount(), 0);
    task.SetCurrentDataset("Year2");
    EXPECT_EQ(task.GetCurrentDataset(), "Year2");
    // A dataset that does not exist yet starts as a folder of empty tables; the main data stay.
    for (const std::string& name : {std::string("XXB"), std::string("B1")}) {
        TReport& report = *task.FindReport(name);
        EXPECT_TRUE(report.MainTable->Active()) << name;
        EXPECT_EQ(FileOf(report), DataDir() + "Year2/" + name + ".Dbf");
        EXPECT_EQ(report.MainTable->RecordCount(), 0) << name;
    }
    EXPECT_FALSE(task.IsSameBbhDataset());

    task.SetCurrentDataset("main");
    EXPECT_EQ(FileOf(B1()), DataDir() + "main/B1.Dbf");
    EXPECT_EQ(B1().MainTable->RecordCount(), static_cast<int>(sample.Units.size() * sample.Periods.size()));
    EXPECT_EQ(B1().CurrentTable, B1().MainTable.get());
}

TEST_F(TaskCurrentDatasetTest, NamesLeadingOutOfTheDataFolderChangeNothing)
{
    const std::string mainFile = FileOf(B1());
    for (const char* name :
         {"", "..", "../other", "main/../../x", "a/b", "a\\b", "/tmp", "\\tmp", "C:\\data"}) {
        EXPECT_THROW(task.SetCurrentDataset(name), Exception) << name;
        EXPECT_THROW(task.SetDatasetName(name), Exception) << name;
        EXPECT_EQ(task.CurrentDataset, "main") << name;
        EXPECT_TRUE(B1().MainTable->Active()) << name;
        EXPECT_EQ(FileOf(B1()), mainFile) << name;
    }
    EXPECT_FALSE(stdfs::exists(dir.Str() + "sample/other"));
}

TEST_F(TaskCurrentDatasetTest, SetDatasetNameOnlyClosesTheTables)
{
    task.SetDatasetName("main");  // same name: nothing happens
    EXPECT_TRUE(B1().MainTable->Active());
    task.SetDatasetName("Rebuilt");
    EXPECT_EQ(task.CurrentDataset, "Rebuilt");
    EXPECT_FALSE(B1().MainTable->Active());
    EXPECT_FALSE(Xxb().MainTable->Active());
    EXPECT_FALSE(stdfs::exists(DataDir() + "Rebuilt"));
}

TEST_F(TaskCurrentDatasetTest, TheDatasetsUserInfoGivesTheRegisteredUnit)
{
    WriteUserInfoFile(task.GetUserInfoFile(), "UP0", "320100000000001", false, "南京汇总单位");
    MakeDataset("Other", {"UpId=UP9", "UserId=999", "UserName=其他单位"});
    MakeDataset("NoUnit", {"UpId=X", "UserName=无代码"});

    task.SetCurrentDataset("Other");
    EXPECT_EQ(task.RegInfo->UserId, "999");
    EXPECT_EQ(task.RegInfo->UserName, "其他单位");
    EXPECT_EQ(task.RegInfo->UpId, "UP9");

    // An empty unit id: the main dataset's unit.
    task.SetCurrentDataset("NoUnit");
    EXPECT_EQ(task.RegInfo->UserId, "320100000000001");
    EXPECT_EQ(task.RegInfo->UserName, "南京汇总单位");

    // Without a "Userinfo.ini" the registered unit stays.
    task.SetCurrentDataset("Bare");
    EXPECT_EQ(task.RegInfo->UserId, "320100000000001");
}

TEST_F(TaskCurrentDatasetTest, ASameUnitDatasetLinkedToMainKeepsTheMainTables)
{
    MakeDataset("SU1", {"UserId=SU", "SameBBH=true"});
    MakeXxbTable("SU1");
    const xbase::Table* b1Table = B1().MainTable->Table();
    const std::string b1File = FileOf(B1());

    task.SetCurrentDataset("SU1");
    EXPECT_EQ(task.CurrentDataset, "SU1");
    EXPECT_TRUE(task.IsSameBbhDataset());
    // Not even reopened: the linked dataset was current already.
    EXPECT_EQ(B1().MainTable->Table(), b1Table);
    EXPECT_EQ(FileOf(B1()), b1File);
    // Only the unit list is the dataset's own.
    EXPECT_EQ(FileOf(Xxb()), DataDir() + "SU1/XXB.Dbf");
    EXPECT_EQ(Xxb().MainTable->RecordCount(), 0);
    EXPECT_EQ(task.RegInfo->UserId, "SU");
}

TEST_F(TaskCurrentDatasetTest, ASameUnitDatasetReadsItsLinkedDataset)
{
    task.SetCurrentDataset("Linked");  // makes the linked dataset's folder and tables
    task.SetCurrentDataset("main");
    MakeDataset("SU2", {"SameBBH=true", "LinkedDataset=Linked"});
    MakeXxbTable("SU2");

    task.SetCurrentDataset("SU2");
    EXPECT_EQ(task.CurrentDataset, "SU2");
    EXPECT_EQ(FileOf(B1()), DataDir() + "Linked/B1.Dbf");
    EXPECT_TRUE(B1().MainTable->Active());
    EXPECT_EQ(FileOf(Xxb()), DataDir() + "SU2/XXB.Dbf");
    EXPECT_TRUE(Xxb().MainTable->Active());
}

TEST_F(TaskCurrentDatasetTest, ASameUnitDatasetWithoutItsLinkedFolderChangesNothing)
{
    MakeDataset("SU3", {"UserId=SU3", "SameBBH=true", "LinkedDataset=Gone"});
    MakeXxbTable("SU3");
    const std::string userId = task.RegInfo->UserId;
    const std::string xxbFile = FileOf(Xxb());

    task.SetCurrentDataset("SU3");
    EXPECT_EQ(task.CurrentDataset, "main");
    EXPECT_EQ(FileOf(Xxb()), xxbFile);
    EXPECT_TRUE(Xxb().MainTable->Active());
    EXPECT_EQ(task.RegInfo->UserId, userId);
}

TEST_F(TaskCurrentDatasetTest, WhenTheTaskUsesTaxAuthorityDatasets)
{
    EXPECT_FALSE(task.HasTaxAuthorityDatasets());
    EXPECT_FALSE(task.UsesTaxAuthorityDatasets());
    MakeTaxAuthorityTask();
    EXPECT_TRUE(task.HasTaxAuthorityDatasets());
    EXPECT_TRUE(task.UsesTaxAuthorityDatasets());
    EXPECT_FALSE(task.IsSameBbhDataset());
    task.TaskTag = "SDDQ1";
    EXPECT_FALSE(task.UsesTaxAuthorityDatasets());
    task.TaskTag = "SDJT1";
    EXPECT_FALSE(task.UsesTaxAuthorityDatasets());
    task.TaskTag = "SD01";

    task.SetCurrentDataset("国税");
    EXPECT_TRUE(task.UsesTaxAuthorityDatasets());
    EXPECT_TRUE(task.IsSameBbhDataset());
    task.TaskTag = "SDJT1";
    EXPECT_FALSE(task.UsesTaxAuthorityDatasets());
    task.TaskTag = "SD01";
    task.SetCurrentDataset("Other");
    EXPECT_FALSE(task.UsesTaxAuthorityDatasets());
    EXPECT_FALSE(task.IsSameBbhDataset());
}

TEST_F(TaskCurrentDatasetTest, TheMaskChoosesTheTaxAuthorityDataset)
{
    MakeTaxAuthorityTask();
    OpenTaxDatasets(task, false);
    struct Case {
        const char* mask;
        bool national, local, foreign;
    };
    const Case cases[] = {
        {"1", false, true, false},     // read as "001"
        {"010", true, false, false},   //
        {"111", false, false, true},   // the first place wins
        {"011", true, false, false},   //
        {"000", false, false, false},  //
        {"", false, false, false},     //
        {"1010", true, false, false},  // the last three places: "010"
    };
    int unit = 0;
    for (const Case& c : cases) {
        SelectUnit(unit % 4, unit / 4);
        ++unit;
        task.CopyUnitToTaxDatasets(c.mask);
        for (TReport* report : {&Xxb(), &B1()}) {
            EXPECT_EQ(HoldsCurrentUnit(report->NationalTaxTable.get()), c.national) << c.mask << report->Name;
            EXPECT_EQ(HoldsCurrentUnit(report->LocalTaxTable.get()), c.local) << c.mask << report->Name;
            EXPECT_EQ(HoldsCurrentUnit(report->ForeignTaxTable.get()), c.foreign) << c.mask << report->Name;
        }
    }
}

TEST_F(TaskCurrentDatasetTest, ATaxAuthorityDatasetCopiesBackIntoMain)
{
    MakeTaxAuthorityTask();
    OpenTaxDatasets(task, false);
    task.CopyUnitToTaxDatasets("001");
    const std::string key = MakeRecordKey(task.CurrentBbq, task.CurrentUserid, task.CurrentBtype);
    const std::string field = B1().DataCells[0]->GetDbFieldName();

    task.SetCurrentDataset("地税");
    EXPECT_EQ(FileOf(B1()), DataDir() + "地税/B1.Dbf");
    // The main dataset's tables are open beside the report's own, which stays the one it works on.
    ASSERT_NE(B1().MainDatasetTable, nullptr);
    EXPECT_TRUE(B1().MainDatasetTable->Active());
    EXPECT_EQ(B1().CurrentTable, B1().MainTable.get());

    xbase::Table& local = *B1().MainTable->Table();
    ASSERT_TRUE(SeekKey(local, key));
    B1().DataCells[0]->WriteValueToDataset(local, "4321.5");
    ASSERT_EQ(local.Flush(), 0);
    ASSERT_TRUE(Xxb().SeekKey(task.CurrentBbq, task.CurrentUserid, task.CurrentBtype));

    task.CopyUnitToTaxDatasets("");
    xbase::Table& main = *B1().MainDatasetTable->Table();
    ASSERT_TRUE(SeekKey(main, key));
    EXPECT_DOUBLE_EQ(lib::StrToDoubleDef(lib::Trim(RecGetField(main, field)), 0), 4321.5);
}

TEST_F(TaskCurrentDatasetTest, TheAttributeOfTheCurrentUnitDrivesTheCopy)
{
    EXPECT_EQ(task.GetCurrentTaxAuthorityText(), "");  // no attribute cell
    MakeTaxAuthorityTask();
    OpenTaxDatasets(task, false);
    TRpDataset& xxbTable = *Xxb().MainTable;
    task.SetTaxAuthorityText(xxbTable, " 01");
    ASSERT_EQ(xxbTable.Table()->Flush(), 0);
    EXPECT_EQ(task.GetTaxAuthorityText(xxbTable), "01");
    EXPECT_EQ(task.GetCurrentTaxAuthorityText(), "01");

    task.SyncTaxDatasets();  // "01" reads as "001"
    EXPECT_TRUE(HoldsCurrentUnit(B1().LocalTaxTable.get()));
    EXPECT_FALSE(HoldsCurrentUnit(B1().NationalTaxTable.get()));

    // A district or group task synchronises nothing.
    SelectUnit(2, 1);
    task.SetTaxAuthorityText(xxbTable, "010");
    ASSERT_EQ(xxbTable.Table()->Flush(), 0);
    task.TaskTag = "SDDQ1";
    task.SyncTaxDatasets();
    EXPECT_FALSE(HoldsCurrentUnit(B1().NationalTaxTable.get()));
    task.TaskTag = "SD01";
    task.SyncTaxDatasets();
    EXPECT_TRUE(HoldsCurrentUnit(B1().NationalTaxTable.get()));

    // In sheet mode the information sheet's value counts, not the table.
    TSwitchGuard sheetMode(CalcSwitches().SheetModeFlag, true);
    task.TaxAuthorityCell->SetValue("100");
    EXPECT_EQ(task.GetCurrentTaxAuthorityText(), "100");
}

TEST_F(TaskCurrentDatasetTest, TheInformationRecordReachesTheSameUnitDatasetsOfTheSelectedGroup)
{
    MakeTaxAuthorityTask();
    MakeDataset("SUMain", {"SameBBH=true"});
    MakeDataset("SUNational", {"SameBBH=true", "LinkedDataset=国税"});
    MakeXxbTable("SUMain");
    MakeXxbTable("SUNational");
    const std::string key = MakeRecordKey(task.CurrentBbq, task.CurrentUserid, task.CurrentBtype);

    TDatasetTables tables;
    task.SameBbhDatasets->GetDatasets("国税", tables);
    ASSERT_EQ(tables.size(), 1u);
    TRpDataset* national = tables[0].second;
    task.SameBbhDatasets->GetDatasets("main", tables);
    ASSERT_EQ(tables.size(), 1u);
    TRpDataset* inMain = tables[0].second;

    task.CopyUnitToTaxDatasets("100");  // 外税 has no same-unit group: "main" stays chosen
    task.CopyUnitToTaxDatasets("100");  // again: the record is replaced, not added twice
    EXPECT_TRUE(SeekKey(*inMain->Table(), key));
    EXPECT_EQ(inMain->RecordCount(), 1);
    EXPECT_FALSE(SeekKey(*national->Table(), key));

    SelectUnit(2, 0);
    const std::string key2 = MakeRecordKey(task.CurrentBbq, task.CurrentUserid, task.CurrentBtype);
    task.CopyUnitToTaxDatasets("110");  // 国税's group replaces "main"
    EXPECT_TRUE(SeekKey(*national->Table(), key2));
    EXPECT_FALSE(SeekKey(*inMain->Table(), key2));
}

// ---- the same-unit dataset manager ----

TEST_F(TaskCurrentDatasetTest, WithoutSameUnitDatasetsTheListStaysAsItWas)
{
    MakeDataset("Plain", {"SameBBH=false"});
    TRpDataset marker;
    TDatasetTables list{{"kept", &marker}};
    task.SameBbhDatasets->GetDatasets("main", list);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].first, "kept");
    EXPECT_EQ(task.SameBbhDatasets->GroupCount(), 0);

    // Nothing was built, so the next call looks again and finds a dataset made since.
    MakeDataset("Late", {"SameBBH=true"});
    MakeXxbTable("Late");
    task.SameBbhDatasets->GetDatasets("main", list);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].first, "Late");
}

TEST_F(TaskCurrentDatasetTest, SameUnitDatasetsAreGroupedByTheirLinkedDataset)
{
    MakeDataset("B_su", {"SameBBH=true", "LinkedDataset=main"});
    MakeDataset("a_su", {"SameBBH=true"});  // no link: "main"
    MakeDataset("c_su", {"SameBBH=true", "LinkedDataset=国税"});
    MakeDataset("NoTable", {"SameBBH=true"});  // left out: no information table
    for (const char* name : {"B_su", "a_su", "c_su"}) MakeXxbTable(name);

    TSameBBHDataSetMgr& mgr = *task.SameBbhDatasets;
    TDatasetTables main, national;
    mgr.GetDatasets("MAIN", main);
    mgr.GetDatasets("国税", national);
    EXPECT_EQ(mgr.GroupCount(), 2);
    ASSERT_EQ(main.size(), 2u);
    EXPECT_EQ(main[0].first, "a_su");
    EXPECT_EQ(main[1].first, "B_su");
    ASSERT_EQ(national.size(), 1u);
    EXPECT_EQ(national[0].first, "c_su");
    for (const auto& entry : main) {
        ASSERT_NE(entry.second, nullptr);
        EXPECT_TRUE(entry.second->Active());
        EXPECT_EQ(entry.second->FileNameOverride, DataDir() + entry.first + "/XXB.Dbf");
    }

    // Switching away drops the groups; switching back to "main" of a tax-authority task rebuilds them.
    task.SetCurrentDataset("Other");
    EXPECT_EQ(mgr.GroupCount(), 0);
    MakeTaxAuthorityTask();
    task.SetCurrentDataset("main");
    EXPECT_EQ(mgr.GroupCount(), 2);
    mgr.Clear();
    EXPECT_EQ(mgr.GroupCount(), 0);
}

// A same-unit dataset whose information table is behind the report's structure (a table of the key
// fields only) is reached as it is: the others are listed beside it and switching to "main" works.
TEST_F(TaskCurrentDatasetTest, AnOutdatedSameUnitDatasetDoesNotStopTheOthers)
{
    MakeDataset("Current", {"SameBBH=true"});
    MakeDataset("Old", {"SameBBH=true"});
    MakeXxbTable("Current");
    {
        TRpDataset old;
        old.FileNameOverride = DataDir() + "Old/XXB.Dbf";
        old.FieldDefs = {{"BBQ", 'C', 8, 0, true}, {"USERID", 'C', 18, 0, true}, {"BTYPE", 'C', 1, 0, true}};
        old.TagDefs = {{kMainIndexTag, "BBQ+USERID+BTYPE", "", 0, false}};
        old.CreateTable();
    }
    MakeTaxAuthorityTask();
    task.SetCurrentDataset("main");
    TSameBBHDataSetMgr& mgr = *task.SameBbhDatasets;
    EXPECT_EQ(mgr.GroupCount(), 1);
    TDatasetTables main;
    mgr.GetDatasets("main", main);
    ASSERT_EQ(main.size(), 2u);
    EXPECT_EQ(main[1].first, "Old");
    EXPECT_TRUE(main[1].second->Active());

    // A table that cannot be opened at all leaves no group behind, not half of them.
    MakeDataset("Broken", {"SameBBH=true"});
    {
        std::ofstream out(DataDir() + "Broken/XXB.Dbf", std::ios::binary);
        out << "not a table";
    }
    EXPECT_ANY_THROW(mgr.Rebuild());
    EXPECT_EQ(mgr.GroupCount(), 0);
}

// Deleting a unit of attribute "010" reaches the same-unit datasets linked to 国税 (not those linked to
// "main") in every period, and the 国税 tables in the record's own period.
TEST_F(TaskCurrentDatasetTest, DeletingAUnitReachesWhatItsAttributeSelects)
{
    MakeTaxAuthorityTask();
    OpenTaxDatasets(task, false);
    MakeDataset("SUMain", {"SameBBH=true"});
    MakeDataset("SUNational", {"SameBBH=true", "LinkedDataset=国税"});
    MakeXxbTable("SUMain");
    MakeXxbTable("SUNational");
    for (int period = 0; period < 2; ++period) {
        SelectUnit(1, period);
        task.CopyUnitToTaxDatasets("010");  // 国税 tables and the datasets linked to 国税
        task.CopyUnitToTaxDatasets("000");  // the datasets linked to "main"
    }
    SelectUnit(1, 0);
    task.SetTaxAuthorityText(*Xxb().CurrentTable, "10");  // read as "010"
    ASSERT_EQ(Xxb().CurrentTable->Table()->Flush(), 0);
    lib::TIntList recNos;
    recNos.Add(static_cast<std::int32_t>(Xxb().CurrentTable->Table()->RecNo()));

    TDatasetTables national, main;
    task.SameBbhDatasets->GetDatasets("国税", national);
    task.SameBbhDatasets->GetDatasets("main", main);
    ASSERT_EQ(national.size(), 1u);
    ASSERT_EQ(main.size(), 1u);
    const sample::TSampleUnit& unit = sample.Units[1];
    auto count = [&](TRpDataset* table) {
        int n = 0;
        for (const std::string& bbq : sample.Periods)
            n += SeekKey(*table->Table(), MakeRecordKey(bbq, unit.UserId, "0"));
        return n;
    };
    EXPECT_EQ(count(national[0].second), 2);
    EXPECT_EQ(count(main[0].second), 2);
    EXPECT_EQ(count(B1().NationalTaxTable.get()), 2);

    DeleteTaxRecords(task, recNos);
    EXPECT_EQ(count(national[0].second), 0);
    EXPECT_EQ(count(main[0].second), 2);
    EXPECT_EQ(count(B1().NationalTaxTable.get()), 1);  // the other period stays

    // No same-unit dataset is linked to 外税: a unit of "100" reaches those linked to "main".
    TDeleteTax deleter(task, recNos);
    const TDelinfo& foreign = deleter.GetDelinfo("100");
    ASSERT_EQ(foreign.SameBbh.size(), 1u);
    EXPECT_EQ(foreign.SameBbh[0].Table, main[0].second);
    EXPECT_EQ(foreign.SameBbh[0].Periods, sample.Periods);
}

}  // namespace
}  // namespace qs::api
