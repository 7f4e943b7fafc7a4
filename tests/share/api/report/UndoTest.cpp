// Undo: which operation a description opens, the 20-operation limit, cells restored together, header
// cells, property copies of reports and the task, redo, and what the sheets and the main window hear.
#include <gtest/gtest.h>

#include "lib/AuditItem.h"
#include "platform/base/App.h"
#include "platform/base/Seam.h"
#include "share/api/Texts.h"
#include "share/api/report/Cell.h"
#include "share/api/report/DataCell.h"
#include "share/api/report/Report.h"
#include "share/api/report/Undo.h"
#include "share/api/seams/ShellSeam.h"
#include "share/api/seams/WorkbookSeam.h"
#include "share/api/task/RelTaskList.h"
#include "share/api/task/Task.h"
#include "share/api/task/TaskOption.h"
#include "tests/support/MessageOf.h"

namespace qs::api {
namespace {

using test::MessageOf;

// A sheet, task book and hub that record what undo asks of them.
struct SheetLog {
    // Each call from the sheet and the book is appended in order, so a test can compare a whole
    // sequence such as find, invalidate A1, repaint.
    std::vector<std::string> calls;
};

// A sheet bound to one report that logs invalidations, refreshes and repaints, noting whether a
// repaint includes the record grid.
class LoggingSheet : public IRpSheet {
public:
    LoggingSheet(TReport& report, SheetLog& log) : m_report(report), m_log(log) {}
    TReport* Report() const override { return &m_report; }
    // Logs the cell's name so a test can see which cell undo invalidated, for example "invalidate
    // A1".
    void InvalidateCell(TMainCell& cell) override { m_log.calls.push_back("invalidate " + cell.GetName()); }
    void RefreshData(int) override { m_log.calls.push_back("refresh"); }
    void Repaint(bool recordGrid) override { m_log.calls.push_back(recordGrid ? "repaint+grid" : "repaint"); }

private:
    TReport& m_report;
    SheetLog& m_log;
};

class LoggingBook : public ITaskBook {
public:
    // The book owns a single sheet for the given report, and both write to the same log, so sheet
    // and book calls show in one sequence.
    LoggingBook(TReport& report, SheetLog& log) : m_sheet(report, log), m_log(log) {}
    // Logs whether opening was asked for, then compares addresses: only the fixture's report gets
    // the sheet, and any other report gets nullptr.
    IRpSheet* FindSheet(TReport& report, bool open) override
    {
        m_log.calls.push_back(open ? "find+open" : "find");
        return &report == m_sheet.Report() ? &m_sheet : nullptr;
    }
    // The one sheet is also the active sheet; this call is not logged.
    IRpSheet* GetActiveSheet() override { return &m_sheet; }
    void RepaintActiveSheet() override { m_log.calls.push_back("repaint active"); }

private:
    LoggingSheet m_sheet;
    SheetLog& m_log;
};

// Overrides only GetTaskBook, so installing the hub hands undo the logging book while every other
// call keeps the base class's behaviour.
class LoggingHub : public TAbsentWorkbookSeam {
public:
    LoggingHub(TReport& report, SheetLog& log) : m_book(report, log) {}
    ITaskBook* GetTaskBook() override { return &m_book; }

private:
    LoggingBook m_book;
};

// m_app is declared first, so it outlives the task and the report, whose destruction still reaches
// the app, as the test on sheets and the main window shows.
class UndoTest : public ::testing::Test {
protected:
    // A report with an amount A1 (N 12.2), a name B1 (C 20), a fixed text C1 and a header cell HH1.
    UndoTest()
    {
        m_report.Name = "R";
        // One row of three columns gives A1, B1 and C1.
        m_report.SetGridSize(1, 3);
        Data(0).DataType = dtN;
        Data(0).Width = 12;
        // With two decimals, typing "5" into A1 reads back as "5.00" in the tests.
        Data(0).Decimals = 2;
        Data(1).DataType = dtC;
        Data(1).Width = 20;
        Main(2).MakeTextCell("合计");
        m_report.AddHeadCell("HH1").MainCell()->MakeTextCell("标题");
        // Indexing runs after every cell exists, so the report's lists hold the two data cells and
        // the header cell.
        m_report.IndexCells();
    }
    TMainCell& Main(int col) { return *m_report.GetCell(0, col)->MainCell(); }
    // Use this only for columns 0 and 1; C1 is a text cell.
    TDataCell& Data(int col) { return *Main(col).GetDataCell(); }
    TMainCell& Head() { return *m_report.HeadCells[0].second->MainCell(); }
    TundoFactory& Undo() { return GetUndoFactory(); }

