/*
 * Builds the task's account dialogs: login, the user list with its user details, password change,
 * task administrator entry and the login log. Each OK runs TryAccept, which passes trimmed field
 * texts to a check that returns a message. A non-empty message is shown as a warning and the
 * dialog stays open. Grid cells carry their record number, so a selected row maps back to its
 * record across reloads. Login and user details can be driven by test runners in place of exec,
 * and free functions open each dialog for the caller.
 */
#include "shell/ui/LoginDialogs.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTableWidget>
#include <QVBoxLayout>

#include "lib/DateUtils.h"
#include "lib/RtlText.h"
#include "lib/SysInfo.h"
#include "lib/ui/WindowHelpers.h"
#include "platform/base/Error.h"
#include "platform/ui/UserInteraction.h"
#include "platform/ui/qt/QtText.h"
#include "share/api/task/Task.h"
#include "shell/TaskUsers.h"

namespace qs::shell::ui {

namespace {

// Field text with surrounding spaces trimmed; every check and stored value uses this form.
std::string S(const QLineEdit* edit) { return lib::Trim(edit->text().toStdString()); }

void Tell(const std::string& text) { qs::ui::ShowMessage("提示", text, qs::ui::Icon::Warning); }

bool AskConfirm(const std::string& text)
{
    qs::ui::MessageBoxRequest request;
    request.caption = "确认";
    request.text = text;
    request.icon = qs::ui::Icon::Question;
    request.buttons = qs::ui::Buttons::YesNo;
    return qs::ui::Port().ShowMessage(request) == qs::ui::Answer::Yes;
}

QLineEdit* MakeIdEdit(QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    // User ids are capped at 20 characters.
    edit->setMaxLength(20);
    return edit;
}

QTableWidget* MakeGrid(QWidget* parent, const QStringList& labels)
{
    auto* grid = new QTableWidget(parent);
    grid->setColumnCount(static_cast<int>(labels.size()));
    grid->setHorizontalHeaderLabels(labels);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->verticalHeader()->hide();
    grid->horizontalHeader()->setStretchLastSection(true);
    return grid;
}

// Every cell holds the record number under UserRole, so any cell of a row leads to its record.
void SetRow(QTableWidget* grid, int row, std::int64_t recNo, const std::vector<std::string>& cells)
{
    for (int c = 0; c < static_cast<int>(cells.size()); ++c) {
        auto* item = new QTableWidgetItem(Q(cells[static_cast<std::size_t>(c)]));
        item->setData(Qt::UserRole, QVariant::fromValue<qlonglong>(recNo));
        grid->setItem(row, c, item);
    }
}

// 0 when no row is current or its first cell is missing; callers treat 0 or less as no selection.
std::int64_t CurrentRecNo(const QTableWidget* grid)
{
    const int row = grid->currentRow();
    if (row < 0 || !grid->item(row, 0)) return 0;
    return grid->item(row, 0)->data(Qt::UserRole).toLongLong();
}

}  // namespace

QLineEdit* MakePasswordEdit(QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setEchoMode(QLineEdit::Password);
    // Passwords are capped at kMaxPasswordLength characters, and only ASCII letters and digits are
    // allowed.
    edit->setMaxLength(static_cast<int>(kMaxPasswordLength));
    // Other keys are dropped as typed.
    edit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9A-Za-z]*")), edit));
    return edit;
}

// ---- login ----

