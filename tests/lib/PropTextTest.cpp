#include "lib/PropText.h"

#include "lib/IntList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

using namespace qs::lib;

TEST(PropText, DefaultsAreLeftOut)
{
    std::string text;
    WritePropStr(text, "Caption", "abc", "abc");
    WritePropBool(text, "IsVisible", true, true);
    EXPECT_EQ(text, "");
    WritePropBool(text, "IsVisible", false, true);
    EXPECT_EQ(text, "IsVisible=false");
    // A value equal to its default leaves an existing line of another value as it is.
    WritePropStr(text, "Caption", "old", "");
    WritePropStr(text, "Caption", "x", "x");
    EXPECT_EQ(text, "IsVisible=false\r\nCaption=old");
    // The default is compared exactly, case included.
    WritePropStr(text, "caption", "ABC", "abc");
    EXPECT_EQ(text, "IsVisible=false\r\nCaption=ABC");
}

TEST(PropText, ValuesAreStoredEscaped)
{
    std::string text;
    WritePropStr(text, "Title", "a b\tc\\d", "");
    EXPECT_EQ(text, "Title=a\\u20b\\tc\\\\d");
    EXPECT_EQ(ReadPropStr(text, "TITLE", ""), "a b\tc\\d");
    // "=" in the escaped text: the value is quoted; a leading quote too.
    WritePropStr(text, "Cond", "x=1", "");
    WritePropStr(text, "Quote", "\"q\"", "");
    EXPECT_EQ(text, "Title=a\\u20b\\tc\\\\d\r\nCond=\"x=1\"\r\nQuote=\"\"\"q\"\"\"");
    EXPECT_EQ(ReadPropStr(text, "Cond", ""), "x=1");
    EXPECT_EQ(ReadPropStr(text, "Quote", ""), "\"q\"");
    EXPECT_EQ(ReadPropStr(text, "Missing", "dflt"), "dflt");
}

TEST(PropText, TypedWritersAlwaysWrite)
{
    std::string text;
    WritePropBoolText(text, "B", true);
    WritePropInt(text, "I", -42);
    WritePropFloat(text, "F", 0.1);
    WritePropFloat(text, "G", 1e20);
    WritePropFloat(text, "H", 2.5);
    WritePropPoint(text, "FixRowCol", TIntPair{2, 3});
    EXPECT_EQ(text, "B=true\r\nI=-42\r\nF=0.1\r\nG=1E20\r\nH=2.5\r\nFixRowCol=\"x=2;y=3\"");
    EXPECT_EQ(ReadPropInt(text, "i"), -42);
    EXPECT_EQ(ReadPropByte(text, "I"), 214);  // the low 8 bits of -42
    EXPECT_EQ(ReadPropInt(text, "Absent"), 0);
    EXPECT_EQ(ReadPropInt(text, "F"), 0);  // not an integer
}

TEST(PropText, Booleans)
{
    std::string text = "A=true\r\nB=True\r\nC=false\r\nD=";
    EXPECT_TRUE(ReadPropBool(text, "A", false));
    EXPECT_FALSE(ReadPropBool(text, "B", true));  // exact comparison
    EXPECT_FALSE(ReadPropBool(text, "C", true));
    EXPECT_TRUE(ReadPropBool(text, "D", true));  // empty: the default
    EXPECT_TRUE(ReadPropBool(text, "E", true));
}

TEST(PropText, StringListsAndConditions)
{
    std::string text;
    WritePropStrings(text, "Empty", {});
    EXPECT_EQ(text, "");
    WritePropStrings(text, "Lines", {"a b", "c"});
    EXPECT_EQ(text, "Lines=a\\u20b\\r\\nc\\r\\n");

    text.clear();
    TExp exp{"[A1] > 0; x", "A1>0 and\tB1"};
    WritePropExp(text, "Cond", exp);
    // Inner: zzexp quoted for its ";", hzexp escaped; the whole escaped once more and quoted for its "=".
    EXPECT_EQ(text, "Cond=\"zzexp=\"\"[A1]\\u20>\\u200;\\u20x\"\";hzexp=A1>0\\\\u20and\\\\tB1\"");
    TExp back = ReadPropExp(text, "cond");
    EXPECT_EQ(back.Zz, exp.Zz);
    EXPECT_EQ(back.Hz, exp.Hz);
    TExp none = ReadPropExp(text, "Other");
    EXPECT_EQ(none.Zz, "");
    EXPECT_EQ(none.Hz, "");
}

std::vector<std::int32_t> Items(const TIntList& list)
{
    std::vector<std::int32_t> items;
    for (int i = 0; i < list.Count(); ++i) items.push_back(list.Get(i));
    return items;
}

TEST(PropText, IntegerLists)
{
    std::string text;
    TIntList list;
    WritePropIntList(text, "Rows", list);
    EXPECT_EQ(text, "");
    list.Add(1);
    list.Add(2);
    list.Add(3);
    WritePropIntList(text, "Rows", list);
    EXPECT_EQ(text, "Rows=1,2,3,");

    TIntList read;
    read.SetSorted(true);  // no duplicates
    read.Add(2);
    read.Add(9);
    // Not cleared; 2 is there already; x reads as 0; the escaped blank before 5 is skipped by the conversion.
    ReadPropIntList("Rows=3,x,2,\\u205,-1", "ROWS", read);
    EXPECT_EQ(Items(read), (std::vector<std::int32_t>{-1, 0, 2, 3, 5, 9}));
    ReadPropIntList("Other=1", "Rows", read);
    EXPECT_EQ(read.Count(), 6);
    TIntList unsorted;
    ReadPropIntList("Rows=4,4", "Rows", unsorted);  // an unsorted list keeps both
    EXPECT_EQ(Items(unsorted), (std::vector<std::int32_t>{4, 4}));
    ReadPropIntList("Rows=\\u20", "Rows", unsorted);  // blank after unescaping
    EXPECT_EQ(unsorted.Count(), 2);
}

TEST(PropText, SecondWriteReplacesTheLine)
{
    std::string text;
    WritePropInt(text, "Width", 1);
    WritePropInt(text, "Height", 2);
    WritePropInt(text, "WIDTH", 3);
    EXPECT_EQ(text, "Width=3\r\nHeight=2");
}

}  // namespace
