/*
 * Exercises the lazy unit tree over the showcase task's information table: each node loads its
 * children only when expanded, LocateUnit expands the path down to a unit, ticks are gathered as
 * record numbers of the ticked units, and cycles in the upper codes raise exceptions. The fixture
 * builds the task once per test, points the tree's Table, RootCode, RootName and Period at it and
 * calls Rebuild. The tests then change Period, add records with Put and call Rebuild again before
 * expanding. Rebuild has to come after any such change, because nodes and their record numbers are
 * taken from the period in force at that time.
 */
#include "units/UnitTree.h"

#include "platform/base/App.h"
#include "platform/base/Error.h"
#include "platform/xbase/Table.h"
#include "scripts/sampletask/SampleTask.h"
#include "share/api/report/Report.h"
#include "share/api/storage/RpDataset.h"
#include "share/api/storage/RpRecord.h"
#include "share/api/task/Task.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

namespace qs::units {
namespace {

// The showcase task: the province at the root, two cities below it, five enterprises below each.
class UnitTreeTest : public ::testing::Test {
protected:
    // The scripted UI is installed before the showcase task is built and loaded. The tree reads
    // the xxb report's main table, which must be opened first.
    UnitTreeTest()
    {
        test::InstallScriptedUi();
        sample::MakeShowcaseTask(dir.Str() + "showcase");
        task.LoadFromFolder(dir.Str() + "showcase", true);
        api::TReport& xxb = *task.GetXxbReport();
        xxb.OpenDataTable();
        tree.Table = xxb.MainTable->Table();
        tree.RootCode = kProvince;
        tree.RootName = "江苏省汇总";
        tree.Period = "202401--";
        tree.Rebuild();
    }
    // Adds a unit's record in the period 2025-01.
    void Put(const std::string& userid, const std::string& btype, const std::string& upid)
    {
        // Each record goes into period 202501-- with the name "unit " plus its code. Flushing
        // makes the records visible to the next Rebuild.
        api::AppendKeyRecord(tree.Table, "202501--", userid, btype, "unit " + userid, upid);
        ASSERT_EQ(tree.Table->Flush(), 0);
    }
    static std::vector<std::string> Codes(const TUnitNode& node)
    {
        std::vector<std::string> codes;
        for (const auto& child : node.Children) codes.push_back(child->Code);
        return codes;
    }

