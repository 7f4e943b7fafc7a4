/*
 * Tests the reader and writer of menu configuration sections, in which <Name> and </Name> lines
 * enclose a section. A tag with a name and attributes opens a submenu that a matching close tag
 * ends, and a nameless tag holds an item's Caption and Command. Shape flattens the parsed tree
 * into one string so a whole tree can be compared at once. Read errors either throw, checked
 * through MessageOf, or go into an optional error string while the partly read tree is still
 * returned.
 */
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
        // Submenus recurse into their children; an item with an empty command prints its caption
        // alone.
        out += (e.Submenu ? e.Name + "(" + e.Caption + "," + e.Command + ")[" + Shape(e.Children) + "]"
                          : e.Caption + (e.Command.empty() ? "" : "=" + e.Command)) +
               ";";
    }
    return out;
}

TEST(MenuFile, SectionsSubmenusAndItems)
{
    using namespace std::string_literals;
    // The s suffix keeps the embedded zero byte inside the string. Junk lines before the header,
    // CRLF endings, tab indentation and spaces after the closing tag are all accepted. The empty
    // "<>" line yields no element, and doubled quotes inside a quoted caption read back as one
    // quote.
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
    // A submenu left open reports its missing close tag by name, while a section left open at top
    // level reports "Eof!".
    const Case cases[] = {
        {"<Mainmenu>\n<mFile Caption=A>\n<Caption=B Command=aPost>\n",
         "配置文件错误:找不到\"</mFile>\"标记!"},
        {"<Mainmenu>\n<Caption=B Command=aPost>\n", "Eof!"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(test::MessageOf([&] { ReadMenuSection(c.text, "Mainmenu"); }), c.error);

    // Asked for the error instead, the reader keeps what it read before the damage.
    std::string error;
    // Only mFile is cut short. The earlier top item and the fully closed mSub inside mFile
    // survive.
    const auto kept = ReadMenuSection(
        "<Mainmenu>\n<Caption=A Command=aOpenTask>\n<mFile Caption=F>\n<Caption=B Command=aPost>\n"
        "<mSub Caption=S>\n<Caption=C Command=aExit>\n</mSub>\n",
        "Mainmenu", &error);
    EXPECT_EQ(error, "配置文件错误:找不到\"</mFile>\"标记!");
    ASSERT_TRUE(kept);
    ASSERT_EQ(kept->size(), 2u);
    EXPECT_EQ((*kept)[0].Command, "aOpenTask");
    const TMenuElement& file = (*kept)[1];
    EXPECT_EQ(file.Name, "mFile");
    ASSERT_EQ(file.Children.size(), 2u);
    EXPECT_EQ(file.Children[0].Command, "aPost");
    ASSERT_EQ(file.Children[1].Children.size(), 1u);  // the complete inner submenu
    EXPECT_EQ(file.Children[1].Children[0].Command, "aExit");
    error.clear();
    // A successful read leaves the error string empty.
    EXPECT_TRUE(ReadMenuSection("<Mainmenu>\n<Caption=A Command=aX>\n</Mainmenu>\n", "Mainmenu", &error));
    EXPECT_EQ(error, "");
}

TEST(MenuFile, Attributes)
{
    // Attribute names match regardless of case, and a missing attribute gives an empty string.
    EXPECT_EQ(MenuAttribute("Caption=\"a b\" Command=aX", "command"), "aX");
    EXPECT_EQ(MenuAttribute("Caption=\"a \"\"b\"\"\"", "Caption"), "a \"b\"");
    EXPECT_EQ(MenuAttribute("Caption=a", "Command"), "");
}

TEST(MenuFile, WrittenSectionsReadBack)
{
    std::vector<TMenuElement> menu(3);
    menu[0].Caption = "计算(&C)";
    menu[0].Command = "aCalc";
    menu[1].Caption = "-";
    menu[2].Name = "mSub";
    menu[2].Caption = "带 \"引号\" 的";
    menu[2].Submenu = true;
    menu[2].Children.resize(1);
    menu[2].Children[0].Caption = "审核";
    menu[2].Children[0].Command = "aAudit";
    // Captions with spaces or quotes are written quoted so they read back intact, and a submenu's
    // close tag comes right before the section's close tag.
    const std::string text = WriteMenuSection(menu, "PopuMenu");
    EXPECT_TRUE(text.starts_with("<PopuMenu>\n"));
    EXPECT_TRUE(text.ends_with("</mSub>\n</PopuMenu>\n"));
    const auto back = ReadMenuSection(text, "PopuMenu");
    ASSERT_TRUE(back);
    ASSERT_EQ(back->size(), 3u);
    EXPECT_EQ((*back)[0].Caption, "计算(&C)");
    EXPECT_EQ((*back)[0].Command, "aCalc");
    EXPECT_EQ((*back)[1].Caption, "-");
    EXPECT_EQ((*back)[2].Caption, "带 \"引号\" 的");
    EXPECT_TRUE((*back)[2].Submenu);
    ASSERT_EQ((*back)[2].Children.size(), 1u);
    EXPECT_EQ((*back)[2].Children[0].Command, "aAudit");
}

}  // namespace
}  // namespace qs::shell
