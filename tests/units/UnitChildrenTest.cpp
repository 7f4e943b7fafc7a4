// The lower units of a summary unit in code order, a batch at a time, over the real table engine: byte order
// of the codes with units of one code in record order (also when a batch would split them), units left out
// (deleted, under another unit, the unit itself), a unit the unique unit tag leaves out handed at the end,
// and the same order whatever the batch size.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/base/App.h"
#include "platform/xbase/Index.h"
#include "share/api/storage/UserList.h"
#include "tests/support/TempDir.h"
#include "units/UnitChildren.h"

namespace qs::units {
namespace {

struct TUnit {
    std::string Code, Btype, Upid;
    bool Deleted = false;
};

class UnitChildrenTest : public ::testing::Test {
protected:
    UnitChildrenTest() : list(engine)
    {
        xbase::TableIndex::Install(engine);
        list.Open(dir.Str() + "userlist.dbf", true);
    }
    // Written straight into the table in the given order (record numbers 1, 2, ...).
    void Write(const std::vector<TUnit>& units)
    {
        for (const TUnit& u : units) {
            list.AppendStart();
            list.SetUserId(u.Code);
            list.SetUserName("n" + u.Code);
            list.SetBtype(u.Btype);
            list.SetUpid(u.Upid);
            list.Post();
            if (u.Deleted) list.DeleteCurrent();
        }
    }
    // "code/kind" of each child as handed, batch by batch; late ones after a "|".
    std::vector<std::string> Walk(const std::string& upid, int own, int batch)
    {
        TChildrenByCode walk(list, upid, own);
        std::vector<std::string> out;
        std::vector<int> late;
        for (int guard = 0; !walk.Done() && guard < 1000; ++guard) {
            std::vector<int> got;
            walk.Next(batch, got, late);
            for (int rec : got) out.push_back(Name(rec));
        }
        EXPECT_TRUE(walk.Done());
        if (!late.empty()) out.push_back("|");
        for (int rec : late) out.push_back(Name(rec));
        return out;
    }
    std::string Name(int rec)
    {
        EXPECT_TRUE(list.GotoRecNo(rec));
        return list.GetUserId() + "/" + list.GetBtype();
    }

    App app;
    xbase::Engine engine;
    test::TempDir dir;
    api::TUserList list;
};

TEST_F(UnitChildrenTest, CodeOrderWithTiesInRecordOrder)
{
    struct Case {
        const char* what;
        std::vector<TUnit> units;
        std::string upid;
        int own;
        std::vector<std::string> order;
    };
    const std::vector<Case> cases{
        {"falling record order",
         {{"320105", "0", "32"}, {"320101", "0", "32"}, {"320109", "0", "32"}},
         "32",
         0,
         {"320101/0", "320105/0", "320109/0"}},
        {"shorter code before a longer one it starts, digits before letters, upper case first",
         {{"2", "0", "P"},
          {"a1", "0", "P"},
          {"10", "0", "P"},
          {"B", "0", "P"},
          {"1", "0", "P"},
          {"A1", "0", "P"}},
         "P",
         0,
         {"1/0", "10/0", "2/0", "A1/0", "B/0", "a1/0"}},
        {"one code, both kinds: record order, not the kind's",
         {{"3205", "9", "32"}, {"3201", "0", "32"}, {"3205", "0", "32"}},
         "32",
         0,
         {"3201/0", "3205/9", "3205/0"}},
        {"deleted, elsewhere and itself left out",
         {{"32", "9", "32"}, {"3202", "0", "32", true}, {"3203", "0", "33"}, {"3204", "0", "32"}},
         "32",
         1,
         {"3204/0"}},
        {"a code and kind twice: the unit tag holds one, the other comes last",
         {{"3207", "0", "32"}, {"3203", "0", "32"}, {"3207", "0", "32"}},
         "32",
         0,
         {"3203/0", "3207/0", "|", "3207/0"}},
        {"no children", {{"3201", "0", "33"}}, "32", 0, {}},
    };
    int n = 0;
    for (const Case& c : cases) {
        list.Close();
        list.Open(dir.Str() + "case" + std::to_string(++n) + "/userlist.dbf", true);
        Write(c.units);
        for (int batch : {1, 2, 100})
            EXPECT_EQ(Walk(c.upid, c.own, batch), c.order) << c.what << ", batch " << batch;
    }
}

// Many children among many other units, in an order unlike the records': every batch size hands the same
// sequence, each child once, and a child whose code changes after it was handed is not handed again.
TEST_F(UnitChildrenTest, BatchesOverALongListKeepOneOrder)
{
    std::vector<TUnit> units;
    std::vector<std::string> expected;
    for (int i = 0; i < 3000; ++i) {
        const int code = 100000 + (i * 7919) % 3000;  // a permutation of the codes
        const bool child = code % 3 == 0;
        units.push_back({std::to_string(code), "0", child ? "P" : "Q"});
    }
    Write(units);
    for (int code = 100000; code < 103000; ++code)
        if (code % 3 == 0) expected.push_back(std::to_string(code) + "/0");
    for (int batch : {7, 64, 5000}) EXPECT_EQ(Walk("P", 0, batch), expected) << "batch " << batch;

    TChildrenByCode walk(list, "P", 0);
    std::vector<int> first, late;
    walk.Next(10, first, late);
    ASSERT_EQ(first.size(), 10u);
    ASSERT_TRUE(list.GotoRecNo(first.front()));
    list.SetUserId("199999");  // now sorts after every other child
    list.Post();
    std::vector<int> rest;
    while (!walk.Done()) walk.Next(500, rest, late);
    EXPECT_TRUE(late.empty());
    EXPECT_EQ(first.size() + rest.size(), expected.size());
    EXPECT_EQ(std::count(rest.begin(), rest.end(), first.front()), 0);
}

}  // namespace
}  // namespace qs::units
