// Typed field access: conversions by field type, NULLs, the lock check and refused values.
#include <gtest/gtest.h>

#include "lib/DateUtils.h"
#include "lib/NumberText.h"
#include "platform/xbase/Field.h"
#include "platform/xbase/Table.h"
#include "share/api/storage/DbfAccess.h"
#include "tests/support/TempDir.h"

namespace qs::api {
namespace {

using xbase::FieldInfo;
using xbase::Table;

// Gives one nullable field per xbase type letter, each written as name, type, width, decimals and
// the nullable flag. A single blank record is appended, so every test starts with all fields NULL
// on record 1.
class DbfAccessTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_table = Table::Create(m_engine, (m_dir / "t.dbf").string(),
                                {{"C", 'C', 10, 0, true},
                                 {"N", 'N', 8, 2, true},
                                 {"N0", 'N', 6, 0, true},
                                 {"F", 'F', 10, 3, true},
                                 {"B", 'B', 8, 2, true},
                                 {"I", 'I', 4, 0, true},
                                 {"Y", 'Y', 8, 4, true},
                                 {"D", 'D', 8, 0, true},
                                 {"T", 'T', 8, 0, true},
                                 {"L", 'L', 1, 0, true},
                                 {"M", 'M', 4, 0, true},
                                 {"G", 'G', 4, 0, true},
                                 {"X", 'X', 4, 0, true},
                                 {"Z", 'Z', 4, 0, true}});
        // AppendStart and Append answer 0 on success; Blank clears the buffer so that the stored
        // record holds NULLs.
        EXPECT_EQ(m_table->AppendStart(), 0);
        m_table->Blank();
        ASSERT_EQ(m_table->Append(), 0);
    }
    // The stored bytes of the field, padding included.
    std::string Raw(const char* name) { return std::string(m_table->FieldByName(name)->Raw()); }

    // The declaration order destroys the table first, then the temporary directory, then the
    // engine, so the files are closed before their directory goes.
    xbase::Engine m_engine;
    test::TempDir m_dir;
    std::unique_ptr<Table> m_table;
};

TEST_F(DbfAccessTest, SetFieldTextConvertsByType)
{
    Table& t = *m_table;
    struct Case {
        const char* field;
        const char* text;
        const char* raw;       // bytes in the record afterwards (nullptr: not checked)
        const char* readBack;  // DbfGetFieldText afterwards
    };
    // Each case writes text and then checks the stored bytes and the text read back. N 8,2 rounds
    // to two decimals and right-aligns in 8 bytes, and reading trims it and drops trailing zeros
    // ("12.50" reads "12.5"). C pads to its width, and the GBK text is cut at 10 bytes, reading
    // back as the five characters that fit. Passed as a const char*, the memo text ends at its
    // embedded NUL.
    const Case cases[] = {
        {"N", "  ", nullptr, ""},       // blank text: NULL
        {"C", "  ", "          ", ""},  // but blanks in a C field
        {"N", "3.14159", "    3.14", "3.14"},
        {"N0", "-2", "    -2", "-2"},
        {"N", "12.50", "   12.50", "12.5"},
        {"I", "2.6", nullptr, "3"},
        {"I", "2.5", nullptr, "2"},  // Round: half to even
        {"B", "-0.125", nullptr, "-0.125"},
        {"Y", "12.3456", nullptr, "12.3456"},
        {"F", "1.5", "     1.500", "     1.500"},  // F keeps its leading blanks in the text
        {"C", "ab", "ab        ", "ab"},
        {"C", "中文字符超过宽度", "\xD6\xD0\xCE\xC4\xD7\xD6\xB7\xFB\xB3\xAC", "中文字符超"},  // GBK, 10 bytes
        {"D", "20240131", "20240131", "20240131"},
        {"T", "2024013112:30:45", nullptr, "2024013112:30:45"},
        {"L", "T", "T", "T"},
        {"M", "备注\0x", nullptr, "备注"},
    };
    for (const Case& c : cases) {
        // Labels any failure with the field and the text written.
        SCOPED_TRACE(std::string(c.field) + " <- '" + c.text + "'");
        DbfSetFieldText(t, c.field, c.text);
        if (c.raw) {
            EXPECT_EQ(Raw(c.field), c.raw);
        }
        EXPECT_EQ(DbfGetFieldText(t, c.field), c.readBack);
    }
    // The last write to N in the loop was "12.50", so it is not NULL before the empty text below.
    EXPECT_TRUE(t.FieldByName("N")->IsNull() == false);
    DbfSetFieldText(t, "N", "");
    EXPECT_TRUE(t.FieldByName("N")->IsNull());
    // The width check of the memo: GBK bytes.
    DbfSetFieldText(t, "M", "备注");
    // For a memo the length is the GBK byte count of its content (two characters, 4 bytes); for C
    // it is the declared width.
    EXPECT_EQ(DbfFieldLength(t, "M"), 4);
    EXPECT_EQ(DbfFieldLength(t, "C"), 10);
}

