/*
 * Tests TRegisterInfo and TRpTaskRegInfo. These read and write a task's registration data and its
 * user information, in an ini form and a key=value form. TRegisterInfo loads the task ini and, if
 * the section is missing, makes a fresh identity and appends the section while keeping the other
 * text. Saving user information rewrites the known keys in place and keeps unknown lines. Each
 * round trip saves with one object and loads into another, showing which fields survive the file.
 */
#include "share/api/task/RegisterInfo.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using namespace qs::api;
using qs::test::ReadFileBytes;
using qs::test::TempDir;

// Checks only the length of 38, the opening brace and the closing brace. The characters between
// them are not checked.
bool IsGuidText(const std::string& s) { return s.size() == 38 && s.front() == '{' && s.back() == '}'; }

TEST(RegisterInfo, RegisterTypeTexts)
{
    // The text form is inverted: type 0 is written "9" and type 1 is written "0". Any text it does
    // not know reads as type 0.
    EXPECT_EQ(RegisterTypeToText(0), "9");
    EXPECT_EQ(RegisterTypeToText(1), "0");
    EXPECT_EQ(RegisterTypeFromText("9"), 0);
    EXPECT_EQ(RegisterTypeFromText("0"), 1);
    EXPECT_EQ(RegisterTypeFromText("x"), 0);
}

TEST(RegisterInfo, TaskIniWithoutTheSectionGetsOneOnFirstOpen)
{
    TempDir dir;
    // Another program's section and a comment must survive; 任务注册信息 is absent.
    auto ini = dir.WriteFile("task/task.ini", "; note\r\n[Other]\r\nx=1\r\n");
    TRegisterInfo info;
    info.LoadFromFiles(ini.string(), dir.Str() + "task/Userinfo.ini");
    // Three fresh GUIDs are made on the first open, and the identity GUID differs from the version
    // GUID.
    EXPECT_TRUE(IsGuidText(info.Guid));
    EXPECT_TRUE(IsGuidText(info.MajorVersion));
    EXPECT_TRUE(IsGuidText(info.MinorVersion));
    EXPECT_NE(info.Guid, info.MajorVersion);
    // The section is appended after a blank line with CRLF line ends. The earlier text is kept
    // byte for byte.
    EXPECT_EQ(ReadFileBytes(ini),
              "; note\r\n[Other]\r\nx=1\r\n\r\n"
              "[\xC8\xCE\xCE\xF1\xD7\xA2\xB2\xE1\xD0\xC5\xCF\xA2]\r\n"  // 任务注册信息 in GBK
              "Guid=" +
                  info.Guid + "\r\nMainVersion=" + info.MajorVersion + "\r\nSecondVersion=" + info.MinorVersion +
                  "\r\nCompatibleGuidList=\r\nRegisterType=0\r\nuserlist=\r\nIsInherited=0\r\n"
                  "PassWordNeeded=0\r\nAllowEmptyData=1\r\nBaseUserCondition=\r\n");
    // Opening again keeps the identity.
    TRegisterInfo again;
    // The second load finds the section now in the file, so no new GUIDs are made. An empty user
    // information path is accepted.
    again.LoadFromFiles(ini.string(), "");
    EXPECT_EQ(again.Guid, info.Guid);
    EXPECT_EQ(again.MinorVersion, info.MinorVersion);
}

TEST(RegisterInfo, IniRoundTrip)
{
    TempDir dir;
    std::string file = dir.Str() + "new/folder/task.ini";  // the folders are made
    TRegisterInfo info;
    info.Guid = "{G}";
    info.MajorVersion = "{M}";
    info.MinorVersion = "{S}";
    info.RegisterType = 1;
    info.UserList = {"PC-1", "PC-2"};
    info.CompatibleGuidList = {"{A}"};
    info.IsInherited = true;
    info.AllowEmptyData = false;
    info.PassWordNeeded = true;
    info.BaseUserCondition = {"[HY] = '01'", "compiled"};
    info.SaveToFile(file);

    TRegisterInfo back;
    back.PassWordNeeded = false;  // comes from the task option, never from the file
    back.LoadFromFile(file);
    EXPECT_EQ(back.Guid, "{G}");
    EXPECT_EQ(back.MajorVersion, "{M}");
    EXPECT_EQ(back.MinorVersion, "{S}");
    EXPECT_EQ(back.RegisterType, 1);
    EXPECT_EQ(back.UserList, (std::vector<std::string>{"PC-1", "PC-2"}));
    EXPECT_EQ(back.CompatibleGuidList, (std::vector<std::string>{"{A}"}));
    EXPECT_TRUE(back.IsInherited);
    EXPECT_FALSE(back.AllowEmptyData);
    EXPECT_FALSE(back.PassWordNeeded);
    EXPECT_EQ(back.BaseUserCondition.Zz, "[HY] = '01'");
    // Only the expression text Zz comes back from the ini. The compiled part Hz is not kept.
    EXPECT_EQ(back.BaseUserCondition.Hz, "");
}