TLoginForm::TLoginForm(api::TTask& task, QWidget* parent)
    : QDialog(parent), m_task(task), m_user(std::make_unique<api::TLoginUserInfo>())
{
    setWindowTitle(QStringLiteral("登录"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    m_id = MakeIdEdit(this);
    m_password = MakePasswordEdit(this);
    form->addRow(QStringLiteral("用户帐号："), m_id);
    form->addRow(QStringLiteral("密码："), m_password);
    layout->addLayout(form);
    lib::AddOkCancelRow(*this, *layout, [this] { TryAccept(); })->setDefault(true);
}

TLoginForm::~TLoginForm() = default;

bool TLoginForm::TryAccept()
{
    api::TLoginUserInfo info;
    info.UserId = S(m_id);
    info.Password = S(m_password);
    // m_user is written only after CheckLogin accepts, so failed tries never reach User().
    if (!CheckLogin(m_task, info)) {
        Tell("用户名或密码不正确！");
        return false;
    }
    *m_user = info;
    accept();
    return true;
}

const api::TLoginUserInfo& TLoginForm::User() const { return *m_user; }

std::function<bool(TLoginForm&)>& LoginFormRunner()
{
    static std::function<bool(TLoginForm&)> runner;
    return runner;
}

bool ShowLoginDialog(api::TTask& task, api::TLoginUserInfo& info)
{
    TLoginForm dialog(task);
    // With a runner, both its return value and the dialog's result must report acceptance.
    const bool accepted = LoginFormRunner() ? LoginFormRunner()(dialog) && dialog.result() == QDialog::Accepted
                                            : dialog.exec() == QDialog::Accepted;
    if (!accepted) return false;
    info = dialog.User();
    return true;
}

void LoginToTask(api::TTask& task)
{
    // Nothing happens when someone is already logged in or the task needs no login.
    if (!task.LoginUser.UserId.empty() || !task.IsLoginRequired()) return;
    api::TLoginUserInfo info;
    // A refused dialog leads to qs::Abort(); on success the login time is kept for RecordLogin.
    if (!ShowLoginDialog(task, info)) qs::Abort();
    task.LoginUser = info;
    task.LoginTime = lib::NowLocal();
}

void RecordLogin(const api::TTask& task)
{
    // Only a logged-in user is recorded, with the current time, the stored login time and this
    // computer's name.
    if (task.LoginUser.UserId.empty()) return;
    AppendLoginLog(task, task.LoginUser.UserId, task.LoginUser.UserName, lib::NowLocal(), task.LoginTime,
                   lib::GetComputerNameSimple());
}

// ---- users ----

TUserInfoForm::TUserInfoForm(api::TTask& task, TTaskUserTable& users, bool isNew, QWidget* parent)
    : QDialog(parent), m_task(task), m_users(users), m_isNew(isNew)
{
    setWindowTitle(QStringLiteral("用户信息"));
    auto* layout = new QVBoxLayout(this);
    auto* group = new QGroupBox(QStringLiteral("用户信息"), this);
    auto* form = new QFormLayout(group);
    m_id = MakeIdEdit(group);
    m_name = new QLineEdit(group);
    m_name->setMaxLength(20);
    m_role = new QComboBox(group);
    // Roles are added in this order so the combo index stands for the role value; clerk is
    // preselected.
    for (int role : {kRoleAdmin, kRoleClerk, kRoleReadOnly}) m_role->addItem(Q(RoleText(role)));
    m_role->setCurrentIndex(kRoleClerk);
    m_password = MakePasswordEdit(group);
    form->addRow(QStringLiteral("用户帐号："), m_id);
    form->addRow(QStringLiteral("用户名称："), m_name);
    form->addRow(QStringLiteral("权限："), m_role);
    form->addRow(QStringLiteral("密码："), m_password);
    layout->addWidget(group);
    lib::AddOkCancelRow(*this, *layout, [this] { TryAccept(); })->setDefault(true);
}

void TUserInfoForm::SetUser(const api::TLoginUserInfo& info)
{
    // The id as loaded, which TryAccept passes to CheckUserEntry along with m_isNew.
    m_currentId = info.UserId;
    m_id->setText(Q(info.UserId));
    m_name->setText(Q(info.UserName));
    // A role above kRoleReadOnly is shown as clerk.
    m_role->setCurrentIndex(info.Role <= kRoleReadOnly ? info.Role : kRoleClerk);
    m_password->setText(Q(info.Password));
}

api::TLoginUserInfo TUserInfoForm::User() const
{
    api::TLoginUserInfo info;
    info.UserId = S(m_id);
    info.UserName = S(m_name);
    // The role is the combo index, with no selection (-1) read as 0.
    info.Role = static_cast<std::uint8_t>(std::max(0, m_role->currentIndex()));
    info.Password = S(m_password);
    return info;
}

bool TUserInfoForm::TryAccept()
{
    const std::string message = CheckUserEntry(m_task, m_users, User(), m_isNew, m_currentId);
    if (!message.empty()) {
        Tell(message);
        return false;
    }
    accept();
    return true;
}

TUserManageForm::TUserManageForm(api::TTask& task, QWidget* parent)
    : QDialog(parent), m_task(task), m_users(std::make_unique<TTaskUserTable>())
{
    setWindowTitle(QStringLiteral("用户管理"));
    m_users->Open(task.GetTaskUserFile(), true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("用户列表："), this));
    m_grid = MakeGrid(this, {QStringLiteral("用户帐号"), QStringLiteral("用户名称"), QStringLiteral("权限"),
                             QStringLiteral("密码")});
    layout->addWidget(m_grid);
    auto* row = new QHBoxLayout;
    // Each button calls its member through a pointer inside a handler that shows any
    // std::exception as an error instead of letting it leave the slot.
    const std::pair<const char*, void (TUserManageForm::*)()> buttons[] = {
        {"增加用户", &TUserManageForm::AddUser},
        {"删除用户", &TUserManageForm::DeleteUser},
        {"修改用户信息", &TUserManageForm::ModifyUser},
    };
    for (const auto& [caption, handler] : buttons) {
        auto* button = new QPushButton(QString::fromUtf8(caption), this);
        connect(button, &QPushButton::clicked, this, [this, handler = handler] {
            try {
                (this->*handler)();
            } catch (const std::exception& error) {
                qs::ui::ShowError(error.what());
            }
        });
        row->addWidget(button);
    }
    row->addStretch();
    layout->addLayout(row);
    // Double-click edits the row without that exception handler.
    connect(m_grid, &QTableWidget::cellDoubleClicked, this, [this] { ModifyUser(); });
    resize(520, 360);
    Reload();
}

TUserManageForm::~TUserManageForm() = default;

void TUserManageForm::Reload()
{
    // The selection is kept by record number across reloads; if that record is gone, the first row
    // is selected.
    const std::int64_t current = CurrentRecNo(m_grid);
    const std::vector<TUserRow> rows = m_users->Rows();
    m_grid->setRowCount(static_cast<int>(rows.size()));
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        const TUserRow& u = rows[static_cast<std::size_t>(r)];
        SetRow(m_grid, r, u.RecNo, {u.UserId, u.UserName, RoleText(u.Role), u.Password});
        if (u.RecNo == current) m_grid->setCurrentCell(r, 0);
    }
    if (m_grid->currentRow() < 0 && !rows.empty()) m_grid->setCurrentCell(0, 0);
}