// Numbers stored as text read back as the general text of their value, however they were written (also
// by other programs: leading zeros, no digits before the point, blanks).
TEST_F(DbfAccessTest, StoredNumbersReadAsTheGeneralTextOfTheirValue)
{
    xbase::Engine engine;
    // A single N 20,4 field, so raw texts can be stored as they are without the writer's
    // formatting.
    auto t = Table::Create(engine, (m_dir / "n.dbf").string(), {{"W", 'N', 20, 4, true}});
    EXPECT_EQ(t->AppendStart(), 0);
    t->Blank();
    ASSERT_EQ(t->Append(), 0);
    xbase::Field& w = *t->FieldByName("W");
    const std::vector<std::string> raws = {"0.0000",
                                           "-0.0000",
                                           "1.5000",
                                           "-1.0500",
                                           "12345.6000",
                                           "-.5",
                                           ".005",
                                           "00012.30",
                                           "7",
                                           "0.0001",
                                           "0.00001",
                                           "1.2e+003",
                                           "**.**",
                                           "",
                                           "1 2.30",
                                           "123456789012345",
                                           "1234567890123456",
                                           "123456.789012345",
                                           "0.000123456789",
                                           "-99999999999.9999",
                                           "-0012.5",
                                           "-00.0010",
                                           "5.",
                                           "-",
                                           ".",
                                           "-.",
                                           "1.2.3",
                                           "--1"};
    // The read into a text of the caller's leaves nothing of what that text held before.
    std::string reused = "a longer text held before, beyond the short-text room";
    for (const std::string& raw : raws) {
        SCOPED_TRACE("'" + raw + "'");
        std::string padded = raw;
        // Right-aligns each raw in the 20-byte width, as a number field stores it; every raw here
        // is shorter than 20.
        padded.insert(0, 20 - raw.size(), ' ');
        // The empty raw becomes NULL instead of blanks, so it expects an empty text.
        ASSERT_EQ(raw.empty() ? w.AssignNull() : w.AssignRaw(padded), 0);
        // The general text of the value the field holds.
        const std::string want = raw.empty() ? std::string() : lib::FloatToStrGeneral(w.Double());
        EXPECT_EQ(DbfGetFieldText(*t, "W"), want);
        // Writes into the caller's string, which starts longer than any result, so a stale tail
        // would show.
        DbfFieldToText(&w, reused);
        EXPECT_EQ(reused, want);
    }
}

TEST_F(DbfAccessTest, RefusedTextsAndNames)
{
    Table& t = *m_table;
    // Gives N a known value, so that each refusal below can be seen to leave it as it was.
    DbfSetFieldText(t, "N", "7");
    // A text that is no number is refused, not stored as 0; the field keeps its value.
    for (const char* field : {"N", "B", "I", "Y", "F"}) {
        try {
            DbfSetFieldText(t, field, "abc");
            ADD_FAILURE() << field;
        } catch (const Exception& e) {
            // The message names the field and repeats the refused text.
            EXPECT_EQ(e.Message(), std::string("Type Mismatch: ") + field + " is not a number: abc");
        }
    }
    EXPECT_EQ(DbfGetFieldText(t, "N"), "7");
    // A number wider than its field is refused with the field named, never stored as other digits.
    try {
        DbfSetFloat(t, "N", 123456.789);  // "123456.79" is 9 bytes, the field 8
        ADD_FAILURE();
    } catch (const Exception& e) {
        // The message names the field, its type, width and decimals, and the formatted value that
        // did not fit.
        EXPECT_NE(e.Message().find("N (N 8,2: 123456.79)"), std::string::npos) << e.Message();
    }
    EXPECT_EQ(DbfGetFieldText(t, "N"), "7");
    // "-9999.99" takes exactly 8 bytes, so it fits.
    EXPECT_NO_THROW(DbfSetFloat(t, "N", -9999.99));
    try {
        DbfSetFieldText(t, "NOPE", "1");
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "invalid field name!");
    }
    try {
        DbfSetDateTime(t, "C", 1);
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Type Mismatch: C is not a date or date/time field.");
    }
    // Reading an unknown field answers an empty text, whereas writing one raises.
    EXPECT_EQ(DbfGetFieldText(t, "NOPE"), "");
}

