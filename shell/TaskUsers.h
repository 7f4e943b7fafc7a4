// The users of a password-protected task ("TaskUser.dbf" in the task folder), the credentials check of
// the login, the password change, and the login log ("LoginLog.dbf").
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qs::xbase {
class Engine;
class Table;
struct FieldInfo;
}  // namespace qs::xbase

namespace qs::api {
class TTask;
struct TLoginUserInfo;
}  // namespace qs::api

namespace qs::shell {

inline constexpr int kRoleAdmin = 0;
inline constexpr int kRoleClerk = 1;
inline constexpr int kRoleReadOnly = 2;

// The scrambled role digit and password must fit the 35 characters of PASS: 32 hexadecimal digits hold
// 15 bytes, so a password has at most 14 characters (a longer one would be cut and never match again).
inline constexpr std::size_t kMaxPasswordLength = 14;

// "任务管理员", "录入员", "只读用户"; nothing for any other value.
std::string RoleText(int role);
// "**********" for a stored password that is not blank, nothing otherwise.
std::string PasswordColumnText(std::string_view stored);
// The characters a password box takes: digits, ASCII letters and backspace.
bool IsPasswordKey(char32_t c);
// The stored form of a password: the role digit and the password, scrambled.
std::string ScramblePassword(int role, std::string_view password);

// One row of the user table as the management window shows it.
struct TUserRow {
    std::int64_t RecNo = 0;
    std::string UserId;
    std::string UserName;
    int Role = 0;
    std::string Password;  // the column text ("**********" or nothing)
};

// A small table of the task folder reached through its one tag "MainIndex" (selected once open); every
// change is posted when it is made.
class TMainIndexTable {
public:
    ~TMainIndexTable();
    TMainIndexTable(const TMainIndexTable&) = delete;
    TMainIndexTable& operator=(const TMainIndexTable&) = delete;
    void Close() noexcept;
    bool IsOpen() const noexcept { return m_table != nullptr; }
    const std::string& FileName() const noexcept { return m_file; }

protected:
    TMainIndexTable(xbase::Engine& engine, const char* name);
    // Points the table at file (nothing when it is on it already) and opens it; a missing file is created
    // with the fields and the tag on key when asked, else refused with a clear error.
    void OpenOn(const std::string& file, bool createIfMissing, const std::vector<xbase::FieldInfo>& fields,
                const char* key);
    xbase::Table& Require() const;

    xbase::Engine& m_engine;
    std::unique_ptr<xbase::Table> m_table;

private:
    std::string m_file;
    const char* m_name;
};

// The user table of one task, on the data module's engine unless another is given.
class TTaskUserTable : public TMainIndexTable {
public:
    TTaskUserTable();
    explicit TTaskUserTable(xbase::Engine& engine);

    // Creates an empty "TaskUser.dbf" with its "MainIndex" tag (replacing no existing file).
    static void CreateUserTable(xbase::Engine& engine, const std::string& file);
    // Points the table at file (nothing when it is on it already) and opens it, creating a missing one
    // when asked; raises a clear error when it cannot be opened.
    void Open(const std::string& file, bool createIfMissing);

    bool Empty();
    // Seeks the lower-cased id on "MainIndex"; the table stands on the user when true.
    bool SeekUser(std::string_view userId);
    bool GoRecord(std::int64_t recNo);
    std::int64_t RecNo() const;
    std::vector<TUserRow> Rows();

    // The current record. The stored password starts with the role digit; when it does not, strict
    // reading raises "你的密码或权限可能被非法修改,请向管理员请求修改你的密码！", lenient reading takes
    // the role from the first character (0 when it is no digit) and drops that character.
    void ReadUserRecord(bool strict, api::TLoginUserInfo& info) const;
    void Append(const api::TLoginUserInfo& info);
    void Modify(const api::TLoginUserInfo& info);  // the current record
    void SetPassword(std::string_view password);   // the current record, its role kept
    void DeleteCurrent();

private:
    void Write(const api::TLoginUserInfo& info);
};

// Whether info's id and password are valid for the task; fills its name and role. The administrator's id
// is compared without regard to case, every password exactly; a user is found in the task's user table,
// and any error there makes the login invalid.
bool CheckLogin(const api::TTask& task, api::TLoginUserInfo& info);

// The checks of the user dialog in their order; empty when the entry may be stored. currentId is the
// record's id when modifying, empty for a new user.
std::string CheckUserEntry(const api::TTask& task, TTaskUserTable& table, const api::TLoginUserInfo& entry,
                           bool isNew, std::string_view currentId);
// The checks of the password dialog; empty when the change may go ahead.
std::string CheckPasswordChange(const api::TTask& task, std::string_view userId, std::string_view oldPassword,
                                std::string_view newPassword, std::string_view confirm);
// Stores the new password: the administrator's in the task (marked changed), a user's in the user table.
void ApplyPasswordChange(api::TTask& task, std::string_view userId, std::string_view newPassword);
// The checks of the administrator dialog; empty when it may close.
std::string CheckAdminEntry(std::string_view userId, std::string_view password, std::string_view confirm);

// ---- the login log ----

struct TLoginLogRow {
    std::int64_t RecNo = 0;
    std::string UserId;
    std::string UserName;
    std::string MachineName;
    std::string InTime;
    std::string OutTime;
};

class TLoginLog : public TMainIndexTable {
public:
    TLoginLog();
    explicit TLoginLog(xbase::Engine& engine);

    // Opens the log, creating a missing file with its layout and its "MainIndex" tag.
    void Open(const std::string& file);
    void Append(const TLoginLogRow& row);
    // In the tag's order (a second login with the same opening time is stored but not in the tag).
    std::vector<TLoginLogRow> Rows();
    // Every record, the ones outside the tag too, in record order.
    std::vector<TLoginLogRow> AllRows();
    bool Delete(std::int64_t recNo);
    void Clear();

private:
    TLoginLogRow ReadRow() const;
};

// Records a login when its task closes.
void AppendLoginLog(const api::TTask& task, const std::string& userId, const std::string& userName,
                    double closeTime, double openTime, const std::string& computerName);

}  // namespace qs::shell
