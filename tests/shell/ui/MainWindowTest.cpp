#include "shell/ui/MainWindow.h"
#include "shell/ui/PrintPageNumber.h"

#include "audit/ui/FormAudit.h"
#include "lib/AuditItem.h"
#include "share/api/report/Report.h"

#include "lib/ui/TaskWaitForm.h"
#include "units/ui/RpTree.h"

#include "lib/IntList.h"
#include "lib/SysConfig.h"
#include "lib/ui/MenuPath.h"
#include "platform/base/App.h"
#include "platform/base/Error.h"
#include "platform/encoding/Gbk.h"
#include "scripts/sampletask/SampleTask.h"
#include "share/api/folder/TaskRegMgr.h"
#include "share/api/task/RegisterInfo.h"
#include "share/api/task/Task.h"
#include "tests/shell/ui/ShowcaseWindow.h"
#include "tests/support/QtAppTest.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/TempDir.h"
#include "workbook/engine/Messenger.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QSpinBox>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <QToolBar>
#include <fstream>

#include <gtest/gtest.h>

namespace qs::shell::ui {
namespace {

class MainWindow : public ShowcaseWindow {
protected:
    // The unit code sits in column 0 under Qt::UserRole, which is the value the task's
    // CurrentUserid is compared with.
    std::string UnitAt(const TMainForm& form, int row) const
    {
        return form.UnitGrid()->model()->index(row, 0).data(Qt::UserRole).toString().toStdString();
    }
};

TEST_F(MainWindow, WithoutATaskOnlyTheAlwaysActionsWork)
{
    TMainForm form("Q");
    EXPECT_EQ(form.windowTitle(), "Q");
    EXPECT_TRUE(form.Action("aOpenTask")->isEnabled());
    EXPECT_FALSE(form.Action("aClosetask")->isEnabled());
    EXPECT_FALSE(form.Action("aPost")->isEnabled());
    // Item 0 is the fit-to-window choice and item 9 is 400%, so the zoom box has at least ten
    // entries.
    EXPECT_EQ(form.ZoomCombo()->itemText(0), "自适应");
    EXPECT_EQ(form.ZoomCombo()->itemText(9), "400%");
    QStringList menus;
    for (QAction* menu : form.menuBar()->actions()) menus << menu->text();
    EXPECT_TRUE(menus.contains("任务")) << menus.join(",").toStdString();
}

TEST_F(MainWindow, OpeningATaskShowsItsPeriodsUnitsAndCaption)
{
    lib::TfmWait& wait = lib::InstallTaskWaitForm();
    TMainForm form("Q");
    form.OpenTask(Folder());
    ASSERT_NE(form.Task(), nullptr);
    EXPECT_FALSE(wait.isVisible());  // shown only while the task opens
    EXPECT_TRUE(form.isEnabled());
    EXPECT_EQ(form.windowTitle(), "Q——企业月度经营情况统计（样例） ");
    // 13 entries are "新增..." at index 0 plus twelve periods.
    ASSERT_EQ(form.PeriodCombo()->count(), 13);
    EXPECT_EQ(form.PeriodCombo()->itemText(0), "新增...");
    EXPECT_EQ(form.StatusPanel(1)->text(), "月报");
    EXPECT_EQ(form.StatusPanel(5)->text(), "浏览修改");
    EXPECT_EQ(form.UnitGrid()->model()->rowCount(), 13);
    EXPECT_EQ(form.Task()->CurrentUserid, UnitAt(form, 0));
    EXPECT_TRUE(form.Action("aClosetask")->isEnabled());
    EXPECT_EQ(form.findChild<QListWidget*>("ReportList")->count(), 4);

    // Another unit, then another period with the same unit.
    form.SelectUnitRow(5);
    const std::string unit = UnitAt(form, 5);
    EXPECT_EQ(form.Task()->CurrentUserid, unit);
    // Period index 2 is box index 3, one higher because "新增..." occupies index 0. The current unit
    // carries over to the new period.
    form.SelectPeriod(2);
    EXPECT_EQ(form.Task()->CurrentBbq, "202403--");
    EXPECT_EQ(form.PeriodCombo()->currentIndex(), 3);
    EXPECT_EQ(form.Task()->CurrentUserid, unit);

    // Closed with false and no answer queued, and the test still expects success, so no question
    // was needed here.
    EXPECT_TRUE(form.CloseTask(false));
    EXPECT_EQ(form.Task(), nullptr);
    EXPECT_EQ(form.windowTitle(), "Q");
    EXPECT_EQ(form.PeriodCombo()->count(), 0);
    EXPECT_FALSE(form.Action("aClosetask")->isEnabled());
}

// The inner block's window changes protection and no-calculation, saves them on closing, and is
// destroyed. A second window then reads both back from the task, and a change closed with No is
// shown to be lost on reopening.
TEST_F(MainWindow, TaskSwitchesAreMarkedToggledAndSavedOnClosing)
{
    {
        TMainForm form("Q");
        form.OpenTask(Folder());
        EXPECT_FALSE(form.Task()->IsModified());  // opening leaves the definition unchanged
        QAction* protect = form.Action("aProtect");
        ASSERT_TRUE(protect->isCheckable());
        EXPECT_FALSE(protect->isChecked());
        protect->trigger();
        EXPECT_TRUE(form.Task()->InProtect);
        EXPECT_TRUE(protect->isChecked());
        EXPECT_NE(form.windowTitle().toStdString().find(" [保护中]"), std::string::npos);
        form.Action("aForbidencalc")->trigger();
        EXPECT_TRUE(form.Task()->ForbidenCalc);
        // Cancel keeps the task open; Yes saves the changed definition.
        scripted->AnswerMessage(qs::ui::Answer::Cancel);
        EXPECT_FALSE(form.CloseTask(true));
        EXPECT_NE(form.Task(), nullptr);
        scripted->AnswerMessage(qs::ui::Answer::Yes);
        EXPECT_TRUE(form.CloseTask(true));
        EXPECT_TRUE(scripted->AllAnswered());
    }
    TMainForm form("Q");
    form.OpenTask(Folder());
    EXPECT_TRUE(form.Task()->InProtect);
    EXPECT_TRUE(form.Action("aProtect")->isChecked());
    EXPECT_TRUE(form.Action("aForbidencalc")->isChecked());
    EXPECT_FALSE(form.Action("aPrintColor")->isChecked());
    // No: closed without saving.
    form.Action("aPrintColor")->trigger();
    scripted->AnswerMessage(qs::ui::Answer::No);
    EXPECT_TRUE(form.CloseTask(true));
    form.OpenTask(Folder());
    EXPECT_FALSE(form.Task()->IsInPrintColorState);
}

// A task area whose save fails.
class FailingArea : public ITaskArea {
public:
    explicit FailingArea(QWidget* parent) : m_widget(parent) {}
    QWidget* Widget() override { return &m_widget; }
    void LoadCurrentKey(bool) override {}
    void Commit(bool) override { throw Exception("写入失败"); }
    bool Modified() const override { return true; }
    int CurrentReportKind() const override { return -1; }

private:
    QWidget m_widget;
};

// A task area that notes what the main window asks of it.
class RecordingArea : public ITaskArea {
public:
    RecordingArea(QWidget* parent, std::vector<std::string>& calls) : m_widget(parent), m_calls(calls) {}
    QWidget* Widget() override { return &m_widget; }
    void LoadCurrentKey(bool) override {}
    void Commit(bool) override {}
    bool Modified() const override { return false; }
    int CurrentReportKind() const override { return 0; }
    void Opened() override { m_calls.push_back("opened"); }
    void Print(int startPage) override { m_calls.push_back("print " + std::to_string(startPage)); }
    void Preview() override { m_calls.push_back("preview"); }
    void PrintSetup() override { m_calls.push_back("setup"); }

private:
    QWidget m_widget;
    std::vector<std::string>& m_calls;
};

TEST_F(MainWindow, PrintActionsReachTheTaskArea)
{
    std::vector<std::string> calls;
    // The factory hands each new window a RecordingArea writing into calls; the Restore object
    // below resets it even if an ASSERT leaves the test early.
    TMainForm::SetTaskAreaFactory([&calls](api::TTask&, QWidget* parent) {
        return std::unique_ptr<ITaskArea>(new RecordingArea(parent, calls));
    });
    struct Restore {
        ~Restore() { TMainForm::SetTaskAreaFactory(nullptr); }
    } restore;
    TMainForm form("Q");
    form.OpenTask(Folder());
    for (const char* name : {"aPrint", "apreview", "aprintcfg"}) {
        ASSERT_TRUE(form.Action(name)->isEnabled()) << name;
        form.Action(name)->trigger();
    }
    // "opened" comes from OpenTask itself; print gets start page 0 because nothing asks for a
    // first page by default.
    EXPECT_EQ(calls, (std::vector<std::string>{"opened", "print 0", "preview", "setup"}));
}

TEST_F(MainWindow, AFailedSaveOnClosingOffersToCloseAnyway)
{
    TMainForm::SetTaskAreaFactory(
        [](api::TTask&, QWidget* parent) { return std::unique_ptr<ITaskArea>(new FailingArea(parent)); });
    struct Restore {
        ~Restore() { TMainForm::SetTaskAreaFactory(nullptr); }
    } restore;
    TMainForm form("Q");
    form.OpenTask(Folder());
    scripted->AnswerMessage(qs::ui::Answer::No);
    EXPECT_FALSE(form.close());
    EXPECT_NE(form.Task(), nullptr);
    ASSERT_FALSE(scripted->History().empty());
    // The failure text is followed by the question whether to close anyway. No leaves close()
    // false and the task open; Yes then closes it.
    EXPECT_EQ(scripted->History().back().text, "写入失败 要强行关闭吗？");
    scripted->AnswerMessage(qs::ui::Answer::Yes);
    EXPECT_TRUE(form.close());
    EXPECT_EQ(form.Task(), nullptr);
}

// "202313--" is refused with the message "报表期不合法: 202313--". "202312--" is inserted at the front:
// the box grows from 13 to 14 entries and selects index 1, the new first period, where no unit has
// data yet.
TEST_F(MainWindow, AddingAPeriodPutsItInOrder)
{
    TMainForm form("Q");
    form.OpenTask(Folder());
    scripted->AnswerText(std::string("202313--"));  // no such month
    form.Trigger("aAddBBQ");
    scripted->AnswerText(std::string("202312--"));
    form.Trigger("aAddBBQ");
    ASSERT_EQ(form.PeriodCombo()->count(), 14);
    EXPECT_EQ(form.Task()->BbqList.front(), "202312--");
    EXPECT_EQ(form.PeriodCombo()->currentIndex(), 1);
    EXPECT_EQ(form.UnitGrid()->model()->rowCount(), 0);  // no unit has data there yet
    EXPECT_EQ(scripted->Messages(), (std::vector<std::string>{"报表期不合法: 202313--"}));

    // An empty answer, as from a cancelled prompt, adds nothing and keeps the current selection.
    scripted->AnswerText(std::nullopt);  // cancelled: the period stays
    form.Trigger("aAddBBQ");
    EXPECT_EQ(form.PeriodCombo()->count(), 14);
    EXPECT_EQ(form.PeriodCombo()->currentIndex(), 1);
}

TEST_F(MainWindow, TheStartUpRequestOpensThePeriodAndUnit)
{
    TMainForm form("Q");
    // The request names the task folder, period "202406--" and unit "320500000001008";
    // ApplyAppParam opens the task and moves to both.
    form.SetAppParam({Folder(), "202406--", "320500000001008", "0", ""});
    form.ApplyAppParam();
    ASSERT_NE(form.Task(), nullptr);
    EXPECT_EQ(form.Task()->CurrentBbq, "202406--");
    EXPECT_EQ(form.Task()->CurrentUserid, "320500000001008");
    // A second apply does nothing visible: no message or question is recorded.
    form.ApplyAppParam();  // applied once
    EXPECT_TRUE(scripted->History().empty());
}

TEST_F(MainWindow, ErrorsAreShownFilteredAndAFailedOpenLeavesNoTask)
{
    TMainForm form("Q");
    // "Access violation" errors are not shown at all; the window-creation error is shown
    // translated, under the caption "提示", so History holds one entry.
    form.HandleException(Exception("Access violation at 0"));
    form.HandleException(Exception("Window could not be created"));
    ASSERT_EQ(scripted->History().size(), 1u);
    EXPECT_EQ(scripted->History()[0].caption, "提示");
    EXPECT_EQ(scripted->History()[0].text, "Window 创建不成功");

    // Opening a missing folder throws, and the window keeps its plain title with no task.
    EXPECT_THROW(form.OpenTask(dir.Str() + "none.QVF"), std::exception);
    EXPECT_EQ(form.Task(), nullptr);
    EXPECT_EQ(form.windowTitle(), "Q");
}

TEST_F(MainWindow, TheUnitTreeMovesTheCurrentUnit)
{
    TMainForm form("Q");
    form.OpenTask(Folder());
    form.SelectUnitRow(4);
    const std::string unit = UnitAt(form, 4);
    // Opens the tree on the current unit, the one chosen at row 4.
    ASSERT_TRUE(form.ShowUnitTree());
    ASSERT_TRUE(form.TreeShown());
    units::TUnitNode* node = form.UnitTree()->SelectedNode();
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->Code, unit);  // the tree opens on the current unit

