// What to print and where a setting goes: the check list of reports with the copies, the copies dialog,
// and the report picker over the check tree view.
#include "workbook/ui/PrintDialogs.h"

#include "platform/ui/qt/QtText.h"
#include "share/api/report/Report.h"
#include "share/api/task/Task.h"
#include "winkit/ui/CheckTreeView.h"

#include <QActionGroup>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace qs::workbook {

namespace {

// Builds the OK/Cancel box shared by the copies dialog and the report picker. Its signals go to
// the dialog's accept and reject, so exec returns Accepted only through OK. The caller still has
// to place the box in a layout.
QDialogButtonBox* OkCancel(QDialog* dialog)
{
    auto* buttons = new QDialogButtonBox(dialog);  // owned by the dialog
    buttons->addButton(Q("确定"), QDialogButtonBox::AcceptRole);
    buttons->addButton(Q("取消"), QDialogButtonBox::RejectRole);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}

// Picks the first non-empty of DetailName, Alias and Name. For example, a report with an empty
// DetailName and Alias "ABC" gives "ABC". A report with only a Name shows that Name twice in Fill,
// as "Name(Name)".
std::string ListCaption(const api::TReport& report)
{
    if (!report.DetailName.empty()) return report.DetailName;
    if (!report.Alias.empty()) return report.Alias;
    return report.Name;
}

}  // namespace

// Only builds and wires the widgets; the list stays empty until Fill is called. The number of
// copies is read from SpinEdit1 and the choice from CheckedIndexes.
TFormList::TFormList(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(Q("打印全部"));
    auto* layout = new QVBoxLayout(this);  // owned by the dialog
    layout->addWidget(new QLabel(Q("打印基本报表"), this));
    layout->addWidget(new QLabel(Q("请选择你要打印的报表;打印分析表请用[报表管理]"), this));
    layout->addWidget(new QLabel(Q("报表列表："), this));
    CheckListBox1 = new QListWidget(this);
    layout->addWidget(CheckListBox1);
    auto* copies = new QHBoxLayout;  // owned by the layout
    layout->addLayout(copies);
    copies->addWidget(new QLabel(Q("打印份数："), this));
    SpinEdit1 = new QSpinBox(this);
    // setRange moves the spin box's initial value up to 1, so the copies start at 1 and never drop
    // below it.
    SpinEdit1->setRange(1, 999);
    copies->addWidget(SpinEdit1);
    auto* buttons = new QHBoxLayout;  // owned by the layout
    layout->addLayout(buttons);
    BitBtn3 = new QPushButton(Q("全选"), this);
    BitBtn2 = new QPushButton(Q("全不选"), this);
    BitBtn5 = new QPushButton(Q("确定"), this);
    BitBtn1 = new QPushButton(Q("取消"), this);
    for (QPushButton* button : {BitBtn3, BitBtn2, BitBtn5, BitBtn1}) buttons->addWidget(button);
    connect(BitBtn3, &QPushButton::clicked, this, [this] { CheckAll(true); });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { CheckAll(false); });
    connect(BitBtn5, &QPushButton::clicked, this, &QDialog::accept);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::reject);
}

// Clears first, so each call replaces the list instead of adding to it. Items keep the order of
// reports and each starts checked, so a dialog that is simply accepted yields every index.
void TFormList::Fill(const std::vector<api::TReport*>& reports)
{
    CheckListBox1->clear();
    for (const api::TReport* report : reports) {
        auto* item = new QListWidgetItem(qs::ui::ToQString(report->Name + "(" + ListCaption(*report) + ")"),
                                         CheckListBox1);  // owned by the list
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Checked);
    }
}

// Returns row positions, which are also positions in the vector given to the last Fill. With three
// reports and the middle one unchecked, the result is {0, 2}.
std::vector<int> TFormList::CheckedIndexes() const
{
    std::vector<int> indexes;
    for (int i = 0; i < CheckListBox1->count(); ++i)
        if (CheckListBox1->item(i)->checkState() == Qt::Checked) indexes.push_back(i);
    return indexes;
}