bool TUserManageForm::RunDialog(TUserInfoForm& dialog)
{
    // With RunUserDialog set, both its return value and the dialog's result must show acceptance.
    if (RunUserDialog) return RunUserDialog(dialog) && dialog.result() == QDialog::Accepted;
    return dialog.exec() == QDialog::Accepted;
}

bool TUserManageForm::GoCurrent()
{
    const std::int64_t recNo = CurrentRecNo(m_grid);
    // Moves the table to the selected record; false when nothing is selected or GoRecord fails.
    return recNo > 0 && m_users->GoRecord(recNo);
}

void TUserManageForm::AddUser()
{
    TUserInfoForm dialog(m_task, *m_users, true, this);
    if (!RunDialog(dialog)) return;
    // Appended only after the dialog's checks passed.
    m_users->Append(dialog.User());
    Reload();
}

void TUserManageForm::ModifyUser()
{
    // Needs a selected record the table can move to.
    if (m_users->Empty() || !GoCurrent()) return;
    api::TLoginUserInfo info;
    m_users->ReadUserRecord(false, info);  // a tampered record is shown to be mended
    TUserInfoForm dialog(m_task, *m_users, false, this);
    dialog.SetUser(info);
    if (!RunDialog(dialog)) return;
    // The record is located again before writing, since the table was handed to the dialog while
    // it was open.
    if (!GoCurrent()) return;
    m_users->Modify(dialog.User());
    Reload();
}

void TUserManageForm::DeleteUser()
{
    if (m_users->Empty() || !GoCurrent()) return;
    if (!AskConfirm("确实要删除吗？")) return;
    // Deletes the record GoCurrent moved to.
    m_users->DeleteCurrent();
    Reload();
}

void ManageUsers(api::TTask& task)
{
    // Only a logged-in administrator may open the user list.
    if (task.LoginUser.Role != kRoleAdmin) {
        Tell("你不是任务管理员，不能管理用户！");
        return;
    }
    TUserManageForm form(task);
    form.exec();
}

// ---- passwords ----

