// The unit list and the submit log over the real table engine: creation, opening and its messages, unit
// and upper-unit keys, the walk over children (with cycles), loading into memory, and the submit date.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/base/App.h"
#include "platform/xbase/Field.h"
#include "platform/xbase/Index.h"
#include "platform/xbase/Table.h"
#include "share/api/storage/DbfAccess.h"
#include "share/api/storage/RpRecord.h"
#include "share/api/storage/UserList.h"
#include "tests/support/MessageOf.h"
#include "tests/support/TempDir.h"

namespace qs::api {
namespace {

using test::MessageOf;

// Fixture with an App, an engine with the index layer installed, and a temporary directory for the
// unit-list files.
class UserListTest : public ::testing::Test {
protected:
    UserListTest() { xbase::TableIndex::Install(m_engine); }

    // By default the list's file sits in a userlist subfolder; other names are appended directly
    // to the directory's string.
    std::string File(const std::string& name = "userlist\\userlist.Dbf") const { return m_dir.Str() + name; }

    // The fields are written between AppendStart and Post, and Post stores the new unit.
    static void AddUnit(TUserList& list, const std::string& id, const std::string& btype,
                        const std::string& upid, const std::string& name)
    {
        list.AppendStart();
        list.SetUserId(id);
        list.SetBtype(btype);
        list.SetUpid(upid);
        list.SetUserName(name);
        list.Post();
    }
    // A tree: summary S with base units B1, B2 and summary S2; S2 with B3.
    std::unique_ptr<TUserList> Tree()
    {
        auto list = std::make_unique<TUserList>(m_engine);
        // The second argument allows the file to be created, so Tree starts from an empty list.
        list->Open(File(), true);
        AddUnit(*list, "S", "9", "", "汇总单位");
        AddUnit(*list, "B1", "0", "S", "基层一");
        AddUnit(*list, "B2", "0", "S", "基层二");
        AddUnit(*list, "S2", "9", "S", "二级汇总");
        AddUnit(*list, "B3", "0", "S2", "基层三");
        return list;
    }

