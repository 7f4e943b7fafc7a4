// The unit text file: a subtree written and read back into an empty list gives the same units; lines from
// outside with values that do not fit are refused by line; values with TAB or line ends are written as
// blanks and named; the overwrite question and its "do not ask again".
#include <gtest/gtest.h>

#include <tuple>

#include "lib/FileUtils.h"
#include "platform/base/App.h"
#include "platform/encoding/Gbk.h"
#include "platform/xbase/Index.h"
#include "share/api/storage/UserList.h"
#include "tests/support/TempDir.h"
#include "units/Texts.h"
#include "units/UnitListEditor.h"
#include "units/UnitTextFile.h"

namespace qs::units {
namespace {

using UnitRow = std::tuple<std::string, std::string, std::string, std::string, std::string, std::string,
                           std::string, std::string>;

class UnitTextFileTest : public ::testing::Test {
protected:
    // Both lists are opened in separate folders and given the same root "320000 省局". After an
    // import into b, the two lists can be compared row by row.
    UnitTextFileTest() : a(engine), b(engine), editA(a), editB(b)
    {
        xbase::TableIndex::Install(engine);
        a.Open(dir.Str() + "a/userlist.Dbf", true);
        b.Open(dir.Str() + "b/userlist.Dbf", true);
        editA.EnsureRoot("320000", "省局");
        editB.EnsureRoot("320000", "省局");
    }
    static std::vector<UnitRow> Units(api::TUserList& list)
    {
        std::vector<UnitRow> rows;
        list.SelectUnitTag();
        for (bool ok = list.First(); ok; ok = list.Next())
            rows.emplace_back(list.GetUserId(), list.GetBtype(), list.GetUpid(), list.GetUserName(),
                              list.GetTel1(), list.GetEMail(), list.GetFax(), list.GetTel2());
        return rows;
    }
    // The text is stored as GBK in in.txt, since the importer reads GBK files.
    std::string Write(const std::string& utf8)
    {
        const std::string file = dir.Str() + "in.txt";
        lib::SaveStrToFile(enc::Utf8ToGbk(utf8), file);
        return file;
    }

