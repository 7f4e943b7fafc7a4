/*
 * Runs a three-page modal wizard that repairs a registered task's database. Page 0 picks the task
 * folder, page 1 picks tables in a checkable tree, and page 2 shows progress while
 * RunDatabaseRepair works. The Next button steps through NextFromTask and NextFromReports, and its
 * handler shows any exception they throw. TRepairProgress is the progress object handed to the
 * repair: it writes into the progress page's widgets and reports m_cancelled, which CancelPressed
 * sets while m_busy is true. PackTaskDatabase builds the wizard, wires the open-task and backup
 * callbacks, and can skip page 0 through Preset.
 */
#include "shell/ui/PackTaskWizard.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QStorageInfo>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <filesystem>

#include "lib/RtlText.h"
#include "lib/SysConfig.h"
#include "lib/uProgress.h"
#include "platform/base/Error.h"
#include "platform/encoding/Gbk.h"
#include "platform/fs/Path.h"
#include "platform/ui/UserInteraction.h"
#include "platform/ui/qt/QtText.h"
#include "share/api/folder/TaskRegMgr.h"
#include "share/api/task/Task.h"
#include "shell/DatabaseRepair.h"
#include "shell/TaskBackup.h"
#include "shell/ui/BackupWizard.h"
#include "shell/ui/TaskFileDialogs.h"

