#include "shell/MenuFile.h"

#include "tests/support/MessageOf.h"

#include <gtest/gtest.h>

namespace qs::shell {
namespace {

// One line of a shape: name, caption, command, children's count.
std::string Shape(const std::vector<TMenuElement>& elements)
{
    std::string out;
    for (const TMenuElement& e : elements) {
        out += (e.Submenu ? e.Name + "(" + e.Caption + "," + e.Command + ")[" + Shape(e.Children) + "]"
                          : e.Caption + (e.Command.empty() ? "" : "=" + e.Command)) +
               ";";
    }
    return out;
}

TEST(MenuFile, SectionsSubmenusAndItems)
{
    using namespace std::string_literals;
    const std::string text =
        "junk before\r\n"
        "<Mainmenu>\r\n"
        "  <mFile Caption=\"任务(&F)\">\r\n"
        "    <Caption=装入任务 Command=aloadtask >\r\n"
        "\t<Caption=->\r\n"
        "    <>\r\n"
        "    <mSub Caption=\"子 菜单\" Command=aSub>\r\n"
        "      <Caption=\"说 \"\"明\"\" \" Command=aAbout>\r\n"
        "    </mSub>\r\n"
        "  </mFile>\r\n"
        "  <Caption=帮助 Command=>\r\n"
        "</Mainmenu>   \r\n"
        "<toolbar>\n<tb1 Caption=A>\n<Caption=Save Command=aPost>\0<Caption=lost>\n</tb1>\n</toolbar>\n"s;
    const auto main = ReadMenuSection(text, "Mainmenu");
    ASSERT_TRUE(main);
    EXPECT_EQ(Shape(*main),
              "mFile(任务(&F),)[装入任务=aloadtask;-;mSub(子 菜单,aSub)[说 \"明\" =aAbout;];];帮助;");
    const auto bar = ReadMenuSection(text, "toolbar");
    ASSERT_TRUE(bar);
    EXPECT_EQ(Shape(*bar), "tb1(A,)[Save=aPost;];");  // a zero byte ends the line
    EXPECT_FALSE(ReadMenuSection(text, "PopuMenu"));
    EXPECT_FALSE(ReadMenuSection(text, "mainmenu"));  // section names keep their case
}

TEST(MenuFile, MissingEndLines)
{
    struct Case {
        std::string text, error;
    };
    const Case cases[] = {
        {"<Mainmenu>\n<mFile Caption=A>\n<Caption=B Command=aPost>\n",
         "配置文件错误:找不到\"</mFile>\"标记!"},
        {"<Mainmenu>\n<Caption=B Command=aPost>\n", "Eof!"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(test::MessageOf([&] { ReadMenuSection(c.text, "Mainmenu"); }), c.error);
}

TEST(MenuFile, Attributes)
{
    EXPECT_EQ(MenuAttribute("Caption=\"a b\" Command=aX", "command"), "aX");
    EXPECT_EQ(MenuAttribute("Caption=\"a \"\"b\"\"\"", "Caption"), "a \"b\"");
    EXPECT_EQ(MenuAttribute("Caption=a", "Command"), "");
}

}  // namespace
}  // namespace qs::shell
