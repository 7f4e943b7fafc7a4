// The report server's task lists as the task dialogs read them: one task per guid, the folder proposed
// for a caption, and the BI data sources text.
#include <gtest/gtest.h>

#include "tests/support/TempDir.h"
#include "transport/ServerTasks.h"

namespace qs::transport {
namespace {

TServerTaskInfo Task(const char* id, const char* guid, const char* date, bool outofdate = false)
{
    TServerTaskInfo task;
    task.id = id;
    task.guid = guid;
    task.publishDate = date;
    task.outofdate = outofdate;
    return task;
}

std::vector<std::string> Ids(const std::vector<TServerTaskInfo>& tasks)
{
    std::vector<std::string> ids;
    for (const TServerTaskInfo& t : tasks) ids.push_back(t.id);
    return ids;
}

TEST(ServerTasks, NewestTaskPerGuid)
{
    const struct {
        const char* what;
        std::vector<TServerTaskInfo> tasks;
        std::vector<std::string> kept;
    } cases[] = {
        {"the later of one guid", {Task("1", "{G}", "2024-03-01"), Task("2", "{G}", "2024-03-05")}, {"2"}},
        {"an equal date keeps the first",
         {Task("1", "{G}", "2024-03-05"), Task("2", "{G}", "2024-03-05")},
         {"1"}},
        {"guids in order of first appearance",
         {Task("1", "{A}", "1"), Task("2", "{B}", "1"), Task("3", "{A}", "2")},
         {"3", "2"}},
        {"a newest out of date hides the guid",
         {Task("1", "{G}", "2024-03-01"), Task("2", "{G}", "2024-03-05", true), Task("3", "{H}", "1")},
         {"3"}},
        {"an older out of date is passed over",
         {Task("1", "{G}", "2024-03-01", true), Task("2", "{G}", "2024-03-05")},
         {"2"}},
        {"all out of date", {Task("1", "{G}", "1", true)}, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(Ids(NewestTaskPerGuid(c.tasks)), c.kept) << c.what;
}

TEST(ServerTasks, ProposedFolderAndBiSources)
{
    const qs::test::TempDir work;
    EXPECT_EQ(ProposeServerTaskFolder("2024/年报:第\"一\"版", work.Str()),
              work.Str() + "2024年报第一版.QVF/");
    EXPECT_EQ(ProposeServerTaskFolder("a\\b*c?d<e>f|g", work.Str()), work.Str() + "abcdefg.QVF/");
    // What is left of a caption never leads out of the working folder.
    EXPECT_EQ(ProposeServerTaskFolder("../..", work.Str()), work.Str() + ".....QVF/");

    const std::vector<std::pair<std::string, std::string>> expected = {
        {"b1", "源一"}, {"b2", "源,二"}, {"b3", ""}};
    EXPECT_EQ(ParseBiSources("b1,源一\r\n\r\n  \nb2,源,二\nb3\r\n"), expected);
    EXPECT_TRUE(ParseBiSources(" ").empty());
}

}  // namespace
}  // namespace qs::transport
