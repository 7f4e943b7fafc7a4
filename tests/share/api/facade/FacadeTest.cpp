// The facades of the task model over the sample task: a unit's data read and written through them and
// read back after reopening, cursors walking records and rows, units and periods, options, datasets, and
// the answers to bad names and to a closed task.
#include "share/api/facade/RpNetTask.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "lib/IntList.h"
#include "lib/NumberText.h"
#include "lib/StringMap.h"
#include "platform/base/App.h"
#include "platform/encoding/Gbk.h"
#include "platform/xbase/Table.h"
#include "share/api/report/CalcRpf.h"
#include "share/api/report/Cell.h"
#include "share/api/report/DataCell.h"
#include "share/api/report/Report.h"
#include "share/api/storage/RpDataset.h"
#include "share/api/storage/RpRecord.h"
#include "share/api/task/Task.h"
#include "tests/share/api/report/GridFixture.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/TempDir.h"
#include "tests/support/api/SampleTaskFixture.h"

namespace qs::api {
namespace {

// Each test starts on a fresh task over the sample in its own temporary folder. The first Open
// builds the sample with LoadSampleTask and keeps its description in `sample`. Later calls to Open
// only reload that folder, so a test can drop the task, reopen it and read back what it wrote.
class FacadeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Installed before Open, so any message the task shows while it loads goes to the scripted
        // UI.
        test::InstallScriptedUi();
        Open();
    }
    // ASSERT in this void helper returns from Open alone. A failure during SetUp keeps gtest from
    // running the test body, but a failure in a call from inside a test lets the test go on.
    void Open()
    {
        task = std::make_unique<TTask>();
        // The unit list is empty only on the first call, before the sample exists. After that, the
        // else branch reloads the saved folder and reopens the reports' tables.
        if (sample.Units.empty())
            sample = test::LoadSampleTask(*task, folder());
        else {
            task->LoadFromFolder(folder(), true);
            task->OpenReportTables(task->Reports);
        }
        task->LoadBbqList();
        ASSERT_TRUE(test::PutSampleTaskOn(*task, sample, 1, 0));
        // Taken only after the task is put on the sample, so every test begins with the facade of
        // a task that is already positioned.
        intf = task->GetNetTaskIntf();
        ASSERT_TRUE(intf);
    }
    // The folder's text is appended directly, with no separator added here.
    std::string folder() const { return dir.Str() + "sample"; }
    const sample::TSampleUnit& Unit(std::size_t i) const { return sample.Units[i]; }
    // The name of B1's income cell, the amount the sample keeps per unit and period.
    std::string IncomeCell() const { return task->FindReport("B1")->GetCell(0, 1)->MainCell()->GetName(); }
    // Parses the facade's text as a long double. A parse that fails records a test failure showing
    // the text and returns 0.
    static double Number(const std::string& text)
    {
        long double v = 0;
        EXPECT_TRUE(lib::TryStrToFloat(text, v)) << text;
        return static_cast<double>(v);
    }

    // Members are destroyed in reverse order, so the task goes first, then the sample, then the
    // temporary folder, and the App last.
    App app;
    test::TempDir dir;
    sample::TSampleTask sample;
    std::unique_ptr<TTask> task;
    lib::TIntfPtr<ITask> intf;
};

// The task hands out one facade object, which stays alive after the test drops its own reference.
TEST_F(FacadeTest, TheTaskKeepsOneFacadeAndItsReports)
{
    EXPECT_EQ(task->GetNetTaskIntf().Get(), intf.Get());
    auto* object = dynamic_cast<TRpNetTask*>(intf.Get());
    intf.Reset();
    ASSERT_TRUE(object);
    EXPECT_EQ(object->GetName(), task->Name);  // still alive without references
    intf = task->GetNetTaskIntf();

    std::vector<std::string> names;
    for (int i = 0; i < intf->GetReportCount(); ++i) names.push_back(intf->GetReport(i)->GetName());
    EXPECT_EQ(names, sample.Reports);
    // An index one past the last report gives a null facade rather than throwing.
    EXPECT_FALSE(intf->GetReport(intf->GetReportCount()));
    EXPECT_EQ(intf->GetReportByName("xxb").Get(), intf->GetXxbReport().Get());
    EXPECT_EQ(intf->GetXxbReport()->GetTypeName(), "xxb");
    EXPECT_EQ(intf->GetReportByName("p1")->GetTypeName(), "planar");
    // Only the list report P1 has a row cursor; B1 has none, neither by default nor for the "main"
    // dataset.
    EXPECT_TRUE(intf->GetReportByName("P1")->GetData2());
    EXPECT_FALSE(intf->GetReportByName("B1")->GetData2());
    EXPECT_FALSE(intf->GetReportByName("B1")->GetData2For("main"));
    // The facade's task path has no trailing separator, while Folder() has one.
    EXPECT_EQ(intf->GetTaskPath() + "/", task->Folder());
    EXPECT_EQ(intf->GetReportByName("B1")->GetTask().Get(), intf.Get());
}

