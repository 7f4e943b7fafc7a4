/*
 * Builds the Qt dialogs for editing one filter and for managing the task's filter tree, plus the
 * free functions that open them. The editor shows a filter's name, formula, report and group. Its
 * OK button asks CheckFilterInput, and RunEditor copies the input into the filter with
 * StoreFilterInput only after the dialog was accepted. The manager wraps a TFilterManager that
 * holds the node tree: each action changes that model, then Rebuild recreates the whole
 * QTreeWidget from it, and every item carries a raw pointer to its node. The editor and the
 * manager run through RunFilterDialog, so a runner set in FilterDialogRunner replaces exec() for
 * both.
 */
#include "analysis/ui/FilterDialogs.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "analysis/Texts.h"
#include "platform/ui/UserInteraction.h"
#include "platform/ui/qt/QtText.h"
#include "platform/ui/qt/StepAside.h"
#include "share/api/task/Task.h"
#include "workbook/ui/CellPropsDialog.h"

namespace qs::analysis::ui {

namespace {

// Built once and returned by reference, so import and export share one list: the kFilterFileType
// description with the pattern *.txt.
const std::vector<qs::ui::FileFilter>& TextFileFilter()
{
    static const std::vector<qs::ui::FileFilter> filter{{texts::kFilterFileType, "*.txt"}};
    return filter;
}

// Reads back the node pointer that Rebuild stored under Qt::UserRole; a null item gives nullptr.
// The item does not own the node; the pointer refers into the manager's tree.
TFilterNode* NodeOf(const QTreeWidgetItem* item)
{
    return item ? static_cast<TFilterNode*>(item->data(0, Qt::UserRole).value<void*>()) : nullptr;
}

}  // namespace

std::function<int(QDialog&)>& FilterDialogRunner()
{
    // A function-local static shared by every caller; it starts empty, and while empty
    // RunFilterDialog falls back to exec().
    static std::function<int(QDialog&)> runner;
    return runner;
}

int RunFilterDialog(QDialog& dialog)
{
    // The runner's result stands in for the modal loop's, and callers compare it with
    // QDialog::Accepted.
    return FilterDialogRunner() ? FilterDialogRunner()(dialog) : dialog.exec();
}

TConditionEditor& ConditionEditor()
{
    // The default opens the workbook formula editor with 'L'; because a reference is returned,
    // callers can assign a different editor.
    static TConditionEditor editor = [](api::TReport* report, const std::string& caption, std::string& formula) {
        return workbook::EditFormulaText(report, caption, formula, 'L');
    };
    return editor;
}

// ---- the editor ----

TfrmFilterEditor::TfrmFilterEditor(api::TTask& task, const TFilter2* filter, TFilterNameCheck nameCheck,
                                   QWidget* parent)
    : QDialog(parent), m_task(task), m_filter(filter), m_nameCheck(std::move(nameCheck))
{
    setWindowTitle(Q(texts::kFilterEditorCaption));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    nameEdit = new QLineEdit(this);
    conditionEdit = new QLineEdit(this);
    reportBox = new QComboBox(this);
    groupEdit = new QLineEdit(this);
    auto* pick = new QToolButton(this);
    pick->setText(QStringLiteral("..."));
    auto* conditionRow = new QHBoxLayout;
    conditionRow->addWidget(conditionEdit);
    conditionRow->addWidget(pick);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("名  称"), nameEdit);
    form->addRow(QStringLiteral("公  式"), conditionRow);
    form->addRow(QStringLiteral("所属报表"), reportBox);
    form->addRow(QStringLiteral("分 组"), groupEdit);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(Q(texts::kOk), QDialogButtonBox::AcceptRole);
    buttons->addButton(Q(texts::kCancel), QDialogButtonBox::RejectRole);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    connect(pick, &QToolButton::clicked, this, [this] { PickCondition(); });
    // The dialog closes only when TryAccept passes; otherwise it stays open with the user's input.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        if (TryAccept()) accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    const std::vector<TFilterReportEntry> reports = FilterReportList(task);
    // Captions are added in list order, so a combo index equals the entry's position in reports,
    // and Input() hands that index back as the report choice.
    for (const TFilterReportEntry& entry : reports) reportBox->addItem(Q(entry.Caption));
    if (filter) {
        nameEdit->setText(Q(filter->Name));
        conditionEdit->setText(Q(filter->zzexp));
        groupEdit->setText(Q(filter->Group));
    }
    // A filter without one, or no filter at all, looks up an empty rpf.
    reportBox->setCurrentIndex(FilterReportIndex(reports, filter ? filter->rpf : std::string()));
}

