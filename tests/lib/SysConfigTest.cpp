/*
 * Checks the configuration files kept by qs::App, system.cfg and option.cfg in the program folder,
 * which are saved when the App ends or its TConfigFiles part is removed. The fixture points
 * QUILLSTACK_HOME, HOME and XDG_CONFIG_HOME into a temporary directory, so each case sees only
 * files it wrote itself. Cases cover defaults, sorted GBK output that keeps unknown keys, file
 * modes, path expansion, reporting of failed saves and the config.ini switch read by CanInputHzh.
 */
#include "lib/SysConfig.h"

#include "platform/base/App.h"
#include "platform/base/Error.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using namespace qs::lib;
using qs::test::ReadFileBytes;
using qs::test::ScopedEnv;
using qs::test::TempDir;
namespace stdfs = std::filesystem;

class SysConfigTest : public ::testing::Test {
protected:
    // Only the program folder is created; home and config are left absent.
    SysConfigTest() { stdfs::create_directories(m_dir / "prog"); }
    // The trailing slash matches the form SysConfigFileName and ReadSysConfigPath return.
    std::string Prog() const { return m_dir.Str() + "prog/"; }

    TempDir m_dir;
    // The program folder comes from QUILLSTACK_HOME, and the desktop used in path expansion from
    // HOME.
    ScopedEnv m_home{"QUILLSTACK_HOME", m_dir.Str() + "prog"};
    ScopedEnv m_userHome{"HOME", m_dir.Str() + "home"};
    ScopedEnv m_xdg{"XDG_CONFIG_HOME", m_dir.Str() + "config"};
};

TEST_F(SysConfigTest, MissingFileGivesDefaultsAndIsCreatedAtTheEnd)
{
    {
        qs::App app;
        EXPECT_EQ(SysConfigFileName(), Prog() + "system.cfg");
        EXPECT_EQ(SysConfig().ReadString("Menu", "StandardMenu"), "StandardMenu");
        EXPECT_EQ(SysConfig().ReadString("MainCaption", ""), "");
        // SysConfig returns the same object on each call.
        EXPECT_EQ(&SysConfig(), &SysConfig());
        EXPECT_FALSE(stdfs::exists(m_dir / "prog/system.cfg"));
    }
    // The file appears only when the App ends, and it is empty because nothing was written.
    EXPECT_EQ(ReadFileBytes(m_dir / "prog/system.cfg"), "");
    EXPECT_FALSE(stdfs::exists(m_dir / "prog/option.cfg"));  // never used, never written
}

TEST_F(SysConfigTest, RoundTripSortsByNameAndKeepsUnknownKeys)
{
    // Written by hand: out of order, a blank line, LF-only line ends, GBK text (监控属性 = BC E0 BF D8 CA F4
    // D0 D4), a value with a line break in quotes, a key no part of the program knows.
    m_dir.WriteFile(
        "prog/system.cfg",
        "Taskdir=D:\\tasks\n\nMenu=StandardMenu\r\nGD_CODENAME=\xBC\xE0\xBF\xD8\xCA\xF4\xD0\xD4\r\n"
        "Foreign.Key=kept\r\nmultiline=\"a\r\nb\"\r\n");
    {
        qs::App app;
        // Names match in any case, GBK is decoded, and a quoted value keeps its line break.
        EXPECT_EQ(SysConfig().ReadString("gd_codename", ""), "监控属性");
        EXPECT_EQ(SysConfig().ReadString("MultiLine", ""), "a\r\nb");
        SysConfig().WriteString("ShowNote", "true");
        OptionConfig().WriteString("proxy.proxyport", "8080");
    }
    // Saved text is sorted without regard to case and joined by CR LF with none at the end. It
    // keeps every key read, including Foreign.Key and the spelling GD_CODENAME.
    EXPECT_EQ(ReadFileBytes(m_dir / "prog/system.cfg"),
              "Foreign.Key=kept\r\nGD_CODENAME=\xBC\xE0\xBF\xD8\xCA\xF4\xD0\xD4\r\nMenu=StandardMenu\r\n"
              "multiline=\"a\r\nb\"\r\nShowNote=true\r\nTaskdir=D:\\tasks");
    EXPECT_EQ(ReadFileBytes(m_dir / "prog/option.cfg"), "proxy.proxyport=8080");
}