// One unit's B1 value is read, written and committed through the cursor, a unit is appended, and
// everything is read again after a full reopen.
TEST_F(FacadeTest, AUnitsDataGoesThroughTheFacadesAndBack)
{
    lib::TIntfPtr<IRpReport> b1 = intf->GetReportByName("B1");
    lib::TIntfPtr<IRpReportData> data = b1->GetData();
    ASSERT_TRUE(data->Locate(sample.Periods[0], Unit(2).UserId, Unit(2).Btype));
    // A cell can be named in "report->cell" form; here the prefix is lower-case "b1" and still
    // finds B1's cell.
    const int index = b1->IndexOfCellName("b1->" + IncomeCell());
    ASSERT_GE(index, 0);
    // AmountOf(2, 0) is the amount the sample stores for unit 2 in period 0.
    EXPECT_DOUBLE_EQ(Number(data->GetValue(IncomeCell())), sample::TSampleTask::AmountOf(2, 0));
    EXPECT_EQ(data->GetCellValue(index), data->GetValue(IncomeCell()));
    EXPECT_EQ(data->GetUserId(), Unit(2).UserId);
    EXPECT_EQ(data->GetBbq(), sample.Periods[0]);

    data->SetValue(IncomeCell(), "4321.5");
    data->SetShTag("1");
    ASSERT_TRUE(data->First());  // moving on writes the record
    ASSERT_TRUE(data->Locate(sample.Periods[0], Unit(2).UserId, Unit(2).Btype));
    EXPECT_EQ(data->GetCellValue(index), "4321.5");

    // The information report's unit name and a new unit appended through the task.
    intf->AppendUnitRecord(sample.Periods[1], "320100000000099", "0", "新单位", Unit(0).UserId);
    // Every facade reference is dropped before the task itself, then Open takes the reload branch
    // over the same folder.
    data.Reset();
    b1.Reset();
    intf.Reset();
    task.reset();
    Open();

    lib::TIntfPtr<IRpReportData> again = intf->GetReportByName("B1")->GetData();
    ASSERT_TRUE(again->Locate(sample.Periods[0], Unit(2).UserId, Unit(2).Btype));
    EXPECT_EQ(again->GetValue(IncomeCell()), "4321.5");
    EXPECT_EQ(again->GetShTag(), "1");
    ASSERT_TRUE(intf->LocateUnit(sample.Periods[1], "320100000000099", "0"));
    // Locating the appended unit makes its upper unit, unit 0, the task's current upper unit.
    EXPECT_EQ(task->CurrentUpid, Unit(0).UserId);
    EXPECT_EQ(intf->GetXxbReport()->GetData()->GetUpid(), Unit(0).UserId);
}

// FirstUnit and NextUnit step the task's current unit through the period in the sample's order.
TEST_F(FacadeTest, UnitsOfAPeriodAndOfAnUpperUnit)
{
    intf->SetCurrentBbq(sample.Periods[1]);
    std::vector<std::string> units;
    for (bool more = intf->FirstUnit(); more; more = intf->NextUnit()) units.push_back(task->CurrentUserid);
    std::vector<std::string> expected;
    for (const auto& unit : sample.Units) expected.push_back(unit.UserId);
    EXPECT_EQ(units, expected);

    lib::TIntfPtr<IRpReportData> xxb = intf->GetXxbReport()->GetData();
    EXPECT_EQ(xxb->SelectTreeIndex(), 1);
    std::vector<std::string> children;
    // SeekTree and SeekTreeNext walk the units whose upper unit is unit 0. In the sample, that is
    // every unit after the first.
    for (bool more = xxb->SeekTree(sample.Periods[1], Unit(0).UserId); more;
         more = xxb->SeekTreeNext(sample.Periods[1], Unit(0).UserId))
        children.push_back(xxb->GetUserId());
    // Put back to the main index, so later locates on the information cursor are not done through
    // the tree index.
    xxb->SelectMainIndex();
    EXPECT_EQ(children, std::vector<std::string>(expected.begin() + 1, expected.end()));
    // B1 carries no upper-unit tree, so a tree seek on it fails.
    EXPECT_FALSE(intf->GetReportByName("B1")->GetData()->SeekTree(sample.Periods[1], Unit(0).UserId));

    TBbh unit;
    // The preset RecNo checks that GetCurrentUnit fills in the unit's ids but leaves RecNo
    // unchanged.
    unit.RecNo = 7;
    ASSERT_TRUE(intf->LocateUnit(sample.Periods[1], Unit(3).UserId, Unit(3).Btype));
    intf->GetCurrentUnit(unit);
    EXPECT_EQ(unit.UserId, Unit(3).UserId);
    EXPECT_EQ(unit.Upid, Unit(3).Upid);
    EXPECT_EQ(unit.RecNo, 7);
}

