// Two small dialogs of the active report: the formula browser (the task's calculation and audit formulas
// as a tree, exported as text) and the formula evaluator (the value of a typed formula for the current
// unit and period).
#pragma once

#include "workbook/rules/FormulaBrowse.h"

#include <QDialog>

#include <string>

class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace qs::api {
class TReport;
}

namespace qs::workbook {

class TFormFormula : public QDialog {
public:
    explicit TFormFormula(api::TReport* report, QWidget* parent = nullptr);

    // "刷新树": builds the tree again.
    void RebuildTree();
    // "导出所有公式" and "导出当前表公式": ask for a file and write it (GBK, CR LF); false when nothing was
    // written.
    bool ExportAll();
    bool ExportCurrent();
    // "导出当前表公式" is offered only for a report node (level 1).
    bool CanExportCurrent() const;
    QTreeWidget& Tree() const { return *m_tree; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool Export(const std::string& text);
    api::TReport* m_report;
    QTreeWidget* m_tree;
    std::vector<TFormulaNode> m_roots;
};

class TfmEvaluate : public QDialog {
public:
    explicit TfmEvaluate(api::TReport& report, QWidget* parent = nullptr);

    // "求值".
    void Evaluate();
    // After "...": the wizard on the formula; accepted, the formula box takes it and the value is emptied.
    void EditInWizard();
    QLineEdit& FormulaBox() const { return *m_formula; }
    QLineEdit& ValueBox() const { return *m_value; }

    // The modal result of "...".
    static constexpr int kOpenWizard = 3;

private:
    api::TReport& m_report;
    QLineEdit* m_formula;
    QLineEdit* m_value;
};

// Shows the browser of the report's task modally.
void ShowFormulaTree(api::TReport* report);
// Shows the evaluator modally; "..." opens the wizard and comes back.
void ShowEvaluate(api::TReport& report);

}  // namespace qs::workbook
