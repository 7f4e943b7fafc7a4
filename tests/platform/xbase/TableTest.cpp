// The table engine on its own: records in place, positions, appends, deletes, memos, NULLs, damaged files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>

#include "platform/xbase/Field.h"
#include "platform/xbase/Table.h"
#include "tests/support/TempDir.h"

namespace qs::xbase {
namespace {

using test::ReadFileBytes;

// The field order is relied on: DamagedFilesAreRefusedAndNotWritten narrows descriptors by
// zero-based position (3 DAY, 7 DBL, 8 CNT, 9 STAMP, 11 MONEY). RATE is the only field that is not
// nullable, which BlankMakesNullableFieldsNullAndAssignClearsIt checks.
std::vector<FieldInfo> AllTypes()
{
    return {
        {"NAME", 'C', 10, 0, true}, {"AMOUNT", 'N', 8, 2, true}, {"RATE", 'F', 10, 3, false},
        {"DAY", 'D', 8, 0, true},   {"OK", 'L', 1, 0, true},     {"NOTE", 'M', 4, 0, true},
        {"PIC", 'G', 4, 0, true},   {"DBL", 'B', 8, 2, true},    {"CNT", 'I', 4, 0, true},
        {"STAMP", 'T', 8, 0, true}, {"BLOB", 'X', 4, 0, true},   {"MONEY", 'Y', 8, 4, true},
        {"RAW", 'Z', 6, 0, true},
    };
}

// Each test gets its own engine and temporary directory, so error codes and files never carry over
// from one test to the next.
class TableTest : public ::testing::Test {
protected:
    std::string PathOf(const std::string& name) { return (m_dir / name).string(); }
    std::unique_ptr<Table> MakeAllTypes(const std::string& name = "all.dbf")
    {
        return Table::Create(m_engine, PathOf(name), AllTypes());
    }
    // Record i gets NAME "r<i>" and CNT i, so later reads can tell which record they are on. An
    // ASSERT here returns only from this helper: it ends the loop, but the test goes on.
    void AppendRows(Table& t, int n)
    {
        for (int i = 1; i <= n; ++i) {
            ASSERT_EQ(t.AppendStart(), 0);
            t.Blank();
            t.FieldByName("NAME")->Assign("r" + std::to_string(i));
            t.FieldByName("CNT")->AssignLong(i);
            ASSERT_EQ(t.Append(), 0);
        }
    }

