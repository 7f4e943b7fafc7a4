// The unit list window offscreen: opening (root made present, children read on opening a node), the
// detail panel's add and its refused save, the selection model, deleting with re-hanging, the list view's
// filters and counts, and the refusal for base-unit registrations.
#include "units/ui/UnitListWindow.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QColor>
#include <QComboBox>
#include <QDragMoveEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStatusBar>
#include <QTableView>
#include <QTest>
#include <QTreeView>

#include <algorithm>
#include <set>

#include "formula/Install.h"
#include "lib/AuditItem.h"
#include "lib/FileUtils.h"
#include "platform/base/App.h"
#include "platform/xbase/Index.h"
#include "platform/xbase/Table.h"
#include "scripts/sampletask/SampleTask.h"
#include "share/api/folder/TaskRegMgr.h"
#include "share/api/report/DataCell.h"
#include "share/api/report/Report.h"
#include "share/api/storage/DbfAccess.h"
#include "share/api/storage/RpDataset.h"
#include "share/api/storage/RpRecord.h"
#include "share/api/task/RegisterInfo.h"
#include "share/api/task/Task.h"
#include "share/api/task/TaskOption.h"
#include "tests/support/QtAppTest.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/TempDir.h"
#include "units/Texts.h"
#include "units/ui/ExtractUnitsDialog.h"
#include "winkit/ui/PickEdit.h"

#include <gtest/gtest.h>

namespace qs::units::ui {
namespace {

class UnitListWindowTest : public test::QtAppTest {
protected:
    UnitListWindowTest() : scripted(test::InstallScriptedUi())
    {
        formula::Install(app);  // the task's code audit evaluates
        sample::MakeShowcaseTask(dir.Str() + "showcase");
        task.LoadFromFolder(dir.Str() + "showcase", true);
        if (!task.RegInfo) task.RegInfo = std::make_unique<api::TRegisterInfo>();
        task.RegInfo->UserId = "320000";
        task.RegInfo->UserName = "省局";
        task.RegInfo->RegisterType = 0;
        task.TaskTag.clear();
    }
    std::string File() const { return dir.Str() + "own/userlist.Dbf"; }  // not the sample's own list
    // Adds a unit under the focused summary unit through the detail panel.
    bool AddThroughPanel(TfrmUsrList& w, const std::string& code, int kind)
    {
        w.AddChild();
        w.CodeBox->SetText(code);
        w.edtUserName->setText(QString::fromStdString("单位" + code));
        w.cbbBtype->setCurrentIndex(kind);
        if (kind == 0) w.edtYSBHS->setText(QStringLiteral("0"));
        return w.Save();
    }
    TUnitNode* Child(TUnitNode& parent, const std::string& code)
    {
        for (auto& c : parent.Children)
            if (c->Code == code) return c.get();
        return nullptr;
    }

