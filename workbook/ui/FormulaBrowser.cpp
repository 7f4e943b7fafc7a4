/*
 * Shows two modal dialogs over a report. The formula browser fills a tree from BuildFormulaTree
 * and keeps the node model in m_roots, so a tree item can be mapped back to its node by its
 * position. It exports either every formula or one report's formulas to a GBK text file the user
 * names. The evaluator computes a typed formula with EvaluateFormula. Its "..." button closes the
 * dialog with kOpenWizard, so ShowEvaluate can run the wizard and reopen the same dialog with the
 * formula kept.
 */
#include "workbook/ui/FormulaBrowser.h"
#include "platform/ui/qt/StepAside.h"

#include "platform/base/Error.h"
#include "platform/encoding/Gbk.h"
#include "platform/ui/UserInteraction.h"
#include "platform/ui/qt/QtText.h"
#include "workbook/rules/FormulaTexts.h"
#include "workbook/ui/FormulaWizard.h"

#include <QAction>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPalette>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <fstream>

namespace qs::workbook {

namespace {

void AddNodes(QTreeWidgetItem* parent, const TFormulaNode& node, const QColor& grey)
{
    // The node is added under parent and then its whole subtree depth first, in the model's order.
    // That keeps each item's child index equal to its node's index in Children, which NodeOf
    // relies on.
    auto* item = new QTreeWidgetItem(parent, QStringList{Q(node.Text)});  // owned by the parent
    if (node.Text.find(kVirtualCellMark) != std::string::npos) item->setForeground(0, grey);
    for (const TFormulaNode& child : node.Children) AddNodes(item, child, grey);
}

// The node of the tree model that an item of the tree shows.
const TFormulaNode* NodeOf(const std::vector<TFormulaNode>& roots, QTreeWidgetItem* item)
{
    // Collects the item's index at each level from the item up to the top, inserting at the front
    // so the path reads top-down; the second child of the first top-level item gives {0, 1}.
    std::vector<int> path;
    for (QTreeWidgetItem* i = item; i; i = i->parent())
        path.insert(path.begin(),
                    i->parent() ? i->parent()->indexOfChild(i) : i->treeWidget()->indexOfTopLevelItem(i));
    const std::vector<TFormulaNode>* level = &roots;
    const TFormulaNode* node = nullptr;
    for (int index : path) {
        // An index outside the model, as when the tree no longer matches m_roots, yields nullptr
        // rather than a wrong node.
        if (index < 0 || index >= static_cast<int>(level->size())) return nullptr;
        node = &(*level)[static_cast<std::size_t>(index)];
        level = &node->Children;
    }
    return node;
}

}  // namespace

TFormFormula::TFormFormula(api::TReport* report, QWidget* parent) : QDialog(parent), m_report(report)
{
    setWindowTitle(Q(kBrowserCaption));
    auto* layout = new QVBoxLayout(this);
    m_tree = new QTreeWidget(this);
    m_tree->setHeaderHidden(true);
    // With ActionsContextMenu, the three actions added to the tree below form its right-click
    // menu.
    m_tree->setContextMenuPolicy(Qt::ActionsContextMenu);
    layout->addWidget(m_tree);
    auto* rebuild = new QAction(Q(kRebuildTree), this);
    auto* exportAll = new QAction(Q(kExportAll), this);
    auto* exportCurrent = new QAction(Q(kExportReport), this);
    connect(rebuild, &QAction::triggered, this, [this] { RebuildTree(); });
    connect(exportAll, &QAction::triggered, this, [this] { ExportAll(); });
    connect(exportCurrent, &QAction::triggered, this, [this] { ExportCurrent(); });
    m_tree->addActions({rebuild, exportAll, exportCurrent});
    // Export of the current report follows the current item, enabled only while it is a level-1
    // node.
    connect(m_tree, &QTreeWidget::currentItemChanged, this,
            [this, exportCurrent] { exportCurrent->setEnabled(CanExportCurrent()); });
    auto* buttons = new QHBoxLayout();
    // Each button mirrors an action: a click triggers it, and the action's changed signal copies
    // its enabled state, so disabling export-current greys its button too.
    for (QAction* action : {rebuild, exportAll, exportCurrent}) {
        auto* button = new QPushButton(action->text(), this);
        // No button becomes the default, so Enter reaches keyPressEvent's expand toggle instead of
        // pressing a button.
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, action, &QAction::trigger);
        connect(action, &QAction::changed, button,
                [button, action] { button->setEnabled(action->isEnabled()); });
        buttons->addWidget(button);
    }
    layout->addLayout(buttons);
    resize(560, 420);
    RebuildTree();
    exportCurrent->setEnabled(CanExportCurrent());
}

