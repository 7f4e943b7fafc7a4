/*
 * Edits a task's list of related tasks on a copy. The form shows kMaxRelatedTasks fixed grid rows.
 * Add and Edit open a definition dialog that picks a registered task and checks the entry against
 * the list before accepting. The copy is assigned back to the caller's list only when the form is
 * accepted. When the RunDialog hook is set, it drives the definition dialog in place of exec.
 */
#include "shell/ui/RelatedTasksWindow.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "lib/RtlText.h"
#include "lib/ui/WindowHelpers.h"
#include "platform/encoding/Gbk.h"
#include "platform/ui/UserInteraction.h"
#include "platform/ui/qt/QtText.h"
#include "share/api/folder/TaskRegMgr.h"
#include "share/api/task/RelTaskList.h"
#include "shell/RelatedTasks.h"

namespace qs::shell::ui {

namespace {

}  // namespace

TRelatedTaskDialog::TRelatedTaskDialog(const api::TRelTaskList& list, int row, const api::TRelTaskinfo& entry,
                                       const std::string& openTaskFile, QWidget* parent)
    : QDialog(parent), m_list(list), m_row(row), m_entry(std::make_unique<api::TRelTaskinfo>(entry))
{
    setWindowTitle(QStringLiteral("关联任务定义"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    m_alias = new QLineEdit(Q(entry.Alias), this);
    m_task = new QComboBox(this);
    m_guid = new QLineEdit(this);
    m_guid->setReadOnly(true);
    m_version = new QLineEdit(this);
    m_version->setReadOnly(true);
    form->addRow(QStringLiteral("任务代号："), m_alias);
    form->addRow(QStringLiteral("活动任务："), m_task);
    form->addRow(QStringLiteral("任务GUID："), m_guid);
    form->addRow(QStringLiteral("主版本号："), m_version);
    layout->addLayout(form);
    api::TRpTaskRegMgr& registry = api::GetRpTaskRegMgr();
    // The registry is reloaded each time the dialog opens, so the choices reflect the current
    // registrations.
    registry.Reload();
    // Index 0 is a blank item that means no task was chosen; TryAccept refuses it.
    m_task->addItem(QString());
    for (int i = 0; i < registry.GetCount(); ++i) {
        api::TTaskEntry task;
        registry.GetEntry(i, task);
        // The task whose file is the open task is not offered.
        if (!openTaskFile.empty() && enc::SameText(task.FileName, openTaskFile)) continue;
        // Each item carries its GUID and main version as a string list, which TaskChosen reads
        // back.
        m_task->addItem(Q(task.Caption), QStringList{Q(task.Guid), Q(task.MainVersion)});
        // The item whose GUID and version both match the entry is selected. Without a match, the
        // blank item stays current.
        if (task.Guid == entry.Guid && task.MainVersion == entry.MajorVersion)
            m_task->setCurrentIndex(m_task->count() - 1);
    }
    // The signal is connected after the list is filled, and TaskChosen is then called once so the
    // fields show the preselected task.
    connect(m_task, &QComboBox::currentIndexChanged, this, [this] { TaskChosen(); });
    TaskChosen();
    lib::AddOkCancelRow(*this, *layout, [this] { TryAccept(); });
}

TRelatedTaskDialog::~TRelatedTaskDialog() = default;

void TRelatedTaskDialog::TaskChosen()
{
    // The blank item has no data, and value() then gives empty strings for both fields.
    const QStringList ids = m_task->currentData().toStringList();
    m_guid->setText(ids.value(0));
    m_version->setText(ids.value(1));
}

bool TRelatedTaskDialog::TryAccept()
{
    api::TRelTaskinfo entry;
    entry.Alias = lib::Trim(m_alias->text().toStdString());
    entry.Guid = m_guid->text().toStdString();
    entry.MajorVersion = m_version->text().toStdString();
    entry.Caption = m_task->currentText().toStdString();
    // An empty refusal means the entry is accepted. A blank choice is refused before
    // CheckRelatedTask runs, and m_row is -1 for a new entry.
    const std::string refusal = m_task->currentIndex() <= 0 ? std::string("任何项目不能为空！")
                                                            : CheckRelatedTask(m_list, m_row, entry);
    if (!refusal.empty()) {
        qs::ui::ShowMessage("关闭", refusal, qs::ui::Icon::Warning);
        return false;
    }
    *m_entry = entry;
    accept();
    return true;
}

TRelatedTasksForm::TRelatedTasksForm(const std::string& taskName, const api::TRelTaskList& list,
                                     const std::string& openTaskFile, QWidget* parent)
    : QDialog(parent), m_copy(std::make_unique<api::TRelTaskList>()), m_openTaskFile(openTaskFile)
{
    // The form works on this copy, so Cancel leaves the caller's list untouched.
    m_copy->Assign(list);
    setWindowTitle(QStringLiteral("关联任务") +
                   (taskName.empty() ? QString() : QStringLiteral(" - ") + Q(taskName)));
    auto* layout = new QVBoxLayout(this);
    // There is one row per possible entry. Rows past the list's count stay blank, without a
    // number.
    m_grid = new QTableWidget(kMaxRelatedTasks, 3, this);
    m_grid->setHorizontalHeaderLabels(
        {QStringLiteral("序号"), QStringLiteral("     代号"), QStringLiteral("              任务名称")});
    m_grid->setColumnWidth(0, 28);
    m_grid->setColumnWidth(1, 90);
    m_grid->setColumnWidth(2, 250);
    m_grid->verticalHeader()->hide();
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    layout->addWidget(m_grid);
    auto* buttons = new QHBoxLayout;
    m_add = new QPushButton(QStringLiteral("新增"), this);
    auto* edit = new QPushButton(QStringLiteral("编辑"), this);
    auto* remove = new QPushButton(QStringLiteral("删除"), this);
    auto* ok = new QPushButton(QStringLiteral("确定"), this);
    auto* cancel = new QPushButton(QStringLiteral("取消"), this);
    for (QPushButton* b : {m_add, edit, remove}) buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(m_add, &QPushButton::clicked, this, [this] { AddEntry(); });
    connect(edit, &QPushButton::clicked, this, [this] { EditEntry(); });
    connect(remove, &QPushButton::clicked, this, [this] { DeleteEntry(); });
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    resize(420, 340);
    Fill();
}

TRelatedTasksForm::~TRelatedTasksForm() = default;

void TRelatedTasksForm::Fill()
{
    const api::TRpTaskRegMgr& registry = api::GetRpTaskRegMgr();
    for (int row = 0; row < kMaxRelatedTasks; ++row) {
        const bool used = row < m_copy->Count();
        const api::TRelTaskinfo entry = used ? m_copy->GetEntry(row) : api::TRelTaskinfo{};
        const QStringList texts{used ? QString::number(row + 1) : QString(), Q(entry.Alias), Q(entry.Caption)};
        for (int col = 0; col < 3; ++col) {
            auto* item = new QTableWidgetItem(texts[col]);
            // Empty rows cannot be chosen; a task no longer registered here is grey.
            if (!used) item->setFlags(Qt::NoItemFlags);
            // Greying depends on IsRegisteredTask, so it reflects the registry as it stands at
            // each fill.
            if (used && !IsRegisteredTask(registry, entry)) item->setForeground(Qt::gray);
            m_grid->setItem(row, col, item);
        }
    }
    // Add is disabled once the cap is reached, and AddEntry repeats the check.
    m_add->setEnabled(m_copy->Count() < kMaxRelatedTasks);
}

bool TRelatedTasksForm::Run(TRelatedTaskDialog& dialog)
{
    // With the hook, the dialog counts as accepted only when the hook returns true and the
    // dialog's result is Accepted.
    if (RunDialog) return RunDialog(dialog) && dialog.result() == QDialog::Accepted;
    return dialog.exec() == QDialog::Accepted;
}

void TRelatedTasksForm::AddEntry()
{
    if (m_copy->Count() >= kMaxRelatedTasks) return;
    TRelatedTaskDialog dialog(*m_copy, -1, api::TRelTaskinfo{}, m_openTaskFile, this);
    if (!Run(dialog)) return;
    const api::TRelTaskinfo& e = dialog.Entry();
    // A new entry is appended after the existing ones.
    m_copy->Add(e.Guid, e.Alias, e.Caption, e.MajorVersion);
    Fill();
}

void TRelatedTasksForm::EditEntry()
{
    const int row = m_grid->currentRow();
    if (row < 0 || row >= m_copy->Count()) return;
    TRelatedTaskDialog dialog(*m_copy, row, m_copy->GetEntry(row), m_openTaskFile, this);
    if (!Run(dialog)) return;
    *m_copy->GetEntryPtr(row) = dialog.Entry();
    Fill();
}

void TRelatedTasksForm::DeleteEntry()
{
    const int row = m_grid->currentRow();
    // Blank rows and entries with an empty alias are not deleted.
    if (row < 0 || row >= m_copy->Count() || m_copy->GetEntry(row).Alias.empty()) return;
    qs::ui::MessageBoxRequest request{"删除", "您确信要删除吗？", qs::ui::Icon::Question,
                                      qs::ui::Buttons::YesNo};
    if (qs::ui::Port().ShowMessage(request) != qs::ui::Answer::Yes) return;
    m_copy->Delete(row);
    Fill();
    // After a deletion the selection moves to the first row.
    m_grid->setCurrentCell(0, 0);
}

bool EditRelatedTasks(const std::string& taskName, api::TRelTaskList& list, const std::string& openTaskFile,
                      QWidget* owner)
{
    TRelatedTasksForm form(taskName, list, openTaskFile, owner);
    if (form.exec() != QDialog::Accepted) return false;
    // The caller's list changes only on OK.
    list.Assign(form.Copy());
    return true;
}

}  // namespace qs::shell::ui