    static constexpr const char* kProvince = "320000000000000";
    static constexpr const char* kNanjing = "320100000000000";
    static constexpr const char* kSuzhou = "320500000000000";
    test::TempDir dir;
    App app;
    api::TTask task;
    TUnitTree tree;
};

TEST_F(UnitTreeTest, ChildrenLoadWhenANodeOpens)
{
    TUnitNode& root = tree.GetRoot();
    EXPECT_EQ(root.Caption(), "320000000000000(江苏省汇总)");
    // The root has its record in 202401-- and a button, but its children are not loaded until
    // Expand.
    EXPECT_GT(root.RecNo, 0);
    EXPECT_TRUE(root.HasButton);
    EXPECT_TRUE(root.Children.empty());
    tree.Expand(root);
    EXPECT_EQ(Codes(root), (std::vector<std::string>{kNanjing, kSuzhou}));
    TUnitNode& nanjing = *root.Children[0];
    EXPECT_EQ(nanjing.Caption(), "320100000000000(南京市汇总)");
    EXPECT_EQ(tree.GetNodeUpid(nanjing), kProvince);
    tree.Expand(nanjing);
    ASSERT_EQ(nanjing.Children.size(), 5u);
    // The enterprises have kind 0 and get no button.
    EXPECT_FALSE(nanjing.Children[0]->HasButton);
    EXPECT_EQ(nanjing.Children[0]->Btype, "0");

    // A summary unit without lower records loses its button when opened.
    tree.Period = "202501--";
    Put("X1", "9", kProvince);
    tree.Rebuild();
    tree.Expand(tree.GetRoot());
    ASSERT_EQ(tree.GetRoot().Children.size(), 1u);
    TUnitNode& lonely = *tree.GetRoot().Children[0];
    EXPECT_TRUE(lonely.HasButton);
    // Expanding finds no records below X1, so its button is dropped.
    tree.Expand(lonely);
    EXPECT_FALSE(lonely.HasButton);
    // The province has no record in 202501--, so its RecNo is -1.
    EXPECT_EQ(tree.GetRoot().RecNo, -1);  // the province has no record in that period
}

TEST_F(UnitTreeTest, LocatingOpensTheWayDown)
{
    // Arguments: name, upper code, kind, code. Every node on the way down is expanded.
    TUnitNode* firm = tree.LocateUnit("太仓港物流有限公司", kSuzhou, "0", "320500000001010");
    ASSERT_NE(firm, nullptr);
    EXPECT_EQ(firm->Parent->Code, kSuzhou);
    EXPECT_TRUE(tree.GetRoot().Expanded);
    EXPECT_TRUE(firm->Parent->Expanded);
    // The root is found with an empty upper code, and an unknown code gives nullptr.
    EXPECT_EQ(tree.LocateUnit("江苏省汇总", "", "9", kProvince), &tree.GetRoot());
    EXPECT_EQ(tree.LocateUnit("none", kSuzhou, "0", "999"), nullptr);
    EXPECT_EQ(tree.FindUnitUnder(kSuzhou, "320500000001010", "0")->Code, "320500000001010");
}

TEST_F(UnitTreeTest, TicksAreTheRecordsOfTickedUnits)
{
    TUnitNode& root = tree.GetRoot();
    tree.TickSiblings(root);  // the top level: the root alone
    EXPECT_EQ(tree.Ticked().Count(), 1);
    tree.TickAll();
    // 13 is the province, two cities and ten enterprises. The loop below checks that the record
    // numbers are kept in ascending order.
    EXPECT_EQ(tree.Ticked().Count(), 13);
    for (int i = 1; i < tree.Ticked().Count(); ++i) EXPECT_LT(tree.Ticked().Get(i - 1), tree.Ticked().Get(i));
    tree.UntickAll();
    EXPECT_EQ(tree.Ticked().Count(), 0);
    tree.Expand(root);
    // Only the five enterprises are ticked, not Suzhou itself.
    tree.TickDescendants(*root.Children[1]);  // Suzhou's five
    EXPECT_EQ(tree.Ticked().Count(), 5);
    // Adds the two cities: 5 + 2 = 7.
    tree.TickChildren(root);
    EXPECT_EQ(tree.Ticked().Count(), 7);
    tree.RefreshNode(*root.Children[1]);  // refreshing drops the ticks below it
    EXPECT_EQ(tree.Ticked().Count(), 2);

    tree.Period = "202501--";
    tree.Rebuild();
    // A unit without a record in the period cannot be ticked.
    tree.SetTicked(tree.GetRoot(), true);  // no record in that period: no tick
    EXPECT_EQ(tree.Ticked().Count(), 0);
}

TEST_F(UnitTreeTest, LoopsInTheUpperCodesAreFound)
{
    tree.Period = "202501--";
    Put(kProvince, "9", "");
    Put("A", "9", kProvince);
    Put("B", "9", "A");
    // A sits both under the province and under B. Expanding B therefore meets A again.
    Put("A", "9", "B");  // A again, below B
    tree.Rebuild();
    tree.Expand(tree.GetRoot());
    TUnitNode& a = *tree.GetRoot().Children[0];
    tree.Expand(a);
    TUnitNode& b = *a.Children[0];
    try {
        tree.Expand(b);
        FAIL() << "no dead lock found";
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "dead lock detected!");
    }
    // The exception leaves B's child that was already added in place.
    EXPECT_EQ(b.Children.size(), 1u);  // what was added stays

    // P and Q name each other as upper code. Locating Z under P walks upward and reports the loop
    // at P, by code and name.
    Put("P", "9", "Q");
    Put("Q", "9", "P");
    Put("Z", "0", "P");
    tree.Rebuild();
    try {
        tree.LocateUnit("unit Z", "P", "0", "Z");
        FAIL() << "no loop found";
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "报表户:P (unit P)发生上下级关系循环!");
    }
}

}  // namespace
}  // namespace qs::units
