/*
 * Checks TStringMap, a map with case-insensitive names that reads typed values with defaults and
 * writes values returning the previous one. It converts to and from a text form with configurable
 * pair and name-value separators. The text form quotes values only when needed and must read back
 * every value it writes. Loading from a file merges into the existing pairs, and streams hold GBK.
 * A map built with true as third argument takes a reentrant lock.
 */
#include "lib/StringMap.h"

#include <gtest/gtest.h>

#include "lib/Stream.h"
#include "tests/support/TempDir.h"

namespace qs::lib {
namespace {

TEST(StringMap, MissingNameGivesDefaultsAndRemoveKeepsModified)
{
    TStringMap map;
    EXPECT_EQ(map.ReadString("a", "def"), "def");
    EXPECT_EQ(map.ReadInteger("a", 7), 7);
    EXPECT_TRUE(map.ReadBool("a", true));
    // Remove returns the old value, empty here, and removing nothing leaves Modified false.
    EXPECT_EQ(map.Remove("a"), "");
    EXPECT_FALSE(map.Modified());
}

TEST(StringMap, EmptyValueIsNotTheDefault)
{
    TStringMap map;
    map.WriteString("a", "");
    EXPECT_EQ(map.ReadString("a", "def"), "");
    // An empty value counts as present for ReadString but is not a number, so ReadInteger falls
    // back to its default.
    EXPECT_EQ(map.ReadInteger("a", 5), 5);
    EXPECT_FALSE(map.ReadBool("a", false));
}

TEST(StringMap, TypedReads)
{
    struct Case {
        const char* value;
        int integer;  // default -1
        int boolean;  // default: 2 means "gave the default"
    };
    // Leading spaces are accepted but trailing ones are not. $, 0x and x mark hexadecimal, so -$10
    // is -16, and 2147483648 does not fit and gives the default. Only true and false, in any case,
    // are booleans.
    const Case cases[] = {
        {"12", 12, 2},        {"  12", 12, 2},       {"12 ", -1, 2},
        {"-$10", -16, 2},     {"0x1F", 31, 2},       {"x1f", 31, 2},
        {"$FFFFFFFF", -1, 2}, {"2147483648", -1, 2}, {"-2147483648", -2147483647 - 1, 2},
        {"TRUE", -1, 1},      {"True", -1, 1},       {"false", -1, 0},
        {"1", 1, 2},          {"yes", -1, 2},
    };
    for (const Case& c : cases) {
        TStringMap map;
        map.WriteString("k", c.value);
        EXPECT_EQ(map.ReadInteger("k", -1), c.integer) << c.value;
        // Reading with both defaults tells a parsed value from a fallback: equal results are the
        // value, different ones mean the default was used and encode as 2.
        const bool withTrueDefault = map.ReadBool("k", true), withFalseDefault = map.ReadBool("k", false);
        const int boolean = withTrueDefault == withFalseDefault ? (withTrueDefault ? 1 : 0) : 2;
        EXPECT_EQ(boolean, c.boolean) << c.value;
    }
}

TEST(StringMap, ReadFloat)
{
    TStringMap map;
    map.WriteString("f", " -1.5E2 ");
    map.WriteString("bad", "1,5");
    // Spaces around the number and an exponent are accepted; a comma is not taken as a decimal
    // point.
    EXPECT_EQ(map.ReadFloat("f", 0), -150.0L);
    EXPECT_EQ(map.ReadFloat("bad", 9), 9.0L);
}

TEST(StringMap, WritesAndTheirResults)
{
    TStringMap map;
    // An empty name is ignored: nothing is stored and Modified stays false.
    EXPECT_EQ(map.WriteString("", "x"), "");
    EXPECT_EQ(map.Count(), 0);
    EXPECT_FALSE(map.Modified());
    EXPECT_EQ(map.WriteString("name", "one"), "");
    // Names match without regard to case; the first spelling stays and the write returns the old
    // value.
    EXPECT_EQ(map.WriteString("NAME", "two"), "one");
    ASSERT_EQ(map.Count(), 1);
    EXPECT_EQ(map.GetName(0), "name");
    EXPECT_EQ(map.GetValue(0), "two");
    // WriteInteger returns the previous integer, 0 when there was none.
    EXPECT_EQ(map.WriteInteger("n", 5), 0);
    EXPECT_EQ(map.WriteInteger("n", 6), 5);
    EXPECT_FALSE(map.WriteBool("b", true));
    EXPECT_TRUE(map.WriteBool("b", false));
    map.WriteString("c", "TRUE");
    EXPECT_FALSE(map.WriteBool("c", true));  // only "true" itself counts as the previous true
    // WriteBool stores the words true and false.
    EXPECT_EQ(map.ReadString("b", ""), "false");
    map.WriteString("cut", std::string("ab\0cd", 5));
    // A value is cut at an embedded NUL.
    EXPECT_EQ(map.ReadString("cut", ""), "ab");
    // An index equal to Count() is out of range and throws.
    EXPECT_THROW(map.GetName(map.Count()), qs::Exception);
}

TEST(StringMap, SortedAndInsertionOrder)
{
    TStringMap map(";", "=");
    map.WriteString("b", "2");
    map.WriteString("A", "1");
    map.WriteString("c", "3");
    // Sorted maps order names without regard to case, so A comes before b.
    EXPECT_EQ(map.GetText(), "A=1;b=2;c=3");
    TStringMap unsorted(";", "=");
    unsorted.SetSorted(false);
    unsorted.WriteString("b", "2");
    unsorted.WriteString("A", "1");
    EXPECT_EQ(unsorted.GetText(), "b=2;A=1");
    // Lookup ignores case even when unsorted, and turning sorting back on reorders the existing
    // pairs too.
    EXPECT_EQ(unsorted.ReadString("a", ""), "1");
    unsorted.SetSorted(true);
    unsorted.WriteString("c", "3");
    EXPECT_EQ(unsorted.GetText(), "A=1;b=2;c=3");
}

TEST(StringMap, TextFormQuotesOnlyWhereNeeded)
{
    TStringMap map;
    map.WriteString("Menu", "StandardMenu");
    map.WriteString("Title", "two \"words\"");
    // Quotes in a value are doubled and the value wrapped in quotes; a plain value is written
    // bare.
    EXPECT_EQ(map.GetText(), "Menu=StandardMenu\r\nTitle=\"two \"\"words\"\"\"");
    TStringMap list(";", "=");
    list.WriteString("a", "x;y");
    list.WriteString("b", "");
    list.WriteString("c", "\"q");
    // With ; as separator a value containing it is quoted, and an empty value is written with
    // nothing after =.
    EXPECT_EQ(list.GetText(), "a=\"x;y\";b=;c=\"\"\"q\"");
    // Passing true leaves out pairs with empty values, and the given separator replaces the map's
    // own.
    EXPECT_EQ(list.GetTextOpt(true, "\r\n"), "a=\"x;y\"\r\nc=\"\"\"q\"");
}

TEST(StringMap, ReadingTheTextForm)
{
    struct Case {
        const char* lineSep;
        const char* text;
        const char* expected;  // pairs as name|value lines joined by ";"
    };
    // Blank lines are skipped, spaces around = stay in the name and value, and a later duplicate
    // keeps the first spelling with the last value. A trailing piece without = is dropped. An
    // unclosed quote is kept as a literal character and the value ends at the line break.
    const Case cases[] = {
        {"\r\n", "a=1\r\n\r\n\r\nb=2\r\n", "a|1;b|2"},
        {"\r\n", "a = 1\r\n", "a | 1"},
        // A line without the separator becomes part of the next name.
        {"\r\n", "junk\r\nb=2", "junk\r\nb|2"},
        // Lines ended by a bare LF are lines all the same (files edited on Linux).
        {"\r\n", "a=1\nb=2\n\nc=3", "a|1;b|2;c|3"},
        {"\r\n", "a=\"x\r\ny\"\r\nb=\"\"", "a|x\r\ny;b|"},
        {"\r\n", "a=\"unclosed\r\nb=2", "a|\"unclosed;b|2"},
        {";", "a=1;;b=\"p;q\";c=", "a|1;b|p;q;c|"},
        {";", "a=1;a=2;A=3", "a|3"},
        {";", "a=1;tail without separator", "a|1"},
    };
    for (const Case& c : cases) {
        TStringMap map(c.lineSep, "=");
        map.SetText(c.text);
        std::string got;
        for (int i = 0; i < map.Count(); ++i) got += (i ? ";" : "") + map.GetName(i) + "|" + map.GetValue(i);
        EXPECT_EQ(got, c.expected) << c.text;
    }
}

TEST(StringMap, TextReadsBackWhateverTheValuesHold)
{
    const char* values[] = {"",   "plain", "x;y",  "x\r\ny", "line\nfeed", "cr\r",
                            "\"", "\"\"",  "a\"b", " b ",    "=",          "税务"};
    // Every value, among them empty ones, quotes, separators and line breaks, must survive each
    // separator, a space included.
    for (const char* lineSep : {"\r\n", ";", " "}) {
        TStringMap map(lineSep, "=");
        for (std::size_t i = 0; i < std::size(values); ++i)
            map.WriteString("n" + std::to_string(i), values[i]);
        TStringMap back(lineSep, "=");
        back.SetText(map.GetText());
        // Counts must match too, so no value may split into extra pairs or merge into another.
        ASSERT_EQ(back.Count(), map.Count()) << lineSep;
        for (int i = 0; i < map.Count(); ++i) EXPECT_EQ(back.GetValue(i), map.GetValue(i)) << lineSep << i;
    }
}

TEST(StringMap, FilesKeepOtherPairsAndEmptyMapsGiveEmptyFiles)
{
    test::TempDir dir;
    const std::string file = (dir / "a.cfg").string();
    TStringMap map;
    map.WriteString("keep", "1");
    map.WriteString("over", "old");
    dir.WriteFile("a.cfg", "over=new\r\nadded=2\r\n");
    // Loading merges: pairs from the file replace or add, others stay, and Modified is cleared.
    map.LoadFromFile(file);
    EXPECT_FALSE(map.Modified());
    EXPECT_EQ(map.GetText(), "added=2\r\nkeep=1\r\nover=new");
    TStringMap empty;
    // An empty map writes a zero-byte file.
    empty.SaveToFile(file);
    EXPECT_EQ(test::ReadFileBytes(dir / "a.cfg"), "");
    EXPECT_THROW(map.LoadFromFile((dir / "missing.cfg").string()), EFOpenError);
}

TEST(StringMap, StreamsHoldGbk)
{
    TStringMap map;
    map.WriteString("名称", "税务");
    TMemoryStream stream;
    // The stream holds the pair as GBK, with no line break after the last pair.
    map.SaveToStream(stream);
    // 名称=税务 in code page 936: C3FB B3C6 3D CBB0 CEF1
    EXPECT_EQ(stream.Bytes(), "\xC3\xFB\xB3\xC6=\xCB\xB0\xCE\xF1");
    stream.SetPosition(0);
    TStringMap back;
    back.LoadFromStream(stream);
    EXPECT_EQ(back.ReadString("名称", ""), "税务");
}

TEST(StringMap, AddFromOverwritesAndKeeps)
{
    TStringMap a(";", "="), b(";", "=");
    a.SetText("x=1;y=2");
    b.SetText("y=3;z=4");
    // Names in both maps take b's values; names only in a stay.
    a.AddFrom(b);
    EXPECT_EQ(a.GetText(), "x=1;y=3;z=4");
}

TEST(StringMap, ThreadSafeMapLocksReentrantly)
{
    // Locking is reentrant, so SetText can take the lock the test already holds on the same
    // thread.
    TStringMap map(";", "=", true);
    map.Lock();
    map.SetText("a=1;b=2");  // takes the lock again from the same thread
    map.Unlock();
    EXPECT_EQ(map.Count(), 2);
}

}  // namespace
}  // namespace qs::lib
