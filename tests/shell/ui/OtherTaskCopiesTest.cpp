// "查看其他任务数据" across real running copies of the program: the copy that has the task open is asked,
// else one without a task, else a new copy is started with the task's folder and the request.
#include "shell/ui/MainWindow.h"

#include "formula/Install.h"
#include "lib/IntList.h"
#include "lib/RpBbq.h"
#include "platform/base/App.h"
#include "platform/ipc/InstanceEndpoint.h"
#include "share/api/folder/Instances.h"
#include "share/api/task/Task.h"
#include "tests/support/QtAppTest.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/TempDir.h"
#include "tests/support/api/SampleTaskFixture.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

extern char** environ;

namespace qs::shell::ui {
namespace {

using namespace std::chrono_literals;

class OtherTaskCopies : public test::QtAppTest {
protected:
    OtherTaskCopies()
        : config("XDG_CONFIG_HOME", dir.Str() + "config"),
          home("QUILLSTACK_HOME", dir.Str()),
          runtime("XDG_RUNTIME_DIR", dir.Str() + "run"),
          platform("QT_QPA_PLATFORM", "offscreen")
    {
        ::mkdir((dir.Str() + "run").c_str(), 0700);
        test::InstallScriptedUi();
        formula::Install(app);
        sample::MakeShowcaseTask(dir.Str() + "Showcase.QVF");
        test::RegisterSampleTask(SampleFolder(), sample::MakeSampleTask(SampleFolder()));
        messenger = &app.Install(std::make_unique<api::TInstanceMessenger>(
            std::make_unique<ipc::TInstanceEndpoint>(ipc::InstanceFolder("quillstack"))));
        TMainForm::SetCopyProgram(QS_PROGRAM_PATH);
    }
    ~OtherTaskCopies() override
    {
        TMainForm::SetCopyProgram("");
        // Whatever still runs of the copies this test started goes now.
        for (const std::int32_t copy : Copies()) ::kill(copy, SIGKILL);
        for (const pid_t pid : started) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }
    std::string SampleFolder() const { return dir.Str() + "Sample.QVF/"; }

    // Starts a copy of the program with the arguments; its output goes to a log of the test's folder.
    void StartCopy(const std::vector<std::string>& args)
    {
        const std::string log = dir.Str() + "copy" + std::to_string(started.size()) + ".log";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        std::vector<std::string> all{QS_PROGRAM_PATH};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& a : all) argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_t pid = 0;
        const int rc = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ASSERT_EQ(rc, 0) << QS_PROGRAM_PATH;
        started.push_back(pid);
    }
    std::vector<std::int32_t> Copies()
    {
        lib::TIntList list;
        messenger->FindOtherInstances(list);
        std::vector<std::int32_t> copies;
        for (int i = 0; i < list.Count(); ++i) copies.push_back(list.Get(i));
        return copies;
    }
    std::string ActiveTask(std::int32_t copy)
    {
        return messenger->SendInstanceCommand(copy, "activetask", "");
    }
    // Waits until the copies answer with these open tasks (in any order); the copies then.
    std::vector<std::int32_t> WaitForCopies(std::vector<std::string> tasks)
    {
        std::sort(tasks.begin(), tasks.end());
        const auto deadline = std::chrono::steady_clock::now() + 90s;
        std::vector<std::string> seen;
        while (std::chrono::steady_clock::now() < deadline) {
            const std::vector<std::int32_t> copies = Copies();
            seen.clear();
            for (const std::int32_t copy : copies) seen.push_back(ActiveTask(copy));
            std::sort(seen.begin(), seen.end());
            if (seen == tasks) return copies;
            std::this_thread::sleep_for(100ms);
        }
        ADD_FAILURE() << "copies answered " << ::testing::PrintToString(seen) << Logs();
        return {};
    }
    void CloseCopy(std::int32_t copy)
    {
        messenger->SendCopyData(copy, messenger->Handle(), "close");  // the bare text, as any program may send
        const auto deadline = std::chrono::steady_clock::now() + 60s;
        while (std::chrono::steady_clock::now() < deadline) {
            const std::vector<std::int32_t> copies = Copies();
            if (std::find(copies.begin(), copies.end(), copy) == copies.end()) return;
            std::this_thread::sleep_for(100ms);
        }
        ADD_FAILURE() << "copy " << copy << " did not close" << Logs();
    }
    std::string Logs() const
    {
        std::string text;
        for (std::size_t i = 0; i < started.size(); ++i) {
            std::ifstream in(dir.Str() + "copy" + std::to_string(i) + ".log");
            std::stringstream s;
            s << in.rdbuf();
            text += "\n--- copy " + std::to_string(i) + ":\n" + s.str();
        }
        return text;
    }

    test::TempDir dir;
    test::ScopedEnv config;
    test::ScopedEnv home;
    test::ScopedEnv runtime;
    test::ScopedEnv platform;
    App app;
    api::TInstanceMessenger* messenger = nullptr;
    std::vector<pid_t> started;
};

TEST_F(OtherTaskCopies, TheCopyWithTheTaskThenAFreeCopyThenANewCopyShowsIt)
{
    TMainForm form("Q");
    form.OpenTask(SampleFolder());  // registers it, so that a copy without a task opens none by itself
    const std::string other = form.Task()->FileName;
    form.OpenTask(dir.Str() + "Showcase.QVF");
    form.SelectPeriod(2);
    ASSERT_EQ(form.Task()->BbqType, lib::bkMonth);  // monthly, the other task yearly: the period is converted

    // Nothing for the open task itself.
    form.OtherTaskClick(form.Task()->FileName);
    EXPECT_TRUE(Copies().empty());

    // A copy with the task and a free copy: the one with the task is asked, the free one stays free.
    StartCopy({SampleFolder()});
    StartCopy({});
    std::vector<std::int32_t> copies = WaitForCopies({"", other});
    ASSERT_EQ(copies.size(), 2u);
    const std::int32_t withTask = ActiveTask(copies[0]).empty() ? copies[1] : copies[0];
    const std::int32_t free = withTask == copies[0] ? copies[1] : copies[0];
    form.OtherTaskClick(other);
    EXPECT_EQ(ActiveTask(free), "");
    EXPECT_EQ(ActiveTask(withTask), other);

    // Only the free copy left: it opens the task.
    CloseCopy(withTask);
    form.OtherTaskClick(other);
    copies = WaitForCopies({other});
    ASSERT_EQ(copies, std::vector<std::int32_t>{free});

    // No copy can take it: a new one starts on the task's folder and the request.
    CloseCopy(free);
    ASSERT_TRUE(Copies().empty());
    form.OtherTaskClick(other);
    copies = WaitForCopies({other});
    ASSERT_EQ(copies.size(), 1u);
    CloseCopy(copies[0]);
}

}  // namespace
}  // namespace qs::shell::ui