    // Choosing another node in the tree makes it the current unit; a period change keeps the tree.
    QTreeWidgetItem* root = form.UnitTree()->topLevelItem(0);
    // Choosing the root node sets the current unit to "320000000000000" with type "9". The later
    // period change keeps the tree shown and the same node selected.
    form.UnitTree()->setCurrentItem(root);
    EXPECT_EQ(form.Task()->CurrentUserid, "320000000000000");
    EXPECT_EQ(form.Task()->CurrentBtype, "9");
    form.SelectPeriod(7);
    EXPECT_TRUE(form.TreeShown());
    EXPECT_EQ(form.UnitTree()->SelectedNode()->Code, "320000000000000");

    form.ShowUnitList();
    EXPECT_FALSE(form.TreeShown());
    EXPECT_EQ(form.Task()->CurrentUserid, "320000000000000");

    // Not while a query is active.
    form.Task()->BrowseMode = 1;
    EXPECT_FALSE(form.ShowUnitTree());
    EXPECT_FALSE(form.TreeShown());
}

TEST_F(MainWindow, OtherCopiesAskForTheTaskAndLocateUnits)
{
    TMainForm form("Q");
    // Without a task "activetask" answers an empty string; afterwards it answers the task's file
    // name.
    EXPECT_EQ(form.AnswerInstanceCommand("activetask", ""), "");
    EXPECT_FALSE(form.OpenDroppedItem(dir.Str() + "notes.txt"));
    EXPECT_TRUE(form.OpenDroppedItem(dir.Str() + "showcase.qvf"));  // any letter case
    ASSERT_NE(form.Task(), nullptr);
    EXPECT_EQ(form.AnswerInstanceCommand("activetask", ""), form.Task()->FileName);

    // The locate request is "key=value" lines separated by "\r\n": fn is the folder, bbq the
    // period, bbh the unit, btype the unit type. It answers "OK" once both are current.
    const std::string locate = "fn=" + Folder() + "\r\nbbq=202402--\r\nbbh=320100000001002\r\nbtype=0";
    EXPECT_EQ(form.AnswerInstanceCommand("locate", locate), "OK");
    EXPECT_EQ(form.Task()->CurrentBbq, "202402--");
    EXPECT_EQ(form.Task()->CurrentUserid, "320100000001002");
    EXPECT_EQ(form.AnswerInstanceCommand("unknown", "x"), "");
}

// A task area that notes the book operations the actions ask for, with the task's audit scope at the time.
class BookArea : public ITaskArea {
public:
    BookArea(api::TTask& task, QWidget* parent, std::vector<std::string>& calls)
        : m_task(task), m_widget(parent), m_calls(calls)
    {
    }
    QWidget* Widget() override { return &m_widget; }
    void LoadCurrentKey(bool) override {}
    void Commit(bool) override {}
    bool Modified() const override { return false; }
    int CurrentReportKind() const override { return 0; }
    bool Save() override { return Note("save"); }
    void CalcActive() override { Note("calc"); }
    void CalcAll() override { Note("calcall"); }
    bool DeleteSelectedUnits() override { return Note("delete"); }
    void AuditActive(bool rowOnly, bool between) override
    {
        Note("audit row=" + std::to_string(rowOnly) + " between=" + std::to_string(between) + Scope());
    }
    void BatchAudit(int kind, bool allUnits) override
    {
        Note("batch kind=" + std::to_string(kind) + " all=" + std::to_string(allUnits) + Scope());
    }
    void Copy() override { Note("copy"); }
    void Clear() override { Note("clear"); }
    void Paste() override { Note("paste"); }
    void Print(int startPage) override { Note("print " + std::to_string(startPage)); }
    void SetTabLabelKind(int mode) override { Note("tabs " + std::to_string(mode)); }
    bool EditorOpen() const override { return editorOpen; }
    // The fixed "12" is what the statistic panel shows in the test on tab labels and statistics.
    std::string SelectionAggregate() override { return "12"; }
    bool editorOpen = false;

private:
    bool Note(const std::string& call)
    {
        m_calls.push_back(call);
        return false;
    }
    std::string Scope() const { return " mode=" + std::to_string(m_task.AuditScopeMode); }
    api::TTask& m_task;
    QWidget m_widget;
    std::vector<std::string>& m_calls;
};

// Installs a factory that builds a BookArea writing into calls, and resets the factory in the
// destructor. last points to the area of the most recent OpenTask, which the window keeps; it
// changes with each new open.
class BookActions : public MainWindow {
protected:
    BookActions()
    {
        TMainForm::SetTaskAreaFactory([this](api::TTask& task, QWidget* parent) {
            auto area = std::make_unique<BookArea>(task, parent, calls);
            last = area.get();
            return std::unique_ptr<ITaskArea>(std::move(area));
        });
    }
    ~BookActions() override { TMainForm::SetTaskAreaFactory(nullptr); }
    // Clears calls first, so the result holds only what this one action asked for.
    std::vector<std::string> Run(TMainForm& form, const char* action)
    {
        calls.clear();
        form.Trigger(action);
        return calls;
    }
    std::vector<std::string> calls;
    BookArea* last = nullptr;
};

TEST_F(BookActions, SaveCalculateAndAuditReachTheBook)
{
    TMainForm form("Q");
    form.OpenTask(Folder());
    EXPECT_TRUE(form.Action("aAudit")->isEnabled());  // a unit is current
    // Sets the task's own scope mode to 2. The audit actions below each run under their own mode
    // (0, 2, 1, 0), and the mode 2 is back afterwards.
    form.Task()->SetAuditLevelScope(2);
    using V = std::vector<std::string>;
    EXPECT_EQ(Run(form, "aPost"), V{"save"});
    EXPECT_EQ(Run(form, "aCalc"), V{"calc"});
    EXPECT_EQ(Run(form, "aCalcAll"), V{"calcall"});
    // The audits run under their own level scope; the task's scope comes back afterwards.
    EXPECT_EQ(Run(form, "aAudit"), V{"audit row=0 between=0 mode=0"});
    EXPECT_EQ(Run(form, "aAuditRowAllExp"), V{"audit row=1 between=1 mode=2"});
    EXPECT_EQ(Run(form, "aWarningAuditall"), V{"batch kind=0 all=0 mode=1"});
    EXPECT_EQ(Run(form, "aInterCheck"), V{"batch kind=2 all=0 mode=0"});
    EXPECT_EQ(form.Task()->AuditScopeMode, 2);
    EXPECT_EQ(form.Task()->AuditLevelScope.count(), 6u);
    // A base-unit installation calculates everything before it audits.
    form.Task()->RegInfo->RegisterType = 1;
    EXPECT_EQ(Run(form, "aAudit"), (V{"calcall", "audit row=0 between=0 mode=0"}));
}

TEST_F(BookActions, ReauditRunsTheLastAuditWithItsOptionsAndKeepsThePickedItems)
{
    TMainForm form("Q");
    form.OpenTask(Folder());
    using V = std::vector<std::string>;
    lib::TAuditItem* item = nullptr;
    // Takes the second audit item of the first report that has more than one, so there is an item
    // whose selection can be changed.
    for (const api::TReportItem& entry : form.Task()->Reports)
        if (entry.Object && entry.Object->AuditItems.Count() > 1 && !item)
            item = &entry.Object->AuditItems.GetItem(1);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(Run(form, "aInterCheck"), V{"batch kind=2 all=0 mode=0"});
    item->Selected = false;  // as a detailed audit leaves an item it was not given

    // The result window's "重新审核" runs the same audit again, the picked items as they are.
    calls.clear();
    audit::ui::TFormAudit window;
    window.SetTask(form.Task());
    // The result window's re-audit repeats the last batch audit, kind 2, with the options of
    // aInterCheck. It leaves the unselected item unselected.
    window.Reaudit();
    EXPECT_EQ(calls, V{"batch kind=2 all=0 mode=0"});
    EXPECT_FALSE(item->Selected);
    EXPECT_TRUE(CurrentAuditOption() == *AuditOptionOfAction("aInterCheck"));

    // An ordinary audit takes every item again.
    EXPECT_EQ(Run(form, "aAudit"), V{"audit row=0 between=0 mode=0"});
    EXPECT_TRUE(item->Selected);
}

TEST_F(BookActions, ViewingTheAuditFileWithoutOneSaysSoAndOffersToPickOne)
{
    TMainForm form("Q");
    form.OpenTask(Folder());
    // Points the audit file folder at a path that was never created, so the default audit file
    // cannot exist.
    lib::SysConfig().WriteString("AuditFileDir", dir.Str() + "results");
    // The empty answer is taken by the file dialog that follows the message; AllAnswered shows
    // that dialog was offered.
    scripted->AnswerText(std::nullopt);  // the open dialog cancelled: nothing is shown
    form.Trigger("aViewAudit");
    EXPECT_EQ(scripted->Messages(), std::vector<std::string>{"默认的审核文件不存在！"});
    EXPECT_TRUE(scripted->AllAnswered());
}

TEST_F(BookActions, DeletingIsRefusedWhereTheTaskForbidsIt)
{
    TMainForm form("Q");
    form.OpenTask(Folder());
    using V = std::vector<std::string>;
    // With neither protection nor query mode the request reaches the book. The area reports
    // nothing deleted, so the current unit remains.
    EXPECT_EQ(Run(form, "aDelete"), V{"delete"});  // nothing deleted: the unit stays
    EXPECT_FALSE(form.Task()->CurrentUserid.empty());
    form.Task()->InProtect = true;
    // Refused before the book is asked, with the messages checked at the end, in this order.
    EXPECT_TRUE(Run(form, "aDelete").empty());
    form.Task()->InProtect = false;
    form.Task()->BrowseMode = 1;
    EXPECT_TRUE(Run(form, "aDelete").empty());
    EXPECT_EQ(scripted->Messages(), (V{"保护状态下不允许删除报表！", "查询状态下，不能删除报表！"}));
}

TEST_F(BookActions, ClipboardActionsFollowProtectionAndTheEditor)
{
    TMainForm form("Q");
    form.OpenTask(Folder());
    using V = std::vector<std::string>;
    // Cut is copy followed by clear.
    EXPECT_EQ(Run(form, "aCut"), (V{"copy", "clear"}));
    EXPECT_EQ(Run(form, "aPaste"), V{"paste"});
    // While the area reports an open editor, copy, cut and paste leave the book alone and the
    // editor keeps its keys.
    last->editorOpen = true;  // the editor keeps the keys
    EXPECT_TRUE(Run(form, "aCopy").empty());
    EXPECT_TRUE(Run(form, "aCut").empty());
    EXPECT_TRUE(Run(form, "aPaste").empty());
    last->editorOpen = false;
    form.Task()->InProtect = true;
    // Under protection, cut is refused with a single message, and nothing is copied first.
    EXPECT_TRUE(Run(form, "aCut").empty());  // refused before anything is copied
    ASSERT_EQ(scripted->Messages().size(), 1u);
    EXPECT_EQ(scripted->Messages()[0], "当前任务处于保护状态下，不能编辑！\r\n要取消保护状态，请按F5！");
}

TEST_F(BookActions, PrintingAsksTheFirstPageWhenTheTaskSaysSo)
{
    TMainForm form("Q");
    form.OpenTask(Folder());
    using V = std::vector<std::string>;
    EXPECT_EQ(Run(form, "aPrint"), V{"print 0"});
    EXPECT_TRUE(scripted->History().empty());
    // With DynamicPageNumber set, printing first shows the page-number dialog.
    form.Task()->DynamicPageNumber = true;
    // The page-number dialog: a page typed and taken, then a cancel.
    const auto answer = [](int page) {
        test::WhenModalShown<TfmPageNumber>([page](TfmPageNumber& dialog) {
            dialog.Page().setValue(page);
            if (page > 0)
                dialog.accept();
            else
                dialog.reject();
        });
    };
    answer(3);
    EXPECT_EQ(Run(form, "aPrint"), V{"print 3"});
    answer(0);  // cancelled
    EXPECT_TRUE(Run(form, "aPrint").empty());

    QAction* empty = form.Action("aPrintEmptryReport");
    ASSERT_TRUE(empty->isCheckable());
    form.Trigger("aPrintEmptryReport");
    EXPECT_TRUE(empty->isChecked());
    // Reopening the task clears the empty-report print switch, even though it is the same task.
    form.OpenTask(Folder());  // opening a task clears the switch
    EXPECT_FALSE(empty->isChecked());
}

TEST_F(BookActions, TabLabelsDirectionAndStatisticKeepOneMark)
{
    TMainForm form("Q");
    form.OpenTask(Folder());
    EXPECT_TRUE(form.Action("aShortName")->isChecked());
    // Full names are label kind 2. The choice is stored in the task's TabFmt and marks the task
    // modified, and only one of the two label actions stays checked.
    EXPECT_EQ(Run(form, "aFullName"), std::vector<std::string>{"tabs 2"});
    EXPECT_EQ(form.Task()->TabFmt, 2);
    EXPECT_TRUE(form.Task()->IsModified());
    EXPECT_TRUE(form.Action("aFullName")->isChecked());
    EXPECT_FALSE(form.Action("aShortName")->isChecked());
    // Aggregate 4 is the count, shown as the bare "12"; aggregate 2 is the maximum, shown with its
    // "最大值=" prefix.
    form.Trigger("aSumCount");  // the count alone
    EXPECT_EQ(form.Task()->SummaryAggregate, 4);
    EXPECT_EQ(form.StatusPanel(4)->text(), "12");
    form.Trigger("aSumMax");
    EXPECT_EQ(form.Task()->SummaryAggregate, 2);
    EXPECT_EQ(form.StatusPanel(4)->text(), "最大值=12");
    EXPECT_TRUE(form.Action("aSumMax")->isChecked());
    EXPECT_FALSE(form.Action("aSumCount")->isChecked());
    form.Trigger("aColFirst");
    EXPECT_TRUE(form.Task()->ColumnFirst);
    EXPECT_TRUE(form.Action("aColFirst")->isChecked());
    EXPECT_FALSE(form.Action("aRowfirst")->isChecked());
}

TEST_F(MainWindow, TheEventHubReachesTheWindowWhileItLives)
{
    {
        TMainForm form("Q");
        workbook::TMessenger& hub = workbook::Messenger();
        EXPECT_EQ(hub.GetTaskRegMgr(), &api::GetRpTaskRegMgr());
        hub.DoOpenTask(Folder(), 0);
        ASSERT_NE(form.Task(), nullptr);
        // The units selected in the grid are the batch operations' units.
        form.UnitGrid()->selectRow(2);
        // Shift+Down from row 2 extends the selection to rows 2 and 3, so the hub reports two
        // units.
        QTest::keyClick(form.UnitGrid(), Qt::Key_Down, Qt::ShiftModifier);
        lib::TIntList units;
        hub.GetSelectedUnits(units);
        EXPECT_EQ(units.Count(), 2);
        // Another unit picked in the grid is announced.
        std::string announced;
        // Replaces the hub's unit-selected handler. Choosing row 6 then passes that row's unit
        // code to it.
        hub.OnUnitSelected = [&](void*, const std::string&, const std::string& userid, const std::string&,
                                 const std::string&, const std::string&) { announced = userid; };
        form.SelectUnitRow(6);
        EXPECT_EQ(announced, UnitAt(form, 6));
    }
    EXPECT_FALSE(workbook::Messenger().OnOpenTask);  // a closed window leaves no handler behind
    EXPECT_FALSE(workbook::Messenger().OnUnitSelected);
    EXPECT_FALSE(workbook::Messenger().IsTaskOpen(""));
}

TEST_F(MainWindow, CellTextsTaskIdentityCloseButtonAndDockedWindows)
{
    TMainForm form("Q");
    workbook::TMessenger& hub = workbook::Messenger();
    EXPECT_TRUE(form.ClosePanel()->isHidden());
    EXPECT_FALSE(hub.IsTaskOpen(""));  // no task: not even an empty identity
    form.OpenTask(Folder());
    EXPECT_FALSE(form.ClosePanel()->isHidden());
    const std::string identity = form.Task()->GetIdentityText();
    EXPECT_TRUE(hub.IsTaskOpen(identity));
    EXPECT_FALSE(hub.IsTaskOpen(identity + "x"));

    // An area added with Ctrl or Shift: no copy, cut or paste until one area is selected again.
    for (const bool several : {true, false}) {
        // With MultiSelection set, copy, cut and paste are disabled after UpdateActionStates;
        // clearing it enables them again.
        form.Task()->MultiSelection = several;
        form.UpdateActionStates();
        for (const char* name : {"aCopy", "aCut", "aPaste"})
            EXPECT_EQ(form.Action(name)->isEnabled(), !several) << name;
    }

    // A ready description: before the character 2 into panel 2, after it into panel 3.
    hub.DoCellInfo(
        "B3:整型[8]\x02"
        "B1+B2");
    EXPECT_EQ(form.StatusPanel(2)->text().toStdString(), "B3:整型[8]");
    EXPECT_EQ(form.StatusPanel(3)->text().toStdString(), "B1+B2");
    // Without the separator the whole text goes to panel 2 and panel 3 is emptied.
    hub.DoCellInfo("only a name");
    EXPECT_EQ(form.StatusPanel(2)->text().toStdString(), "only a name");
    EXPECT_TRUE(form.StatusPanel(3)->text().isEmpty());

    // A docked tool window gets its close request when the task closes, and the panel goes.
    class Docked : public QWidget {
    public:
        bool asked = false;

    protected:
        void closeEvent(QCloseEvent* event) override
        {
            asked = true;
            QWidget::closeEvent(event);
        }
    };
    auto* docked = new Docked;
    form.DockBottom(docked);
    EXPECT_FALSE(form.BottomPanel()->isHidden());
    // Clicking the close panel closes the task. The docked widget is asked to close, and both the
    // bottom panel and the close panel are hidden.
    form.ClosePanel()->click();  // the "X" closes the task
    EXPECT_EQ(form.Task(), nullptr);
    EXPECT_TRUE(docked->asked);
    EXPECT_TRUE(form.BottomPanel()->isHidden());
    EXPECT_TRUE(form.ClosePanel()->isHidden());
}

TEST_F(MainWindow, HelpFilesAreLookedUpBesideTheProgram)
{
    TMainForm form("Q");
    form.Trigger("aHelp");
    lib::SysConfig().WriteString("FuncFile", "doc/f.chm");
    form.Trigger("aFunc");
    QTest::keyRelease(&form, Qt::Key_F1);  // F1 anywhere: the system help
    // Each missing file is reported with its path under the program folder: the system help twice,
    // from aHelp and from F1, and the configured FuncFile once.
    const std::vector<std::string> expected{"未找到帮助文件:" + dir.Str() + "XVQ_Help.chm!",
                                            "未找到帮助文件:" + dir.Str() + "doc/f.chm!",
                                            "未找到帮助文件:" + dir.Str() + "XVQ_Help.chm!"};
    EXPECT_EQ(scripted->Messages(), expected);
    EXPECT_EQ(form.QuickBar()->actions().size(), 4);
}

TEST_F(MainWindow, MenusComeFromTheFileThatTheSetNames)
{
    {
        // The menu file is written in GBK with "\r\n" line ends. It holds one menu with a
        // separator and an item whose command does not exist, and a toolbar with one button.
        std::ofstream out(dir.Str() + "std.mnu", std::ios::binary);
        out << enc::Utf8ToGbk(
            "<Mainmenu>\r\n<mFile Caption=\"任务(&F)\">\r\n<Caption=装入任务 Command=aopentask>\r\n"
            "<Caption=->\r\n<Caption=保存数据 Command=aPost>\r\n<Caption=无此命令 Command=aNone>\r\n"
            "</mFile>\r\n</Mainmenu>\r\n<toolbar>\r\n<tb1 Caption=x>\r\n<Caption=保存 Command=aPost>\r\n"
            "</tb1>\r\n</toolbar>\r\n");
    }
    TMainForm form("Q");
    // Without a StandardMenu key nothing is loaded, and the built-in menus, more than one, remain.
    EXPECT_FALSE(form.LoadMenuSet("StandardMenu"));  // no such key: the built-in menus stay
    EXPECT_GT(form.menuBar()->actions().size(), 1);
    // Where a command lives, as messages name it: the built-in menus, then the file's.
    std::string path;
    lib::GetMenuPathOfAction("aOpenTask", "->", path);
    EXPECT_EQ(path, "任务->装载任务");
    lib::SysConfig().WriteString("StandardMenu", "std.mnu");
    ASSERT_TRUE(form.LoadMenuSet("StandardMenu"));
    lib::GetMenuPathOfAction("aPost", "->", path);
    EXPECT_EQ(path, "任务->保存数据");
    // Loaded from the file: one menu, and the path of aPost now comes from the file's captions.
    ASSERT_EQ(form.menuBar()->actions().size(), 1);
    QMenu* file = form.menuBar()->actions()[0]->menu();
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->title(), "任务(&F)");
    QStringList items;
    for (QAction* item : file->actions()) items << (item->isSeparator() ? "-" : item->text());
    EXPECT_EQ(items.join("|"), "装入任务|-|保存数据|无此命令");  // the file's captions
    EXPECT_TRUE(file->actions()[0]->isEnabled());
    // Index 2 is the save item, since index 1 is the separator. It is disabled while no task is
    // open.
    EXPECT_FALSE(file->actions()[2]->isEnabled());  // the save action without a task
    auto* bar = form.findChild<QToolBar*>("ToolBar4");
    ASSERT_NE(bar, nullptr);
    form.OpenTask(Folder());
    EXPECT_TRUE(file->actions()[0]->isEnabled());
    QStringList buttons;
    for (const QToolButton* button : bar->findChildren<QToolButton*>())
        if (button->defaultAction()) buttons << button->defaultAction()->text();
    // Only the file's one button, "保存", is on the bar.
    EXPECT_EQ(buttons, QStringList{"保存"});
    // "显示按钮标题" on the bar's pop-up switches the captions beside the pictures on and off.
    auto* captions = bar->findChild<QAction*>("ShowButtonCaptions");
    ASSERT_NE(captions, nullptr);
    auto* save = bar->findChildren<QToolButton*>().back();
    EXPECT_EQ(save->toolButtonStyle(), Qt::ToolButtonIconOnly);
    captions->trigger();
    EXPECT_EQ(save->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
    captions->trigger();
    EXPECT_EQ(save->toolButtonStyle(), Qt::ToolButtonIconOnly);
}

// The file gives a report menu with two empty submenus, which are filled only when the report menu
// emits aboutToShow.
TEST_F(MainWindow, SubmenusOfTheMenuFileAreFilledWhenTheirMenuOpens)
{
    {
        std::ofstream out(dir.Str() + "std.mnu", std::ios::binary);
        out << enc::Utf8ToGbk(
            "<Mainmenu>\r\n<mReport Caption=\"报表\">\r\n<Caption=增加报表期 Command=aAddBBQ>\r\n"
            "<mInputData Caption=录入报表>\r\n</mInputData>\r\n<OtherTasks Caption=查看其他任务数据>\r\n"
            "</OtherTasks>\r\n</mReport>\r\n</Mainmenu>\r\n");
    }
    lib::SysConfig().WriteString("StandardMenu", "std.mnu");
    TMainForm form("Q");
    ASSERT_TRUE(form.LoadMenuSet("StandardMenu"));
    auto* report = form.menuBar()->actions()[0]->menu();
    auto* input = report->findChild<QMenu*>("mInputData");
    auto* others = report->findChild<QMenu*>("OtherTasks");
    ASSERT_TRUE(input && others);
    form.OpenTask(Folder());
    // With sub-node input allowed and the summary unit "320000000000000" of type "9" current, the
    // input submenu is shown with two items.
    form.Task()->AllowInputSubNodeData = true;
    ASSERT_TRUE(form.LocateUnit("320000000000000", "9"));
    emit report->aboutToShow();
    EXPECT_TRUE(input->menuAction()->isVisible());
    EXPECT_EQ(input->actions().size(), 2);
    // The only registered task is the open one: nothing to show elsewhere.
    EXPECT_TRUE(others->actions().isEmpty());
    // A base unit of type "0" hides the input submenu on the next opening.
    ASSERT_TRUE(form.LocateUnit("320100000001001", "0"));
    emit report->aboutToShow();
    EXPECT_FALSE(input->menuAction()->isVisible());
}

}  // namespace
}  // namespace qs::shell::ui

