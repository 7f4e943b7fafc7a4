// Report data records: the key, the standard layout and its tags, seeks and walks by key, appends, copies
// and deletions through the real table engine.
#include <gtest/gtest.h>

#include "lib/IntList.h"
#include "lib/RtlText.h"
#include "platform/base/App.h"
#include "platform/encoding/Gbk.h"
#include "platform/xbase/Field.h"
#include "platform/xbase/Index.h"
#include "platform/xbase/Table.h"
#include "share/api/storage/DbfAccess.h"
#include "share/api/storage/RpRecord.h"
#include "tests/support/MessageOf.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/TempDir.h"

namespace qs::api {
namespace {

using test::MessageOf;

class RpRecordTest : public ::testing::Test {
protected:
    // The index layer is installed in the constructor, so it is in place before any test body
    // creates a table; each test gets its own engine and temporary directory.
    RpRecordTest() { xbase::TableIndex::Install(m_engine); }

    // A table with the standard layout of `layout` plus one number cell A1, its tags selected on MainIndex.
    std::unique_ptr<xbase::Table> Make(const std::string& name, const TRecordLayout& layout,
                                       std::vector<xbase::TagInfo> tags)
    {
        std::vector<xbase::FieldInfo> fields;
        // Standard fields come first and the one data cell follows, so A1 is always the last field
        // of tables made here.
        AddStandardFields(fields, layout);
        // The trailing 0 keeps A1 stored as the declared 'N';
        // RecordLayout.StandardFieldsInOrderAndNumberStorage shows that 2 in this place turns it
        // into 'B'.
        AddDataCellField(fields, "A1", 'N', 12, 2, 0);
        auto t = xbase::Table::Create(m_engine, (m_dir / name).string(), fields, tags);
        // MainIndex is selected so that the key seeks and walks in the tests go through the main
        // key tag unless a test selects another.
        SelectTag(*t, kMainIndexTag);
        return t;
    }
    static void SelectTag(xbase::Table& t, const char* name)
    {
        xbase::TableIndex* x = xbase::TableIndex::Of(t);
        x->Select(x->FindTag(name));
    }
    // Appends a key record with kind "0" and no name or upper code, moves onto it and writes A1,
    // then flushes so the value is stored before the caller seeks; it returns the new record
    // number.
    static int Add(xbase::Table& t, const std::string& bbq, const std::string& unit, double a1)
    {
        int rec = AppendKeyRecord(&t, bbq, unit, "0", "", "");
        DbfGoRecord(t, rec);
        DbfSetFloat(t, "A1", a1);
        // The flush result is checked here, so a failed write fails the calling test at the point
        // of the append.
        EXPECT_EQ(t.Flush(), 0);
        return rec;
    }

