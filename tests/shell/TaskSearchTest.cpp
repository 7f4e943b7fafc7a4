/*
 * Tests the folder search behind the finders for tasks, task packages and data packages.
 * SearchFolder walks a folder, optionally with its subfolders, and calls hooks for each item
 * found, each folder entered and each entry checked; it returns the number found. Task folders
 * need a task.prj inside, QZW packages must be files, and QYD data packages must carry the package
 * banner id in a GBK header. Registered tasks are marked active, links to folders are not entered,
 * and the search history keeps up to thirty existing folders stored as one escaped string.
 */
#include "shell/TaskSearch.h"

#include "packages/PackageText.h"
#include "platform/base/App.h"
#include "platform/encoding/Gbk.h"
#include "share/api/folder/TaskRegMgr.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"
#include "tests/support/api/SampleTaskFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace qs::shell {
namespace {

namespace stdfs = std::filesystem;

class TaskSearch : public ::testing::Test {
protected:
    // QUILLSTACK_REGISTRY_DIR points into the temporary folder, giving each test an empty
    // registry. registry is built from dir, which is declared before it.
    TaskSearch() : registry("QUILLSTACK_REGISTRY_DIR", dir.Str() + "registry") {}
    std::string Root() const { return dir.Str() + "root/"; }
    void Write(const std::string& name, const std::string& bytes) const
    {
        stdfs::create_directories(stdfs::path(Root() + name).parent_path());
        dir.WriteFile("root/" + name, bytes);
    }
    static std::string DataPackage(const std::string& userid, const std::string& name)
    {
        // Builds a header in the form the data package reader expects: a <package> line, then
        // semicolon-separated key=value pairs, encoded to GBK.
        return enc::Utf8ToGbk("<package>\r\nid=" + std::string(packages::kBannerId) + ";guid={G};userid=" +
                              userid + ";username=" + name + ";caption=月报;bbq=2025----\r\n");
    }
    std::vector<TFoundItem> Find(TSearchKind kind, bool subfolders = true, const std::string& folder = {}) const
    {
        std::vector<TFoundItem> found;
        TSearchHooks hooks;
        hooks.Found = [&](const TFoundItem& item) { found.push_back(item); };
        // The returned count must equal the number of Found calls.
        const int count = SearchFolder(folder.empty() ? Root() : folder, subfolders, kind, hooks);
        EXPECT_EQ(count, static_cast<int>(found.size()));
        return found;
    }
    static std::vector<std::string> Captions(const std::vector<TFoundItem>& items)
    {
        std::vector<std::string> list;
        for (const TFoundItem& item : items) list.push_back(item.Caption);
        std::sort(list.begin(), list.end());
        return list;
    }