TChangePasswordForm::TChangePasswordForm(api::TTask& task, QWidget* parent) : QDialog(parent), m_task(task)
{
    setWindowTitle(QStringLiteral("修改密码"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    m_id = MakeIdEdit(this);
    // Prefilled with the logged-in user's id, or with the administrator id when nobody is logged
    // in.
    m_id->setText(Q(task.LoginUser.UserId.empty() ? task.GetAdminUserId() : task.LoginUser.UserId));
    m_old = MakePasswordEdit(this);
    m_new = MakePasswordEdit(this);
    m_confirm = MakePasswordEdit(this);
    form->addRow(QStringLiteral("用户帐号："), m_id);
    form->addRow(QStringLiteral("密码："), m_old);
    form->addRow(QStringLiteral("新密码："), m_new);
    form->addRow(QStringLiteral("密码确认："), m_confirm);
    layout->addLayout(form);
    lib::AddOkCancelRow(*this, *layout, [this] { TryAccept(); })->setDefault(true);
}

bool TChangePasswordForm::TryAccept()
{
    const std::string message = CheckPasswordChange(m_task, S(m_id), S(m_old), S(m_new), S(m_confirm));
    if (!message.empty()) {
        Tell(message);
        return false;
    }
    // Applied only after CheckPasswordChange returned no message; the success note appears after
    // the dialog is accepted.
    ApplyPasswordChange(m_task, S(m_id), S(m_new));
    accept();
    qs::ui::ShowMessage("提示", "密码修改成功", qs::ui::Icon::Information);
    return true;
}

void ChangePassword(api::TTask& task)
{
    TChangePasswordForm form(task);
    form.exec();
}

TTaskAdminForm::TTaskAdminForm(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("任务管理员"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    m_id = MakeIdEdit(this);
    m_password = MakePasswordEdit(this);
    m_confirm = MakePasswordEdit(this);
    form->addRow(QStringLiteral("用户帐号："), m_id);
    form->addRow(QStringLiteral("密码："), m_password);
    form->addRow(QStringLiteral("密码确认："), m_confirm);
    layout->addLayout(form);
    lib::AddOkCancelRow(*this, *layout, [this] { TryAccept(); })->setDefault(true);
}

bool TTaskAdminForm::TryAccept()
{
    const std::string message = CheckAdminEntry(S(m_id), S(m_password), S(m_confirm));
    if (!message.empty()) {
        Tell(message);
        return false;
    }
    accept();
    return true;
}

bool EditTaskAdmin(std::string& userId, std::string& password)
{
    TTaskAdminForm form;
    form.UserIdEdit()->setText(Q(userId));
    // userId and password change only on OK, which needs CheckAdminEntry to pass.
    if (form.exec() != QDialog::Accepted) return false;
    userId = S(form.UserIdEdit());
    password = S(form.PasswordEdit());
    return true;
}

// ---- login log ----

TLoginLogForm::TLoginLogForm(api::TTask& task, QWidget* parent)
    : QDialog(parent), m_log(std::make_unique<TLoginLog>())
{
    setWindowTitle(QStringLiteral("登录日志"));
    // The log file is opened once, for the life of the form.
    m_log->Open(task.GetLoginLogFile());
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("登录日志："), this));
    m_grid = MakeGrid(this, {QStringLiteral("用户帐号"), QStringLiteral("用户名称"), QStringLiteral("机器名称"),
                             QStringLiteral("登录时间"), QStringLiteral("退出时间")});
    layout->addWidget(m_grid);
    auto* row = new QHBoxLayout;
    auto* remove = new QPushButton(QStringLiteral("删除当前日志记录"), this);
    auto* clear = new QPushButton(QStringLiteral("清空日志"), this);
    row->addWidget(remove);
    row->addWidget(clear);
    row->addStretch();
    layout->addLayout(row);
    // Wraps a button's work so that a std::exception is shown as an error instead of leaving the
    // slot.
    const auto guarded = [](auto work) {
        try {
            work();
        } catch (const std::exception& error) {
            qs::ui::ShowError(error.what());
        }
    };
    connect(remove, &QPushButton::clicked, this, [this, guarded] { guarded([this] { DeleteCurrent(); }); });
    connect(clear, &QPushButton::clicked, this, [this, guarded] { guarded([this] { ClearAll(); }); });
    resize(640, 360);
    Reload();
}

TLoginLogForm::~TLoginLogForm() = default;

void TLoginLogForm::Reload()
{
    const std::vector<TLoginLogRow> rows = m_log->Rows();
    m_grid->setRowCount(static_cast<int>(rows.size()));
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        const TLoginLogRow& l = rows[static_cast<std::size_t>(r)];
        SetRow(m_grid, r, l.RecNo, {l.UserId, l.UserName, l.MachineName, l.InTime, l.OutTime});
    }
    // Unlike the user list, the first row is always selected after a reload.
    if (!rows.empty()) m_grid->setCurrentCell(0, 0);
}

void TLoginLogForm::DeleteCurrent()
{
    const std::int64_t recNo = CurrentRecNo(m_grid);
    // With nothing selected, no question is asked.
    if (recNo <= 0) return;
    if (!AskConfirm("确实要删除吗？")) return;
    m_log->Delete(recNo);
    Reload();
}

void TLoginLogForm::ClearAll()
{
    // An empty log is left alone, with no question asked.
    if (m_log->AllRows().empty()) return;
    if (!AskConfirm("确实要清空吗？")) return;
    // Grid updates are paused during the clear and turned back on even when Clear throws; the
    // exception then goes on to the button's handler.
    m_grid->setUpdatesEnabled(false);
    try {
        m_log->Clear();
    } catch (...) {
        m_grid->setUpdatesEnabled(true);
        throw;
    }
    m_grid->setUpdatesEnabled(true);
    Reload();
}

void ShowLoginLog(api::TTask& task)
{
    TLoginLogForm form(task);
    form.exec();
}

}  // namespace qs::shell::ui