TEST_F(DbfAccessTest, LenientFloatReading)
{
    Table& t = *m_table;
    struct Case {
        const char* text;
        double value;
    };
    // Reading a C field as a float keeps digits, the first point and a minus sign that comes
    // before any digit: "x-1.5" gives -1.5, "1.2.3" gives 1.23, and "5-3" gives 53 because its
    // minus follows a digit; text with no digits gives 0.
    const Case cases[] = {{"1,234.50 yuan", 1234.5}, {"letters", 0}, {"-12", -12}, {"x-1.5", -1.5},
                          {"1.2.3", 1.23},           {"+.5", 0.5},   {"5-3", 53}};
    for (const Case& c : cases) {
        DbfSetCharText(t, "C", c.text);
        EXPECT_DOUBLE_EQ(DbfGetFloat(t, "C"), c.value) << c.text;
    }
    DbfSetFieldText(t, "N", "1.25");
    EXPECT_DOUBLE_EQ(DbfGetFloat(t, "N"), 1.25);
    DbfSetFieldText(t, "I", "42");
    EXPECT_EQ(DbfGetInteger(t, "I"), 42);
    EXPECT_DOUBLE_EQ(DbfGetFloat(t, "I"), 42);
    // A memo reads as 0.
    EXPECT_DOUBLE_EQ(DbfGetFloat(t, "M"), 0);
}

TEST_F(DbfAccessTest, NullReadsAsEmptyZeroAndFalse)
{
    Table& t = *m_table;  // every field of the blank record is NULL
    for (const char* f : {"C", "N", "B", "I", "Y", "D", "T", "L", "M"}) {
        EXPECT_EQ(DbfGetFieldText(t, f), "") << f;
        EXPECT_EQ(DbfGetFloat(t, f), 0) << f;
        EXPECT_EQ(DbfGetDateTime(t, f), 0) << f;
        EXPECT_FALSE(DbfGetBoolean(t, f)) << f;
    }
    EXPECT_EQ(DbfGetInteger(t, "I"), 0);
}

TEST_F(DbfAccessTest, DatesAndTimes)
{
    Table& t = *m_table;
    // A date plus the fraction of a day: 13:05:09 is 47109 seconds out of 86400.
    TDateTime when = lib::EncodeDate(2024, 2, 29) + (13 * 3600 + 5 * 60 + 9) / 86400.0;
    DbfSetDateTime(t, "T", when);
    // T reads as the date with the time appended, with no separator between them.
    EXPECT_EQ(DbfGetFieldText(t, "T"), "2024022913:05:09");
    EXPECT_NEAR(DbfGetDateTime(t, "T"), when, 1e-9);
    DbfSetDateTime(t, "D", when);
    EXPECT_EQ(DbfGetFieldText(t, "D"), "20240229");
    // Storing into D drops the time part.
    EXPECT_EQ(DbfGetDateTime(t, "D"), lib::EncodeDate(2024, 2, 29));
    DbfSetDateTime(t, "D", 0);
    // A zero date stores eight blanks and reads back as 0.
    EXPECT_EQ(Raw("D"), "        ");
    EXPECT_EQ(DbfGetDateTime(t, "D"), 0);
    // Stored as characters, a day that does not exist in the calendar reads back as 0.
    DbfSetCharText(t, "D", "20230231");  // not a date
    EXPECT_EQ(DbfGetDateTime(t, "D"), 0);
    DbfSetBoolean(t, "L", true);
    EXPECT_TRUE(DbfGetBoolean(t, "L"));
    DbfSetBoolean(t, "L", false);
    EXPECT_FALSE(DbfGetBoolean(t, "L"));
}

TEST_F(DbfAccessTest, AssignTextByHandle)
{
    Table& t = *m_table;
    xbase::Field& n = *t.FieldByName("N");
    // Works on a field handle with the same conversions as DbfSetFieldText, but a text that is not
    // a number leaves the field unchanged without raising.
    DbfAssignText(n, "5");
    EXPECT_EQ(DbfGetFieldText(t, "N"), "5");
    DbfAssignText(n, "x");  // not a number: unchanged
    EXPECT_EQ(DbfGetFieldText(t, "N"), "5");
    DbfAssignText(*t.FieldByName("I"), "2.5");
    EXPECT_EQ(DbfGetFieldText(t, "I"), "2");
    // The std::string carries its length of 3, so the embedded NUL is stored and returned.
    DbfAssignText(*t.FieldByName("X"), std::string("a\0b", 3));
    EXPECT_EQ(DbfMemoText(*t.FieldByName("X")), std::string("a\0b", 3));
    // An empty text sets any of these types to NULL.
    for (const char* f : {"C", "N", "I", "D", "M", "X"}) {
        DbfAssignText(*t.FieldByName(f), "");
        EXPECT_TRUE(t.FieldByName(f)->IsNull()) << f;
    }
}

