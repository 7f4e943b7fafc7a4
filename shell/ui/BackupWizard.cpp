/*
 * Runs a two-page wizard that backs up a registered task folder into a package, or restores a
 * package into a folder. The mode picks the labels and which input shows. Next checks the inputs,
 * turns to the progress page and runs the backup or restore inside the click handler, reporting
 * through TBackupProgress into the state label, log and bar. Finished then enables Done and shows
 * the follow-up check box. Done either tests the package or hands the restored task on for
 * opening, and Cancel asks the running step to stop. BackupTask and RestoreTask show the wizard
 * modally with the callbacks it needs for closing an open task or opening the restored one.
 */
#include "shell/ui/BackupWizard.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QStorageInfo>
#include <QVBoxLayout>

#include <filesystem>

#include "lib/FolderOps.h"
#include "lib/Progress.h"
#include "lib/RtlText.h"
#include "lib/StringMap.h"
#include "lib/SysConfig.h"
#include "platform/base/Error.h"
#include "platform/encoding/Gbk.h"
#include "platform/fs/Path.h"
#include "platform/ui/UserInteraction.h"
#include "platform/ui/qt/QtText.h"
#include "share/api/folder/TaskRegMgr.h"
#include "share/api/task/RegisterInfo.h"
#include "shell/TaskBackup.h"
#include "shell/ui/TaskFileDialogs.h"

