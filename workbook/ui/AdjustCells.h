// Magnitude adjustment of the selected cells of the current sheet: the dialog that asks for the adjustment
// text, and the whole run from the task book.
#pragma once

#include <QDialog>

#include <string>

class QPlainTextEdit;

namespace qs::winkit {
class TRegComboBox;
}

namespace qs::workbook {

class TTaskBook;

class TfrmAdjustCellValue : public QDialog {
public:
    explicit TfrmAdjustCellValue(QWidget* parent = nullptr);
    winkit::TRegComboBox& FormulaCombo() const { return *m_formula; }
    QPlainTextEdit& Help() const { return *m_help; }

private:
    winkit::TRegComboBox* m_formula;
    QPlainTextEdit* m_help;
};

// Shows the dialog: true with the text of the formula box on "确定".
bool AdjustCellsDlg(std::string& formula);
// The whole adjustment for the task book's current sheet (the main window's "数量级调整").
void ScaleSelectedCells(TTaskBook& book);
// The same with the text already chosen (what the dialog gives); errors are shown to the user.
void ScaleSelectedCells(TTaskBook& book, const std::string& formula);

}  // namespace qs::workbook
