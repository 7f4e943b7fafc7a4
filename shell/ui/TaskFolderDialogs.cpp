/*
 * Implements "注销任务" and "导出任务" over the task registry and the open task. TUnregisterForm shows one
 * table row per registry entry, the task's caption and folder, and Unregister works on the current
 * row: it refuses the task open in the main window, asks for confirmation, demands an
 * administrator login when a readable task requires one, then unregisters and reloads the table.
 * TExportTaskForm collects the task kind, a title and a target folder; TryAccept refuses a target
 * that already exists and otherwise runs ExportTask.
 */
#include "shell/ui/TaskFolderDialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <filesystem>

#include "lib/RtlText.h"
#include "lib/StringMap.h"
#include "lib/SysConfig.h"
#include "lib/SysInfo.h"
#include "lib/ui/WindowHelpers.h"
#include "platform/base/Error.h"
#include "platform/encoding/Gbk.h"
#include "platform/fs/Path.h"
#include "platform/ui/UserInteraction.h"
#include "platform/ui/qt/QtText.h"
#include "share/api/folder/TaskRegMgr.h"
#include "share/api/task/Task.h"
#include "shell/TaskFolders.h"
#include "shell/ui/LoginDialogs.h"
#include "shell/ui/TaskFileDialogs.h"

namespace qs::shell::ui {

namespace {

namespace stdfs = std::filesystem;

// Tasks are compared and shown by the folder that holds their task file.
std::string FolderOf(const std::string& taskFile) { return stdfs::path(taskFile).parent_path().string(); }

}  // namespace

TUnregisterForm::TUnregisterForm(const std::string& openTaskFile, QWidget* parent)
    : QDialog(parent), m_openTaskFile(openTaskFile)
{
    setWindowTitle(QStringLiteral("注销任务"));
    auto* layout = new QVBoxLayout(this);
    m_grid = new QTableWidget(this);
    m_grid->setColumnCount(2);
    m_grid->setHorizontalHeaderLabels({QStringLiteral("任务"), QStringLiteral("目录")});
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->verticalHeader()->hide();
    m_grid->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(m_grid);
    auto* row = new QHBoxLayout;
    row->addStretch();
    auto* unregister = new QPushButton(QStringLiteral("注销"), this);
    auto* close = new QPushButton(QStringLiteral("关闭"), this);
    row->addWidget(unregister);
    row->addWidget(close);
    layout->addLayout(row);
    // Errors from Unregister are shown unless their text is empty, so an exception with an empty
    // message ends the action silently.
    connect(unregister, &QPushButton::clicked, this, [this] {
        try {
            Unregister();
        } catch (const std::exception& error) {
            if (!std::string(error.what()).empty()) qs::ui::ShowError(error.what());
        }
    });
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    resize(560, 320);
    Reload();
}

// Row i shows registry entry i; Unregister depends on that by passing the current row straight
// back to the registry.
void TUnregisterForm::Reload()
{
    api::TRpTaskRegMgr& registry = api::GetRpTaskRegMgr();
    m_grid->setRowCount(registry.GetCount());
    for (int i = 0; i < registry.GetCount(); ++i) {
        api::TTaskEntry entry;
        registry.GetEntry(i, entry);
        m_grid->setItem(i, 0, new QTableWidgetItem(Q(entry.Caption)));
        m_grid->setItem(i, 1, new QTableWidgetItem(Q(FolderOf(entry.FileName))));
    }
}

bool TUnregisterForm::Unregister()
{
    const int row = m_grid->currentRow();
    api::TRpTaskRegMgr& registry = api::GetRpTaskRegMgr();
    api::TTaskEntry entry;
    // No current row gives -1 and ends here without a message, as does a row the registry no
    // longer returns.
    if (row < 0 || !registry.GetEntry(row, entry)) return false;
    // The open task is matched by folder with SameText, so it cannot be unregistered from under
    // the main window.
    if (!m_openTaskFile.empty() && enc::SameText(FolderOf(m_openTaskFile), FolderOf(entry.FileName))) {
        qs::ui::ShowMessage("提示", "该任务正在使用，不能注销!", qs::ui::Icon::Information);
        return false;
    }
    qs::ui::MessageBoxRequest request{"确认", "确实要注销该任务吗？", qs::ui::Icon::Question,
                                      qs::ui::Buttons::YesNo};
    if (qs::ui::Port().ShowMessage(request) == qs::ui::Answer::No) return false;
    // A protected task is unregistered by its administrator only; one that cannot be read needs no login.
    api::TTask task;
    bool readable = true;
    // A task that fails to load is marked unreadable and is then unregistered without a login.
    try {
        task.LoadFromFolder(FolderOf(entry.FileName) + "/", false);
    } catch (const std::exception&) {
        readable = false;
    }
    if (readable && task.IsLoginRequired()) {
        LoginToTask(task);
        // Any role other than 0 after the login throws, and the button handler shows the message.
        if (task.LoginUser.Role != 0) throw Exception("你不是任务管理员，不能注销任务！");
    }
    // The entry goes by its registry row, with this computer's name; Reload then brings the table
    // back in line with the registry.
    UnregisterTask(registry, row, true, lib::GetComputerNameSimple());
    Reload();
    qs::ui::ShowMessage("提示", "注销成功！", qs::ui::Icon::Information);
    return true;
}

void ShowUnregisterTask(QWidget* owner, const std::string& openTaskFile)
{
    TUnregisterForm form(openTaskFile, owner);
    form.exec();
}

TExportTaskForm::TExportTaskForm(api::TTask& task, QWidget* parent) : QDialog(parent), m_task(task)
{
    setWindowTitle(QStringLiteral("导出任务"));
    auto* layout = new QVBoxLayout(this);
    auto* kind = new QGroupBox(QStringLiteral("任务类型"), this);
    auto* kindRow = new QHBoxLayout(kind);
    m_derived = new QRadioButton(QStringLiteral("派生任务"), kind);
    m_new = new QRadioButton(QStringLiteral("新任务"), kind);
    // Derived is the default kind; the clear checkbox is enabled only while 新任务 is checked,
    // through the toggled connection below.
    m_derived->setChecked(true);
    kindRow->addWidget(m_derived);
    kindRow->addWidget(m_new);
    layout->addWidget(kind);
    m_clear = new QCheckBox(QStringLiteral("清除任务注册信息"), this);
    m_clear->setEnabled(false);
    layout->addWidget(m_clear);
    auto* form = new QFormLayout;
    m_title = new QLineEdit(Q(task.Caption), this);
    form->addRow(QStringLiteral("新任务标题"), m_title);
    auto* targetRow = new QHBoxLayout;
    m_target = new QLineEdit(this);
    auto* browse = new QPushButton(QStringLiteral("..."), this);
    targetRow->addWidget(m_target, 1);
    targetRow->addWidget(browse);
    form->addRow(QStringLiteral("保存任务到："), targetRow);
    layout->addLayout(form);
    // An error from TryAccept is shown and the dialog stays open for another try.
    m_ok = lib::AddOkCancelRow(*this, *layout, [this] {
        try {
            TryAccept();
        } catch (const std::exception& error) {
            qs::ui::ShowError(error.what());
        }
    });
    // OK starts disabled and is enabled only while the target holds non-blank text.
    m_ok->setEnabled(false);
    connect(m_new, &QRadioButton::toggled, m_clear, &QCheckBox::setEnabled);
    connect(m_target, &QLineEdit::textChanged, this,
            [this](const QString& text) { m_ok->setEnabled(!text.trimmed().isEmpty()); });
    connect(browse, &QPushButton::clicked, this, [this] {
        // The browser starts in the Taskdir folder from the system config and asks for a qvf task
        // target.
        const std::string taskDir = lib::SysConfig().ReadString("Taskdir", "");
        const std::string chosen = SaveTaskFileDialog(this, taskDir, "", "hasqvf=true;");
        if (!chosen.empty()) m_target->setText(Q(chosen));
    });
}

bool TExportTaskForm::TryAccept()
{
    // ExportTarget turns the typed text into the target path; an existing path is refused, so an
    // export never overwrites.
    const std::string target = ExportTarget(m_target->text().toStdString());
    if (stdfs::exists(target)) {
        qs::ui::ShowMessage("提示", "不能覆盖已经存在的任务！", qs::ui::Icon::Information);
        return false;
    }
    // The wait cursor is restored on both paths; the catch rethrows so the OK handler shows the
    // error.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        ExportTask(m_task, m_derived->isChecked(), lib::Trim(m_title->text().toStdString()), target);
    } catch (...) {
        QApplication::restoreOverrideCursor();
        throw;
    }
    QApplication::restoreOverrideCursor();
    qs::ui::ShowMessage("提示", "已将报表任务导出到目录\"" + target + "\"中!", qs::ui::Icon::Information);
    // The dialog is accepted only after a successful export, so ExportTaskDialog returns true only
    // then.
    accept();
    return true;
}

bool ExportTaskDialog(QWidget* owner, api::TTask& task)
{
    TExportTaskForm form(task, owner);
    return form.exec() == QDialog::Accepted;
}

}  // namespace qs::shell::ui
