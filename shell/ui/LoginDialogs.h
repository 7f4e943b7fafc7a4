// The login of a protected task, the user management window, the password dialogs and the login-log
// window. The dialogs check on OK and stay open with the message when a check fails.
#pragma once

#include <QDialog>

#include <functional>
#include <memory>
#include <string>

class QLineEdit;
class QComboBox;
class QTableWidget;

namespace qs::api {
class TTask;
struct TLoginUserInfo;
}  // namespace qs::api

namespace qs::shell {

class TTaskUserTable;
class TLoginLog;

namespace ui {

// A line edit for passwords: hidden characters, only digits and ASCII letters, at most the length that
// can be stored.
QLineEdit* MakePasswordEdit(QWidget* parent);

// "登录".
class TLoginForm : public QDialog {
public:
    TLoginForm(api::TTask& task, QWidget* parent = nullptr);
    ~TLoginForm() override;
    QLineEdit* UserIdEdit() const { return m_id; }
    QLineEdit* PasswordEdit() const { return m_password; }
    // OK: accepted (and info filled) when the credentials are valid, else the message and the dialog stays.
    bool TryAccept();
    const api::TLoginUserInfo& User() const;

private:
    api::TTask& m_task;
    QLineEdit* m_id;
    QLineEdit* m_password;
    std::unique_ptr<api::TLoginUserInfo> m_user;
};

// "用户信息": a new user (empty, role "录入员") or the current record of the user table.
class TUserInfoForm : public QDialog {
public:
    TUserInfoForm(api::TTask& task, TTaskUserTable& users, bool isNew, QWidget* parent = nullptr);
    void SetUser(const api::TLoginUserInfo& info);
    api::TLoginUserInfo User() const;
    QLineEdit* UserIdEdit() const { return m_id; }
    QLineEdit* UserNameEdit() const { return m_name; }
    QComboBox* RoleBox() const { return m_role; }
    QLineEdit* PasswordEdit() const { return m_password; }
    bool TryAccept();

private:
    api::TTask& m_task;
    TTaskUserTable& m_users;
    bool m_isNew;
    std::string m_currentId;
    QLineEdit* m_id;
    QLineEdit* m_name;
    QComboBox* m_role;
    QLineEdit* m_password;
};

// "用户管理": the task's user table in a grid with its three buttons.
class TUserManageForm : public QDialog {
public:
    TUserManageForm(api::TTask& task, QWidget* parent = nullptr);
    ~TUserManageForm() override;
    QTableWidget* Grid() const { return m_grid; }
    void Reload();
    // The buttons; the user dialog is shown through exec unless a test gives its answer.
    void AddUser();
    void ModifyUser();
    void DeleteUser();
    // Tests: instead of exec, the user dialog is handed to this function, which fills and accepts it.
    std::function<bool(TUserInfoForm&)> RunUserDialog;

private:
    bool RunDialog(TUserInfoForm& dialog);
    bool GoCurrent();

    api::TTask& m_task;
    std::unique_ptr<TTaskUserTable> m_users;
    QTableWidget* m_grid;
};

// "修改密码".
class TChangePasswordForm : public QDialog {
public:
    TChangePasswordForm(api::TTask& task, QWidget* parent = nullptr);
    QLineEdit* UserIdEdit() const { return m_id; }
    QLineEdit* OldPasswordEdit() const { return m_old; }
    QLineEdit* NewPasswordEdit() const { return m_new; }
    QLineEdit* ConfirmEdit() const { return m_confirm; }
    bool TryAccept();

private:
    api::TTask& m_task;
    QLineEdit* m_id;
    QLineEdit* m_old;
    QLineEdit* m_new;
    QLineEdit* m_confirm;
};

// "任务管理员": the built-in administrator account, asked when protection is switched on.
class TTaskAdminForm : public QDialog {
public:
    explicit TTaskAdminForm(QWidget* parent = nullptr);
    QLineEdit* UserIdEdit() const { return m_id; }
    QLineEdit* PasswordEdit() const { return m_password; }
    QLineEdit* ConfirmEdit() const { return m_confirm; }
    bool TryAccept();

private:
    QLineEdit* m_id;
    QLineEdit* m_password;
    QLineEdit* m_confirm;
};

// "登录日志".
class TLoginLogForm : public QDialog {
public:
    TLoginLogForm(api::TTask& task, QWidget* parent = nullptr);
    ~TLoginLogForm() override;
    QTableWidget* Grid() const { return m_grid; }
    void Reload();
    void DeleteCurrent();
    void ClearAll();

private:
    std::unique_ptr<TLoginLog> m_log;
    QTableWidget* m_grid;
};

// Opening a task: when nobody is logged in and the task requires a login, the login dialog; Cancel ends
// the opening without a word (qs::Abort), OK stores the user in the task.
void LoginToTask(api::TTask& task);
// Tests: when set, the login dialog is handed to this function (which fills it and calls TryAccept)
// instead of being shown modally.
std::function<bool(TLoginForm&)>& LoginFormRunner();
bool ShowLoginDialog(api::TTask& task, api::TLoginUserInfo& info);
// Closing a task: the login is recorded in the task's login log.
void RecordLogin(const api::TTask& task);
// The actions "用户管理", "修改我的密码", "登录日志".
void ManageUsers(api::TTask& task);
void ChangePassword(api::TTask& task);
void ShowLoginLog(api::TTask& task);
// The administrator dialog; false on Cancel.
bool EditTaskAdmin(std::string& userId, std::string& password);

}  // namespace ui
}  // namespace qs::shell
