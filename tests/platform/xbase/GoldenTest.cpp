// Tiny tables compared byte for byte with committed reference files (tests/platform/xbase/data). The
// header date (bytes 1-3) is today's and is masked. QS_UPDATE_GOLDEN=1 rewrites the references on purpose.
#include <gtest/gtest.h>

#include "platform/xbase/Field.h"
#include "platform/xbase/Table.h"
#include "tests/support/Golden.h"
#include "tests/support/TempDir.h"

namespace qs::xbase {
namespace {

std::string U32(std::uint32_t v, bool bigEndian = false)
{
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i) s[std::size_t(bigEndian ? 3 - i : i)] = static_cast<char>(v >> (8 * i));
    return s;
}

void CompareWithReference(const std::string& written, const std::string& name)
{
    // The header's date of last update (bytes 1-3) is today's.
    test::CompareWithGolden(written, std::string(QS_TEST_DATA_DIR) + "/" + name,
                            name.ends_with(".dbf") ? test::IgnoredBytes{{1, 3}} : test::IgnoredBytes{});
}

// NAME C 4 nullable, QTY N 5,1, NOTE M nullable; record 1 = "中", 1.5, "hi"; record 2 blank (NULLs).
TEST(Golden, SmallTableWithMemoAndNulls)
{
    test::TempDir dir;
    Engine engine;
    std::string path = (dir / "golden.dbf").string();
    {
        auto t = Table::Create(
            engine, path, {{"NAME", 'C', 4, 0, true}, {"QTY", 'N', 5, 1, false}, {"NOTE", 'M', 4, 0, true}});
        EXPECT_EQ(t->AppendStart(), 0);
        t->Blank();
        t->FieldByName("NAME")->Assign("中");
        t->FieldByName("QTY")->AssignDouble(1.5);
        t->FieldByName("NOTE")->MemoAssign("hi");
        ASSERT_EQ(t->Append(), 0);
        EXPECT_EQ(t->AppendStart(), 0);
        t->Blank();
        ASSERT_EQ(t->Append(), 0);
    }
    std::string dbf = test::ReadFileBytes(path);
    std::string fpt = test::ReadFileBytes(dir / "golden.fpt");

    // Header: 0x30 Visual FoxPro; 2 records; header length 32 + 4 descriptors * 32 + 1 + 263 backlink = 424;
    // record length 1 deletion byte + 4 + 5 + 4 + 1 null-flag byte = 15; flags 0x02 (memo); code page 0x7A.
    ASSERT_EQ(dbf.size(), 424u + 2 * 15 + 1);
    EXPECT_EQ(dbf[0], '\x30');
    EXPECT_EQ(dbf.substr(4, 4), U32(2));
    EXPECT_EQ(dbf.substr(8, 4), std::string("\xA8\x01\x0F\x00", 4));
    EXPECT_EQ(dbf[28], '\x02');
    EXPECT_EQ(dbf[29], '\x7A');
    // Descriptors: name, type, offset in the record, width, decimals, flags (0x02 nullable).
    EXPECT_EQ(dbf.substr(32, 19), std::string("NAME\0\0\0\0\0\0\0C\x01\0\0\0\x04\0\x02", 19));
    EXPECT_EQ(dbf.substr(64, 19), std::string("QTY\0\0\0\0\0\0\0\0N\x05\0\0\0\x05\x01\0", 19));
    EXPECT_EQ(dbf.substr(96, 19), std::string("NOTE\0\0\0\0\0\0\0M\x0A\0\0\0\x04\0\x02", 19));
    // The hidden null flags: system + binary (0x05), one byte, last in the record.
    EXPECT_EQ(dbf.substr(128, 19), std::string("_NullFlags\0"
                                               "0\x0E\0\0\0\x01\0\x05",
                                               19));
    EXPECT_EQ(dbf[160], '\x0D');
    EXPECT_EQ(dbf.substr(161, 263), std::string(263, '\0'));
    // Record 1: live, "中" in GBK + blanks, " 1.5", memo block 8 (the first after the 512-byte header), no NULLs.
    EXPECT_EQ(dbf.substr(424, 15), std::string(" \xD6\xD0  "
                                               "  1.5"
                                               "\x08\0\0\0"
                                               "\0",
                                               15));
    // Record 2: NAME NULL (bit 0) and NOTE NULL (bit 1); QTY is not nullable and stays blank.
    EXPECT_EQ(dbf.substr(439, 15), std::string("     "
                                               "     "
                                               "\0\0\0\0"
                                               "\x03",
                                               15));
    EXPECT_EQ(dbf.back(), '\x1A');
    // Memo file: next free block 9 and block size 64 (big-endian); entry at 8 * 64: type 1, length 2, "hi".
    ASSERT_EQ(fpt.size(), 512u + 64);
    EXPECT_EQ(fpt.substr(0, 4), U32(9, true));
    EXPECT_EQ(fpt.substr(4, 4), std::string("\0\0\0\x40", 4));
    EXPECT_EQ(fpt.substr(512, 10), U32(1, true) + U32(2, true) + "hi");
    CompareWithReference(dbf, "golden.dbf");
    CompareWithReference(fpt, "golden.fpt");
}

// A table of binary types without nullable fields has no null-flag field at all.
TEST(Golden, BinaryTypesWithoutNulls)
{
    test::TempDir dir;
    Engine engine;
    std::string path = (dir / "types.dbf").string();
    {
        auto t = Table::Create(
            engine, path,
            {{"I", 'I', 4}, {"B", 'B', 8, 2}, {"Y", 'Y', 8, 4}, {"T", 'T', 8}, {"Z", 'Z', 2}, {"X", 'X', 4}});
        EXPECT_EQ(t->AppendStart(), 0);
        t->Blank();
        t->FieldByName("I")->AssignLong(-2);
        t->FieldByName("B")->AssignDouble(1.5);
        t->FieldByName("Y")->AssignDouble(1.5);
        t->FieldByName("T")->AssignDateTime("2000010100:00:01");
        t->FieldByName("Z")->Assign(std::string("\x00\xFF", 2));
        ASSERT_EQ(t->Append(), 0);
    }
    std::string dbf = test::ReadFileBytes(path);
    // Header length 32 + 6 * 32 + 1 + 263 = 488; record 1 + 4 + 8 + 8 + 8 + 2 + 4 = 35.
    EXPECT_EQ(dbf.substr(8, 4), std::string("\xE8\x01\x23\x00", 4));
    // Y written with 4 decimals; Z is C with the binary flag 0x04; X is M with the binary flag.
    EXPECT_EQ(dbf.substr(32 + 2 * 32 + 11, 8), std::string("Y\x0D\0\0\0\x08\x04\0", 8));
    EXPECT_EQ(dbf.substr(32 + 4 * 32 + 11, 8), std::string("C\x1D\0\0\0\x02\0\x04", 8));
    EXPECT_EQ(dbf.substr(32 + 5 * 32 + 11, 8), std::string("M\x1F\0\0\0\x04\0\x04", 8));
    // I -2 LE; B 1.5 IEEE LE; Y 15000 LE; T Julian day 2451545 + 1000 ms; Z raw; X no memo.
    std::string want = std::string(" ") + "\xFE\xFF\xFF\xFF" + std::string("\0\0\0\0\0\0\xF8\x3F", 8) +
                       std::string("\x98\x3A\0\0\0\0\0\0", 8) + U32(2451545) + U32(1000) +
                       std::string("\x00\xFF", 2) + U32(0);
    EXPECT_EQ(dbf.substr(488, 35), want);
    CompareWithReference(dbf, "types.dbf");
}

}  // namespace
}  // namespace qs::xbase
