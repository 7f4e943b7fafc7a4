// The formula wizard: every formula typed outside a cell is edited here. It holds the formula box, twenty
// operator buttons, a function browser fed from "funclist.txt" beside the program and a box of the task's
// calculated indicators; while it is open, selecting cells on any sheet inserts their names. OK compiles
// the formula and checks its result type. EditFormulaDlg is the one entry point; it runs the wizard without
// modality and waits until it closes, so sheets stay usable meanwhile.
#pragma once

#include "share/api/report/CalcSwitches.h"
#include "workbook/engine/Messenger.h"
#include "workbook/rules/FuncList.h"

#include <QDialog>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QComboBox;
class QLabel;
class QListWidget;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QToolBar;
class QToolButton;
class QTreeWidget;

namespace qs::api {
class TReport;
class TTask;
}  // namespace qs::api

namespace qs::lib {
struct TCalcItem;
}

namespace qs::winkit {
class TTreeCombobox;
class TToolButton2;
}  // namespace qs::winkit

namespace qs::workbook {

class TExpEdit;

class TExpFormWis : public QDialog {
public:
    explicit TExpFormWis(QWidget* parent = nullptr);
    ~TExpFormWis() override;

    // Clears the box's hint, sets and colours the text, and makes it the Result.
    void SetFormula(const std::string& text);
    // Inserts at the caret (the whole text when the box is empty); the caret goes after the text, then
    // back by caretBack.
    void InsertOp(const std::string& text, int caretBack = 0);
    // What picking an area of a sheet does while the wizard is shown.
    void PickCells(TRpSheet* sheet, TCellArea area);
    // OK: true when the formula was accepted (the wizard then closes).
    bool Accept();
    // The "函数" and "计算指标" buttons.
    void ToggleFunctions();
    void ToggleIndicators();
    // Choosing a category, clicking and double-clicking an entry of the function list.
    void ChooseCategory(int index);
    void DescribeEntry(int index);
    void InsertEntry(int index);
    // The hint of a hovered name or function of the box.
    std::string GetHint(const std::string& text, int kind) const;

    std::string Result;
    bool Accepted = false;
    api::TReport* Report = nullptr;
    char ResultType = 'L';
    bool LocalNames = false;
    bool PickCodes = false;
    std::string Title;
    int CaretPos = 0;
    int BottomHeight() const { return m_bottomHeight; }
    // Told when the wizard closes (accepted or not).
    std::function<void(bool accepted)> OnClosed;

    TExpEdit& ExpBox() const { return *m_expBox; }
    QToolButton& OperatorButton(int index) const { return *m_operators[static_cast<std::size_t>(index)]; }
    QComboBox& Categories() const { return *m_categories; }
    QListWidget& Functions() const { return *m_functions; }
    QPlainTextEdit& FuncMemo() const { return *m_funcMemo; }
    QPushButton& OkButton() const { return *m_ok; }
    QPushButton& CancelButton() const { return *m_cancel; }
    winkit::TTreeCombobox* IndicatorCombo() const { return m_indicatorCombo.get(); }
    const TFuncList& FunctionList() const { return m_funcList; }
    void LoadFunctionList(const std::string& fileName);

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

public:
    // Cancel (also Escape).
    void reject() override;

private:
    void SetBottomHeight(int height);
    // Closing by OK, Cancel, Escape or the title bar: the hooks go, the wizard takes its compact form and
    // tells its host.
    void Finish();
    void InsertIndicator();

    TExpEdit* m_expBox;
    std::vector<QToolButton*> m_operators;
    QComboBox* m_categories;
    QListWidget* m_functions;
    QPlainTextEdit* m_funcMemo;
    QWidget* m_bottom;
    QWidget* m_funcPanel;
    QWidget* m_calcPanel;
    QPushButton* m_ok;
    QPushButton* m_cancel;
    std::unique_ptr<winkit::TTreeCombobox> m_indicatorCombo;
    TFuncList m_funcList;
    int m_bottomHeight = 0;
    bool m_finished = false;
    std::optional<api::TValueGuard<bool>> m_openFlag;
    std::optional<api::TValueGuard<std::function<void(TRpSheet*, TCellArea)>>> m_pickHook;
};

// Edits formula in the wizard: true and the new (trimmed) formula when the user accepts, false and the
// formula unchanged when he cancels. Names are resolved in report (nullptr: the formula is not checked);
// resultType "L" logical, "N" number (integers too), "*" any. With refocusSheet the report's open sheet is
// activated afterwards.
bool EditFormulaDlg(api::TReport* report, const std::string& title, std::string& formula,
                    char resultType = 'L', bool localNames = true, const std::string& caption = {},
                    bool refocusSheet = false, bool pickCodes = false);

// The task is closing: every wizard editing a formula of one of its reports forgets the report and is
// cancelled, so that nothing waits on it afterwards.
void CloseFormulaForms(const api::TTask& task);

// The condition of a code cell ("代码表元向导"): true with the suffix (operator and value) when accepted;
// false without a dialog for a cell that is no code or enumeration cell of type "C".
bool PickCodeCondition(api::TReport& report, const std::string& cellName, std::string& suffix);

// The calculated-indicator pickers.
void BuildIndicatorMenu(const std::vector<const lib::TCalcItem*>& indicators, QMenu& parent,
                        const std::function<void(const std::string& name)>& onClick);
void FillIndicatorTree(const std::vector<const lib::TCalcItem*>& indicators, QTreeWidget& tree);
std::unique_ptr<winkit::TTreeCombobox> CreateIndicatorCombo(const api::TTask& task, QWidget* parent);
// A drop-down button "计算指标" on the tool bar (owned by it) with all indicators when types holds "*", else
// those of the types.
winkit::TToolButton2* CreateIndicatorButton(const api::TTask& task, QToolBar& toolBar,
                                            const std::string& types);

}  // namespace qs::workbook
