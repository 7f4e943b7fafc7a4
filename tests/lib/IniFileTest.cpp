#include "lib/IniFile.h"

#include "platform/base/Error.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using qs::lib::TIniFile;
using qs::test::ReadFileBytes;
using qs::test::TempDir;

// A hand-written file with what editors leave behind: a comment, blank lines, blanks around "=", a key
// without a value, a quoted value, LF-only lines in one place and CR LF elsewhere, and a last line
// without a line end.
const std::string kForeign =
    "; written by hand\r\n"
    "[Other]\r\n"
    "  Alpha =  one  \r\n"
    "NoValue\r\n"
    "\r\n"
    "[Main]\n"
    "Path=\"C:\\Program Files\\x\"\n"
    "Count = 7\r\n"
    "\r\n"
    "[Tail]\r\n"
    "z=last";

TEST(IniFile, ReadsAsProfileFilesDo)
{
    TempDir dir;
    TIniFile ini(dir.WriteFile("a.ini", kForeign).string());
    EXPECT_EQ(ini.ReadString("other", "ALPHA", "?"), "one");                 // case-blind, trimmed
    EXPECT_EQ(ini.ReadString("MAIN", "path", "?"), "C:\\Program Files\\x");  // one pair of quotes removed
    EXPECT_EQ(ini.ReadString("Other", "NoValue", "?"), "");
    EXPECT_EQ(ini.ReadString("Other", "Count", "?"), "?");  // belongs to another section
    EXPECT_EQ(ini.ReadString("Missing", "z", "dflt"), "dflt");
    EXPECT_EQ(ini.ReadInteger("Main", "Count", -1), 7);
    EXPECT_EQ(ini.ReadString("Tail", "z", ""), "last");
    EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"Other", "Main", "Tail"}));
    EXPECT_EQ(ini.ReadSection("other"), (std::vector<std::string>{"Alpha", "NoValue"}));
    EXPECT_TRUE(ini.ValueExists("OTHER", "novalue"));
    EXPECT_FALSE(ini.ValueExists("Other", "written by hand"));
}

TEST(IniFile, WriteChangesOnlyItsOwnLine)
{
    TempDir dir;
    std::string name = dir.WriteFile("a.ini", kForeign).string();
    {
        TIniFile ini(name);
        ini.WriteString("main", "COUNT", "8");
        ini.UpdateFile();
    }
    std::string expected = kForeign;
    expected.replace(expected.find("Count = 7"), 9, "Count=8");
    EXPECT_EQ(ReadFileBytes(name), expected);
}

TEST(IniFile, NewKeysJoinTheirSectionAndNewSectionsGoLast)
{
    TempDir dir;
    std::string name = dir.WriteFile("a.ini", kForeign).string();
    {
        TIniFile ini(name);
        ini.WriteString("Other", "Beta", "two");  // before the blank line that ends the section
        ini.WriteString("Tail", "y", "1");        // the last line gets a line end first
        ini.WriteInteger("New", "n", -5);
        ini.UpdateFile();
    }
    std::string expected =
        "; written by hand\r\n[Other]\r\n  Alpha =  one  \r\nNoValue\r\nBeta=two\r\n\r\n"
        "[Main]\nPath=\"C:\\Program Files\\x\"\nCount = 7\r\n\r\n"
        "[Tail]\r\nz=last\r\ny=1\r\n\r\n[New]\r\nn=-5\r\n";
    EXPECT_EQ(ReadFileBytes(name), expected);
    TIniFile again(name);
    EXPECT_EQ(again.ReadInteger("new", "N", 0), -5);
    EXPECT_EQ(again.ReadString("Other", "beta", ""), "two");
}

TEST(IniFile, DeletingKeepsTheRest)
{
    TempDir dir;
    std::string name = dir.WriteFile("a.ini", kForeign).string();
    TIniFile ini(name);
    ini.DeleteKey("Other", "alpha");
    ini.EraseSection("MAIN");
    ini.DeleteKey("Other", "nothing-here");
    ini.UpdateFile();
    EXPECT_EQ(ReadFileBytes(name), "; written by hand\r\n[Other]\r\nNoValue\r\n\r\n[Tail]\r\nz=last");
}

TEST(IniFile, GbkOnDiskUtf8InMemory)
{
    TempDir dir;
    std::string name = (dir / "task.ini").string();
    TIniFile ini(name);
    ini.WriteString("任务注册信息", "Guid", "信息");
    ini.UpdateFile();
    // 任务注册信息 in GBK: C8CE CEF1 D7A2 B2E1 D0C5 CFA2; 信息: D0C5 CFA2.
    EXPECT_EQ(ReadFileBytes(name),
              "[\xC8\xCE\xCE\xF1\xD7\xA2\xB2\xE1\xD0\xC5\xCF\xA2]\r\n"
              "Guid=\xD0\xC5\xCF\xA2\r\n");
    EXPECT_EQ(TIniFile(name).ReadString("任务注册信息", "GUID", ""), "信息");
}

TEST(IniFile, IntegersAndBooleans)
{
    TempDir dir;
    std::string name =
        dir.WriteFile("a.ini", "[s]\r\nhex=$1F\r\nhex2=0x10\r\nbad=12abc\r\nneg= -3\r\nzero=0\r\nempty=\r\n")
            .string();
    TIniFile ini(name);
    EXPECT_EQ(ini.ReadInteger("s", "hex", 0), 31);
    EXPECT_EQ(ini.ReadInteger("s", "hex2", 0), 16);
    EXPECT_EQ(ini.ReadInteger("s", "bad", 99), 99);
    EXPECT_EQ(ini.ReadInteger("s", "neg", 0), -3);
    EXPECT_EQ(ini.ReadInteger("s", "empty", 4), 4);
    EXPECT_FALSE(ini.ReadBool("s", "zero", true));
    EXPECT_TRUE(ini.ReadBool("s", "hex", false));
    EXPECT_TRUE(ini.ReadBool("s", "empty", true));
    ini.WriteBool("s", "flag", true);
    EXPECT_EQ(ini.ReadString("s", "flag", ""), "1");
}

TEST(IniFile, FailedWriteIsReportedAndLeavesNoFile)
{
    TempDir dir;
    std::string name = (dir / "missing-folder" / "a.ini").string();
    TIniFile ini(name);
    ini.WriteString("s", "k", "v");
    EXPECT_THROW(ini.UpdateFile(), qs::Exception);
    EXPECT_TRUE(ini.Modified());
}

TEST(IniFile, ReadIniStringCutsLongValuesOnWholeCharacters)
{
    TempDir dir;
    // 2046 ASCII bytes, then a two-byte character that would end at byte 2048: it is cut off whole.
    std::string value = std::string(2046, 'a') + "信" + "tail";
    std::string name = (dir / "a.ini").string();
    TIniFile ini(name);
    ini.WriteString("s", "k", value);
    ini.UpdateFile();
    EXPECT_EQ(qs::lib::ReadIniString("S", "K", "", name), std::string(2046, 'a'));
    EXPECT_EQ(qs::lib::ReadIniString("S", "none", "d", name), "d");
}

}  // namespace
