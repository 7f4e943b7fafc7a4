/*
 * Checks the formula value type TValue and the tokenizer TRpParser. Make fills both the number and
 * the text of a value whatever its type code, so each conversion shows which field that type
 * reads. Scan runs the parser to rtEnd and collects each token's kind and text, so whole token
 * sequences compare at once.
 */
#include "formula/RpParser.h"
#include "formula/Value.h"

#include "lib/DateUtils.h"
#include "lib/NumberText.h"
#include "platform/base/Error.h"

#include <gtest/gtest.h>

#include <vector>

namespace qs::formula {
namespace {

TValue Make(char type, double number = 0, const std::string& text = "")
{
    TValue v;
    v.SetDataType(type).SetNumber(number).SetString(text);
    return v;
}

TEST(TValue, ConversionsByType)
{
    TValue none = Make('N', 7);
    // A null value ignores its stored number: it reads as empty text and 0, and stays false even
    // after SetBoolean(true). MinWith and MaxWith return the other operand, 5.
    none.SetNull(true);
    EXPECT_EQ(none.AsString(), "");
    EXPECT_EQ(none.AsFloat(), 0);
    EXPECT_FALSE(none.SetBoolean(true).AsBoolean());
    EXPECT_FALSE(HasValue(&none));
    EXPECT_FALSE(HasValue(nullptr));
    EXPECT_EQ(none.MinWith(5), 5);
    EXPECT_EQ(none.MaxWith(5), 5);

    // Integer conversion of a number truncates toward zero: 2.7 gives 2 and -2.7 gives -2.
    EXPECT_EQ(Make('I', 2.7).AsString(), "2");
    EXPECT_EQ(Make('I', 2.7).AsInteger(), 2);
    EXPECT_EQ(Make('N', 2.7).AsInteger(), 2);
    EXPECT_EQ(Make('N', 2.7).AsString(), lib::FloatToStrGeneral(2.7));
    EXPECT_EQ(Make('N', -2.7).AsInteger(), -2);
    // A 'C' text rounds instead, "3.6" giving 4, and a text that is no number gives 0.
    EXPECT_EQ(Make('C', 0, "3.6").AsInteger(), 4);
    EXPECT_DOUBLE_EQ(static_cast<double>(Make('C', 0, "3.6").AsFloat()), 3.6);
    EXPECT_EQ(Make('M', 0, "abc").AsInteger(), 0);
    EXPECT_EQ(Make('C', 0, "abc").AsFloat(), 0);
    // Type 'X' gives empty text and integer 0, yet AsFloat reads its text "8" rather than its
    // number 5.
    EXPECT_EQ(Make('X', 5, "8").AsString(), "");
    EXPECT_EQ(Make('X', 5, "8").AsInteger(), 0);
    EXPECT_EQ(Make('X', 5, "8").AsFloat(), 8);
    EXPECT_EQ(Make('N', 3).MinWith(5), 3);
    EXPECT_EQ(Make('N', 3).MaxWith(5), 5);

    TValue date;
    // The added 0.75 is a fraction of the day. AsString shows only the date between # marks, and
    // AsInteger drops the fraction.
    date.SetDataType('D').SetDate(lib::EncodeDate(2003, 3, 5) + 0.75);
    EXPECT_EQ(date.AsString(), "#2003-03-05#");
    EXPECT_EQ(date.AsInteger(), static_cast<int>(lib::EncodeDate(2003, 3, 5)));
    TValue logical;
    logical.SetDataType('L').SetBoolean(true);
    // A logical true prints as T and counts as 1.
    EXPECT_EQ(logical.AsString(), "T");
    EXPECT_EQ(logical.AsInteger(), 1);
    EXPECT_TRUE(logical.AsBoolean());
}

TEST(TValue, AssignCopiesOnlyTheFieldOfItsType)
{
    TValue source = Make('N', 4.5, "text");
    TValue target = Make('C', 1, "old");
    // Assign takes the source's type and only that type's field, so the 'N' number 4.5 arrives
    // while the old text stays. A null source then sets null but leaves 4.5 in place.
    target.Assign(source);
    EXPECT_EQ(target.DataType(), 'N');
    EXPECT_EQ(target.Number(), 4.5);
    EXPECT_EQ(target.Text(), "old");
    source.SetNull(true);
    target.Assign(source);
    EXPECT_TRUE(target.IsNull());
    EXPECT_EQ(target.Number(), 4.5);
}

TEST(TValue, Comparisons)
{
    // Floats compare equal within a tolerance: 1.00001 and 1.00009, 0.00008 apart, count as equal,
    // while values 0.001 apart do not.
    EXPECT_EQ(CompareFloat(1.00001L, 1.00009L), 0);
    EXPECT_EQ(CompareFloat(1, 1.001L), -1);
    EXPECT_EQ(CompareFloat(1.001L, 1), 1);
    // "a" ranks above "B". 'N' and 'I' values compare as numbers within the float tolerance.
    EXPECT_GT(CompareValues(Make('C', 0, "a"), Make('C', 0, "B")), 0);
    EXPECT_EQ(CompareValues(Make('N', 2), Make('I', 2.00001)), 0);
    TValue t, f;
    t.SetDataType('L').SetBoolean(true);
    f.SetDataType('L').SetBoolean(false);
    EXPECT_GT(CompareValues(t, f), 0);
    // A logical true equals the text "t". A 'D' date and a 'T' value compare by their day numbers,
    // 10 before 11.
    EXPECT_EQ(CompareValues(t, Make('C', 0, "t")), 0);
    TValue d1, d2;
    d1.SetDataType('D').SetDate(10);
    d2.SetDataType('T').SetDate(11);
    EXPECT_EQ(CompareValues(d1, d2), -1);
    // Two values of an unknown type code raise an Exception whose message names the code; the text
    // is checked verbatim.
    try {
        CompareValues(Make('X'), Make('X'));
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "compare not surported type \"X\"!");
    }
}

struct Scanned {
    int kind;
    std::string text;
    // Defaulted equality lets EXPECT_EQ compare whole token vectors.
    bool operator==(const Scanned&) const = default;
};

std::vector<Scanned> Scan(std::string_view text, bool skipBlanks = true)
{
    TRpParser parser;
    parser.SkipBlanks = skipBlanks;
    parser.SetText(text);
    std::vector<Scanned> tokens;
    while (parser.NextToken() != rtEnd) tokens.push_back({parser.Kind, std::string(parser.Token())});
    return tokens;
}

TEST(TRpParser, TokenKinds)
{
    // A cross-report name, an earlier-period name and a range each form one rtName token. A name
    // followed by ( is an rtFunction.
    EXPECT_EQ(Scan("R1->A5+@-1B2*SUM(A1:A3)"), (std::vector<Scanned>{{rtName, "R1->A5"},
                                                                     {rtOperator, "+"},
                                                                     {rtName, "@-1B2"},
                                                                     {rtOperator, "*"},
                                                                     {rtFunction, "SUM"},
                                                                     {rtOperator, "("},
                                                                     {rtName, "A1:A3"},
                                                                     {rtOperator, ")"}}));
    // A decimal point makes rtNumber, while plain digits make rtInteger.
    EXPECT_EQ(Scan("12.50"), (std::vector<Scanned>{{rtNumber, "12.50"}}));
    EXPECT_EQ(Scan("12"), (std::vector<Scanned>{{rtInteger, "12"}}));
    // Non-ASCII letters fall to rtOther, quoted text keeps its quotes, and a pair of # marks forms
    // one rtDate.
    EXPECT_EQ(Scan("中文+\t\"a b\" #2001-1-1#"),
              (std::vector<Scanned>{
                  {rtOther, "中文"}, {rtOperator, "+"}, {rtText, "\"a b\""}, {rtDate, "#2001-1-1#"}}));
    EXPECT_EQ(Scan("a <> b"), (std::vector<Scanned>{{rtName, "a"}, {rtOperator, "<>"}, {rtName, "b"}}));
    // With SkipBlanks off, a blank becomes its own rtOther token.
    EXPECT_EQ(Scan("a b", false), (std::vector<Scanned>{{rtName, "a"}, {rtOther, " "}, {rtName, "b"}}));
    // An unclosed quote still yields text up to the end, and an embedded null character ends the
    // scan.
    EXPECT_EQ(Scan("\"open"), (std::vector<Scanned>{{rtText, "\"open"}}));
    EXPECT_EQ(Scan(std::string_view("a\0b", 3)), (std::vector<Scanned>{{rtName, "a"}}));
    EXPECT_EQ(Scan("$"), (std::vector<Scanned>{{rtOther, "$"}}));
}

TEST(TRpParser, LogicalWordsOperatorsAndErrors)
{
    TRpParser parser;
    parser.SetText("true<=X");
    EXPECT_EQ(parser.NextToken(), rtLogical);
    // Word holds a logical word upper-cased. Position 6 counts the four letters of "true" and the
    // two of <=, and it later reaches 7, the text's length. Word stays empty for the name X.
    EXPECT_EQ(parser.Word, "TRUE");
    EXPECT_EQ(parser.NextToken(), rtOperator);
    EXPECT_EQ(parser.OpIndex, 9);
    EXPECT_EQ(parser.GetPosition(), 6);
    EXPECT_EQ(parser.NextToken(), rtName);
    EXPECT_EQ(parser.Word, "");
    EXPECT_EQ(parser.NextToken(), rtEnd);
    EXPECT_EQ(parser.GetPosition(), 7);
    // With RaiseErrors on, the unterminated date that follows 1 and + throws on the third
    // NextToken instead of returning a kind.
    parser.RaiseErrors = true;
    parser.SetText("1+#2001");
    parser.NextToken();
    parser.NextToken();
    try {
        parser.NextToken();
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "无法分析日期常量#2001");
    }
}

}  // namespace
}  // namespace qs::formula