    // One committed operation that types value into A1.
    void TypeIntoA1(const std::string& value)
    {
        TUndoGroup group(texts::kUndoEnterData);
        UndoAddObject(&Main(0));
        Data(0).SetText(value);
        group.Commit();
    }

    App m_app;
    TTask m_task;
    TReport m_report{&m_task};
};

TEST_F(UndoTest, DescriptionsChooseTheOperation)
{
    struct Case {
        const char* description;
        const char* addingACell;    // what adding a main cell raises
        const char* addingAReport;  // likewise a report
    };
    // This is what MessageOf returns when the call raises nothing, that is, when the open
    // operation accepts the object.
    constexpr const char* kTaken = "(no error)";
    const Case cases[] = {
        {"修改数据", kTaken, "TUndoCells Can not add aobj of TReport"},
        {"表元属性", kTaken, "TUndoCells Can not add aobj of TReport"},
        {"设置表元属性(3个)", kTaken, "TUndoCells Can not add aobj of TReport"},  // contains a name
        {"清空", kTaken, "TUndoCells Can not add aobj of TReport"},               // occurs in a name
        {"报表属性", "unable to accept undoobj :TMainCell", kTaken},
        {"任务属性", "unable to accept undoobj :TMainCell", kTaken},
        {"计算指标", "unable to accept undoobj :TMainCell", kTaken},
    };
    // Each description opens one operation, which then accepts either cells or reports, and
    // EndUndo(false) throws it away so nothing reaches the history.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        BeginUndo(c.description);
        EXPECT_EQ(Undo().Description(), c.description);
        EXPECT_EQ(MessageOf([&] { UndoAddObject(&Main(0)); }), c.addingACell);
        EXPECT_EQ(MessageOf([&] { UndoAddObject(&m_report); }), c.addingAReport);
        EndUndo(false);
        EXPECT_EQ(Undo().Description(), "");
    }
    // An empty description and one no operation recognises both raise, and neither leaves an
    // operation open.
    EXPECT_EQ(MessageOf([] { BeginUndo(""); }), "Discript not fill!");
    EXPECT_EQ(MessageOf([] { BeginUndo("打印"); }), "Can not recognise Operation:打印");
    EXPECT_FALSE(Undo().IsOpen());
    EXPECT_EQ(MessageOf([&] { UndoAddObject(&m_report); }), "(no error)");  // nothing is open: nothing happens
    EXPECT_EQ(Undo().UndoCount(), 0);
}

// An operation class that another part of the program registers: it records what it was handed.
class RecordingItem : public TUndoItem {
public:
    // An operation that accepts any object, keeps no copies and logs each add and restore into the
    // vector it shares with the test.
    RecordingItem(TundoFactory& factory, const std::string& description, std::vector<std::string>& log)
        : TUndoItem(factory, description), m_log(log)
    {
    }
    const char* ClassName() const override { return "RecordingItem"; }
    // Logs the object's class, for example "add TReport".
    void AddObject(const TUndoObject& object) override
    {
        m_log.push_back("add " + UndoObjectClassName(object));
    }
    void Clear() override {}
    void GetObjects(std::vector<TUndoObject>&) const override {}
    void Restore() override { m_log.push_back("restore " + Description()); }
    bool CanAccept(const TUndoObject&) const override { return true; }
    // Returning false means that forgetting a report or a task never drops this operation.
    bool RefersTo(const void*) const override { return false; }

protected:
    // Items made from this one write into the same log.
    std::unique_ptr<TUndoItem> MakeEmpty(const std::string& description) const override
    {
        return std::make_unique<RecordingItem>(Factory(), description, m_log);
    }

private:
    std::vector<std::string>& m_log;
};

TEST_F(UndoTest, RegisteredClassesComeAfterTheBuiltInOnes)
{
    std::vector<std::string> log;
    // The matcher accepts two descriptions, but only the first of them is left to this class.
    Undo().RegisterItemClass(
        {"RecordingItem", [](const std::string& d) { return d == "图表属性" || d == "表元属性"; },
         [&log](TundoFactory& factory, const std::string& description) {
             return std::unique_ptr<TUndoItem>(std::make_unique<RecordingItem>(factory, description, log));
         }});
    BeginUndo("图表属性");
    UndoAddObject(&m_report);
    EndUndo(true);
    BeginUndo(texts::kUndoCellProperties);  // the cell operation, registered first, takes it
    EXPECT_EQ(MessageOf([&] { UndoAddObject(&m_report); }), "TUndoCells Can not add aobj of TReport");
    EndUndo(false);
    // The cell-properties operation was ended with false and never recorded, so this undoes the
    // registered operation, which logs its restore and becomes the one redo.
    Undo().Undo();
    EXPECT_EQ(log, (std::vector<std::string>{"add TReport", "restore 图表属性"}));
    EXPECT_EQ(Undo().RedoCount(), 1);
}

TEST_F(UndoTest, NothingToUndo)
{
    // No operation is open, so this change is not recorded, and undo and redo with an empty
    // history leave "5.00".
    Data(0).SetText("5");
    Undo().Undo();
    Undo().Redo();
    EXPECT_EQ(Data(0).Value, "5.00");
    EndUndo(true);  // no open operation: nothing is committed
    EXPECT_EQ(Undo().UndoCount(), 0);
    {
        TUndoGroup left(texts::kUndoEnterData);  // left without Commit (as when the change raises)
        UndoAddObject(&Main(0));
        Data(0).SetText("6");
    }
    // A group destroyed without Commit records nothing and closes, so the undo below leaves
    // "6.00".
    EXPECT_EQ(Undo().UndoCount(), 0);
    EXPECT_FALSE(Undo().IsOpen());
    Undo().Undo();
    EXPECT_EQ(Data(0).Value, "6.00");
}

TEST_F(UndoTest, AtMostTwentyOperationsAreKept)
{
    // 21 operations are committed, but only 20 are kept.
    for (int i = 1; i <= 21; ++i) TypeIntoA1(std::to_string(i));
    EXPECT_EQ(Undo().UndoCount(), 20);
    for (int i = 0; i < 20; ++i) Undo().Undo();
    EXPECT_EQ(Undo().UndoCount(), 0);
    // The oldest operation (from "" to 1) was dropped: undo stops at the value it left.
    EXPECT_EQ(Data(0).Value, "1.00");
    // With no history left, a further undo does nothing, and all 20 stay available to redo.
    Undo().Undo();
    EXPECT_EQ(Data(0).Value, "1.00");
    EXPECT_EQ(Undo().RedoCount(), 20);
    // A new task starts a new history.
    TypeIntoA1("22");
    EXPECT_EQ(Undo().RedoCount(), 0);  // a new change ends what could be redone
    // An operation is left open on purpose, so the checks after SetTask show that it is closed
    // too.
    BeginUndo(texts::kUndoEnterData);
    // SetTask, even to the current task, empties the history and closes the open operation.
    Undo().SetTask(&m_task);
    EXPECT_EQ(Undo().Task(), &m_task);
    EXPECT_EQ(Undo().UndoCount(), 0);
    EXPECT_FALSE(Undo().IsOpen());
}

TEST_F(UndoTest, CellsOfOneOperationAreRestoredTogether)
{
    Data(0).SetText("10");
    Data(1).SetText("甲");
    // The address is kept so the test can check, after undo, that the report still holds the same
    // data cell object.
    TDataCell* const a1 = &Data(0);
    {
        TUndoGroup group(texts::kUndoPasteText);
        UndoAddObject(&Main(0));
        UndoAddObject(&Main(1));
        Data(0).SetText("20");
        Data(1).SetText("乙");
        group.Commit();
    }
    // Cleared here so the check after undo shows that restoring sets Modified again.
    m_report.Modified = 0;
    Undo().Undo();
    EXPECT_EQ(Data(0).Value, "10.00");
    EXPECT_EQ(Data(0).DisplayText, "10.00");
    EXPECT_EQ(Data(1).Value, "甲");
    EXPECT_EQ(m_report.Modified, 1);  // the restored values are still to be posted
    EXPECT_EQ(Undo().UndoCount(), 0);
    // The report's own data cell objects stay: its lists do not point into freed cells.
    EXPECT_EQ(&Data(0), a1);
    EXPECT_EQ(m_report.DataCells[0], a1);

    // Redo brings back both new values together and puts the operation back in the undo history.
    Undo().Redo();
    EXPECT_EQ(Data(0).Value, "20.00");
    EXPECT_EQ(Data(1).Value, "乙");
    EXPECT_EQ(Undo().UndoCount(), 1);
    Undo().Undo();
    EXPECT_EQ(Data(1).Value, "甲");
}

TEST_F(UndoTest, CellPropertiesAndHeaderCellsComeBack)
{
    Data(0).SetText("7");
    Main(0).Font.Name = "宋体";
    Main(0).GetLayout().SetBkColor(0x00FF00);
    // This equals the fixture's value; it is the value the undo below must restore after the
    // change to 4.
    Data(0).Decimals = 2;
    Head().Font.Size = 9;
    {
        TUndoGroup group(texts::kUndoCellProperties);
        UndoAddObject(&Main(0));
        // C1 is a text cell and HH1 a header cell; the same operation takes both next to A1.
        UndoAddObject(&Main(2));
        UndoAddObject(&Head());
        Main(0).Font.Name = "黑体";
        Main(0).GetLayout().SetBkColor(0x0000FF);
        Data(0).Decimals = 4;
        Main(2).SetText("小计");
        Head().Font.Size = 20;
        Head().SetText("新标题");
        group.Commit();
    }
    Undo().Undo();
    EXPECT_EQ(Main(0).Font.Name, "宋体");
    EXPECT_EQ(Main(0).GetLayout().BkColor, 0x00FF00u);
    EXPECT_EQ(Data(0).Decimals, 2);
    EXPECT_EQ(Data(0).Value, "7.00");
    EXPECT_EQ(Main(2).Text, "合计");
    EXPECT_EQ(Head().Font.Size, 9);
    EXPECT_EQ(Head().Text, "标题");
}

TEST_F(UndoTest, ACellThatChangedItsKindIsIndexedAgain)
{
    // A planar report whose key cells are A1 and B1.
    m_report.Kind = rkPlanar;
    m_report.D2KeyCells = "A1;B1";
    {
        TUndoGroup group(texts::kUndoCellProperties);
        UndoAddObject(&Main(1));
        Main(1).MakeTextCell("说明");
        // Reindexing inside the operation leaves one data cell and only A1 as a key cell.
        m_report.IndexCells();
        group.Commit();
    }
    ASSERT_EQ(m_report.DataCells.size(), 1u);
    EXPECT_EQ(m_report.KeyCells, (std::vector<TDataCell*>{&Data(0)}));
    // Undo gives B1 a data cell again and reindexes, so DataCells and KeyCells point to that new
    // object.
    Undo().Undo();
    ASSERT_TRUE(Main(1).IsDataCell());
    ASSERT_EQ(m_report.DataCells.size(), 2u);
    EXPECT_EQ(m_report.DataCells[1], Main(1).DataCell.get());
    EXPECT_EQ(Data(1).DataType, dtC);
    // The key cells name the data cell again, not the one that went.
    EXPECT_EQ(m_report.KeyCells, (std::vector<TDataCell*>{&Data(0), &Data(1)}));
}

TEST_F(UndoTest, CellsThatNoLongerExistAreSkipped)
{
    TypeIntoA1("3");
    // A second operation refers only to the header cell.
    BeginUndo(texts::kUndoCellProperties);
    UndoAddObject(&Head());
    EndUndo(true);
    // With the grid at 0 by 0 and no header cells, neither operation has a cell left to write
    // into.
    m_report.SetGridSize(0, 0);  // the grid and the header cells are gone
    m_report.HeadCells.clear();
    m_report.IndexCells();
    // Both undos run without a target and use up the history.
    Undo().Undo();
    Undo().Undo();
    EXPECT_EQ(Undo().UndoCount(), 0);
    EXPECT_TRUE(m_report.DataCells.empty());
}

TEST_F(UndoTest, AReportOrTaskThatGoesTakesTheHistoryHoldingItWithIt)
{
    TypeIntoA1("3");
    {
        // A report that goes out of scope while the history holds a copy of it.
        TReport other(&m_task);
        other.SetGridSize(1, 1);
        BeginUndo(texts::kUndoReportProperties);
        UndoAddObject(&other);
        EndUndo(true);
        EXPECT_EQ(Undo().UndoCount(), 2);
    }
    // The count falls from 2 to 0: the A1 operation goes as well, not just the report's own.
    EXPECT_EQ(Undo().UndoCount(), 0);  // undoing now would write into the freed report

    TypeIntoA1("4");
    {
        // A report and a task that were never added to an operation.
        TReport unrelated(&m_task);
        TTask otherTask;
    }
    ASSERT_EQ(Undo().UndoCount(), 1);  // nothing of theirs was held
    Undo().Undo();
    // The earlier history is gone, so this undoes only the "4" operation, back to "3.00".
    EXPECT_EQ(Data(0).GetValue(), "3.00");

    // Cell copies belong to their report's task as well.
    TypeIntoA1("5");
    // Forgetting the task drops the A1 operation, because a cell's copy belongs to its report's
    // task.
    Undo().Forget(&m_task);
    EXPECT_EQ(Undo().UndoCount(), 0);
}

TEST_F(UndoTest, SheetsAndTheMainWindowAreTold)
{
    SheetLog log;
    int actionUpdates = 0;
    int captions = 0;
    // Undo reaches the logging book through the installed workbook hub.
    InstallSeam<IWorkbookSeam>(App::Instance(), std::make_unique<LoggingHub>(m_report, log));
    class CountingShell : public TAbsentShellSeam {
    public:
        CountingShell(int& actions, int& captions) : m_actions(actions), m_captions(captions) {}
        void UpdateUndoActions() override { ++m_actions; }
        void RefreshCaption() override { ++m_captions; }

    private:
        int& m_actions;
        int& m_captions;
    };
    InstallSeam<IShellSeam>(App::Instance(), std::make_unique<CountingShell>(actionUpdates, captions));
    // Committing an operation updates the undo actions once.
    TypeIntoA1("1");
    EXPECT_EQ(actionUpdates, 1);
    // A cell undo finds the sheet without opening it, invalidates A1 and repaints, then updates
    // the undo actions again.
    Undo().Undo();
    EXPECT_EQ(log.calls, (std::vector<std::string>{"find", "invalidate A1", "repaint"}));
    EXPECT_EQ(actionUpdates, 2);

    log.calls.clear();
    m_report.Kind = rkPlanar;  // variable-length tables repaint their record grid too
    TypeIntoA1("2");
    Undo().Undo();
    EXPECT_EQ(log.calls, (std::vector<std::string>{"find", "invalidate A1", "repaint+grid"}));

    log.calls.clear();
    // A report-properties undo repaints only the active sheet and refreshes the caption once.
    BeginUndo(texts::kUndoReportProperties);
    UndoAddObject(&m_report);
    EndUndo(true);
    Undo().Undo();
    EXPECT_EQ(log.calls, (std::vector<std::string>{"repaint active"}));
    EXPECT_EQ(captions, 1);
    // The report goes with the fixture and tells the main window once more: not these counters.
    static int afterwards = 0;
    // The locals this shell refers to are gone before the fixture's report is destroyed; the
    // static counter is still alive when that last caption refresh comes.
    InstallSeam<IShellSeam>(App::Instance(), std::make_unique<CountingShell>(afterwards, afterwards));
}

TEST_F(UndoTest, ReportPropertiesComeBack)
{
    m_report.Kind = rkView;
    m_report.Alias = "简称";
    m_report.DetailName = "详细名称";
    m_report.PrintZero = 1;
    m_report.NeedSubmit = 0;
    m_report.Planar_DataRowHeight = 44;
    m_report.Groupname = "组一";
    m_report.ColorPlan[3] = 0x123456;
    m_report.Specialcodelist = {"01", "02"};
    // The filter is set from two texts, which come back as its Zz and Hz fields.
    m_report.PlanarGatherFilter = {"A1>0",
                                   "L\x01"
                                   "A1"};
    BeginUndo(texts::kUndoReportProperties);
    UndoAddObject(&m_report);
    m_report.Alias = "first copy stays";
    UndoAddObject(&m_report);  // the same report again: the first copy is kept
    m_report.Kind = rkBasic;
    m_report.Alias = "别名";
    m_report.DetailName.clear();
    m_report.PrintZero = 0;
    m_report.NeedSubmit = 1;
    m_report.Planar_DataRowHeight = 20;
    m_report.Groupname = "组二";
    m_report.ColorPlan[3] = 0;
    m_report.Specialcodelist.clear();
    m_report.PlanarGatherFilter = {};
    // The recorded copy is the one taken at the first add, so undo brings back "简称" and not the
    // later alias.
    EndUndo(true);
    Undo().Undo();
    EXPECT_EQ(m_report.Kind, rkView);  // a view-analysis report stays one
    EXPECT_EQ(m_report.Alias, "简称");
    EXPECT_EQ(m_report.DetailName, "详细名称");
    EXPECT_EQ(m_report.PrintZero, 1);
    EXPECT_EQ(m_report.NeedSubmit, 0);
    EXPECT_EQ(m_report.Planar_DataRowHeight, 44);
    EXPECT_EQ(m_report.Groupname, "组一");
    EXPECT_EQ(m_report.ColorPlan[3], 0x123456);
    EXPECT_EQ(m_report.Specialcodelist, (std::vector<std::string>{"01", "02"}));
    EXPECT_EQ(m_report.PlanarGatherFilter.Zz, "A1>0");
    EXPECT_EQ(m_report.PlanarGatherFilter.Hz,
              "L\x01"
              "A1");
}

TEST_F(UndoTest, TaskPropertiesComeBackWithoutDuplicates)
{
    m_task.Caption = "任务甲";
    m_task.UserCodeAudit->WarnOnly = true;
    m_task.UserCodeAudit->Zz = "len(@Id)=6";
    m_task.RelTasks->Add("{G1}", "甲", "关联一", "{V1}");
    m_task.AdjustRate = 1000;
    m_task.Option->UserIdTitle = "纳税人识别号";
    m_task.TaskTag = "SD01";  // kept in the option text
    // The task and a report are copied into one task-properties operation.
    BeginUndo(texts::kUndoTaskProperties);
    UndoAddObject(&m_task);
    UndoAddObject(&m_report);  // a report of the same operation
    m_task.Caption = "任务乙";
    m_task.UserCodeAudit->WarnOnly = false;
    m_task.UserCodeAudit->Zz.clear();
    // A second related task is added, but after undo only the first is left, and it is not
    // doubled.
    m_task.RelTasks->Add("{G2}", "乙", "关联二", "{V2}");
    m_task.AdjustRate = 1;
    m_task.Option->UserIdTitle = "单位代码";
    m_task.TaskTag = "XX";
    m_report.Alias = "changed";
    EndUndo(true);
    Undo().Undo();
    EXPECT_EQ(m_task.Caption, "任务甲");
    EXPECT_TRUE(m_task.UserCodeAudit->WarnOnly);
    EXPECT_TRUE(m_task.UpCodeAudit->WarnOnly);  // the one kind byte serves both audits
    EXPECT_EQ(m_task.UserCodeAudit->Zz, "len(@Id)=6");
    ASSERT_EQ(m_task.RelTasks->Count(), 1);
    EXPECT_EQ(m_task.RelTasks->GetEntry(0).Alias, "甲");
    EXPECT_EQ(m_task.AdjustRate, 1000);
    EXPECT_EQ(m_task.Option->UserIdTitle, "纳税人识别号");
    EXPECT_EQ(m_task.TaskTag, "SD01");
    // The report's copy was taken while its alias was still empty in the fixture, so undo restores
    // "".
    EXPECT_EQ(m_report.Alias, "");
}

}  // namespace
}  // namespace qs::api
