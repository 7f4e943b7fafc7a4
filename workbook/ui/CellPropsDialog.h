// The cell property sheet "表元属性": every attribute of one cell as a row of the property grid, written
// back into the cell when the user closes the sheet and agrees to save. Also the small helpers the
// multi-cell dialog shares: the memo dialog, the font and formula dialogs behind hooks that tests
// replace, and the entry point of the main window's cell-property action.
#pragma once

#include "lib/Records.h"
#include "workbook/rules/CellProps.h"

#include <QDialog>

#include <functional>
#include <string>

class QPlainTextEdit;
class QStatusBar;

namespace qs::api {
class TCell;
class TReport;
class TTask;
}  // namespace qs::api

namespace qs::winkit {
class TPropertyView;
}

namespace qs::workbook {

// The desktop dialogs the property sheets open; each defaults to the real dialog and tests replace it.
struct TCellPropDialogs {
    std::function<bool(lib::TFont& font, QWidget* parent)> PickFont;
    std::function<bool(TBorderDef& borders, QWidget* parent)> EditBorders;
    std::function<bool(std::string& text, const std::string& caption, QWidget* parent)> EditMemo;
    TCellPropDialogs();
};

// Edits a formula of a report (title names it; resultType the type letter the formula must give). The
// formula wizard connects itself here; until then a plain text dialog edits the formula.
using TEditFormulaHook =
    std::function<bool(api::TReport* report, const std::string& title, std::string& formula, char resultType)>;
void SetEditFormulaHook(TEditFormulaHook hook);
bool EditFormulaText(api::TReport* report, const std::string& title, std::string& formula, char resultType);

// "编辑" (or caption): a memo with "确定" and "取消".
class TFormEditMemo : public QDialog {
public:
    explicit TFormEditMemo(const std::string& caption, QWidget* parent = nullptr);
    QPlainTextEdit* Memo = nullptr;
};
// True, and text the memo's text, when closed with OK.
bool EditMemoDlg(std::string& text, const std::string& caption, QWidget* parent = nullptr);

// Lines joined by CR LF, and a memo's text back into lines.
std::string JoinLines(const std::vector<std::string>& lines);
std::vector<std::string> SplitLines(const std::string& text);

// What the single-cell sheet and the multi-cell dialog share: the grid and its status bar, the rows,
// the value check of "Dec" and the dependent rows, the row buttons (font, borders, enumeration items,
// value range), and closing: a pending edit is committed, and when something changed the user is asked
// whether to save; Escape closes without asking.
class TCellPropFormBase : public QDialog {
public:
    void UpdateRowStates();
    bool Modified() const { return m_modified; }
    // Until the changes were applied.
    bool Cancelled() const { return m_cancelled; }
    const TCellPropRows& Rows() const { return m_rows; }

    winkit::TPropertyView* PropertyView = nullptr;
    QStatusBar* StatusBar = nullptr;
    TCellPropDialogs Dialogs;

protected:
    explicit TCellPropFormBase(QWidget* parent);
    // Adds m_rows to the grid; the rows of blankKeys are shown (and kept) empty.
    void AddRowsToGrid(const std::vector<std::string>& blankKeys, bool upperKinds);
    TCellPropRow* RowOf(const std::string& name);
    virtual void ApplyRows() = 0;
    // A row's value was accepted or its button edited it.
    virtual void RowEdited(TCellPropRow&) {}
    virtual api::TReport* Report() const = 0;

    void closeEvent(QCloseEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void reject() override;

    TCellPropRows m_rows;
    bool m_modified = false;
    bool m_cancelled = true;

private:
    void PropertyViewValueChanged(const std::string& name, std::string& newValue, bool& canChange);
    void PropertyViewBtnNotify(const std::string& name);
    void FormCloseQuery();

    bool m_closed = false;
};

class TCellPropertyForm : public TCellPropFormBase {
public:
    explicit TCellPropertyForm(api::TCell& cell, QWidget* parent = nullptr);

    // Fills the grid with the cell's rows and sets the dependent rows' states.
    void FillRows();

protected:
    void ApplyRows() override;
    api::TReport* Report() const override;

private:
    api::TCell& m_cell;
};

// Shows the sheet for the cell (its main cell's snapshot added to the open undo operation); true when the
// properties were applied.
bool ShowCellPropertyDialog(api::TCell& cell, QWidget* parent = nullptr);
// The main window's cell-property action on a report: several selected cells go to the multi-cell
// dialog, else the selected cell to the sheet; inside the undo operation "表元属性", kept when something
// was applied. True when the report should be repainted.
bool EditSelectedCellProperties(api::TTask& task, api::TReport& report, QWidget* parent = nullptr);

}  // namespace qs::workbook