namespace qs::shell::ui {

namespace {

namespace stdfs = std::filesystem;

// Data role under which each tree node keeps its position in the list RepairItems returned, so
// NextFromReports can map check states back to items.
constexpr int kItemRole = Qt::UserRole + 1;

void TellRepair(const std::string& text) { qs::ui::ShowMessage("提示", text, qs::ui::Icon::Information); }

// Folders compared as folders: resolved, without a trailing separator, ignoring case.
bool SameFolder(const std::string& a, const std::string& b)
{
    // Trailing '/' are stripped but a lone "/" is kept. E.g. "C:/Tasks/A.QVF/" and
    // "c:/tasks/a.qvf" compare equal, while an empty name never matches anything.
    auto norm = [](const std::string& f) {
        std::string r = fs::Resolve(lib::Trim(f));
        while (r.size() > 1 && r.back() == '/') r.pop_back();
        return r;
    };
    return !a.empty() && !b.empty() && enc::SameText(norm(a), norm(b));
}

}  // namespace

// The progress page: the state line, the one-line log, the bar of the current table (bar 0) and the bar of
// the tables (bar 1); a cancel is the wizard's flag, looked at between records.
class TfrmPackTask::TRepairProgress : public lib::IProgress {
public:
    explicit TRepairProgress(TfrmPackTask& form) : m_form(form) {}
    // The reference-counting calls do nothing; the object lives as long as the wizard's
    // unique_ptr.
    std::int32_t _AddRef() noexcept override { return -1; }
    std::int32_t _Release() noexcept override { return -1; }
    void SetCaption(const std::string& text) override { m_form.m_state->setText(Q(text)); }
    void SetHint(const std::string& text) override { m_form.m_state->setText(Q(text)); }
    void AddMessage(const std::string& text) override
    {
        m_form.m_logLine->setText(Q(text));
        // Events are pumped so the line repaints during a long repair.
        ProcessMessages();
    }
    // An inverted range such as min 10, max 5 becomes 10..10, and the bar restarts at min; the
    // third argument is unused.
    void SetRange(int min, int max, int, int bar) override
    {
        Bar(bar)->setRange(min, std::max(min, max));
        Bar(bar)->setValue(min);
    }
    void StepBy(int n, int bar) override
    {
        Bar(bar)->setValue(std::min(Bar(bar)->value() + n, Bar(bar)->maximum()));
    }
    void StepIt(int bar) override { StepBy(1, bar); }
    void SetPosition(int value, int bar) override
    {
        Bar(bar)->setValue(std::clamp(value, Bar(bar)->minimum(), Bar(bar)->maximum()));
    }
    int GetMax(int bar) override { return Bar(bar)->maximum(); }
    int GetPosition(int bar) override { return Bar(bar)->value(); }
    bool Cancelled() override
    {
        // Pumping events here lets a click on the cancel button, and its confirmation, run in the
        // middle of the repair; the answer is then read from m_cancelled.
        ProcessMessages();
        return m_form.m_cancelled;
    }
    void CheckCancel() override
    {
        // A confirmed cancel comes out as lib::ECancelException thrown into whatever called
        // CheckCancel.
        if (Cancelled()) throw lib::ECancelException();
    }
    void ProcessMessages() override { QApplication::processEvents(); }
    lib::TWindowHandle GetHandle() override { return 0; }

private:
    // Index 1 is the total bar; any other index, 0 included, is the current table's bar.
    QProgressBar* Bar(int index) const { return index == 1 ? m_form.m_total : m_form.m_bar; }
    TfrmPackTask& m_form;
};

TfrmPackTask::TfrmPackTask(QWidget* parent)
    : QDialog(parent), m_progress(std::make_unique<TRepairProgress>(*this))
{
    setWindowTitle(QStringLiteral("数据库整理"));
    auto* layout = new QVBoxLayout(this);
    auto* intro = new QLabel(Q(kRepairIntro), this);
    intro->setWordWrap(true);
    layout->addWidget(intro);
    m_pages = new QStackedWidget(this);
    layout->addWidget(m_pages, 1);

    auto* taskPage = new QWidget(m_pages);
    taskPage->setObjectName(QStringLiteral("selectTask"));
    auto* taskLayout = new QVBoxLayout(taskPage);
    m_list = new QListWidget(taskPage);
    m_list->setWordWrap(true);
    m_list->setTextElideMode(Qt::ElideMiddle);
    api::TRpTaskRegMgr& registry = api::GetRpTaskRegMgr();
    for (int i = 0; i < registry.GetCount(); ++i) {
        api::TTaskEntry entry;
        registry.GetEntry(i, entry);
        // Each registered task is listed by the folder that holds its file.
        m_list->addItem(Q(stdfs::path(entry.FileName).parent_path().string()));
    }
    taskLayout->addWidget(m_list, 1);
    auto* row = new QHBoxLayout;
    m_folder = new QLineEdit(taskPage);
    auto* browse = new QPushButton(QStringLiteral("..."), taskPage);
    row->addWidget(m_folder, 1);
    row->addWidget(browse);
    taskLayout->addLayout(row);
    m_note = new QLabel(taskPage);
    m_note->setWordWrap(true);
    taskLayout->addWidget(m_note);
    m_pages->addWidget(taskPage);

    auto* reportPage = new QWidget(m_pages);
    reportPage->setObjectName(QStringLiteral("selectReport"));
    auto* reportLayout = new QVBoxLayout(reportPage);
    m_tree = new QTreeWidget(reportPage);
    m_tree->setHeaderHidden(true);
    reportLayout->addWidget(m_tree, 1);
    auto* checkRow = new QHBoxLayout;
    auto* all = new QPushButton(QStringLiteral("全选"), reportPage);
    auto* none = new QPushButton(QStringLiteral("全不选"), reportPage);
    checkRow->addWidget(all);
    checkRow->addWidget(none);
    checkRow->addStretch();
    reportLayout->addLayout(checkRow);
    m_pages->addWidget(reportPage);

    auto* progressPage = new QWidget(m_pages);
    progressPage->setObjectName(QStringLiteral("progress"));
    auto* progressLayout = new QVBoxLayout(progressPage);
    m_state = new QLabel(progressPage);
    m_bar = new QProgressBar(progressPage);
    m_logLine = new QLabel(progressPage);
    m_total = new QProgressBar(progressPage);
    progressLayout->addWidget(m_state);
    progressLayout->addWidget(m_bar);
    progressLayout->addWidget(m_logLine);
    progressLayout->addWidget(new QLabel(QStringLiteral("总进度:"), progressPage));
    progressLayout->addWidget(m_total);
    progressLayout->addStretch();
    m_pages->addWidget(progressPage);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    m_back = new QPushButton(QStringLiteral("上一步"), this);
    m_next = new QPushButton(QStringLiteral("下一步"), this);
    m_cancel = new QPushButton(QStringLiteral("取消"), this);
    // Back and Next start disabled; Next turns on once the folder text is non-blank.
    m_back->setEnabled(false);
    m_next->setEnabled(false);
    buttons->addWidget(m_back);
    buttons->addWidget(m_next);
    buttons->addWidget(m_cancel);
    layout->addLayout(buttons);

    connect(m_list, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { m_folder->setText(item->text()); });
    connect(browse, &QPushButton::clicked, this, [this] {
        const std::string chosen = OpenTaskFileDialog(this, lib::SysConfig().ReadString("Taskdir", ""),
                                                      "title=请选择要整理的任务;hasjvf=true;");
        if (!chosen.empty()) m_folder->setText(Q(chosen));
    });
    connect(m_folder, &QLineEdit::textChanged, this, [this] {
        // Next follows whether the trimmed text is non-empty, and the disk note is recomputed on
        // every change, including changes from list clicks and browsing.
        m_next->setEnabled(!lib::Trim(m_folder->text().toStdString()).empty());
        UpdateDiskNote();
    });
    connect(all, &QPushButton::clicked, this, [this] { CheckAll(true); });
    connect(none, &QPushButton::clicked, this, [this] { CheckAll(false); });
    connect(m_back, &QPushButton::clicked, this, [this] {
        // Back only leads from the tables page to the task page; the progress page leaves it
        // disabled.
        m_pages->setCurrentIndex(0);
        m_back->setEnabled(false);
    });
    connect(m_next, &QPushButton::clicked, this, [this] {
        // The page index picks the step. An exception from either step clears m_busy and is shown,
        // leaving the wizard open on whatever page it reached.
        try {
            if (m_pages->currentIndex() == 0)
                NextFromTask();
            else
                NextFromReports();
        } catch (const std::exception& error) {
            m_busy = false;
            qs::ui::ShowError(error.what());
        }
    });
    connect(m_cancel, &QPushButton::clicked, this, [this] { CancelPressed(); });
}

TfrmPackTask::~TfrmPackTask() = default;

void TfrmPackTask::UpdateDiskNote()
{
    const std::string folder = lib::Trim(m_folder->text().toStdString());
    const QStorageInfo volume(Q(folder));
    // An empty folder, or one whose volume cannot be resolved, clears the note rather than leaving
    // stale figures.
    if (folder.empty() || !volume.isValid()) return m_note->clear();
    m_note->setText(Q("磁盘" + volume.rootPath().toStdString() + "可用空间" +
                      BackupSizeText(static_cast<std::uint64_t>(volume.bytesAvailable())) + ",任务占用" +
                      BackupSizeText(FolderSize(folder)) + ",请确保有足够的磁盘空间产生备份文件!"));
}

// Only folders in the registered list are accepted. Setting the text enables Next and updates the
// note, and NextFromTask runs at once, so a preset wizard opens on the tables page.
bool TfrmPackTask::Preset(const std::string& folder)
{
    for (int i = 0; i < m_list->count(); ++i) {
        if (!SameFolder(m_list->item(i)->text().toStdString(), folder)) continue;
        m_folder->setText(m_list->item(i)->text());
        NextFromTask();
        return true;
    }
    TellRepair(kRepairNoTask);
    return false;
}

void TfrmPackTask::NextFromTask()
{
    const std::string folder = lib::Trim(m_folder->text().toStdString());
    // When the chosen folder is the open task's, the user must confirm and the open task must
    // close; declining either keeps the wizard on page 0.
    if (OpenTaskFolder && SameFolder(OpenTaskFolder(), folder)) {
        if (!qs::ui::Confirm(kRepairTaskOpen)) return;
        if (CloseOpenTask && !CloseOpenTask()) return;
    }
    std::string upper = folder;
    while (!upper.empty() && (upper.back() == '/' || upper.back() == '\\')) upper.pop_back();
    upper = enc::AsciiUpper(upper);
    if (upper.size() < 4 || upper.compare(upper.size() - 4, 4, ".QVF") != 0 || !fs::FolderExists(folder))
        return TellRepair(kRepairBadTask);
    if (qs::ui::Confirm(kRepairAskBackup) && BackUp) BackUp(folder);
    setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The window is disabled under a wait cursor while the task opens and the tree is built. On
    // failure both are restored before the exception goes on to the Next handler.
    try {
        m_task = api::TTask::Open(fs::Resolve(folder, "TASK.PRJ"), true);
        BuildTree();
    } catch (...) {
        QApplication::restoreOverrideCursor();
        setEnabled(true);
        throw;
    }
    QApplication::restoreOverrideCursor();
    setEnabled(true);
    m_pages->setCurrentIndex(1);
    m_back->setEnabled(true);
}

void TfrmPackTask::BuildTree()
{
    m_tree->clear();
    QTreeWidgetItem* parent = nullptr;
    int index = 0;
    for (const TRepairItem& item : RepairItems(*m_task)) {
        // An entry with an empty report starts a new top-level group, and each later entry with a
        // report becomes a child of that group. Every node starts checked and carries its list
        // position.
        auto* node = item.report.empty() ? new QTreeWidgetItem(m_tree) : new QTreeWidgetItem(parent);
        node->setText(0, Q(item.caption));
        node->setData(0, kItemRole, index++);
        node->setCheckState(0, Qt::Checked);
        if (item.report.empty()) parent = node;
    }
    m_tree->expandAll();
}

void TfrmPackTask::CheckAll(bool checked)
{
    for (QTreeWidgetItemIterator it(m_tree); *it; ++it)
        (*it)->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
}

void TfrmPackTask::NextFromReports()
{
    if (!m_task) return;
    // For a task with DbVersion 1, the user must accept that every table is repaired, and all
    // nodes are then checked.
    if (m_task->DbVersion == 1) {
        if (!qs::ui::Confirm(kRepairOldVersion)) return;
        CheckAll(true);
    }
    // The list is rebuilt and matched to nodes by stored position, so this relies on RepairItems
    // returning the same order as in BuildTree.
    std::vector<TRepairItem> items = RepairItems(*m_task);
    int chosen = 0;
    for (QTreeWidgetItemIterator it(m_tree); *it; ++it) {
        const auto index = static_cast<std::size_t>((*it)->data(0, kItemRole).toInt());
        if (index >= items.size()) continue;
        items[index].checked = (*it)->checkState(0) == Qt::Checked;
        // Only checked child nodes count as chosen tables; a checked group alone does not start
        // the repair.
        if ((*it)->parent() && items[index].checked) ++chosen;
    }
    if (chosen == 0) return TellRepair(kRepairNoneChosen);
    m_pages->setCurrentIndex(2);
    m_back->setEnabled(false);
    m_next->setEnabled(false);
    // m_busy makes the cancel button ask instead of closing, and m_cancelled is reset so a cancel
    // from an earlier run does not stop this one.
    m_busy = true;
    m_cancelled = false;
    bool done = false;
    try {
        done = RunDatabaseRepair(*m_task, items, m_progress.get());
    } catch (...) {
        m_busy = false;
        m_cancel->setText(QStringLiteral("关闭"));
        throw;
    }
    m_busy = false;
    // A repair that did not finish closes the wizard with reject. A finished one stays on the
    // progress page with the done message until the user closes it.
    if (!done) return reject();
    m_state->setText(Q(kRepairDone));
    m_logLine->setText(Q(kRepairCloseHint));
    m_cancel->setText(QStringLiteral("关闭"));
}

void TfrmPackTask::CancelPressed()
{
    // Outside a repair the button closes the wizard; during one, a confirmed answer only sets the
    // flag that TRepairProgress::Cancelled reports.
    if (!m_busy) return reject();
    m_cancelled = qs::ui::Confirm(kRepairAskQuit);
}

void PackTaskDatabase(QWidget* owner, const std::string& folder,
                      const std::function<std::string()>& openFolder, const std::function<bool()>& close)
{
    TfrmPackTask form(owner);
    form.OpenTaskFolder = openFolder;
    form.CloseOpenTask = close;
    // The open task, when it is the one repaired, was closed before the question.
    form.BackUp = [&form](const std::string& taskFolder) {
        BackupTask(&form, taskFolder, [](const std::string&) { return true; });
    };
    // A given folder must be a registered task; if it is not, the message is shown and the wizard
    // never opens. Errors while opening it leave this function, since no handler catches them
    // here.
    if (!folder.empty() && !form.Preset(folder)) return;
    form.exec();
}

}  // namespace qs::shell::ui