    test::TempDir dir;
    test::ScopedEnv registry;
    App app;
};

TEST_F(TaskSearch, EachKindFindsItsOwnEntries)
{
    sample::MakeSampleTask(Root() + "a/Sales.QVF");
    stdfs::create_directories(Root() + "a/Empty.QVF");  // no task.prj: no task
    Write("b/Other.qvf/task.prj", "not a task file");   // unreadable, listed without a title
    Write("b/Taxes.QZW", "x");
    Write("b/deep/more.qzw", "x");
    // Only this file carries the banner id, so it is the single data package found.
    Write("Main.QYD", DataPackage("370100", "济南"));
    Write("b/Broken.QYD", "<package>\r\nid=something else\r\n");
    Write("b/Text.QYD", "hello");
    Write("b/Folder.QZW/x", "a folder is no package");

    // Captions are folder names without the extension; File is the task.prj itself, and Folder is
    // the folder that holds the task folder.
    const std::vector<TFoundItem> tasks = Find(TSearchKind::Tasks);
    EXPECT_EQ(Captions(tasks), (std::vector<std::string>{"Other", "Sales"}));
    for (const TFoundItem& t : tasks) {
        EXPECT_FALSE(t.Active) << t.Caption;
        EXPECT_TRUE(stdfs::is_regular_file(t.File)) << t.File;
        if (t.Caption == "Sales") {
            EXPECT_FALSE(t.Title.empty());
            EXPECT_EQ(t.Folder, Root() + "a/");
        }
    }
    EXPECT_EQ(Captions(Find(TSearchKind::TaskPackages)), (std::vector<std::string>{"Taxes", "more"}));
    // Without subfolders none of the packages is found, since none sits directly in the root.
    EXPECT_EQ(Captions(Find(TSearchKind::TaskPackages, false)), std::vector<std::string>{});
    const std::vector<TFoundItem> data = Find(TSearchKind::DataPackages);
    ASSERT_EQ(data.size(), 1u);
    EXPECT_EQ(data[0].Caption, "Main");
    EXPECT_EQ(data[0].UnitCode, "370100");
    EXPECT_EQ(data[0].UnitName, "济南");
    EXPECT_EQ(data[0].PackageCaption, "月报");
    EXPECT_EQ(data[0].File, Root() + "Main.QYD");
}

TEST_F(TaskSearch, RegisteredTasksAreActiveAndSortFirst)
{
    sample::MakeSampleTask(Root() + "B.QVF");
    sample::MakeSampleTask(Root() + "A.QVF");
    sample::MakeSampleTask(Root() + "C.QVF");
    std::vector<TFoundItem> tasks = Find(TSearchKind::Tasks);
    ASSERT_EQ(tasks.size(), 3u);
    const auto fileOf = [&](const char* caption) {
        return std::find_if(tasks.begin(), tasks.end(),
                            [&](const TFoundItem& t) { return t.Caption == caption; })
            ->File;
    };
    // Registering the task by its file makes it active on the next search.
    api::GetRpTaskRegMgr().RegisterTask("{G}", "{M}", "", "C", fileOf("C"));
    tasks = Find(TSearchKind::Tasks);
    // FoundTaskBefore puts active tasks first and the rest by caption, so C comes before A and B.
    std::sort(tasks.begin(), tasks.end(), FoundTaskBefore);
    std::vector<std::string> order;
    for (const TFoundItem& t : tasks) order.push_back(t.Caption + (t.Active ? "+" : "-"));
    EXPECT_EQ(order, (std::vector<std::string>{"C+", "A-", "B-"}));
}

TEST_F(TaskSearch, LinksToFoldersAreNotFollowed)
{
    Write("real/One.QZW", "x");
    // If links to folders were followed, this loop would recurse without end.
    stdfs::create_directory_symlink(Root(), Root() + "real/loop");  // a loop back to the top
    stdfs::create_directory_symlink(Root() + "real", Root() + "alias");
    stdfs::create_symlink(Root() + "real/One.QZW", Root() + "Link.QZW");  // a link to a file is a file
    std::vector<std::string> visited;
    TSearchHooks hooks;
    hooks.Visiting = [&](const std::string& folder) {
        visited.push_back(folder);
        return true;
    };
    // The two packages are One in real and the file link Link.QZW at the top. Neither alias nor
    // loop is entered.
    EXPECT_EQ(SearchFolder(Root(), true, TSearchKind::TaskPackages, hooks), 2);
    EXPECT_EQ(visited.size(), 2u);  // the top and "real" only
    EXPECT_EQ(Captions(Find(TSearchKind::TaskPackages)), (std::vector<std::string>{"Link", "One"}));
}

TEST_F(TaskSearch, StoppingEndsTheSearchAtOnce)
{
    for (int i = 0; i < 5; ++i) Write("d" + std::to_string(i) + "/P.QZW", "x");
    int entries = 0;
    TSearchHooks hooks;
    // KeepGoing is asked once per entry. The third call answers false and the walk stops at once,
    // so it runs exactly three times.
    hooks.KeepGoing = [&] { return ++entries < 3; };
    SearchFolder(Root(), true, TSearchKind::TaskPackages, hooks);
    EXPECT_EQ(entries, 3);
    EXPECT_EQ(SearchCountText(3, TSearchKind::TaskPackages), "共搜索到3个任务包！");
    EXPECT_EQ(SearchCountText(0, TSearchKind::Tasks), "共搜索到0个任务！");
    EXPECT_EQ(SearchCountText(12, TSearchKind::DataPackages), "共搜索到12个数据包！");
}

TEST_F(TaskSearch, HistoryKeepsThirtyFoldersMostRecentFirst)
{
    std::vector<std::string> history;
    for (int i = 0; i < 31; ++i) {
        const std::string folder = Root() + "p" + std::to_string(i);
        stdfs::create_directories(folder);
        // Each push puts the folder first. Past thirty the oldest falls off, so p0 is gone after
        // 31 pushes.
        PushSearchPath(history, folder);
    }
    ASSERT_EQ(history.size(), 30u);
    EXPECT_EQ(history.front(), Root() + "p30");
    EXPECT_EQ(history.back(), Root() + "p1");  // the 31st pushed the oldest out
    PushSearchPath(history, Root() + "p5");    // known: moves to the front, nothing drops
    EXPECT_EQ(history.size(), 30u);
    EXPECT_EQ(history.front(), Root() + "p5");
    EXPECT_EQ(std::count(history.begin(), history.end(), Root() + "p5"), 1);
    PushSearchPath(history, Root() + "missing");  // not a folder: not kept
    EXPECT_EQ(history.front(), Root() + "p5");

    // Stored joined by "/", each folder's own "/" and "%" escaped.
    const std::vector<std::string> odd{"/home/a b/", "/x/100%/y", "rel"};
    // Inside each entry '/' becomes %2F and '%' becomes %25 before the entries are joined with
    // '/', so splitting at '/' restores every entry, relative ones too.
    EXPECT_EQ(JoinSearchHistory(odd), "%2Fhome%2Fa b%2F/%2Fx%2F100%25%2Fy/rel");
    EXPECT_EQ(SplitSearchHistory(JoinSearchHistory(odd)), odd);
    // The history written is read back unchanged.
    WriteSearchHistory(history);
    EXPECT_EQ(ReadSearchHistory(), history);
}

}  // namespace
}  // namespace qs::shell