TEST_F(DbfAccessTest, CopyFieldConvertsByDestinationType)
{
    Table& t = *m_table;
    // The destination's N is 10,3, unlike the source's 8,2, so a copy goes by value and not by
    // bytes.
    auto other = Table::Create(m_engine, (m_dir / "o.dbf").string(),
                               {{"N", 'N', 10, 3, true},
                                {"I", 'I', 4, 0, true},
                                {"C", 'C', 12, 0, true},
                                {"G", 'G', 4, 0, true},
                                {"X", 'X', 4, 0, true},
                                {"M", 'M', 4, 0, true}});
    EXPECT_EQ(other->AppendStart(), 0);
    other->Blank();
    ASSERT_EQ(other->Append(), 0);
    DbfSetFieldText(t, "N", "2.5");
    DbfSetFieldText(t, "C", "7.75 kg");
    DbfSetFieldText(t, "B", "3.5");
    std::string ole("\x01\x00\xd6\xd0", 4);  // bytes with NUL and a GBK lead byte
    t.FieldByName("G")->MemoAssignBytes(ole);
    t.FieldByName("X")->MemoAssignBytes(ole + ole);
    // Writes the source memos to disk before they are copied.
    ASSERT_EQ(t.Flush(), 0);
    auto copy = [&](const char* to, const char* from) {
        DbfCopyField(other->FieldByName(to), t.FieldByName(from));
    };
    copy("N", "N");
    EXPECT_EQ(DbfGetFieldText(*other, "N"), "2.5");
    copy("I", "B");
    EXPECT_EQ(DbfGetFieldText(*other, "I"), "4");  // 3.5 rounds to even
    copy("N", "C");                                // "7.75 kg" is no number: unchanged
    EXPECT_EQ(DbfGetFieldText(*other, "N"), "2.5");
    copy("C", "N");
    // Copying a number into C takes the source's stored text, padding included.
    EXPECT_EQ(DbfGetFieldText(*other, "C"), "    2.50");  // the stored text
    DbfSetFieldText(t, "D", "20240101");
    copy("N", "D");  // a date into a number: unchanged
    EXPECT_EQ(DbfGetFieldText(*other, "N"), "2.5");
    copy("G", "G");
    copy("X", "X");
    // C into a memo likewise keeps the trailing blanks of the 10-byte field.
    copy("M", "C");
    ASSERT_EQ(other->Flush(), 0);
    // The copies are entries of their own in the other memo file: rewriting the source leaves them.
    t.FieldByName("G")->MemoAssignBytes("changed");
    ASSERT_EQ(t.Flush(), 0);
    // Re-reading record 1 from disk shows what the flush wrote.
    other->Go(1);
    EXPECT_EQ(other->FieldByName("G")->MemoBytes(), ole);
    EXPECT_EQ(other->FieldByName("X")->MemoBytes(), ole + ole);
    EXPECT_EQ(DbfGetFieldText(*other, "M"), "7.75 kg   ");
    copy("N", "L");  // L is NULL in the source: NULL in the destination
    EXPECT_TRUE(other->FieldByName("N")->IsNull());
    // A null field on either side is passed over without raising.
    DbfCopyField(nullptr, t.FieldByName("N"));
    DbfCopyField(other->FieldByName("N"), nullptr);
}

TEST_F(DbfAccessTest, LockErrorRaisesLockRequired)
{
    struct RefuseAll : xbase::TableHooks {
        // Every field change is answered with the lock error, so each write through this table is
        // refused.
        int BeforeFieldChange(Table&, std::int64_t) override { return xbase::code::kErrLock; }
    };
    m_table->InstallHooks(std::make_unique<RefuseAll>());
    try {
        DbfSetFieldText(*m_table, "C", "x");
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Lock Required.");
    }
    EXPECT_EQ(m_engine.ErrorCode(), 0);  // cleared before raising
    EXPECT_THROW(DbfSetFloat(*m_table, "N", 1), Exception);
    EXPECT_THROW(DbfSetBoolean(*m_table, "L", true), Exception);
    // The refused write left the field as it was, NULL.
    EXPECT_TRUE(m_table->FieldByName("C")->IsNull());
}

}  // namespace
}  // namespace qs::api
