// The aggregates, the logical functions, BLANK and RANK through the evaluator, results as exact texts.
#include "formula/CalcContext.h"

#include "share/api/report/CalcSwitches.h"
#include "tests/formula/FormulaFixture.h"

#include <gtest/gtest.h>

#include <initializer_list>

namespace qs::formula {
namespace {

// Report V: A1:A4 = 3, 5, 9, 5; B1:B4 = 1, empty, 4, 0; C1:C3 = 1, the text x, 2; D1:D2 logical F, T.
class Functions : public test::FormulaTask {
protected:
    void SetUp() override
    {
        FormulaTask::SetUp();
        api::CalcSwitches().SheetModeFlag = true;
        const char* values[][4] = {
            {"3", "1", "1", "F"}, {"5", "", "x", "T"}, {"9", "4", "2", ""}, {"5", "0", "", ""}};
        test::SetType(v, "C2", api::dtC);
        test::SetType(v, "D1", api::dtL);
        test::SetType(v, "D2", api::dtL);
        for (int row = 0; row < 4; ++row)
            for (int col = 0; col < 4; ++col)
                v.GetCell(row, col)->MainCell()->GetDataCell()->Value = values[row][col];
    }

    // The compiled call of function id on argument items, evaluated on V.
    std::string Call(char type, const std::string& id, std::initializer_list<std::string> arguments)
    {
        std::string compiled(1, type);
        compiled += "\x01(";
        for (const std::string& a : arguments) compiled += "\x01" + a;
        compiled += "\x01" + id + "\x01)";
        return TCalcContext(v).Evaluate(compiled);
    }

    api::TReport& v = test::AddGridReport(task, "V", api::rkBasic, 5, 4);
};

constexpr char kErr[] = "\x03";

TEST_F(Functions, Aggregates)
{
    struct Case {
        const char* id;
        std::initializer_list<std::string> args;
        const char* result;
    };
    const Case cases[] = {
        {"0", {"B1:B3"}, "5.00000000"},
        {"0", {"C1:C3"}, kErr},  // a text among the values
        {"0", {}, "0.00000000"},
        {"0", {"A1:A2", "0.5"}, "8.50000000"},
        {"1", {"B1:B3"}, "1.66666667"},  // the empty cell counts as a value
        {"1", {}, kErr},
        {"2", {"-300000000"}, "-251658239.00000000"},
        {"2", {"B1:B3"}, "4.00000000"},
        {"2", {}, "-251658239.00000000"},
        {"3", {}, "4026531839.00000000"},
        {"3", {"B1:B3"}, "0.00000000"},
        {"3", {"5000000000"}, "4026531839.00000000"},
        {"32", {"2", "3", "A1:A2"}, "90.00000000"},
        {"52", {"2", "4", "4", "4", "5", "5", "7", "9"}, "4.00000000"},
        {"50", {"2", "4", "4", "4", "5", "5", "7", "9"}, "2.00000000"},
        {"51", {"2", "4", "4", "4", "5", "5", "7", "9"}, "1.50000000"},
        {"50", {}, "0.00000000"},
        {"2", {"Z1:Z2"}, "-251658239.00000000"},  // columns beyond the grid hold no cells
        {"0", {"NOREPORT->A1:A2"}, kErr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("id ") + c.id);
        EXPECT_EQ(Call('N', c.id, c.args), c.result);
    }
}

TEST_F(Functions, LogicBlankAndRank)
{
    struct Case {
        const char* id;
        std::initializer_list<std::string> args;
        const char* result;
    };
    const Case cases[] = {
        {"77", {}, "TRUE"},
        {"78", {}, "FALSE"},
        {"77", {"TRUE", "D2"}, "TRUE"},
        {"77", {"TRUE", "C2"}, "TRUE"},  // any value but FALSE is true
        {"77", {"TRUE", "B2"}, "FALSE"},
        {"78", {"FALSE", "B2"}, "FALSE"},
        {"78", {"D1:D2"}, "TRUE"},
        {"77", {"D1:D2"}, "FALSE"},
        // IF hands back the chosen argument as it was passed.
        {"15", {"TRUE", "A1", "A2"}, "A1"},
        {"15", {"D1", "A1", "A2"}, "A2"},
        {"15", {"B2", "1", "2"}, "2"},
        // BLANK: no value, 0, or a name of a cell without a value.
        {"14", {"B2"}, "TRUE"},
        {"14", {"B4"}, "TRUE"},
        {"14", {"B1"}, "FALSE"},
        {"14", {"\"B2\""}, "TRUE"},
        {"14", {"\"B1\""}, "FALSE"},
        {"14", {"\"ZZ9\""}, "FALSE"},
        // RANK: the first position of the value in the sorted list.
        {"107", {"5", "\"A1:A4\"", "0"}, "2"},
        {"107", {"5", "\"A1:A4\"", "1"}, "2"},
        {"107", {"9", "\"A1:A4\"", "0"}, "1"},
        {"107", {"9", "\"A1:A4\"", "1"}, "4"},
        {"107", {"4", "\"A1:A4\"", "0"}, "NULL"},
        {"107", {"3", "\"A1:A2,A4:A4\"", "1"}, "1"},
        {"107", {"C2", "\"A1:A4\"", "0"}, kErr},
        {"107", {"5", "\"C1:C3\"", "0"}, kErr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("id ") + c.id);
        EXPECT_EQ(Call('*', c.id, c.args), c.result);
    }
}

}  // namespace
}  // namespace qs::formula