TEST(RegisterInfo, IniValuesAreTrimmedAndFoundWhateverTheirCase)
{
    TempDir dir;
    auto file = dir.WriteFile("task.ini",
                              "[\xC8\xCE\xCE\xF1\xD7\xA2\xB2\xE1\xD0\xC5\xCF\xA2]\r\n"  // GBK
                              " guid =  {X} \r\nUSERLIST=\r\nPassWordNeeded=1\r\n");
    TRegisterInfo info;
    // A value left from before shows that an empty USERLIST clears the list rather than keeping
    // it.
    info.UserList = {"stale"};
    info.LoadFromFile(file.string());
    EXPECT_EQ(info.Guid, "{X}");
    EXPECT_TRUE(info.UserList.empty());
    // PassWordNeeded=1 in the file is ignored. AllowEmptyData is true when the file has no such
    // key.
    EXPECT_FALSE(info.PassWordNeeded);
    EXPECT_TRUE(info.AllowEmptyData);
}

TEST(RegisterInfo, UserInfoFileKeepsForeignLinesAndDropsEmptyValues)
{
    TempDir dir;
    auto file =
        dir.WriteFile("Userinfo.ini", "userid=old\r\nMine=kept\r\nsamebbh=true\r\nUserName=Old name\r\n");
    TRegisterInfo info;
    info.LoadUserInfo(file.string());
    EXPECT_EQ(info.UserId, "old");
    EXPECT_EQ(info.UserName, "Old name");
    EXPECT_EQ(info.UpId, "");
    info.UpId = "100";
    info.UserId = "101";
    info.UserName = "";
    // Known keys are rewritten in place with their standard spelling. Empty UserName is dropped,
    // the new UpId is appended, and the unknown "Mine" line stays where it was.
    info.SaveUserInfo(file.string());
    EXPECT_EQ(ReadFileBytes(file), "UserId=101\r\nMine=kept\r\nSameBBH=true\r\nUpId=100\r\n");
    // The key lookup ignores case. A value other than true, such as "kept", reads false even with
    // a default of true. A missing key or a missing file gives the default.
    EXPECT_TRUE(ReadBoolValue(file.string(), "SAMEBBH", false));
    EXPECT_FALSE(ReadBoolValue(file.string(), "Mine", true));
    EXPECT_TRUE(ReadBoolValue(file.string(), "Missing", true));
    EXPECT_TRUE(ReadBoolValue(dir.Str() + "none.ini", "SameBBH", true));

    TRegisterInfo untouched;
    untouched.UserId = "keep";
    // A missing user information file leaves the fields as they were.
    untouched.LoadUserInfo(dir.Str() + "none.ini");
    EXPECT_EQ(untouched.UserId, "keep");
}

TEST(RegisterInfo, WriteUserInfoFileMakesANewFile)
{
    TempDir dir;
    std::string file = dir.Str() + "Userinfo.ini";
    WriteUserInfoFile(file, "1", "2", false, "单位");
    // The four keys are written in a fixed order, and the flag is written as "false".
    EXPECT_EQ(ReadFileBytes(file), "UpId=1\r\nUserId=2\r\nUserName=\xB5\xA5\xCE\xBB\r\nSameBBH=false\r\n");
}

TEST(RegisterInfo, KeyValueForms)
{
    TempDir dir;
    std::string file = dir.Str() + "reg.txt";
    TRpTaskRegInfo info;
    info.Guid = "{G}";
    info.MajorVersion = "{M}";
    info.RegisterType = 1;
    info.RegUser = "me";
    info.PassWordNeeded = true;
    info.BaseUserCondition = {"a=b", "x y"};
    info.SaveToFile(file);
    // Keys are in lowerCamel case. Register type 1 is written "0", as in RegisterTypeToText, and
    // reads back as 1. The condition is written as one quoted value with doubled inner quotes, and
    // a space in the compiled part is written as an escape.
    EXPECT_EQ(ReadFileBytes(file),
              "guid={G}\r\nmajorVersion={M}\r\nminorVersion=\r\nregisterType=0\r\nregUser=me\r\n"
              "passWordNeeded=true\r\nBaseUserCondition=\"zzexp=\"\"a=b\"\"\r\nhzexp=x\\u20y\"");
    TRpTaskRegInfo back;
    back.LoadFromFile(file);
    EXPECT_EQ(back.Guid, "{G}");
    EXPECT_EQ(back.MinorVersion, "");
    EXPECT_EQ(back.RegisterType, 1);
    EXPECT_EQ(back.RegUser, "me");
    EXPECT_TRUE(back.PassWordNeeded);
    // Unlike the ini form, both parts of the condition survive this form.
    EXPECT_EQ(back.BaseUserCondition, info.BaseUserCondition);

    info.UpId = "u";
    info.UserName = "n";
    info.SaveUserInfo(dir.Str() + "user.txt");
    // Three keys are written in a fixed order, with no line end after the last one.
    EXPECT_EQ(ReadFileBytes(dir / "user.txt"), "upId=u\r\nuserId=\r\nuserName=n");
    TRpTaskRegInfo user;
    user.LoadUserInfo(dir.Str() + "user.txt");
    EXPECT_EQ(user.UpId, "u");
    EXPECT_EQ(user.UserName, "n");
}

}  // namespace
