/*
 * Tests the helpers that read and write name=value pairs joined by separators. Names match whole
 * and ignore ASCII case. A value that holds a separator or starts with a quote is written in
 * double quotes, with its quotes doubled. TOptionPairs, built once from a text, must answer every
 * name as ReadOption does over that text.
 */
#include "lib/OptionText.h"

#include <gtest/gtest.h>

namespace qs::lib {
namespace {

TEST(OptionText, FindMatchesWholeNamesIgnoringAsciiCase)
{
    struct Case {
        const char* text;
        const char* name;
        bool found;
        const char* value;
    };
    // The first whole-name match wins, so "xa" does not match "a", and a quoted value is skipped
    // as one piece.
    const Case cases[] = {
        {"a=1;bb=2", "BB", true, "2"},
        {"a=1;bb=2", "b", false, ""},
        {"xa=1;a=2", "a", true, "2"},
        {"a=\"p;q\";b=3", "b", true, "3"},
        {"a=\"x;b=9\";b=3", "b", true, "3"},  // a quoted value hides what looks like a pair
        {"a=\"p;q\"", "a", true, "p;q"},
        {"a=", "a", true, ""},
        {"", "a", false, ""},
    };
    for (const Case& c : cases) {
        std::string value;
        EXPECT_EQ(FindListOption(c.text, c.name, value), c.found) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
    }
}

TEST(OptionText, SetReplacesInPlaceOrAppends)
{
    struct Case {
        const char* text;
        const char* name;
        const char* value;
        const char* expected;
    };
    // An existing name has its value replaced in place and keeps its stored case. A new name is
    // appended after one ';', and a trailing ';' is reused.
    const Case cases[] = {
        {"", "a", "1", "a=1"},
        {"x=0", "a", "1", "x=0;a=1"},
        {"x=0;", "a", "1", "x=0;a=1"},
        {"A=0;x=9", "a", "1", "A=1;x=9"},
        {"a=\"old;v\";x=9", "a", "new", "a=new;x=9"},
        {"a=0;x=9", "a", "p;q", "a=\"p;q\";x=9"},
        {"a=0", "a", "k=v", "a=\"k=v\""},
        {"a=0", "a", "\"q", "a=\"\"\"q\""},
        // An inner quote alone does not make the value quoted: only a leading one does.
        {"a=0", "a", "say \"hi\"", "a=say \"hi\""},
    };
    for (const Case& c : cases) {
        std::string text = c.text;
        SetListOption(text, c.name, c.value);
        EXPECT_EQ(text, c.expected) << c.text;
        // Each written text must read back to the exact value, with the quotes removed.
        EXPECT_EQ(ReadListOption(text, c.name), c.value) << c.text;
    }
}

TEST(OptionText, TakeRemovesThePairAndItsFollowingSeparator)
{
    std::string text = "a=1;b=\"x;y\";c=3";
    // Taking b removes the pair together with its following ';'. Taking the last pair, c, leaves
    // the ';' before it.
    EXPECT_EQ(TakeOption(text, "b", ";", "="), "x;y");
    EXPECT_EQ(text, "a=1;c=3");
    EXPECT_EQ(TakeOption(text, "c", ";", "="), "3");
    EXPECT_EQ(text, "a=1;");
    // An absent name returns empty and leaves the text unchanged.
    EXPECT_EQ(TakeOption(text, "zz", ";", "="), "");
    EXPECT_EQ(text, "a=1;");
}

TEST(OptionText, TypedForms)
{
    std::string text = "n=12;bad=x;flag=TRUE;on=true";
    std::int32_t n = -1;
    EXPECT_TRUE(FindListOptionInt(text, "n", n));
    EXPECT_EQ(n, 12);
    n = -1;
    // When the value is not a number, the Int form returns false and leaves n untouched.
    EXPECT_FALSE(FindListOptionInt(text, "bad", n));
    EXPECT_EQ(n, -1);
    bool flag = true;
    EXPECT_TRUE(FindListOptionBool(text, "flag", flag));
    EXPECT_FALSE(flag);  // only "true" itself reads as true here
    EXPECT_TRUE(FindListOptionBool(text, "on", flag));
    EXPECT_TRUE(flag);
    // The setters write true as "true" and 0.1 in short form; known names change in place and f is
    // appended at the end.
    SetListOptionBool(text, "flag", true);
    SetListOptionInt(text, "n", -3);
    SetOptionFloat(text, "f", 0.1L, ";", "=");
    EXPECT_EQ(text, "n=-3;bad=x;flag=true;on=true;f=0.1");
}

TEST(OptionText, CombinedSeparators)
{
    // With no separators given, pairs are split on line ends. " |=" makes a blank the pair
    // separator and '=' the one between name and value.
    EXPECT_EQ(ReadOption("a=1\r\nb=2", "b"), "2");
    EXPECT_EQ(ReadOption("a=1 b=2", "b", " |="), "2");
    std::string text;
    WriteOption(text, "x", "1", ";|=");
    WriteOption(text, "y", "2", ";|=");
    EXPECT_EQ(text, "x=1;y=2");
    // Without separators, a new pair goes on a new CR LF line, even after ';'-joined pairs.
    WriteOption(text, "z", "3");
    EXPECT_EQ(text, "x=1;y=2\r\nz=3");
}

TEST(OptionText, AppendWritesWhatWriteWouldForANewName)
{
    struct Case {
        const char* seps;
        const char* value;
    };
    const Case cases[] = {
        {" |=", "plain"}, {" |=", "two words"}, {" |=", "k=v"}, {" |=", "\"lead"}, {" |=", "in\"side"},
        {" |=", ""},      {";|=", "p;q"},       {"", "a\r\nb"}, {"", "a\nb"},      {"", "x"},
    };
    for (const Case& c : cases) {
        // Each value is tried on an empty text and after a plain and a quoted first pair, so
        // AppendOption must quote and separate exactly as WriteOption does.
        for (const char* start : {"", "first=1", "first=\"a b\""}) {
            std::string written = start, appended = start;
            WriteOption(written, "name", c.value, c.seps);
            WriteOption(written, "next", "2", c.seps);
            AppendOption(appended, "name", c.value, c.seps);
            AppendOption(appended, "next", "2", c.seps);
            EXPECT_EQ(appended, written) << c.seps << " " << c.value << " " << start;
            EXPECT_EQ(ReadOption(appended, "name", c.seps), c.value)
                << c.seps << " " << c.value << " " << start;
        }
    }
}

// The pairs walked once answer every name as ReadOption does over the same text: the first pair of the
// name, any case, quoted values whole, separators of each form (CR LF also ending a line at a bare LF).
TEST(OptionText, PairsReadOnceAnswerAsReadOption)
{
    struct Case {
        const char* text;
        const char* seps;
    };
    const Case cases[] = {
        {"id=7 name=\"a b\" bbq=2024---- id=8 Type=9", " |="},
        {"userid=X1;username=\"p;q\";bbq=;upid=--;;btype=9", ";|="},
        {"a=1\r\nb=x\ny=2\r\n\r\nB=3", ""},
        {"a=\"x;b=9\";b=3;c", ";|="},
        {"", " |="},
    };
    // The names include ones that appear twice, ones in other case, ones that end longer names,
    // and one that is absent.
    const char* const names[] = {"id",   "ID",    "name", "bbq", "type", "userid", "username",
                                 "upid", "btype", "a",    "b",   "y",    "c",      "missing"};
    for (const Case& c : cases) {
        const TOptionPairs pairs(c.text, c.seps);
        for (const char* name : names)
            EXPECT_EQ(pairs.Read(name), ReadOption(c.text, name, c.seps)) << c.text << " " << name;
    }
    // With a name given twice, the first pair wins, whatever the case of the name asked for.
    EXPECT_EQ(TOptionPairs("id=7 name=\"a b\" id=8", " |=").Read("ID"), "7");
    EXPECT_EQ(TOptionPairs("a=1\r\nb=x\ny=2", "").Read("y"), "2");
}

}  // namespace
}  // namespace qs::lib