void TFormFormula::RebuildTree()
{
    // Repainting is off while every item is removed and added again; the catch turns it back on
    // before rethrowing, or a failed build would leave the tree frozen.
    m_tree->setUpdatesEnabled(false);
    m_tree->clear();
    try {
        m_roots = BuildFormulaTree(m_report);
    } catch (...) {
        m_tree->setUpdatesEnabled(true);
        throw;
    }
    // Nodes holding kVirtualCellMark are drawn in the palette's disabled text colour.
    const QColor grey = palette().color(QPalette::Disabled, QPalette::Text);
    for (const TFormulaNode& root : m_roots) {
        auto* item = new QTreeWidgetItem(m_tree, QStringList{Q(root.Text)});  // owned by the tree
        for (const TFormulaNode& child : root.Children) AddNodes(item, child, grey);
    }
    m_tree->setUpdatesEnabled(true);
}

bool TFormFormula::CanExportCurrent() const
{
    QTreeWidgetItem* item = m_tree->currentItem();
    // Level 1 means the item has a parent that is itself top-level.
    return item && item->parent() && !item->parent()->parent();
}

bool TFormFormula::Export(const std::string& text)
{
    std::optional<std::string> fileName;
    {
        qs::ui::TStepAside aside(this);
        fileName = qs::ui::Port().SaveFileName(kExportAll, "", "", {{kTextFilesFilter, "*.TXT"}});
    }
    // No name means the user cancelled, so nothing is written and false is returned.
    if (!fileName) return false;
    // The UTF-8 text is written as GBK in binary mode, so its line ends pass unchanged; a file
    // that failed to open leaves the stream failed too, so the one check after the write covers
    // both cases.
    std::ofstream file(*fileName, std::ios::binary | std::ios::trunc);
    const std::string bytes = enc::Utf8ToGbk(text);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!file) throw Exception(kCannotWrite + *fileName);
    return true;
}

bool TFormFormula::ExportAll() { return Export(ExportAllFormulas(m_roots)); }

bool TFormFormula::ExportCurrent()
{
    // Rechecked here because the method is public and may be called whatever the action's state.
    if (!CanExportCurrent()) return false;
    const TFormulaNode* node = NodeOf(m_roots, m_tree->currentItem());
    return node && Export(ExportFormulaNode(*node));
}

void TFormFormula::keyPressEvent(QKeyEvent* event)
{
    QTreeWidgetItem* item = m_tree->currentItem();
    // Enter or Return on an item with children toggles its expansion and is consumed; any other
    // key, or Enter on a leaf, goes to QDialog.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && item && item->childCount() > 0) {
        item->setExpanded(!item->isExpanded());
        return;
    }
    QDialog::keyPressEvent(event);
}

TfmEvaluate::TfmEvaluate(api::TReport& report, QWidget* parent) : QDialog(parent), m_report(report)
{
    setWindowTitle(Q(kEvaluateCaption));
    auto* form = new QFormLayout(this);
    auto* row = new QHBoxLayout();
    m_formula = new QLineEdit(this);
    auto* wizard = new QPushButton(Q("..."), this);
    wizard->setAutoDefault(false);
    row->addWidget(m_formula, 1);
    row->addWidget(wizard);
    form->addRow(Q("公式："), row);
    m_value = new QLineEdit(this);
    m_value->setReadOnly(true);
    form->addRow(Q("值："), m_value);
    auto* evaluate = new QPushButton(Q("求值"), this);
    // As the default button, it evaluates when Enter is pressed in the formula box.
    evaluate->setDefault(true);
    form->addRow(evaluate);
    connect(evaluate, &QPushButton::clicked, this, [this] { Evaluate(); });
    // Closing with kOpenWizard hands the wizard to ShowEvaluate's loop rather than opening it over
    // this dialog.
    connect(wizard, &QPushButton::clicked, this, [this] { done(kOpenWizard); });
    resize(480, 110);
}

void TfmEvaluate::Evaluate()
{
    // The formula text goes through toStdString as UTF-8, and the result replaces the value box's
    // text.
    m_value->setText(Q(EvaluateFormula(m_report, m_formula->text().toStdString())));
}

void TfmEvaluate::EditInWizard()
{
    std::string formula = m_formula->text().toStdString();
    // A cancelled wizard leaves formula and value as they were; an accepted one also clears the
    // value, which no longer matches the new formula.
    if (!EditFormulaDlg(&m_report, kEvaluateWizardTitle, formula, '*', true, kEvaluateWizardTitle, false, true))
        return;
    m_formula->setText(Q(formula));
    m_value->clear();
}

void ShowFormulaTree(api::TReport* report)
{
    TFormFormula dialog(report);
    dialog.exec();
}

void ShowEvaluate(api::TReport& report)
{
    // The same dialog object is reopened after each wizard run, so the edited formula stays in its
    // box; any result other than kOpenWizard ends the loop.
    TfmEvaluate dialog(report);
    while (dialog.exec() == TfmEvaluate::kOpenWizard) dialog.EditInWizard();
}

}  // namespace qs::workbook
