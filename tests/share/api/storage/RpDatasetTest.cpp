// The report data table: moves that hide records marked deleted, the before-first flag and bookmarks,
// the field catalogue, text access, appending with its failures, tags, seeks, scopes and the layout check.
#include <gtest/gtest.h>

#include "platform/base/App.h"
#include "platform/xbase/Field.h"
#include "platform/xbase/Index.h"
#include "platform/xbase/Lock.h"
#include "platform/xbase/Table.h"
#include "share/api/storage/DbfAccess.h"
#include "share/api/storage/RpDataset.h"
#include "share/api/storage/Tdm.h"
#include "tests/support/MessageOf.h"
#include "tests/support/TempDir.h"

namespace qs::api {
namespace {

using xbase::FieldInfo;
using xbase::TagInfo;

using test::MessageOf;

class RpDatasetTest : public ::testing::Test {
protected:
    RpDatasetTest()
    {
        // Installs the index support that the tag tests rely on, and sets a 10 ms lock delay for
        // the tests where another handle holds a lock.
        xbase::TableIndex::Install(m_engine);
        m_engine.lockDelayMs = 10;
    }

    // A dataset over a new table of `n` records: BBQ "2024", USERID "U<i>", BTYPE "0", AMOUNT i.
    std::unique_ptr<TRpDataset> Make(int n, const std::string& name = "d.dbf",
                                     int unique = xbase::code::kUniqueContinue)
    {
        auto ds = std::make_unique<TRpDataset>(m_engine);
        // Each dataset gets its own file in the temporary directory.
        ds->FileNameOverride = (m_dir / name).string();
        ds->FieldDefs = {{"BBQ", 'C', 8, 0, true},
                         {"USERID", 'C', 18, 0, true},
                         {"BTYPE", 'C', 1, 0, true},
                         {"AMOUNT", 'N', 12, 2, true}};
        // BBQ is C 8, so the key of record i is "2024" plus four blanks and then "U<i>"; that is
        // why the seeks below pad "2024" to eight characters.
        ds->TagDefs = {{"MainIndex", "BBQ+USERID+BTYPE", "", unique, false}};
        ds->CreateTable();
        // Records are appended in order, so record number i holds unit "U<i>" and amount i.
        for (int i = 1; i <= n; ++i) Add(*ds, "U" + std::to_string(i), i);
        ds->GoTop();
        return ds;
    }
    static void Add(TRpDataset& ds, const std::string& unit, double amount)
    {
        ds.AppendStart();
        ds.SetFieldText("BBQ", "2024");
        ds.SetFieldText("USERID", unit);
        ds.SetFieldText("BTYPE", "0");
        // std::to_string gives "1.000000", which the N 12,2 field stores rounded to two decimals.
        ds.SetFieldText("AMOUNT", std::to_string(amount));
        ds.PostAppend();
    }