    test::TempDir dir;
    App app;
    test::ScriptedUi& scripted;
    api::TTask task;
};

TEST_F(UnitListWindowTest, OpensWithTheRootAndAddsThroughThePanel)
{
    TfrmUsrList w(task, File());
    TUnitNode* root = w.TreeModel().Root();
    ASSERT_TRUE(root);
    EXPECT_EQ(root->Caption(), "省局(320000)");
    EXPECT_EQ(w.Editor().FieldsOf(root->RecNo).Upid, "--");
    EXPECT_EQ(w.Focused(), root);
    // The root's boxes cannot be edited.
    EXPECT_FALSE(w.edtUserId->isEnabled());

    ASSERT_TRUE(AddThroughPanel(w, "320100", 0));
    TUnitNode* city = w.Focused();
    ASSERT_TRUE(city);
    EXPECT_EQ(city->Caption(), "单位320100(320100)");
    EXPECT_EQ(w.EditMode(), 0);
    EXPECT_EQ(w.Editor().FieldsOf(root->RecNo).Ysbhs, "1");

    // A refused save keeps the new node and the mode; the message names every failing check.
    w.AddChild();
    w.CodeBox->SetText("320150");
    w.cbbBtype->setCurrentIndex(0);
    w.edtYSBHS->setText(QStringLiteral(""));
    EXPECT_FALSE(w.Save());
    EXPECT_EQ(w.EditMode(), 2);
    ASSERT_FALSE(scripted.Messages().empty());
    EXPECT_EQ(scripted.Messages().back(), std::string("\n") + texts::kCodeAndNameRequired + "\n" +
                                              texts::kSummaryCodeEnd + "\n" + texts::kEmptyExpectedCount);
    w.Cancel();
    EXPECT_EQ(w.Focused(), city);
    EXPECT_EQ(city->Children.size(), 0u);

    // Reopened, the children are read only when a node opens.
    TfrmUsrList again(task, File());
    TUnitNode* root2 = again.TreeModel().Root();
    ASSERT_TRUE(Child(*root2, "320100"));
    TUnitNode* city2 = Child(*root2, "320100");
    EXPECT_FALSE(city2->Loaded);
    EXPECT_TRUE(again.TreeModel().hasChildren(again.TreeModel().IndexOf(city2)));
}

TEST_F(UnitListWindowTest, SelectionOfOneParentAndDeletingReHangs)
{
    TfrmUsrList w(task, File());
    TUnitNode* root = w.TreeModel().Root();
    ASSERT_TRUE(AddThroughPanel(w, "320100", 0));
    TUnitNode* a = w.Focused();
    ASSERT_TRUE(AddThroughPanel(w, "320101", 1));
    w.Click(*a);
    ASSERT_TRUE(AddThroughPanel(w, "320102", 1));
    w.Click(*root);
    ASSERT_TRUE(AddThroughPanel(w, "320200", 0));
    TUnitNode* b = w.Focused();
    w.Click(*root);
    ASSERT_TRUE(AddThroughPanel(w, "320300", 0));
    TUnitNode* c = w.Focused();

    w.Click(*a);
    EXPECT_TRUE(w.Click(*c, Qt::ControlModifier));
    EXPECT_EQ(w.Selection(), (std::vector<TUnitNode*>{a, c}));
    EXPECT_TRUE(w.Click(*c, Qt::ControlModifier));  // toggled off again
    EXPECT_EQ(w.Selection(), (std::vector<TUnitNode*>{a}));
    TUnitNode* lower = a->Children.empty() ? nullptr : a->Children.front().get();
    ASSERT_TRUE(lower);
    EXPECT_TRUE(w.Click(*lower, Qt::ControlModifier));  // another parent: nothing changes
    EXPECT_EQ(w.Selection(), (std::vector<TUnitNode*>{a}));
    EXPECT_FALSE(w.Click(*lower, Qt::ShiftModifier));  // refused
    EXPECT_TRUE(w.Click(*c, Qt::ShiftModifier));
    EXPECT_EQ(w.Selection().size(), 3u);
    EXPECT_EQ(w.Focused(), c);

    // Deleting the summary unit alone hangs its lower units under the root, in the table and the tree.
    w.Click(*a);
    scripted.AnswerMessage(qs::ui::Answer::Yes);
    w.DeleteSingle();
    std::vector<std::string> codes;
    for (auto& n : root->Children) codes.push_back(n->Code);
    std::sort(codes.begin(), codes.end());
    EXPECT_EQ(codes, (std::vector<std::string>{"320101", "320102", "320200", "320300"}));
    EXPECT_EQ(w.Editor().FieldsOf(w.Editor().RecordOf("320101", "0")).Upid, "320000");
    // Dropping: not on the own parent nor on a base unit; on another summary unit after the question.
    w.Click(*b);
    EXPECT_FALSE(w.Drop(*root));
    TUnitNode* base = Child(*root, "320101");
    ASSERT_TRUE(base);
    EXPECT_FALSE(w.Drop(*base));
    scripted.AnswerMessage(qs::ui::Answer::Yes);
    EXPECT_TRUE(w.Drop(*c));
    EXPECT_EQ(w.Editor().FieldsOf(w.Editor().RecordOf("320200", "9")).Upid, "320300");
    ASSERT_EQ(c->Children.size(), 1u);
    EXPECT_EQ(c->Children[0]->Code, "320200");
    EXPECT_FALSE(w.Click(*c) && w.Drop(*c->Children[0]));  // below the dragged unit
    // The root is not deleted.
    w.Click(*root);
    w.DeleteSingle();
    EXPECT_EQ(scripted.Messages().back(), std::string("\n") + texts::kRootNotDeletable);
}

// A list longer than one batch: the view gets the rows a batch at a time, in record order, while the counts
// cover every unit; a deletion after part of the rows was handed over starts again from the first batch.
TEST_F(UnitListWindowTest, ListViewHandsLongListsOverInBatches)
{
    constexpr int kUnits = TUnitTableModel::kBatch * 2 + 37;
    TfrmUsrList w(task, File());
    api::TUserList& list = w.List();
    // Written straight into the table, in falling code order, one summary unit in seven.
    for (int u = 1; u < kUnits; ++u) {
        list.AppendStart();
        list.SetUserId(std::to_string(900000 - u));
        list.SetUserName("单位" + std::to_string(u));
        list.SetBtype(u % 7 == 0 ? "9" : "0");
        list.SetUpid(w.Editor().RootCode());
        list.Post();
    }
    ASSERT_TRUE(list.GotoRecNo(5));
    list.DeleteCurrent();
    const int summaries = (kUnits - 1) / 7 + 1;  // with the root
    const int units = kUnits - 1;                // less the deleted one

    w.SwitchView();
    TUnitTableModel& m = w.TableModel();
    EXPECT_EQ(m.rowCount(), TUnitTableModel::kBatch);
    ASSERT_EQ(static_cast<int>(m.Records().size()), units);
    EXPECT_EQ(w.PanelText(), "基层户数：" + std::to_string(units - summaries) + " 汇总户数：" +
                                 std::to_string(summaries) + "    ");
    EXPECT_TRUE(std::is_sorted(m.Records().begin(), m.Records().end()));
    EXPECT_EQ(std::find(m.Records().begin(), m.Records().end(), 5), m.Records().end());
    EXPECT_TRUE(m.canFetchMore({}));
    m.fetchMore({});
    EXPECT_EQ(m.rowCount(), 2 * TUnitTableModel::kBatch);
    m.FetchUpTo(units + 10);
    EXPECT_EQ(m.rowCount(), units);
    EXPECT_FALSE(m.canFetchMore({}));
    // The last row reads its own record: the last unit written.
    EXPECT_EQ(m.data(m.index(units - 1, 1), Qt::DisplayRole).toString(),
              QString::number(900000 - (kUnits - 1)));
    EXPECT_EQ(m.data(m.index(units - 1, 3), Qt::DisplayRole).toString(),
              (kUnits - 1) % 7 == 0 ? QStringLiteral("汇总") : QStringLiteral("基层"));

    // A deletion in the list: the rows start again, without the deleted unit.
    const int row = 3;
    const int gone = m.RecordAt(row);
    w.Grid()->setCurrentIndex(m.index(row, 0));
    scripted.AnswerMessage(qs::ui::Answer::Yes);
    w.DeleteSingle();
    EXPECT_EQ(m.rowCount(), TUnitTableModel::kBatch);
    EXPECT_EQ(static_cast<int>(m.Records().size()), units - 1);
    EXPECT_EQ(std::find(m.Records().begin(), m.Records().end(), gone), m.Records().end());
    // A filter walks the same units: every one of them hangs under the root.
    w.SetFilter(3);
    EXPECT_EQ(m.rowCount(), 0);
    w.SetFilter(0);
    EXPECT_EQ(static_cast<int>(m.Records().size()), units - 1);
}

// The tree lists a summary unit's children by code whatever their record order, without deleted units and
// without a unit that left for another upper unit behind the window's back.
TEST_F(UnitListWindowTest, TreeChildrenInCodeOrder)
{
    {
        TfrmUsrList w(task, File());
        const std::string root = w.Editor().RootCode();
        for (const char* code : {"320500", "320100", "320300", "320200", "320400"})
            w.Editor().AddUnit({code, std::string("单位") + code, root, "9", "", "", "", "", "0"});
        for (const char* code : {"320109", "320101", "320105"})
            w.Editor().AddUnit({code, std::string("单位") + code, "320100", "0", "", "", "", "", "0"});
        w.Editor().DeleteUnit(w.Editor().RecordOf("320300", "9"));
        w.close();
    }
    TfrmUsrList w(task, File());
    TUnitNode* root = w.TreeModel().Root();
    ASSERT_TRUE(root);
    std::vector<std::string> codes;
    for (auto& c : root->Children) codes.push_back(c->Code);
    EXPECT_EQ(codes, (std::vector<std::string>{"320100", "320200", "320400", "320500"}));
    TUnitNode* city = Child(*root, "320100");
    ASSERT_TRUE(city);
    // Moved under another unit through a second handle on the table before the node opens.
    {
        api::TUserList other;
        other.Open(File(), false);
        ASSERT_TRUE(other.Locate("320105", "0"));
        other.SetUpid("320200");
        other.Post();
    }
    w.TreeModel().Load(*city);
    codes.clear();
    for (auto& c : city->Children) codes.push_back(c->Code + "/" + c->Btype + "/" + c->Name);
    EXPECT_EQ(codes, (std::vector<std::string>{"320101/0/单位320101", "320109/0/单位320109"}));
    EXPECT_EQ(w.TreeModel().rowCount(w.TreeModel().IndexOf(city)), 2);
}

// A summary unit of more children than one batch: opening it in the view hands the first batch in code
// order, scrolling to the last row hands the rest until the last child; a unit added under it then reads
// the rest first and comes last, and deleting it alone re-hangs every child under the root exactly once.
TEST_F(UnitListWindowTest, TreeHandsLargeUnitsOverAsTheViewScrolls)
{
    constexpr int kChildren = TUnitTreeModel::kChildBatch * 5 + 5;
    {
        TfrmUsrList w(task, File());
        w.Editor().AddUnit({"320100", "市局", w.Editor().RootCode(), "9", "", "", "", "", "0"});
        api::TUserList& list = w.List();
        for (int c = 0; c < kChildren; ++c) {  // falling codes: record order is not code order
            list.AppendStart();
            list.SetUserId(std::to_string(329999 - c));
            list.SetUserName("单位" + std::to_string(c));
            list.SetBtype("0");
            list.SetUpid("320100");
            list.Post();
        }
        w.close();
    }
    TfrmUsrList w(task, File());
    w.resize(600, 400);
    w.show();
    TUnitTreeModel& m = w.TreeModel();
    TUnitNode* city = Child(*m.Root(), "320100");
    ASSERT_TRUE(city);
    const QModelIndex at = m.IndexOf(city);
    // The view asks for a batch or a few while it lays the node out, not for every child.
    w.Tree()->expand(at);
    EXPECT_GE(m.rowCount(at), TUnitTreeModel::kChildBatch);
    EXPECT_LT(m.rowCount(at), kChildren);
    EXPECT_TRUE(m.canFetchMore(at));
    EXPECT_TRUE(m.hasChildren(at));
    for (int guard = 0; m.canFetchMore(at) && guard < 20; ++guard) {
        QScrollBar* bar = w.Tree()->verticalScrollBar();
        bar->setValue(bar->maximum());
        QApplication::processEvents();
    }
    EXPECT_FALSE(m.canFetchMore(at));
    ASSERT_EQ(m.rowCount(at), kChildren);
    EXPECT_TRUE(city->Loaded);
    std::vector<std::string> codes;
    for (auto& c : city->Children) codes.push_back(c->Code);
    EXPECT_TRUE(std::is_sorted(codes.begin(), codes.end()));
    EXPECT_EQ(codes.front(), std::to_string(329999 - kChildren + 1));
    EXPECT_EQ(codes.back(), "329999");

    // Adding under a unit whose children are handed over only in part.
    w.TreeModel().Reset(m.Root()->RecNo);
    w.TreeModel().Load(*m.Root());
    city = Child(*m.Root(), "320100");
    ASSERT_TRUE(city);
    ASSERT_TRUE(w.Click(*city));
    m.fetchMore(m.IndexOf(city));
    ASSERT_FALSE(city->Loaded);
    ASSERT_TRUE(AddThroughPanel(w, "320001", 1))
        << (scripted.Messages().empty() ? "" : scripted.Messages().back());
    ASSERT_EQ(static_cast<int>(city->Children.size()), kChildren + 1);
    EXPECT_EQ(city->Children.back()->Code, "320001");

    // Deleting it alone while its children are handed over in part.
    w.TreeModel().Reset(m.Root()->RecNo);
    w.TreeModel().Load(*m.Root());
    city = Child(*m.Root(), "320100");
    ASSERT_TRUE(city);
    m.fetchMore(m.IndexOf(city));
    ASSERT_FALSE(city->Loaded);
    ASSERT_TRUE(w.Click(*city));
    scripted.AnswerMessage(qs::ui::Answer::Yes);
    w.DeleteSingle();
    std::set<std::string> underRoot;
    for (auto& c : m.Root()->Children) EXPECT_TRUE(underRoot.insert(c->Code).second) << c->Code;
    EXPECT_EQ(static_cast<int>(underRoot.size()), kChildren + 1);
    EXPECT_EQ(underRoot.count("320100"), 0u);
}

// Under a root whose children are read only in part, deleting a summary unit re-hangs its lower units once,
// and changing a summary unit's code keeps every lower unit, read or not.
TEST_F(UnitListWindowTest, EditsUnderUnitsReadInPart)
{
    // More summary units than one read of the upper-code tag takes, so that the root's walk is still going.
    constexpr int kCities = 300, kCounties = TUnitTreeModel::kChildBatch + 10;
    {
        TfrmUsrList w(task, File());
        const std::string root = w.Editor().RootCode();
        for (int c = 0; c < kCities; ++c)
            w.Editor().AddUnit({std::to_string(330000 + c * 100), "市", root, "9", "", "", "", "", "0"});
        for (const char* code : {"330001", "330002", "330003"})
            w.Editor().AddUnit({code, "县", "330000", "0", "", "", "", "", "0"});
        for (int c = 0; c < kCounties; ++c)
            w.Editor().AddUnit({std::to_string(370000 + c), "县", "330100", "0", "", "", "", "", "0"});
        w.close();
    }
    TfrmUsrList w(task, File());
    TUnitTreeModel& m = w.TreeModel();
    TUnitNode* root = m.Root();
    ASSERT_FALSE(root->Loaded);
    TUnitNode* first = Child(*root, "330000");
    ASSERT_TRUE(first);
    ASSERT_TRUE(w.Click(*first));
    scripted.AnswerMessage(qs::ui::Answer::Yes);
    w.DeleteSingle();
    m.Load(*root);
    std::set<std::string> codes;
    for (auto& c : root->Children) EXPECT_TRUE(codes.insert(c->Code).second) << c->Code;
    EXPECT_EQ(static_cast<int>(codes.size()), kCities - 1 + 3);

    TUnitNode* second = Child(*root, "330100");
    ASSERT_TRUE(second);
    ASSERT_TRUE(w.Click(*second));
    m.fetchMore(m.IndexOf(second));
    ASSERT_FALSE(second->Loaded);
    w.CodeBox->SetText("360000");
    ASSERT_TRUE(w.Save());
    EXPECT_EQ(second->Code, "360000");
    ASSERT_EQ(static_cast<int>(second->Children.size()), kCounties);
    w.RefreshTree();
    w.TreeModel().Load(*w.TreeModel().Root());
    second = Child(*w.TreeModel().Root(), "360000");
    ASSERT_TRUE(second);
    w.TreeModel().Load(*second);
    EXPECT_EQ(static_cast<int>(second->Children.size()), kCounties);
}

// A list longer than one batch: the counts come once the walk has ended in the window's idle time; a unit
// appended and one deleted through another handle before the walk reached them are counted as they are.
TEST_F(UnitListWindowTest, ListViewCountsWhileIdle)
{
    constexpr int kUnits = TUnitTableModel::kBatch * 3 + 7;
    TfrmUsrList w(task, File());
    api::TUserList& list = w.List();
    for (int u = 1; u < kUnits; ++u) {
        list.AppendStart();
        list.SetUserId(std::to_string(500000 + u));
        list.SetUserName("单位" + std::to_string(u));
        list.SetBtype(u % 5 == 0 ? "9" : "0");
        list.SetUpid(w.Editor().RootCode());
        list.Post();
    }
    w.SwitchView();
    TUnitTableModel& m = w.TableModel();
    auto* panel = w.findChild<QLabel*>(QStringLiteral("Panel1"));
    ASSERT_TRUE(panel);
    EXPECT_TRUE(m.Counting());
    EXPECT_TRUE(panel->text().isEmpty());
    EXPECT_EQ(m.rowCount(), TUnitTableModel::kBatch);
    int lastRec = 0;
    {
        api::TUserList other;
        other.Open(File(), false);
        ASSERT_TRUE(other.Locate(std::to_string(500000 + kUnits - 3), "0"));
        other.DeleteCurrent();
        other.AppendStart();
        other.SetUserId("600000");
        other.SetUserName("后来");
        other.SetBtype("9");
        other.SetUpid(w.Editor().RootCode());
        other.Post();
        lastRec = other.RecNo();
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return !m.Counting(); }, 5000));
    // Units 1..kUnits-1 and the root, less the deleted one, plus the appended summary unit.
    const int summaries = (kUnits - 1) / 5 + 2;
    const int units = kUnits;
    EXPECT_EQ(panel->text().toStdString(), "基层户数：" + std::to_string(units - summaries) + " 汇总户数：" +
                                               std::to_string(summaries) + "    ");
    // The view's fetches reach the last row, the appended unit.
    for (int guard = 0; m.canFetchMore({}) && guard < 100; ++guard) m.fetchMore({});
    ASSERT_EQ(m.rowCount(), units);
    EXPECT_EQ(m.RecordAt(units - 1), lastRec);
    EXPECT_EQ(m.data(m.index(units - 1, 1), Qt::DisplayRole).toString(), QStringLiteral("600000"));
    // Back in the tree the walk rests; a filter counts at once.
    w.SwitchView();
    w.SwitchView();
    EXPECT_TRUE(m.Counting());
    w.SetFilter(3);
    EXPECT_FALSE(m.Counting());
    EXPECT_EQ(panel->text().toStdString(), "基层户数：0 汇总户数：0    ");
}