TFilterInput TfrmFilterEditor::Input() const
{
    // Field order is name, formula, group, report index; the index is -1 when the combo has
    // nothing selected.
    return {S(nameEdit->text()), S(conditionEdit->text()), S(groupEdit->text()), reportBox->currentIndex()};
}

void TfrmFilterEditor::PickCondition()
{
    // The formula editor is not opened until a report is chosen, though it then works on the
    // task's information report and not on the chosen one.
    if (reportBox->currentIndex() < 0) {
        qs::ui::ShowError(texts::kFilterPickReport);
        return;
    }
    std::string formula = S(conditionEdit->text());
    bool accepted = false;
    {
        // The block limits the TStepAside to the formula editor's call, so it is destroyed before
        // the edit is updated.
        qs::ui::TStepAside aside(this);
        accepted = ConditionEditor()(m_task.GetXxbReport(), texts::kQueryConditionCaption, formula);
    }
    // The formula is edited in place, and the line edit changes only on acceptance.
    if (accepted) conditionEdit->setText(Q(formula));
}

// m_filter is the filter being edited, or the temporary copy NewFilterCondition made for a new
// one.
bool TfrmFilterEditor::TryAccept() { return CheckFilterInput(m_task, Input(), m_filter, m_nameCheck); }

namespace {

bool RunEditor(api::TTask& task, TFilter2& filter, const TFilter2* shown, const TFilterNameCheck& nameCheck,
               QWidget* owner)
{
    TfrmFilterEditor editor(task, shown, nameCheck, owner);
    // The target filter is written only on acceptance; cancelling leaves it untouched. The editor
    // is still in scope, so Input() reads its closed controls.
    if (RunFilterDialog(editor) != QDialog::Accepted) return false;
    StoreFilterInput(task, editor.Input(), filter);
    return true;
}

}  // namespace

bool NewFilterCondition(api::TTask& task, TFilter2& filter, const TFilterNameCheck& nameCheck, QWidget* owner)
{
    // A new filter shows only the group it was given.
    TFilter2 shown;
    // The temporary copy carries only group and report, so the editor opens with an empty name and
    // formula.
    shown.Group = filter.Group;
    shown.rpf = filter.rpf;
    return RunEditor(
        task, filter, &shown,
        [&](const TFilter2*, const std::string& name) {
            // The wrapper drops the pointer it receives and checks the name as if no filter were
            // being edited; with no check given it does nothing.
            if (nameCheck) nameCheck(nullptr, name);
        },
        owner);
}

bool EditFilterCondition(api::TTask& task, TFilter2& filter, const TFilterNameCheck& nameCheck, QWidget* owner)
{
    // Shown and target are the same object, so the editor loads the current values and the name
    // check receives that filter.
    return RunEditor(task, filter, &filter, nameCheck, owner);
}

// ---- the manager ----