    xbase::Engine m_engine;
    test::TempDir m_dir;
};

TEST_F(RpDatasetTest, SkipCountsTheRecordsActuallyMoved)
{
    auto ds = Make(5);
    ASSERT_TRUE(ds->GotoRecNo(3));
    // From record 3, five steps are asked for but only 4 and 5 exist; at end of file the dataset
    // reports record 0.
    EXPECT_EQ(ds->Skip(5), 2);  // records 4 and 5, then end of file
    EXPECT_TRUE(ds->Eof());
    EXPECT_EQ(ds->RecNo(), 0);
    ASSERT_TRUE(ds->GotoRecNo(2));
    // From record 2 only one step back is possible. The table stays on record 1 while the dataset
    // reports -1 for before-first.
    EXPECT_EQ(ds->Skip(-5), -1);
    EXPECT_TRUE(ds->Bof());
    EXPECT_EQ(ds->Table()->RecNo(), 1);
    EXPECT_EQ(ds->RecNo(), -1);  // before the first record
    EXPECT_EQ(ds->Skip(-1), 0);  // the flag is already set
    // From before-first, one step lands on record 2, the record after the table's record 1.
    EXPECT_EQ(ds->Next(), 1);
    EXPECT_FALSE(ds->Bof());
    EXPECT_EQ(ds->RecNo(), 2);
    int fired = 0;
    ds->OnReposition = [&] { ++fired; };
    // A zero move still fires the reposition callback once.
    EXPECT_EQ(ds->Skip(0), 0);
    EXPECT_EQ(fired, 1);
}

TEST_F(RpDatasetTest, MovesPassOverRecordsMarkedDeleted)
{
    auto ds = Make(5);
    for (int r : {1, 3, 5}) {
        ASSERT_TRUE(ds->GotoRecNo(r));
        ds->LockAndDelete();
    }
    ds->GoTop();
    EXPECT_EQ(ds->RecNo(), 2);
    EXPECT_EQ(ds->Next(), 1);
    EXPECT_EQ(ds->RecNo(), 4);
    EXPECT_EQ(ds->Next(), 0);
    EXPECT_TRUE(ds->Eof());
    ds->GoBottom();
    EXPECT_EQ(ds->RecNo(), 4);
    EXPECT_EQ(ds->Prior(), -1);
    EXPECT_EQ(ds->RecNo(), 2);
    // Only records 2 and 4 are counted, and the walk restores the position.
    EXPECT_EQ(CountRecords(ds.get()), 2);
    EXPECT_EQ(ds->RecNo(), 2);  // back where it was
    // RecordCount answers the number of records (a walk's progress maximum).
    EXPECT_EQ(ds->RecordCount(), 5);
    // Under the tag too: equal keys that are deleted are passed over by Seek.
    ds->SetTag("MAININDEX");
    // The only record with this key is deleted, so the seek fails and leaves the dataset at end of
    // file.
    EXPECT_FALSE(ds->Seek("2024    U3"));
    EXPECT_TRUE(ds->Eof());
    EXPECT_TRUE(ds->Seek("2024    U4"));
    EXPECT_EQ(ds->RecNo(), 4);
    // A shorter key seeks as a prefix.
    EXPECT_TRUE(ds->Seek("2024    U"));
    EXPECT_EQ(ds->RecNo(), 2);  // "U2" sorts before "U4"; "U1" is deleted
    EXPECT_TRUE(ds->SeekNext("2024    U"));
    EXPECT_EQ(ds->RecNo(), 4);
    EXPECT_FALSE(ds->SeekNext("2024    U"));
    EXPECT_TRUE(ds->Eof());
}

TEST_F(RpDatasetTest, IsEmptyAndGotoRecNoEdges)
{
    auto empty = Make(0, "e.dbf");
    EXPECT_TRUE(empty->IsEmpty());
    EXPECT_EQ(CountRecords(empty.get()), 0);
    auto ds = Make(3);
    ASSERT_TRUE(ds->GotoRecNo(2));
    EXPECT_FALSE(ds->IsEmpty());
    EXPECT_EQ(ds->RecNo(), 2);
    // Record number 0 is refused, and the position is kept.
    EXPECT_FALSE(ds->GotoRecNo(0));
    EXPECT_EQ(ds->RecNo(), 2);
    EXPECT_FALSE(ds->GotoRecNo(9));
    ds->GoBottom();
    ds->Next();
    ASSERT_TRUE(ds->Eof());
    EXPECT_FALSE(ds->IsEmpty());
    EXPECT_EQ(ds->RecNo(), 1);  // the remembered number was 0: it stays on the top record
    // A null dataset counts as empty.
    EXPECT_EQ(CountRecords(nullptr), 0);
}

TEST_F(RpDatasetTest, CatalogueAndTextAccess)
{
    auto ds = Make(2);
    auto fields = ds->GetFields();
    ASSERT_EQ(fields->Count(), 4);
    EXPECT_EQ(fields->GetField(0)->GetName(), "BBQ");
    EXPECT_EQ(fields->GetField(3)->GetName(), "AMOUNT");
    EXPECT_FALSE(fields->GetField(4));
    // Catalogue names match case-sensitively, but GetFieldText below accepts "amount".
    EXPECT_FALSE(fields->FieldByName("bbq"));
    ASSERT_TRUE(fields->FieldByName("USERID"));
    EXPECT_EQ(fields->FieldByName("USERID")->GetAsString(), "U1");
    EXPECT_EQ(fields->FieldByName("AMOUNT")->GetAsFloat(), 1);
    EXPECT_EQ(fields->FieldByName("USERID")->GetLength(), 18);
    EXPECT_EQ(fields->FieldByName("AMOUNT")->GetType(), 'N');
    fields->FieldByName("AMOUNT")->SetAsFloat(7.5);
    EXPECT_EQ(ds->GetFieldText("amount"), "7.5");
    // Indices for text access count from 1, so 2 is USERID, while the catalogue's GetField counts
    // from 0.
    EXPECT_EQ(ds->GetFieldTextByIndex(2), "U1");
    ds->SetFieldTextByIndex(2, "单位甲");
    EXPECT_EQ(ds->GetFieldText("USERID"), "单位甲");
    EXPECT_EQ(MessageOf([&] { ds->GetFieldText("NOPE"); }), "严重数据库错误(非法字段:NOPE)!");
    EXPECT_EQ(MessageOf([&] { ds->SetFieldText("NOPE", "x"); }), "严重数据库错误(非法字段:NOPE)!");
    EXPECT_EQ(MessageOf([&] { ds->GetFieldTextByIndex(9); }), "严重数据库错误(非法字段:)!");
    // Closing and opening through the interface rebuilds the catalogue.
    const std::string name = ds->GetFileName();
    ds->Close();
    // The catalogue object fetched before Close is emptied, and OpenFile refills the same object.
    EXPECT_EQ(fields->Count(), 0);
    ds->OpenFile(name);
    EXPECT_EQ(fields->Count(), 4);
    EXPECT_EQ(ds->GetFieldText("USERID"), "单位甲");
    EXPECT_EQ(ds->GetFieldText("AMOUNT"), "7.5");
}

TEST_F(RpDatasetTest, AppendingReportsEveryRefusal)
{
    // kUnique makes the tag refuse a second record with the same key.
    auto ds = Make(2, "r.dbf", xbase::code::kUnique);
    // A duplicate key under a tag that refuses duplicates.
    EXPECT_EQ(MessageOf([&] { Add(*ds, "U1", 9); }), "Unique key violation.");
    // After the refusal no append is left pending.
    EXPECT_FALSE(ds->Table()->Appending());
    EXPECT_EQ(ds->RecordCount(), 2);
    // Another handle holds the header: the append is refused and reported, not taken as written.
    auto other = xbase::Table::Open(m_engine, ds->GetFileName());
    // The other handle takes the header lock, which blocks the append; the test only requires that
    // some error is reported.
    ASSERT_TRUE(other->DbfFile().TryLock(xbase::kLockHeader, 1, true));
    EXPECT_NE(MessageOf([&] { Add(*ds, "U3", 3); }), "(no error)");
    EXPECT_EQ(ds->RecordCount(), 2);
    other->DbfFile().Unlock(xbase::kLockHeader, 1);
    // Once the lock is released, the same append goes through.
    Add(*ds, "U3", 3);
    EXPECT_EQ(ds->RecordCount(), 3);
    // CancelEdit drops the record being built, and edits of the current record.
    ds->AppendStart();
    ds->SetFieldText("USERID", "U9");
    ds->CancelEdit();
    EXPECT_EQ(ds->RecordCount(), 3);
    ASSERT_TRUE(ds->GotoRecNo(1));
    ds->SetFieldText("AMOUNT", "99");
    ds->CancelEdit();
    EXPECT_EQ(ds->GetFieldText("AMOUNT"), "1");
    // A record locked by the other handle cannot be deleted here.
    ASSERT_EQ(xbase::TableIndex::Of(*other)->LockRecord(2), 0);
    ASSERT_TRUE(ds->GotoRecNo(2));
    EXPECT_EQ(MessageOf([&] { ds->LockAndDelete(); }), "Lock Required.");
}

TEST_F(RpDatasetTest, UnlockWritesTheRecordAndLetsOtherHandlesLockIt)
{
    auto ds = Make(2);
    auto other = xbase::Table::Open(m_engine, ds->GetFileName());
    ASSERT_TRUE(ds->GotoRecNo(1));
    // While this lock is held the other handle cannot lock record 1; Unlock writes the edit, and
    // only then can the other handle lock and read "42".
    ds->RecordLock();
    ds->SetFieldText("AMOUNT", "42");
    EXPECT_NE(xbase::TableIndex::Of(*other)->LockRecord(1), 0);
    ds->Unlock();
    EXPECT_EQ(xbase::TableIndex::Of(*other)->LockRecord(1), 0);
    ASSERT_EQ(other->Go(1), 0);
    EXPECT_EQ(DbfGetFieldText(*other, "AMOUNT"), "42");
}

TEST_F(RpDatasetTest, ATableIsNotMadeAnewWhileAnotherHandleHasItOpen)
{
    auto ds = Make(3, "n.dbf");
    ds->Close();
    const std::string path = ds->FileNameOverride;
    const std::string before = test::ReadFileBytes(path);
    {
        // The other handle would go on writing into the old files.
        auto other = xbase::Table::Open(m_engine, path);
        // The refusal leaves the file's bytes as they were.
        EXPECT_EQ(MessageOf([&] { ds->CreateTable(); }), "无法删除:" + path + "可能其他程序正在使用!");
        EXPECT_EQ(test::ReadFileBytes(path), before);
    }
    // Once the other handle has closed at the end of the scope, the table is made anew and is
    // empty.
    ds->CreateTable();
    EXPECT_EQ(ds->RecordCount(), 0);
}

TEST_F(RpDatasetTest, TagsScopesAndSeeks)
{
    auto ds = Make(6);
    EXPECT_EQ(MessageOf([&] { ds->SetTag("Missing"); }), "The Index Tag \"Missing\" was not found.");
    // Tag names are matched regardless of case.
    ds->SetTag("mainindex");
    // Both scope bounds are inclusive: U2 through U4 gives records 2, 3 and 4.
    ds->SetScope("2024    U2", "2024    U4");
    std::vector<int> recs;
    for (ds->GoTop(); !ds->Eof(); ds->Next()) recs.push_back(ds->RecNo());
    EXPECT_EQ(recs, (std::vector<int>{2, 3, 4}));
    // Empty bounds clear the scope.
    ds->SetScope("", "");
    EXPECT_TRUE(ds->Seek("2024    U5"));
    EXPECT_EQ(ds->RecNo(), 5);
    EXPECT_FALSE(ds->Seek("2025"));
    EXPECT_TRUE(ds->Eof());
    // An empty tag name returns to record-number order.
    ds->SetTag("");
    recs.clear();
    for (ds->GoTop(); !ds->Eof(); ds->Next()) recs.push_back(ds->RecNo());
    EXPECT_EQ(recs, (std::vector<int>{1, 2, 3, 4, 5, 6}));
}

TEST_F(RpDatasetTest, SameTableLayoutComparesFieldsAndTags)
{
    auto ds = Make(1);
    struct Case {
        const char* what;
        std::function<void(TRpDataset&)> change;
        bool same;
    };
    const Case cases[] = {
        {"unchanged", [](TRpDataset&) {}, true},
        {"B for N", [](TRpDataset& d) { d.FieldDefs[3].type = 'B'; }, true},
        {"N of another width", [](TRpDataset& d) { d.FieldDefs[3].width = 20; }, true},
        {"C of another width", [](TRpDataset& d) { d.FieldDefs[1].width = 20; }, false},
        {"nullable differs", [](TRpDataset& d) { d.FieldDefs[0].nullable = false; }, false},
        {"extra field",
         [](TRpDataset& d) {
             d.FieldDefs.push_back({"X", 'C', 1, 0, true});
         },
         false},
        {"tag expression in other case", [](TRpDataset& d) { d.TagDefs[0].expression = "bbq+userid+btype"; },
         true},
        {"tag filter differs", [](TRpDataset& d) { d.TagDefs[0].filter = ".NOT. DELETED()"; }, false},
        {"unique mode differs", [](TRpDataset& d) { d.TagDefs[0].unique = xbase::code::kUnique; }, false},
        {"descending differs", [](TRpDataset& d) { d.TagDefs[0].descending = true; }, false},
        {"tag missing", [](TRpDataset& d) { d.TagDefs[0].name = "Other"; }, false},
    };
    for (const Case& c : cases) {
        // Each case starts from a copy of the live dataset's definitions and changes one thing.
        // Numeric type and width changes still count as the same layout, and so does a tag
        // expression in another case. A C width, the nullable flag, an extra field, or the tag's
        // filter, unique mode, direction or name does not.
        TRpDataset wanted(m_engine);
        wanted.FieldDefs = ds->FieldDefs;
        wanted.TagDefs = ds->TagDefs;
        c.change(wanted);
        EXPECT_EQ(SameTableLayout(*ds->Table(), wanted), c.same) << c.what;
    }
}

TEST(RpDatasetDataModule, OpensThroughTheDataModulesEngine)
{
    App app;
    test::TempDir dir;
    // A dataset built without an engine takes the data module's engine, which needs the App above
    // to exist.
    TRpDataset ds;
    ds.FileNameOverride = (dir / "m.dbf").string();
    ds.FieldDefs = {{"NAME", 'C', 10, 0, true}};
    ds.TagDefs = {{"NAME", "NAME", ".NOT.DELETED()", 0, false}};
    ds.CreateTable();
    ds.AppendStart();
    ds.SetFieldText("NAME", "b");
    ds.PostAppend();
    EXPECT_EQ(&dm().CBEngine1(), &ds.Table()->GetEngine());
    ASSERT_NE(ds.Index(), nullptr);
    EXPECT_EQ(ds.Index()->TagCount(), 1);
    ITable& table = ds;
    // The dataset lives on the stack here, so releasing it through the interface must leave it
    // alone.
    EXPECT_EQ(table._Release(), -1);  // an interface reference never frees the dataset
}

}  // namespace
}  // namespace qs::api