TEST_F(UnitListWindowTest, ListViewFiltersAndCounts)
{
    {
        TfrmUsrList w(task, File());
        ASSERT_TRUE(AddThroughPanel(w, "320100", 0));
        ASSERT_TRUE(AddThroughPanel(w, "320101", 1));
        // A unit outside the tree, written behind the window's back.
        w.Editor().AddUnit({"330101", "外来", "339900", "0", "", "", "", "", "0"});
        w.SwitchView();
        EXPECT_TRUE(w.ListView());
        EXPECT_EQ(w.TableModel().rowCount(), 4);
        EXPECT_EQ(w.PanelText(), "基层户数：2 汇总户数：2    ");
        w.SetFilter(3);
        EXPECT_EQ(w.TableModel().rowCount(), 1);
        EXPECT_EQ(w.PanelText(), "基层户数：1 汇总户数：0    ");
        EXPECT_EQ(w.TableModel().data(w.TableModel().index(0, 3), Qt::DisplayRole).toString(),
                  QStringLiteral("基层"));
        w.close();
    }
    // The widths were saved; a file with fewer values gives the rest 100.
    const std::string widths = lib::LoadFileToStr(dir.Str() + "showcase/_Resource/usercolumnwith.txt");
    EXPECT_EQ(std::count(widths.begin(), widths.end(), ','), 8);
    lib::SaveStrToFile("70,x,", dir.Str() + "showcase/_Resource/usercolumnwith.txt");
    TfrmUsrList w(task, File());
    EXPECT_EQ(w.Grid()->columnWidth(0), 70);
    EXPECT_EQ(w.Grid()->columnWidth(1), 100);
    EXPECT_EQ(w.Grid()->columnWidth(5), 100);
}