namespace qs::shell::ui {

namespace {

namespace stdfs = std::filesystem;

// The trimmed text of a box, so input made only of blanks counts as empty in Next's checks.
std::string S(const QLineEdit* edit) { return lib::Trim(edit->text().toStdString()); }

void Tell(const std::string& text) { qs::ui::ShowMessage("提示", text, qs::ui::Icon::Information); }

// The task directory setting, falling back to the home folder when it is unset.
std::string TaskDir() { return lib::SysConfig().ReadString("Taskdir", QDir::homePath().toStdString()); }
// Falls back to the task directory until a browse in browseFile writes "backup.taskbakdir", after
// which the last chosen place is offered again.
std::string BackupDir() { return lib::SysConfig().ReadString("backup.taskbakdir", TaskDir()); }

}  // namespace

// The wizard's progress: the state label, the log (emptied past 500 lines), the bar and the Cancel flag.
class TFormBackup::TBackupProgress : public lib::TProgress {
public:
    explicit TBackupProgress(TFormBackup& form) : m_form(form) {}
    // Only text index 0 reaches the state label; other indexes are dropped. Each update ends with
    // ProcessMessages because the work runs inside Next on the window's thread, so the window
    // repaints and the Cancel click is handled between steps.
    void SetTexts(int index, const std::string& text) override
    {
        if (index == 0) m_form.m_state->setText(Q(text));
        ProcessMessages();
    }
    void AddLogLine(const std::string& text) override
    {
        // The log is emptied once it passes 500 lines, so a long run keeps only its recent lines.
        if (m_form.m_log->blockCount() > 500) m_form.m_log->clear();
        m_form.m_log->appendPlainText(Q(text));
        ProcessMessages();
    }
    void SetRange(int min, int max, int step) override
    {
        TProgress::SetRange(min, max, step);
        // Negative bounds stand for an unknown range: SetRange(-1, -1, …) gives a bar of
        // 1..2147483647.
        m_form.m_bar->setRange(min < 0 ? 1 : min, max < 0 ? 2147483647 : max);
        m_form.m_bar->setValue(m_form.m_bar->minimum());
        ProcessMessages();
    }
    void StepBy(int n) override
    {
        int position = m_form.m_bar->value();
        // Keeps position + n from overflowing: with n = 10, a position of 2147483540 is above
        // 2147483537, so counting restarts from the minimum. The sum is then capped at the bar's
        // maximum.
        if (position > 2147483547 - n) position = m_form.m_bar->minimum();
        m_form.m_bar->setValue(std::min(position + n, m_form.m_bar->maximum()));
        ProcessMessages();
    }
    void SetPosition(int value) override
    {
        m_form.m_bar->setValue(std::clamp(value, m_form.m_bar->minimum(), m_form.m_bar->maximum()));
        ProcessMessages();
    }

private:
    TFormBackup& m_form;
};

// In backup mode the combo lists the registered tasks, with the caption as text and the folder
// holding the task file as item data. A preset is set as the current text, whether or not it
// matches a caption. In restore mode the preset goes into the package box.
TFormBackup::TFormBackup(TMode mode, const std::string& preset, QWidget* parent)
    : QDialog(parent), m_mode(mode), m_progress(std::make_unique<TBackupProgress>(*this))
{
    const bool backup = mode == TMode::Backup;
    setWindowTitle(backup ? QStringLiteral("备份任务") : QStringLiteral("恢复任务"));
    auto* layout = new QVBoxLayout(this);
    auto* heading = new QLabel(backup ? QStringLiteral("备份指定任务") : QStringLiteral("恢复指定任务"), this);
    layout->addWidget(heading);
    m_pages = new QStackedWidget(this);
    layout->addWidget(m_pages);

    auto* filePage = new QWidget(m_pages);
    auto* form = new QFormLayout(filePage);
    auto* taskRow = new QHBoxLayout;
    m_task = new QComboBox(filePage);
    m_task->setEditable(true);
    m_package = new QLineEdit(filePage);
    auto* browseTask = new QPushButton(QStringLiteral("..."), filePage);
    if (backup) {
        api::TRpTaskRegMgr& registry = api::GetRpTaskRegMgr();
        for (int i = 0; i < registry.GetCount(); ++i) {
            api::TTaskEntry entry;
            registry.GetEntry(i, entry);
            m_task->addItem(Q(entry.Caption), Q(stdfs::path(entry.FileName).parent_path().string()));
        }
        if (!preset.empty()) m_task->setCurrentText(Q(preset));
        taskRow->addWidget(m_task, 1);
        m_package->hide();
    } else {
        m_package->setText(Q(preset));
        taskRow->addWidget(m_package, 1);
        m_task->hide();
    }
    taskRow->addWidget(browseTask);
    form->addRow(
        backup ? QStringLiteral("请选择要备份的任务：") : QStringLiteral("请选择要恢复的任务备份文件："),
        taskRow);
    auto* fileRow = new QHBoxLayout;
    m_file = new QLineEdit(filePage);
    auto* browseFile = new QPushButton(QStringLiteral("..."), filePage);
    fileRow->addWidget(m_file, 1);
    fileRow->addWidget(browseFile);
    form->addRow(backup ? QStringLiteral("备份文件：") : QStringLiteral("恢复到目录："), fileRow);
    m_note = new QLabel(filePage);
    m_note->setWordWrap(true);
    form->addRow(m_note);
    m_pages->addWidget(filePage);

    auto* progressPage = new QWidget(m_pages);
    auto* progressLayout = new QVBoxLayout(progressPage);
    m_state = new QLabel(progressPage);
    m_log = new QPlainTextEdit(progressPage);
    m_log->setReadOnly(true);
    m_bar = new QProgressBar(progressPage);
    m_after = new QCheckBox(
        backup ? QStringLiteral("测试备份包是否完整") : QStringLiteral("恢复成功后注册该任务"), progressPage);
    m_after->hide();
    progressLayout->addWidget(m_state);
    progressLayout->addWidget(m_log);
    progressLayout->addWidget(m_bar);
    progressLayout->addWidget(m_after);
    m_pages->addWidget(progressPage);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    m_next = new QPushButton(QStringLiteral("下一步"), this);
    m_cancel = new QPushButton(QStringLiteral("取消(&C)"), this);
    m_done = new QPushButton(QStringLiteral(" 完成(&O) "), this);
    m_done->setEnabled(false);
    buttons->addWidget(m_next);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_done);
    layout->addLayout(buttons);

