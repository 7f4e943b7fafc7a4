#include "platform/base/Error.h"
#include "platform/fs/Path.h"
#include "tests/support/MessageOf.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using qs::test::ScopedEnv;
using qs::test::TempDir;

// A task folder as Windows leaves it: mixed-case folders and files, one Chinese name, and two names that
// differ only in case (possible on Linux, never on Windows).
class TaskFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dir.WriteFile("_Reports/A.RPF", "a");
        m_dir.WriteFile("Data/Main/xxb.dbf", "x");
        m_dir.WriteFile("数据/表a.dbf", "z");
        m_dir.WriteFile("Ä.txt", "u");
        m_dir.WriteFile("Twin/dup.txt", "lower");
        m_dir.WriteFile("Twin/DUP.txt", "upper");
    }
    std::string Base() const { return m_dir.Str(); }

    TempDir m_dir;
};

TEST_F(TaskFolder, ResolveFindsExistingPartsWhateverTheirCaseAndKeepsTheCaseOfNewOnes)
{
    struct Case {
        const char* name;
        const char* expected;  // below the base
    };
    const std::vector<Case> cases = {
        {"_reports\\a.rpf", "_Reports/A.RPF"},
        {"_REPORTS\\A.rpf", "_Reports/A.RPF"},
        {"Data\\Main\\xxb.dbf", "Data/Main/xxb.dbf"},
        {"DATA\\MAIN\\XXB.DBF", "Data/Main/xxb.dbf"},
        {"data/main/XXB.dbf", "Data/Main/xxb.dbf"},
        {"data\\.\\\\main\\xxb.dbf", "Data/Main/xxb.dbf"},
        {"data\\other\\..\\MAIN\\xxb.dbf", "Data/Main/xxb.dbf"},
        {"数据\\表A.DBF", "数据/表a.dbf"},                 // ASCII letters fold inside Chinese names
        {"ä.txt", "ä.txt"},                                // other letters do not
        {"_reports\\New.rpf", "_Reports/New.rpf"},         // new file under an existing folder
        {"NewDir\\Sub\\File.Txt", "NewDir/Sub/File.Txt"},  // nothing exists: the case given
        {"twin\\dup.txt", "Twin/dup.txt"},                 // exact spelling wins among twins
        {"twin\\DUP.txt", "Twin/DUP.txt"},
        {"twin\\Dup.txt", "Twin/DUP.txt"},  // else the first in byte order
    };
    for (const Case& c : cases) EXPECT_EQ(qs::fs::Resolve(Base(), c.name), Base() + c.expected) << c.name;
}