TEST_F(UnitListWindowTest, SubmissionViewMarksTheUnits)
{
    TfrmUsrList w(task, File());
    TUnitNode* root = w.TreeModel().Root();
    ASSERT_TRUE(AddThroughPanel(w, "320101", 1));
    TUnitNode* reported = w.Focused();
    w.Click(*root);
    ASSERT_TRUE(AddThroughPanel(w, "320102", 1));
    TUnitNode* silent = w.Focused();
    w.Click(*reported);  // the focused unit paints in the highlight colours
    api::TReport& xxb = *task.GetXxbReport();
    xxb.OpenDataTable();
    api::AppendKeyRecord(xxb.MainTable->Table(), task.CurrentBbq, "320101", "0", "报了", "320000");
    ASSERT_EQ(xxb.MainTable->Table()->Flush(), 0);
    auto caption = [&](TUnitNode* n) {
        return w.TreeModel().data(w.TreeModel().IndexOf(n), Qt::DisplayRole).toString();
    };
    auto colour = [&](TUnitNode* n) {
        return w.TreeModel().data(w.TreeModel().IndexOf(n), Qt::ForegroundRole);
    };
    QAction* view = w.findChild<QAction*>(QStringLiteral("cmdviewSubmit"));
    ASSERT_TRUE(view);
    view->trigger();
    EXPECT_EQ(caption(reported), QStringLiteral("单位320101[√]"));
    EXPECT_EQ(caption(silent), QStringLiteral("单位320102"));
    EXPECT_EQ(colour(silent).value<QColor>(), QColor(192, 192, 192));
    EXPECT_EQ(caption(root), QStringLiteral("省局 [2:1]"));
    EXPECT_EQ(colour(root).value<QColor>(), QColor(255, 0, 255));
    view->trigger();
    EXPECT_EQ(caption(reported), QStringLiteral("单位320101(320101)"));
}

