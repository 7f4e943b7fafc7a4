// The working copy of calculated indicators: groups with "默认分组" first, the name tests (letter case
// ignored across groups only), group edits, and export then import through the TAB text file.
#include "audit/CalcItems.h"

#include "platform/base/Error.h"
#include "platform/encoding/Gbk.h"

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <utility>

namespace qs::audit {
namespace {

lib::TCalcItem Item(const char* name, const char* formula, int mode, const char* group)
{
    return {name, static_cast<std::uint8_t>(mode), formula, std::string("c:") + formula, group};
}

std::string Compile(const std::string&, const std::string& expression)
{
    return expression.find('?') == std::string::npos ? "c:" + expression : "";
}

TEST(CalcItemsEditor, GroupsAndNameTests)
{
    TCalcItemsEditor editor({Item("利润率", "B1->B3/B1->B1", 0, ""), Item("税负", "B2->B1/B1->B1", 1, "税收"),
                             Item("LR", "B1->B3", 0, "利润"), Item("SF", "B2->B1", 0, "税收")});
    EXPECT_EQ(editor.Groups(), (std::vector<std::string>{"默认分组", "税收", "利润"}));
    EXPECT_EQ(editor.ItemsOfGroup(1), (std::vector<int>{1, 3}));
    EXPECT_EQ(editor.ItemsOfGroup(0), (std::vector<int>{0}));
    struct Case {
        int group, row;
        const char* name;
        bool free;
    };
    const Case cases[] = {
        {2, -1, "LR", false}, {2, -1, "lr", true},   // the same group: exactly the name
        {1, -1, "lr", false}, {0, -1, "Lr", false},  // another group: any letter case
        {2, 2, "LR", true},   {0, -1, "新指标", true},
    };
    for (const Case& c : cases) EXPECT_EQ(editor.IsNameFree(c.group, c.row, c.name), c.free) << c.name;
    EXPECT_FALSE(editor.IsGroupNameFree(-1, " 税收 "));
    EXPECT_TRUE(editor.IsGroupNameFree(1, "税收"));
    EXPECT_STREQ(CalcItemModeText(1), "累加汇总");
    EXPECT_STREQ(CalcItemModeText(7), "公式汇总");

    for (auto [work, message] : std::initializer_list<std::pair<std::function<void()>, const char*>>{
             {[&] { editor.RenameGroup(0, "x"); }, "默认分组不能进行编辑"},
             {[&] { editor.DeleteGroup(0); }, "默认分组不能删除"},
             {[&] { editor.AddGroup("  "); }, "分组名字为空不能进行添加"},
             {[&] { editor.AddGroup("利润"); }, "有相同分组名字不能进行添加"}}) {
        try {
            work();
            ADD_FAILURE() << message;
        } catch (const Exception& error) {
            EXPECT_STREQ(error.what(), message);
        }
    }
    editor.RenameGroup(1, "税费");
    EXPECT_EQ(editor.Items()[3].Group, "税费");
    EXPECT_TRUE(editor.Move({3}, 2));
    EXPECT_FALSE(editor.Move({3}, 2));  // already there
    editor.DeleteGroup(2);              // its indicators go with it
    EXPECT_EQ(editor.Items().size(), 2u);
    EXPECT_EQ(editor.Groups(), (std::vector<std::string>{"默认分组", "税费"}));
    EXPECT_TRUE(editor.Changed());
}

TEST(CalcItemsEditor, ExportThenImportGivesTheSameIndicatorsAndRenamesAClash)
{
    const TCalcItemsEditor source(
        {Item("税负", "B2->B1/B1->B1", 1, "税收"), Item("利润率", "B1->B3/B1->B1", 0, "")});
    const std::string text = source.ExportText();
    EXPECT_EQ(enc::GbkToUtf8(text), "利润率\tB1->B3/B1->B1\t0\t\r\n税负\tB2->B1/B1->B1\t1\t税收\r\n");

    TCalcItemsEditor empty({});
    int added = 0;
    EXPECT_TRUE(empty.ImportText(text, Compile, added).empty());
    EXPECT_EQ(added, 2);
    std::vector<lib::TCalcItem> expected = {source.Items()[1], source.Items()[0]};  // as the file lists them
    EXPECT_EQ(empty.Items(), expected);
    EXPECT_EQ(empty.Groups(), source.Groups());

    // Again: both names are taken; a line that does not compile and a blank line are refused or skipped.
    const std::string more = text + enc::Utf8ToGbk("坏指标\tB1?\t0\t\r\n\t\t\r\n");
    const std::vector<std::string> notes = empty.ImportText(more, Compile, added);
    EXPECT_EQ(added, 2);
    EXPECT_EQ(notes,
              (std::vector<std::string>{"指标名称:\"利润率\"已存在，已被更名为\"利润率_1\"!",
                                        "指标名称:\"税负\"已存在，已被更名为\"税负_1\"!", "指标:B1?不合法!"}));
    EXPECT_EQ(empty.Items().back().Name, "税负_1");
    EXPECT_EQ(empty.Items().back().Group, "税收");
}

}  // namespace
}  // namespace qs::audit