// P1's rows for one unit are walked with and without totals records, and a bookmark is checked; a
// failed locate keeps the cursor's unit, and deleting empties it.
TEST_F(FacadeTest, RowsOfAListReportWithAndWithoutTotals)
{
    lib::TIntfPtr<IRpReportData2> rows = intf->GetReportByName("P1")->GetData2();
    ASSERT_TRUE(rows->LocateUnitRows(sample.Periods[0], Unit(1).UserId, "0", true));
    ASSERT_TRUE(rows->FirstRow());
    // Beside the sample's two rows and its totals record: a second totals record and a row.
    rows->AppendRow(sample.Periods[0], Unit(1).UserId, "0");
    // Marks the row just appended as a totals record; the row appended next is not marked.
    rows->SetIshj("1");
    rows->AppendRow(sample.Periods[0], Unit(1).UserId, "0");
    const struct {
        bool totals;
        int rows;
    } cases[] = {{true, 5}, {false, 3}};
    for (const auto& c : cases) {
        ASSERT_TRUE(rows->LocateUnitRows(sample.Periods[0], Unit(1).UserId, "0", c.totals));
        int count = 0;
        int totals = 0;
        for (bool more = rows->FirstRow(); more; more = rows->NextRow()) {
            ++count;
            EXPECT_EQ(rows->GetUserId(), Unit(1).UserId);
            totals += rows->GetIshj() == "1" ? 1 : 0;
        }
        EXPECT_EQ(count, c.rows) << c.totals;
        EXPECT_EQ(totals, c.totals ? 2 : 0);
        // GetRecordCount counts all of the unit's records, whichever filter the walk used.
        EXPECT_EQ(rows->GetRecordCount(), 5);
    }
    // Back to an earlier row by its bookmark.
    ASSERT_TRUE(rows->FirstRow());
    const int first = rows->GetBookmark();
    ASSERT_TRUE(rows->NextRow());
    ASSERT_TRUE(rows->GoToBookmark(first));
    EXPECT_EQ(rows->GetBookmark(), first);
    // 0 is not a valid bookmark here, so the move fails.
    EXPECT_FALSE(rows->GoToBookmark(0));

    // A failed locate keeps the unit whose rows the cursor walks.
    ASSERT_FALSE(rows->LocateUnitRows(sample.Periods[0], "nobody", "0", true));
    ASSERT_TRUE(rows->FirstRow());
    EXPECT_EQ(rows->GetUserId(), Unit(1).UserId);

    // Removes every record of the located unit, so neither move finds a row and the count drops to
    // 0.
    rows->DeleteRows();
    EXPECT_FALSE(rows->FirstRow());
    EXPECT_FALSE(rows->NextRow());
    EXPECT_EQ(rows->GetRecordCount(), 0);
}

TEST_F(FacadeTest, TheUnitListWalksBothWaysAndDownTheTree)
{
    lib::TIntfPtr<IUserList> list = intf->GetUserList();
    std::vector<std::string> forwards, backwards;
    // Eof is checked as well as the move's result, so a move past the end adds no unit; Bof does
    // the same for the backward walk.
    for (bool more = list->First(); more && !list->Eof(); more = list->Next())
        forwards.push_back(list->GetUserId());
    for (bool more = list->Last(); more && !list->Bof(); more = list->Prior())
        backwards.push_back(list->GetUserId());
    ASSERT_EQ(forwards.size(), sample.Units.size());
    EXPECT_EQ(std::vector<std::string>(backwards.rbegin(), backwards.rend()), forwards);

    std::vector<std::string> walked;
    // Starting from an empty upper unit, the walk begins at unit 0 and reaches every unit in the
    // sample.
    list->ForEachChild(
        "", [&](IUserList& l, void*) { walked.push_back(l.GetUserId()); }, true, nullptr);
    ASSERT_FALSE(walked.empty());
    EXPECT_EQ(walked.front(), Unit(0).UserId);
    EXPECT_EQ(walked.size(), sample.Units.size());

    // A summary unit that is its own upper unit stops the walk instead of running for ever.
    ASSERT_TRUE(list->Locate(Unit(0).UserId, "9"));
    list->SetUpid(Unit(0).UserId);
    list->Post();
    EXPECT_THROW(list->ForEachChild(
                     Unit(0).UserId, [](IUserList&, void*) {}, true, nullptr),
                 Exception);
}