// The showcase task's information table holds the province, two cities and ten enterprises.
TEST_F(UnitListWindowTest, ExtractionThenCarryingUpperCodesBack)
{
    const std::string province = "320000000000000", nanjing = "320100000000000", suzhou = "320500000000000";
    task.RegInfo->UserId = province;
    task.BbqList = sample::ShowcasePeriods();
    task.CurrentBbq = task.BbqList.back();
    api::TReport& xxb = *task.GetXxbReport();
    const char* names[] = {"单位名称", "单位代码", "单位地址", "法定代表人",
                           "联系人",   "联系电话", "所属行业"};
    ASSERT_GE(xxb.DataCells.size(), 7u);
    for (std::size_t i = 0; i < 7; ++i) xxb.DataCells[i]->DetailName = names[i];
    TfrmUsrList w(task, File());
    w.RunExtraction = [&](int& count) {
        TFormzlbbh dialog(task, w.List());
        EXPECT_EQ(dialog.cbbtel->currentText(), QStringLiteral("联系电话"));
        EXPECT_EQ(dialog.cbbfax->currentIndex(), -1);
        EXPECT_EQ(dialog.cbbemail->currentIndex(), -1);
        dialog.Start();
        count = dialog.Count();
        return dialog.Ran();
    };
    w.ExtractUser();
    // The province is the root already: the cities and the enterprises are new.
    EXPECT_EQ(scripted.Messages().back(), std::string(texts::kImported) + "12" + texts::kUnitsSuffix);
    TUnitNode* root = w.TreeModel().Root();
    ASSERT_EQ(root->Children.size(), 2u);
    EXPECT_EQ(root->Children[0]->Code, nanjing);
    const TUnitFields city = w.Editor().FieldsOf(root->Children[0]->RecNo);
    EXPECT_EQ(city.Tel1, "025-83300017");
    EXPECT_EQ(city.Ysbhs, "5");  // recounted after the extraction
    EXPECT_EQ(w.Editor().FieldsOf(root->RecNo).Ysbhs, "2");

    // An enterprise moved to the other city; carrying the tree into the data changes its record.
    const std::string moved = "320100000001001";
    const int movedRec = w.Editor().RecordOf(moved, "0");
    w.Editor().MoveUnits({movedRec}, w.Editor().RecordOf(suzhou, "9"));
    int told = 0;
    w.InfoTreeChanged = [&] { ++told; };
    w.ChoosePeriods = [&](std::vector<std::string>& periods) {
        EXPECT_EQ(periods, task.BbqList);
        periods = {task.CurrentBbq};
        return true;
    };
    scripted.AnswerMessage(qs::ui::Answer::Yes);
    w.ReflectTree();
    EXPECT_EQ(scripted.Messages().back(),
              std::string(texts::kReflectDoneBefore) + "1" + texts::kReflectDoneAfter);
    EXPECT_EQ(told, 1);
    xbase::Table& info = *task.XxbTable();
    xbase::TableIndex::Of(info)->Select(xbase::TableIndex::Of(info)->FindTag(api::kMainIndexTag));
    ASSERT_TRUE(api::SeekRecordKey(info, task.CurrentBbq, moved, "0"));
    EXPECT_EQ(api::DbfGetFieldText(info, "UPID"), suzhou);
    // Answered No, nothing is asked further.
    scripted.AnswerMessage(qs::ui::Answer::No);
    w.ReflectTree();
    EXPECT_EQ(told, 1);
}

