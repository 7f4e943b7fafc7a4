// The sample-task maker's command line: options are never taken for a folder to write into.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/RunProgram.h"
#include "tests/support/TempDir.h"

namespace {

// One run of the tool: its arguments, the exit status it must return, and a piece of text that
// must appear somewhere in its output.
struct TToolCase {
    std::vector<std::string> args;
    int status;
    const char* printed;  // a part of what the tool prints
};

TEST(MakeSampleTaskTool, HelpAndUnknownOptionsPrintTheUsageAndWriteNothing)
{
    // Both help spellings exit with 0. "--units 5", "--showcase" with no folder, no arguments at
    // all, and two folders each exit with 2. In none of these cases may an option or its value be
    // taken for the target folder.
    const TToolCase cases[] = {
        {{"--help"}, 0, "usage: qs_make_sample_task [--showcase] DIR"},
        {{"-h"}, 0, "--showcase"},
        {{"--units", "5"}, 2, "unexpected argument \"--units\""},
        {{"--showcase"}, 2, "usage:"},
        {{}, 2, "usage:"},
        {{"a", "b"}, 2, "unexpected argument \"b\""},
    };
    for (const TToolCase& c : cases) {
        qs::test::TempDir dir;
        const std::filesystem::path before = std::filesystem::current_path();
        // Each run starts inside its own empty temporary folder. A tool that took an option, or
        // nothing, for its target would write there, and the emptiness check below would catch it.
        std::filesystem::current_path(dir.Path());
        std::vector<std::string> argv{QS_SAMPLE_TOOL};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        std::string output;
        const int status = qs::test::RunProgram(argv, output);
        // The previous current folder is restored straight after the run, so the checks and later
        // cases do not run inside this case's folder.
        std::filesystem::current_path(before);
        // This label goes into every failure message; the case without arguments is shown as
        // "(none)".
        const std::string shown = c.args.empty() ? std::string("(none)") : c.args.front();
        EXPECT_EQ(status, c.status) << shown;
        EXPECT_NE(output.find(c.printed), std::string::npos) << shown << ": " << output;
        EXPECT_TRUE(std::filesystem::is_empty(dir.Path())) << shown << " wrote into the current folder";
    }
}

TEST(MakeSampleTaskTool, AFolderArgumentGetsTheTask)
{
    qs::test::TempDir dir;
    // The "task" folder does not exist yet, so the tool has to create it before TASK.PRJ can
    // appear inside it.
    const std::string folder = (std::filesystem::path(dir.Path()) / "task").string();
    std::string output;
    ASSERT_EQ(qs::test::RunProgram({QS_SAMPLE_TOOL, folder}, output), 0) << output;
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(folder) / "TASK.PRJ")) << output;
}

}  // namespace