// Bad names, ids and indexes on B1: reads give empty text or -1, list indexes out of range throw
// EListError, and a missing field refuses writes.
TEST_F(FacadeTest, BadCellNamesAndIndexes)
{
    lib::TIntfPtr<IRpReport> b1 = intf->GetReportByName("B1");
    lib::TIntfPtr<IRpReportData> data = b1->GetData();
    ASSERT_TRUE(data->Locate(sample.Periods[0], Unit(1).UserId, Unit(1).Btype));
    const int count = b1->GetCellCount();
    // Each of these reads answers with empty text rather than throwing.
    const std::vector<std::pair<std::string, std::function<std::string()>>> empties = {
        {"unknown cell", [&] { return data->GetValue("ZZ99"); }},
        {"fixed cell", [&] { return data->GetValue("A1"); }},
        {"lower-case standard field is a cell name", [&] { return data->GetValue("userid"); }},
        {"unit name of a report without the cell", [&] { return data->GetValue("USERNAME"); }},
        {"user name off the information report", [&] { return data->GetUserName(); }},
        {"cell text before the list", [&] { return data->GetCellText(-1); }},
        {"cell text after the list", [&] { return data->GetCellText(count); }},
        {"cell of another report", [&] { return data->GetValue("XXB->B1"); }},
    };
    for (const auto& [what, read] : empties) EXPECT_EQ(read(), "") << what;
    const std::vector<std::pair<std::string, int>> indexes = {
        {"nope", b1->IndexOfCellName("nope")},
        {"id text", b1->IndexOfCellId("x1")},
        {"unknown id", b1->IndexOfCellId("99999")},
    };
    for (const auto& [what, index] : indexes) EXPECT_EQ(index, -1) << what;
    // GetCellInfo past the end returns an info with no cell, while the cursor's index access below
    // throws.
    EXPECT_EQ(b1->GetCellInfo(count).Cell, nullptr);
    EXPECT_FALSE(b1->GetCell(-1));
    EXPECT_FALSE(b1->GetCellAt(b1->GetRowCount(), 0));
    EXPECT_FALSE(b1->GetCellByName("zz99"));
    for (int index : {-1, count}) {
        EXPECT_THROW(data->GetCellValue(index), lib::EListError) << index;
        EXPECT_THROW(data->SetCellValue(index, "1"), lib::EListError) << index;
    }
    data->SetValue("ZZ99", "5");  // nothing to write, nothing raised
    EXPECT_THROW(b1->GetHeadCell(b1->GetHeadCellCount()), lib::EListError);
    // The trailing space is not trimmed, so the name is looked up as a cell and reads empty.
    EXPECT_EQ(data->GetValue("OPTION "), "");              // not the field: a cell name
    EXPECT_EQ(data->GetValue("ISHJ"), "");                 // a field the table lacks reads empty
    EXPECT_THROW(data->SetValue("ISHJ", "1"), Exception);  // and refuses a value
}

