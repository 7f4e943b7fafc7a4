/*
 * Tests the login and user management of a protected task. CheckLogin accepts the administrator
 * stored in the task or a user from the TaskUser.dbf table, and TTaskUserTable reads and edits
 * that table. The check functions return the refusal text the dialogs show, or an empty string
 * when the entry is accepted. The fixture sets the administrator and the login requirement on the
 * task and creates the table with two users before each test. TLoginLog keeps its own table of
 * logins.
 */
#include "shell/TaskUsers.h"

#include "lib/BlockCipher.h"
#include "platform/base/App.h"
#include "platform/base/Error.h"
#include "platform/xbase/Engine.h"
#include "platform/xbase/Table.h"
#include "share/api/storage/DbfAccess.h"
#include "share/api/storage/Tdm.h"
#include "share/api/task/RegisterInfo.h"
#include "share/api/task/Task.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

namespace qs::shell {
namespace {

// A protected task in a temporary folder: the administrator "Admin" with the password "Secret9", and a
// user table holding Wang (clerk) and Li (read-only user).
class TaskUsers : public ::testing::Test {
protected:
    TaskUsers()
    {
        // The user table sits beside TASK.PRJ, so the task's file name decides where CheckLogin
        // finds it.
        task.FileName = dir.Str() + "TASK.PRJ";
        task.ApplyOptions();
        task.SetAdminUserId("Admin");
        task.SetAdminPassword("Secret9");
        task.SetLoginRequired(true);
        TTaskUserTable users(engine);
        // The second argument is true only here, where the table does not exist yet; later opens
        // pass false.
        users.Open(UserFile(), true);
        users.Append({"Wang", "王工", kRoleClerk, "pw1"});
        users.Append({"li", "李四", kRoleReadOnly, "Pw2"});
    }
    std::string UserFile() const { return dir.Str() + "TaskUser.dbf"; }
    App app;
    test::TempDir dir;
    xbase::Engine& engine = api::dm().CBEngine1();
    api::TTask task;