    App m_app;  // UnitExistsInFile opens through the data module's engine
    xbase::Engine m_engine;
    test::TempDir m_dir;
};

TEST_F(UserListTest, CreatedTableHasTheLayoutAndNeedsNoRepair)
{
    TUserList list(m_engine);
    list.Open(File(), true);
    xbase::Table* t = list.GetData4();
    ASSERT_NE(t, nullptr);
    // A created list has nine fields, including the 100-character UserName and the numeric YSBHS.
    EXPECT_EQ(t->NumFields(), 9);
    EXPECT_EQ(DbfFieldLength(*t, "UserName"), 100);
    EXPECT_EQ(DbfFieldType(*t, "YSBHS"), 'N');
    EXPECT_FALSE(list.NeedsRepair());
    // The same file again (any case) is not reopened.
    list.Open(m_dir.Str() + "USERLIST\\USERLIST.DBF", false);
    EXPECT_EQ(list.GetData4(), t);
    // CreateTable throws if the file already exists, and the message names the path.
    EXPECT_EQ(MessageOf([&] { list.CreateTable(File()); }), "数据库创建失败(文件已存在):" + File());
}

TEST_F(UserListTest, OpenFailuresSayWhy)
{
    TUserList list(m_engine);
    // Each way of failing gives its own text after the path: a missing file without permission to
    // create, a file that is not a table, and a table that lacks the Upid field.
    EXPECT_EQ(MessageOf([&] { list.Open(File("none.dbf"), false); }),
              "can not open database :" + File("none.dbf") + "\r\n文件不存在，并且不允许创建！");
    m_dir.WriteFile("bad.dbf", "not a table");
    EXPECT_EQ(MessageOf([&] { list.Open(File("bad.dbf"), false); }),
              "can not open database :" + File("bad.dbf") + "\r\n文件可能正在被其他程序使用！");
    // A table without the unit list's fields.
    xbase::Table::Create(m_engine, File("other.dbf"), {{"X", 'C', 5, 0, false}})->Close();
    EXPECT_EQ(MessageOf([&] { list.Open(File("other.dbf"), false); }), "can not find field:Upid");
    // After the failed opens the list holds no table, so moving in it throws.
    EXPECT_EQ(MessageOf([&] { list.First(); }), "please open first!");
}

TEST_F(UserListTest, OlderLayoutIsAcceptedAndNeedsRepair)
{
    std::vector<xbase::FieldInfo> fields{
        {"Upid", 'C', 20, 0, true},  {"UserId", 'C', 20, 0, true}, {"UserName", 'C', 100, 0, true},
        {"eMail", 'C', 30, 0, true}, {"Tel1", 'C', 18, 0, true},   {"Tel2", 'C', 18, 0, true},
        {"Fax", 'C', 15, 0, true},   {"Btype", 'C', 1, 0, true},   {"YSBHS", 'N', 6, 0, true}};
    // These are the same nine fields, but the tags are named i_UserId and I_UPID; the list opens,
    // appends and finds units through them, yet reports that it needs repair.
    xbase::Table::Create(m_engine, File("old.dbf"), fields,
                         {{"i_UserId", "UserId+bType", ".NOT.DELETED()", xbase::code::kUniqueContinue, false},
                          {"I_UPID", "Upid", ".NOT.DELETED()", 0, false}})
        ->Close();
    TUserList list(m_engine);
    list.Open(File("old.dbf"), false);
    AddUnit(list, "1234", "0", "", "x");
    EXPECT_TRUE(list.Locate("1234", ""));
    EXPECT_TRUE(list.NeedsRepair());
}

TEST_F(UserListTest, UnitKeysAndLocate)
{
    // The code is padded to 20 characters and an empty kind becomes "0": "1234", 16 blanks, "0".
    EXPECT_EQ(TUserList::MakeUnitKey("1234", ""), "1234                0");
    EXPECT_EQ(TUserList::MakeUpidKey("12"), "12                  ");
    auto list = Tree();
    EXPECT_TRUE(list->Locate("B2", "0"));
    EXPECT_EQ(list->GetUserName(), "基层二");
    EXPECT_EQ(list->GetUpid(), "S");
    // Locate matches the kind as well, so B2 with kind "9" is not found.
    EXPECT_FALSE(list->Locate("B2", "9"));
    // Unit codes here are limited to 20 characters, more than the 18 allowed in report records,
    // and the 21-character code is refused.
    EXPECT_EQ(MessageOf([&] { list->SetUserId("123456789012345678901"); }),
              "单位代码超过20个字符:123456789012345678901");
    list->Close();
    // A file that does not exist gives false instead of an exception.
    EXPECT_FALSE(UnitExistsInFile("S2", "9", File("missing.dbf")));
}

TEST_F(UserListTest, ChildrenWalkCountAndUpidReplacement)
{
    auto list = Tree();
    std::vector<std::string> seen;
    auto collect = [&seen](TUserList& l) { seen.push_back(l.GetUserId()); };
    list->ForEachChild("S", collect, false);
    // Without recursion only the direct children of S come back, in the order they were added;
    // with recursion B3 follows under S2.
    EXPECT_EQ(seen, (std::vector<std::string>{"B1", "B2", "S2"}));
    seen.clear();
    list->ForEachChild("S", collect, true);
    EXPECT_EQ(seen, (std::vector<std::string>{"B1", "B2", "S2", "B3"}));
    // CountChildren counts direct children only: B1, B2 and S2, not B3.
    EXPECT_EQ(list->CountChildren("S"), 3);

    ASSERT_TRUE(list->Locate("B1", "0"));
    list->DeleteCurrent();
    EXPECT_EQ(list->CountChildren("S"), 2);

    // Moving S2's children to S brings B3 up, so S again has three children and S2 has none.
    list->ReplaceUpid("S2", "S");
    EXPECT_EQ(list->CountChildren("S"), 3);
    EXPECT_EQ(list->CountChildren("S2"), 0);

    // Replacing a code by one of the same key (itself, or with trailing blanks) used to find the changed
    // record again and again; it must end and leave the children where they are.
    for (const char* same : {"S", "S  "}) {
        // Replacing S by S itself, or by S with trailing blanks, must return and leave S with its
        // three children.
        list->ReplaceUpid("S", same);
        EXPECT_EQ(list->CountChildren("S"), 3) << same;
    }
}

TEST_F(UserListTest, CyclesInTheUnitTreeRaiseInsteadOfRecursing)
{
    auto list = Tree();
    auto none = [](TUserList&) {};
    // A unit whose upper code is itself makes the recursive walk throw, naming the unit, instead
    // of recursing without end.
    AddUnit(*list, "SELF", "9", "SELF", "自己");
    EXPECT_EQ(MessageOf([&] { list->ForEachChild("SELF", none, true); }), "userlist dead lock:SELF");
    // A longer cycle: S2 -> S3 -> S2.
    AddUnit(*list, "S3", "9", "S2", "三级");
    // This second S2 record hangs under S3 while S3 hangs under S2, so the walk from S2 comes back
    // to S2.
    AddUnit(*list, "S2", "9", "S3", "环");
    EXPECT_EQ(MessageOf([&] { list->ForEachChild("S2", none, true); }), "userlist dead lock:S2");
}

TEST_F(UserListTest, LoadUsersSortedAndFiltered)
{
    auto list = Tree();
    list->Close();
    TUserList mem(m_engine);
    // An empty upper code loads every unit into memory, sorted by unit key.
    mem.LoadUsers(File(), "");
    ASSERT_EQ(mem.UserCount(), 5);
    EXPECT_EQ(mem.GetUser(0)->UserId, "B1");
    EXPECT_EQ(mem.GetUser(3)->UserId, "S2");  // "S2" + "9" sorts before "S" + "9"
    // An index one past the last unit gives null.
    EXPECT_EQ(mem.GetUser(5), nullptr);
    const TUser* s2 = mem.FindUser("S2", "9");
    ASSERT_NE(s2, nullptr);
    EXPECT_EQ(s2->UserName, "二级汇总");
    EXPECT_EQ(mem.FindUser("S2", "0"), nullptr);
    // Given S2, only its children are loaded: B3.
    mem.LoadUsers(File(), "S2");
    ASSERT_EQ(mem.UserCount(), 1);
    EXPECT_EQ(mem.GetUser(0)->UserId, "B3");
    EXPECT_TRUE(UnitExistsInFile("S2", "9", File()));

    mem.Open(File(), false);
    ASSERT_TRUE(mem.Locate("B2", "0"));
    const int rec = mem.RecNo();
    // Reloading under S gives its three direct children and leaves the table on the record it was
    // on.
    mem.ReloadUsers("S");
    EXPECT_EQ(mem.UserCount(), 3);
    EXPECT_EQ(mem.RecNo(), rec);
}

// The live units read from the tags against a plain scan of the records: deleted records, units sharing a
// code and kind (the unit tag holds only one of them), Chinese codes, a blank kind, more units than one
// batch of index entries, and layouts whose tags cannot stand for the records (read record by record).
TEST_F(UserListTest, LiveUnitsFromTheTagsAgreeWithAScanOfTheRecords)
{
    using Fields = std::vector<xbase::FieldInfo>;
    const Fields fields{
        {"Upid", 'C', 20, 0, true},  {"UserId", 'C', 20, 0, true}, {"UserName", 'C', 100, 0, true},
        {"eMail", 'C', 30, 0, true}, {"Tel1", 'C', 18, 0, true},   {"Tel2", 'C', 18, 0, true},
        {"Fax", 'C', 15, 0, true},   {"Btype", 'C', 1, 0, true},   {"YSBHS", 'N', 6, 0, true}};
    const xbase::TagInfo unitTag{"I_NAME", "UserId+bType", ".NOT.DELETED()", xbase::code::kUniqueContinue,
                                 false};
    const xbase::TagInfo upidTag{"I_UPID", "Upid", ".NOT.DELETED()", 0, false};
    struct Case {
        const char* what;
        std::vector<xbase::TagInfo> tags;  // empty: the list creates its own table
        int units;
    };
    const std::vector<Case> cases{
        {"the list's own layout", {}, 40},
        {"more units than a batch of entries", {}, 1100},
        {"the older layout",
         {{"i_UserId", "UserId+bType", ".NOT.DELETED()", xbase::code::kUniqueContinue, false}, upidTag},
         40},
        {"an upper-code tag without the deletion filter", {unitTag, {"I_UPID", "Upid", "", 0, false}}, 40},
    };
    // n numbers the files, so each case gets a new table.
    int n = 0;
    for (const Case& c : cases) {
        const std::string file = File("live" + std::to_string(n++) + ".dbf");
        if (!c.tags.empty()) xbase::Table::Create(m_engine, file, fields, c.tags)->Close();
        TUserList list(m_engine);
        list.Open(file, true);
        // The root hangs at "--", which no unit uses as a code.
        AddUnit(list, "320000", "9", "--", "省局");
        for (int u = 1; u < c.units; ++u) {
            // Every fifth code starts with Chinese characters, every third unit is a summary,
            // those divisible by 11 but not by 3 have a blank kind, and every fourth hangs at
            // "--".
            const std::string code = u % 5 == 0 ? "汇总" + std::to_string(u) : std::to_string(100000 + u);
            AddUnit(list, code,
                    u % 3 == 0    ? "9"
                    : u % 11 == 0 ? ""
                                  : "0",
                    u % 4 == 0 ? "--" : "320000", "单位" + std::to_string(u));
        }
        // Unit 2 is 100002 with kind "0" at record 3, and these two copies go to records units+1
        // and units+2.
        AddUnit(list, "100002", "0", "320000", "同码");  // shares code and kind with unit 2
        AddUnit(list, "100002", "0", "320000", "又同码");
        // Record 3 (unit 2) and record units+1 (the first copy) are deleted, so of the three
        // holders of 100002 only the last stays live; for 40 units the middle record is 20.
        for (int rec : {3, 8, c.units / 2, c.units + 1}) {
            ASSERT_TRUE(list.GotoRecNo(rec)) << c.what;
            list.DeleteCurrent();
        }
        // The oracle: every record, in record order, skipping the deleted.
        std::vector<TUserList::TUnitEntry> scanned;
        int scannedSummaries = 0;
        xbase::Table& t = *list.GetData4();
        for (std::int64_t rec = 1; rec <= t.RecCount(); ++rec) {
            ASSERT_TRUE(list.GotoRecNo(static_cast<int>(rec)));
            if (t.Deleted()) continue;
            scanned.push_back({static_cast<int>(rec), list.GetUserId(), list.GetBtype(), list.GetUpid()});
            if (list.GetBtype() == "9") ++scannedSummaries;
        }
        // The table is put on record 7 with the unit tag selected, and the tag is kept, to check
        // that both walks give both back.
        list.SelectUnitTag();
        ASSERT_TRUE(list.GotoRecNo(7));
        xbase::IndexTag* selected = xbase::TableIndex::Of(t)->Selected();

        std::vector<TUserList::TUnitEntry> live = list.LiveUnits();
        // LiveUnits comes back in no set order here, so it is sorted by record number before the
        // comparison.
        std::sort(live.begin(), live.end(), [](const auto& a, const auto& b) { return a.RecNo < b.RecNo; });
        ASSERT_EQ(live.size(), scanned.size()) << c.what;
        for (std::size_t i = 0; i < live.size(); ++i) {
            EXPECT_EQ(live[i].RecNo, scanned[i].RecNo) << c.what << " row " << i;
            EXPECT_EQ(live[i].UserId, scanned[i].UserId) << c.what << " row " << i;
            EXPECT_EQ(live[i].Btype, scanned[i].Btype) << c.what << " row " << i;
            EXPECT_EQ(live[i].Upid, scanned[i].Upid) << c.what << " row " << i;
        }
        // Starting at -1 shows that LiveRecNos sets the count of summaries.
        int summaries = -1;
        const std::vector<int> recNos = list.LiveRecNos(summaries);
        ASSERT_EQ(recNos.size(), scanned.size()) << c.what;
        // LiveRecNos is compared without sorting, so it must list the live records in record
        // order.
        for (std::size_t i = 0; i < recNos.size(); ++i) EXPECT_EQ(recNos[i], scanned[i].RecNo) << c.what;
        EXPECT_EQ(summaries, scannedSummaries) << c.what;
        // The walks leave the table where it stood.
        EXPECT_EQ(list.RecNo(), 7) << c.what;
        EXPECT_EQ(xbase::TableIndex::Of(t)->Selected(), selected) << c.what;
    }
}

TEST_F(UserListTest, SubmitLogDates)
{
    TSubmitLog log(m_engine);
    // Before Open the log gives an empty date instead of failing.
    EXPECT_EQ(log.GetSubmitDate("2004", "U1", "0"), "");
    log.Open(File("_Resource\\submitLog.dbf"));
    xbase::Table& t = *log.Table();
    EXPECT_FALSE(t.FieldJ(1).Nullable());
    EXPECT_EQ(t.AppendStart(), 0);
    t.Blank();
    DbfSetFieldText(t, "BBQ", "2004----");
    DbfSetFieldText(t, "USERID", "U1");
    DbfSetFieldText(t, "BTYPE", "0");
    // The date is written with blanks on both sides, and GetSubmitDate returns it trimmed.
    DbfSetFieldText(t, "DATE", " 2004-05-01 ");
    ASSERT_EQ(t.Append(), 0);
    // The duplicate is refused (the log's tag refuses duplicates).
    EXPECT_EQ(t.AppendStart(), 0);
    t.Blank();
    DbfSetFieldText(t, "BBQ", "2004----");
    DbfSetFieldText(t, "USERID", "U1");
    DbfSetFieldText(t, "BTYPE", "0");
    // The repeated key is refused with kUnique, and AppendCancel discards the pending record.
    EXPECT_EQ(t.Append(), xbase::code::kUnique);
    t.AppendCancel();
    // The period is padded with '-' to 8 and the code with blanks to 18, and an empty kind becomes
    // "0".
    EXPECT_EQ(TSubmitLog::MakeKey("2004", "U1", ""), "2004----U1                0");
    EXPECT_EQ(log.GetSubmitDate("2004", "U1", ""), "2004-05-01");
    EXPECT_EQ(log.GetSubmitDate("2004", "U2", "0"), "");
}

}  // namespace
}  // namespace qs::api