namespace qs::shell::ui {
namespace {

// The captions of the menu bar's menus and of their items, "|" between items.
std::string MenuTexts(const TMainForm& form)
{
    std::string text;
    for (QAction* menu : form.menuBar()->actions()) {
        text += menu->text().toStdString() + ":";
        if (menu->menu())
            for (QAction* item : menu->menu()->actions()) text += item->text().toStdString() + "|";
        text += " ";
    }
    return text;
}

TEST_F(MainWindow, MenuStylesLoadTheirSetAndTheExpandItemShowsTheFullMenuWhileOpen)
{
    // Writes the file in GBK and stores it in the configuration under the name before the first
    // dot. "SimpleMenu.mnu" is therefore the value of key "SimpleMenu".
    const auto write = [&](const char* name, const std::string& text) {
        std::ofstream(dir.Str() + name, std::ios::binary) << enc::Utf8ToGbk(text);
        lib::SysConfig().WriteString(std::string(name).substr(0, std::string(name).find('.')), name);
    };
    write("SimpleMenu.mnu",
          "<Mainmenu>\n<mFile Caption=任务>\n<Caption=装载任务 Command=aOpenTask>\n"
          "<Caption=更多 Command=aExpandMenu>\n</mFile>\n</Mainmenu>\n");
    write("FullMenu.mnu",
          "<Mainmenu>\n<mFile Caption=任务>\n<Caption=装载任务 Command=aOpenTask>\n"
          "<Caption=退出 Command=aExit>\n</mFile>\n<mHelp Caption=帮助>\n"
          "<Caption=系统帮助 Command=aHelp>\n</mHelp>\n</Mainmenu>\n");
    TMainForm form("Q");
    form.show();
    EXPECT_TRUE(form.Action("aStyle_standard")->isChecked());  // system.cfg names no other
    form.Trigger("aStyle_simpl");
    EXPECT_EQ(lib::SysConfig().ReadString("Menu", ""), "SimpleMenu");
    EXPECT_TRUE(form.Action("aStyle_simpl")->isChecked());
    EXPECT_FALSE(form.Action("aStyle_standard")->isChecked());
    // The expand item's text is the name of its menu, "mFile", not the caption "更多" from the file.
    EXPECT_EQ(MenuTexts(form), "任务:装载任务|mFile| ");  // the expand item carries its menu's name

    QMenu* file = form.menuBar()->actions()[0]->menu();
    auto* expand = file->findChild<QAction*>("ExpandItem");
    ASSERT_NE(expand, nullptr);
    // Expanding swaps in the full menu set, so both of FullMenu's menus appear.
    expand->trigger();
    EXPECT_TRUE(form.MenuExpanded());
    EXPECT_EQ(MenuTexts(form), "任务:装载任务|退出| 帮助:系统帮助| ");
    // The short wait lets the full menu drop down, and later lets the hidden menu's restore take
    // place.
    QTest::qWait(20);
    QMenu* full = form.menuBar()->actions()[0]->menu();
    EXPECT_TRUE(full->isVisible());  // dropped down in place of the short one
    // The expanded menu closing brings the short one back.
    full->hide();
    QTest::qWait(20);
    EXPECT_FALSE(form.MenuExpanded());
    EXPECT_EQ(MenuTexts(form), "任务:装载任务|mFile| ");
    // The complex style stores "FullMenu" and shows the full set without any expand step.
    form.Trigger("aStyle_Complex");
    EXPECT_EQ(lib::SysConfig().ReadString("Menu", ""), "FullMenu");
    EXPECT_EQ(MenuTexts(form), "任务:装载任务|退出| 帮助:系统帮助| ");
}

TEST_F(MainWindow, TheCellNoteChoiceIsTheInstallationsAndReachesTheTask)
{
    // The installation setting decides the action's check state before any task is open, and each
    // opened task takes it.
    lib::SysConfig().WriteBool("ShowNote", true);
    {
        TMainForm form("Q");
        ASSERT_TRUE(form.Action("AViewCellNote")->isChecked());
        form.OpenTask(Folder());
        EXPECT_TRUE(form.Task()->ViewCellNote);
        // Unchecking changes the open task's ViewCellNote and marks the task modified.
        form.Trigger("AViewCellNote");
        EXPECT_FALSE(form.Action("AViewCellNote")->isChecked());
        EXPECT_FALSE(form.Task()->ViewCellNote);
        EXPECT_TRUE(form.Task()->Modified);
        form.CloseTask(false);
    }
    // Written when the window goes, and taken by the next task opened.
    EXPECT_FALSE(lib::SysConfig().ReadBool("ShowNote", true));
    TMainForm form("Q");
    form.OpenTask(Folder());
    EXPECT_FALSE(form.Task()->ViewCellNote);
}

}  // namespace
}  // namespace qs::shell::ui

namespace qs::shell::ui {
namespace {

TEST_F(MainWindow, OnlyTheTaskAdministratorOpensTheLoginLog)
{
    TMainForm form("Q");
    form.OpenTask(Folder());
    // Both roles 1 and 2 are refused with the same message, checked after each attempt.
    for (std::uint8_t role : {1, 2}) {
        form.Task()->LoginUser.Role = role;
        form.Trigger("aLoginLog");
        ASSERT_FALSE(scripted->Messages().empty()) << int(role);
        EXPECT_EQ(scripted->Messages().back(), "你不是任务管理员，不能察看登录日志！");
    }
}

}  // namespace
}  // namespace qs::shell::ui
