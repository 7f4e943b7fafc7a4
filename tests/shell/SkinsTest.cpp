/*
 * Tests how the skin's style sheet is found. skinConfig.cfg in the program folder names the
 * current and default skin, the skins folder, the sheet's file name, and optionally a file that
 * maps names to folders. LoadSkinStyleSheet returns the sheet's text. An empty result means the
 * built-in look, and any missing piece gives that result. The fixture writes the configuration as
 * GBK and creates each skin as skins/<folder>/skin.qss.
 */
#include "shell/Skins.h"

#include "platform/encoding/Gbk.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace qs::shell {
namespace {

class SkinFiles : public ::testing::Test {
protected:
    // The files are GBK text, as the installations write them.
    void Config(const std::string& text) const { dir.WriteFile("skinConfig.cfg", enc::Utf8ToGbk(text)); }
    void Skin(const std::string& folder, const std::string& sheet) const
    {
        std::filesystem::create_directories(dir.Str() + "skins/" + folder);
        dir.WriteFile("skins/" + folder + "/skin.qss", sheet);
    }
    test::TempDir dir;
};

TEST_F(SkinFiles, WithoutAConfigurationTheBuiltInLookStays)
{
    Skin("Blue", "QWidget { color: blue; }");
    EXPECT_EQ(LoadSkinStyleSheet(dir.Str()), "");
    // The skins path starts with a backslash and is resolved against the program folder. Without a
    // name file, the skin name is used as its folder.
    Config("skin.current.name=Blue\r\nskin.path=\\skins\r\nskin.inifile=skin.qss\r\n");
    EXPECT_EQ(LoadSkinStyleSheet(dir.Str()), "QWidget { color: blue; }");  // found by its folder name
}

TEST_F(SkinFiles, TheNameFileMapsSkinsToFolders)
{
    Skin("b01", "QWidget { color: blue; }");
    Skin("Green", "QWidget { color: green; }");
    // A line with an empty name maps nothing, so SkinFile("") still gives an empty path.
    dir.WriteFile("names.cfg", enc::Utf8ToGbk("蓝色=b01\r\n=ignored\r\n"));
    Config(
        "skin.current.name=\r\nskin.default.name=蓝色\r\nskin.path=skins\r\nskin.inifile=skin.qss\r\n"
        "skin.fileconfig=\\names.cfg\r\n");
    const TSkinConfig config(dir.Str());
    EXPECT_EQ(config.SkinName(), "蓝色");  // the default when no current name is set
    EXPECT_EQ(config.SkinFile("蓝色"), dir.Str() + "skins/b01/skin.qss");
    // Once a name file is given, only the names it lists resolve, even though a Green folder
    // exists on disk.
    EXPECT_EQ(config.SkinFile("Green"), "");  // the name file lists only b01
    EXPECT_EQ(config.SkinFile(""), "");
    EXPECT_EQ(LoadSkinStyleSheet(dir.Str()), "QWidget { color: blue; }");
}

TEST_F(SkinFiles, MissingPiecesLeaveTheBuiltInLook)
{
    Skin("Blue", "QWidget { color: blue; }");
    const std::string cases[] = {
        "skin.current.name=Red\r\nskin.path=skins\r\nskin.inifile=skin.qss\r\n",   // no such skin
        "skin.current.name=Blue\r\nskin.path=skins\r\nskin.inifile=none.qss\r\n",  // no such file
        "skin.current.name=Blue\r\nskin.inifile=skin.qss\r\n",                     // no skin folder
        "",
    };
    for (const std::string& text : cases) {
        Config(text);
        EXPECT_EQ(LoadSkinStyleSheet(dir.Str()), "") << text;
    }
}

TEST(SkinNames, ResolvedAgainstTheProgramFolder)
{
    // A leading backslash and inner backslashes become separators under the program folder, which
    // gains a "/" when it lacks one. A drive path and an absolute path stay as given.
    EXPECT_EQ(ResolveSkinName("\\skins", "/opt/q/"), "/opt/q/skins");
    EXPECT_EQ(ResolveSkinName("skins\\blue", "/opt/q"), "/opt/q/skins/blue");
    EXPECT_EQ(ResolveSkinName("D:\\skins", "/opt/q/"), "D:\\skins");  // a drive path is used unchanged
    EXPECT_EQ(ResolveSkinName("/srv/skins", "/opt/q/"), "/srv/skins");
}

}  // namespace
}  // namespace qs::shell
