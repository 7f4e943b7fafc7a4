/*
 * Lets the user arrange the registered tasks into groups shown as a two-level tree, groups at the
 * top and their tasks beneath. A TTaskGroups model, loaded from the registry at construction,
 * holds the data; each tree item carries its kind and its file or stored name in item data. Each
 * action updates the model and the tree, either in place or by a full Fill, and the model goes
 * back to the registry only when the dialog ends, through done(). m_filling marks changes the form
 * makes itself, so Renamed ignores them.
 */
#include "shell/ui/TaskGroupsWindow.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "platform/encoding/Gbk.h"
#include "platform/ui/UserInteraction.h"
#include "platform/ui/qt/QtText.h"
#include "share/api/folder/TaskRegMgr.h"
#include "shell/TaskGroups.h"

namespace qs::shell::ui {

namespace {

constexpr int kKindRole = Qt::UserRole;      // 0 group, 1 task
// For a group this is the name it had before an in-place edit, so Renamed can still find the group
// after the item text changes.
constexpr int kFileRole = Qt::UserRole + 1;  // a task's file, a group's stored name

void Refuse(const std::string& text) { qs::ui::ShowMessage("", text, qs::ui::Icon::Error); }

}  // namespace

TTaskGroupsForm::TTaskGroupsForm(QWidget* parent) : QDialog(parent), m_groups(std::make_unique<TTaskGroups>())
{
    setWindowTitle(QStringLiteral("整理活动任务"));
    auto* layout = new QHBoxLayout(this);
    m_tree = new QTreeWidget(this);
    m_tree->header()->hide();
    layout->addWidget(m_tree, 1);
    auto* side = new QVBoxLayout;
    m_info = new QLabel(this);
    m_info->setWordWrap(true);
    side->addWidget(m_info);
    auto* create = new QPushButton(QStringLiteral("创建新任务组"), this);
    m_rename = new QPushButton(QStringLiteral("重命名"), this);
    m_delete = new QPushButton(QStringLiteral("删除"), this);
    m_move = new QPushButton(QStringLiteral("移至任务组..."), this);
    auto* close = new QPushButton(QStringLiteral("关闭"), this);
    for (QPushButton* b : {create, m_rename, m_delete, m_move, close}) side->addWidget(b);
    side->addStretch();
    layout->addLayout(side);
    connect(create, &QPushButton::clicked, this, [this] { NewGroup(); });
    connect(m_rename, &QPushButton::clicked, this, [this] {
        QTreeWidgetItem* item = m_tree->currentItem();
        if (!item) return Refuse("请先选择要重命名的项目!");
        // Only groups are edited; a task item selected here is left as it is without a message.
        if (item->data(0, kKindRole).toInt() == 0) m_tree->editItem(item, 0);
    });
    connect(m_delete, &QPushButton::clicked, this, [this] { DeleteSelected(); });
    connect(m_move, &QPushButton::clicked, this, [this] { MoveSelected(); });
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_tree, &QTreeWidget::currentItemChanged, this, [this] { SelectionChanged(); });
    // itemChanged also fires for the form's own setText and setData calls, which is why Renamed
    // checks m_filling.
    connect(m_tree, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item) { Renamed(item); });
    m_groups->LoadFromRegistry(api::GetRpTaskRegMgr());
    Fill();
    resize(560, 360);
}

TTaskGroupsForm::~TTaskGroupsForm() = default;

void TTaskGroupsForm::Fill()
{
    m_filling = true;
    m_tree->clear();
    for (const TTaskGroup& group : m_groups->Groups()) {
        auto* item = new QTreeWidgetItem(m_tree, {Q(group.Name)});
        item->setData(0, kKindRole, 0);
        item->setData(0, kFileRole, Q(group.Name));
        item->setFlags(item->flags() | Qt::ItemIsEditable);
        for (const api::TTaskEntry& task : group.Tasks) {
            auto* child = new QTreeWidgetItem(item, {Q(task.Caption)});
            child->setData(0, kKindRole, 1);
            child->setData(0, kFileRole, Q(task.FileName));
        }
    }
    // Groups, and the tasks within each group, are sorted by their text rather than kept in the
    // model's order.
    m_tree->sortItems(0, Qt::AscendingOrder);
    m_tree->expandAll();
    m_filling = false;
    // Clearing the tree lost the current item, so the buttons and info text are reset here.
    SelectionChanged();
}

QTreeWidgetItem* TTaskGroupsForm::GroupItem(const std::string& name) const
{
    for (int i = 0; i < m_tree->topLevelItemCount(); ++i)
        if (enc::SameText(m_tree->topLevelItem(i)->text(0).toStdString(), name))
            return m_tree->topLevelItem(i);
    return nullptr;
}