// Each lookup wraps the same report cell in a new facade object, so the two pointers differ while
// the names match.
TEST_F(FacadeTest, CellFacadesAreNewEachTime)
{
    lib::TIntfPtr<IRpReport> b1 = intf->GetReportByName("B1");
    lib::TIntfPtr<ICell> a = b1->GetCellByName(IncomeCell());
    lib::TIntfPtr<ICell> b = b1->GetCellAt(0, 1);
    ASSERT_TRUE(a && b);
    EXPECT_NE(a.Get(), b.Get());
    EXPECT_EQ(a->GetName(), b->GetName());
    EXPECT_TRUE(a->IsDataCell());
    EXPECT_EQ(a->GetDataType(), 'N');
    EXPECT_EQ(b1->GetDataCellIntf(b1->IndexOfCellName(IncomeCell()))->GetName(), IncomeCell());
    lib::TIntfPtr<ICell> label = b1->GetCellAt(0, 0);
    EXPECT_TRUE(label->IsFixCell());
    EXPECT_EQ(label->GetWidth(), 0);
    EXPECT_EQ(label->GetProperty("DataType"), "");
    EXPECT_EQ(label->GetCellObject().DataCell, nullptr);
    // The slot just after the grid's cells holds a cell only when the report has header cells.
    EXPECT_EQ(b1->GetCell(b1->GetGridCellCount()).Get() != nullptr, b1->GetHeadCellCount() > 0);
    TRpDataCellInfo info;
    // The lookup takes the lower-cased name but returns the field name in its stored case.
    ASSERT_TRUE(b1->FindCellInfo(enc::AsciiLower(IncomeCell()), &info));
    EXPECT_EQ(info.FieldName, IncomeCell());
    EXPECT_EQ(info.DataType, 'N');
    // A cell's numeric id, written as decimal text, finds the same index as its name.
    EXPECT_EQ(b1->IndexOfCellId(std::to_string(info.Id)), b1->IndexOfCellName(IncomeCell()));
}

// Facades taken while the task was open throw EFacadeClosed once the task is destroyed.
TEST_F(FacadeTest, AClosedTaskAnswersWithAnError)
{
    lib::TIntfPtr<IRpReport> b1 = intf->GetReportByName("B1");
    lib::TIntfPtr<IRpReportData> data = b1->GetData();
    lib::TIntfPtr<ICell> cell = b1->GetCellAt(0, 1);
    lib::TIntfPtr<IUserList> list = intf->GetUserList();
    lib::TIntfPtr<ITaskDataSetMgr> datasets = intf->GetDataSetMgr();
    lib::TIntfPtr<ITaskDataset> main = datasets->GetDataset(0);
    // Read before the reset, because IncomeCell goes through the task.
    const std::string income = IncomeCell();
    task.reset();
    const std::vector<std::pair<std::string, std::function<void()>>> calls = {
        {"task", [&] { intf->GetName(); }},      {"task reports", [&] { intf->GetReportByName("B1"); }},
        {"report", [&] { b1->GetCellCount(); }}, {"cursor", [&] { data->GetValue(income); }},
        {"cursor move", [&] { data->First(); }}, {"cell", [&] { cell->GetName(); }},
        {"unit list", [&] { list->First(); }},   {"dataset manager", [&] { datasets->GetCount(); }},
        {"dataset", [&] { main->GetName(); }},
    };
    for (const auto& [what, call] : calls) EXPECT_THROW(call(), EFacadeClosed) << what;
}

// Named options read through the facade, the unit flag kept in the information table's option
// field, and period lookups out of range.
TEST_F(FacadeTest, NamedOptionsAndUnitFlags)
{
    task->TaskTag = "XTJ";
    task->LoginUser.Role = 1;
    task->AddProps = std::make_unique<lib::TStringMap>(";", "=");
    task->AddProps->WriteString("color", "red");
    // Built-in names such as LoginRole match in any case, but the "addprops." prefix must be
    // lower-case. A role of 1 reads as "Operator", and a missing extra property reads empty.
    const std::vector<std::pair<std::string, std::string>> options = {
        {"LoginRole", "Operator"},
        {"loginrole", "Operator"},
        {"addprops.color", "red"},
        {"ADDPROPS.color", ""},
        {"addprops.none", ""},
        {"TaskTag", "XTJ"},
        {"other", ""},
    };
    for (const auto& [name, value] : options) EXPECT_EQ(intf->GetOption(name), value) << name;
    EXPECT_FALSE(intf->GetBoolOption("IsTJReport"));
    task->TaskTag = "TJ1";
    // "TJ1" counts as a TJ report but "XTJ" does not, so where the tag sits in the text matters.
    EXPECT_TRUE(intf->GetBoolOption("IsTJReport"));
    intf->SetOption("runtimetaxtypeInt", "x");
    // Text that is not a number leaves RuntimeTaxType at 0.
    EXPECT_EQ(task->RuntimeTaxType, 0);
    intf->SetOption("runtimetaxtypeInt", "2");
    // Setting the tax type to 2 reads back through GD_TYPE as "D".
    EXPECT_EQ(intf->GetOption("GD_TYPE"), "D");

    xbase::Table& xxb = *task->XxbTable();
    const struct {
        std::string before;
        bool flag;
        std::string after;
        std::string flags;
    } cases[] = {{" 1", true, "11", "11"}, {"", false, "0", "01"}, {"10", true, "10", "10"}};
    lib::TIntfPtr<IRpReportData> data = intf->GetXxbReport()->GetData();
    for (const auto& c : cases) {
        ASSERT_TRUE(data->Locate(sample.Periods[0], Unit(2).UserId, "0"));
        data->SetOption(c.before);
        intf->SetUnitFlag(sample.Periods[0], Unit(2).UserId, "0", c.flag);
        EXPECT_EQ(RecGetOption(xxb), c.after) << c.before;
        EXPECT_EQ(data->GetUnitFlags(), c.flags) << c.before;
    }
    const std::string option = RecGetOption(xxb);
    // Setting the flag on a unit that is not found leaves the located unit's option as it was.
    intf->SetUnitFlag(sample.Periods[0], "nobody", "0", false);
    ASSERT_TRUE(data->Locate(sample.Periods[0], Unit(2).UserId, "0"));
    EXPECT_EQ(RecGetOption(xxb), option);

    // Indexes outside the period list give empty text.
    EXPECT_EQ(intf->GetBbq(-1), "");
    EXPECT_EQ(intf->GetBbq(intf->GetBbqCount()), "");
    EXPECT_EQ(intf->GetBbq(0), task->BbqList.front());
}