void TFormList::CheckAll(bool checked)
{
    for (int i = 0; i < CheckListBox1->count(); ++i)
        CheckListBox1->item(i)->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

TfrmSltCopy::TfrmSltCopy(int copies, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(Q("打印份数"));
    auto* layout = new QHBoxLayout(this);  // owned by the dialog
    layout->addWidget(new QLabel(Q("选择打印份数:"), this));
    SpinEdit1 = new QSpinBox(this);
    SpinEdit1->setRange(1, 999);
    // The value is set after the range, so a copies argument outside 1..999 is clamped; for
    // example, 0 shows as 1.
    SpinEdit1->setValue(copies);
    layout->addWidget(SpinEdit1);
    layout->addWidget(OkCancel(this));
}

// On cancel, copies keeps its old value and the answer is false.
bool SelectPrintCopies(int& copies, QWidget* parent)
{
    TfrmSltCopy dialog(copies, parent);
    if (dialog.exec() != QDialog::Accepted) return false;
    copies = dialog.SpinEdit1->value();
    return true;
}

TfrmMultiSelectRpf::TfrmMultiSelectRpf(api::TTask& task, bool analysisReports, const std::string& caption,
                                       QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(qs::ui::ToQString(caption));
    auto* layout = new QVBoxLayout(this);  // owned by the dialog
    Label5 = new QLabel(qs::ui::ToQString(caption + "设置"), this);
    Label6 = new QLabel(qs::ui::ToQString("请选择你要应用" + caption + "的报表"), this);
    layout->addWidget(Label5);
    layout->addWidget(Label6);
    m_tree = std::make_unique<winkit::TCheckTreeView>(this);
    layout->addWidget(&m_tree->Tree());

    QTreeWidget& tree = m_tree->Tree();
    // Painting is off while nodes are added and turned back on after expandAll, so the tree is
    // drawn once rather than once per node.
    tree.setUpdatesEnabled(false);
    // Reports whose Object is null are skipped, so they can never be picked.
    for (const api::TReportItem& item : analysisReports ? task.AnalysisReports : task.Reports) {
        api::TReport* report = item.Object.get();
        if (!report) continue;
        const std::string group = report->GetGroupName();
        // The group node is found by its text, so reports of one group share a node whatever their
        // order. Group nodes appear in the order their groups are first met.
        QTreeWidgetItem* groupNode = GroupNode(group);
        if (!groupNode) {
            groupNode = m_tree->AddNode(nullptr, group);
            m_tree->SetCheckType(groupNode, winkit::ckCheckBox);
        }
        QTreeWidgetItem* node = m_tree->AddNode(groupNode, report->Name);
        m_tree->SetCheckType(node, winkit::ckCheckBox);
        // m_nodes pairs each report node with its report in fill order. SetTitleMode, ReportNode
        // and Picked depend on it; group nodes are not in it.
        m_nodes.emplace_back(node, report);
    }
    tree.expandAll();
    tree.setUpdatesEnabled(true);
    // Runs after the tree is built, so every group and report node starts checked.
    m_tree->CheckAll(true);

    TitleMenu = new QMenu(this);
    // A QActionGroup is exclusive by default, so only one title mode shows as checked.
    auto* titles = new QActionGroup(TitleMenu);  // owned by the menu
    // mode counts 0, 1, 2 alongside the texts and each lambda captures its own copy, so every
    // action calls SetTitleMode with its own index. Only the first action starts checked.
    int mode = 0;
    for (const char* text : {"报表代号", "报表简称", "详细名称"}) {
        QAction* action = TitleMenu->addAction(Q(text));
        action->setCheckable(true);
        action->setChecked(mode == 0);
        titles->addAction(action);
        connect(action, &QAction::triggered, this, [this, mode] { SetTitleMode(mode); });
        ++mode;
    }
    tree.setContextMenuPolicy(Qt::CustomContextMenu);
    // The request gives its point in viewport coordinates, so it is mapped from the viewport to
    // place the menu under the cursor.
    connect(&tree, &QTreeWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { TitleMenu->popup(m_tree->Tree().viewport()->mapToGlobal(at)); });

    auto* buttons = new QHBoxLayout;  // owned by the layout
    layout->addLayout(buttons);
    SelectAll = new QPushButton(Q("全选"), this);
    SelectNone = new QPushButton(Q("全不选"), this);
    buttons->addWidget(SelectAll);
    buttons->addWidget(SelectNone);
    buttons->addWidget(OkCancel(this));
    connect(SelectAll, &QPushButton::clicked, this, [this] { m_tree->CheckAll(true); });
    connect(SelectNone, &QPushButton::clicked, this, [this] { m_tree->CheckAll(false); });
}

TfrmMultiSelectRpf::~TfrmMultiSelectRpf() = default;

// Compares the column-0 text of top-level nodes exactly and returns the first match, or nullptr
// when there is none.
QTreeWidgetItem* TfrmMultiSelectRpf::GroupNode(const std::string& name) const
{
    QTreeWidget& tree = m_tree->Tree();
    for (int i = 0; i < tree.topLevelItemCount(); ++i)
        if (qs::ui::ToUtf8(tree.topLevelItem(i)->text(0)) == name) return tree.topLevelItem(i);
    return nullptr;
}

// Matches on report Name rather than on the shown text, so it finds the node in every title mode.
// With duplicate names, the first node added wins.
QTreeWidgetItem* TfrmMultiSelectRpf::ReportNode(const std::string& name) const
{
    for (const auto& [node, report] : m_nodes)
        if (report->Name == name) return node;
    return nullptr;
}

// Checks the matching menu action so the menu also follows calls made from code. An out-of-range
// mode leaves the menu as it is and falls back to GetTitle(0); for example, mode 5 titles like
// mode 0. Only report nodes are renamed; group nodes keep their group names.
void TfrmMultiSelectRpf::SetTitleMode(int mode)
{
    const QList<QAction*> actions = TitleMenu->actions();
    if (mode >= 0 && mode < actions.size()) actions[mode]->setChecked(true);
    for (const auto& [node, report] : m_nodes)
        node->setText(0, qs::ui::ToQString(report->GetTitle(mode == 1 ? 1 : mode == 2 ? 2 : 0)));
}

// Walks groups, then their children, in tree order and maps each checked node back to its report
// through m_nodes. The string is the node's current text, so it depends on the title mode chosen.
std::vector<std::pair<std::string, api::TReport*>> TfrmMultiSelectRpf::Picked() const
{
    std::vector<std::pair<std::string, api::TReport*>> picked;
    QTreeWidget& tree = m_tree->Tree();
    for (int g = 0; g < tree.topLevelItemCount(); ++g)
        for (int i = 0; i < tree.topLevelItem(g)->childCount(); ++i) {
            QTreeWidgetItem* node = tree.topLevelItem(g)->child(i);
            for (const auto& [known, report] : m_nodes)
                if (known == node && m_tree->IsChecked(node))
                    picked.emplace_back(qs::ui::ToUtf8(node->text(0)), report);
        }
    return picked;
}

bool PickReports(api::TTask& task, std::vector<std::pair<std::string, api::TReport*>>& list,
                 bool analysisReports, const std::string& caption, QWidget* parent)
{
    TfrmMultiSelectRpf dialog(task, analysisReports, caption, parent);
    if (dialog.exec() != QDialog::Accepted) return false;
    // Appends without clearing, so entries already in list stay. On cancel, list is left as it
    // was.
    for (auto& entry : dialog.Picked()) list.push_back(entry);
    return true;
}

}  // namespace qs::workbook
