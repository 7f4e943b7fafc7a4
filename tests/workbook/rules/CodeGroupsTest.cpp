// Code-group files as the code-group editor writes and reads them: the structure line and the structure
// typed as "3-2-1", the normalised lines of a group file on disk (GBK), the rules a code line must meet in
// the grid and in the text view, locating codes, the caption file with its digest and conversion, free
// import names, the groups of a folder and the system code library's folder.
#include "workbook/rules/CodeGroups.h"

#include "lib/Md5.h"
#include "lib/RegUtils.h"
#include "lib/RtlText.h"
#include "platform/base/App.h"
#include "platform/base/Error.h"
#include "platform/encoding/Gbk.h"
#include "platform/registry/Registry.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"
#include "workbook/rules/PropTexts.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace qs::workbook {
namespace {

using Lines = std::vector<std::string>;

// Covers both forms of a structure: the tab-separated line that heads a group file and the
// dash-separated text a user types. Each case checks what the parser returns and the lengths it
// leaves behind.
TEST(CodeStructure, StructureLinesAndTypedStructures)
{
    struct LineCase {
        std::string line;
        bool ok;
        std::vector<int> lengths;
    };
    // Spaces around each tab-separated number are tolerated, so " 4 \t 2 " gives {4, 2}. A zero
    // length, a non-digit, a plain space used as the separator or an empty line each fail.
    for (const LineCase& c : std::vector<LineCase>{{"3\t2\t1", true, {3, 2, 1}},
                                                   {" 4 \t 2 ", true, {4, 2}},
                                                   {"3\t0", false, {}},
                                                   {"3\tx", false, {}},
                                                   {"3 2", false, {}},
                                                   {"", false, {}}}) {
        // The vector starts as {9}, so the comparison shows the parser replaces its contents: a
        // success leaves only the parsed lengths and a failure leaves it empty rather than still
        // holding 9.
        std::vector<int> lengths{9};
        EXPECT_EQ(ParseStructureLine(c.line, lengths), c.ok) << c.line;
        EXPECT_EQ(lengths, c.lengths) << c.line;
    }
    EXPECT_EQ(MakeStructureLine({3, 2, 1}), "3\t2\t1");
    EXPECT_EQ(MakeStructureLine({3, 0, 1}), "3");  // stops at the first length below 1
    EXPECT_EQ(StructureText({3, 2, 1}), "3-2-1");

    struct TextCase {
        std::string text;
        std::vector<int> lengths;
        std::string error;
        std::string caption;
    };
    // Typed text keeps the lengths read before the first bad segment. "3-x-1" and "3--1" yield {3}
    // with the bad-number error, "3-0-1" yields {3} with the zero-segment error, and an empty text
    // gives no lengths with the zero-segment error.
    const std::vector<TextCase> texts = {
        {"3-2-1", {3, 2, 1}, "", ""},
        {"3-x-1", {3}, kBadNumber, kBadNumberCaption},
        {"3--1", {3}, kBadNumber, kBadNumberCaption},
        {"3-0-1", {3}, kZeroSegment, kZeroSegmentCaption},
        {"", {}, kZeroSegment, kZeroSegmentCaption},
        {"1-1-1-1-1-1-1-1-1-1-1-1", std::vector<int>(10, 1), "", ""},  // at most ten segments are read
    };
    for (const TextCase& c : texts) {
        // Each entry carries the lengths, the error and its caption together; a valid text leaves
        // both error strings empty.
        const TStructureEntry entry = ParseStructureText(c.text);
        EXPECT_EQ(entry.Lengths, c.lengths) << c.text;
        EXPECT_EQ(entry.Error, c.error) << c.text;
        EXPECT_EQ(entry.ErrorCaption, c.caption) << c.text;
    }
    // Each listed punctuation mark is refused in a group name; letters, digits and the space are
    // accepted.
    for (char c : std::string("~!@#$%^&*()_-+={[}]':;<,>.?/|`\"\\"))
        EXPECT_FALSE(IsGroupNameCharAllowed(c)) << c;
    for (char c : std::string("aZ09 ")) EXPECT_TRUE(IsGroupNameCharAllowed(c)) << c;
}

TEST(CodeGroupFile, IsNormalisedAndWrittenInGbk)
{
    test::TempDir dir;
    const std::string file = dir.Str() + "HY.COD";
    // Out of order, a blank line, a duplicate code (its sorted-first line stays) and mixed case.
    SaveGroupFile(file, {"2\t1", "02b\t乙", "", "01a\t甲\t\t辅", "02b\tAAA", "01A\t大写"});
    // The structure line is written first and lines end in CR LF, so the first five bytes are "2",
    // tab, "1", CR, LF.
    EXPECT_EQ(test::ReadFileBytes(dir / "HY.COD").substr(0, 5), "2\t1\r\n");
    // The text appears as its GBK bytes, which shows the file is not stored as UTF-8.
    EXPECT_NE(test::ReadFileBytes(dir / "HY.COD").find(enc::Utf8ToGbk("甲")), std::string::npos);
    // On reading back, the blank line is gone and the duplicate code "02b" keeps "AAA", because
    // its ASCII bytes sort below the GBK bytes of 乙. The empty inner field of the 01a line
    // survives.
    const Lines lines = LoadGroupFile(file);
    // Sorted ignoring ASCII case, then by GBK bytes (大 before 甲); 01a and 01A are two codes.
    EXPECT_EQ(lines, (Lines{"2\t1", "01A\t大写", "01a\t甲\t\t辅", "02b\tAAA"}));
    EXPECT_TRUE(IsValidCodeFile(file));
    // "3-2" is the typed form, not a tab-separated structure line, so this file is rejected. A
    // file that does not exist is rejected as well instead of raising an error.
    SaveGroupFile(dir.Str() + "bad.txt", {"3-2", "001\tx"});
    EXPECT_FALSE(IsValidCodeFile(dir.Str() + "bad.txt"));
    EXPECT_FALSE(IsValidCodeFile(dir.Str() + "missing.COD"));
    // Trailing empty cells are dropped and inner ones kept, so the third cell stays as an empty
    // field between two tabs; a row of empty cells joins to "".
    EXPECT_EQ(JoinRowCells({"01", "甲", "", "辅", "", ""}), "01\t甲\t\t辅");
    EXPECT_EQ(JoinRowCells({"", ""}), "");
}

TEST(CodeRules, GridRowsBreakTheRulesInOrder)
{
    // The segments 3, 2 and 1 add up to 6, the full code length the length message quotes.
    const std::vector<int> lengths{3, 2, 1};
    struct Case {
        std::vector<std::string> row;
        TCodeFault withTexts;
        TCodeFault codeOnly;
        std::string message;
    };
    // This row already sits in the grid at index 0, so a row 1 holding "001011" collides with it.
    const std::vector<std::vector<std::string>> others = {{"001011", "已有"}};
    // Each row passes every rule before the one it breaks. The row with both texts empty fails
    // only when texts are checked; with the last argument false it counts as valid.
    const std::vector<Case> cases = {
        {{"", "x"}, TCodeFault::Empty, TCodeFault::Empty, "代码不能为空!"},
        {{"001 01", "x"}, TCodeFault::Blank, TCodeFault::Blank, "代码中不能包含\" \"(空格)"},
        {{"00101", "x"}, TCodeFault::Length, TCodeFault::Length, "第2个代码不符合结构(长度为：6位)！"},
        {{"001011", "x"}, TCodeFault::Duplicate, TCodeFault::Duplicate, "代码\"001011\"已存在！"},
        {{"001012", "", ""}, TCodeFault::NoText, TCodeFault::None, "文字串至少有一项不为空!"},
        {{"001012", "", "辅"}, TCodeFault::None, TCodeFault::None, ""},
    };
    for (const Case& c : cases) {
        std::vector<std::vector<std::string>> rows = others;
        rows.push_back(c.row);
        // Index 1 selects the appended row under test; the others are only compared against.
        EXPECT_EQ(CheckCodeRow(rows, 1, lengths, true), c.withTexts) << c.row[0];
        EXPECT_EQ(CheckCodeRow(rows, 1, lengths, false), c.codeOnly) << c.row[0];
        // The message shows the row index as a 1-based count ("第2个" for index 1) and quotes 6 as
        // the required length.
        EXPECT_EQ(CodeFaultMessage(c.withTexts, 1, c.row[0], 6), c.message) << c.row[0];
    }
    // Code lengths count GBK bytes, as the tree of a group does.
    EXPECT_EQ(CheckCodeRow({{"甲乙丙", "x"}}, 0, lengths, true), TCodeFault::None);
}

// The result is the error text plus, through the out parameter, the line it concerns, or -1 when
// the text is acceptable.
TEST(CodeRules, TheTextViewTestsItsLines)
{
    struct Case {
        Lines lines;
        std::string error;
        int line;
    };
    // An empty text passes. The first line must be the tab-separated structure. The reported line
    // skips blank lines: "0010 1" sits at index 3 but is reported as 2 because the blank line
    // before it is not counted. A code line with no tab fails for having no text, and a duplicate
    // gets a message that differs from the grid's.
    const std::vector<Case> cases = {
        {{}, "", -1},
        {{"3\t2\t1", "001011\tx", "", "001012\ty"}, "", -1},
        {{"3-2-1", "001011\tx"}, kTextStructure, 0},
        {{"3\t2\t1", "00101\tx"}, "第1个代码不符合结构(长度为：6位)！", 1},
        {{"3\t2\t1", "", "001011\tx", "0010 1\tx"}, "代码中不能包含\" \"(空格)", 2},
        {{"3\t2\t1", "001011\tx", "001011\ty"}, "代码001011已经存在!", 2},
        {{"3\t2\t1", "001011", "001012\t\t"}, "代码001011对应的文字串至少应该有一段不为空!", 1},
    };
    for (const Case& c : cases) {
        // Starting from 99 shows that both an accepted text and an error overwrite the out
        // parameter.
        int line = 99;
        EXPECT_EQ(CheckGroupText(c.lines, line), c.error) << c.lines.size();
        EXPECT_EQ(line, c.line) << c.error;
    }
}

// A plain pattern matches the start of a code. A leading space makes it match the end ("0201" with
// " 01"), while trailing spaces are ignored ("01  " still matches "0102" by prefix). A pattern
// longer than the code does not match.
TEST(CodeRules, PatternsLocateByPrefixOrSuffix)
{
    struct Case {
        const char* code;
        const char* pattern;
        bool match;
    };
    for (const Case& c : std::vector<Case>{{"0101", "01", true},
                                           {"0201", "01", false},
                                           {"0201", " 01", true},
                                           {"0102", " 01", false},
                                           {"0102", "01  ", true},
                                           {"01", "011", false}})
        EXPECT_EQ(CodeMatchesPattern(c.code, c.pattern), c.match) << c.code << "|" << c.pattern;
}

// Group writes name.COD into the temporary folder, by default with a one-segment structure "2" and
// a single code. Read returns the stored lines unsorted, whereas LoadGroupFile sorts them.
class CaptionFiles : public ::testing::Test {
protected:
    std::string Group(const std::string& name, const Lines& lines = {"2", "01\ta"})
    {
        const std::string file = dir.Str() + name + ".COD";
        SaveGroupFile(file, lines);
        return file;
    }
    Lines Read(const std::string& file) { return lib::LoadTextLines(file); }

