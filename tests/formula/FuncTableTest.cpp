/*
 * Checks the built-in function table: its count and its lookups by id and by name, with name
 * lookups ignoring case. It also checks SUM's parameter records, and that FindFunction's ids agree
 * with the table for every function. A second test shows FindFunction matching only whole names. A
 * third joins every kFuncDefs entry in id order and compares the result with the full expected
 * table.
 */
#include "formula/FuncTable.h"

#include <gtest/gtest.h>

namespace qs::formula {
namespace {

TEST(FuncTable, RecordsByIdAndName)
{
    const TFuncinfos& infos = GetFuncinfos();
    // Valid ids run from 0 to 152; -1 and 153 have no record.
    EXPECT_EQ(infos.Count(), 153);
    EXPECT_EQ(infos.GetById(-1), nullptr);
    EXPECT_EQ(infos.GetById(153), nullptr);
    ASSERT_NE(infos.GetById(0), nullptr);
    EXPECT_EQ(infos.GetById(0)->Name, "SUM");
    ASSERT_NE(infos.GetByName("sumif"), nullptr);
    // Name lookup ignores case.
    EXPECT_EQ(infos.GetByName("sumif")->id, 48u);
    EXPECT_EQ(infos.GetByName("nosuch"), nullptr);
    // SUM's definition "N." yields two parameters: a single N and a repeating '*'.
    const TfuncParams& sum = infos.GetByName("SUM")->Params;
    ASSERT_EQ(sum.size(), 2u);
    EXPECT_EQ(sum[0].Type, 'N');
    EXPECT_FALSE(sum[0].Repeat);
    EXPECT_EQ(sum[1].Type, '*');
    EXPECT_TRUE(sum[1].Repeat);
    EXPECT_TRUE(infos.GetByName("TODAY")->Params.empty());
    // Every id must round-trip: its name finds the same record, and FindFunction gives the same
    // id.
    for (int id = 0; id < kFuncCount; ++id) {
        const TFuncinfo* info = infos.GetById(id);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(infos.GetByName(info->Name), info) << info->Name;
        EXPECT_EQ(FindFunction(info->Name).Id, id) << info->Name;
    }
}

TEST(FuncTable, CompilerLookupNeedsTheWholeName)
{
    // "c" is a whole function name, so it matches. "SU", only a prefix of SUM, gives -1, as does
    // an empty name.
    EXPECT_EQ(FindFunction("c").Id, 24);
    EXPECT_EQ(FindFunction("c").ArgTypes, "II");
    EXPECT_EQ(FindFunction("char").Id, 62);
    EXPECT_EQ(FindFunction("T").Id, 109);
    EXPECT_EQ(FindFunction("TXT").Result, 'E');
    EXPECT_EQ(FindFunction("SU").Id, -1);
    EXPECT_EQ(FindFunction("").Id, -1);
}

// The whole table, id by id, as the definitions must read.
TEST(FuncTable, DefinitionsInIdOrder)
{
    // Each entry reads name, argument types, result type. "@" stands for no arguments, as TODAY's
    // empty parameter list shows.
    const char* expected =
        "SUM N. N|AVE N. N|MAX N. N|MIN N. N|POWER NN N|SQRT N N|LOG NN N|LN N N|LEFT IC C|RIGHT IC C|MID "
        "IIC C|"
        "FIND CC I|SEARCH CC I|TODAY @ D|BLANK * L|IF **L *|SIN N N|COS N N|TAN N N|ASIN N N|SINH N N|ASINH "
        "N N|"
        "DEGREES N N|RADIANS N N|C II I|EXP N N|FACT I I|INT N I|EVEN N I|ODD N I|MOD II I|PI @ N|PRODUCT N. "
        "N|"
        "RAND @ N|SIGN N I|ROUND IN N|TRUNC IN N|DATE III D|STRTODATE C D|DATETOSTR D C|NOW @ C|DAYS DD I|"
        "YEAR D I|MONTH D I|DAY D I|WEEKDAY D I|DXDATE D C|AVEIF CN. N|SUMIF LNC N|COUNTIF LC I|STDEV N. N|"
        "AVEDEV N. N|VAR N. N|DAVE ICCCC N|DSUM ICCCC N|DCOUNT ICCC I|DMAX ICCCC N|DMIN ICCCC N|DSTDEV ICCCC "
        "N|"
        "DVAR ICCCC N|DPRODUCT ICCCC N|DGETVAL ICCCC *|CHAR I C|CODE C I|CLEAN C C|TRIM C C|STRCAT C. C|LEN "
        "C I|"
        "LOWER C C|UPPER C C|REPLACE IICC C|SUBSTITUTE CCC C|REPT IC C|FORMAT NC C|VALUE C N|SAME CC L|RMBDX "
        "N C|"
        "AND L. L|OR L. L|SELF @ *|PCELL CC C|PAGES @ I|JIDU D I|CODESTR CC C|UPID @ C|USERID @ C|USERNAME @ "
        "C|"
        "ISHZ @ L|IDC C L|CODESTRN ICC C|GETHJH C N|ISFILLED C L|PNODE @ L|ABS N N|ASNUM * N|ASDATE * D|"
        "ASBOOL * L|ASINT * I|L_ID I C|SVAL @ C|WILDMATCH CC L|D2EX_CELL IIC C|TASK_CELL CCCCC C|CHECKTAG @ "
        "L|"
        "UPIDEXIST @ L|GENIDC IC C|BBQ I C|RANK ICN I|TC CCC N|T I C|ID @ C|NAME @ C|STR I C|JSY C L|JDY C C|"
        "HIS NN N|HIS1 CN N|PC IC N|MT CC L|NUMUPPER N C|DATASET @ C|LNAME @ C|SCRIPTEXP *. C|TXT CC E|"
        "THISRPT @ C|LOGININF I C|ISHJ @ L|ASSTR * C|IN CC L|WOFM D I|RANGE NNN N|ISUPID C L|GETXJ C N|"
        "MAXIF LNC N|LEIJI IC N|PMI C I|PMN C N|PMC C C|PMD C D|PML C L|STRCOUNT CC I|ISPLANARXJ @ L|"
        "PLANAR CC* N|SUMCHILD CCC N|CODEISPARENT LCCC L|CODEISCHILD LCCC L|PDY C C|IDCARD C C|CUSTOMPV CCC "
        "C|"
        "UINF C C|VFIELD C C|IDCHECK CC C|W *.C C";
    std::string all;
    for (std::string_view def : kFuncDefs) all += (all.empty() ? "" : "|") + std::string(def);
    EXPECT_EQ(all, expected);
}

}  // namespace
}  // namespace qs::formula