    Engine m_engine;
    test::TempDir m_dir;
};

TEST_F(TableTest, EveryTypeSurvivesWriteAndReopen)
{
    {
        auto t = MakeAllTypes();
        ASSERT_EQ(t->AppendStart(), 0);
        t->Blank();
        t->FieldByName("name")->Assign("中文abcdef");  // 4 + 6 GBK bytes: fills the width exactly
        t->FieldByName("AMOUNT")->AssignDouble(-12.345);
        t->FieldByName("RATE")->AssignDouble(3.5);
        t->FieldByName("DAY")->AssignDateTime("20240229");
        t->FieldByName("OK")->Assign("T");
        t->FieldByName("NOTE")->MemoAssign("备注 text");
        // A memo value is a byte string with an explicit length, so NUL and 0xFF bytes must come
        // back as they were.
        t->FieldByName("PIC")->MemoAssign(std::string("\x00\x01\xff", 3));
        t->FieldByName("DBL")->AssignDouble(1.0 / 3);
        t->FieldByName("CNT")->AssignLong(-7);
        // A date-time is written as the eight date digits followed by hh:mm:ss, 16 characters in
        // all.
        t->FieldByName("STAMP")->AssignDateTime("2023123123:59:58");
        t->FieldByName("BLOB")->MemoAssign(std::string("a\0b", 3));
        t->FieldByName("MONEY")->AssignDouble(12.3456);
        t->FieldByName("RAW")->Assign(std::string("\x01\x02", 2));
        ASSERT_EQ(t->Append(), 0);
        EXPECT_EQ(t->RecNo(), 1);
        t->Close();
    }
    auto t = Table::Open(m_engine, PathOf("all.dbf"));
    ASSERT_EQ(t->RecCount(), 1);
    ASSERT_FALSE(t->Eof());
    EXPECT_EQ(t->FieldByName("NAME")->Str(), "中文abcdef");
    EXPECT_EQ(t->FieldByName("AMOUNT")->Str(), "  -12.35");  // printf rounding of the binary value
    EXPECT_DOUBLE_EQ(t->FieldByName("AMOUNT")->Double(), -12.35);
    // An F 10,3 field is right-aligned with three decimals: 3.5 becomes "     3.500".
    EXPECT_EQ(t->FieldByName("RATE")->Str(), "     3.500");
    EXPECT_EQ(t->FieldByName("DAY")->Str(), "20240229");
    // A plain date read as a date-time gets midnight.
    EXPECT_EQ(t->FieldByName("DAY")->DateTime(), "2024022900:00:00");
    EXPECT_TRUE(t->FieldByName("OK")->True());
    EXPECT_EQ(t->FieldByName("NOTE")->MemoStr(), "备注 text");
    EXPECT_EQ(t->FieldByName("NOTE")->MemoLen(), 9);  // GBK bytes
    EXPECT_EQ(t->FieldByName("PIC")->MemoStr(), std::string("\x00\x01\xff", 3));
    EXPECT_DOUBLE_EQ(t->FieldByName("DBL")->Double(), 1.0 / 3);
    EXPECT_EQ(t->FieldByName("CNT")->Long(), -7);
    EXPECT_EQ(t->FieldByName("STAMP")->DateTime(), "2023123123:59:58");
    EXPECT_EQ(t->FieldByName("BLOB")->Type(), 'X');
    EXPECT_EQ(t->FieldByName("BLOB")->MemoStr(), std::string("a\0b", 3));
    EXPECT_DOUBLE_EQ(t->FieldByName("MONEY")->Double(), 12.3456);
    EXPECT_EQ(t->FieldByName("MONEY")->Str(), "12.3456");
    EXPECT_EQ(t->FieldByName("RAW")->Type(), 'Z');
    EXPECT_EQ(t->FieldByName("RAW")->Str(), std::string("\x01\x02    ", 6));
    // FieldJ counts from 1. After every field was assigned, no field reads as null.
    for (int j = 1; j <= t->NumFields(); ++j) EXPECT_FALSE(t->FieldJ(j).IsNull()) << t->FieldJ(j).Name();
}

TEST_F(TableTest, BlankMakesNullableFieldsNullAndAssignClearsIt)
{
    auto t = MakeAllTypes();
    EXPECT_EQ(t->AppendStart(), 0);
    t->Blank();
    // CNT is assigned after Blank, so it is the one nullable field that is not null when the
    // record is appended.
    t->FieldByName("CNT")->AssignLong(0);
    ASSERT_EQ(t->Append(), 0);
    EXPECT_TRUE(t->FieldByName("NAME")->IsNull());
    EXPECT_FALSE(t->FieldByName("RATE")->IsNull());  // not nullable
    EXPECT_FALSE(t->FieldByName("CNT")->IsNull());
    t->FieldByName("CNT")->AssignNull();
    t->FieldByName("NAME")->Assign("x");
    // Flush writes the record and Go(1) reads it back from disk, so the null flag and NAME are
    // checked as stored.
    ASSERT_EQ(t->Flush(), 0);
    t->Go(1);
    EXPECT_TRUE(t->FieldByName("CNT")->IsNull());
    // A null integer still reads as 0.
    EXPECT_EQ(t->FieldByName("CNT")->Long(), 0);
    EXPECT_FALSE(t->FieldByName("NAME")->IsNull());
}

TEST_F(TableTest, RecordIsWrittenInPlaceAndCountKeptInHeader)
{
    auto t = MakeAllTypes();
    AppendRows(*t, 3);
    std::string before = ReadFileBytes(PathOf("all.dbf"));
    t->Go(2);
    t->FieldByName("NAME")->Assign("changed");
    EXPECT_TRUE(t->Changed());
    // Go writes the pending change before moving, and the file's size stays the same.
    ASSERT_EQ(t->Go(3), 0);  // the move writes the record
    std::string after = ReadFileBytes(PathOf("all.dbf"));
    ASSERT_EQ(before.size(), after.size());
    // Records start right after the header, so record 2 begins at HeaderLength + RecordLength. Its
    // NAME takes the 10 bytes that follow the deletion flag byte.
    std::size_t rec2 = std::size_t(t->HeaderLength() + t->RecordLength());
    // Starting at byte 4 also skips byte 0 along with the date bytes.
    for (std::size_t i = 4; i < after.size(); ++i) {
        // Only record 2's NAME bytes (and the header date bytes 1-3, skipped above) may differ.
        bool inName = i >= rec2 + 1 && i < rec2 + 11;
        if (!inName) {
            ASSERT_EQ(before[i], after[i]) << "byte " << i;
        }
    }
    EXPECT_EQ(after.substr(rec2 + 1, 10), "changed   ");
    // Three records fit in the low byte of the count.
    EXPECT_EQ(static_cast<unsigned char>(after[4]), 3);  // record count
    EXPECT_EQ(after.back(), '\x1a');
}

TEST_F(TableTest, RefreshRecordDropsEditsAndSetChangedFalseKeepsTheDisk)
{
    auto t = MakeAllTypes();
    AppendRows(*t, 1);
    t->FieldByName("NAME")->Assign("edit");
    // RefreshRecord drops the unsaved edit by reading the record again.
    t->RefreshRecord();
    EXPECT_EQ(t->FieldByName("NAME")->Str(), "r1        ");
    t->FieldByName("NAME")->Assign("edit");
    // SetChanged(false) leaves "edit" in the buffer, but Top then moves without writing it, so the
    // disk still holds r1.
    t->SetChanged(false);
    t->Top();
    EXPECT_EQ(t->FieldByName("NAME")->Str(), "r1        ");
}

TEST_F(TableTest, NavigationInRecordOrder)
{
    auto t = MakeAllTypes();
    // On an empty table Top fails with kEof and leaves the cursor at both Eof and Bof.
    EXPECT_EQ(t->Top(), code::kEof);
    EXPECT_TRUE(t->Eof());
    EXPECT_TRUE(t->Bof());
    AppendRows(*t, 5);
    EXPECT_EQ(t->Top(), 0);
    EXPECT_EQ(t->RecNo(), 1);
    EXPECT_EQ(t->Skip(2), 0);
    EXPECT_EQ(t->RecNo(), 3);
    EXPECT_EQ(t->FieldByName("CNT")->Long(), 3);
    // Skipping 5 from record 3 runs past the last record: RecNo becomes one past the end (6) and
    // the call returns kEof.
    EXPECT_EQ(t->Skip(5), code::kEof);
    EXPECT_TRUE(t->Eof());
    EXPECT_EQ(t->RecNo(), 6);
    EXPECT_EQ(t->Skip(-1), 0);
    EXPECT_EQ(t->RecNo(), 5);
    // Skipping back past the first record stops at record 1 and returns kBof.
    EXPECT_EQ(t->Skip(-10), code::kBof);
    EXPECT_TRUE(t->Bof());
    EXPECT_EQ(t->RecNo(), 1);
    EXPECT_EQ(t->Bottom(), 0);
    EXPECT_EQ(t->RecNo(), 5);
    // Record numbers outside 1..RecCount are refused with kEntry; after Go(0) the cursor is at
    // Eof.
    EXPECT_EQ(t->Go(0), code::kEntry);
    EXPECT_TRUE(t->Eof());
    EXPECT_EQ(t->Go(6), code::kEntry);
    EXPECT_EQ(t->Go(4), 0);
    EXPECT_EQ(t->FieldByName("NAME")->Str(), "r4        ");
}

TEST_F(TableTest, ScanSeesRecordsAppendedThroughAnotherHandle)
{
    auto a = MakeAllTypes();
    AppendRows(*a, 2);
    auto b = Table::Open(m_engine, PathOf("all.dbf"));
    // b is positioned before a appends, so the later Skip loop shows that b finds records added
    // after it moved.
    b->Top();
    AppendRows(*a, 1);
    a->Go(1);
    a->FieldByName("NAME")->Assign("fresh");
    EXPECT_EQ(a->Flush(), 0);
    EXPECT_EQ(b->Go(1), 0);  // a direct move reads the disk
    EXPECT_EQ(b->FieldByName("NAME")->Str(), "fresh     ");
    int n = 1;
    while (b->Skip() == 0) ++n;
    EXPECT_EQ(n, 3);
}

TEST_F(TableTest, AnEditStartsFromTheRecordOnDisk)
{
    auto a = MakeAllTypes();
    AppendRows(*a, 3);
    auto b = Table::Open(m_engine, PathOf("all.dbf"));
    a->Top();
    // a reads record 2 before b changes it. The check is that a's later CNT edit keeps b's NAME
    // instead of writing a's older copy back over it.
    a->Skip();  // record 2, held in the read-ahead
    b->Go(2);
    b->FieldByName("NAME")->Assign("by b");
    ASSERT_EQ(b->Flush(), 0);
    a->FieldByName("CNT")->AssignLong(20);
    ASSERT_EQ(a->Flush(), 0);
    b->Go(2);
    EXPECT_EQ(b->FieldByName("NAME")->Str(), "by b      ");
    // Both edits are on disk: NAME from b and CNT from a.
    EXPECT_EQ(b->FieldByName("CNT")->Long(), 20);
    a->Skip(-1);
    a->Skip();  // the read-ahead holds the written record
    EXPECT_EQ(a->FieldByName("NAME")->Str(), "by b      ");
}

TEST_F(TableTest, TwoHandlesAppendingInTurnLoseNothing)
{
    auto a = MakeAllTypes();
    auto b = Table::Open(m_engine, PathOf("all.dbf"));
    for (int i = 0; i < 6; ++i) {
        Table& t = i % 2 ? *b : *a;
        EXPECT_EQ(t.AppendStart(), 0);
        t.Blank();
        t.FieldByName("CNT")->AssignLong(i);
        ASSERT_EQ(t.Append(), 0);
        // Each append lands right after the other handle's last one, so neither overwrites a
        // record.
        EXPECT_EQ(t.RecNo(), i + 1);
    }
    a.reset();  // closing one handle writes no stale count
    EXPECT_EQ(b->RecCount(), 6);
    int i = 0;
    // Reading in record order gives CNT 0..5, the order of the appends.
    for (int rc = b->Top(); rc == 0; rc = b->Skip()) EXPECT_EQ(b->FieldByName("CNT")->Long(), i++);
    EXPECT_EQ(i, 6);
}

TEST_F(TableTest, DeleteAndRecallMarkTheRecord)
{
    auto t = MakeAllTypes();
    AppendRows(*t, 2);
    t->Go(1);
    EXPECT_EQ(t->Delete(), 0);
    t->Go(2);
    EXPECT_FALSE(t->Deleted());
    t->Go(1);
    EXPECT_TRUE(t->Deleted());
    // The deletion flag is the first byte of the record, right after the header. Delete writes it
    // at once, without a Flush.
    EXPECT_EQ(ReadFileBytes(PathOf("all.dbf"))[std::size_t(t->HeaderLength())], '*');
    // Blank clears the field values but not the deletion flag.
    t->Blank();  // blanking keeps the mark
    EXPECT_TRUE(t->Deleted());
    EXPECT_EQ(t->Recall(), 0);
    // Recall changes only the buffer; the Flush puts the blank flag on disk.
    EXPECT_EQ(t->Flush(), 0);
    EXPECT_EQ(ReadFileBytes(PathOf("all.dbf"))[std::size_t(t->HeaderLength())], ' ');
}

TEST_F(TableTest, AppendStartKeepsContentsAndCopiesMemosOnRequest)
{
    auto t = MakeAllTypes();
    EXPECT_EQ(t->AppendStart(), 0);
    t->Blank();
    t->FieldByName("NAME")->Assign("first");
    t->FieldByName("NOTE")->MemoAssign("shared?");
    ASSERT_EQ(t->Append(), 0);
    // AppendStart keeps the current record's contents. With true it also copies the memo, so
    // record 2 gets a memo of its own.
    EXPECT_EQ(t->AppendStart(true), 0);
    ASSERT_EQ(t->Append(), 0);
    EXPECT_EQ(t->AppendStart(false), 0);
    ASSERT_EQ(t->Append(), 0);
    t->Go(2);
    EXPECT_EQ(t->FieldByName("NAME")->Str(), "first     ");
    EXPECT_EQ(t->FieldByName("NOTE")->MemoStr(), "shared?");
    // Rewriting record 2's memo must not change record 1's.
    t->FieldByName("NOTE")->MemoAssign("other");
    t->Go(1);
    EXPECT_EQ(t->FieldByName("NOTE")->MemoStr(), "shared?");
    t->Go(3);
    EXPECT_EQ(t->FieldByName("NAME")->Str(), "first     ");
    EXPECT_EQ(t->FieldByName("NOTE")->MemoStr(), "");
}

// A memo's new value always takes new blocks, so that the value a committed record names is whole on disk
// until the record names the new one.
TEST_F(TableTest, MemoValuesTakeNewBlocksAndLeaveTheCommittedOneWhole)
{
    auto t = MakeAllTypes();
    AppendRows(*t, 1);
    std::string fpt = PathOf("all.fpt");
    std::string big(300, 'x');  // 8 + 300 bytes: five 64-byte blocks
    t->FieldByName("NOTE")->MemoAssign(big);
    EXPECT_EQ(t->Flush(), 0);
    auto size1 = std::filesystem::file_size(fpt);
    // The memo file has a 512-byte header, and 64-byte blocks are added after it.
    EXPECT_EQ(size1, 512u + 5 * 64);
    t->FieldByName("NOTE")->MemoAssign("short");
    EXPECT_EQ(t->Flush(), 0);
    // "short" is 8 + 5 bytes, one block. It is appended even though the old five blocks would hold
    // it.
    EXPECT_EQ(std::filesystem::file_size(fpt), size1 + 64);
    // The earlier value's blocks are untouched.
    EXPECT_EQ(ReadFileBytes(fpt).substr(512 + 8, 300), big);
    t->FieldByName("NOTE")->MemoAssign(std::string(400, 'y'));
    EXPECT_EQ(t->Flush(), 0);
    // 400 bytes plus the 8-byte block header is 408 bytes, which takes 7 blocks (6 hold only 384).
    EXPECT_EQ(std::filesystem::file_size(fpt), size1 + 64 + 7 * 64);
    t->Go(1);
    // Go(1) reads the record again, so the memo reference on disk names the newest blocks.
    EXPECT_EQ(t->FieldByName("NOTE")->MemoStr(), std::string(400, 'y'));
}

TEST_F(TableTest, ValuesThatDoNotFitAreRefused)
{
    auto t = MakeAllTypes();
    AppendRows(*t, 1);
    EXPECT_THROW(t->FieldByName("AMOUNT")->AssignDouble(123456.0), XbaseError);  // "123456.00" is 9 > 8
    // Ten digits are wider than the 8-byte field.
    EXPECT_THROW(t->FieldByName("AMOUNT")->Assign("1234567890"), XbaseError);
    EXPECT_THROW(t->FieldByName("AMOUNT")->Assign("abc"), XbaseError);
    // 3e9 is more than a 4-byte integer field holds.
    EXPECT_THROW(t->FieldByName("CNT")->AssignDouble(3e9), XbaseError);
    // February 30 is not a date, so the value is refused.
    EXPECT_THROW(t->FieldByName("STAMP")->AssignDateTime("20230230"), XbaseError);
    // None of the refused assignments changed the record.
    EXPECT_FALSE(t->Changed());
    // "-9999.99" is exactly eight characters, so it fits.
    EXPECT_EQ(t->FieldByName("AMOUNT")->AssignDouble(-9999.99), 0);
    EXPECT_EQ(t->FieldByName("AMOUNT")->Str(), "-9999.99");
    // Number texts are stored in the field's own form.
    EXPECT_EQ(t->FieldByName("AMOUNT")->Assign("12.5"), 0);
    EXPECT_EQ(t->FieldByName("AMOUNT")->Str(), "   12.50");
    // Surrounding blanks and an exponent are accepted; the value is stored in the field's own
    // form, 100.00.
    EXPECT_EQ(t->FieldByName("AMOUNT")->Assign(" 1e2 "), 0);
    EXPECT_EQ(t->FieldByName("AMOUNT")->Str(), "  100.00");
    // An empty text stores blanks, not a null.
    EXPECT_EQ(t->FieldByName("AMOUNT")->Assign(""), 0);
    EXPECT_EQ(t->FieldByName("AMOUNT")->Str(), "        ");
    EXPECT_FALSE(t->FieldByName("AMOUNT")->IsNull());
}

TEST_F(TableTest, PlainDecimalsAreWrittenAsTheirValueWithoutConversion)
{
    auto t = MakeAllTypes();
    AppendRows(*t, 1);
    Field& amount = *t->FieldByName("AMOUNT");  // N 8,2
    // Taken: the bytes are the ones the value itself would give.
    for (const char* text : {"0", "12", "12.5", "-12.34", "0.05", "99999.99", "-9999.99", "7.", "-0.5"}) {
        SCOPED_TRACE(text);
        ASSERT_EQ(amount.AssignDouble(std::strtod(text, nullptr)), 0);
        const std::string expected(amount.Raw());
        ASSERT_EQ(amount.AssignDouble(1), 0);
        EXPECT_TRUE(amount.AssignPlainDecimal(text));
        EXPECT_EQ(std::string(amount.Raw()), expected);
    }
    // Left to the converting path: nothing written.
    ASSERT_EQ(amount.AssignDouble(1), 0);
    // These texts are refused: a leading zero or plus, an exponent or blank, a third decimal, a
    // negative zero, nine characters, a comma, no digit before the point, a lone minus. Each
    // leaves the field as it was.
    for (const char* text :
         {"", "012", "+1", "1e2", " 1", "1.234", "-0", "-0.00", "123456.00", "1,5", ".5", "-"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(amount.AssignPlainDecimal(text));
        EXPECT_EQ(std::string(amount.Raw()), "    1.00");
    }
    EXPECT_FALSE(t->FieldByName("NAME")->AssignPlainDecimal("1"));  // not a number field
}

TEST_F(TableTest, HooksSeeOldAndNewRecordsAndCanRefuse)
{
    // Each hook logs the record number, along with the two NAME bytes that follow the deletion
    // flag in the old and new record images.
    struct Recorder : TableHooks {
        int refuseField = 0;
        int refuseAppend = 0;
        std::vector<std::string> log;
        int BeforeFieldChange(Table&, std::int64_t recNo) override
        {
            log.push_back("field " + std::to_string(recNo));
            return refuseField;
        }
        void AfterWrite(Table&, std::int64_t recNo, const char* oldRec, const char* newRec) override
        {
            log.push_back("write " + std::to_string(recNo) + " " + std::string(oldRec + 1, 2) + ">" +
                          std::string(newRec + 1, 2));
        }
        int BeforeAppend(Table&, const char*) override { return refuseAppend; }
        void AfterAppend(Table&, std::int64_t recNo, const char* newRec) override
        {
            log.push_back("append " + std::to_string(recNo) + " " + std::string(newRec + 1, 2));
        }
    };
    auto t = MakeAllTypes();
    auto hooks = std::make_unique<Recorder>();
    Recorder& r = *hooks;
    t->InstallHooks(std::move(hooks));
    AppendRows(*t, 1);
    t->FieldByName("NAME")->Assign("zz");
    EXPECT_EQ(t->Flush(), 0);
    // A refusal from BeforeFieldChange is returned by Assign and also kept as the engine's error
    // code. The field keeps "zz", and no write follows.
    r.refuseField = code::kErrLock;
    EXPECT_EQ(t->FieldByName("NAME")->Assign("yy"), code::kErrLock);
    EXPECT_EQ(m_engine.TakeErrorCode(), code::kErrLock);
    EXPECT_EQ(t->FieldByName("NAME")->Str(), "zz        ");
    r.refuseAppend = code::kUnique;
    EXPECT_EQ(t->AppendStart(), 0);
    // A refused append returns the hook's code and leaves the table appending, with the count
    // unchanged.
    EXPECT_EQ(t->Append(), code::kUnique);
    EXPECT_TRUE(t->Appending());
    EXPECT_EQ(t->RecCount(), 1);
    // The order is append, then the field check before the edit, then the write at Flush. The
    // refused edit logs only its check.
    std::vector<std::string> want = {"append 1 r1", "field 1", "write 1 r1>zz", "field 1"};
    EXPECT_EQ(r.log, want);
}

// Damaged files: a clear error at open (or at the memo read), and the file is left as it was.
TEST_F(TableTest, DamagedFilesAreRefusedAndNotWritten)
{
    {
        auto t = MakeAllTypes("good.dbf");
        AppendRows(*t, 3);
        t->Go(1);
        // The table closes at the end of the block, and that close is what saves the memo.
        t->FieldByName("NOTE")->MemoAssign("memo");
    }
    std::string good = ReadFileBytes(PathOf("good.dbf"));
    std::string fpt = ReadFileBytes(PathOf("good.fpt"));
    struct Case {
        const char* what;
        std::string bytes;
        int code;
    };
    std::string tooMany = good;
    tooMany[4] = 9;  // nine records claimed, three present
    // A binary field declared narrower than its type: reading or writing it at its width would run past
    // the record.
    auto narrowed = [&](int field, int width) {
        std::string d = good;
        // Descriptor j starts at byte 32 + 32*j, and its width byte is at offset 16; for DAY (j 3)
        // that is byte 144.
        d[std::size_t(32 + 32 * field + 16)] = static_cast<char>(width);
        return d;
    };
    // Cutting the file at 100 or 20 bytes leaves the header or the descriptors incomplete; the
    // count of 9 needs more record bytes than the file has.
    std::vector<Case> cases = {
        {"truncated header", good.substr(0, 100), code::kErrData},
        {"too short for 32 bytes", good.substr(0, 20), code::kErrData},
        {"record count past the end", tooMany, code::kErrRead},
        {"date of 4 bytes", narrowed(3, 4), code::kErrData},
        {"double of 4 bytes", narrowed(7, 4), code::kErrData},
        {"integer of 2 bytes", narrowed(8, 2), code::kErrData},
        {"date-time of 7 bytes", narrowed(9, 7), code::kErrData},
        {"currency of 1 byte", narrowed(11, 1), code::kErrData},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_dir.WriteFile("bad.dbf", c.bytes);
        m_dir.WriteFile("bad.fpt", fpt);
        try {
            Table::Open(m_engine, PathOf("bad.dbf"));
            ADD_FAILURE() << "opened";
        } catch (const XbaseError& e) {
            EXPECT_EQ(e.Code(), c.code);
            EXPECT_NE(std::string(e.what()).find("bad.dbf"), std::string::npos) << e.what();
        }
        // The code is also kept on the engine until it is taken.
        EXPECT_EQ(m_engine.TakeErrorCode(), c.code);
        // A refused open writes nothing: the file is byte for byte what was written.
        EXPECT_EQ(ReadFileBytes(PathOf("bad.dbf")), c.bytes);
    }
    // A memo reference past the end of the memo file.
    m_dir.WriteFile("bad.dbf", good);
    // 520 bytes keep the header and the 8-byte head of record 1's memo block, but not its text.
    m_dir.WriteFile("bad.fpt", fpt.substr(0, 520));
    auto t = Table::Open(m_engine, PathOf("bad.dbf"));
    try {
        t->FieldByName("NOTE")->MemoStr();
        ADD_FAILURE() << "read";
    } catch (const XbaseError& e) {
        EXPECT_EQ(e.Code(), code::kErrMemo);
        EXPECT_NE(std::string(e.what()).find("bad.fpt"), std::string::npos) << e.what();
    }
    // A new value takes new blocks and mends the record; the damaged file's bytes stay as they were.
    EXPECT_EQ(t->FieldByName("NOTE")->MemoAssign("new"), 0);
    EXPECT_EQ(t->Go(1), 0);
    EXPECT_EQ(t->FieldByName("NOTE")->MemoStr(), "new");
    t.reset();
    // Bytes 0-3 of the memo file may change when a block is added; everything after them up to the
    // cut must stay as it was.
    EXPECT_EQ(ReadFileBytes(PathOf("bad.fpt")).substr(4, 516), fpt.substr(4, 516));
}

// Damaged copies of a good table (bytes changed in the header, the descriptors and the memo file, files cut
// short): opening and reading either works or raises XbaseError; nothing crashes or reads out of bounds.
TEST_F(TableTest, DamagedCopiesGiveErrorsNotCrashes)
{
    {
        auto t = MakeAllTypes("good.dbf");
        AppendRows(*t, 3);
        t->Go(2);
        t->FieldByName("NOTE")->MemoAssign(std::string(150, 'n'));
        t->FieldByName("BLOB")->MemoAssignBytes("blob");
    }
    const std::string dbf = ReadFileBytes(PathOf("good.dbf"));
    const std::string fpt = ReadFileBytes(PathOf("good.fpt"));
    std::mt19937 random(99);
    int opened = 0, refused = 0;
    for (int round = 0; round < 300; ++round) {
        std::string d = dbf, f = fpt;
        int kind = round % 4;
        if (kind == 0) {
            // The first 600 bytes cover the 32-byte header, the 13 descriptors and the terminator
            // (449 bytes), plus the start of the records.
            d[random() % 600] = static_cast<char>(random());  // header and descriptors
        } else if (kind == 1) {
            // The new size is always shorter than the file, so every round of this kind cuts
            // something off.
            d.resize(random() % d.size());
        } else if (kind == 2) {
            f[random() % f.size()] = static_cast<char>(random());
        } else {
            f.resize(random() % f.size());
        }
        m_dir.WriteFile("bad.dbf", d);
        m_dir.WriteFile("bad.fpt", f);
        try {
            auto t = Table::Open(m_engine, PathOf("bad.dbf"), true);
            ++opened;
            for (int rc = t->Top(); rc == 0; rc = t->Skip()) {
                for (int j = 1; j <= t->NumFields(); ++j) {
                    Field& field = t->FieldJ(j);
                    // Errors from single fields are caught here, so one bad field does not stop
                    // the reads of the rest.
                    try {
                        (void)field.Str();
                        (void)field.Double();
                        (void)field.DateTime();
                        (void)field.IsNull();
                        (void)field.MemoLen();
                    } catch (const XbaseError&) {
                    }
                }
            }
        } catch (const XbaseError&) {
            ++refused;
        }
        // The error code is cleared, so one round's error does not carry into the next.
        m_engine.TakeErrorCode();
    }
    // Both counts must be above zero: the damage has to produce opens as well as refusals.
    EXPECT_GT(opened, 0);
    EXPECT_GT(refused, 0);
}

TEST_F(TableTest, ReadsForeignLayouts)
{
    // A FoxPro 2.x table by hand: version 0xF5, two fields (C 3, M 10 with ASCII block number), no
    // backlink, no end byte, and the last record cut short by one byte.
    std::string h(32, '\0');
    h[0] = '\xF5';
    h[4] = 2;                // two records
    // 97 bytes: the 32-byte header, two 32-byte descriptors and the 0x0D terminator.
    h[8] = 32 + 2 * 32 + 1;  // header length 97
    // 14 bytes: the deletion flag, 3 for "ab" and 10 for the memo reference.
    h[10] = 1 + 3 + 10;      // record length 14
    auto field = [](const char* name, char type, int len) {
        std::string d(32, '\0');
        std::memcpy(d.data(), name, std::strlen(name));
        d[11] = type;
        d[16] = static_cast<char>(len);
        return d;
    };
    std::string file = h + field("ab", 'C', 3) + field("MEMO", 'M', 10) + "\x0D";
    file += std::string(" xyz") + "         8";  // record 1: memo at block 8
    // This record has 13 of its 14 bytes, and the file ends with it.
    file += std::string(" abc") + "         ";   // record 2: one byte short
    m_dir.WriteFile("old.DBF", file);
    std::string fpt(512, '\0');
    // With 64-byte blocks, block 8 begins at byte 512, right after the header, where the entry is
    // written.
    fpt[3] = 9;   // next free block 9
    fpt[7] = 64;  // block size 64
    std::string entry(64, '\0');
    entry[3] = 1;  // type text
    entry[7] = 2;  // length 2
    entry[8] = 'h';
    entry[9] = 'i';
    m_dir.WriteFile("OLD.fpt", fpt + entry);
    auto t = Table::Open(m_engine, PathOf("old.DBF"));
    ASSERT_EQ(t->RecCount(), 2);
    // The field name written as "ab" reads back as "AB".
    EXPECT_EQ(t->FieldJ(1).Name(), "AB");
    EXPECT_EQ(t->FieldByName("ab")->Str(), "xyz");
    EXPECT_EQ(t->FieldByName("memo")->MemoStr(), "hi");
    t->Skip();
    EXPECT_EQ(t->FieldByName("AB")->Str(), "abc");
    // A memo reference of all blanks reads as an empty memo.
    EXPECT_EQ(t->FieldByName("MEMO")->MemoStr(), "");
    // Appending completes the short record with a blank and writes ten-digit memo references.
    EXPECT_EQ(t->AppendStart(), 0);
    t->Blank();
    t->FieldByName("AB")->Assign("new");
    t->FieldByName("MEMO")->MemoAssign("memo");
    ASSERT_EQ(t->Append(), 0);
    t.reset();
    std::string bytes = ReadFileBytes(PathOf("old.DBF"));
    // Record 2 starts at 97 + 14. Its missing byte became a blank, record 3 follows with its memo
    // at block 9 (the next free block), and the end mark comes last: 14 + 14 + 1 = 29 bytes.
    EXPECT_EQ(bytes.substr(97 + 14, 29), std::string(" abc          ") + " new         9" + "\x1a");
    EXPECT_EQ(bytes[4], 3);
    t = Table::Open(m_engine, PathOf("old.DBF"));
    t->Go(3);
    EXPECT_EQ(t->FieldByName("MEMO")->MemoStr(), "memo");
}

TEST_F(TableTest, EngineHooksJoinCreatedAndOpenedTables)
{
    std::vector<std::string> log;
    // onCreated receives the new table and the tag list as it was passed to Create.
    m_engine.onCreated = [&](Table& t, const std::vector<TagInfo>& tags) {
        log.push_back("created " + std::to_string(t.NumFields()) + " " + tags.at(0).name + " " +
                      tags.at(0).expression);
    };
    m_engine.onOpened = [&](Table&) { log.push_back("opened"); };
    // The table objects returned here and below are temporaries and close at once; only the hook
    // calls are checked.
    Table::Create(m_engine, PathOf("h.dbf"), {{"A", 'C', 2}},
                  {{"MAININDEX", "A", ".NOT. DELETED()", code::kUniqueContinue}});
    Table::Open(m_engine, PathOf("h.dbf"));
    m_engine.autoOpen = false;
    Table::Open(m_engine, PathOf("h.dbf"));
    // A new table is opened as any other once its files have their names.
    std::vector<std::string> want = {"created 1 MAININDEX A", "opened", "opened"};
    EXPECT_EQ(log, want);
}

TEST_F(TableTest, CreateRefusesBadFieldEntries)
{
    // Refused in turn: a name that starts with a digit, an 11-character name, widths of 0 and 255
    // for C, a width of 21 for N, an unknown type, two names that differ only in case, and no
    // fields at all.
    std::vector<std::vector<FieldInfo>> cases = {
        {{"1BAD", 'C', 5}},
        {{"TOOLONGNAME", 'C', 5}},
        {{"A", 'C', 0}},
        {{"A", 'C', 255}},
        {{"A", 'N', 21}},
        {{"A", 'Q', 4}},
        {{"A", 'C', 1}, {"a", 'C', 1}},
        {},
    };
    for (const auto& fields : cases) {
        EXPECT_THROW(Table::Create(m_engine, PathOf("x.dbf"), fields), XbaseError);
        // Each refusal also leaves a nonzero error code on the engine, and taking it clears it for
        // the next case.
        EXPECT_NE(m_engine.TakeErrorCode(), 0);
    }
}

}  // namespace
}  // namespace qs::xbase