TEST_F(FacadeTest, AdminLogin)
{
    // The stored id is mixed-case, and the table shows which parts of the check ignore case.
    task->SetAdminUserId("Boss");
    task->SetAdminPassword("Secret");
    const struct {
        const char* user;
        const char* password;
        bool ok;
    } cases[] = {
        {"boss", "Secret", true}, {"BOSS", "Secret", true}, {"boss", "secret", false}, {"", "", false}};
    for (const auto& c : cases)
        EXPECT_EQ(intf->CheckAdminLogin(c.user, c.password), c.ok) << c.user << c.password;
}

TEST_F(FacadeTest, DatasetsAreListedCreatedAndSelected)
{
    // Folder names are appended directly to the data path, with no separator added.
    const std::string data = task->GetDataPath();
    for (const char* name : {"2008", "main_ss", "other"}) std::filesystem::create_directories(data + name);
    lib::TIntfPtr<ITaskDataSetMgr> mgr = intf->GetDataSetMgr();
    std::vector<std::string> names;
    for (int i = 0; i < mgr->GetCount(); ++i) names.push_back(mgr->GetDataset(i)->GetName());
    // "main" comes first and "main_ss" second, then the other folders, here "2008" before "other".
    EXPECT_EQ(names, (std::vector<std::string>{"main", "main_ss", "2008", "other"}));
    EXPECT_TRUE(mgr->GetDataset(1)->IsSelectiveSummary());
    EXPECT_TRUE(mgr->GetDataset(3)->IsOrdinary());
    EXPECT_FALSE(mgr->SelectDatasetAt(0));  // already current

    // Dataset names are unique regardless of case, so adding "mirror" after "Mirror" fails.
    EXPECT_TRUE(mgr->AddSameUnitDataset("Mirror", "", "u1", "单位", "up"));
    EXPECT_FALSE(mgr->AddDataset("mirror", "", "", ""));
    lib::TIntfPtr<ITaskDataset> mirror = mgr->GetDatasetByName("MIRROR");
    ASSERT_TRUE(mirror);
    EXPECT_TRUE(mirror->IsSameUnit());
    EXPECT_EQ(mirror->GetLinkedDataset(), "main");  // an empty link stands for the main dataset
    // The folder keeps the case it was given. Userinfo.ini is written with CRLF line ends, with
    // the unit name in GBK.
    EXPECT_EQ(
        test::ReadFileBytes(dir.Path() / "sample" / "data" / "Mirror" / "Userinfo.ini"),
        "UpId=up\r\nUserId=u1\r\nUserName=" + enc::Utf8ToGbk("单位") + "\r\nSameBBH=true\r\nLinkedDataset=");
    // A name that climbs out of the data folder is refused.
    EXPECT_FALSE(mgr->AddDataset("../escape", "", "", ""));

    // Selecting a dataset that does not exist creates it under a lower-cased name with an empty
    // Userinfo.ini, then makes it current.
    ASSERT_TRUE(mgr->SelectDataset("NEWSET"));
    EXPECT_EQ(task->CurrentDataset, "newset");
    EXPECT_EQ(mgr->GetCurrentDataset()->GetName(), "newset");
    EXPECT_EQ(test::ReadFileBytes(dir.Path() / "sample" / "data" / "newset" / "Userinfo.ini"),
              "UpId=\r\nUserId=\r\nUserName=");
    // The reports' main cursors work on the new dataset's tables.
    lib::TIntfPtr<IRpReportData> b1 = intf->GetReportByName("B1")->GetData();
    EXPECT_EQ(b1->GetRecordCount(), 0);
    EXPECT_TRUE(std::filesystem::exists(dir.Path() / "sample" / "data" / "newset" / "B1.Dbf"));
    // Another dataset's cursor keeps its own table.
    lib::TIntfPtr<IRpReportData> mainB1 = intf->GetReportByName("B1")->GetDataFor("main");
    // "main" names the reports' main cursor, the same object GetData returns, even while another
    // dataset is current.
    EXPECT_EQ(mainB1.Get(), b1.Get());
    lib::TIntfPtr<IRpReportData> other = intf->GetReportByName("B1")->GetDataFor("Other");
    // Names given in any case lead to one cached cursor per dataset.
    EXPECT_EQ(other.Get(), intf->GetReportByName("B1")->GetDataFor("other").Get());
    EXPECT_NE(other.Get(), b1.Get());
    EXPECT_THROW(intf->GetReportByName("B1")->GetDataFor("../x"), Exception);
}

