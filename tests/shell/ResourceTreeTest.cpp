/*
 * Tests the resource tree and its stored file. It covers a byte-exact round trip, refusing damaged
 * files without touching the loaded tree, a one-time conversion of the older file, names for new
 * groups, period nodes by period type, and lookups of a task node's file and periods. Bytes writes
 * the expected files directly. Golden shows the layout: each root has a group count, then its
 * groups. Each group is stored as its sub-group count, its sub-groups, its name, a node count, and
 * name/path pairs.
 */
#include "shell/ResourceTree.h"

#include "lib/FileUtils.h"
#include "platform/base/App.h"
#include "platform/encoding/Gbk.h"
#include "scripts/sampletask/SampleTask.h"
#include "tests/support/MessageOf.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace qs::shell {
namespace {

// The stored layout written byte by byte, independently of the writer under test.
class Bytes {
public:
    Bytes& Count(std::uint32_t v)
    {
        // The least significant byte comes first, so Count(1) gives the four bytes 01 00 00 00.
        for (int i = 0; i < 4; ++i) m_s += static_cast<char>((v >> (8 * i)) & 0xFF);
        return *this;
    }
    Bytes& Text(const std::string& utf8)
    {
        // Each text is stored as GBK and ends in a zero byte, so Chinese names take their GBK byte
        // form in the file.
        m_s += enc::Utf8ToGbk(utf8);
        m_s += '\0';
        return *this;
    }
    const std::string& Str() const { return m_s; }

private:
    std::string m_s;
};

// Tasks: group "任务" with one node and a sub-group "子" without nodes. Documents: group "组" with a node.
std::string Golden()
{
    Bytes b;
    b.Count(1);                                                       // tasks root: one group
    b.Count(1).Count(0).Text("子").Count(0);                          //   its sub-groups: "子", empty
    b.Text("任务").Count(1).Text("2024").Text("/t/Sales.QVF/");       //   name, one node
    b.Count(1);                                                       // documents root: one group
    b.Count(0).Text("组").Count(1).Text("说明").Text("/d/说明.txt");  //   no sub-groups, one node
    return b.Str();
}

TEST(ResourceTree, TheStoredLayoutReadsAndWritesByteForByte)
{
    test::TempDir dir;
    const auto file = dir.WriteFile(kResourceFile, Golden());
    TDataManager tree;
    tree.LoadFromFile(file.string());
    // The root's name is not in the file, because Golden begins directly with the group count.
    // Loading then sets the root's fixed name.
    EXPECT_EQ(tree.Root(kTasksRoot).Name, "报表任务");  // renamed once loaded
    ASSERT_EQ(tree.Root(kTasksRoot).Groups.size(), 1u);
    const TResGroup& task = *tree.Root(kTasksRoot).Groups[0];
    EXPECT_EQ(task.Name, "任务");
    ASSERT_EQ(task.Groups.size(), 1u);
    EXPECT_EQ(task.Groups[0]->Name, "子");
    // Loading links each sub-group back to the group that holds it.
    EXPECT_EQ(task.Groups[0]->Parent, &task);
    ASSERT_EQ(task.Nodes.size(), 1u);
    EXPECT_EQ(task.Nodes[0].Name, "2024");
    EXPECT_EQ(task.Nodes[0].Path, "/t/Sales.QVF/");
    EXPECT_EQ(tree.Root(kDocumentsRoot).Groups[0]->Nodes[0].Path, "/d/说明.txt");

    tree.SaveToFile(dir.Str() + "again.Dat");
    // The saved file must match Golden exactly, so reading and writing use the same layout.
    EXPECT_EQ(lib::LoadFileToStr(dir.Str() + "again.Dat"), Golden());
}

TEST(ResourceTree, DamagedFilesAreRefusedWithoutChangingTheTree)
{
    const std::string good = Golden();
    // Each case breaks the layout in a different way: the text's terminator is missing, a count is
    // cut to two bytes, a count is huge, only one of 50 declared nodes is present, or the file is
    // empty.
    const std::string cases[] = {
        good.substr(0, good.size() - 1),  // the last text without its zero byte
        good.substr(0, 2),                // a cut count
        Bytes().Count(0x7FFFFFFF).Str(),  // a count far beyond the file
        Bytes().Count(1).Count(0).Text("g").Count(50).Text("a").Text("b").Str(),  // 50 nodes, one stored
        std::string(),                                                            // nothing at all
    };
    test::TempDir dir;
    for (const std::string& bytes : cases) {
        SCOPED_TRACE(bytes.size());
        const auto file = dir.WriteFile("bad.Dat", bytes);
        TDataManager tree;
        // The group is added before loading, so the asserts below can show that a failed load
        // leaves the existing tree as it was, in both roots.
        tree.Root(kTasksRoot).AddGroup("已有");
        EXPECT_NE(test::MessageOf([&] { tree.LoadFromFile(file.string()); }), "(no error)");
        ASSERT_EQ(tree.Root(kTasksRoot).Groups.size(), 1u);
        EXPECT_EQ(tree.Root(kTasksRoot).Groups[0]->Name, "已有");
        EXPECT_TRUE(tree.Root(kDocumentsRoot).Groups.empty());
    }
    // Groups nested beyond any real tree are damage, not a stack overflow.
    Bytes deep;
    // Each count of 1 opens one more nested group, 100000 levels deep, and the load must end in a
    // reported error.
    for (int i = 0; i < 100000; ++i) deep.Count(1);
    const auto file = dir.WriteFile("deep.Dat", deep.Str());
    TDataManager tree;
    EXPECT_NE(test::MessageOf([&] { tree.LoadFromFile(file.string()); }), "(no error)");
}

TEST(ResourceTree, TheOlderFileIsConvertedOnce)
{
    test::TempDir dir;
    Bytes legacy;
    // In the older layout, groups have no sub-group count: each group is a name, a node count and
    // node pairs. The tasks root holds two groups, "任务2" with no nodes. The documents root holds
    // one.
    legacy.Count(2).Text("任务").Count(1).Text("2023").Text("/t/A.QVF").Text("任务2").Count(0);
    legacy.Count(1).Text("文档").Count(1).Text("表").Text("/d/b.xls");
    dir.WriteFile(kLegacyResourceFile, legacy.Str());

    TDataManager first;
    first.LoadFromFolder(dir.Str());
    ASSERT_EQ(first.Root(kTasksRoot).Groups.size(), 2u);
    EXPECT_EQ(first.Root(kTasksRoot).Groups[1]->Name, "任务2");
    EXPECT_EQ(first.Root(kTasksRoot).Groups[0]->Nodes[0].Path, "/t/A.QVF");
    EXPECT_EQ(first.Root(kDocumentsRoot).Groups[0]->Nodes[0].Name, "表");
    // The converted document node is removed before saving. If the second load read the older file
    // again, the node would come back.
    first.Root(kDocumentsRoot).Groups[0]->Nodes.clear();
    first.SaveToFolder(dir.Str());

    // From now on the new file alone counts: the older one is not read into it again.
    TDataManager second;
    second.LoadFromFolder(dir.Str());
    EXPECT_EQ(second.Root(kTasksRoot).Groups.size(), 2u);
    ASSERT_EQ(second.Root(kDocumentsRoot).Groups.size(), 1u);
    EXPECT_TRUE(second.Root(kDocumentsRoot).Groups[0]->Nodes.empty());
    // The older file stays on disk, yet it is not merged again.
    EXPECT_TRUE(std::filesystem::exists(dir.Str() + kLegacyResourceFile));
}

TEST(ResourceTree, NewGroupsAreNumberedAfterTheirSiblings)
{
    struct Case {
        std::vector<std::string> siblings;
        int root;
        const char* expected;
    };
    // A new group is named with the root's base name ("任务" for tasks, "组" for documents) plus one
    // more than the highest number among siblings named base plus digits. Examples: "任务2" and
    // "任务7" give "任务8"; "组1", "组10" and "组" give "组11". If no sibling has such a name, only the
    // base is used. That holds even next to "任务", with mixed suffixes like "任务x3", or with the
    // other root's base.
    const Case cases[] = {
        {{"任务2", "任务7"}, kTasksRoot, "任务8"},
        {{"任务", "A"}, kTasksRoot, "任务"},
        {{}, kTasksRoot, "任务"},
        {{"任务x3", "任务3a", "组5"}, kTasksRoot, "任务"},
        {{"组1", "组10", "组"}, kDocumentsRoot, "组11"},
        {{"任务4"}, kDocumentsRoot, "组"},
    };
    for (const Case& c : cases) {
        TResGroup parent;
        for (const std::string& name : c.siblings) parent.AddGroup(name);
        EXPECT_EQ(NewGroupName(parent, c.root), c.expected) << c.expected;
    }
}

TEST(ResourceTree, PeriodNodesFollowThePeriodType)
{
    // The nodes are flattened as caption=period entries ended by ";". Children appear in
    // parentheses, and a node without a period shows only its caption.
    const auto captions = [](const std::vector<TPeriodItem>& items) {
        std::string out;
        for (const TPeriodItem& item : items) {
            out += item.Caption + (item.Period.empty() ? "" : "=" + item.Period);
            if (!item.Children.empty()) {
                out += "(";
                for (const TPeriodItem& child : item.Children)
                    out += child.Caption + "=" + child.Period + " ";
                out += ")";
            }
            out += ";";
        }
        return out;
    };
    struct Case {
        int type;
        std::vector<std::string> periods;
        const char* expected;
    };
    // The expected captions come from the period's month digits. Type 1 gives months, 2 quarters,
    // and 3 halves from the same digit. Types 4, 5, 6, 7 and 9 put the items under their month,
    // named from the last two digits: "20240105" with type 9 becomes 21日-25日. Type 8 gives one
    // year node with an empty caption.
    const Case cases[] = {
        {1, {"202401--", "202402--"}, "01月=202401--;02月=202402--;"},
        {2, {"202401--", "202404--"}, "第01季度=202401--;第04季度=202404--;"},
        {3, {"202401--", "202402--"}, "上半年=202401--;下半年=202402--;"},
        {4, {"20240101", "20240102"}, "01月(上半月=20240101 下半月=20240102 );"},
        {5, {"20240301", "20240302", "20240303"}, "03月(上旬=20240301 中旬=20240302 下旬=20240303 );"},
        {6, {"20240104", "20240105"}, "01月(第四周=20240104 第五周=20240105 );"},
        {7, {"20240115"}, "01月(15日=20240115 );"},
        {9,
         {"20240101", "20240105", "20240106"},
         "01月(1日-5日=20240101 21日-25日=20240105 26日-月末=20240106 );"},
        {8, {"2024----"}, "=2024----;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(captions(BuildPeriodNodes("2024", c.periods, c.type)), c.expected);
    }
    // Periods from two different years are refused with an error, not split into nodes.
    EXPECT_EQ(test::MessageOf([] {
                  BuildPeriodNodes("2024", {"202401--", "202501--"}, 1);
              }),
              "报表期的年份不同");
    // PadPeriod fills a period out to eight characters with "-" and leaves a full period
    // unchanged.
    EXPECT_EQ(PadPeriod("2024"), "2024----");
    EXPECT_EQ(PadPeriod("202401--"), "202401--");
    EXPECT_EQ(NoPeriodDataText("2024年"), "没有找到\"2024年\"的数据!");
}

TEST(ResourceTree, NodeFilesAndChecks)
{
    // The trailing separator is optional. A .qvf folder maps to TASK.PRJ and a .JVF folder to
    // TASK.TSK, whatever the letter case of the extension.
    EXPECT_EQ(TaskNodeFile("/t/Sales.qvf/"), "/t/Sales.qvf/TASK.PRJ");
    EXPECT_EQ(TaskNodeFile("/t/Old.JVF"), "/t/Old.JVF/TASK.TSK");
    EXPECT_EQ(CheckTaskNode(""), "请先选择关联的任务！");
    EXPECT_EQ(CheckTaskNode("/t/Sales.QVF"), "");
    EXPECT_EQ(CheckDocumentNode("", "/d/a"), "描述不能为空！");
    EXPECT_EQ(CheckDocumentNode("a", ""), "文件不能为空！");
    EXPECT_EQ(CheckDocumentNode("a", "/d/a"), "");
}

TEST(ResourceTree, TaskNodesReadThePeriodsOfTheirYear)
{
    App app;
    test::TempDir dir;
    const std::string folder = dir.Str() + "Sales.QVF/";
    const sample::TSampleTask sample = sample::MakeSampleTask(folder);
    const std::string file = TaskNodeFile(folder);
    // The sample task has period type 0. A task file that does not exist gives nullopt instead of
    // a type.
    EXPECT_EQ(TaskPeriodType(file), std::optional<int>(0));
    EXPECT_EQ(TaskPeriodType(dir.Str() + "None.QVF/TASK.PRJ"), std::nullopt);
    // Only periods of the given year are returned, and a year with none gives an empty list.
    EXPECT_EQ(TaskYearPeriods(file, "2024"), std::vector<std::string>{sample.Periods[0]});
    EXPECT_EQ(TaskYearPeriods(file, "2025"), std::vector<std::string>{sample.Periods[1]});
    EXPECT_TRUE(TaskYearPeriods(file, "2023").empty());
}

}  // namespace
}  // namespace qs::shell
