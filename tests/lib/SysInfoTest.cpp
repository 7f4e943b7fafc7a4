/*
 * Checks the system-information helpers, the task-folder and startup-picture naming rules, and the
 * registry helpers, each against an environment the test sets up itself. Each test points lookups
 * at a fresh temporary folder through scoped environment variables, so folder, PATH and registry
 * results depend only on files the test writes. The variables revert when their scope ends. The
 * registry tests share a fixture whose registry folder variable is set before any call. The
 * key-state test installs its provider only after an App exists.
 */
#include "lib/ProgramConst.h"
#include "lib/RegUtils.h"
#include "lib/SysInfo.h"

#include "platform/base/App.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

namespace {

using namespace qs::lib;
using qs::test::ScopedEnv;
using qs::test::TempDir;

TEST(ProgramConst, TaskFolderExtensionIsAppendedOnlyWhenMissing)
{
    // The extension check ignores case: a name already ending in .qvf, in any case, is left as it
    // is, and only a bare name gets the upper-case extension appended.
    EXPECT_EQ(WithTaskFolderExt("Tax2024"), "Tax2024.QVF");
    EXPECT_EQ(WithTaskFolderExt("Tax2024.qvf"), "Tax2024.qvf");
    EXPECT_EQ(WithTaskFolderExt("Tax2024.Qvf"), "Tax2024.Qvf");
    // A name that merely equals the extension letters has no dot, so the extension still counts as
    // missing and it becomes QVF.QVF.
    EXPECT_EQ(WithTaskFolderExt("QVF"), "QVF.QVF");
}

TEST(ProgramConst, StartupPictureByExtensionOrder)
{
    TempDir dir;
    ScopedEnv home("QUILLSTACK_HOME", dir.Str());
    // With QUILLSTACK_HOME pointing at an empty folder there is no candidate file, so the lookup
    // gives an empty string.
    EXPECT_EQ(FindStartupPicture("title"), "");
    dir.WriteFile("TITLE.BMP", "b");
    // Matching ignores case in the base name and the extension, yet the returned path keeps the
    // case of the file on disk.
    EXPECT_EQ(FindStartupPicture("title"), dir.Str() + "TITLE.BMP");
    dir.WriteFile("title.jpg", "j");  // a JPEG comes before a bitmap
    EXPECT_EQ(FindStartupPicture("title"), dir.Str() + "title.jpg");
    dir.WriteFile("cover.emf", "e");
    // EMF files are candidates as well, again matched regardless of case.
    EXPECT_EQ(FindStartupPicture("Cover"), dir.Str() + "cover.emf");
}

TEST(SysInfo, ProgramFolderAndDesktop)
{
    TempDir dir;
    {
        // The inner scope ends before the desktop checks, so QUILLSTACK_HOME is restored first;
        // GetExeDir adds a trailing slash to the folder it is given.
        ScopedEnv home("QUILLSTACK_HOME", dir.Str() + "prog");
        EXPECT_EQ(GetExeDir(), dir.Str() + "prog/");
    }
    ScopedEnv userHome("HOME", dir.Str() + "home");
    ScopedEnv config("XDG_CONFIG_HOME", dir.Str() + "config");
    // The desktop folder is taken from HOME, not from XDG_CONFIG_HOME, and only the NoSlash
    // variant drops the final separator.
    EXPECT_EQ(GetDesktopDir(), dir.Str() + "home/Desktop/");
    EXPECT_EQ(GetDesktopDirNoSlash(), dir.Str() + "home/Desktop");
    EXPECT_FALSE(GetModulePath().empty());
}

TEST(SysInfo, ComputerNameIsAShortHostName)
{
    std::string name = GetComputerNameSimple();
    EXPECT_FALSE(name.empty());
    // A simple computer name is at most 15 characters and has no domain part, so no dot may
    // appear.
    EXPECT_LE(name.size(), 15u);
    EXPECT_EQ(name.find('.'), std::string::npos);
    EXPECT_EQ(GetComputerNameStr(), name);
}

TEST(SysInfo, FileVersionOnlyForTheProgramItself)
{
    std::string version = GetFileVersionText(GetModulePath());
    int commas = 0;
    for (char c : version) commas += c == ',';
    // The program's own version text has four parts, which means exactly three commas; the text is
    // printed if the count is wrong.
    EXPECT_EQ(commas, 3) << version;
    TempDir dir;
    // A file that only starts with an executable header, and a path that does not exist, both give
    // an empty text rather than an error.
    EXPECT_EQ(GetFileVersionText(dir.WriteFile("x.exe", "MZ").string()), "");
    EXPECT_EQ(GetFileVersionText(dir.Str() + "missing"), "");
}

TEST(SysInfo, KeyStateComesFromTheInstalledProvider)
{
    // Before any App exists and before any provider is installed, the Shift key reads as up.
    EXPECT_FALSE(IsKeyDown(kVkShift));  // no App at all
    qs::App app;
    EXPECT_FALSE(IsKeyDown(kVkShift));
    // Once installed, the provider alone decides, and this one reports only Control as pressed.
    InstallKeyStateProvider([](int key) { return key == kVkControl; });
    EXPECT_TRUE(IsKeyDown(kVkControl));
    EXPECT_FALSE(IsKeyDown(kVkShift));
}

TEST(SysInfo, HttpOpenCommandIsFoundOnPath)
{
    TempDir dir;
    auto tool = dir.WriteFile("bin/xdg-open", "#!/bin/sh\n");
    {
        // PATH lists an empty folder first, so the search has to go on to the bin folder; a file
        // found there without the execute bit is passed over.
        ScopedEnv path("PATH", dir.Str() + "empty:" + dir.Str() + "bin");
        EXPECT_EQ(GetHttpOpenCommand(), "");  // not executable yet
        std::filesystem::permissions(tool, std::filesystem::perms::owner_exec,
                                     std::filesystem::perm_options::add);
        EXPECT_EQ(GetHttpOpenCommand(), tool.string());
    }
    ScopedEnv path("PATH", dir.Str() + "empty");
    // Without the bin folder on PATH the tool is not found, even though it is now executable.
    EXPECT_EQ(GetHttpOpenCommand(), "");
}

class RegUtilsTest : public ::testing::Test {
protected:
    TempDir m_dir;
    // Declared after m_dir, so the folder exists before the variable points at it, and the
    // variable is restored before the folder is removed.
    ScopedEnv m_registry{"QUILLSTACK_REGISTRY_DIR", m_dir.Str()};
};

TEST_F(RegUtilsTest, ReadingAMissingValueGivesTheDefaultAndCreatesTheKey)
{
    using qs::reg::Root;
    // Key paths compare without regard to case: the read creates Software\A\B, which then shows up
    // under SOFTWARE\a as its single subkey B.
    EXPECT_EQ(RegReadString(Root::LocalMachine, "Software\\A\\B", "Value", "dflt"), "dflt");
    EXPECT_EQ(RegEnumSubKeys(Root::LocalMachine, "SOFTWARE\\a"), (std::vector<std::string>{"B"}));
    EXPECT_TRUE(RegEnumSubKeys(Root::LocalMachine, "Software\\A\\B").empty());
}

TEST_F(RegUtilsTest, WriteReadAndDelete)
{
    using qs::reg::Root;
    RegWriteString(Root::LocalMachine, "Software\\Q", "ExeName", "/opt/q/quillstack");
    // An empty value name addresses the key's default value, which is written and read like any
    // other value.
    RegWriteString(Root::LocalMachine, "Software\\Q", "", "default value");
    RegWriteString(Root::LocalMachine, "Software\\Q\\Sub", "Empty", "");
    EXPECT_EQ(RegReadStr(Root::LocalMachine, "software\\q", "EXENAME", ""), "/opt/q/quillstack");
    EXPECT_EQ(RegReadString(Root::LocalMachine, "Software\\Q", "", ""), "default value");
    EXPECT_EQ(RegReadString(Root::LocalMachine, "Software\\Q\\Sub", "Empty", "d"), "");
    // CurrentUser is a separate tree, so the value written under LocalMachine is not seen there
    // and the default comes back.
    EXPECT_EQ(RegReadString(Root::CurrentUser, "Software\\Q", "ExeName", "other tree"), "other tree");
    {
        // The registry object is scoped so that it is gone before the read below.
        qs::reg::TRegistry r(Root::LocalMachine);
        ASSERT_TRUE(r.OpenKey("Software\\Q", false));
        r.WriteInteger("Count", 42);
    }
    // An integer value reads back as its decimal text.
    EXPECT_EQ(RegReadString(Root::LocalMachine, "Software\\Q", "Count", ""), "42");
    // Deleting fails while a subkey remains, succeeds once Sub is gone, and fails again when the
    // key no longer exists.
    EXPECT_FALSE(RegDeleteKeyStr(Root::LocalMachine, "Software\\Q"));  // it still has a subkey
    EXPECT_TRUE(RegDeleteKeyStr(Root::LocalMachine, "Software\\Q\\Sub"));
    EXPECT_TRUE(RegDeleteKeyStr(Root::LocalMachine, "Software\\Q"));
    EXPECT_FALSE(RegDeleteKeyStr(Root::LocalMachine, "Software\\Q"));
}

}  // namespace

namespace {

TEST(SysInfo, GuidTextsAreFreshAndInRegistryForm)
{
    std::string a = qs::lib::CreateGuidText();
    std::string b = qs::lib::CreateGuidText();
    EXPECT_NE(a, b);
    // The registry form is 38 characters long: braces at 0 and 37, hyphens at 9, 14, 19 and 24,
    // and upper-case hexadecimal digits everywhere else.
    ASSERT_EQ(a.size(), 38u);
    for (std::size_t i = 0; i < a.size(); ++i) {
        char c = a[i];
        if (i == 0)
            EXPECT_EQ(c, '{');
        else if (i == 37)
            EXPECT_EQ(c, '}');
        else if (i == 9 || i == 14 || i == 19 || i == 24)
            EXPECT_EQ(c, '-') << a;
        else
            EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')) << a;
    }
}

}  // namespace