// A task copied from Windows names its reserved dataset folders in any case.
TEST_F(FacadeTest, ReservedDatasetFoldersMatchInAnyCase)
{
    // A description in a reserved folder describes nothing.
    for (const char* name : {"MAIN_PH", "Main_SS", "Other"})
        dir.WriteFile(std::string("sample/data/") + name + "/Userinfo.ini", "UserId=u9\r\nSameBBH=true");
    // Listed in lower case, with the reserved folders placed after "main".
    lib::TIntfPtr<ITaskDataSetMgr> mgr = intf->GetDataSetMgr();
    std::vector<std::string> names;
    for (int i = 0; i < mgr->GetCount(); ++i) names.push_back(mgr->GetDataset(i)->GetName());
    EXPECT_EQ(names, (std::vector<std::string>{"main", "main_ph", "main_ss", "other"}));
    lib::TIntfPtr<ITaskDataset> balance = mgr->GetDatasetByName("Main_PH");
    ASSERT_TRUE(balance);
    EXPECT_TRUE(balance->IsRoundingBalance());
    EXPECT_FALSE(balance->IsOrdinary());
    EXPECT_FALSE(balance->IsSameUnit());
    EXPECT_EQ(balance->GetUserId(), "");
    lib::TIntfPtr<ITaskDataset> selective = mgr->GetDatasetByName("main_ss");
    ASSERT_TRUE(selective);
    EXPECT_TRUE(selective->IsSelectiveSummary());
    EXPECT_FALSE(selective->IsOrdinary());
    lib::TIntfPtr<ITaskDataset> other = mgr->GetDatasetByName("OTHER");
    ASSERT_TRUE(other);
    EXPECT_TRUE(other->IsSameUnit());
    EXPECT_EQ(other->GetUserId(), "u9");
    // The name matches the folder found on disk, whatever its case, so adding it again fails.
    EXPECT_FALSE(mgr->AddDataset("MAIN_PH", "", "", ""));  // already there
}

// Analysis report facades follow the task's current list, while basic reports are fixed when the
// facade is made.
TEST_F(FacadeTest, AnalysisReportFacadesFollowTheTasksList)
{
    // Each sheet is a 1-by-1 format-calculation report whose cells are indexed before the task
    // takes ownership of it.
    const auto addSheet = [&](const char* name) {
        auto sheet = std::make_unique<TcalcRpf>(task.get());
        sheet->Name = name;
        sheet->Kind = rkFormatCal;
        sheet->SetGridSize(1, 1);
        sheet->IndexCells();
        task->AddReport(AdoptOwned<TReport>(std::move(sheet)));
    };
    EXPECT_EQ(intf->GetAnalysisReportCount(), 0);
    addSheet("F1");
    lib::TIntfPtr<IRpReport> f1 = intf->GetReportByName("f1");
    ASSERT_TRUE(f1);
    // The facade wraps the very object held in the task's analysis list.
    EXPECT_EQ(f1->GetReportObject(), task->AnalysisReports[0].Object.get());
    EXPECT_EQ(f1->GetTypeName(), "RPType_FormatCal");
    EXPECT_FALSE(f1->IsDataReport());
    EXPECT_EQ(intf->GetAnalysisReportCount(), 1);

    // Basic reports are taken once, when the facade is made.
    test::AddTaskReport(*task, "B9", rkBasic, 1, dtN);
    EXPECT_FALSE(intf->GetReportByName("B9"));

    // A removed analysis report: the facades are made anew over the right reports, and one kept across the
    // change answers that it is closed.
    addSheet("F2");
    // Removing F1 from the list makes the next lookup rebuild the analysis facades, so F2 moves to
    // index 0.
    task->AnalysisReports.erase(task->AnalysisReports.begin());
    lib::TIntfPtr<IRpReport> f2 = intf->GetReportByName("F2");
    ASSERT_TRUE(f2);
    EXPECT_EQ(f2->GetReportObject(), task->AnalysisReports[0].Object.get());
    EXPECT_EQ(intf->GetAnalysisReport(0).Get(), f2.Get());
    EXPECT_FALSE(intf->GetAnalysisReport(1));
    EXPECT_THROW(f1->GetName(), EFacadeClosed);
}