// option.cfg keeps scrambled passwords; system.cfg is the installation's and keeps its mode.
TEST_F(SysConfigTest, OptionFileIsReadableByItsOwnerAlone)
{
    // Checked for new files and for files that start at 0644: option.cfg ends at 0600 either way,
    // system.cfg at 0644.
    for (const bool existed : {false, true}) {
        stdfs::remove(m_dir / "prog/option.cfg");
        stdfs::remove(m_dir / "prog/system.cfg");
        if (existed) {
            m_dir.WriteFile("prog/option.cfg", "a=1");
            m_dir.WriteFile("prog/system.cfg", "b=1");
            stdfs::permissions(m_dir / "prog/option.cfg", static_cast<stdfs::perms>(0644));
            stdfs::permissions(m_dir / "prog/system.cfg", static_cast<stdfs::perms>(0644));
        }
        {
            qs::App app;
            SysConfig().WriteString("Menu", "m");
            OptionConfig().WriteString("loaddata.password", "scrambled");
        }
        EXPECT_EQ(stdfs::status(m_dir / "prog/option.cfg").permissions() & stdfs::perms::all,
                  static_cast<stdfs::perms>(0600))
            << existed;
        EXPECT_EQ(stdfs::status(m_dir / "prog/system.cfg").permissions() & stdfs::perms::all,
                  static_cast<stdfs::perms>(0644))
            << existed;
    }
}

TEST_F(SysConfigTest, PathsExpandTheDesktopAndTheProgramFolder)
{
    m_dir.WriteFile("prog/system.cfg",
                    "AuditFileDir=%DESKTOP%\\audit\r\nTaskdir=tasks\\2024\r\nHelpFile=..\\help\\q.chm\r\n"
                    "DataPackageDir=/srv/packages/\r\n");
    qs::App app;
    // %DESKTOP% becomes HOME/Desktop, backslashes become slashes, relative paths resolve against
    // the program folder, and .. steps out of it. An absolute path is unchanged. A missing key
    // takes the default, resolved the same way, so an empty default gives the program folder
    // itself.
    EXPECT_EQ(ReadSysConfigPath("AuditFileDir", ""), m_dir.Str() + "home/Desktop/audit");
    EXPECT_EQ(ReadSysConfigPath("Taskdir", ""), Prog() + "tasks/2024");
    EXPECT_EQ(ReadSysConfigPath("HelpFile", ""), m_dir.Str() + "help/q.chm");
    EXPECT_EQ(ReadSysConfigPath("DataPackageDir", ""), "/srv/packages/");
    EXPECT_EQ(ReadSysConfigPath("UpsendDir", ""), Prog());
    EXPECT_EQ(ReadSysConfigPath("UpsendDir", "up"), Prog() + "up");
}

TEST_F(SysConfigTest, FailedWriteIsReported)
{
    qs::App app;
    qs::test::ScriptedUi& ui = qs::test::InstallScriptedUi();
    SysConfig().WriteString("Menu", "Other");
    OptionConfig().WriteString("dispatch.dir", "x");
    // Removing the folder makes both saves fail.
    stdfs::remove_all(m_dir / "prog");  // the program folder went away
    try {
        SaveConfigFiles();
        FAIL() << "no exception";
    } catch (const qs::Exception& e) {
        // Both files are named: the failure of the first does not stop the second.
        EXPECT_NE(e.Message().find("system.cfg"), std::string::npos);
        EXPECT_NE(e.Message().find("option.cfg"), std::string::npos);
    }
    // When TConfigFiles is removed the failed save is reported once through the UI, with the
    // message starting with the save-failure text.
    app.Remove<TConfigFiles>();  // the end of the program: shown to the user, not raised
    ASSERT_EQ(ui.Messages().size(), 1u);
    EXPECT_EQ(ui.Messages()[0].rfind("配置文件保存失败：", 0), 0u);
}

TEST_F(SysConfigTest, SavedFilesAreNotWrittenAgainAtTheEndUnlessChanged)
{
    qs::App app;
    SysConfig().WriteString("Menu", "A");
    // A successful SaveConfigFiles clears the pending change.
    SaveConfigFiles();
    EXPECT_EQ(ReadFileBytes(m_dir / "prog/system.cfg"), "Menu=A");
    m_dir.WriteFile("prog/system.cfg", "edited=meanwhile");
    app.Remove<TConfigFiles>();
    // The App's end does not overwrite the file edited in between.
    EXPECT_EQ(ReadFileBytes(m_dir / "prog/system.cfg"), "edited=meanwhile");
}

TEST_F(SysConfigTest, CanInputHzhFromConfigIni)
{
    struct Case {
        const char* file;  // nullptr: no "config.ini"
        bool expected;
    } cases[] = {
        {nullptr, true},
        {"[custom]\r\ncanInputHZH=true\r\n", true},
        {"[CUSTOM]\r\ncaninputhzh = true \r\n", true},  // a profile file: names in any case, values trimmed
        {"[custom]\r\ncanInputHZH=false\r\n", false},
        {"[custom]\r\ncanInputHZH=1\r\n", false},  // only "true" allows
        {"[other]\r\ncanInputHZH=false\r\n", true},
    };
    // Removing config.ini first gives each case a clean start. No file allows input, and the
    // section and key match in any case with the value trimmed. Only the word true allows, and the
    // key outside the custom section is ignored.
    for (const Case& c : cases) {
        stdfs::remove(m_dir / "prog/config.ini");
        if (c.file) m_dir.WriteFile("prog/config.ini", c.file);
        EXPECT_EQ(CanInputHzh(), c.expected) << (c.file ? c.file : "(none)");
    }
}

}  // namespace