    bool Login(const std::string& id, const std::string& password, api::TLoginUserInfo* out = nullptr)
    {
        // The name starts empty and the role starts at 9, so a passing login visibly fills both
        // in.
        api::TLoginUserInfo info{id, "", 9, password};
        const bool ok = CheckLogin(task, info);
        if (out) *out = info;
        return ok;
    }
};

TEST_F(TaskUsers, LoginsByAdministratorAndTableUsers)
{
    struct Case {
        const char* id;
        const char* password;
        bool valid;
        const char* name;
        int role;
    };
    const Case cases[] = {
        {"Admin", "Secret9", true, "Admin", kRoleAdmin},
        {"ADMIN", "Secret9", true, "Admin", kRoleAdmin},  // the id in any case
        {"admin", "secret9", false, "", 0},               // the password exactly
        {"wang", "pw1", true, "王工", kRoleClerk},        // stored in lower case
        {"WANG", "pw1", true, "王工", kRoleClerk},
        {"Wang", "PW1", false, "", 0},
        {"li", "Pw2", true, "李四", kRoleReadOnly},
        {"zhao", "pw1", false, "", 0},
        {"", "", false, "", 0},
    };
    // Ids compare without regard to case for the administrator and for table users, while
    // passwords must match exactly.
    for (const Case& c : cases) {
        api::TLoginUserInfo info;
        EXPECT_EQ(Login(c.id, c.password, &info), c.valid) << c.id << "/" << c.password;
        if (!c.valid) continue;
        EXPECT_EQ(info.UserName, c.name);
        EXPECT_EQ(info.Role, c.role);
    }
}

TEST_F(TaskUsers, AUserTableIsNeededForAnyoneButTheAdministrator)
{
    // Removes the table together with its .cdx index.
    std::filesystem::remove(UserFile());
    std::filesystem::remove(dir.Str() + "TaskUser.cdx");
    EXPECT_FALSE(Login("wang", "pw1"));
    // The administrator is stored in the task itself, so it still logs in.
    EXPECT_TRUE(Login("admin", "Secret9"));
}

TEST_F(TaskUsers, ARoleChangedByHandFailsTheLoginButReadsLeniently)
{
    {
        auto table = xbase::Table::Open(engine, UserFile());
        ASSERT_EQ(table->Top(), xbase::code::kSuccess);  // Wang, the first record
        // Only the ROLE column changes. The role digit kept in front of the password still says
        // clerk, so the record no longer agrees with itself.
        api::DbfSetInteger(*table, "ROLE", kRoleAdmin);
        ASSERT_EQ(table->Flush(), xbase::code::kSuccess);
        table->Close();
    }
    EXPECT_FALSE(Login("wang", "pw1"));

    TTaskUserTable users(engine);
    users.Open(UserFile(), false);
    ASSERT_TRUE(users.SeekUser("wang"));
    api::TLoginUserInfo info;
    // Strict reading throws on the mismatch, while lenient reading takes the role from the
    // password field.
    EXPECT_THROW(users.ReadUserRecord(true, info), Exception);
    users.ReadUserRecord(false, info);
    EXPECT_EQ(info.Role, kRoleClerk);  // the digit in front of the password
    EXPECT_EQ(info.Password, "pw1");
    // The administrator mends it: writing the record again makes the login work.
    info.Role = kRoleClerk;
    // Modify rewrites the record from info, which makes the two role copies agree again.
    users.Modify(info);
    EXPECT_TRUE(Login("wang", "pw1"));
}

TEST_F(TaskUsers, UserDialogChecksInTheirOrder)
{
    TTaskUserTable users(engine);
    users.Open(UserFile(), false);
    ASSERT_TRUE(users.SeekUser("li"));
    // The record number is kept so that each case can confirm CheckUserEntry leaves the table
    // where it was.
    const std::int64_t liRecord = users.RecNo();
    struct Case {
        api::TLoginUserInfo entry;
        bool isNew;
        const char* current;
        const char* message;
    };
    // The checks run in this order: empty id, reserved administrator id, empty name, id taken by
    // another user without regard to case, empty password, then a password over 14 characters.
    // When editing, current names the user's own id, which does not count as taken.
    const Case cases[] = {
        {{"", "", 1, ""}, true, "", "用户Id不能为空！"},
        {{"Admin", "x", 1, "p"}, true, "", "此用户名系统保留！"},
        {{"admin", "", 1, ""}, true, "", "用户名称不能为空！"},  // reserved is an exact compare
        {{"WANG", "x", 1, "p"}, true, "", "此用户名已被占用！"},
        {{"wang", "x", 1, "p"}, false, "li", "此用户名已被占用！"},
        {{"LI", "x", 1, "p"}, false, "li", ""},  // the user's own id
        {{"zhao", "", 1, "p"}, true, "", "用户名称不能为空！"},
        {{"zhao", "赵", 1, ""}, true, "", "密码不能为空！"},
        {{"zhao", "赵", 1, "abcdefghij12345"}, true, "", "密码不能超过14个字符！"},
        {{"zhao", "赵", 1, "abcdefghij1234"}, true, "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CheckUserEntry(task, users, c.entry, c.isNew, c.current), c.message) << c.entry.UserId;
        EXPECT_EQ(users.RecNo(), liRecord) << "the check leaves the table on its record";
    }
}

TEST_F(TaskUsers, LongestPasswordStillLogsIn)
{
    {
        TTaskUserTable users(engine);
        users.Open(UserFile(), false);
        users.Append({"Zhao", "赵", kRoleClerk, "abcdefghij1234"});
    }
    // Fourteen characters, the most the entry check allows, still pass through storage and login.
    EXPECT_TRUE(Login("zhao", "abcdefghij1234"));
}

TEST_F(TaskUsers, PasswordChanges)
{
    // The old password is checked like a login first; after that, the two new entries must match.
    EXPECT_EQ(CheckPasswordChange(task, "wang", "bad", "n1", "n1"), "用户名或密码不正确！");
    EXPECT_EQ(CheckPasswordChange(task, "wang", "pw1", "n1", "n2"), "两次输入的密码不一致！");
    ASSERT_EQ(CheckPasswordChange(task, "WANG", "pw1", "n1", "n1"), "");
    // For a table user the record is rewritten with the new password and the same role.
    ApplyPasswordChange(task, "WANG", "n1");
    EXPECT_FALSE(Login("wang", "pw1"));
    api::TLoginUserInfo info;
    ASSERT_TRUE(Login("wang", "n1", &info));
    EXPECT_EQ(info.Role, kRoleClerk);  // the role is kept

    task.Modified = false;
    // For the administrator id, in any case, the new password goes into the task, which is then
    // marked modified.
    ApplyPasswordChange(task, "admin", "New1");
    EXPECT_TRUE(task.Modified);
    EXPECT_TRUE(Login("Admin", "New1"));
    EXPECT_FALSE(Login("Admin", "Secret9"));
}

TEST_F(TaskUsers, DeletingAUserEndsHisLogins)
{
    TTaskUserTable users(engine);
    users.Open(UserFile(), false);
    ASSERT_TRUE(users.SeekUser("Wang"));
    // Deletes the record that the seek made current.
    users.DeleteCurrent();
    EXPECT_FALSE(Login("wang", "pw1"));
    std::vector<std::string> ids;
    for (const TUserRow& row : users.Rows()) ids.push_back(row.UserId + "|" + row.Password);
    // Rows hides any non-blank password behind ten asterisks, whatever its length.
    EXPECT_EQ(ids, std::vector<std::string>{"li|**********"});
}

TEST(TaskUserTexts, RolesPasswordColumnAndKeys)
{
    EXPECT_EQ(RoleText(0), "任务管理员");
    EXPECT_EQ(RoleText(1), "录入员");
    EXPECT_EQ(RoleText(2), "只读用户");
    EXPECT_EQ(RoleText(3), "");
    // A password of only spaces counts as empty and shows nothing.
    EXPECT_EQ(PasswordColumnText("   "), "");
    EXPECT_EQ(PasswordColumnText("AB12"), "**********");
    // Password keys are ASCII letters, digits and backspace. Spaces, punctuation, other scripts
    // and Enter are refused.
    for (char32_t c : {U'0', U'9', U'a', U'z', U'A', U'Z', U'\b'}) EXPECT_TRUE(IsPasswordKey(c));
    for (char32_t c : {U' ', U'.', U'-', U'_', U'中', U'\r'}) EXPECT_FALSE(IsPasswordKey(c));
    // The name is checked before the two passwords are compared.
    EXPECT_EQ(CheckAdminEntry("", "a", "a"), "用户名称不能为空！");
    EXPECT_EQ(CheckAdminEntry("root", "a", "b"), "两次输入的密码不一致！");
    EXPECT_EQ(CheckAdminEntry("root", "a", "a"), "");
}

TEST(LoginLog, AppendsShowsAndClears)
{
    App app;
    test::TempDir dir;
    xbase::Engine& engine = api::dm().CBEngine1();
    const std::string file = dir.Str() + "LoginLog.dbf";
    TLoginLog log(engine);
    log.Open(file);  // created on first use
    EXPECT_TRUE(log.Rows().empty());
    log.Clear();  // nothing to clear
    log.Append({0, "wang", "王工", "a-computer-name", "2026-12-14 08:00:00", "2026-12-14 09:00:00"});
    log.Append({0, "li", "李四", "pc", "2026-12-14 07:00:00", "2026-12-14 07:30:00"});
    log.Append({0, "zhao", "赵", "pc", "2026-12-14 08:00:00", "2026-12-14 10:00:00"});  // same second

    // Rows lists logins by login time with one row per second, so zhao, sharing wang's time, is
    // left out. Machine names come back cut to ten characters.
    std::vector<std::string> inTagOrder;
    for (const TLoginLogRow& row : log.Rows()) inTagOrder.push_back(row.UserId + "@" + row.MachineName);
    EXPECT_EQ(inTagOrder, (std::vector<std::string>{"li@pc", "wang@a-computer"}));
    ASSERT_EQ(log.AllRows().size(), 3u);  // the second login of that second is stored

    // Delete takes a record number from Rows and reports whether it removed the record.
    EXPECT_TRUE(log.Delete(log.Rows().front().RecNo));
    EXPECT_EQ(log.AllRows().size(), 2u);
    log.Clear();
    EXPECT_TRUE(log.AllRows().empty());
}

}  // namespace
}  // namespace qs::shell