TEST_F(UnitListWindowTest, ImportFromAnotherRegisteredTask)
{
    test::ScopedEnv registry{"QUILLSTACK_REGISTRY_DIR", dir.Str() + "registry"};
    {
        api::TUserList other;
        other.Open(dir.Str() + "other/userlist/userlist.Dbf", true);
        TUnitListEditor editor(other);
        editor.EnsureRoot("110000", "北京");
        editor.AddUnit({"110101", "东城", "110000", "0", "", "", "", "", "0"});
    }
    task.RegInfo->Guid = "{OPEN}";
    task.RegInfo->MajorVersion = "{V1}";
    TfrmUsrList w(task, File());
    auto items = [&] {
        w.RebuildTaskMenu();
        std::vector<std::pair<std::string, bool>> shown;
        for (QAction* a : w.TaskMenu()->actions())
            shown.emplace_back(a->text().toStdString(), a->isEnabled());
        return shown;
    };
    api::GetRpTaskRegMgr().RegisterTask("{OPEN}", "{V1}", "", "本任务", dir.Str() + "showcase/TASK.PRJ");
    EXPECT_EQ(items(), (std::vector<std::pair<std::string, bool>>{{texts::kNoOtherTask, false}}));
    api::GetRpTaskRegMgr().RegisterTask("{OTHER}", "{V1}", "", "其他任务", dir.Str() + "other/TASK.PRJ");
    ASSERT_EQ(items(), (std::vector<std::pair<std::string, bool>>{{"其他任务", true}}));
    w.TaskMenu()->actions().front()->trigger();
    EXPECT_EQ(scripted.Messages().back(), std::string(texts::kImported) + "2" + texts::kUnitsSuffix + "！");
    TUnitNode* root = w.TreeModel().Root();
    ASSERT_TRUE(Child(*root, "110000"));
    EXPECT_EQ(w.Editor().FieldsOf(w.Editor().RecordOf("110101", "0")).Upid, "110000");
    // A task whose folder has no unit list.
    w.ImportFromTask(dir.Str() + "nolist/TASK.PRJ");
    EXPECT_EQ(scripted.Messages().back(), texts::kNoSourceList);
}

TEST_F(UnitListWindowTest, EnablingFollowsTheFocusTheSelectionAndTheMode)
{
    TfrmUsrList w(task, File());
    TUnitNode* root = w.TreeModel().Root();
    ASSERT_TRUE(AddThroughPanel(w, "320100", 0));
    TUnitNode* city = w.Focused();
    w.Click(*root);
    ASSERT_TRUE(AddThroughPanel(w, "320101", 1));
    TUnitNode* base = w.Focused();
    auto enabled = [&](const char* name) {
        QAction* a = w.Action(name);
        EXPECT_TRUE(a) << name;
        return a && a->isEnabled();
    };
    struct Case {
        const char* when;
        std::function<void()> setUp;
        std::vector<const char*> on, off;
    };
    const Case cases[] = {
        {"the root",
         [&] { w.Click(*root); },
         {"addChild", "extractUser", "N18", "delAll", "cmdRefresh"},
         {"addBrother"}},
        {"a summary unit", [&] { w.Click(*city); }, {"addBrother", "addChild", "extractUser", "delAll"}, {}},
        {"a base unit",
         [&] { w.Click(*base); },
         {"addBrother", "delSingle", "ReflectXXB"},
         {"addChild", "N18", "extractUser", "delAll"}},
        {"two units",
         [&] {
             w.Click(*city);
             w.Click(*base, Qt::ControlModifier);
         },
         {"delAll", "delSingle"},
         {"addBrother", "extractUser"}},
        {"an addition pending",
         [&] {
             w.Click(*city);
             w.AddChild();
         },
         {},
         {"addBrother", "cmdRefresh", "extractUser"}},
        {"the list view",
         [&] {
             w.Cancel();
             w.SwitchView();
         },
         {"delSingle"},
         {"addChild", "cmdViewInfo", "cmdviewSubmit", "ReflectXXB", "ToolButton2"}},
    };
    for (const Case& c : cases) {
        c.setUp();
        for (const char* name : c.on) EXPECT_TRUE(enabled(name)) << c.when << ": " << name;
        for (const char* name : c.off) EXPECT_FALSE(enabled(name)) << c.when << ": " << name;
    }
    w.SwitchView();
    // The submission view refuses additions of siblings.
    w.Click(*base);
    w.Action("cmdviewSubmit")->trigger();
    EXPECT_FALSE(enabled("addBrother"));
    EXPECT_TRUE(w.labelyb->isVisibleTo(&w));
    EXPECT_EQ(w.labelyb->text(), QStringLiteral("上报次数：0"));
    w.Click(*root);
    EXPECT_EQ(w.labelyb->text(), QStringLiteral("实际上报户数：0"));
}