void TTaskGroupsForm::SelectionChanged()
{
    QTreeWidgetItem* item = m_tree->currentItem();
    const int kind = item ? item->data(0, kKindRole).toInt() : -1;
    m_rename->setEnabled(kind == 0);
    m_delete->setEnabled(kind == 0);
    m_move->setEnabled(kind == 1);
    if (!item)
        m_info->clear();
    else if (kind == 0)
        m_info->setText(QStringLiteral("分组:") + item->text(0));
    else
        m_info->setText(item->text(0) + QLatin1Char('\n') + item->data(0, kFileRole).toString());
}

void TTaskGroupsForm::NewGroup()
{
    const std::string name = m_groups->AddNewGroup().Name;
    m_filling = true;
    // The new item goes in unsorted and is opened for editing at once; the edited text then
    // reaches Renamed.
    auto* item = new QTreeWidgetItem(m_tree, {Q(name)});
    item->setData(0, kKindRole, 0);
    item->setData(0, kFileRole, Q(name));
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    m_filling = false;
    m_tree->setCurrentItem(item);
    m_tree->editItem(item, 0);
}

void TTaskGroupsForm::Renamed(QTreeWidgetItem* item)
{
    if (m_filling || !item || item->data(0, kKindRole).toInt() != 0) return;
    // The group is found by the name it had, kept on its item.
    TTaskGroup* group = m_groups->FindGroup(item->data(0, kFileRole).toString().toStdString());
    if (!group) return;
    const std::string name = item->text(0).toStdString();
    // CheckRename gives a refusal text, empty when the name is accepted; a refused name is undone
    // by restoring the group's name inside m_filling.
    const std::string refusal = m_groups->CheckRename(*group, name);
    m_filling = true;
    if (!refusal.empty()) {
        item->setText(0, Q(group->Name));
        m_filling = false;
        Refuse(refusal);
        return;
    }
    group->Name = name;
    // The stored name follows the new one so the next rename still finds the group.
    item->setData(0, kFileRole, Q(name));
    m_filling = false;
    SelectionChanged();
}

void TTaskGroupsForm::DeleteSelected()
{
    QTreeWidgetItem* item = m_tree->currentItem();
    if (!item) return Refuse("请先选择要删除的项目!");
    // Task items are ignored here; only an empty group can be deleted, after confirmation, from
    // both model and tree.
    if (item->data(0, kKindRole).toInt() != 0) return;
    const std::string name = item->text(0).toStdString();
    if (item->childCount() > 0) return Refuse("任务组不为空，不能删除!");
    if (!qs::ui::Confirm("确定要删除\"" + name + "\"吗?")) return;
    m_groups->RemoveGroup(name);
    delete item;
}

void TTaskGroupsForm::MoveSelected()
{
    QTreeWidgetItem* item = m_tree->currentItem();
    if (!item || item->data(0, kKindRole).toInt() != 1) return Refuse("请先选择要移动的任务!");
    // The task's current group is the preset answer, so the list opens on it.
    std::string target = item->parent() ? item->parent()->text(0).toStdString() : std::string();
    if (!SelectTaskGroup("移至任务组...", target, *m_groups)) return;
    const std::string file = item->data(0, kFileRole).toString().toStdString();
    for (TTaskGroup& group : m_groups->Groups())
        for (const api::TTaskEntry& task : group.Tasks)
            if (task.FileName == file) {
                // The entry is copied because MoveTask changes the task lists being walked; the
                // loops end right after with return.
                const api::TTaskEntry moved = task;
                m_groups->MoveTask(moved, target);
                // Fill rebuilds the tree, then the moved task is found by file name in its new
                // group and made current.
                Fill();
                if (QTreeWidgetItem* parent = GroupItem(target))
                    for (int i = 0; i < parent->childCount(); ++i)
                        if (parent->child(i)->data(0, kFileRole).toString().toStdString() == file)
                            m_tree->setCurrentItem(parent->child(i));
                return;
            }
}

void TTaskGroupsForm::Save() { m_groups->SaveToRegistry(api::GetRpTaskRegMgr()); }

void TTaskGroupsForm::done(int result)
{
    // Every way the dialog ends passes through done(), so the groups are saved on close and on
    // reject alike.
    Save();
    QDialog::done(result);
}

bool SelectTaskGroup(const std::string& prompt, std::string& name, TTaskGroups& groups)
{
    std::vector<std::string> items;
    int current = -1;
    for (const TTaskGroup& group : groups.Groups()) {
        // The preset is the last group matching name by SameText; an unnamed group is listed as
        // "(空)".
        if (enc::SameText(group.Name, name)) current = static_cast<int>(items.size());
        items.push_back(group.Name.empty() ? "(空)" : group.Name);
    }
    const std::optional<int> chosen = qs::ui::Port().ChooseFromList("选择任务组", prompt, items, current);
    if (!chosen) return false;
    // An index outside the list gives an empty name; a cancel returns false and leaves name
    // unchanged.
    name = *chosen >= 0 && *chosen < static_cast<int>(items.size())
               ? groups.Groups()[static_cast<std::size_t>(*chosen)].Name
               : std::string();
    return true;
}

void ManageTaskGroups(QWidget* owner)
{
    TTaskGroupsForm form(owner);
    form.exec();
}

}  // namespace qs::shell::ui