    xbase::Engine m_engine;
    test::TempDir m_dir;
};

TEST(RecordKey, IsTwentySevenCharactersOfPaddedParts)
{
    // The parts are padded to 8, 18 and 1 characters: "200401--" is already 8, "1234" gets 14
    // blanks to reach 18, and "0" fills the last place, 27 in all.
    EXPECT_EQ(MakeRecordKey("200401--", "1234", "0"), "200401--1234              0");
    // A short period and an empty kind are padded as well, so the key length is 27 whatever the
    // parts.
    EXPECT_EQ(MakeRecordKey("2004", "1234", "").size(), 27u);
    // Widths count GBK bytes: a Chinese character takes two of USERID's 18.
    const std::string k = MakeRecordKey("200401--", "单位", "9");
    EXPECT_EQ(enc::GbkWidth(k), 27u);
    // "单位" counts 4 of the 18 USERID bytes, so 14 blanks follow it, the same as for "1234".
    EXPECT_EQ(k, "200401--单位              9");
}

TEST(RecordKey, LongUnitCodesAreRefusedNotCut)
{
    // 18 characters is the largest code that fits; the 19-character code and ten Chinese
    // characters (20 GBK bytes) are both over.
    EXPECT_TRUE(UseridFits("123456789012345678"));
    EXPECT_FALSE(UseridFits("1234567890123456789"));
    EXPECT_FALSE(UseridFits("单位单位单位单位单位"));  // 20 GBK bytes
    // CheckUseridFits throws rather than truncating, and the message ends with the whole refused
    // code.
    EXPECT_EQ(MessageOf([] { CheckUseridFits("1234567890123456789"); }),
              "单位代码超过18个字符，不能写入报表数据:1234567890123456789");
}

TEST(RecordLayout, StandardFieldsInOrderAndNumberStorage)
{
    struct Case {
        TRecordLayout layout;
        std::vector<std::string> names;
    };
    // The four flags of the layout each add fields after SHTAG; the first brings UPID, and the
    // last three together bring ISHJ, ADDTION, ADDTIONTAG, CODETAG and COLORINDEX, in that order.
    const Case cases[] = {
        {{}, {"BBQ", "USERID", "BTYPE", "OPTION", "SHTAG"}},
        {{true, false, false, false}, {"BBQ", "USERID", "BTYPE", "OPTION", "SHTAG", "UPID"}},
        {{false, true, true, true},
         {"BBQ", "USERID", "BTYPE", "OPTION", "SHTAG", "ISHJ", "ADDTION", "ADDTIONTAG", "CODETAG",
          "COLORINDEX"}},
    };
    for (const Case& c : cases) {
        std::vector<xbase::FieldInfo> fields;
        AddStandardFields(fields, c.layout);
        ASSERT_EQ(fields.size(), c.names.size());
        for (std::size_t i = 0; i < fields.size(); ++i) {
            EXPECT_EQ(fields[i].name, c.names[i]);
            // Every standard field is created nullable, whatever the layout.
            EXPECT_TRUE(fields[i].nullable);
        }
    }
    std::vector<xbase::FieldInfo> fields;
    AddDataCellField(fields, "A1", 'N', 12, 2, 2);
    AddDataCellField(fields, "A2", 'N', 12, 2, 0);
    // The last argument 2 stores the 'N' cell as type 'B', while 0 leaves it as 'N'.
    EXPECT_EQ(fields[0].type, 'B');
    EXPECT_EQ(fields[1].type, 'N');
}

TEST(RecordLayout, DataCellLimit)
{
    // The limit is inclusive: 2000 cells pass and 2001 throw, and the message gives both the count
    // and the maximum.
    EXPECT_NO_THROW(CheckDataCellCount(2000));
    EXPECT_EQ(MessageOf([] { CheckDataCellCount(2001); }),
              "数据表元过多无法创建数据库!，目前表元数:2001超过允许的最大表元数:2000");
}

TEST_F(RpRecordTest, OrdinaryTagsKeepDuplicatesOutOfTheIndex)
{
    auto t = Make("xxb.dbf", {true, false, false, false}, OrdinaryReportTags(true));
    xbase::TableIndex* x = xbase::TableIndex::Of(*t);
    ASSERT_NE(x->FindTag("MainIndex"), nullptr);
    // MainIndex keys on BBQ+USERID+BTYPE, leaves deleted records out through its filter, and uses
    // kUniqueContinue, so a repeated key is stored without entering the tag.
    EXPECT_EQ(x->FindTag("MainIndex")->Expression(), "BBQ+USERID+BTYPE");
    EXPECT_EQ(x->FindTag("MainIndex")->Filter(), ".NOT. DELETED()");
    EXPECT_EQ(x->FindTag("MainIndex")->Unique(), xbase::code::kUniqueContinue);
    EXPECT_EQ(x->FindTag("TreeIndex")->Expression(), "BBQ+UPID+USERID");

    // Both appends share the key 2024----/U1/0; only the first carries a name and the upper code
    // TOP.
    const int first = AppendKeyRecord(t.get(), "2024----", "U1", "0", "单位一", "TOP");
    const int second = AppendKeyRecord(t.get(), "2024----", "U1", "0", "", "");
    EXPECT_EQ(t->RecCount(), 2);  // the second is stored ...
    lib::TIntList recs;
    CollectKeyRecNos(*t, MakeRecordKey("2024----", "U1", "0"), recs);
    ASSERT_EQ(recs.Count(), 1);  // ... but only the first is indexed
    EXPECT_EQ(recs.Get(0), first);
    EXPECT_NE(second, first);

    // On TreeIndex a seek with only BBQ and UPID finds the record, so a key prefix is enough
    // there.
    SelectTag(*t, kTreeIndexTag);
    EXPECT_TRUE(SeekKey(*t, PadBbq("2024----") + PadUpid("TOP")));
    EXPECT_EQ(RecGetUpid(*t), "TOP");
}

TEST_F(RpRecordTest, AppendKeyRecordWritesOnlyTheFieldsTheTableHas)
{
    // A null table gives -1 instead of an exception.
    EXPECT_EQ(AppendKeyRecord(nullptr, "2024", "U1", "0", "x", "y"), -1);

    auto plain = Make("plain.dbf", {}, OrdinaryReportTags(false));
    // The plain layout has no name or UPID field, so "名称" and "UP" are dropped; kind "9" is what
    // makes the record a summary unit.
    const int r = AppendKeyRecord(plain.get(), "2024----", "U1", "9", "名称", "UP");
    ASSERT_EQ(DbfGoRecord(*plain, r), r);
    EXPECT_EQ(RecGetBbq(*plain), "2024----");
    EXPECT_EQ(RecGetUserid(*plain), "U1");
    EXPECT_TRUE(RecIsSummaryUnit(*plain));

    std::vector<xbase::FieldInfo> fields;
    AddStandardFields(fields, {true, true, false, false});
    // USERNAME is added by hand because the standard layouts do not include it.
    fields.push_back({"USERNAME", 'C', 40, 0, true});
    auto rows = xbase::Table::Create(m_engine, (m_dir / "rows.dbf").string(), fields,
                                     {MakeTag(kMainIndexTag, kRowKeyExpr)});
    const int r2 = AppendKeyRecord(rows.get(), "2024----", "U2", "0", "单位二", "");
    DbfGoRecord(*rows, r2);
    // AppendKeyRecord writes "0" into ISHJ when the table has that field.
    EXPECT_EQ(RecGetIshj(*rows), "0");
    EXPECT_FALSE(RecIsHj(*rows));
    EXPECT_EQ(RecGetUsername(*rows), "单位二");
    // An empty upper code reads back as the empty string.
    EXPECT_EQ(RecGetUpid(*rows), "");  // no upid given
}

TEST_F(RpRecordTest, AppendKeyRecordFillsTheRecordBeforeItIsIndexed)
{
    std::vector<xbase::FieldInfo> fields;
    AddStandardFields(fields, {true, true, false, false});
    AddDataCellField(fields, "A1", 'N', 12, 2, 0);
    AddDataCellField(fields, "B1", 'C', 10, 0, 0);
    auto t =
        xbase::Table::Create(m_engine, (m_dir / "filled.dbf").string(), fields,
                             {MakeTag(kMainIndexTag, kRowKeyExpr), MakeTag("ByB1", "BBQ+USERID+BTYPE+B1")});
    SelectTag(*t, "ByB1");
    // The callback gets the table already on the new record and writes B1 and A1 before the record
    // is indexed.
    const int rec = AppendKeyRecord(t.get(), "2024----", "U1", "0", "", "", [](xbase::Table& record) {
        DbfSetFieldText(record, "B1", "K9");
        DbfSetFloat(record, "A1", 5);
    });
    // The index holds the filled key straight away, with nothing written afterwards.
    lib::TIntList recs;
    // The key plus "K9" is found at once, so the entry was made with B1 already filled, with no
    // later write.
    CollectKeyRecNos(*t, MakeRecordKey("2024----", "U1", "0") + "K9", recs);
    ASSERT_EQ(recs.Count(), 1);
    EXPECT_EQ(recs.Get(0), rec);
    EXPECT_EQ(t->RecNo(), rec);
    EXPECT_EQ(RecGetUserid(*t), "U1");
    EXPECT_EQ(RecGetIshj(*t), "0");
    EXPECT_EQ(DbfGetFloat(*t, "A1"), 5);

    // A fill that fails appends nothing and leaves the table on the record it was on.
    EXPECT_THROW(AppendKeyRecord(t.get(), "2024----", "U2", "0", "", "",
                                 [](xbase::Table& record) {
                                     DbfSetFieldText(record, "B1", "half");
                                     throw Exception("refused");
                                 }),
                 Exception);
    // After the failed fill, a flush still succeeds, the count stays 1, the table stays on the
    // first record and no U2 entry exists.
    EXPECT_EQ(t->Flush(), 0);
    EXPECT_EQ(t->RecCount(), 1);
    EXPECT_EQ(t->RecNo(), rec);
    recs.Clear();
    CollectKeyRecNos(*t, MakeRecordKey("2024----", "U2", "0"), recs);
    EXPECT_EQ(recs.Count(), 0);
}

TEST_F(RpRecordTest, TooLongUnitCodeWritesNothing)
{
    auto t = Make("d.dbf", {}, OrdinaryReportTags(false));
    // A code of exactly 18 characters is appended normally.
    Add(*t, "2024----", "123456789012345678", 1);
    EXPECT_THROW(AppendKeyRecord(t.get(), "2024----", "1234567890123456789", "0", "", ""), Exception);
    // RecSetUserid refuses the 19-character code on the current record and leaves its code as it
    // was, which the seek below confirms.
    EXPECT_THROW(RecSetUserid(*t, "1234567890123456789"), Exception);
    EXPECT_EQ(t->Flush(), 0);
    EXPECT_EQ(t->RecCount(), 1);
    EXPECT_FALSE(SeekRecordKey(*t, "2024----", "1234567890123456789", "0"));
    EXPECT_TRUE(SeekRecordKey(*t, "2024----", "123456789012345678", "0"));
}

TEST_F(RpRecordTest, WalksCopiesAndDeletionsByKey)
{
    auto rows = Make("rows.dbf", {false, true, false, false}, {MakeTag(kMainIndexTag, kRowKeyExpr)});
    // Three U1 records with A1 = 1, 2 and 3, then one U2 record with A1 = 10 as record 4.
    for (int i = 1; i <= 3; ++i) Add(*rows, "2024----", "U1", i);
    Add(*rows, "2024----", "U2", 10);
    const std::string key = MakeRecordKey("2024----", "U1", "0");

    // A destination of another layout: its field A9 is missing from the source and stays empty.
    std::vector<xbase::FieldInfo> fields{{"BBQ", 'C', 8, 0, true},
                                         {"USERID", 'C', 18, 0, true},
                                         {"BTYPE", 'C', 1, 0, true},
                                         {"A1", 'N', 12, 2, true},
                                         {"A9", 'C', 5, 0, true}};
    auto dest = xbase::Table::Create(m_engine, (m_dir / "dest.dbf").string(), fields);
    // Only the three U1 records are copied, so the sum of A1 is 1 + 2 + 3 = 6 and U2's 10 is left
    // out.
    CopyKeyRecords(key, *dest, *rows);
    ASSERT_EQ(dest->RecCount(), 3);
    double sum = 0;
    for (dest->Top(); !dest->Eof(); dest->Skip(1)) {
        sum += DbfGetFloat(*dest, "A1");
        EXPECT_EQ(RecGetUserid(*dest), "U1");
        EXPECT_EQ(DbfGetFieldText(*dest, "A9"), "");
    }
    EXPECT_EQ(sum, 6);

    // Record 4 is the U2 record, so the check below shows that KeyExists returns the table to it
    // after seeking the U1 key.
    ASSERT_EQ(DbfGoRecord(*rows, 4), 4);
    EXPECT_TRUE(KeyExists(*rows, key));
    EXPECT_EQ(rows->RecNo(), 4);  // back where it was

    int seen = 0;
    // The callback is called once for each of the three U1 records being deleted.
    DeleteRecordsOfKey(*rows, "2024----", "U1", "0", [&seen](xbase::Table&) { ++seen; });
    EXPECT_EQ(seen, 3);
    EXPECT_FALSE(KeyExists(*rows, key));
    EXPECT_TRUE(KeyExists(*rows, MakeRecordKey("2024----", "U2", "0")));
    EXPECT_FALSE(IsTableEmpty(*rows));  // deleted records are still records to the raw engine

    DeleteByKey(*rows, MakeRecordKey("2024----", "U2", "0"), true);
    EXPECT_FALSE(KeyExists(*rows, MakeRecordKey("2024----", "U2", "0")));
    // dest was created without tags, so DeleteAllRecords walks it in record order, and every
    // record ends up marked.
    DeleteAllRecords(*dest);
    int live = 0;
    for (dest->Top(); !dest->Eof(); dest->Skip(1)) live += dest->Deleted() ? 0 : 1;
    EXPECT_EQ(live, 0);
}

TEST_F(RpRecordTest, CopyWithinTableKeepsValuesAndNulls)
{
    auto rows = Make("copies.dbf", {false, true, false, false}, {MakeTag(kMainIndexTag, kRowKeyExpr)});
    // The second pass writes an empty string, which leaves A1 null and tests that the copy keeps
    // the null.
    for (const char* value : {"2.5", ""}) {
        DbfGoRecord(*rows, AppendKeyRecord(rows.get(), "2024----", "U1", "0", "", ""));
        DbfSetFieldText(*rows, "A1", value);
        ASSERT_EQ(rows->Flush(), 0);
        // The source record is flushed before the copy, so the copy takes the stored values.
        AppendCopyWithinTable(*rows);
        ASSERT_EQ(rows->Flush(), 0);
        EXPECT_EQ(DbfGetFieldText(*rows, "A1"), value);
        // *value == 0 holds only for the empty string, so A1 must be null exactly in the second
        // pass.
        EXPECT_EQ(rows->FieldByName("A1")->IsNull(), *value == 0) << value;
        EXPECT_EQ(RecGetUserid(*rows), "U1");
    }
}

TEST_F(RpRecordTest, FilledRecordEntersTheIndexWithItsFinalKeyAndAFailedFillAppendsNothing)
{
    auto rows = Make("filled.dbf", {false, true, false, false}, {MakeTag(kMainIndexTag, kRowKeyExpr)});
    // AppendFilledRecord writes no key itself: the callback sets the key fields, ISHJ and A1, and
    // the record enters the index with those values.
    const int rec = AppendFilledRecord(*rows, [](xbase::Table& t) {
        SetKeyFields(t, "2024----", "U1", "9", "", "");
        RecSetIshj(t, "1");
        DbfSetFloat(t, "A1", 4.5);
    });
    EXPECT_EQ(rows->RecNo(), rec);
    // The row key takes ISHJ after the 27-character record key, so the record is found under the
    // final "1" and not under "0".
    EXPECT_TRUE(SeekKey(*rows, MakeRecordKey("2024----", "U1", "9") + "1"));
    EXPECT_EQ(rows->RecNo(), rec);
    EXPECT_FALSE(KeyExists(*rows, MakeRecordKey("2024----", "U1", "9") + "0"));

    EXPECT_THROW(AppendFilledRecord(*rows,
                                    [](xbase::Table& t) {
                                        SetKeyFields(t, "2024----", "U2", "0", "", "");
                                        throw Exception("refused");
                                    }),
                 Exception);
    EXPECT_EQ(rows->RecCount(), 1);
    EXPECT_FALSE(KeyExists(*rows, MakeRecordKey("2024----", "U2", "0")));
    // The next record number is 2, so the failed fill took no record number.
    EXPECT_EQ(Add(*rows, "2024----", "U3", 1), 2);  // the table appends as before
}

TEST_F(RpRecordTest, RecordImagePutOnAnotherRecordKeepsValuesAndNulls)
{
    auto rows = Make("images.dbf", {false, true, false, false}, {MakeTag(kMainIndexTag, kRowKeyExpr)});
    // Two sources and two targets: the number 2.5 goes onto a record whose A1 is null, and a null
    // goes onto a record that holds 7.
    const int number = Add(*rows, "2024----", "U1", 2.5);
    const int null = AppendKeyRecord(rows.get(), "2024----", "U2", "0", "", "");
    const int numberTarget = AppendKeyRecord(rows.get(), "2024----", "U3", "0", "", "");
    // The target holds 7, so the null image must overwrite a real value and not leave it.
    const int nullTarget = Add(*rows, "2024----", "U4", 7);
    struct Case {
        int from, to;
        const char* userid;
        const char* value;
        bool isNull;
    } cases[] = {{number, numberTarget, "U1", "2.5", false}, {null, nullTarget, "U2", "", true}};
    for (const Case& c : cases) {
        ASSERT_EQ(DbfGoRecord(*rows, c.from), c.from);
        const TRecordImage image = TakeRecordImage(*rows);
        ASSERT_EQ(DbfGoRecord(*rows, c.to), c.to);
        PutRecordImage(*rows, image);
        ASSERT_EQ(rows->Flush(), 0);
        ASSERT_EQ(DbfGoRecord(*rows, c.to), c.to);
        // The text is trimmed before comparing because the number's text may carry blanks around
        // it.
        EXPECT_EQ(lib::Trim(DbfGetFieldText(*rows, "A1")), c.value) << c.userid;
        EXPECT_EQ(rows->FieldByName("A1")->IsNull(), c.isNull) << c.userid;
        EXPECT_EQ(RecGetUserid(*rows), c.userid);
    }
}

TEST_F(RpRecordTest, DeleteAllRecordsInTheFilteredMainTag)
{
    // Each mark takes the record out of the selected tag (filter ".NOT. DELETED()"); the walk must still
    // reach every record behind it.
    auto t = Make("d.dbf", {}, OrdinaryReportTags(false));
    // The units are appended out of code order, so the tag order differs from the record order.
    for (const char* unit : {"U3", "U1", "U4", "U2", "U5"}) Add(*t, "2024----", unit, 1);
    DeleteAllRecords(*t);
    int live = 0;
    // Checking by record number reaches every record, including those the filtered tag no longer
    // holds.
    for (std::int64_t n = 1; n <= t->RecCount(); ++n) {
        ASSERT_EQ(DbfGoRecord(*t, n), n);
        live += t->Deleted() ? 0 : 1;
    }
    EXPECT_EQ(live, 0);
    EXPECT_TRUE(IsTableEmpty(*t));
}

TEST_F(RpRecordTest, GoRecordOutsideTheTableGoesToEndOfFile)
{
    auto t = Make("d.dbf", {}, OrdinaryReportTags(false));
    EXPECT_TRUE(IsTableEmpty(*t));
    Add(*t, "2024----", "U1", 1);
    Add(*t, "2024----", "U2", 2);
    // The numbers 0, one past the last record and -1 each return -1 and leave the table at end of
    // file; each starts from record 1 so the end of file comes from this call.
    for (std::int64_t n : {0, 3, -1}) {
        DbfGoRecord(*t, 1);
        EXPECT_EQ(DbfGoRecord(*t, n), -1) << n;
        EXPECT_TRUE(t->Eof()) << n;
    }
    // A valid record number afterwards clears the end-of-file state.
    EXPECT_EQ(DbfGoRecord(*t, 2), 2);
    EXPECT_FALSE(IsTableEmpty(*t));
    EXPECT_EQ(t->RecNo(), 2);
}

TEST_F(RpRecordTest, StandardFieldReaders)
{
    // This layout has ISHJ and COLORINDEX, which the setters below write.
    auto t = Make("d.dbf", {false, true, false, true}, {MakeTag(kMainIndexTag, kRowKeyExpr)});
    Add(*t, "2024----", "U1", 1);
    RecSetBtype(*t, "x");
    RecSetOption(*t, "A1");
    RecSetIshj(*t, "1");
    RecSetColorIndex(*t, 12);
    EXPECT_EQ(t->Flush(), 0);
    // A kind that is not a digit reads as -1 and is not taken as a summary unit.
    EXPECT_EQ(RecGetBtypeInt(*t), -1);
    EXPECT_FALSE(RecIsSummaryUnit(*t));
    EXPECT_TRUE(RecIsSubtotal(*t));
    // OPTION "A1" does not count as marked; only after it is set to "1" does RecIsOptionMarked
    // return true.
    EXPECT_FALSE(RecIsOptionMarked(*t));
    EXPECT_TRUE(RecIsHj(*t));
    // RecGetField returns a number field as its text, "12".
    EXPECT_EQ(RecGetField(*t, "COLORINDEX"), "12");
    RecSetOption(*t, "1");
    EXPECT_TRUE(RecIsOptionMarked(*t));
}

TEST_F(RpRecordTest, EngineErrorShownOnceAsItsNumber)
{
    App app;
    // The scripted interface records each message box, so the test can count what was shown and
    // how.
    test::ScriptedUi& ui = test::InstallScriptedUi();
    // With no error code set, nothing is shown.
    ShowCodeBaseError(m_engine);  // no error: nothing shown
    EXPECT_TRUE(ui.History().empty());
    for (int code : {xbase::code::kErrLock, xbase::code::kErrOpen}) {
        m_engine.SetErrorCode(code);
        ShowCodeBaseError(m_engine);
        // The second call shows nothing because the first reset the engine's code to 0.
        ShowCodeBaseError(m_engine);  // the first call cleared the code
    }
    // Each error is shown once, as its code number and nothing more.
    EXPECT_EQ(ui.Messages(), (std::vector<std::string>{"-50", "-60"}));
    ASSERT_EQ(ui.History().size(), 2u);
    EXPECT_EQ(ui.History()[0].icon, ui::Icon::Error);
    EXPECT_EQ(ui.History()[0].buttons, ui::Buttons::Ok);
    EXPECT_EQ(m_engine.ErrorCode(), 0);
}

}  // namespace
}  // namespace qs::api