TEST_F(UnitListWindowTest, SpaceRightClickAndTheSelectionsLook)
{
    TfrmUsrList w(task, File());
    TUnitNode* root = w.TreeModel().Root();
    std::vector<TUnitNode*> units;
    for (const char* code : {"320100", "320200", "320300"}) {
        w.Click(*root);
        ASSERT_TRUE(AddThroughPanel(w, code, 0));
        units.push_back(w.Focused());
    }
    auto background = [&](TUnitNode* n) {
        return w.TreeModel().data(w.TreeModel().IndexOf(n), Qt::BackgroundRole);
    };
    w.Click(*units[0]);
    EXPECT_EQ(w.SelectionStatus(), "");
    w.Click(*units[2], Qt::ShiftModifier);
    EXPECT_EQ(w.SelectionStatus(), "已选择3户");
    EXPECT_EQ(background(units[1]).value<QColor>(), QColor(0xBF, 0xCD, 0xDB));
    EXPECT_FALSE(background(root).isValid());
    // Moving the mouse over the tree shows the count.
    QMouseEvent move(QEvent::MouseMove, QPointF(5, 5), QPointF(5, 5), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(w.Tree()->viewport(), &move);
    EXPECT_EQ(w.StatusBar1->currentMessage(), QStringLiteral("已选择3户"));
    // Space: the focused unit leaves, the focus goes to the last member.
    QTest::keyClick(w.Tree(), Qt::Key_Space);
    EXPECT_EQ(w.Selection(), (std::vector<TUnitNode*>{units[0], units[1]}));
    EXPECT_EQ(w.Focused(), units[1]);
    // A right click on a member keeps the selection; on another unit it selects that one alone.
    EXPECT_TRUE(w.RightClick(*units[0]));
    EXPECT_EQ(w.Selection().size(), 2u);
    EXPECT_EQ(w.Focused(), units[1]);
    EXPECT_TRUE(w.RightClick(*units[2]));
    EXPECT_EQ(w.Selection(), (std::vector<TUnitNode*>{units[2]}));
    // A pending edit that cannot be saved keeps the right click from moving.
    w.edtUserName->setText(QString());
    EXPECT_FALSE(w.RightClick(*units[0]));
    EXPECT_EQ(w.Focused(), units[2]);
    w.Cancel();
}

TEST_F(UnitListWindowTest, DetailPanelKeysNoteAndCodeBox)
{
    if (!task.Option) task.Option = std::make_unique<api::TTaskOption>();
    task.Option->hzUserTitle = "汇总单位说明";
    task.Option->baseUserTitle = "基层单位说明";
    task.UseridIsIdc = true;
    TfrmUsrList w(task, File());
    w.show();
    EXPECT_TRUE(w.Spd_Idc->isVisible());
    w.AddChild();
    EXPECT_EQ(w.Memo_userNote->toPlainText(), QStringLiteral("基层单位说明"));
    w.cbbBtype->setCurrentIndex(0);
    EXPECT_EQ(w.Memo_userNote->toPlainText(), QStringLiteral("汇总单位说明"));
    EXPECT_TRUE(w.edtYSBHS->isEnabled());
    // A code picked with its name keeps only the code; the hidden edit mirrors the box.
    w.CodeBox->SetText("320500 苏州");
    EXPECT_EQ(w.CodeBox->Text(), "320500");
    EXPECT_EQ(w.edtUserId->text(), QStringLiteral("320500"));
    w.edtUserName->setText(QStringLiteral("苏州"));
    // Up and Down step through the boxes (not in the kind box); Enter moves on; Ctrl+Enter saves.
    w.edtUserName->setFocus();
    QTest::keyClick(w.edtUserName, Qt::Key_Down);
    QWidget* next = w.focusWidget();
    EXPECT_NE(next, w.edtUserName);
    QTest::keyClick(next, Qt::Key_Up);
    EXPECT_EQ(w.focusWidget(), w.edtUserName);
    QTest::keyClick(w.edtUserName, Qt::Key_Return);
    EXPECT_EQ(w.focusWidget(), next);
    w.cbbBtype->setFocus();
    QTest::keyClick(w.cbbBtype, Qt::Key_Down);
    EXPECT_EQ(w.focusWidget(), w.cbbBtype);
    QTest::keyClick(w.edtUserName, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(w.EditMode(), 0);
    EXPECT_EQ(w.Focused()->Code, "320500");
    // "详细信息" hides the panel, and the boxes are left as they were.
    w.ToggleDetails();
    EXPECT_FALSE(w.palWork->isVisible());
    w.Click(*w.TreeModel().Root());
    EXPECT_EQ(w.edtUserName->text(), QStringLiteral("苏州"));
    w.ToggleDetails();
    EXPECT_EQ(w.edtUserName->text(), QStringLiteral("省局"));
}

TEST_F(UnitListWindowTest, CodeNamesTabAndTheExpectedCountsColour)
{
    TCodeBoxHooks hooks;
    std::vector<std::string> asked;
    hooks.CodeName = [&asked](const winkit::TIpEdit& box) -> std::optional<std::string> {
        asked.push_back(box.Text());
        if (box.Text() == "320500") return "苏州市";
        return std::nullopt;
    };
    TfrmUsrList w(task, File(), hooks);
    w.show();
    w.AddChild();
    // A base unit's expected count does not apply: the box says so by its colour.
    const QColor window = w.palette().color(QPalette::Active, QPalette::Base);
    EXPECT_EQ(w.edtYSBHS->palette().color(QPalette::Base),
              QColor::fromRgb(TUnitTreeModel::kInactiveCaptionText));
    w.cbbBtype->setCurrentIndex(0);
    EXPECT_EQ(w.edtYSBHS->palette().color(QPalette::Base), window);
    w.cbbBtype->setCurrentIndex(1);
    EXPECT_EQ(w.edtYSBHS->palette().color(QPalette::Base),
              QColor::fromRgb(TUnitTreeModel::kInactiveCaptionText));

    // A "code name" line: the code stays, the name box takes the code group's name; a code the group lacks
    // leaves the name as it is.
    w.CodeBox->SetText("320500 苏州");
    EXPECT_EQ(w.edtUserName->text(), QStringLiteral("苏州市"));
    w.edtUserName->setText(QStringLiteral("自填"));
    w.CodeBox->SetText("329999 无此代码");
    EXPECT_EQ(w.CodeBox->Text(), "329999");
    EXPECT_EQ(w.edtUserName->text(), QStringLiteral("自填"));
    EXPECT_EQ(asked, (std::vector<std::string>{"320500", "329999"}));

    // Tab in the code box goes on to the name box.
    w.CodeBox->Field(1)->setFocus();
    QTest::keyClick(w.CodeBox->Field(1), Qt::Key_Tab);
    EXPECT_EQ(w.focusWidget(), w.edtUserName);
}

TEST_F(UnitListWindowTest, ADragNearTheTreesEdgesScrollsThreeLines)
{
    struct Case {
        int y, start, lines;
    } cases[] = {
        {5, 100, -3},   // near the top, moving up
        {19, 100, -3},  // the last pixel of the top margin
        {20, 100, 0},   // just out of it
        {5, 2, 0},      // near the top but below the start: not moving up (and not near the bottom)
        {185, 100, 3},  // near the bottom of a 200-pixel view
        {180, 100, 0},  // just out of the bottom margin
        {100, 50, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DragScrollLines(c.y, 200, c.start), c.lines) << c.y << " " << c.start;

    // Offscreen through the view: many units, a drag moving near the bottom and then up near the top.
    TfrmUsrList w(task, File());
    w.resize(400, 300);
    w.show();
    for (int i = 0; i < 60; ++i) {
        w.Click(*w.TreeModel().Root());
        ASSERT_TRUE(AddThroughPanel(w, std::to_string(330100 + i), 1));
    }
    QWidget& view = *w.Tree()->viewport();
    QScrollBar& bar = *w.Tree()->verticalScrollBar();
    ASSERT_GT(bar.maximum(), 6);
    bar.setValue(3);
    // The view takes part in a drag only after it accepted its entering with the model's own data.
    QAbstractItemModel& model = *w.Tree()->model();
    const std::unique_ptr<QMimeData> data(model.mimeData({model.index(0, 0)}));
    const auto dragTo = [&](int y) {
        QDragMoveEvent move(QPoint(10, y), Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&view, &move);
    };
    QTest::mousePress(&view, Qt::LeftButton, {}, QPoint(10, view.height() / 2));
    QTest::mouseRelease(&view, Qt::LeftButton, {}, QPoint(10, view.height() / 2));
    QDragEnterEvent enter(QPoint(10, view.height() / 2), Qt::MoveAction, data.get(), Qt::LeftButton,
                          Qt::NoModifier);
    QApplication::sendEvent(&view, &enter);
    ASSERT_TRUE(enter.isAccepted());
    dragTo(view.height() - 5);
    EXPECT_EQ(bar.value(), 3 + 3 * bar.singleStep());
    dragTo(5);
    dragTo(5);
    EXPECT_EQ(bar.value(), 0);  // never beyond the range
    QDragLeaveEvent leave;
    QApplication::sendEvent(&view, &leave);
}

TEST_F(UnitListWindowTest, TheTasksCodeAuditRefusesOrWarns)
{
    task.UserCodeAudit = std::make_unique<lib::TAuditItem>();
    task.UserCodeAudit->Zz = "LEN(@Id)=6";
    task.UserCodeAudit->Note = "六位";
    for (bool warnOnly : {false, true}) {
        task.UserCodeAudit->WarnOnly = warnOnly;
        TfrmUsrList w(task, File());
        EXPECT_EQ(AddThroughPanel(w, warnOnly ? "3201011" : "3201010", 1), warnOnly);
        EXPECT_EQ(scripted.Messages().back(),
                  std::string(warnOnly ? "" : "\n") + task.Option->UserIdTitle + "未通过审核！六位");
        if (!warnOnly) w.Cancel();
        EXPECT_TRUE(AddThroughPanel(w, warnOnly ? "320103" : "320102", 1));
    }
}

TEST_F(UnitListWindowTest, BaseUnitRegistrationHasNoList)
{
    task.RegInfo->RegisterType = 1;
    EXPECT_EQ(ShowUnitListEditor(File(), task), 0);
    EXPECT_EQ(scripted.Messages().back(), texts::kNoUserList);
}

}  // namespace
}  // namespace qs::units::ui
