/*
 * Covers the string helpers: splitting and joining, token extraction, prefix and suffix tests,
 * replacement and blank stripping, padding measured in bytes that respects double-byte GBK
 * characters, and CSV quoting read through a field cursor. Table cases pair each input with its
 * expected outputs, and Joined brackets every piece so empty strings stay visible.
 */
#include "lib/StrUtil.h"

#include <gtest/gtest.h>

namespace qs::lib {
namespace {

// Brackets each element so an empty piece shows as [] and an absent one shows as nothing.
std::string Joined(const std::vector<std::string>& v)
{
    std::string out;
    for (const auto& s : v) out += "[" + s + "]";
    return out;
}

TEST(StrUtil, SplitStrKeepsTheLastEmptyPieceSplitToStringsDoesNot)
{
    struct Case {
        const char* text;
        const char* sep;
        const char* split;
        const char* tokens;
    };
    // SplitStr keeps a trailing empty piece and SplitToStrings drops it. Both keep a leading one
    // and treat an empty separator as no split. A multi-character separator is matched from the
    // left, so ":::" gives a break followed by ":c".
    const Case cases[] = {
        {"a;b;", ";", "[a][b][]", "[a][b]"},
        {"", ";", "", ""},
        {"a", "", "[a]", "[a]"},
        {";a", ";", "[][a]", "[][a]"},
        {"a::b:::c", "::", "[a][b][:c]", "[a][b][:c]"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Joined(SplitStr(c.text, c.sep)), c.split) << c.text;
        std::vector<std::string> tokens;
        SplitToStrings(c.text, c.sep, tokens);
        EXPECT_EQ(Joined(tokens), c.tokens) << c.text;
    }
}

TEST(StrUtil, NumberArrays)
{
    // Fractions are rounded half to even, so 2.5 becomes 2 and 3.5 becomes 4, and text that does
    // not parse becomes 0.
    EXPECT_EQ(StrToIntArray("1,2.5,x,3.5,-7", ","), (TIntarray{1, 2, 0, 4, -7}));
    // Values wrap modulo 256, so 256 becomes 0 and -1 becomes 255.
    EXPECT_EQ(StrToByteArray("255,256,-1", ","), (TByteArray{255, 0, 255}));
    EXPECT_EQ(ByteArrayToStr({1, 20, 255}, ","), "1,20,255");
    // The count limits how many items are joined; a count past the end joins all of them and zero
    // joins none.
    EXPECT_EQ(JoinStringsCount({"a", "b", "c"}, "-", 2), "a-b");
    EXPECT_EQ(JoinStringsCount({"a", "b"}, "-", 5), "a-b");
    EXPECT_EQ(JoinStringsCount({"a", "b"}, "-", 0), "");
}

TEST(StrUtil, Tokens)
{
    std::string s = "a,b,c";
    EXPECT_EQ(FetchToken(s, ","), "a");
    EXPECT_EQ(s, "b,c");
    // Without the separator the whole rest is returned and the source is emptied.
    EXPECT_EQ(FetchToken(s, ";"), "b,c");
    EXPECT_EQ(s, "");
    s = "x.y.z";
    // Takes the piece after the last separator and leaves the head; without the separator it takes
    // everything.
    EXPECT_EQ(FetchLastToken(s, '.'), "z");
    EXPECT_EQ(s, "x.y");
    EXPECT_EQ(FetchLastToken(s, '#'), "x.y");
    EXPECT_EQ(s, "");
    EXPECT_EQ(StrBefore("k=v=w", "="), "k");
    EXPECT_EQ(StrAfter("k=v=w", "="), "v=w");
    EXPECT_EQ(StrAfter("kv", "="), "");
    std::string before, after;
    // Without the separator the whole text goes to before, whereas StrAfter returns empty in that
    // case.
    SplitAtChar("abc", before, after, '=');
    EXPECT_EQ(before + "|" + after, "abc|");
}

TEST(StrUtil, TabFieldsAndPieces)
{
    struct Case {
        const char* in;
        const char* field;
        const char* rest;
    } fields[] = {
        {"a\tb\tc", "a", "b\tc"},
        {"abc", "", "abc"},  // no tab: nothing taken, the text stays whole
        {"\tx", "", "x"},
        {"x\t", "x", ""},
    };
    for (const Case& c : fields) {
        std::string s = c.in;
        EXPECT_EQ(PopTabField(s), c.field) << c.in;
        EXPECT_EQ(s, c.rest) << c.in;
    }

    std::vector<std::string> list{"kept"};
    SplitByStr("a;;b;", ";", list);  // every piece, the empty ones too; the list is not cleared
    EXPECT_EQ(list, (std::vector<std::string>{"kept", "a", "", "b", ""}));
    // An empty input adds no piece at all.
    SplitByStr("", ";", list);
    EXPECT_EQ(list.size(), 5u);
}

TEST(StrUtil, NameStartCharacters)
{
    // A name may start with a letter, an underscore or any byte of 128 or above, which covers
    // multibyte characters; digits, blanks and the punctuation beside the letter ranges may not.
    for (const char* yes : {"a1", "Z", "_x", "中文", "\x80"}) EXPECT_TRUE(IsNameStartChar(yes)) << yes;
    for (const char* no : {"", "1a", " a", "-", "@", "[", "`", "{"}) EXPECT_FALSE(IsNameStartChar(no)) << no;
}

TEST(StrUtil, PrefixesAndSuffixes)
{
    // An empty prefix never matches, while an empty suffix always does.
    EXPECT_FALSE(StartsWith("abc", ""));
    EXPECT_TRUE(EndsWith("abc", ""));
    EXPECT_FALSE(EndsWith("c", "bc"));
    EXPECT_EQ(EnsureSuffix("dir\\", "\\"), "dir\\");
    EXPECT_EQ(EnsureSuffix("dir", "\\"), "dir\\");
    // The flag chooses between removing one leading copy and removing every leading copy.
    EXPECT_EQ(RemovePrefix("xxxa", "x", false), "xxa");
    EXPECT_EQ(RemovePrefix("xxxa", "x", true), "a");
    // The needle comes first and the result is 1-based: the last "ab" starts at byte index 3,
    // which is position 4. An empty needle gives 0.
    EXPECT_EQ(LastPos("ab", "abcab"), 4);
    EXPECT_EQ(LastPos("", "abc"), 0);
    // Only the first delimited span is returned.
    EXPECT_EQ(GetStrBetween("<a>", "</a>", "x<a>in</a><a>2</a>"), "in");
    EXPECT_EQ(ReplaceStrBetween("<a>", "</a>", "new", "x<a>in</a>y"), "x<a>new</a>y");
    // When the closing marker is absent, the result is empty rather than the unchanged text.
    EXPECT_EQ(ReplaceStrBetween("<a>", "</b>", "new", "x<a>in</a>y"), "");
    EXPECT_TRUE(ContainsInOrder("one two three", {"one", "three"}));
    EXPECT_FALSE(ContainsInOrder("one two three", {"three", "one"}));
    EXPECT_FALSE(ContainsInOrder("ab", {"ab", ""}));  // nothing left after the first part
    EXPECT_FALSE(ContainsSubStrs("abc", {}, false));
    EXPECT_TRUE(ContainsSubStrs("abc", {"x", "b"}, false));
    // The last argument switches from requiring any part to requiring every part.
    EXPECT_FALSE(ContainsSubStrs("abc", {"x", "b"}, true));
}

TEST(StrUtil, ReplacingAndCleaning)
{
    std::string s = "a.b.c";
    // Returns how many characters were replaced.
    EXPECT_EQ(ReplaceCharInPlace(s, '.', '/'), 2);
    EXPECT_EQ(s, "a/b/c");
    // Matches are replaced left to right without overlapping, so "aaa" becomes "ba".
    EXPECT_EQ(ReplaceAllStr("aaa", "aa", "b"), "ba");
    EXPECT_EQ(ReplaceCharByStr("a;b", ';', "\r\n"), "a\r\nb");
    EXPECT_EQ(RemoveControlChars("a\tb\x1f"
                                 "c"),
              "abc");
    struct Blanks {
        const char* in;
        const char* strippedKeepingSpaces;
        const char* stripped;
    } blanks[] = {
        {"a b\tc\r\n", "a bc", "abc"},
        {" 税 务 ", " 税 务 ", "税务"},
        {"\x7f!", "\x7f!", "\x7f!"},  // only bytes up to 32 go
    };
    for (const Blanks& b : blanks) {
        // With the flag set, spaces are the only bytes up to 32 that survive.
        EXPECT_EQ(StripBlanks(b.in, true), b.strippedKeepingSpaces) << b.in;
        EXPECT_EQ(StripBlanks(b.in, false), b.stripped) << b.in;
        EXPECT_EQ(RemoveBlanks(b.in), b.stripped) << b.in;
    }
    // Every trailing copy of the character is removed.
    EXPECT_EQ(TrimTrailingChar("1.500", '0'), "1.5");
    EXPECT_EQ(PickOfPair(true, "true|false"), "true");
    EXPECT_EQ(BoolToText(false), "false");
}

TEST(StrUtil, WidthsCountGbkBytes)
{
    std::string s = "12";
    PadLeftTo(s, 5, '0');
    EXPECT_EQ(s, "00012");
    s = "123456";
    PadLeftTo(s, 3, '0');
    // When the text is too long it is cut from the left, keeping the last characters.
    EXPECT_EQ(s, "456");
    EXPECT_EQ(PadRightCopy("ab", 4, ' '), "ab  ");
    // Pads on the right, or cuts on the right when the text is too long.
    EXPECT_EQ(PadRightCopy("abcdef", 4, ' '), "abcd");
    // 税务 is four GBK bytes: a cut after three keeps only the first character.
    EXPECT_EQ(MbcsCopy("税务", 1, 3), "税");
    // The start is a 1-based byte position and the length is a byte count, so four bytes from
    // position 2 take both characters.
    EXPECT_EQ(MbcsCopy("a税务", 2, 4), "税务");
    EXPECT_EQ(RightStr("a税", 2), "税");
    // A double-byte character that would be split is dropped and replaced by the fill byte.
    EXPECT_EQ(PadRightCopy("税务", 3, '.'), "税.");
}

TEST(StrUtil, QuotingAndFields)
{
    EXPECT_EQ(QuoteStrWith("a\"b", '"'), "\"a\"\"b\"");
    EXPECT_EQ(DequoteStr("\"a\"\"b\"tail", '"'), "a\"b");
    // Reads one quoted token and ignores what follows it; text that does not start with the quote
    // gives an empty result.
    EXPECT_EQ(DequoteStr("plain", '"'), "");
    EXPECT_EQ(CsvQuoteStr("a,b", ',', '"'), "\"a,b\"");
    // Quotes are added only when the field contains the separator.
    EXPECT_EQ(CsvQuoteStr("ab", ',', '"'), "ab");
    const std::string line = "1,\"x,\"\"y\"\",z\",,last";
    TFieldCursor cursor = std::string_view(line);
    std::vector<std::string> fields;
    while (cursor) fields.push_back(FetchCsvField(cursor, ',', '"'));
    EXPECT_EQ(Joined(fields), "[1][x,\"y\",z][][last]");
    EXPECT_EQ(FetchCsvField(cursor, ',', '"'), "");
    const std::string bounded = "ab,cd";
    TFieldCursor c2 = std::string_view(bounded);
    // After this fetch with a length limit of two, the cursor holds no value, so the remaining
    // "cd" is not read.
    EXPECT_EQ(FetchDelimitedField(c2, ',', 2), "ab");
    EXPECT_FALSE(c2.has_value());
}

}  // namespace
}  // namespace qs::lib
