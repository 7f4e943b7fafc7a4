/*
 * Exercises TCode, a code table that loads from fixed-length text or from indented text. In
 * fixed-length text a header line of per-level lengths comes first and the code lines are sorted
 * on load. In indented text the tab depth gives each line's level and file order is kept. The
 * tests cover the parent, child and sibling links built over the rows, subtree listing, lookups by
 * code or by a named column, typed input resolved under several modes, and conditions read from an
 * options file beside the code file and passed to an evaluation callback.
 */
#include "share/api/storage/Code.h"

#include "platform/base/Error.h"
#include "platform/encoding/Gbk.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

namespace qs::api {
namespace {

// Code files are GBK text with CR LF lines, as the code-group editor writes them.
std::string WriteCodeFile(const test::TempDir& dir, const std::string& name,
                          const std::vector<std::string>& lines)
{
    // Every line, the last included, ends in CR LF, so the loader always meets a line terminator
    // after the final code.
    std::string text;
    for (const auto& l : lines) text += l + "\r\n";
    // Only the content is converted to GBK; the returned path is what LoadFromFile is given, and
    // its stem becomes the table's name.
    return dir.WriteFile(name, enc::Utf8ToGbk(text)).string();  // names on disk are UTF-8
}

// Turns ListSubtree's out-parameter into a return value so each expectation fits in one
// expression; `self` decides whether the starting code is listed too.
std::vector<std::string> Subtree(const TCode& code, const std::string& of, bool self)
{
    std::vector<std::string> list;
    code.ListSubtree(of, list, self);
    return list;
}

using Strings = std::vector<std::string>;

TEST(CodeFixedLength, SortsDropsBlankLinesAndBuildsTheTree)
{
    test::TempDir dir;
    // Out of order, with blank and blank-only lines and blanks around the code and the name.
    const std::string file = WriteCodeFile(
        dir, "行业.COD", {"2\t2", "02\t工业", "", "0102 \t 小麦 \tx", "01\t农业", "   ", "0101\t水稻"});
    TCode code;
    // false selects the fixed-length format: the first line "2\t2" is the header (two levels, each
    // two characters long) and is not a code row.
    code.LoadFromFile(file, false);
    EXPECT_EQ(code.GetName(), "行业");
    // Seven lines give four rows: the empty line and the blanks-only line are dropped.
    ASSERT_EQ(code.GetCount(), 4);
    EXPECT_EQ(code.GetLevelCount(), 2);
    // The total length is the sum of the level lengths, 2 + 2 = 4.
    EXPECT_EQ(code.GetTotalLength(), 4);
    EXPECT_TRUE(code.IsHierarchical());
    EXPECT_EQ(code.GetCode(0), "01");
    EXPECT_EQ(code.GetCode(1), "0101");
    EXPECT_EQ(code.GetCode(2), "0102");
    EXPECT_EQ(code.GetCode(3), "02");
    // An index past the last row answers an empty code instead of raising.
    EXPECT_EQ(code.GetCode(4), "");
    EXPECT_EQ(code.GetCodeField("0102", 0), "小麦");  // the name column is trimmed
    // Field 0 is the first column after the code and field 1 the next; a missing column or an
    // unknown code answers an empty text.
    EXPECT_EQ(code.GetCodeField("0102", 1), "x");
    EXPECT_EQ(code.GetCodeField("0102", 2), "");
    EXPECT_EQ(code.GetCodeField("0103", 0), "");

    EXPECT_TRUE(code.IsTopCode("01"));
    EXPECT_TRUE(code.IsTopCode("02"));
    EXPECT_FALSE(code.IsTopCode("0101"));
    EXPECT_EQ(code.GetParentCode("0102"), "01");
    EXPECT_EQ(code.GetParentCode("01"), "");
    EXPECT_EQ(code.GetCodeLevel("0101"), 1);
    EXPECT_EQ(code.GetCodeLevel("02"), 0);
    // A code absent from the table answers level -1.
    EXPECT_EQ(code.GetCodeLevel("09"), -1);
    // Indices are in sorted order: 0 "01", 1 "0101", 2 "0102", 3 "02"; so the first child of row 0
    // is row 1, and a row without children answers -1.
    EXPECT_EQ(code.GetFirstChildIndex(0), 1);
    EXPECT_EQ(code.GetFirstChildIndex(1), -1);
    // The next sibling of "01" jumps over its whole subtree to row 3; the last child "0102" has
    // none.
    EXPECT_EQ(code.GetNextSiblingIndex(0), 3);
    EXPECT_EQ(code.GetNextSiblingIndex(1), 2);
    EXPECT_EQ(code.GetNextSiblingIndex(2), -1);
    EXPECT_EQ(code.GetProperty(2)->Prev, 1);
    EXPECT_FALSE(code.IsLeafCode("01"));
    EXPECT_TRUE(code.IsLeafCode("0101"));
    EXPECT_TRUE(code.IsLeafCode("02"));
    // An unknown code counts as a leaf.
    EXPECT_TRUE(code.IsLeafCode("missing"));
    // With false only the direct parent qualifies; with true a grandparent does too (see the
    // three-level test). A code is not its own ancestor.
    EXPECT_TRUE(code.IsAncestor("01", "0102", false));
    EXPECT_FALSE(code.IsAncestor("02", "0102", true));
    EXPECT_FALSE(code.IsAncestor("01", "01", true));

    EXPECT_EQ(Subtree(code, "01", false), (Strings{"0101", "0102"}));
    EXPECT_EQ(Subtree(code, "01", true), (Strings{"01", "0101", "0102"}));
    EXPECT_EQ(Subtree(code, "0102", false), Strings{});  // a last child: "02" is no descendant
    // An empty starting code lists the whole table in its sorted, depth-first order.
    EXPECT_EQ(Subtree(code, "", false), (Strings{"01", "0101", "0102", "02"}));
    EXPECT_EQ(Subtree(code, "77", true), Strings{});
}

TEST(CodeFixedLength, ThreeLevels)
{
    TCode code;
    // The trailing tab of the header adds no level: lengths 2, 2 and 3 give three levels and a
    // total of 7, so a seven-character code sits at level 2.
    code.LoadFromStrings({"2\t2\t3\t", "01", "0101", "0101001", "0101002", "0102", "02", "0201"}, "T", false);
    EXPECT_EQ(code.GetLevelCount(), 3);
    EXPECT_EQ(code.GetTotalLength(), 7);
    EXPECT_EQ(code.GetCodeLevel("0101002"), 2);
    EXPECT_EQ(code.GetParentCode("0101002"), "0101");
    EXPECT_TRUE(code.IsAncestor("01", "0101002", true));
    // "01" is the grandparent of "0101002", so the direct-parent form answers false.
    EXPECT_FALSE(code.IsAncestor("01", "0101002", false));
    EXPECT_EQ(Subtree(code, "0101", false), (Strings{"0101001", "0101002"}));
    // The listing is depth-first: "0102" follows the children of "0101".
    EXPECT_EQ(Subtree(code, "01", false), (Strings{"0101", "0101001", "0101002", "0102"}));
    EXPECT_EQ(code.GetNextSiblingIndex(code.IndexOfCode("0101")), code.IndexOfCode("0102"));
    EXPECT_EQ(code.GetNextSiblingIndex(code.IndexOfCode("01")), code.IndexOfCode("02"));
    EXPECT_EQ(code.GetParentCode("0201"), "02");
}

TEST(CodeFixedLength, SingleLengthIsFlat)
{
    TCode code;
    // A header with one length makes a flat table; its rows are still sorted, which puts "100" at
    // index 0.
    code.LoadFromStrings({"3", "200\tB", "100\tA", "150\tC"}, "F", false);
    EXPECT_TRUE(code.IsFlat());
    for (const char* c : {"100", "150", "200"}) {
        EXPECT_TRUE(code.IsTopCode(c)) << c;
        EXPECT_TRUE(code.IsLeafCode(c)) << c;
        EXPECT_EQ(code.GetCodeLevel(c), 0);
        EXPECT_EQ(code.GetParentCode(c), "");
    }
    EXPECT_EQ(code.GetCodeLevel("999"), 0);  // flat tables answer 0 for any code
    EXPECT_EQ(code.GetCode(0), "100");
}

TEST(CodeFixedLength, DuplicatesAreKeptAndFound)
{
    TCode code;
    // Both rows with code "01" are kept, so the count is 3 and each code is still found.
    code.LoadFromStrings({"2\t2", "01\tzz", "01\taa", "0101\t丙"}, "D", false);
    EXPECT_EQ(code.GetCount(), 3);
    EXPECT_GE(code.IndexOfCode("01"), 0);
    EXPECT_GE(code.IndexOfCode("0101"), 0);
    // The match is on the whole column text, and it answers the code of the row that holds it.
    EXPECT_EQ(code.FindCodeByField("zz", 0), "01");
    std::vector<std::string> all;
    code.ListCodes(all, 0, true);
    EXPECT_EQ(all, (Strings{"01 aa", "01 zz", "0101 丙"}));  // whole lines are sorted
}

TEST(CodeFixedLength, LookupDemandsExactCase)
{
    TCode code;
    // Lookups compare bytes exactly; the upper-case "A01" sorts before "b02", which gives indices
    // 0 and 1.
    code.LoadFromStrings({"3", "A01\tx", "b02\ty"}, "C", false);
    EXPECT_EQ(code.IndexOfCode("A01"), 0);
    EXPECT_EQ(code.IndexOfCode("a01"), -1);
    EXPECT_EQ(code.IndexOfCode("B02"), -1);
    EXPECT_EQ(code.IndexOfCode("b02"), 1);
}

TEST(CodeFixedLength, BadHeaderRaisesAndLeavesTheTableCleared)
{
    TCode code;
    code.LoadFromStrings({"2", "01"}, "ok", false);
    ASSERT_EQ(code.GetCount(), 1);
    // A non-numeric length in the header raises, and the table that had loaded before is cleared
    // rather than kept.
    EXPECT_THROW(code.LoadFromStrings({"2\tx", "01", "0101"}, "bad", false), Exception);
    EXPECT_EQ(code.GetCount(), 0);
    EXPECT_EQ(code.GetLevelCount(), 0);
    // More levels than a table can hold.
    EXPECT_THROW(code.LoadFromStrings({"1\t1\t1\t1\t1\t1\t1\t1\t1\t1\t1", "0"}, "deep", false), Exception);
    EXPECT_EQ(code.GetCount(), 0);
}

TEST(CodeIndented, KeepsFileOrderAndNestsByTabs)
{
    test::TempDir dir;
    const std::string file = WriteCodeFile(
        dir, "地区.JXW",
        {"B\t北方", "\tB2\t河北", "\t\t\tB2X\t深三级", "\tB1\t北京", "", "A\t南方", "\tA1 \t广东"});
    TCode code;
    // true selects the indented format: rows keep file order, and the count of leading tabs gives
    // the depth; the empty line is dropped, which leaves six codes.
    code.LoadFromFile(file, true);
    EXPECT_EQ(code.GetName(), "地区");
    ASSERT_EQ(code.GetCount(), 6);
    EXPECT_EQ(code.GetCode(0), "B");
    EXPECT_EQ(code.GetCode(1), "B2");
    EXPECT_EQ(code.GetCode(2), "B2X");
    EXPECT_EQ(code.GetCode(5), "A1");  // trimmed
    // The line with three leading tabs makes four levels; the total length answers 3 here, as long
    // as "B2X".
    EXPECT_EQ(code.GetLevelCount(), 4);
    EXPECT_EQ(code.GetTotalLength(), 3);
    for (const char* c : {"A", "A1", "B", "B1", "B2", "B2X"}) EXPECT_GE(code.IndexOfCode(c), 0) << c;
    EXPECT_EQ(code.GetParentCode("B2X"), "B2");  // more than one level deeper: still its predecessor's child
    EXPECT_EQ(code.GetParentCode("B1"), "B");    // after the deep line, back to its own parent
    EXPECT_EQ(code.GetParentCode("A1"), "A");
    EXPECT_TRUE(code.IsTopCode("A"));
    // Rows are 0 "B", 1 "B2", 2 "B2X", 3 "B1", 4 "A", 5 "A1"; the sibling of "B" is "A", and the
    // sibling of "B2" jumps over "B2X" to "B1".
    EXPECT_EQ(code.GetNextSiblingIndex(0), 4);
    EXPECT_EQ(code.GetNextSiblingIndex(1), 3);
    EXPECT_EQ(code.GetNextSiblingIndex(3), -1);
    // Indented tables list subtrees in file order, unsorted.
    EXPECT_EQ(Subtree(code, "B", false), (Strings{"B2", "B2X", "B1"}));
    EXPECT_EQ(code.GetCodeField("B1", 0), "北京");
}

TEST(CodeIndented, FirstLineIndentedHangsAtTheTop)
{
    TCode code;
    // The indented first line has no line above it to hang from, so it becomes a top row with
    // parent index -1.
    code.LoadFromStrings({"\tX\tx", "Y\ty", "\tY1\ty1"}, "I", true);
    ASSERT_EQ(code.GetCount(), 3);
    EXPECT_EQ(code.GetParentIndex(0), -1);
    EXPECT_EQ(code.GetParentCode("Y1"), "Y");
    EXPECT_TRUE(code.IsTopCode("Y"));
}

TEST(CodeLookup, ByFieldListsAndTypedInput)
{
    TCode code;
    code.LoadFromStrings({"2", "01\t国税", "02\t地税", "03\t外税"}, "税种", false);
    EXPECT_EQ(code.FindCodeByField("地税", 0), "02");
    // A partial name such as the first character finds nothing.
    EXPECT_EQ(code.FindCodeByField("地", 0), "");
    std::vector<std::string> list;
    // Each comma-separated name maps to its code in input order; the codes are joined with commas
    // and also replace the list's contents.
    EXPECT_EQ(code.CodesOfFieldList("外税,国税", &list, 0), "03,01");
    EXPECT_EQ(list, (Strings{"03", "01"}));
    EXPECT_EQ(code.CodesOfFieldList("地税", &list, 0), "02");
    EXPECT_EQ(list, (Strings{"02"}));  // set, not appended to
    // A name not found leaves an empty slot after its comma, but when no name is found at all the
    // result is simply empty.
    EXPECT_EQ(code.CodesOfFieldList("外税,无", nullptr, 0), "03,");
    EXPECT_EQ(code.CodesOfFieldList("无,也无", nullptr, 0), "");

    struct Case {
        const char* input;
        int mode;
        const char* code;
    };
    // Each case gives the input, the mode and the expected code. Under mode 4 the parenthesised
    // "99" is passed over and the name finds "02". Under mode 5 the parenthesised "03" wins. "99
    // 外税" under mode 2 finds nothing even though the name exists.
    const Case cases[] = {
        {"", 2, ""},           {"02", 9, "02"},      {"地税", 0, "02"},  // not a code: looked up by name
        {"地税", 1, "02"},     {"01 国税", 2, "01"}, {"国税 03", 3, "03"}, {"地税(99)", 4, "02"},
        {"地税(03)", 5, "03"}, {"xx", 0, ""},        {"99 外税", 2, ""},   {"(", 5, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(code.ResolveCodeInput(c.input, 0, c.mode), c.code) << c.input << " " << c.mode;
}

TEST(CodeConditions, UseTheTasksEvaluator)
{
    test::TempDir dir;
    // The options file next to it shares the stem "G"; only its keys under "code." are read, and
    // the "other" line plays no part.
    const std::string file = WriteCodeFile(dir, "G.COD", {"2\t2", "01\ta", "0101\tb", "02\tc"});
    dir.WriteFile("G.CO$", enc::Utf8ToGbk("code.conditionhzexp=@code<>\"02\" and @rpt=@rpt\r\n"
                                          "code.topcodehzexp=top(@RPT,@rpt)\r\n"
                                          "code.notshowtopcode=true\r\n"
                                          "code.codesumconditionhzexp=sum(@code,@cell,@parent)\r\n"
                                          "other=kept out\r\n"));
    std::vector<std::pair<std::string, std::string>> calls;
    // The callback records each call. It answers "01" for expressions starting with "top(", "F"
    // for an expression that compares "02" with itself, and "T" otherwise.
    TCode code([&calls](const std::string& rpt, const std::string& exp) {
        calls.emplace_back(rpt, exp);
        if (exp.rfind("top(", 0) == 0) return std::string("01");
        return std::string(exp.find("\"02\"<>\"02\"") == std::string::npos ? "T" : "F");
    });
    code.LoadFromFile(file, false);
    EXPECT_FALSE(code.ShowTopCode());
    EXPECT_TRUE(code.CodeMeetsCondition("01", "R1"));
    // @code is replaced by the code text as given, and @rpt by the report name.
    EXPECT_EQ(calls.back(), (std::pair<std::string, std::string>("R1", "01<>\"02\" and R1=R1")));
    // A code passed with its quotes turns the condition into "02"<>"02", for which the callback
    // answers "F".
    EXPECT_FALSE(code.CodeMeetsCondition("\"02\"", "R1"));
    EXPECT_EQ(code.GetTopCode("R2"), "01");
    EXPECT_EQ(calls.back().second, "top(R2,R2)");          // "@rpt" replaced ignoring case
    // A leaf code answers false.
    EXPECT_FALSE(code.CodeSumApplies("0101", "R", "A1"));  // leaf
    EXPECT_TRUE(code.CodeSumApplies("01", "R", "B7"));
    // @cell takes the cell name, and @parent becomes empty here.
    EXPECT_EQ(calls.back().second, "sum(01,B7,)");

    // Without a callback: a display condition hides every code, no top code, code sums always apply.
    code.SetOnEvaluate({});
    EXPECT_FALSE(code.CodeMeetsCondition("01", "R"));
    EXPECT_EQ(code.GetTopCode("R"), "");
    EXPECT_TRUE(code.CodeSumApplies("01", "R", "A1"));

    // A table without an options file: no condition, so every code shows.
    TCode plain;
    plain.LoadFromStrings({"2", "01"}, "P", false);
    // Without an options file there is no condition, and the top code shows.
    EXPECT_TRUE(plain.CodeMeetsCondition("01", "R"));
    EXPECT_TRUE(plain.ShowTopCode());
}

}  // namespace
}  // namespace qs::api
