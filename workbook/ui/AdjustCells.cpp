/*
 * Implements the cell-adjustment command: a dialog to type or pick an adjustment formula, and
 * ScaleSelectedCells, which applies the formula to the active sheet's report. The no-argument
 * overload checks the report and that adjustable cells exist before showing the dialog through
 * AdjustCellsDlg. It then calls the formula overload, which checks again, applies the formula and
 * repaints each changed cell, reporting errors and completion through message boxes.
 */
#include "workbook/ui/AdjustCells.h"

#include "platform/ui/UserInteraction.h"
#include "platform/ui/qt/QtText.h"
#include "share/api/report/DataCell.h"
#include "share/api/report/Report.h"
#include "winkit/ui/RegControls.h"
#include "workbook/rules/CellAdjust.h"
#include "workbook/rules/FormulaTexts.h"
#include "workbook/ui/RpSheet.h"
#include "workbook/ui/TaskBook.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace qs::workbook {

namespace {

}  // namespace

TfrmAdjustCellValue::TfrmAdjustCellValue(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(Q(kAdjustCaption));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(Q("调整公式:"), this));
    m_formula = new winkit::TRegComboBox(this);
    m_formula->setObjectName(QStringLiteral("AdjustFormula"));
    // Editable, so a formula can be typed as well as chosen from kAdjustPresets. The first preset
    // is preselected.
    m_formula->setEditable(true);
    m_formula->RegKey = "Software\\Quillstack\\AdjustCellValue";
    for (const char* preset : kAdjustPresets) m_formula->addItem(Q(preset));
    m_formula->setCurrentIndex(0);
    layout->addWidget(m_formula);
    m_help = new QPlainTextEdit(this);
    m_help->setReadOnly(true);
    QStringList lines;
    for (const char* line : kAdjustHelp) lines << Q(line);
    // The help lines are joined with newlines into one read-only text.
    m_help->setPlainText(lines.join(QLatin1Char('\n')));
    layout->addWidget(m_help);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(Q("确定"), QDialogButtonBox::AcceptRole);
    buttons->addButton(Q("取消"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    resize(380, 220);
}

bool AdjustCellsDlg(std::string& formula)
{
    TfrmAdjustCellValue dialog;
    // A non-empty formula replaces the preselected preset, while an empty one leaves the first
    // preset shown.
    if (!formula.empty()) dialog.FormulaCombo().setEditText(QString::fromStdString(formula));
    if (dialog.exec() != QDialog::Accepted) return false;
    // On accept, the combo's current text, whether typed or chosen, is returned through formula.
    formula = dialog.FormulaCombo().currentText().toStdString();
    return true;
}

void ScaleSelectedCells(TTaskBook& book, const std::string& formula)
{
    TRpSheet* sheet = book.ActiveSheet();
    api::TReport* report = sheet ? sheet->Report() : nullptr;
    // Returns silently when there is no active report or CanAdjustReport refuses it.
    if (!report || !CanAdjustReport(*report)) return;
    const std::vector<api::TDataCell*> cells = CollectAdjustCells(*report);
    if (cells.empty()) {
        qs::ui::ShowError(kAdjustNoCells);
        return;
    }
    try {
        // The callback repaints only cells that have a MainCell.
        ApplyCellAdjustment(*report, cells, formula, [sheet](api::TDataCell& cell) {
            if (cell.MainCell) sheet->InvalidateCell(*cell.MainCell);
        });
    } catch (const std::exception& e) {
        qs::ui::ShowError(e.what());
        return;
    }
    qs::ui::ShowInfo(kAdjustDone);
}

void ScaleSelectedCells(TTaskBook& book)
{
    TRpSheet* sheet = book.ActiveSheet();
    api::TReport* report = sheet ? sheet->Report() : nullptr;
    if (!report || !CanAdjustReport(*report)) return;
    // Checked before the dialog so the user is not asked for a formula when there is nothing to
    // adjust. The formula overload checks again.
    if (CollectAdjustCells(*report).empty()) {
        qs::ui::ShowError(kAdjustNoCells);
        return;
    }
    std::string formula;
    if (AdjustCellsDlg(formula)) ScaleSelectedCells(book, formula);
}

}  // namespace qs::workbook