// A report of its own: a merged fixed title over two data cells, the second an OLE cell, and a header
// cell above the grid.
TEST(ReportFacade, CellsOfAMergedTitleAndTwoDataCells)
{
    App app;
    // The report has no task. A merged title sits over row 0, one N cell and one X cell are in row
    // 1, and there is one header cell.
    TcalcRpf report(nullptr);
    report.Name = "R";
    report.SetGridSize(2, 2);
    // Merges row 0 across columns 0 and 1, making the title span both columns.
    test::Merge(report, 0, 0, 0, 1);
    report.GetCell(0, 0)->MainCell()->MakeTextCell("标题");
    report.GetCell(1, 0)->MainCell()->GetDataCell()->DataType = dtN;
    report.GetCell(1, 1)->MainCell()->GetDataCell()->DataType = dtX;
    THeadCell& head = report.AddHeadCell("H1");
    head.HeadMainCell()->MakeTextCell("表头");
    head.HeadMainCell()->Position = {0, 0, 40, 12};
    report.IndexCells();
    // Built only after IndexCells, so the facade sees the finished cell lists.
    TFacadePtr<TRpBrindlen> facade = MakeReportFacade(report);

    EXPECT_EQ(facade->GetGridCellCount(), 4);
    // The 4 grid cells plus the one header cell make 5 cell objects, of which only the 2 in row 1
    // are data cells.
    EXPECT_EQ(facade->GetCellObjectCount(), 5);
    EXPECT_EQ(facade->GetCellCount(), 2);
    // Column 1 of row 0 falls under the merge, so it reports the title "A1" with a span of 2 and
    // is not its main cell.
    lib::TIntfPtr<ICell> title = facade->GetCellAt(0, 1);
    EXPECT_EQ(title->GetName(), "A1");
    EXPECT_EQ(title->GetColSpan(), 2);
    EXPECT_EQ(title->GetEndCol(), 2);
    EXPECT_FALSE(title->IsMainCell());
    EXPECT_TRUE(title->IsFixCell());
    EXPECT_EQ(title->GetText(), "标题");
    EXPECT_EQ(facade->GetDataCellIntf(0)->GetName(), "A2");
    EXPECT_EQ(facade->GetDataCellIntf(1)->GetName(), "B2");
    // Both the report prefix and the cell name match in any case, so "R->b2" finds B2 at index 1.
    EXPECT_EQ(facade->IndexOfCellName("R->b2"), 1);

    // Header cells are numbered after the grid's cells, so the first one sits at the grid count.
    lib::TIntfPtr<ICell> top = facade->GetCell(facade->GetGridCellCount());
    ASSERT_TRUE(top);
    EXPECT_EQ(top->GetName(), "H1");
    EXPECT_TRUE(top->IsHeadCell());
    EXPECT_TRUE(top->IsTopHeadCell());
    EXPECT_FALSE(top->IsFootCell());
    EXPECT_FALSE(facade->GetCell(facade->GetCellObjectCount()));

    // The OLE (long-text) cell: no type letter in the package record, 'X' on the cell.
    EXPECT_EQ(facade->GetCellInfo(1).DataType, '\0');
    EXPECT_EQ(facade->GetDataCellIntf(1)->GetDataType(), 'X');
    EXPECT_TRUE(facade->IsMemoCell(1));
    EXPECT_FALSE(facade->IsMemoCell(0));
    EXPECT_EQ(facade->GetCellInfo(0).DataType, 'N');
}

}  // namespace
}  // namespace qs::api
