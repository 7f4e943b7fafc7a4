/*
 * Checks the pure rules behind the task open and save dialogs: how option strings such as
 * "hasjvf=true;" and "package=true;" become filter lists, which save filter option each mix of
 * formats gives and which extension it defaults to, which paths count as task folders, and where
 * the folder dialog starts.
 */
#include "shell/TaskFileRules.h"

#include <gtest/gtest.h>

namespace qs::shell {
namespace {

// Flattens filters into "Description=Patterns" entries joined by '|', so a whole list compares as
// one string; an empty list gives an empty string.
std::string Patterns(const std::vector<TTaskFilter>& filters)
{
    std::string text;
    for (const TTaskFilter& f : filters) text += (text.empty() ? "" : "|") + f.Description + "=" + f.Patterns;
    return text;
}

TEST(TaskFileRules, OpenFilters)
{
    // Package mode adds the QZW pattern, and with JVF also on it adds JWT as well; any value other
    // than true leaves the plain QVF filter.
    EXPECT_EQ(Patterns(OpenTaskFilters("")), "任务文件(*.QVF)=*.QVF");
    EXPECT_EQ(Patterns(OpenTaskFilters("hasjvf=true;")), "任务文件(*.JVF;*.QVF)=*.JVF;*.QVF");
    EXPECT_EQ(Patterns(OpenTaskFilters("package=true;")), "任务文件(*.QVF,*.QZW)=*.QVF;*.QZW");
    EXPECT_EQ(Patterns(OpenTaskFilters("package=true;hasjvf=true;")),
              "任务文件(*.JVF,*.QVF,*.JWT,*.QZW)=*.JVF;*.QVF;*.JWT;*.QZW");
    EXPECT_EQ(Patterns(OpenTaskFilters("package=false;")), "任务文件(*.QVF)=*.QVF");
}

TEST(TaskFileRules, SaveFiltersAndExtensions)
{
    struct Case {
        const char* options;
        int filterOption;
        const char* filters;
        const char* firstExt;
    };
    // The save option acts as a set of formats: 1 for QVF, 2 for JVF, 3 for both and 0 for none.
    // With both, JVF is listed first, so index 0 gives .JVF and index 1 gives .QVF, while option 0
    // still defaults to .QVF.
    const Case cases[] = {
        {"hasqvf=true;", 1, "任务文件(*.QVF)=*.QVF", ".QVF"},
        {"hasjvf=true;", 2, "任务文件(*.JVF)=*.JVF", ".JVF"},
        {"hasqvf=true;hasjvf=true;", 3, "任务文件(*.JVF)=*.JVF|任务文件(*.QVF)=*.QVF", ".JVF"},
        {"", 0, "", ".QVF"},
    };
    for (const Case& c : cases) {
        int option = -1;
        EXPECT_EQ(Patterns(SaveTaskFilters(c.options, option)), c.filters) << c.options;
        EXPECT_EQ(option, c.filterOption);
        EXPECT_EQ(SaveDefaultExtension(option, 0), c.firstExt);
    }
    EXPECT_EQ(SaveDefaultExtension(3, 1), ".QVF");
}

TEST(TaskFileRules, TaskFoldersAndStartFolder)
{
    EXPECT_TRUE(OpensAsTask("/data/Tax.qvf", ""));
    // The extension matches in any case and with a trailing slash.
    EXPECT_TRUE(OpensAsTask("/data/Tax.QVF/", ""));
    EXPECT_FALSE(OpensAsTask("/data/Tax.JVF", ""));
    EXPECT_TRUE(OpensAsTask("/data/Tax.JVF", "hasjvf=true;"));
    // A folder whose whole name is QVF has no extension, so it is not a task.
    EXPECT_FALSE(OpensAsTask("/data/QVF", ""));
    EXPECT_TRUE(IsTaskFolderOf("/d/a.QVF", 1));
    EXPECT_FALSE(IsTaskFolderOf("/d/a.QVF", 2));
    EXPECT_TRUE(IsTaskFolderOf("/d/a.jvf", 3));
    EXPECT_FALSE(IsTaskFolderOf("/d/a.QVF", 0));
    // A start path inside a task folder falls back to the root, an empty one falls back to the
    // home folder, and any other folder is kept.
    EXPECT_EQ(TaskDialogStart("/data/Tax.QVF/_Data", "/home/u"), "/");
    EXPECT_EQ(TaskDialogStart("", "/home/u"), "/home/u");
    EXPECT_EQ(TaskDialogStart("/data", "/home/u"), "/data");
}

}  // namespace
}  // namespace qs::shell
