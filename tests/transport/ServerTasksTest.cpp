// The report server's task lists as the task dialogs read them: one task per guid, the folder proposed
// for a caption, and the BI data sources text; the dialogs' login settings, the capped download of a
// task from the stand-in, and the login's unit written into a loaded task's registration.
#include <gtest/gtest.h>

#include <filesystem>

#include "lib/FileUtils.h"
#include "lib/StringMap.h"
#include "platform/base/App.h"
#include "share/api/folder/TaskFolder.h"
#include "share/api/task/RegisterInfo.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"
#include "tests/transport/peers/Peers.h"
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

// Passwords are stored scrambled and only with "savepass"; a stored value that is no scrambled password
// reads as none; the prefix keeps the two dialogs apart.
TEST(ServerTasks, LoginSettings)
{
    const struct {
        bool savePass;
        const char* pass;
        bool stored;
    } cases[] = {{true, "p\u00e9 w", true}, {false, "secret", false}, {true, "", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pass);
        lib::TStringMap map;
        const TServerTaskLogin login{"http://h/", "admin", c.pass, true, c.savePass};
        SaveServerTaskLogin(login, map, "publish.server");
        const std::string stored = map.ReadString("publish.server.pass", "x");
        EXPECT_EQ(!stored.empty(), c.stored);
        if (c.stored) {
            EXPECT_EQ(stored.find(c.pass), std::string::npos);
        }
        const TServerTaskLogin back = LoadServerTaskLogin(map, "publish.server");
        EXPECT_EQ(back.url, "http://h/");
        EXPECT_EQ(back.user, "admin");
        EXPECT_TRUE(back.ssl);
        EXPECT_EQ(back.savePass, c.savePass);
        EXPECT_EQ(back.pass, c.stored ? c.pass : "");
        EXPECT_EQ(LoadServerTaskLogin(map, "loadtask.server").user, "");
    }
    lib::TStringMap map;
    map.WriteString("loadtask.server.savepass", "true");
    map.WriteString("loadtask.server.pass", "plain text");
    EXPECT_EQ(LoadServerTaskLogin(map, "loadtask.server").pass, "");
}

// The download asks for the inner task package and writes it into the folder; a reply beyond the cap is
// refused and the cap goes back to the client's own afterwards.
TEST(ServerTasks, DownloadIsCapped)
{
    qs::test::TempDir home, folder;
    const qs::test::ScopedEnv homeEnv{"QUILLSTACK_HOME", home.Path().string()};
    App app;
    test::TReportServer server;
    TRpServer client;
    client.SetServerUrl(server.Url());
    const std::string file = DownloadServerTask(client, "T1", folder.Str());
    EXPECT_EQ(lib::ReadFileText(file), "TASKBYTES");
    EXPECT_EQ(server.RequestsTo("downloadtask.jsp").back().Field("file"), "_Resource\\QVF.QZW");
    std::filesystem::remove(file);
    EXPECT_ANY_THROW(DownloadServerTask(client, "T1", folder.Str(), 16));
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_NO_THROW(DownloadServerTask(client, "T1", folder.Str()));
}

// The login's unit: a kind "0" registers a base unit, any other a summary unit; the task's identity stays.
TEST(ServerTasks, RegisterServerUnit)
{
    for (const char* kind : {"0", "9", "user"}) {
        SCOPED_TRACE(kind);
        qs::test::TempDir folder;
        const std::string regFile = folder.Str() + std::string(api::taskfolder::kTaskIni);
        const std::string userFile = folder.Str() + std::string(api::taskfolder::kUserInfoIni);
        api::TRegisterInfo before;
        before.Guid = "{G}";
        before.MajorVersion = "{M}";
        before.SaveToFiles(regFile, userFile);
        RegisterServerUnit(folder.Str(), {"001", "甲单位", kind, "000", "", "", "", ""});
        api::TRegisterInfo after;
        after.LoadFromFiles(regFile, userFile);
        EXPECT_EQ(after.Guid, "{G}");
        EXPECT_EQ(after.MajorVersion, "{M}");
        EXPECT_EQ(after.UserId, "001");
        EXPECT_EQ(after.UserName, "甲单位");
        EXPECT_EQ(after.UpId, "000");
        EXPECT_EQ(after.RegisterType, std::string(kind) == "0" ? 1 : 0);
    }
}

}  // namespace
}  // namespace qs::transport
