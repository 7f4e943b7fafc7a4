// Key and filter expressions evaluated over records of a small table.
#include <gtest/gtest.h>

#include "platform/xbase/Expr.h"
#include "platform/xbase/Field.h"
#include "platform/xbase/Table.h"
#include "tests/support/TempDir.h"

namespace qs::xbase {
namespace {

// Every test gets a fresh table with one appended record, so each expression is parsed against
// these fields and evaluated over that record.
class ExprTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The field widths fix the key lengths checked later: BBQ 8 + USERID 18 + BTYPE 1 gives
        // the 27-byte join key.
        m_table = Table::Create(m_engine, (m_dir / "e.dbf").string(),
                                {{"BBQ", 'C', 8, 0, true},
                                 {"USERID", 'C', 18, 0, true},
                                 {"BTYPE", 'C', 1, 0, true},
                                 {"F", 'N', 10, 2, true},
                                 {"D", 'D', 8, 0, true},
                                 {"OK", 'L', 1, 0, true},
                                 {"DBL", 'B', 8, 2, true}});
        // AppendStart answers 0 on success; Blank clears the buffer before the assignments, and
        // Append writes it as record 1.
        EXPECT_EQ(m_table->AppendStart(), 0);
        m_table->Blank();
        m_table->FieldByName("BBQ")->Assign("200401--");
        m_table->FieldByName("USERID")->Assign("1234");
        m_table->FieldByName("BTYPE")->Assign("0");
        // F is negative so that F>=0 is false, the IIF case takes its "A" branch, and -1000/F
        // gives 250.
        m_table->FieldByName("F")->AssignDouble(-4);
        m_table->FieldByName("D")->Assign("20240301");
        m_table->FieldByName("OK")->Assign("T");
        m_table->FieldByName("DBL")->AssignDouble(2.5);
        ASSERT_EQ(m_table->Append(), 0);
    }
    // Parses and evaluates in one step and renders any result type as text; a parse error
    // propagates as an exception.
    std::string Str(const std::string& text) { return Expr::Parse(*m_table, text)->Str(); }

    // Members are destroyed in reverse order, so the table goes before the directory and engine it
    // was created with.
    Engine m_engine;
    test::TempDir m_dir;
    std::unique_ptr<Table> m_table;
};

TEST_F(ExprTest, ValuesAsText)
{
    struct Case {
        const char* expr;
        const char* want;
    };
    // USERID "1234" is padded to its width of 18, giving 8 + 18 + 1 = 27 characters for the first
    // case. = matches BBQ on the right side's four characters, while == needs the whole value. D -
    // 1 crosses into the leap day.
    const Case cases[] = {
        {"BBQ+USERID+BTYPE", "200401--1234              0"},
        {"bbq + btype", "200401--0"},
        {"DTOS(D)", "20240301"},
        {"STR(F)", "        -4"},
        {"STR(F,8,2)", "   -4.00"},
        {"STR(DBL,3)", "  3"},  // 2.5: half away from zero
        {"STR(-DBL,3)", " -3"},
        {"STR(123456,3)", "***"},
        {"-F", "4"},
        {"-1000/F", "250"},
        {"F>=0", "F"},
        {".NOT. F>=0", "T"},
        {".NOT.DELETED()", "T"},
        {"DELETED()", "F"},
        {"IIF(F>=0,\"B\"+STR(F),\"A\"+STR(-1000/F))", "A       250"},
        {"IIF(OK, 'yes', 'no')", "yes"},
        {"BBQ = '2004'", "T"},
        {"BBQ == '2004'", "F"},
        {"'01' $ BBQ", "T"},
        {"ASCEND(BBQ)", "200401--"},
        {"D + 1", "20240302"},
        {"D - 1", "20240229"},
        {"UPPER('ab中')+TRIM(BTYPE+'  ')+'|'", "AB中0|"},
        {"SUBSTR(BBQ,5,2)", "01"},
        {"VAL('12.5x')*2", "25"},
        {"OK .AND. F < 0 .OR. .F.", "T"},
    };
    // Streaming the expression names the failing case.
    for (const Case& c : cases) EXPECT_EQ(Str(c.expr), c.want) << c.expr;
}

