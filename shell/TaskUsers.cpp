/*
 * Manages the task folder's user table and login log, both xbase tables reached through
 * TMainIndexTable. That class opens or creates a table with its MainIndex tag selected and keeps
 * it open until another file is asked for. TTaskUserTable seeks users by lower-cased, padded id,
 * and reads and writes records whose password is scrambled together with the role digit; each
 * change is posted at once. The credential functions check the task's own administrator first and
 * fall back to the user table. TLoginLog appends and lists sessions keyed on login time, and
 * failures surface as Exception with a database message.
 */
#include "shell/TaskUsers.h"

#include <algorithm>

#include "lib/BlockCipher.h"
#include "lib/DateUtils.h"
#include "lib/RtlText.h"
#include "platform/base/Error.h"
#include "platform/encoding/Gbk.h"
#include "platform/fs/Path.h"
#include "platform/xbase/Engine.h"
#include "platform/xbase/Index.h"
#include "platform/xbase/Table.h"
#include "share/api/Texts.h"
#include "share/api/storage/DbfAccess.h"
#include "share/api/storage/Tdm.h"
#include "share/api/task/RegisterInfo.h"
#include "share/api/task/Task.h"

namespace qs::shell {

namespace {

constexpr char kTamperedPassword[] = "你的密码或权限可能被非法修改,请向管理员请求修改你的密码！";
constexpr char kMainIndex[] = "MainIndex";
// Width of USERID; seek keys are padded to it so they match the stored field.
constexpr int kIdWidth = 20;

const std::vector<xbase::FieldInfo>& UserFields()
{
    // Column layout of the user table; PASS holds the hex text of the scrambled password.
    static const std::vector<xbase::FieldInfo> fields = {
        {"USERID", 'C', kIdWidth, 0, false},
        {"USERNAME", 'C', 20, 0, false},
        {"ROLE", 'I', 4, 0, false},
        {"PASS", 'C', 35, 0, false},
    };
    return fields;
}

const std::vector<xbase::FieldInfo>& LogFields()
{
    static const std::vector<xbase::FieldInfo> fields = {
        {"USERID", 'C', 20, 0, false}, {"USERNAME", 'C', 20, 0, false}, {"MName", 'C', 10, 0, false},
        {"InTime", 'C', 35, 0, false}, {"OutTime", 'C', 35, 0, false},
    };
    return fields;
}

// Opens path (creating it with fields and one "MainIndex" tag on key when missing) with "MainIndex"
// selected.
std::unique_ptr<xbase::Table> OpenOrCreate(xbase::Engine& engine, const std::string& file, bool create,
                                           const std::vector<xbase::FieldInfo>& fields, const char* key)
{
    const std::string path = fs::Resolve(file);
    if (!fs::FileExists(path)) {
        if (!create) throw Exception(api::texts::kCanNotOpenDatabase + file);
        try {
            // The MainIndex tag indexes key over records that are not marked deleted.
            xbase::Table::Create(engine, path, fields,
                                 {{kMainIndex, key, ".NOT. DELETED()", xbase::code::kUniqueContinue, false}})
                ->Close();
        } catch (const std::exception&) {
            // The engine's pending error code is taken before the failure is reported as
            // Exception.
            engine.TakeErrorCode();
            throw Exception(api::texts::kCreateFailed + file);
        }
    }
    std::unique_ptr<xbase::Table> table;
    try {
        table = api::OpenWithIndex(engine, path);
    } catch (const std::exception&) {
        engine.TakeErrorCode();
        throw Exception(api::texts::kCanNotOpenDatabase + file + api::texts::kFileMayBeInUse);
    }
    xbase::TableIndex* index = xbase::TableIndex::Of(*table);
    xbase::IndexTag* tag = index ? index->FindTag(kMainIndex) : nullptr;
    // A table without the MainIndex tag is refused, since every seek and ordered walk relies on
    // it.
    if (!tag) throw Exception(std::string(api::texts::kCanNotFindTag) + kMainIndex);
    index->Select(tag);
    return table;
}

void Post(xbase::Table& table)
{
    // Every change is flushed at once; a failed flush is reported with the table's path.
    if (table.Flush() != xbase::code::kSuccess)
        throw Exception(api::texts::kCanNotOpenDatabase + table.Path());
}

void CheckPosted(xbase::Table& table, int code)
{
    if (code != xbase::code::kSuccess) {
        table.GetEngine().TakeErrorCode();
        throw Exception(api::texts::kCanNotOpenDatabase + table.Path());
    }
}

std::string Lower(std::string_view id) { return enc::AsciiLower(id); }

}  // namespace

std::string RoleText(int role)
{
    switch (role) {
    case kRoleAdmin: return "任务管理员";
    case kRoleClerk: return "录入员";
    case kRoleReadOnly: return "只读用户";
    default: return {};
    }
}

std::string PasswordColumnText(std::string_view stored)
{
    // Any non-blank stored password shows as ten asterisks, whatever its length.
    return lib::Trim(stored).empty() ? std::string() : std::string("**********");
}

bool IsPasswordKey(char32_t c)
{
    // Only ASCII letters, digits and backspace pass while a password is typed.
    return (c >= U'0' && c <= U'9') || (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || c == U'\b';
}

std::string ScramblePassword(int role, std::string_view password)
{
    // The role's decimal digits go before the password and the whole is DES-encrypted to hex; for
    // example, role 1 with password abc encrypts "1abc".
    return lib::DesEncryptHex(std::to_string(role) + std::string(password));
}

// ---- tables of the task folder ----

TMainIndexTable::TMainIndexTable(xbase::Engine& engine, const char* name) : m_engine(engine), m_name(name) {}
TMainIndexTable::~TMainIndexTable() { Close(); }

void TMainIndexTable::OpenOn(const std::string& file, bool createIfMissing,
                             const std::vector<xbase::FieldInfo>& fields, const char* key)
{
    // Asking again for the open file, in any letter case, keeps the table and its position.
    if (m_table && enc::SameText(m_file, file)) return;
    Close();
    m_table = OpenOrCreate(m_engine, file, createIfMissing, fields, key);
    for (const xbase::FieldInfo& field : fields) {
        // Each expected field must exist; a table with another layout is closed and refused.
        if (!m_table->FieldByName(field.name)) {
            Close();
            throw Exception(api::texts::kCanNotFindField + field.name);
        }
    }
    // Set last, so a failed open leaves m_file empty and the next call tries again.
    m_file = file;
}

void TMainIndexTable::Close() noexcept
{
    // Cleared first, so a later OpenOn never matches a closed table.
    m_file.clear();
    if (!m_table) return;
    try {
        m_table->Close();
    } catch (...) {
        // Every change was posted when it was made; nothing is pending at a close.
    }
    m_table.reset();
}

xbase::Table& TMainIndexTable::Require() const
{
    // m_name only labels this error.
    if (!m_table) throw Exception(api::texts::kCanNotOpenDatabase + std::string(m_name));
    return *m_table;
}

// ---- the user table ----

TTaskUserTable::TTaskUserTable() : TTaskUserTable(api::dm().CBEngine1()) {}
TTaskUserTable::TTaskUserTable(xbase::Engine& engine) : TMainIndexTable(engine, "TaskUser.dbf") {}

void TTaskUserTable::CreateUserTable(xbase::Engine& engine, const std::string& file)
{
    OpenOrCreate(engine, file, true, UserFields(), "USERID")->Close();
}

void TTaskUserTable::Open(const std::string& file, bool createIfMissing)
{
    OpenOn(file, createIfMissing, UserFields(), "USERID");
}

bool TTaskUserTable::Empty()
{
    xbase::Table& table = Require();
    // Empty when Top fails or the table is at Eof right away.
    return table.Top() != xbase::code::kSuccess || table.Eof();
}

bool TTaskUserTable::SeekUser(std::string_view userId)
{
    xbase::Table& table = Require();
    xbase::TableIndex* index = xbase::TableIndex::Of(table);
    // Ids are stored lower-cased and padded to 20, so the key is built the same way and the lookup
    // ignores the case of userId.
    return index && index->Seek(enc::GbkPadRight(Lower(userId), kIdWidth)) == xbase::code::kSuccess;
}

bool TTaskUserTable::GoRecord(std::int64_t recNo)
{
    xbase::Table& table = Require();
    // Success also needs a position before Eof, so a record number past the end gives false.
    return table.Go(recNo) == xbase::code::kSuccess && !table.Eof();
}

std::int64_t TTaskUserTable::RecNo() const { return Require().RecNo(); }

std::vector<TUserRow> TTaskUserTable::Rows()
{
    xbase::Table& table = Require();
    std::vector<TUserRow> rows;
    // With MainIndex selected, the walk follows user id order over the tag's records.
    for (int rc = table.Top(); rc == xbase::code::kSuccess && !table.Eof(); rc = table.Skip(1)) {
        TUserRow row;
        row.RecNo = table.RecNo();
        row.UserId = api::DbfGetFieldText(table, "USERID");
        row.UserName = api::DbfGetFieldText(table, "USERNAME");
        row.Role = static_cast<int>(api::DbfGetInteger(table, "ROLE"));
        // Only the masked text goes into the rows; the stored password does not.
        row.Password = PasswordColumnText(api::DbfGetFieldText(table, "PASS"));
        rows.push_back(std::move(row));
    }
    return rows;
}

void TTaskUserTable::ReadUserRecord(bool strict, api::TLoginUserInfo& info) const
{
    const xbase::Table& table = Require();
    info.UserId = api::DbfGetFieldText(table, "USERID");
    info.UserName = api::DbfGetFieldText(table, "USERNAME");
    const std::int64_t role = api::DbfGetInteger(table, "ROLE");
    info.Role = static_cast<std::uint8_t>(role);
    const std::string stored = api::DbfGetFieldText(table, "PASS");
    std::string password;
    try {
        // An empty PASS gives an empty password, which fails the role check below.
        password = stored.empty() ? std::string() : lib::DesDecryptHex(stored);
    } catch (const std::exception&) {
        if (strict) throw Exception(kTamperedPassword);
    }
    // The decrypted text must begin with the role's digit; for example, ROLE 2 and decrypted
    // "2abc" give password "abc".
    if (!password.empty() && role >= 0 && role <= 9 && password.front() == static_cast<char>('0' + role)) {
        info.Password = password.substr(1);
        return;
    }
    // In lenient mode a mismatch is tolerated: the role comes from the decrypted first digit (0
    // when there is none) and the rest is the password. For example, ROLE 2 with decrypted "1xyz"
    // gives role 1 and "xyz".
    if (strict) throw Exception(kTamperedPassword);
    const char first = password.empty() ? 'x' : password.front();
    info.Role = static_cast<std::uint8_t>(first >= '0' && first <= '9' ? first - '0' : 0);
    info.Password = password.empty() ? password : password.substr(1);
}

void TTaskUserTable::Write(const api::TLoginUserInfo& info)
{
    xbase::Table& table = Require();
    // Ids are stored lower-cased so SeekUser finds them.
    api::DbfSetCharText(table, "USERID", Lower(info.UserId));
    api::DbfSetCharText(table, "USERNAME", info.UserName);
    api::DbfSetInteger(table, "ROLE", info.Role);
    // ROLE and the digit inside PASS come from the same value, which ReadUserRecord checks.
    api::DbfSetCharText(table, "PASS", ScramblePassword(info.Role, info.Password));
}

void TTaskUserTable::Append(const api::TLoginUserInfo& info)
{
    xbase::Table& table = Require();
    // AppendStart opens a new record and Blank clears its fields; any failure while writing
    // cancels the append so no half record stays.
    CheckPosted(table, table.AppendStart());
    table.Blank();
    try {
        Write(info);
        CheckPosted(table, table.Append());
    } catch (...) {
        if (table.Appending()) table.AppendCancel();
        throw;
    }
    // Flushed only once the record is appended.
    Post(table);
}

void TTaskUserTable::Modify(const api::TLoginUserInfo& info)
{
    xbase::Table& table = Require();
    try {
        Write(info);
        Post(table);
    } catch (...) {
        // The record is reloaded from the table so unposted field changes are dropped before
        // rethrowing.
        table.RefreshRecord();
        throw;
    }
}

void TTaskUserTable::SetPassword(std::string_view password)
{
    xbase::Table& table = Require();
    // The stored role is reused so the new scramble still begins with its digit.
    const std::int64_t role = api::DbfGetInteger(table, "ROLE");
    try {
        api::DbfSetCharText(table, "PASS", ScramblePassword(static_cast<int>(role), password));
        Post(table);
    } catch (...) {
        table.RefreshRecord();
        throw;
    }
}

void TTaskUserTable::DeleteCurrent()
{
    xbase::Table& table = Require();
    CheckPosted(table, table.Delete());
    Post(table);
}

// ---- credentials ----

bool CheckLogin(const api::TTask& task, api::TLoginUserInfo& info)
{
    const std::string admin = task.GetAdminUserId();
    // The task's administrator is matched by id in any case and checked against the task's own
    // password, not the table; an empty admin id skips this.
    if (!admin.empty() && enc::SameText(info.UserId, admin)) {
        if (info.Password != task.GetAdminPassword()) return false;
        info.UserName = admin;
        info.Role = kRoleAdmin;
        return true;
    }
    const std::string file = task.GetTaskUserFile();
    // Without a user file only the administrator can log in.
    if (!fs::FileExists(fs::Resolve(file))) return false;
    try {
        TTaskUserTable users;
        users.Open(file, false);
        if (!users.SeekUser(info.UserId)) return false;
        api::TLoginUserInfo stored;
        // Strict reading: a role-digit mismatch throws, and the catch turns it into a refused
        // login.
        users.ReadUserRecord(true, stored);
        if (stored.Password != info.Password) return false;
        info.UserName = stored.UserName;
        info.Role = stored.Role;
        return true;
    } catch (const std::exception&) {
        // Any table error counts as a failed login.
        return false;
    }
}

std::string CheckUserEntry(const api::TTask& task, TTaskUserTable& table, const api::TLoginUserInfo& entry,
                           bool isNew, std::string_view currentId)
{
    if (entry.UserId.empty()) return "用户Id不能为空！";
    // The administrator id is refused here only when it matches exactly.
    if (entry.UserId == task.GetAdminUserId()) return "此用户名系统保留！";
    const std::string id = Lower(entry.UserId);
    // Uniqueness is checked for new users and for edits that change the id; an edit that changes
    // only letter case counts as unchanged.
    if (isNew || id != Lower(lib::Trim(currentId))) {
        // The current record is remembered and restored after the seek so the caller keeps its
        // position; 0 means there is none to restore.
        const std::int64_t at = table.IsOpen() ? table.RecNo() : 0;
        const bool taken = table.SeekUser(id);
        if (at > 0) table.GoRecord(at);
        if (taken) return "此用户名已被占用！";
    }
    if (entry.UserName.empty()) return "用户名称不能为空！";
    if (entry.Password.empty()) return "密码不能为空！";
    // The length counts the bytes of the string.
    if (entry.Password.size() > kMaxPasswordLength)
        return "密码不能超过" + std::to_string(kMaxPasswordLength) + "个字符！";
    return {};
}

std::string CheckPasswordChange(const api::TTask& task, std::string_view userId, std::string_view oldPassword,
                                std::string_view newPassword, std::string_view confirm)
{
    api::TLoginUserInfo info;
    info.UserId = std::string(userId);
    info.Password = std::string(oldPassword);
    if (!CheckLogin(task, info)) return "用户名或密码不正确！";
    if (newPassword != confirm) return "两次输入的密码不一致！";
    // The length limit applies only to table users, not to the administrator.
    if (!enc::SameText(userId, task.GetAdminUserId()) && newPassword.size() > kMaxPasswordLength)
        return "密码不能超过" + std::to_string(kMaxPasswordLength) + "个字符！";
    return {};
}

void ApplyPasswordChange(api::TTask& task, std::string_view userId, std::string_view newPassword)
{
    // The admin password lives in the task, so the task is marked changed; other users are updated
    // in the table and posted at once.
    if (!task.GetAdminUserId().empty() && enc::SameText(userId, task.GetAdminUserId())) {
        task.SetAdminPassword(std::string(newPassword));
        task.Modified = true;
        return;
    }
    TTaskUserTable users;
    users.Open(task.GetTaskUserFile(), false);
    // An unknown id changes nothing and reports nothing.
    if (users.SeekUser(userId)) users.SetPassword(newPassword);
}

std::string CheckAdminEntry(std::string_view userId, std::string_view password, std::string_view confirm)
{
    if (userId.empty()) return "用户名称不能为空！";
    // Only a non-empty name and a matching confirmation are checked.
    if (password != confirm) return "两次输入的密码不一致！";
    return {};
}

// ---- the login log ----

TLoginLog::TLoginLog() : TLoginLog(api::dm().CBEngine1()) {}
TLoginLog::TLoginLog(xbase::Engine& engine) : TMainIndexTable(engine, "LoginLog.dbf") {}

// The log is created when missing and keyed on InTime.
void TLoginLog::Open(const std::string& file) { OpenOn(file, true, LogFields(), "InTime"); }

TLoginLogRow TLoginLog::ReadRow() const
{
    const xbase::Table& table = Require();
    TLoginLogRow row;
    row.RecNo = table.RecNo();
    row.UserId = api::DbfGetFieldText(table, "USERID");
    row.UserName = api::DbfGetFieldText(table, "USERNAME");
    row.MachineName = api::DbfGetFieldText(table, "MName");
    row.InTime = api::DbfGetFieldText(table, "InTime");
    row.OutTime = api::DbfGetFieldText(table, "OutTime");
    return row;
}

void TLoginLog::Append(const TLoginLogRow& row)
{
    xbase::Table& table = Require();
    CheckPosted(table, table.AppendStart());
    table.Blank();
    try {
        api::DbfSetCharText(table, "USERID", row.UserId);
        api::DbfSetCharText(table, "USERNAME", row.UserName);
        // Longer computer names are cut to the field.
        api::DbfSetCharText(table, "MName", row.MachineName.substr(0, 10));
        api::DbfSetCharText(table, "InTime", row.InTime);
        api::DbfSetCharText(table, "OutTime", row.OutTime);
        CheckPosted(table, table.Append());
    } catch (...) {
        if (table.Appending()) table.AppendCancel();
        throw;
    }
    Post(table);
}

std::vector<TLoginLogRow> TLoginLog::Rows()
{
    xbase::Table& table = Require();
    std::vector<TLoginLogRow> rows;
    for (int rc = table.Top(); rc == xbase::code::kSuccess && !table.Eof(); rc = table.Skip(1))
        rows.push_back(ReadRow());
    return rows;
}

std::vector<TLoginLogRow> TLoginLog::AllRows()
{
    xbase::Table& table = Require();
    xbase::TableIndex* index = xbase::TableIndex::Of(table);
    xbase::IndexTag* tag = index ? index->Selected() : nullptr;
    // With no tag selected the walk runs in physical record order, so Deleted() filters removed
    // records; the old tag is selected again on both exits.
    if (index) index->Select(nullptr);
    std::vector<TLoginLogRow> rows;
    try {
        for (int rc = table.Top(); rc == xbase::code::kSuccess && !table.Eof(); rc = table.Skip(1))
            if (!table.Deleted()) rows.push_back(ReadRow());
    } catch (...) {
        if (index) index->Select(tag);
        throw;
    }
    if (index) index->Select(tag);
    return rows;
}

bool TLoginLog::Delete(std::int64_t recNo)
{
    xbase::Table& table = Require();
    if (table.Go(recNo) != xbase::code::kSuccess || table.Eof()) return false;
    CheckPosted(table, table.Delete());
    Post(table);
    return true;
}

void TLoginLog::Clear()
{
    xbase::Table& table = Require();
    // All record numbers are gathered first, then each is deleted; one flush at the end posts them
    // all.
    for (const TLoginLogRow& row : AllRows()) {
        // A record that cannot be reached is skipped.
        if (table.Go(row.RecNo) != xbase::code::kSuccess) continue;
        CheckPosted(table, table.Delete());
    }
    Post(table);
}

void AppendLoginLog(const api::TTask& task, const std::string& userId, const std::string& userName,
                    double closeTime, double openTime, const std::string& computerName)
{
    TLoginLog log;
    log.Open(task.GetLoginLogFile());
    TLoginLogRow row;
    row.UserId = userId;
    row.UserName = userName;
    row.MachineName = computerName;
    // Both times are stored as text: openTime goes to InTime and closeTime to OutTime.
    row.InTime = lib::DateTimeToText(openTime);
    row.OutTime = lib::DateTimeToText(closeTime);
    log.Append(row);
}

}  // namespace qs::shell
