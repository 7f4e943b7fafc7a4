/*
 * Tests parsing of the start-up command line. The first argument may be a task folder, a task file
 * inside one, or a package. It is matched against the disk regardless of letter case and replaced
 * by the name found there. The second argument is either a request with bbq/bbh/btype lines for a
 * task, or a folder for a package. A first argument "TestLoadQZW" instead names a package and an
 * output folder for a test load.
 */
#include "shell/StartUp.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

namespace qs::shell {
namespace {

// A task folder "Tax.QVF" holding "Task.prj", and a package file.
class CommandLine : public ::testing::Test {
protected:
    CommandLine()
    {
        dir.WriteFile("Tax.QVF/Task.prj", "task");
        dir.WriteFile("Month.qzw", "package");
    }
    std::string At(std::string_view name) const { return dir.Str() + std::string(name); }
    test::TempDir dir;
};

TEST_F(CommandLine, TaskFoldersFilesAndPackagesInAnyCase)
{
    const std::string folder = At("Tax.QVF/");
    struct Case {
        std::vector<std::string> args;
        std::string fileName;
    };
    // A task folder gains a trailing separator. A task file gets its on-disk spelling. Trailing
    // blanks are cut but leading ones are not, and names that match nothing, or a .txt file, give
    // an empty file name.
    const Case cases[] = {
        {{}, ""},
        {{At("Tax.QVF")}, folder},
        {{At("tax.qvf")}, folder},         // the name on disk, whatever case was typed
        {{At("TAX.QVF/")}, folder},        // a trailing separator
        {{At("Tax.QVF") + "  "}, folder},  // trailing blanks are trimmed
        {{" " + At("Tax.QVF")}, ""},       // leading blanks are not
        {{At("tax.qvf/TASK.PRJ")}, At("Tax.QVF/Task.prj")},
        {{At("Other.QVF")}, ""},  // no such task
        {{At("Month.QZW")}, At("Month.qzw")},
        {{At("notes.txt")}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.empty() ? std::string("(none)") : c.args[0]);
        const TCommandLine line = ParseCommandLine(c.args);
        EXPECT_EQ(line.Param.FileName, c.fileName);
        EXPECT_FALSE(line.TestLoad);
    }
}

TEST_F(CommandLine, TheSecondArgumentNamesThePeriodAndUnitOrThePackageFolder)
{
    TCommandLine task = ParseCommandLine({At("Tax.QVF"), "bbq=20240300\r\nbbh=110101\r\nbtype=9"});
    // The request fills the period, unit and type from separate lines, and the package folder
    // stays empty. Options missing from the request stay empty.
    EXPECT_EQ(task.Param, (TAppParam{At("Tax.QVF/"), "20240300", "110101", "9", ""}));
    task = ParseCommandLine({At("Tax.QVF"), "bbq=20240300"});
    EXPECT_EQ(task.Param.Bbq, "20240300");
    EXPECT_EQ(task.Param.Bbh, "");

    // For a package, the second argument is taken as a folder, with trailing blanks trimmed, not
    // as a request.
    const TCommandLine package = ParseCommandLine({At("Month.qzw"), "/srv/tasks  "});
    EXPECT_EQ(package.Param.PackageFolder, "/srv/tasks");
    EXPECT_EQ(package.Param.Bbq, "");

    // A second argument after a dropped first one is not read.
    EXPECT_EQ(ParseCommandLine({At("none.QVF"), "bbq=1"}).Param, TAppParam{});
}

TEST_F(CommandLine, TestLoadOfAPackage)
{
    // The keyword is recognised despite its trailing blank, and the two arguments after it become
    // the package and the output folder.
    const TCommandLine line = ParseCommandLine({"TestLoadQZW ", "/in/X.QZW", "/out"});
    EXPECT_TRUE(line.TestLoad);
    EXPECT_EQ(line.TestPackage, "/in/X.QZW");
    EXPECT_EQ(line.Param.FileName, "");
    // The target is the output folder plus the package's base name with .QVF. Backslashes become
    // "/", and a trailing separator is not doubled.
    EXPECT_EQ(TestLoadTarget(line.TestPackage, line.TestFolder), "/out/X.QVF");
    EXPECT_EQ(TestLoadTarget("C:\\p\\Y.qzw", "C:\\out\\"), "C:/out/Y.QVF");
}

}  // namespace
}  // namespace qs::shell
