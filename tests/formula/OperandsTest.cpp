/*
 * Checks how formula operands become value text, numbers and logical words through a resolver that
 * supplies cell contents, and how an argument list is split into items. FakeCells answers for four
 * fixed cells and one earlier-period reference and throws for any other name. Each test passes it
 * to the free functions under test, so no report is needed.
 */
#include "formula/Operands.h"

#include "platform/base/Error.h"

#include <gtest/gtest.h>

#include <map>

namespace qs::formula {
namespace {

// Cells A1 = 5, B1 = "abc" (a text), C1 empty, D1 = xyz (not a number), @-1A1 = 7.
class FakeCells : public IOperandResolver {
public:
    std::string CellOperand(const std::string& ref) override
    {
        // Built once on first call. C1 maps to empty text, which the cases read as 0 and FALSE. B1
        // holds a quoted text, whose value comes back without the quotes.
        static const std::map<std::string, std::string> cells{
            {"A1", "5"}, {"B1", "\"abc\""}, {"C1", ""}, {"D1", "xyz"}};
        const auto it = cells.find(ref);
        if (it == cells.end()) throw Exception("no cell " + ref);
        return it->second;
    }
    std::string EarlierPeriodValue(const std::string& ref, bool asOperand) override
    {
        if (ref != "@-1A1") throw Exception("no cell " + ref);
        // The asOperand flag picks the form returned: ResolveComparand is expected to see "7.00",
        // while OperandValue is expected to see "7".
        return asOperand ? "7.00" : "7";
    }
};

TEST(OperandsTest, CoercionsOfEveryOperandKind)
{
    struct Case {
        std::string operand, value;
        double number;
        std::string logical;
    };
    // Each row gives an operand with its expected value text, number and logical word. The number
    // 4294967040.0 marks the rows for which OperandNumber must throw, as tested below.
    const Case cases[] = {
        {"", "", 0, "FALSE"},
        {"NULL", "", 0, "FALSE"},
        {"TRUE", "TRUE", 4294967040.0, "TRUE"},
        {"FALSE", "FALSE", 4294967040.0, "FALSE"},
        {"#2024-02-29#", "#2024-02-29#", 4294967040.0, "TRUE"},
        {"\"text\"", "text", 4294967040.0, "TRUE"},
        {"12.5", "12.5", 12.5, "TRUE"},
        {"-3", "-3", -3, "TRUE"},
        {"1e3", "1e3", 1000, "TRUE"},
        {"A1", "5", 5, "TRUE"},
        {"B1", "abc", kNotANumber, "TRUE"},
        {"C1", "", 0, "FALSE"},
        {"D1", "xyz", kNotANumber, "TRUE"},
        {"@-1A1", "7", 7, "TRUE"},
    };
    for (const Case& c : cases) {
        FakeCells cells;
        SCOPED_TRACE(c.operand);
        EXPECT_EQ(OperandValue(cells, c.operand), c.value);
        // Words, dates and texts are references to OperandNumber and OperandBool: they name no cell.
        if (c.number == 4294967040.0 && c.operand[0] != 'B' && c.operand[0] != 'D') {
            EXPECT_THROW(OperandNumber(cells, c.operand), Exception);
        } else {
            EXPECT_DOUBLE_EQ(OperandNumber(cells, c.operand), c.number);
        }
        // For the empty operand, operand[0] reads the string's terminating null character, which
        // is neither '#' nor a quote.
        if (c.operand[0] == '#' || c.operand[0] == '"' || HasNumericStart(c.operand)) {
            EXPECT_THROW(OperandBool(cells, c.operand), Exception);
        } else {
            EXPECT_EQ(OperandBool(cells, c.operand), c.logical);
        }
    }
}

TEST(OperandsTest, ComparandsResolveOnlyReferences)
{
    FakeCells cells;
    EXPECT_EQ(ResolveComparand(cells, "A1"), "5");
    // The earlier-period reference is resolved with asOperand true, giving the two-decimal form. A
    // quoted text and a signed number come back unchanged, and an unknown cell name throws.
    EXPECT_EQ(ResolveComparand(cells, "@-1A1"), "7.00");
    EXPECT_EQ(ResolveComparand(cells, "\"A1\""), "\"A1\"");
    EXPECT_EQ(ResolveComparand(cells, "-2"), "-2");
    EXPECT_THROW(ResolveComparand(cells, "Z9"), Exception);
    // TNoReferences answers no reference, so even a plain cell name throws through OperandValue.
    TNoReferences none;
    EXPECT_THROW(OperandValue(none, "A1"), Exception);
}

TEST(OperandsTest, NextArgumentWalksTheArgumentText)
{
    // Two separators in a row give an empty third argument. Past the end, NextArgument keeps
    // returning empty text, so an empty result alone does not tell the end from an empty argument.
    const std::string args =
        std::string("1") + kItemSeparator + "\"a\"" + kItemSeparator + kItemSeparator + "A1";
    std::size_t pos = 0;
    EXPECT_EQ(NextArgument(args, pos), "1");
    EXPECT_EQ(NextArgument(args, pos), "\"a\"");
    EXPECT_EQ(NextArgument(args, pos), "");
    EXPECT_EQ(NextArgument(args, pos), "A1");
    EXPECT_EQ(NextArgument(args, pos), "");
    EXPECT_EQ(NextArgument(args, pos), "");
}

}  // namespace
}  // namespace qs::formula