TfrmFilterManager::TfrmFilterManager(api::TTask& task, bool chooseMode, QWidget* parent)
    : QDialog(parent), m_task(task), m_chooseMode(chooseMode), m_manager(std::make_unique<TFilterManager>(task))
{
    setWindowTitle(Q(texts::kFilterManagerCaption));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    tree = new QTreeWidget(this);
    tree->setHeaderHidden(true);
    tree->setSelectionBehavior(QAbstractItemView::SelectRows);
    logicBox = new QGroupBox(QStringLiteral("与或条件"), this);
    andButton = new QRadioButton(QStringLiteral("与"), logicBox);
    orButton = new QRadioButton(QStringLiteral("或"), logicBox);
    andButton->setChecked(true);
    auto* logicLayout = new QHBoxLayout(logicBox);
    logicLayout->addWidget(andButton);
    logicLayout->addWidget(orButton);
    // The and/or choice appears only in choose mode, the only mode in which TryAccept reads it.
    logicBox->setVisible(chooseMode);

    auto* side = new QVBoxLayout;
    // Each side button gets its text as object name, so it can be found by that text; its click
    // runs the given lambda.
    const auto button = [&](const char* text, auto slot) {
        auto* b = new QPushButton(QString::fromUtf8(text), this);
        b->setObjectName(QString::fromUtf8(text));
        connect(b, &QPushButton::clicked, this, slot);
        side->addWidget(b);
    };
    button("新增", [this] { AddFilter(); });
    button("编辑", [this] { EditSelected(); });
    button("删除", [this] { DeleteChosen(); });
    button("清空", [this] { ClearAll(); });
    button("清空非法条件", [this] { ClearIllegal(); });
    button("全选", [this] { CheckAll(true); });
    button("全不选", [this] { CheckAll(false); });
    button("导入", [this] { ImportFile(); });
    button("导出", [this] { ExportFile(); });
    side->addStretch();
    button(texts::kOk, [this] {
        if (TryAccept()) accept();
    });
    button(texts::kCancel, [this] { reject(); });
    auto* top = new QHBoxLayout;
    top->addWidget(tree, 1);
    top->addLayout(side);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(logicBox);

    connect(tree, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int) {
        // Rebuild's setCheckState calls also emit itemChanged; skipping them while m_building is
        // set means only user clicks write to the node's Checked flag.
        if (m_building) return;
        if (TFilterNode* node = NodeOf(item)) node->Checked = item->checkState(0) == Qt::Checked;
    });
    connect(tree, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem*, int) { EditSelected(); });
    Rebuild(nullptr);
}

TfrmFilterManager::~TfrmFilterManager() = default;

void TfrmFilterManager::Rebuild(const TFilterNode* select)
{
    // Cleared only after the last item exists, so every check state set below is ignored by the
    // itemChanged handler.
    m_building = true;
    tree->clear();
    // A std::function so the lambda can call itself; children of the root become top-level items,
    // deeper ones children of their parent's item. Groups show GroupName, filters the manager's
    // caption.
    const std::function<void(TFilterNode&, QTreeWidgetItem*)> add = [&](TFilterNode& parent,
                                                                        QTreeWidgetItem* at) {
        for (const auto& child : parent.Children) {
            const QString text = Q(child->IsGroup() ? child->GroupName : m_manager->Caption(*child->Filter));
            auto* item = at ? new QTreeWidgetItem(at, {text}) : new QTreeWidgetItem(tree, {text});
            item->setData(0, Qt::UserRole, QVariant::fromValue(static_cast<void*>(child.get())));
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(0, child->Checked ? Qt::Checked : Qt::Unchecked);
            add(*child, item);
        }
    };
    add(m_manager->Root(), nullptr);
    tree->expandAll();
    m_building = false;
    // Runs after m_building is cleared; a node that has no item gives no current item.
    Select(select);
}

QTreeWidgetItem* TfrmFilterManager::ItemOf(const TFilterNode* node) const
{
    if (!node) return nullptr;
    // A linear walk over every item, comparing stored pointers.
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        if (NodeOf(*it) == node) return *it;
    return nullptr;
}

TFilterNode* TfrmFilterManager::SelectedNode() const { return NodeOf(tree->currentItem()); }