TEST_F(TaskFolder, FolderResultsEndWithTheSeparator)
{
    struct Case {
        const char* name;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {"_reports", "_Reports/"},  // an existing folder, named without a separator
        {"_reports\\", "_Reports/"},
        {"data\\main", "Data/Main/"},
        {"NewFolder\\", "NewFolder/"},  // a new folder is known by its separator only
        {"NewFolder", "NewFolder"},
        {"_reports\\a.rpf", "_Reports/A.RPF"},
        {"", ""},
        {"\\", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(qs::fs::Resolve(Base(), c.name), Base() + c.expected) << c.name;
    // A base given without its separator gets one.
    EXPECT_EQ(qs::fs::Resolve(m_dir.Path().string(), "DATA"), Base() + "Data/");
}

TEST_F(TaskFolder, ResolveOfAWholePathLooksUpEveryPartBelowTheRoot)
{
    EXPECT_EQ(qs::fs::Resolve(qs::fs::ToSlashes(Base()) + "DATA\\main\\Xxb.Dbf"),
              Base() + "Data/Main/xxb.dbf");
    EXPECT_EQ(qs::fs::Resolve("/"), "/");
}

TEST(Resolve, DotDotStepsUpByTextAndNeverAboveTheRoot)
{
    EXPECT_EQ(qs::fs::Resolve("/qs-none/a/b/", "..\\c"), "/qs-none/a/c");
    EXPECT_EQ(qs::fs::Resolve("/qs-none/a", "..\\..\\..\\..\\c"), "/c");
    EXPECT_EQ(qs::fs::Resolve("", "..\\qs-none"), "../qs-none");
    EXPECT_EQ(qs::fs::Resolve("qs-none/x/", "..\\..\\..\\y"), "../y");
}

TEST(ToSlashes, TurnsEveryBackslashAndNothingElse)
{
    EXPECT_EQ(qs::fs::ToSlashes("a\\b/c\\\\d.TXT"), "a/b/c//d.TXT");
}

TEST_F(TaskFolder, ExistsTestsWhateverTheCase)
{
    struct Case {
        const char* name;
        bool exists, file, folder;
    };
    const std::vector<Case> cases = {
        {"_REPORTS\\a.RPF", true, true, false},
        {"data\\MAIN", true, false, true},
        {"data\\MAIN\\", true, false, true},
        {"_reports\\a.rpf\\", false, false, false},  // a file named as a folder is nothing
        {"_reports\\b.rpf", false, false, false},
        {"nothing\\a.rpf", false, false, false},
    };
    for (const Case& c : cases) {
        std::string path = Base() + c.name;
        EXPECT_EQ(qs::fs::Exists(path), c.exists) << c.name;
        EXPECT_EQ(qs::fs::FileExists(path), c.file) << c.name;
        EXPECT_EQ(qs::fs::FolderExists(path), c.folder) << c.name;
    }
    EXPECT_FALSE(qs::fs::Exists(""));  // not the current folder
    EXPECT_FALSE(qs::fs::FolderExists(""));
}

TEST_F(TaskFolder, CreateFoldersUsesExistingPartsAndMakesNewOnesWithTheCaseGiven)
{
    EXPECT_EQ(qs::fs::CreateFolders(Base(), "_REPORTS\\Sub\\Deeper"), Base() + "_Reports/Sub/Deeper/");
    EXPECT_TRUE(std::filesystem::is_directory(m_dir / "_Reports/Sub/Deeper"));
    EXPECT_FALSE(std::filesystem::exists(m_dir / "_REPORTS"));

    EXPECT_EQ(qs::fs::CreateFolders(Base() + "data\\main\\"), Base() + "Data/Main/");  // already there

    EXPECT_THROW(qs::fs::CreateFolders(""), qs::Exception);
    EXPECT_THROW(qs::fs::CreateFolders(Base(), "_reports\\a.rpf\\x"), qs::Exception);  // a file in the way
}

TEST(SafeJoin, RefusesEveryNameThatCouldLeaveTheTarget)
{
    TempDir dir;
    const std::vector<std::string> refused = {
        "/etc/x", "\\x",   "\\\\server\\share\\x", "C:\\x",  "c:x",
        "z:",     "..\\x", "a\\..\\..\\b",         "a/../b", "a\\..",
        "..",     "",      std::string("a\0b", 3),
    };
    for (const std::string& name : refused) {
        EXPECT_FALSE(qs::fs::IsSafeName(name)) << name;
        EXPECT_THROW(qs::fs::SafeJoin(dir.Str(), name), qs::Exception) << name;
    }
}

TEST(SafeJoin, AcceptsPlainNamesAndFindsThemWhateverTheCase)
{
    TempDir dir;
    dir.WriteFile("Sub/File.TXT", "");
    struct Case {
        const char* name;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {"sub\\file.txt", "Sub/File.TXT"},
        {"sub\\", "Sub/"},
        {"a\\.\\b", "a/b"},
        {"x..y", "x..y"},  // dots inside a name are no step up
        {"...", "..."},
        {"1:x", "1:x"},  // no drive letter
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(qs::fs::IsSafeName(c.name)) << c.name;
        EXPECT_EQ(qs::fs::SafeJoin(dir.Str(), c.name), dir.Str() + c.expected) << c.name;
    }
}

// File names built from unit codes and names: whatever the code holds, the name is one entry of the
// folder or it is refused, and the message shows a control byte instead of carrying it.
TEST(SafeJoinName, KeepsANameBuiltFromACodeOneEntryOfTheFolder)
{
    using namespace std::string_literals;
    TempDir dir;
    dir.WriteFile("a/b/c/Old.TXT", "");
    const std::string folder = dir.Str() + "a/b/c";
    struct Case {
        std::string name;
        std::string expected;  // below folder; empty: refused with this message tail
        std::string shown = {};
    };
    const std::vector<Case> cases = {
        {"DB2501\"12\".txt", "/DB2501\"12\".txt"},  // quotes are ordinary characters here
        {"it's.QYD", "/it's.QYD"},
        {"old.txt", "/Old.TXT"},  // an existing file is found whatever its case
        {"x..y.txt", "/x..y.txt"},
        {"...", "/..."},
        {"南京(320100).qyd", "/南京(320100).qyd"},
        {"DB2501/../../../idpath-x.txt", "", "DB2501/../../../idpath-x.txt"},
        {"/../../../idpath-x", "", "/../../../idpath-x"},
        {"a/b", "", "a/b"},
        {"a\\b", "", "a\\b"},
        {"..", "", ".."},
        {".", "", "."},
        {"", "", ""},
        {"C:x.txt", "", "C:x.txt"},
        {"a\rb", "", "a\\x0Db"},
        {"a\nb", "", "a\\x0Ab"},
        {"a\0b"s, "", "a\\x00b"},
        {"a\tb", "", "a\\x09b"},
        {"a\x7F", "", "a\\x7F"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(qs::fs::IsSafeFileName(c.name), !c.expected.empty()) << c.name;
        const std::string message = qs::test::MessageOf([&] { qs::fs::SafeJoinName(folder, c.name); });
        if (c.expected.empty()) {
            EXPECT_EQ(message, "unsafe file name: " + c.shown) << c.name;
            EXPECT_EQ(qs::test::MessageOf([&] { qs::fs::SafeFileName(c.name); }), message) << c.name;
        } else {
            EXPECT_EQ(qs::fs::SafeJoinName(folder, c.name), folder + c.expected) << c.name;
            EXPECT_EQ(qs::fs::SafeFileName(c.name), c.name);
        }
    }
}

TEST(ProgramDir, IsQuillstackHomeWhenSetElseTheFolderOfTheExecutable)
{
    {
        ScopedEnv home("QUILLSTACK_HOME", "/opt/quillstack");
        EXPECT_EQ(qs::fs::ProgramDir(), "/opt/quillstack/");
    }
    {
        ScopedEnv home("QUILLSTACK_HOME", "/opt/quillstack/");
        EXPECT_EQ(qs::fs::ProgramDir(), "/opt/quillstack/");
    }
    ScopedEnv unset("QUILLSTACK_HOME", std::nullopt);
    std::string dir = qs::fs::ProgramDir();
    ASSERT_TRUE(dir.ends_with("/"));
    EXPECT_TRUE(std::filesystem::is_regular_file(dir + "qs_platform_fs_tests")) << dir;
}

// A user session in a temporary folder: HOME and XDG_CONFIG_HOME point into it.
class UserSession : public ::testing::Test {
protected:
    std::string Home() const { return m_dir.Str() + "home/"; }
    void WriteUserDirs(const std::string& text) const
    {
        m_dir.WriteFile("home/.config/user-dirs.dirs", text);
    }

    TempDir m_dir;
    ScopedEnv m_home{"HOME", m_dir.Str() + "home"};
    ScopedEnv m_config{"XDG_CONFIG_HOME", std::nullopt};
};

TEST_F(UserSession, DesktopIsTheUserDirsEntryElseDesktopInHome)
{
    EXPECT_EQ(qs::fs::DesktopDir(), Home() + "Desktop/");

    WriteUserDirs(
        "# written by xdg-user-dirs-update\n"
        "XDG_DOWNLOAD_DIR=\"$HOME/下载\"\n"
        "XDG_DESKTOP_DIR=\"$HOME/桌面\"\n");
    EXPECT_EQ(qs::fs::DesktopDir(), Home() + "桌面/");

    WriteUserDirs("XDG_DESKTOP_DIR=\"/srv/desk top\"\n");
    EXPECT_EQ(qs::fs::DesktopDir(), "/srv/desk top/");

    WriteUserDirs("XDG_DESKTOP_DIR=\"relative/desk\"\n");  // not allowed by the format: ignored
    EXPECT_EQ(qs::fs::DesktopDir(), Home() + "Desktop/");
}

TEST_F(UserSession, ConfigDirFollowsAnAbsoluteXdgConfigHomeOnly)
{
    EXPECT_EQ(qs::fs::HomeDir(), Home());
    EXPECT_EQ(qs::fs::ConfigDir(), Home() + ".config/");
    {
        ScopedEnv config("XDG_CONFIG_HOME", "/srv/conf");
        EXPECT_EQ(qs::fs::ConfigDir(), "/srv/conf/");
    }
    ScopedEnv config("XDG_CONFIG_HOME", "conf");
    EXPECT_EQ(qs::fs::ConfigDir(), Home() + ".config/");
}

}  // namespace