    // Used for Done only: a failure shows its message unless it is a cancellation. Next catches
    // its own failures.
    const auto guarded = [this](auto work) {
        try {
            work();
        } catch (const std::exception& error) {
            if (!IsCancelError(error)) qs::ui::ShowError(error.what());
        }
    };
    connect(m_next, &QPushButton::clicked, this, [this] { Next(); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { Cancel(); });
    connect(m_done, &QPushButton::clicked, this, [this, guarded] { guarded([this] { Done(); }); });
    // A folder picked here becomes the combo's text; TaskFolder then takes it as a path itself,
    // since it matches no caption.
    connect(browseTask, &QPushButton::clicked, this, [this, backup] {
        if (backup) {
            const std::string folder =
                OpenTaskFileDialog(this, TaskDir(), "title=请选择要备份的任务;hasjvf=true;");
            if (!folder.empty()) m_task->setCurrentText(Q(folder));
        } else {
            const QString file = QFileDialog::getOpenFileName(
                this, QString(), Q(BackupDir()), QStringLiteral("备份文件(*.QYC) (*.QYC *.qyc)"));
            if (!file.isEmpty()) m_package->setText(file);
        }
    });
    // For a backup, the proposed name is the task folder's last part plus ".QYC" in BackupDir. For
    // example, the folder ".../tasks/T1" gives "T1.QYC". The folder of the chosen file is kept as
    // the next backup directory. For a restore, the chosen directory itself is kept.
    connect(browseFile, &QPushButton::clicked, this, [this, backup] {
        std::string chosen;
        if (backup) {
            const std::string name = stdfs::path(TaskFolder()).stem().string() + ".QYC";
            chosen =
                QFileDialog::getSaveFileName(this, QString(), Q((stdfs::path(BackupDir()) / name).string()),
                                             QStringLiteral("备份文件(*.QYC) (*.QYC *.qyc)"))
                    .toStdString();
            if (!chosen.empty())
                lib::SysConfig().WriteString("backup.taskbakdir", stdfs::path(chosen).parent_path().string());
        } else {
            chosen =
                QFileDialog::getExistingDirectory(this, QStringLiteral("将备份文件到目录："), Q(BackupDir()))
                    .toStdString();
            if (!chosen.empty()) lib::SysConfig().WriteString("backup.taskbakdir", chosen);
        }
        if (!chosen.empty()) m_file->setText(Q(chosen));
    });
    connect(m_file, &QLineEdit::textChanged, this, [this] { UpdateDiskNote(); });
    connect(m_task, &QComboBox::currentTextChanged, this, [this] { UpdateDiskNote(); });
    UpdateDiskNote();
}

TFormBackup::~TFormBackup() = default;

// Takes the item's folder only when the combo's text is the text of its current item. Any other
// text is trimmed and taken as a folder path.
std::string TFormBackup::TaskFolder() const
{
    const int index = m_task->findText(m_task->currentText());
    if (index >= 0 && index == m_task->currentIndex())
        return m_task->itemData(index).toString().toStdString();
    return lib::Trim(m_task->currentText().toStdString());
}

void TFormBackup::UpdateDiskNote()
{
    // Linux has no drive letters: the note names the volume that would hold the package.
    if (m_mode != TMode::Backup || S(m_file).empty()) {
        m_note->clear();
        return;
    }
    // The volume is looked up from the package's folder; if no valid volume is found, the note is
    // left empty.
    const QStorageInfo volume(QFileInfo(m_file->text()).absolutePath());
    if (!volume.isValid()) return m_note->clear();
    m_note->setText(Q("磁盘" + volume.rootPath().toStdString() + "可用空间" +
                      BackupSizeText(static_cast<std::uint64_t>(volume.bytesAvailable())) + ",任务占用" +
                      BackupSizeText(FolderSize(TaskFolder())) + ",请确保有足够的磁盘空间产生备份文件!"));
}

// Setting m_busy makes Cancel ask to stop the running step instead of closing the window.
void TFormBackup::ShowProgressPage(const std::string& heading)
{
    m_pages->setCurrentIndex(1);
    m_state->setText(Q(heading));
    m_next->setEnabled(false);
    m_cancel->setEnabled(true);
    m_done->setEnabled(false);
    m_busy = true;
}

// The follow-up check box appears only after a successful run; Done acts on it only while it is
// shown.
void TFormBackup::Finished(const std::string& state, const std::string& heading)
{
    m_busy = false;
    m_state->setText(Q(heading));
    m_log->appendPlainText(Q(state));
    m_done->setEnabled(true);
    m_cancel->setEnabled(false);
    m_after->show();
}

bool TFormBackup::Next()
{
    try {
        if (m_mode == TMode::Backup) {
            const std::string folder = TaskFolder();
            // The checks run in order, and the first that fails shows its message and leaves the
            // wizard on the file page.
            if (folder.empty()) return Tell("请选择您要备份的任务！"), false;
            if (!stdfs::is_directory(folder)) return Tell("您选择的任务文件不存在！"), false;
            if (S(m_file).empty()) return Tell("请选择备份文件的保存目录！"), false;
            // m_output is kept for Done, which tests this package.
            m_output = BackupPackageName(S(m_file));
            // The owner may refuse to close the task using this TASK.PRJ; the wizard then stops
            // before any output is written.
            if (CloseOpenTask && !CloseOpenTask(fs::Resolve(folder, "TASK.PRJ"))) return false;
            ShowProgressPage("正在生成任务备份文件...");
            BackupTaskFolder(folder, m_output, m_progress.get());
            Finished("任务备份成功！", "任务备份成功,请按\"完成\"按钮退出！");
        } else {
            const std::string package = S(m_package);
            if (package.empty()) return Tell("请选择待恢复的任务备份文件！"), false;
            if (!stdfs::exists(package)) return Tell("文件\"" + package + "\" 不存在！"), false;
            const std::string folder = S(m_file);
            if (folder.empty()) return Tell("请选择备份文件的恢复目录！"), false;
            if (!stdfs::is_directory(folder)) return Tell("\"" + folder + "\" 不存在！"), false;
            // m_restored is the folder that Done reads task.ini and Userinfo.ini from.
            m_output = RestoreTarget(package, folder);
            ShowProgressPage("正在恢复任务，请稍等...");
            m_restored = RestoreTaskPackage(package, folder, m_progress.get());
            Finished("解压缩完成！", "解压缩完成,请按\"完成\"按钮退出！");
        }
        return true;
    } catch (const std::exception& error) {
        // Any failure, cancellations included, closes the wizard. Only non-cancel failures are
        // shown, and backup failures get a prefix.
        m_busy = false;
        const bool cancelled = IsCancelError(error);
        reject();
        if (!cancelled)
            qs::ui::ShowError(m_mode == TMode::Backup ? "备份任务失败！" + std::string(error.what())
                                                      : error.what());
        return false;
    }
}

void TFormBackup::Done()
{
    // Nothing is done beyond closing unless the follow-up box was both shown and checked.
    if (!m_after->isHidden() && m_after->isChecked()) {
        m_cancel->setEnabled(true);
        if (m_mode == TMode::Backup) {
            // A folder of this run alone: another copy testing at once, or another user, cannot share it.
            const lib::TPrivateTempFolder folder;
            // The test unpacks into a fresh private temporary folder.
            TestBackupPackage(m_output, folder.Path() + "testbakpkg.qvf", m_progress.get());
            qs::ui::ShowInfo("备份包 " + m_output + " 测试成功！");
        } else {
            api::TRegisterInfo reg;
            reg.LoadFromFiles(fs::Resolve(m_restored, "task.ini"), fs::Resolve(m_restored, "Userinfo.ini"));
            api::TRpTaskRegMgr& registry = api::GetRpTaskRegMgr();
            api::TTaskEntry entry;
            // A task with the same Guid and major version is already registered. Declining, or the
            // owner refusing to close it, closes the wizard without unregistering it.
            if (registry.FindTask(reg.Guid, reg.MajorVersion, &entry)) {
                if (!qs::ui::Confirm("任务 \"" + entry.Caption +
                                     "\" 已经注册，\r\n您是否要注销该任务并注册当前恢复的任务？"))
                    return accept();
                if (CloseOpenTask && !CloseOpenTask(entry.FileName)) return accept();
                registry.UnregisterTask(entry);
            }
            // The wizard hides before the restored task's TASK.PRJ is handed to OpenRestoredTask.
            hide();
            if (OpenRestoredTask) OpenRestoredTask(fs::Resolve(m_restored, "TASK.PRJ"));
        }
    }
    accept();
}

void TFormBackup::Cancel()
{
    // While a step runs, a confirmed cancel only sets the request; the running step then raises
    // its cancellation into Next's handler.
    if (m_busy) {
        if (!qs::ui::Confirm("是否取消正在进行的操作？")) return;
        m_progress->RequestCancel();
        return;  // the running step raises "cancel", deletes its output and closes the window
    }
    reject();
}

void BackupTask(QWidget* owner, const std::string& taskName,
                const std::function<bool(const std::string&)>& close)
{
    // The close callback gets the task's TASK.PRJ path before the backup starts and can stop it by
    // answering false.
    TFormBackup form(TFormBackup::TMode::Backup, taskName, owner);
    form.CloseOpenTask = close;
    form.exec();
}

void RestoreTask(QWidget* owner, const std::string& package, const std::function<void(const std::string&)>& open)
{
    // The open callback gets the restored folder's TASK.PRJ path, but only when registering was
    // chosen after a successful restore.
    TFormBackup form(TFormBackup::TMode::Restore, package, owner);
    form.OpenRestoredTask = open;
    form.exec();
}

}  // namespace qs::shell::ui