    App app;
    xbase::Engine engine;
    test::TempDir dir;
    api::TUserList a, b;
    TUnitListEditor editA, editB;
};

TEST_F(UnitTextFileTest, ExportThenImportIntoAnEmptyListGivesTheSameUnits)
{
    editA.AddUnit({"320100", "南京市局", "320000", "9", "nj@tax", "025-1", "025-2", "025-3", "0"});
    editA.AddUnit({"320101", "玄武企业", "320100", "0", "", "1", "", "", "0"});
    editA.AddUnit({"320110", "江宁分局", "320100", "9", "", "", "", "", "0"});
    editA.AddUnit({"320111", "江宁企业", "320110", "0", "", "", "", "9", "0"});
    editA.AddUnit({"320200", "无锡市局", "320000", "9", "", "", "", "", "0"});
    TUnitTextWriter writer(a);
    writer.AddSubtree("320000", "9");
    // Six lines: the root and the five units added below it.
    ASSERT_EQ(writer.Count(), 6);
    const std::string file = dir.Str() + "out.txt";
    writer.Save(file);
    // The file as the format has it: GBK, CR LF, nine fields; the root first, then depth first.
    const std::string text = enc::GbkToUtf8(lib::LoadFileToStr(file));
    // The root line has upper code "--", kind 9 and empty contacts. Its ninth field is 2 for its
    // two direct lower units, 320100 and 320200, whatever AddUnit was given.
    EXPECT_EQ(text.substr(0, text.find("\r\n")), "320000\t省局\t--\t9\t\t\t\t\t2");
    EXPECT_NE(text.find("320100\t南京市局\t320000\t9\t025-1\tnj@tax\t025-3\t025-2\t2\r\n320101\t"),
              std::string::npos);
    // Depth first: 320111, under 320110, is written before the second city 320200.
    EXPECT_LT(text.find("320111"), text.find("320200"));

    TOverwriteQuestion question;
    // The root already exists in b, so only the five lower units are added.
    const TUnitImportResult result = ImportUnitText(b, editB.RootCode(), "320000", file, question);
    EXPECT_EQ(result.Added, 5);
    EXPECT_TRUE(result.Refused.empty());
    EXPECT_EQ(Units(b), Units(a));
}

TEST_F(UnitTextFileTest, LinesFromOutsideAreCheckedOneByOne)
{
    editB.AddUnit({"320100", "南京市局", "320000", "9", "", "", "", "", "0"});
    // 21 bytes, one over the 20-byte limit for a code.
    const std::string longCode(21, '1');
    // 99 bytes plus a two-byte GBK character make 101, one over the 100-byte limit for a name.
    const std::string longName = std::string(99, 'x') + "名";  // 101 GBK bytes
    const std::string file =
        Write("320101\t只有名称\r\n" + longCode + "\t太长\r\n320102\t" + longName +
              "\r\n\t无代码\r\n320100\t自身\t320100\t9\r\n320000\t根\t--\t9\r\n320103\t企业\t\t\r\n");
    TOverwriteQuestion question;
    // Only 320101 and 320103 are added, both under 320100, the upper code given here. The long
    // code and the long name are refused with their line numbers. The empty code, 320100 under
    // itself and the existing root add nothing and are not listed as refused.
    const TUnitImportResult result = ImportUnitText(b, editB.RootCode(), "320100", file, question);
    EXPECT_EQ(result.Added, 2);
    EXPECT_EQ(result.Refused, (std::vector<std::string>{"第2行：报表户代码超过20个字节，未导入",
                                                        "第3行：报表户名称超过100个字节，未导入"}));
    ASSERT_TRUE(b.Locate("320101", "0"));
    EXPECT_EQ(b.GetUpid(), "320100");
    EXPECT_FALSE(b.Locate(longCode.substr(0, 20), "0"));
    ASSERT_TRUE(b.Locate("320000", "9"));
    EXPECT_EQ(b.GetUserName(), "省局");
    ASSERT_TRUE(b.Locate("320100", "9"));
    // Ysbhs of 320100 went from 0 to 2 when the two imported units were hung under it.
    EXPECT_EQ(b.GetYsbhs(), 2);  // grown by the two new units

    // Values with a TAB or a line end are written with blanks, and the units named.
    b.Locate("320101", "0");
    b.SetUserName("甲\t乙");
    b.Post();
    TUnitTextWriter writer(b);
    writer.AddSubtree("320101", "0");
    // The TAB in the name is reported as the unit's name and code.
    EXPECT_EQ(writer.Blanked(), std::vector<std::string>{"甲\t乙(320101)"});
    writer.Save(dir.Str() + "blank.txt");
    // The TAB is written as a space, and a unit with nothing below it has 0 in the ninth field.
    EXPECT_EQ(enc::GbkToUtf8(lib::LoadFileToStr(dir.Str() + "blank.txt")),
              "320101\t甲 乙\t320100\t0\t\t\t\t\t0\r\n");
}

TEST_F(UnitTextFileTest, OverwriteQuestionAndDoNotAskAgain)
{
    editB.AddUnit({"320101", "旧一", "320000", "0", "", "", "", "", "0"});
    editB.AddUnit({"320102", "旧二", "320000", "0", "", "", "", "", "0"});
    editB.AddUnit({"320103", "旧三", "320000", "0", "", "", "", "", "0"});
    std::vector<std::string> asked;
    // 1 overwrites 320101. 2 | 32 skips 320102 and sets "do not ask again", so 320103 is skipped
    // without a question.
    std::vector<int> answers{1, 2 | 32};
    TOverwriteQuestion question;
    question.Dialog = [&](const std::string& text) {
        asked.push_back(text);
        const int answer = answers.front();
        answers.erase(answers.begin());
        return answer;
    };
    const std::string file = Write("320101\t新一\r\n320102\t新二\r\n320103\t新三\r\n");
    const TUnitImportResult result = ImportUnitText(b, editB.RootCode(), "320000", file, question);
    EXPECT_EQ(asked, (std::vector<std::string>{"用户：\"新一(320101)\"存在，是否覆盖此用户？",
                                               "用户：\"新二(320102)\"存在，是否覆盖此用户？"}));
    // Handled counts only the one overwrite. Nothing was added, since all three units existed.
    EXPECT_EQ(result.Handled, 1);
    EXPECT_EQ(result.Added, 0);
    b.Locate("320101", "0");
    EXPECT_EQ(b.GetUserName(), "新一");
    b.Locate("320103", "0");
    EXPECT_EQ(b.GetUserName(), "旧三");
}

}  // namespace
}  // namespace qs::units
