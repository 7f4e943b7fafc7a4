// The filter manager's tree, its name check, deleting and clearing, import and export, the combined
// condition of the choose mode, and its all-or-nothing commit to the task and "Filter2.sys"; the filter
// editor's report list, checks and stored fields.
#include "analysis/FilterManager.h"

#include <filesystem>

#include "lib/FileUtils.h"
#include "platform/encoding/Gbk.h"
#include "tests/analysis/Showcase.h"

#include <gtest/gtest.h>

namespace qs::analysis {
namespace {

// Builds on the Showcase fixture, whose task, scripted ui, temporary dir and report helpers the
// tests below use. The helpers here only build or read and never commit.
class FilterManager : public test::Showcase {
protected:
    // Returns a filter that no manager holds yet, so the caller passes ownership through
    // AddFilter. hz defaults to a non-empty compiled text, and the delete test passes "" for its
    // illegal filter.
    std::unique_ptr<TFilter2> Make(const std::string& name, const std::string& group, const std::string& zz,
                                   const std::string& hz = "L1")
    {
        auto filter = std::make_unique<TFilter2>();
        filter->Name = name;
        filter->Group = group;
        filter->zzexp = zz;
        filter->hzexp = hz;
        return filter;
    }
    // The tree as "group/group/name" lines, pre-order, groups as "[path]".
    static std::vector<std::string> Shape(TFilterManager& manager)
    {
        std::vector<std::string> out;
        // Each filter prints as its parent's group path, a colon and its name. One list can then
        // check nesting, order and the spelling kept for each group.
        for (TFilterNode* node : manager.AllNodes())
            out.push_back(node->IsGroup()
                              ? "[" + TFilterManager::GroupPath(*node) + "]"
                              : TFilterManager::GroupPath(*node->Parent) + ":" + node->Filter->Name);
        return out;
    }
    // Searches only filter nodes, by exact case-sensitive name, and returns the first hit or
    // nullptr. Callers that may miss check the result before using it.
    static TFilterNode* Node(TFilterManager& manager, const std::string& name)
    {
        for (TFilterNode* node : manager.FilterNodes())
            if (node->Filter->Name == name) return node;
        return nullptr;
    }
    // Filter2.sys is stored in GBK, so it is converted to UTF-8 before the tests search it for
    // Chinese or key=value text.
    std::string FileText() { return enc::GbkToUtf8(qs::test::ReadFileBytes(task.GetFilter2File())); }
};

// Group paths split on backslashes and match regardless of case, and the first spelling stays:
// "tax\\big" joins "Tax\\Big" and "TAX" joins "Tax". A filter with an empty group goes under 默认分组.
TEST_F(FilterManager, GroupsFoundIgnoringCaseAndEmptiedGroupsRemovedUpwards)
{
    TFilterManager manager(task);
    manager.AddFilter(Make("a", "Tax\\Big", "1=1"));
    manager.AddFilter(Make("b", "tax\\big", "1=1"));
    manager.AddFilter(Make("c", "TAX", "1=1"));
    manager.AddFilter(Make("d", "", "1=1"));
    EXPECT_EQ(Shape(manager), (std::vector<std::string>{"[Tax]", "[Tax\\Big]", "Tax\\Big:a", "Tax\\Big:b",
                                                        "Tax:c", "[默认分组]", "默认分组:d"}));
    // A filter node yields its parent's path, a group node its own path, and no selection an empty
    // string.
    EXPECT_EQ(TFilterManager::GroupOfSelection(Node(manager, "a")), "Tax\\Big");
    EXPECT_EQ(TFilterManager::GroupOfSelection(Node(manager, "a")->Parent->Parent), "Tax");
    EXPECT_EQ(TFilterManager::GroupOfSelection(nullptr), "");

    // Deleting a and b empties Tax\\Big, which disappears, while Tax stays because c is still in
    // it. Removing c and d then leaves no group at all.
    manager.DeleteNode(*Node(manager, "a"));
    manager.DeleteNode(*Node(manager, "b"));
    EXPECT_EQ(Shape(manager), (std::vector<std::string>{"[Tax]", "Tax:c", "[默认分组]", "默认分组:d"}));
    manager.DeleteNode(*Node(manager, "c"));
    manager.DeleteNode(*Node(manager, "d"));
    EXPECT_TRUE(manager.AllNodes().empty());

    // An edited group moves the node; a change of letter case alone does not.
    TFilterNode& e = manager.AddFilter(Make("e", "X\\Y", "1=1"));
    e.Filter->Group = "x\\y";
    // Regroup returns a node reference, and for a change of letter case alone it is the very same
    // node.
    EXPECT_EQ(&manager.Regroup(e), &e);
    e.Filter->Group = "Z";
    // After a real move the test reads the filter through the returned reference rather than e.
    // The emptied X\\Y and X are gone from the tree.
    TFilterNode& moved = manager.Regroup(e);
    EXPECT_EQ(Shape(manager), (std::vector<std::string>{"[Z]", "Z:e"}));
    EXPECT_EQ(moved.Filter->Name, "e");
}

// NameCheck returns a callable taking the filter being edited (nullptr for a new one) and the
// proposed name. It throws Exception on a case-insensitive clash with any other filter, quoting
// the name as typed.
TEST_F(FilterManager, NamesClashIgnoringCaseExceptWithTheFilterBeingEdited)
{
    TFilterManager manager(task);
    TFilterNode& sales = manager.AddFilter(Make("Sales", "", "1=1"));
    const TFilterNameCheck check = manager.NameCheck();
    EXPECT_NO_THROW(check(sales.Filter.get(), "SALES"));
    EXPECT_NO_THROW(check(nullptr, "Sales2"));
    try {
        check(nullptr, "sAlEs");
        FAIL() << "a name differing only in case was accepted";
    } catch (const Exception& error) {
        EXPECT_EQ(error.Message(), "过滤条件名重复:sAlEs!");
    }
}

// Caption gives the name, the owning report and the condition, and a condition of exactly 50 bytes
// fits whole. With 49 bytes of x plus two three-byte UTF-8 characters (55 bytes), the cut at 50
// lands inside the first character, so that character is dropped and "..." appended.
TEST_F(FilterManager, CaptionsNameTheReportAndCutTheConditionAfterFiftyBytes)
{
    AddPlanar("PL", false);
    TFilterManager manager(task);
    auto filter = Make("f", "", std::string(50, 'x'));
    EXPECT_EQ(manager.Caption(*filter), "f(所属报表:任务基本表):" + std::string(50, 'x'));
    filter->zzexp = std::string(49, 'x') + "税款";  // the cut falls inside the first Chinese character
    filter->rpf = "PL";
    EXPECT_EQ(manager.Caption(*filter), "f(所属报表:变长表PL):" + std::string(49, 'x') + "...");
    // An rpf naming no report of the task falls back to the same caption as an empty rpf.
    filter->rpf = "gone";
    EXPECT_EQ(manager.Caption(*filter), "f(所属报表:任务基本表):" + std::string(49, 'x') + "...");
}

// Checked filters win over the selection, each wrapped in parentheses and joined by & in and-mode
// or | otherwise. With none checked, a selected filter stands alone, while a selected group or no
// selection gives "".
TEST_F(FilterManager, ChooseModeCombinesCheckedOrSelectedFilters)
{
    TFilterManager manager(task);
    TFilterNode& a = manager.AddFilter(Make("a", "g", "A1>0"));
    TFilterNode& b = manager.AddFilter(Make("b", "h", "B1<2"));
    struct Case {
        bool checkA, checkB, andMode;
        TFilterNode* selected;
        std::string expected;
    } cases[] = {
        {true, true, false, nullptr, "(A1>0)|(B1<2)"},
        {true, true, true, &b, "(A1>0)&(B1<2)"},
        {false, true, true, &a, "(B1<2)"},
        {false, false, true, &b, "(B1<2)"},
        {false, false, true, a.Parent, ""},
        {false, false, false, nullptr, ""},
    };
    for (const Case& c : cases) {
        a.Checked = c.checkA;
        b.Checked = c.checkB;
        EXPECT_EQ(manager.Combined(c.andMode, c.selected), c.expected);
    }
    // SetAllChecked marks group nodes as well as filters.
    manager.SetAllChecked(true);
    EXPECT_TRUE(a.Parent->Checked && a.Checked && b.Checked);
}

TEST_F(FilterManager, DeletingAsksOnlyWhenSomethingIsChosenAndClearIllegalAsksNothing)
{
    TFilterManager manager(task);
    manager.AddFilter(Make("good", "g", "1=1"));
    TFilterNode& bad = manager.AddFilter(Make("bad", "g\\sub", "((", ""));
    EXPECT_FALSE(manager.DeleteChosen(bad.Parent));  // a group selected, nothing checked: no question
    EXPECT_TRUE(ui->History().empty());

    // The scripted ui answers the next message box with No, so DeleteChosen returns false and both
    // filters remain.
    ui->AnswerMessage(ui::Answer::No);
    EXPECT_FALSE(manager.DeleteChosen(&bad));
    EXPECT_EQ(manager.FilterNodes().size(), 2U);

    // ClearIllegal drops bad (condition "((", empty compiled text) together with its emptied
    // g\\sub group. It records no message: the final list holds only the two confirmation
    // questions.
    manager.ClearIllegal();
    EXPECT_EQ(Shape(manager), (std::vector<std::string>{"[g]", "g:good"}));
    ui->AnswerMessage(ui::Answer::Yes);
    EXPECT_TRUE(manager.ClearAll());
    EXPECT_TRUE(manager.AllNodes().empty());
    EXPECT_EQ(ui->Messages(),
              (std::vector<std::string>{"您确定删除选择的过滤条件吗?", "您确定清空所有的过滤条件吗?"}));
}

TEST_F(FilterManager, CommitWritesTheFileAndTheTaskTogetherAndCancelTouchesNothing)
{
    {
        TFilterManager manager(task);
        manager.AddFilter(Make("kept", "Old", "1=1"));
        // Committing writes both Filter2.sys and the task's list, and leaving the scope ends this
        // manager.
        ASSERT_TRUE(manager.Commit());
    }
    const std::string stored = FileText();
    // Each filter is stored as key=value lines ending in CRLF, name before group.
    EXPECT_NE(stored.find("name=kept\r\ngroup=Old\r\n"), std::string::npos);
    {
        // Work that is never committed: the task and the file stay as they were.
        TFilterManager manager(task);
        manager.AddFilter(Make("dropped", "", "1=1"));
        manager.DeleteNode(*Node(manager, "kept"));
    }
    EXPECT_EQ(FileText(), stored);
    ASSERT_EQ(TaskFilters(task).Count(), 1);
    EXPECT_EQ(TaskFilters(task).Get(0).Name, "kept");

    // A file that cannot be written is reported; the task keeps its list.
    TFilterManager manager(task);
    manager.AddFilter(Make("new", "", "1=1"));
    // Replacing the file with a directory of the same name makes opening it for writing fail.
    std::filesystem::remove(task.GetFilter2File());
    std::filesystem::create_directory(task.GetFilter2File());
    EXPECT_FALSE(manager.Commit());
    ASSERT_FALSE(ui->Messages().empty());
    // rfind starting at 0 returns 0 only when the last message begins with the prefix.
    EXPECT_EQ(ui->Messages().back().rfind("过滤条件保存失败:", 0), 0U);
    // The failed write leaves the task's list at the single committed filter.
    EXPECT_EQ(TaskFilters(task).Count(), 1);
}

TEST_F(FilterManager, ImportAsksOnClashesKeepsTheNodesGroupAndExportLeavesCompiledTextsOut)
{
    TFilterManager manager(task);
    manager.AddFilter(Make("One", "Mine", "1=1"));
    manager.AddFilter(Make("Two", "Mine", "2=2"));
    // The import file holds one, two and three in group Theirs. one and two clash, ignoring case,
    // with One and Two, and three has the illegal condition "((".
    TFilters2 file;
    for (const char* name : {"one", "two", "three"}) {
        TFilter2& f = file.AddNew(name, std::string(name) == "three" ? "((" : "3=3");
        f.Group = "Theirs";
    }
    const std::string path = dir.Str() + "in.txt";
    // Saved without compiled texts, so the file carries no hzexp values.
    file.SaveToFile(path, false);

    // "one": skipped; "two": replaced, the box ticked so nothing more would be asked; "three" has no clash.
    ui->AnswerChoice(2);
    // Choice 2 answers the One clash and choice 1 with the check flag answers the Two clash.
    // AllAnswered and a history of two show exactly those questions were asked.
    ui->AnswerChoice(1 | ui::kChoiceCheck1);
    manager.Import(path);
    EXPECT_TRUE(ui->AllAnswered());
    ASSERT_EQ(ui->History().size(), 2U);
    EXPECT_EQ(ui->History()[0].caption, "你确定吗?");
    EXPECT_EQ(ui->History()[0].text,
              "你确定将过滤条件:\r\nOne(所属报表:任务基本表):1=1\r\n替换成:\r\none(所属报表:任务基本表):3=3");
    // Skipping leaves One untouched. The replaced Two takes the imported name and condition but
    // stays in Mine, so only three creates Theirs.
    EXPECT_EQ(Node(manager, "One")->Filter->zzexp, "1=1");
    TFilterNode* two = Node(manager, "two");
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(two->Filter->zzexp, "3=3");
    // The replaced filter ends with a compiled text although the file had none, while three's
    // stays empty.
    EXPECT_FALSE(two->Filter->hzexp.empty());
    EXPECT_TRUE(Node(manager, "three")->Filter->hzexp.empty());
    EXPECT_EQ(Shape(manager),
              (std::vector<std::string>{"[Mine]", "Mine:One", "Mine:two", "[Theirs]", "Theirs:three"}));
    ASSERT_TRUE(manager.Commit());
    EXPECT_NE(FileText().find("name=two\r\ngroup=Mine\r\n"), std::string::npos);

    two->Checked = true;
    const std::string out = dir.Str() + "out.txt";
    // With only two checked and no selection passed, exactly that filter is written, and without
    // hzexp lines.
    manager.Export(out, nullptr);
    const std::string exported = enc::GbkToUtf8(qs::test::ReadFileBytes(out));
    EXPECT_EQ(exported.find("hzexp="), std::string::npos);
    TFilters2 back;
    back.LoadFromFile(out);
    ASSERT_EQ(back.Count(), 1);
    EXPECT_EQ(back.Get(0).Name, "two");
}

TEST_F(FilterManager, EditorListsReportsChecksInOrderAndStoresTheCompiledForm)
{
    api::TReport& planar = AddPlanar("PL", false);
    planar.Alias = "产品";
    // The list starts with the task's base table. A planar report is captioned with its kind, its
    // name and its alias in parentheses.
    const std::vector<TFilterReportEntry> list = FilterReportList(task);
    ASSERT_GE(list.size(), 2U);
    EXPECT_EQ(list.front().Caption, "任务基本表");
    EXPECT_EQ(list.back().Caption, "变长表PL (产品)");
    // Lookup by rpf ignores case and falls back to index 0 for an unknown report.
    EXPECT_EQ(FilterReportIndex(list, "pl"), static_cast<int>(list.size()) - 1);
    EXPECT_EQ(FilterReportIndex(list, "missing"), 0);

    TFilterManager manager(task);
    manager.AddFilter(Make("Taken", "", "1=1"));
    // TFilterInput holds name, condition, group and report index, as the stored fields below show.
    // A blank name or condition counts as empty, and 7 is an index this list rejects.
    struct Case {
        TFilterInput input;
        std::string message;  // "" when accepted
    } cases[] = {
        {{" ", "1=1", "", 0}, "过滤条件名称不能为空!"},
        {{"n", "  ", "", 0}, "过滤条件公式不能为空!"},
        {{"TAKEN", "1=1", "", 0}, "过滤条件名重复:TAKEN!"},
        {{"n", "1=1", "", 7}, "过滤条件所属报表不合法!"},
        {{"n", "1=1", "", 0}, ""},
    };
    for (const Case& c : cases) {
        const std::size_t before = ui->Messages().size();
        // Each rejection returns false after exactly one message box captioned 错误.
        const bool ok = CheckFilterInput(task, c.input, nullptr, manager.NameCheck());
        EXPECT_EQ(ok, c.message.empty()) << c.message;
        if (!c.message.empty()) {
            ASSERT_EQ(ui->Messages().size(), before + 1);
            EXPECT_EQ(ui->Messages().back(), c.message);
            EXPECT_EQ(ui->History().back().caption, "错误");
        }
    }
    TFilter2 stored;
    // Storing the last list index sets rpf to that report's name, keeps the group and fills hzexp
    // with a compiled text starting with "L".
    StoreFilterInput(task, {"n", "1=1", "G", static_cast<int>(list.size()) - 1}, stored);
    EXPECT_EQ(stored.rpf, "PL");
    EXPECT_EQ(stored.Group, "G");
    EXPECT_EQ(stored.hzexp.substr(0, 1), "L");
}

}  // namespace
}  // namespace qs::analysis