    App app;
    test::TempDir dir;
};

TEST_F(CaptionFiles, ShortFilesCountAsAbsentAndLevelNamesKeepOtherPairs)
{
    const std::string group = Group("A");
    // Eleven lines are fewer than the twelve default captions, so the caption file is treated as
    // absent.
    SaveGroupFile(CaptionFileOf(group), Lines(11, "x"));
    // An absent caption file reads as the defaults followed by an empty thirteenth line for
    // properties.
    Lines lines = ReadCaptionLines(group);
    Lines expected = DefaultCodeCaptions();
    expected.emplace_back();
    EXPECT_EQ(lines, expected);
    EXPECT_EQ(expected[2], "主文字串");
    EXPECT_EQ(expected[11], "辅文字串9");

    // The thirteenth line holds key=value pairs separated by semicolons; a value may itself
    // contain "=", as "x=1" does.
    lines.back() = "code.hash=abc;code.condition=x=1";
    // The names are trimmed and padded to ten comma-separated slots (two names and eight empty
    // ones, so nine commas), and the pair is appended after the existing ones.
    lines.back() = SetLevelNames(lines.back(), {" 省 ", "市"});
    EXPECT_EQ(lines.back(), "code.hash=abc;code.condition=x=1;code.levelName=省,市,,,,,,,,");
    EXPECT_EQ(LevelNamesOf(lines.back())[1], "市");
    // Only the first "=" of a pair separates key from value, so "x=1" comes back whole.
    EXPECT_EQ(GetPropValue(lines.back(), "code.condition"), "x=1");
    WriteCaptionLines(group, lines);
    EXPECT_EQ(ReadCaptionLines(group), lines);
}

TEST_F(CaptionFiles, HashesAndConversionForPackages)
{
    const std::string a = Group("A");
    // The digest is the MD5 of the group file's bytes as 32 hexadecimal characters.
    const std::string digest = lib::MD5DigestToStr(lib::MD5File(a));
    ASSERT_EQ(digest.size(), 32U);
    // Without a caption file: the defaults and a line holding only the digest.
    UpdateCodeHash(a);
    Lines expected = DefaultCodeCaptions();
    expected.push_back("code.hash=" + digest);
    EXPECT_EQ(Read(CaptionFileOf(a)), expected);

    // An existing line 13 keeps its pairs; the digest follows the file.
    const std::string b = Group("B", {"1", "1\tb"});
    Lines captions = DefaultCodeCaptions();
    captions.push_back("code.levelName=甲,乙;code.hash=old");
    WriteCaptionLines(b, captions);
    // The stale "code.hash=old" is replaced where it stands, and the level names before it are
    // kept.
    UpdateCodeHash(b);
    const std::string digestB = lib::MD5DigestToStr(lib::MD5File(b));
    EXPECT_EQ(Read(CaptionFileOf(b)).back(), "code.levelName=甲,乙;code.hash=" + digestB);

    UpdateCodeHash(dir.Str() + "missing.COD");  // skipped
    // The caption file of group X.COD is X.CO$, and none is created for a missing group.
    EXPECT_FALSE(std::filesystem::exists(dir / "missing.CO$"));

    const std::string c = Group("C");  // no caption file: not converted
    (void)c;
    test::TempDir target;
    // Every group in the folder, C included, gets a caption file here. C's is deleted again so
    // that C has none when the conversion runs.
    UpdateCodeHashes(dir.Str());  // gives C a caption file
    std::filesystem::remove(dir / "C.CO$");
    const std::string d = Group("D");
    SaveGroupFile(CaptionFileOf(d), {"号", "码"});  // short: the defaults fill the rest
    ConvertCaptionFiles(dir.Str(), target.Str());
    const Lines converted = Read(target.Str() + "B.CO$");
    ASSERT_EQ(converted.size(), 14U);
    EXPECT_EQ(converted[0], "code.caption0=序号");
    EXPECT_EQ(converted[11], "code.caption11=辅文字串9");
    EXPECT_EQ(converted[12], "code.levelName=甲,乙");
    EXPECT_EQ(converted[13], "code.hash=" + digestB);
    EXPECT_FALSE(std::filesystem::exists(target / "C.CO$"));
    const Lines shortOne = Read(target.Str() + "D.CO$");
    // D's two stored lines become captions 0 and 1; from caption 2 on, the defaults are used.
    EXPECT_EQ(shortOne[0], "code.caption0=号");
    EXPECT_EQ(shortOne[2], "code.caption2=主文字串");
}

TEST_F(CaptionFiles, FreeNamesAndTheGroupsOfAFolder)
{
    Group("HY");
    EXPECT_EQ(FreeGroupName(dir.Str(), "CP"), "CP");
    // HY is taken, so the first suffix tried, _1, is returned; once HY_1 exists the answer moves
    // to _2.
    EXPECT_EQ(FreeGroupName(dir.Str(), "HY"), "HY_1");
    Group("HY_1");
    EXPECT_EQ(FreeGroupName(dir.Str(), "HY"), "HY_2");

    // Loading reads the group files of the folder, here HY and HY_1.
    TCodeGroupSet set;
    set.Load(dir.Str());
    ASSERT_EQ(set.Groups().size(), 2U);
    EXPECT_FALSE(set.Add("hy", {2}));  // names match ignoring case
    // The structure is stored as MakeStructureLine builds it, so {3, 0, 2} becomes "3", and the
    // new group holds only that line.
    ASSERT_TRUE(set.Add("New", {3, 0, 2}));
    EXPECT_EQ(set.Groups().back().Lines, Lines{"3"});
    EXPECT_FALSE(std::filesystem::exists(dir / "New.COD"));  // written on save only

    const int hy = set.IndexOf("HY");
    // HY gets a caption file so the rename can be seen to carry it along.
    WriteCaptionLines(set.FileOf("HY"), DefaultCodeCaptions());
    // "hy_1" clashes with HY_1 when case is ignored, so Change throws before any file is touched.
    EXPECT_THROW(set.Change(hy, "hy_1", {4}), Exception);
    EXPECT_TRUE(std::filesystem::exists(dir / "HY.COD"));  // nothing moved
    // A valid change renames both the .COD and the .CO$ file and rewrites the structure line as
    // "2\t2".
    set.Change(hy, "HY2", {2, 2});
    EXPECT_FALSE(std::filesystem::exists(dir / "HY.COD"));
    EXPECT_TRUE(std::filesystem::exists(dir / "HY2.COD"));
    EXPECT_TRUE(std::filesystem::exists(dir / "HY2.CO$"));
    // The index of the group stays the same after its rename.
    EXPECT_EQ(set.Groups()[static_cast<std::size_t>(hy)].Lines.front(), "2\t2");

    // Removing a group deletes its group file and its caption file.
    set.Remove(set.IndexOf("HY2"));
    EXPECT_FALSE(std::filesystem::exists(dir / "HY2.COD"));
    EXPECT_FALSE(std::filesystem::exists(dir / "HY2.CO$"));
    // Put replaces the lines of the unsaved group "New" and normalises them. The duplicate "b"
    // keeps "b\tx" because x sorts before z. The lines reach the disk only when Save is called.
    const int put = set.Put("New", {"1", "b\tx", "a\ty", "b\tz"});
    EXPECT_EQ(set.Groups()[static_cast<std::size_t>(put)].Lines, (Lines{"1", "a\ty", "b\tx"}));
    set.Save(put);
    EXPECT_EQ(LoadGroupFile(dir.Str() + "New.COD"), (Lines{"1", "a\ty", "b\tx"}));
}

TEST_F(CaptionFiles, TheLibraryLiesUnderTheInstallationFolder)
{
    test::TempDir reg;
    test::TempDir install;
    test::TempDir home;
    // Both environment variables point the registry storage and the home folder at temporary
    // folders for this test.
    test::ScopedEnv regDir("QUILLSTACK_REGISTRY_DIR", reg.Str());
    test::ScopedEnv homeDir("QUILLSTACK_HOME", home.Str());
    // With no installpath value, the library folder is sysCode/ under the home folder.
    EXPECT_EQ(GetSysCodeDir(), home.Str() + "sysCode/");
    lib::RegWriteString(reg::Root::LocalMachine, "Software\\Morvane\\Quillstack\\", "installpath",
                        install.Str());
    // A stored installpath that exists moves the library under it, and the folder is created
    // there.
    EXPECT_EQ(GetSysCodeDir(), install.Str() + "sysCode/");
    EXPECT_TRUE(std::filesystem::is_directory(install / "sysCode"));
    // An installpath that does not exist falls back to the home folder again.
    lib::RegWriteString(reg::Root::LocalMachine, "Software\\Morvane\\Quillstack\\", "installpath",
                        "/no/such/dir");
    EXPECT_EQ(GetSysCodeDir(), home.Str() + "sysCode/");
}

}  // namespace
}  // namespace qs::workbook
