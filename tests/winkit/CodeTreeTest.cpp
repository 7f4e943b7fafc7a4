#include "winkit/CodeTree.h"

#include "lib/StringMap.h"
#include "platform/encoding/Gbk.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using qs::winkit::TreeItem;

// Records the tree as indented lines; "+" marks items whose children wait for an expansion.
class RecordingLoader : public qs::winkit::ITreeLoader {
public:
    struct Node {
        std::string text;
        Node* parent = nullptr;
        bool lazy = false;
        std::vector<std::unique_ptr<Node>> children;
    };

    void Clear() override { m_roots.clear(); }
    TreeItem AddItem(TreeItem parent, const std::string& text) override
    {
        auto node = std::make_unique<Node>(Node{text, static_cast<Node*>(parent), false, {}});
        Node* raw = node.get();
        (parent ? static_cast<Node*>(parent)->children : m_roots).push_back(std::move(node));
        return raw;
    }
    void SetHasChildren(TreeItem item) override { static_cast<Node*>(item)->lazy = true; }

    std::vector<std::string> Lines() const
    {
        std::vector<std::string> lines;
        for (const auto& root : m_roots) Collect(*root, 0, lines);
        return lines;
    }
    Node* Find(const std::string& text) const
    {
        for (const auto& root : m_roots)
            if (Node* n = Find(*root, text)) return n;
        return nullptr;
    }

private:
    static void Collect(const Node& node, int depth, std::vector<std::string>& lines)
    {
        lines.push_back(std::string(static_cast<std::size_t>(depth) * 2, ' ') + node.text +
                        (node.lazy ? "+" : ""));
        for (const auto& child : node.children) Collect(*child, depth + 1, lines);
    }
    static Node* Find(Node& node, const std::string& text)
    {
        if (node.text == text) return &node;
        for (const auto& child : node.children)
            if (Node* n = Find(*child, text)) return n;
        return nullptr;
    }

    std::vector<std::unique_ptr<Node>> m_roots;
};

// Three levels of lengths 1, 2 and 1: the last child of each top code has children of its own.
qs::api::TCode ThreeLevels()
{
    qs::api::TCode code;
    code.LoadFromStrings({"1\t2\t1", "1\t甲", "101\t甲一", "102\t甲二", "1021\t甲二一", "2\t乙", "201\t乙一",
                          "2011\t乙一一", "3\t丙"},
                         "T", false);
    return code;
}

TEST(CodeTree, LevelsLoadUpToMaxLevelAndTheRestIsMarked)
{
    const qs::api::TCode code = ThreeLevels();
    struct Case {
        int maxLevel;
        std::vector<std::string> lines;
    };
    const std::vector<Case> cases = {
        {1, {"1 甲+", "2 乙+", "3 丙"}},
        {2, {"1 甲", "  101 甲一", "  102 甲二+", "2 乙", "  201 乙一+", "3 丙"}},
        {9,
         {"1 甲", "  101 甲一", "  102 甲二", "    1021 甲二一", "2 乙", "  201 乙一", "    2011 乙一一",
          "3 丙"}},
    };
    for (const Case& c : cases) {
        RecordingLoader loader;
        qs::winkit::LoadCodeTree(loader, code, "", 0, c.maxLevel, "");
        EXPECT_EQ(loader.Lines(), c.lines) << c.maxLevel;
    }
}

TEST(CodeTree, StartCodesAndExpansion)
{
    const qs::api::TCode code = ThreeLevels();
    RecordingLoader loader;
    qs::winkit::LoadCodeTree(loader, code, "2", 0, 1, "");
    EXPECT_EQ(loader.Lines(), (std::vector<std::string>{"2 乙+"}));  // the start entry shown as the root
    qs::winkit::LoadCodeTree(loader, code, "9", 0, 1, "");           // unknown: the whole table
    EXPECT_EQ(loader.Lines(), (std::vector<std::string>{"1 甲+", "2 乙+", "3 丙"}));

    // Expanding the last child of the last top code loads its children: its subtree ends the table.
    qs::winkit::LoadCodeTree(loader, code, "", 0, 2, "");
    qs::winkit::LoadCodeChildren(loader, loader.Find("201 乙一"), code, "201", 0);
    qs::winkit::LoadCodeChildren(loader, loader.Find("102 甲二"), code, "102", 0);
    qs::winkit::LoadCodeChildren(loader, nullptr, code, "", 0);
    qs::winkit::LoadCodeChildren(loader, nullptr, code, "77", 0);
    EXPECT_EQ(loader.Lines(), (std::vector<std::string>{"1 甲", "  101 甲一", "  102 甲二+", "    1021 甲二一",
                                                        "2 乙", "  201 乙一+", "    2011 乙一一", "3 丙"}));
}

TEST(CodeTree, ItemTextsAndChains)
{
    const qs::api::TCode code = ThreeLevels();
    EXPECT_EQ(qs::winkit::CodeOfItemText("1021 甲二一"), "1021");
    EXPECT_EQ(qs::winkit::CodeOfItemText("1021"), "1021");
    EXPECT_EQ(qs::winkit::CodeItemText(code, 0, 0), "1 甲");
    EXPECT_EQ(qs::winkit::CodeItemText(code, 0, 3), "1");
    EXPECT_EQ(qs::winkit::CodeChain(code, "1021"), (std::vector<std::string>{"1", "102", "1021"}));
    EXPECT_EQ(qs::winkit::CodeChain(code, ""), std::vector<std::string>{});
}

// The group "G" of ThreeLevels as its files: the code file, and the options file with the group's filter
// condition, both written as the program writes them (GBK, "name=value" lines).
TEST(CodeTree, TheFilterOfTheGroupsOptionFileHidesWholeSubtrees)
{
    qs::test::TempDir dir;
    dir.WriteFile("G.COD", qs::enc::Utf8ToGbk("1\t2\t1\r\n1\t甲\r\n101\t甲一\r\n102\t甲二\r\n1021\t甲二一\r\n"
                                              "2\t乙\r\n201\t乙一\r\n2011\t乙一一\r\n3\t丙\r\n"));
    qs::lib::TStringMap options;
    options.WriteString("code.conditionhzexp", "@rpt:@code");
    options.SaveToFile(dir.Str() + "G.CO$");
    // Stands in for the formula evaluator: report "BB1" refuses the codes 102 and 2.
    std::vector<std::string> asked;
    qs::api::TCode code([&asked](const std::string&, const std::string& expression) {
        asked.push_back(expression);
        return expression == "BB1:102" || expression == "BB1:2" ? std::string("F") : std::string("T");
    });
    code.LoadFromFile(dir.Str() + "G.COD", false);

    RecordingLoader loader;
    qs::winkit::LoadCodeTree(loader, code, "", 0, 9, "BB1");
    EXPECT_EQ(loader.Lines(), (std::vector<std::string>{"1 甲", "  101 甲一", "3 丙"}));
    // A refused code's descendants are not even asked about.
    EXPECT_EQ(std::count(asked.begin(), asked.end(), "BB1:1021"), 0);
    EXPECT_EQ(std::count(asked.begin(), asked.end(), "BB1:201"), 0);

    // With two levels the subtree of the refused last child of 1 is skipped and 3 still follows.
    qs::winkit::LoadCodeTree(loader, code, "", 0, 2, "BB1");
    EXPECT_EQ(loader.Lines(), (std::vector<std::string>{"1 甲", "  101 甲一", "3 丙"}));
    qs::winkit::LoadCodeTree(loader, code, "", 0, 9, "BB2");  // another report refuses nothing
    EXPECT_EQ(loader.Lines().size(), 8u);
}

}  // namespace