TEST_F(ExprTest, KeysHaveFixedLengthAndSortInByteOrder)
{
    auto key = Expr::Parse(*m_table, "BBQ+USERID+BTYPE");
    EXPECT_EQ(key->KeyLength(), 27);
    EXPECT_EQ(key->Key().size(), 27u);
    // Both IIF branches are one letter plus STR's default width of 10, so the key length is 1 + 10
    // = 11 whichever branch runs.
    auto iif = Expr::Parse(*m_table, "IIF(F>=0,\"B\"+STR(F),\"A\"+STR(-1000/F))");
    EXPECT_EQ(iif->KeyLength(), 11);
    // Numbers: 1.0 -> BF F0 00.., -1.0 -> 40 0F FF.. (format reference); order follows the values.
    EXPECT_EQ(NumberKey(1.0), std::string("\xBF\xF0\0\0\0\0\0\0", 8));
    EXPECT_EQ(NumberKey(-1.0), std::string("\x40\x0F\xFF\xFF\xFF\xFF\xFF\xFF", 8));
    // Negative and positive zero must give one key, so they compare equal.
    EXPECT_EQ(NumberKey(-0.0), NumberKey(0.0));
    const double values[] = {-1e9, -2.5, -1, 0, 1e-9, 1, 2.5, 1e9};
    // Each key compares below the next as bytes, so byte order follows numeric order across signs
    // and magnitudes.
    for (std::size_t i = 1; i < std::size(values); ++i)
        EXPECT_LT(NumberKey(values[i - 1]), NumberKey(values[i]));
    // Dates: the Julian day number; 2000-01-01 -> C1 42 B4 2C 80 00 00 00.
    m_table->FieldByName("D")->Assign("20000101");
    auto date = Expr::Parse(*m_table, "D");
    EXPECT_EQ(date->KeyLength(), 8);
    EXPECT_EQ(date->Key(), std::string("\xC1\x42\xB4\x2C\x80\0\0\0", 8));
    // ASCEND leaves a numeric key as the value's plain number key.
    EXPECT_EQ(Expr::Parse(*m_table, "ASCEND(F)")->Key(), NumberKey(-4));
}

// Keys of joined character fields are cut from the record's bytes; each must be the key the evaluation
// gives (IIF(.T., x, x) always evaluates), over blanks, GBK bytes and the record given, and an expression
// that only begins as such a join still evaluates whole.
TEST_F(ExprTest, FieldJoinKeysAreTheEvaluatedKeys)
{
    struct Case {
        const char* expr;
        const char* userid;
    };
    const Case cases[] = {
        {"USERID", "1234"},
        {"BBQ+USERID+BTYPE", "1234"},
        {"BBQ+(USERID+BTYPE)", ""},
        {"bbq + userid", "\xD6\xD0\xCE\xC4 x"},
        {"BBQ+USERID+STR(F)", "77"},
        {"BBQ-USERID+BTYPE", " 9"},
        {"USERID+UPPER(BTYPE)", "ab"},
    };
    for (const Case& c : cases) {
        m_table->FieldByName("USERID")->Assign(c.userid);
        // The record is copied before parsing, so later calls with record.data() read this copy
        // even after USERID changes in the table's buffer.
        const std::string record(m_table->Record(), static_cast<std::size_t>(m_table->RecordLength()));
        auto join = Expr::Parse(*m_table, c.expr);
        // IIF(.T.,x,x) forces general evaluation of x, giving the reference key for the join.
        auto evaluated = Expr::Parse(*m_table, std::string("IIF(.T.,") + c.expr + "," + c.expr + ")");
        EXPECT_EQ(join->Key(), evaluated->Key()) << c.expr;
        EXPECT_EQ(join->Key().size(), static_cast<std::size_t>(join->KeyLength())) << c.expr;
        // The record given, not the current one.
        m_table->FieldByName("USERID")->Assign("other");
        EXPECT_EQ(join->Key(record.data()), evaluated->Key(record.data())) << c.expr;
        // "other" differs from every case's USERID, so equal keys here would show the given record
        // was ignored.
        EXPECT_NE(join->Key(record.data()), join->Key()) << c.expr;
    }
}

TEST_F(ExprTest, FiltersSeeTheRecordTheyAreGiven)
{
    auto filter = Expr::Parse(*m_table, ".NOT. DELETED()");
    std::string rec(m_table->Record(), std::size_t(m_table->RecordLength()));
    EXPECT_TRUE(filter->True(rec.data()));
    // A '*' in the first byte marks the copy deleted; the table's own buffer is left untouched.
    rec[0] = '*';
    EXPECT_FALSE(filter->True(rec.data()));
    EXPECT_TRUE(filter->True());  // the table's own buffer is unchanged
}

TEST_F(ExprTest, BadExpressionsAreRefused)
{
    // Each string fails differently: unknown name, dangling operator, character plus number, wrong
    // argument types, unclosed parenthesis or quote, unknown function, two operands without an
    // operator, a width that is not a constant.
    for (const char* bad : {"NOSUCH", "BBQ+", "BBQ+F", "STR(BBQ)", "IIF(F,1,2)", "(BBQ", "'open", "F >= 'a'",
                            "DTOS(F)", "FOO(1)", "BBQ BBQ", "STR(F,F)"}) {
        try {
            Expr::Parse(*m_table, bad);
            ADD_FAILURE() << bad;
        } catch (const XbaseError& e) {
            EXPECT_EQ(e.Code(), code::kErrExpr) << bad;
            // The message must quote the refused expression.
            EXPECT_NE(std::string(e.what()).find(bad), std::string::npos) << e.what();
        }
    }
}

}  // namespace
}  // namespace qs::xbase