void TfrmFilterManager::Select(const TFilterNode* node)
{
    QTreeWidgetItem* item = ItemOf(node);
    tree->setCurrentItem(item);
    if (item) tree->scrollToItem(item);
}

void TfrmFilterManager::AddFilter()
{
    auto filter = std::make_unique<TFilter2>();
    // A new filter starts in the group of the current selection.
    filter->Group = TFilterManager::GroupOfSelection(SelectedNode());
    bool accepted = false;
    {
        qs::ui::TStepAside aside(this);
        accepted = NewFilterCondition(m_task, *filter, m_manager->NameCheck(), this);
    }
    if (!accepted) return;
    // AddFilter returns the node it inserted, which becomes the selection after the rebuild.
    Rebuild(&m_manager->AddFilter(std::move(filter)));
}

void TfrmFilterManager::EditSelected()
{
    TFilterNode* node = SelectedNode();
    // Nothing happens for an empty selection or a group.
    if (!node || node->IsGroup()) return;
    bool accepted = false;
    {
        qs::ui::TStepAside aside(this);
        accepted = EditFilterCondition(m_task, *node->Filter, m_manager->NameCheck(), this);
    }
    // Regroup yields the node to select, since editing may have changed the filter's group.
    if (accepted) Rebuild(&m_manager->Regroup(*node));
}

void TfrmFilterManager::DeleteChosen()
{
    // The tree is rebuilt only when the manager reports a change; ClearAll follows the same rule,
    // while ClearIllegal always rebuilds.
    if (m_manager->DeleteChosen(SelectedNode())) Rebuild(nullptr);
}

void TfrmFilterManager::ClearAll()
{
    if (m_manager->ClearAll()) Rebuild(nullptr);
}

void TfrmFilterManager::ClearIllegal()
{
    m_manager->ClearIllegal();
    Rebuild(nullptr);
}

void TfrmFilterManager::CheckAll(bool checked)
{
    m_manager->SetAllChecked(checked);
    // SelectedNode() is evaluated before Rebuild clears the tree, so the same node is selected
    // again.
    Rebuild(SelectedNode());
}

void TfrmFilterManager::ImportFile()
{
    const auto file = qs::ui::Port().OpenFileName("导入", {}, TextFileFilter());
    if (!file) return;
    m_manager->Import(*file);
    Rebuild(SelectedNode());
}

void TfrmFilterManager::ExportFile()
{
    auto file = qs::ui::Port().SaveFileName("导出", {}, {}, TextFileFilter());
    if (!file) return;
    // Example: "C:/out/list" has no dot after its last slash and becomes "C:/out/list.txt";
    // "C:/a.b/list" also gains ".txt", because the search starts past the slash; "list.csv" is
    // kept.
    const std::size_t slash = file->find_last_of("/\\");
    if (file->find('.', slash == std::string::npos ? 0 : slash + 1) == std::string::npos) *file += ".txt";
    m_manager->Export(*file, SelectedNode());
}

bool TfrmFilterManager::TryAccept()
{
    // The combination uses the and/or choice and the selection; it is kept even if Commit then
    // fails and the dialog stays open.
    if (m_chooseMode) m_condition = m_manager->Combined(andButton->isChecked(), SelectedNode());
    return m_manager->Commit();
}

bool ManageFilters(api::TTask& task, QWidget* owner)
{
    TfrmFilterManager manager(task, false, owner);
    return RunFilterDialog(manager) == QDialog::Accepted;
}

bool ChooseFilters(api::TTask& task, std::string& condition, QWidget* owner)
{
    TfrmFilterManager manager(task, true, owner);
    if (RunFilterDialog(manager) != QDialog::Accepted) return false;
    // The dialog still exists after closing, so its combined condition can be read.
    condition = manager.Condition();
    return true;
}

}  // namespace qs::analysis::ui
