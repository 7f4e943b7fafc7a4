/*
 * Tests of the messaging between running instances: messengers share a temporary folder and are
 * told apart by integer handles. An instance is discovered when it answers the "who" query, and
 * commands are sent as cmd/param pairs, with the answer returned to the sender. The free functions
 * go through the messenger installed on the App. Two more checks read a task file's period kind,
 * leaving nothing behind on a bad file, and confirm that the error box is a topmost message.
 */
#include "share/api/folder/Instances.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "lib/IntList.h"
#include "platform/base/App.h"
#include "platform/base/Error.h"
#include "platform/ipc/InstanceEndpoint.h"
#include "tests/share/api/folder/TaskFolderFixture.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/TempDir.h"

namespace qs::api {
namespace {

namespace fs = std::filesystem;

std::unique_ptr<TInstanceMessenger> MakeMessenger(const test::TempDir& dir, std::int32_t handle)
{
    return std::make_unique<TInstanceMessenger>(
        std::make_unique<ipc::TInstanceEndpoint>(dir.Path().string(), handle));
}

// Keeps answering messages to the endpoint on a thread of its own, as another running instance does.
std::jthread Serve(ipc::TInstanceEndpoint& endpoint)
{
    // Pumps the endpoint until stop is requested. The jthread asks for stop and joins when
    // destroyed, so it must be declared after the endpoint it serves.
    return std::jthread([&endpoint](std::stop_token stop) {
        while (!stop.stop_requested()) endpoint.ProcessMessages(20);
    });
}

std::vector<std::int32_t> Items(const lib::TIntList& list)
{
    std::vector<std::int32_t> items;
    for (std::int32_t i = 0; i < list.Count(); ++i) items.push_back(list.Get(i));
    return items;
}

TEST(InstanceMessenger, FindsTheOtherInstancesThatIdentifyThemselves)
{
    test::TempDir dir;
    // Messengers with handles 10 and 20, plus a silent endpoint with handle 15, share one folder.
    auto own = MakeMessenger(dir, 10);
    auto other = MakeMessenger(dir, 20);
    // Listens in the same folder but answers nothing: another program under the same name.
    ipc::TInstanceEndpoint silent(dir.Path().string(), 15);
    std::vector<std::string> silentGot;
    silent.SetHandler([&](std::int32_t, const std::string& text) { silentGot.push_back(text); });
    auto servingOther = Serve(other->Endpoint());
    auto servingSilent = Serve(silent);

    lib::TIntList list;
    // The list starts with 77 to show that the search replaces what was in it, not adds to it.
    list.Add(77);
    own->FindOtherInstances(list);
    EXPECT_EQ(Items(list), std::vector<std::int32_t>{20});
    // The silent endpoint was sent the bare "who" query, but it is not listed because it never
    // answered.
    EXPECT_EQ(silentGot, std::vector<std::string>{"cmd=who;param="}) << "asked, but not taken";
}

TEST(InstanceMessenger, WithNoOtherInstanceTheListIsEmpty)
{
    test::TempDir dir;
    auto own = MakeMessenger(dir, 10);
    lib::TIntList list;
    list.Add(5);
    own->FindOtherInstances(list);
    // With no other instance, the preset entry is cleared.
    EXPECT_EQ(list.Count(), 0);
}

TEST(InstanceMessenger, CommandsReachTheMainWindowAndItsAnswerComesBack)
{
    test::TempDir dir;
    auto own = MakeMessenger(dir, 1);
    auto other = MakeMessenger(dir, 2);
    std::vector<std::pair<std::string, std::string>> asked;
    other->AnswerCommand = [&](const std::string& cmd, const std::string& param) {
        asked.emplace_back(cmd, param);
        // Answers "activetask" with a task path and any other command with "OK", recording each
        // call.
        return cmd == "activetask" ? std::string("D:\\任务\\年报.QVF\\TASK.PRJ") : std::string("OK");
    };
    auto serving = Serve(other->Endpoint());

    EXPECT_EQ(own->SendInstanceCommand(2, "activetask", ""), "D:\\任务\\年报.QVF\\TASK.PRJ");
    // The parameter of "locate" holds line breaks, "=" and ";": it travels quoted and arrives unchanged.
    const std::string locate = "fn=C:\\a;b.QVF\\TASK.PRJ\r\nbbq=20260100\r\nbbh=\"x\r\nbtype=0";
    EXPECT_EQ(own->SendInstanceCommand(2, "locate", locate), "OK");
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[1], (std::pair<std::string, std::string>("locate", locate)));
    EXPECT_EQ(own->LastInstanceAnswer(), "OK");
    // "result" is stored by the target and answers nothing.
    EXPECT_EQ(own->SendInstanceCommand(2, "result", "kept"), "");
    EXPECT_EQ(other->LastInstanceAnswer(), "kept");
    // A "result" command does not reach AnswerCommand, so only the two earlier calls were
    // recorded.
    EXPECT_EQ(asked.size(), 2u);
}

TEST(InstanceMessenger, UnknownCommandIsAnsweredEmptyAndCloseClosesTheWindow)
{
    test::TempDir dir;
    auto own = MakeMessenger(dir, 1);
    auto other = MakeMessenger(dir, 2);
    int closed = 0;
    other->CloseWindow = [&] { ++closed; };
    auto serving = Serve(other->Endpoint());
    EXPECT_EQ(own->SendInstanceCommand(2, "whatever", "x"), "");
    // "who" is answered by the messenger itself, since this test sets no AnswerCommand.
    EXPECT_EQ(own->SendInstanceCommand(2, "who", ""), "xvq");
    // Only the bare text "close", sent as copy data, reaches CloseWindow.
    EXPECT_TRUE(own->SendCopyData(2, own->Handle(), "close"));
    EXPECT_EQ(closed, 1);
    // A command called "close" is not the bare text.
    own->SendInstanceCommand(2, "close", "");
    EXPECT_EQ(closed, 1);
}

TEST(InstanceMessenger, SentThroughTheAppsMessengerOnlyWhenOneIsInstalled)
{
    App app;
    test::TempDir dir;
    lib::TIntList list;
    list.Add(3);
    // Before any messenger is installed, the search empties the list and sending fails.
    FindOtherInstances(list);
    EXPECT_EQ(list.Count(), 0);
    EXPECT_FALSE(SendCopyData(2, 1, "cmd=who;param="));

    auto other = MakeMessenger(dir, 2);
    auto serving = Serve(other->Endpoint());
    app.Install(MakeMessenger(dir, 1));
    FindOtherInstances(list);
    EXPECT_EQ(Items(list), std::vector<std::int32_t>{2});
    EXPECT_TRUE(SendCopyData(2, 1, "cmd=who;param="));
}

TEST(TaskFileBbqType, IsReadFromTheTaskFile)
{
    App app;
    test::TempDir dir;
    // Each period kind is saved in a task folder of its own and read back from that folder's
    // TASK.PRJ.
    for (std::uint8_t kind : {0, 3, 10}) {
        const fs::path folder = dir / ("kind" + std::to_string(kind) + ".qvf");
        test::WriteTaskFolder(folder, {{"R1", 0, "报表"}}, [kind](TTask& t) { t.BbqType = kind; });
        EXPECT_EQ(GetTaskFileBbqType((folder / "TASK.PRJ").string()), kind);
    }
}

TEST(TaskFileBbqType, FileThatIsNoTaskRaisesAndLeavesNothing)
{
    App app;
    test::InstallScriptedUi();
    test::TempDir dir;
    dir.WriteFile("x/TASK.PRJ", "this is not a task stream");
    EXPECT_THROW(GetTaskFileBbqType((dir / "x" / "TASK.PRJ").string()), qs::Exception);
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(dir.Path()))
        names.push_back(fs::relative(entry.path(), dir.Path()).string());
    // After the failed read, only the file that was written remains in the folder.
    EXPECT_EQ(names, (std::vector<std::string>{"x", "x/TASK.PRJ"}));
}

TEST(ErrorBox, IsTheTopmostErrorMessage)
{
    App app;
    auto& ui = test::InstallScriptedUi();
    // Recorded as a single error message with a topmost window and the caption "错误".
    ErrorBox("无法打开任务");
    ASSERT_EQ(ui.History().size(), 1u);
    EXPECT_EQ(ui.History()[0].caption, "错误");
    EXPECT_EQ(ui.History()[0].icon, ui::Icon::Error);
    EXPECT_TRUE(ui.History()[0].topmost);
    EXPECT_EQ(ui.History()[0].text, "无法打开任务");
}

}  // namespace
}  // namespace qs::api
