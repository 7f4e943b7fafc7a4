/*
 * Builds the formula wizard in three bands: operator buttons on top, the formula box with its
 * command buttons, and a bottom band that starts at zero height and holds either the function
 * browser or the indicator picker. Each fresh showing does three things: it installs a hook on the
 * messenger's area-selection event, sets BookEvents().FormulaWizardOpen through a guard, and
 * builds the indicator combo. Finish drops both guards, restores the default Title and collapses
 * the band, and OK, Cancel and CloseFormulaForms all end there. EditFormulaDlg shows the wizard
 * without modality and waits in its own QEventLoop until OnClosed quits it. CaretPos is saved on
 * deactivation, so picked cell names land where the user left the caret.
 */
#include "workbook/ui/FormulaWizard.h"
#include "platform/ui/qt/StepAside.h"

#include "formula/Compiler.h"
#include "lib/Records.h"
#include "lib/RtlText.h"
#include "platform/fs/Path.h"
#include "platform/ui/qt/QtText.h"
#include "share/api/report/Cell.h"
#include "share/api/report/DataCell.h"
#include "share/api/report/Report.h"
#include "share/api/task/Task.h"
#include "winkit/ui/ToolButton2.h"
#include "winkit/ui/TreeCombobox.h"
#include "workbook/rules/FormulaTexts.h"
#include "workbook/rules/FormulaWizardRules.h"
#include "workbook/ui/BookEvents.h"
#include "workbook/ui/FormulaEdit.h"
#include "workbook/ui/RpSheet.h"
#include "workbook/ui/TaskBook.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QEventLoop>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace qs::workbook {

namespace {

constexpr int kFunctionsHeight = 220;

}  // namespace

TExpFormWis::TExpFormWis(QWidget* parent) : QDialog(parent)
{
    Title = kWizardDefaultTitle;
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);

    auto* top = new QHBoxLayout();  // Panel_top
    top->setSpacing(1);
    // Each button copies its TInsertion into the lambda by value, so a click inserts that
    // operator's text and caret offset.
    for (const TOperatorButton& op : kOperatorButtons) {
        auto* button = new QToolButton(this);
        button->setText(Q(op.Caption));
        button->setToolTip(Q(op.Hint));
        button->setAutoRaise(true);
        const TInsertion insert = op.Insert;
        connect(button, &QToolButton::clicked, this,
                [this, insert] { InsertOp(insert.Text, insert.CaretBack); });
        top->addWidget(button);
        m_operators.push_back(button);
    }
    top->addStretch();
    layout->addLayout(top);

    auto* middle = new QHBoxLayout();  // Panel_client and Panel_right
    m_expBox = new TExpEdit(this);
    // The box asks for hover hints through this callback. GetHint picks the source by kind.
    m_expBox->OnGetHint = [this](const std::string& text, int kind, std::string& hint) {
        hint = GetHint(text, kind);
    };
    middle->addWidget(m_expBox, 1);
    auto* right = new QVBoxLayout();
    auto* functions = new QPushButton(Q("函数"), this);
    m_ok = new QPushButton(Q("确定"), this);
    m_cancel = new QPushButton(Q("取消"), this);
    auto* indicators = new QPushButton(Q(kCalcIndicators), this);
    // None of the four buttons is auto-default, so Enter in the dialog triggers only m_ok, which
    // is made the default next.
    for (QPushButton* button : {functions, m_ok, m_cancel, indicators}) {
        button->setAutoDefault(false);
        right->addWidget(button);
    }
    m_ok->setDefault(true);
    connect(functions, &QPushButton::clicked, this, [this] { ToggleFunctions(); });
    connect(indicators, &QPushButton::clicked, this, [this] { ToggleIndicators(); });
    connect(m_ok, &QPushButton::clicked, this, [this] { Accept(); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { reject(); });
    middle->addLayout(right);
    layout->addLayout(middle, 1);

    // The band is fixed at height 0 further down, so the dialog opens compact. ToggleFunctions and
    // ToggleIndicators grow it through SetBottomHeight.
    m_bottom = new QWidget(this);  // Panel_bottom
    auto* bottom = new QHBoxLayout(m_bottom);
    bottom->setContentsMargins(0, 0, 0, 0);
    m_funcPanel = new QWidget(m_bottom);
    auto* funcLayout = new QHBoxLayout(m_funcPanel);
    funcLayout->setContentsMargins(0, 0, 0, 0);
    auto* left = new QVBoxLayout();  // Panelfunc_left
    m_categories = new QComboBox(m_funcPanel);
    m_functions = new QListWidget(m_funcPanel);
    left->addWidget(m_categories);
    left->addWidget(m_functions, 1);
    funcLayout->addLayout(left, 1);
    m_funcMemo = new QPlainTextEdit(m_funcPanel);  // Panelfunc_client
    m_funcMemo->setReadOnly(true);
    funcLayout->addWidget(m_funcMemo, 1);
    bottom->addWidget(m_funcPanel);
    m_calcPanel = new QWidget(m_bottom);  // Panel_calc
    auto* label = new QLabel(Q("计算指标："), m_calcPanel);
    // The calc panel has no layout. Its label and the indicator combo are placed by coordinates,
    // the combo in showEvent and resizeEvent.
    label->move(4, 6);
    bottom->addWidget(m_calcPanel);
    m_calcPanel->hide();
    layout->addWidget(m_bottom);
    m_bottom->setFixedHeight(0);
    // A category change rebuilds the entry list, moving the current row describes the entry, and a
    // double click inserts it.
    connect(m_categories, &QComboBox::currentIndexChanged, this, [this](int index) { ChooseCategory(index); });
    connect(m_functions, &QListWidget::currentRowChanged, this, [this](int row) { DescribeEntry(row); });
    connect(m_functions, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) { InsertEntry(m_functions->row(item)); });

    LoadFunctionList(fs::Resolve(fs::ProgramDir(), kFuncListFile));
    // The start height leaves out the bottom band. SetBottomHeight later adds or removes only the
    // band's change in height.
    resize(490, 80 + layout->contentsMargins().top());
}

TExpFormWis::~TExpFormWis() = default;

// Can run again after construction. It clears any shown entries and description, so stale rows of
// the old list never stay.
void TExpFormWis::LoadFunctionList(const std::string& fileName)
{
    m_funcList.LoadFromFile(fileName);
    // Signals are blocked so that clearing and refilling the combo do not reach ChooseCategory.
    // Index -1 then leaves no category chosen until the user picks one.
    const QSignalBlocker block(m_categories);
    m_categories->clear();
    for (const TFuncCategory& category : m_funcList.Categories()) m_categories->addItem(Q(category.Title));
    m_categories->setCurrentIndex(-1);
    m_functions->clear();
    m_funcMemo->clear();
}

// Result holds this text until Accept replaces it. EditFormulaDlg reads it only after an accepted
// close.
void TExpFormWis::SetFormula(const std::string& text)
{
    m_expBox->setToolTip(QString());
    m_expBox->setPlainText(Q(text));
    m_expBox->Rehighlight();
    Result = text;
}

// In an empty box the text replaces everything and the caret goes to its end. Otherwise insertText
// leaves the caret after the inserted text. Example: inserting "()" with caretBack 1 puts the
// caret between the parentheses. The max with 0 keeps a large caretBack from going negative, and
// CaretPos records the result for later picks.
void TExpFormWis::InsertOp(const std::string& text, int caretBack)
{
    QTextCursor cursor = m_expBox->textCursor();
    if (m_expBox->toPlainText().isEmpty()) {
        m_expBox->setPlainText(Q(text));
        cursor = m_expBox->textCursor();
        cursor.movePosition(QTextCursor::End);
    } else {
        cursor.insertText(Q(text));
    }
    cursor.setPosition(std::max(0, cursor.position() - caretBack));
    m_expBox->setTextCursor(cursor);
    CaretPos = cursor.position();
    m_expBox->setFocus();
}

// Runs from the messenger hook while the wizard is shown. Nothing is inserted without a sheet that
// has a report, or when PickedCellsText yields no text.
void TExpFormWis::PickCells(TRpSheet* sheet, TCellArea area)
{
    if (!sheet || !sheet->Report()) return;
    const api::TCellRange range{area.Col, area.Row, area.RowCount, area.ColCount};
    std::optional<std::string> text = PickedCellsText(Report, LocalNames, *sheet->Report(), range);
    if (!text) return;
    // With PickCodes and a code-condition cell, a second dialog runs inside a TStepAside scope.
    // Only an accepted operator and value are appended; on cancel the bare cell name is still
    // inserted.
    if (PickCodes && Report && CodeConditionCell(*Report, *text)) {
        std::string suffix;
        bool picked = false;
        {
            qs::ui::TStepAside aside(this);
            picked = PickCodeCondition(*Report, *text, suffix);
        }
        if (picked) *text += suffix;
    }
    QTextCursor cursor = m_expBox->textCursor();
    // The saved caret is clamped to the current length, because the text may have shrunk since
    // CaretPos was stored.
    cursor.setPosition(std::min(CaretPos, static_cast<int>(m_expBox->toPlainText().size())));
    cursor.insertText(Q(*text));
    m_expBox->setTextCursor(cursor);
    CaretPos = cursor.position();
}

// A blank formula, or one with no Report to resolve names in, is accepted without compiling.
// Otherwise it is compiled under Title, and a failed compile or a rejected result type returns
// false and leaves the wizard open with the text as typed.
bool TExpFormWis::Accept()
{
    const std::string formula = m_expBox->toPlainText().toStdString();
    if (!lib::Trim(formula).empty() && Report) {
        const std::string compiled = formula::CompileFormula(*Report, Title, formula);
        if (!formula::IsValidCompiled(compiled)) return false;
        if (!ResultTypeAccepted(compiled, ResultType)) return false;
    }
    Result = formula;
    Accepted = true;
    Finish();
    return true;
}

// Accepted is cleared before Finish, so done() gets Rejected and OnClosed gets false.
void TExpFormWis::reject()
{
    Accepted = false;
    Finish();
}

// m_finished, cleared only in showEvent, makes every later call a no-op, so OnClosed fires once
// per showing. Resetting m_pickHook also tells the next showEvent to set up afresh.
void TExpFormWis::Finish()
{
    if (m_finished) return;
    m_finished = true;
    QDialog::done(Accepted ? QDialog::Accepted : QDialog::Rejected);
    m_pickHook.reset();
    m_openFlag.reset();
    Title = kWizardDefaultTitle;
    SetBottomHeight(0);
    if (OnClosed) OnClosed(Accepted);
}

// The window grows or shrinks by the change in band height, so the upper bands keep their size.
// Example: going from 0 to 200 adds 200 to the window height, and closing adds -200. The layout is
// activated first so its constraints take the new band height before the resize.
void TExpFormWis::SetBottomHeight(int height)
{
    const int delta = height - m_bottomHeight;
    m_bottomHeight = height;
    m_bottom->setFixedHeight(height);
    layout()->activate();
    resize(width(), this->height() + delta);
}

// Both toggles show their own panel and hide the other one. They pass the current height to
// NextBottomHeight, with a flag telling which panel asked.
void TExpFormWis::ToggleFunctions()
{
    m_funcPanel->show();
    m_calcPanel->hide();
    SetBottomHeight(NextBottomHeight(m_bottomHeight, true));
}

void TExpFormWis::ToggleIndicators()
{
    m_funcPanel->hide();
    m_calcPanel->show();
    SetBottomHeight(NextBottomHeight(m_bottomHeight, false));
}

// Any index outside the categories, such as the -1 from a cleared combo, leaves the list and memo
// empty. List rows follow Entries one to one, which DescribeEntry relies on.
void TExpFormWis::ChooseCategory(int index)
{
    m_functions->clear();
    m_funcMemo->clear();
    const auto& categories = m_funcList.Categories();
    if (index < 0 || index >= static_cast<int>(categories.size())) return;
    for (const TFuncEntry& entry : categories[static_cast<std::size_t>(index)].Entries) {
        auto* item = new QListWidgetItem(Q(entry.Text), m_functions);
        if (entry.ComputedInCells) continue;
        // Still insertable (other calculators compute it), but plainly not what a sheet computes.
        item->setForeground(m_functions->palette().brush(QPalette::Disabled, QPalette::Text));
        item->setData(Qt::ToolTipRole, QString::fromUtf8(kNotComputedInCells));
    }
    // Selecting row 0 fires currentRowChanged, so the first entry is described at once.
    if (m_functions->count() > 0) m_functions->setCurrentRow(0);
}

// The row index is looked up in the entries of the current category. A row or category out of
// range changes nothing.
void TExpFormWis::DescribeEntry(int index)
{
    const int category = m_categories->currentIndex();
    const auto& categories = m_funcList.Categories();
    if (category < 0 || category >= static_cast<int>(categories.size())) return;
    const auto& entries = categories[static_cast<std::size_t>(category)].Entries;
    if (index < 0 || index >= static_cast<int>(entries.size())) return;
    const TFuncEntry& entry = entries[static_cast<std::size_t>(index)];
    m_funcMemo->setPlainText(Q(FuncEntryDescription(entry)));
    m_functions->setToolTip(Q(entry.Text));
}

// Works from the item's text rather than the entry. FuncEntryInsertion supplies the text and the
// caret offset, and greyed entries are inserted the same way.
void TExpFormWis::InsertEntry(int index)
{
    QListWidgetItem* item = m_functions->item(index);
    if (!item) return;
    const TInsertion insert = FuncEntryInsertion(item->text().toStdString());
    InsertOp(insert.Text, insert.CaretBack);
}

// Kind 1 asks the function list. Any other kind is a name resolved in Report, with no hint when
// there is no report.
std::string TExpFormWis::GetHint(const std::string& text, int kind) const
{
    if (text.empty()) return {};
    if (kind == 1) return m_funcList.FunctionHint(text);
    return Report ? FormulaNameHint(*Report, text) : std::string();
}

// Runs when a leaf is chosen in the indicator combo. Nothing is inserted if IndicatorInsertion
// returns empty text.
void TExpFormWis::InsertIndicator()
{
    if (!m_indicatorCombo) return;
    const std::string text = IndicatorInsertion(m_indicatorCombo->GetText());
    if (!text.empty()) InsertOp(text);
}

// Setup below runs only on a fresh showing, that is, after construction or after Finish has reset
// m_pickHook.
void TExpFormWis::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (m_pickHook) return;  // shown again after a code condition
    m_finished = false;
    // The caption replaces whatever title was set before showing. Title is back at its default
    // after each Finish.
    setWindowTitle(Q(std::string(kWizardCaption) + Title));
    m_openFlag.emplace(BookEvents().FormulaWizardOpen, true);
    // The combo is rebuilt each showing for the current report's task. Without a report or task it
    // stays empty, and InsertIndicator then does nothing.
    m_indicatorCombo.reset();
    if (Report && Report->Task) {
        m_indicatorCombo = CreateIndicatorCombo(*Report->Task, m_calcPanel);
        m_indicatorCombo->SetFontHandle(font());
        m_indicatorCombo->SetBounds(61, 4, 368, 20);
        m_indicatorCombo->OnChosen = [this](winkit::TWindow&) { InsertIndicator(); };
    }
    Accepted = false;
    // The previous-period operator is disabled for a planar report, and stays enabled when there
    // is no report.
    OperatorButton(kPrevPeriodButton).setEnabled(!Report || !Report->IsPlanar());
    m_pickHook.emplace(Messenger().OnSelectArea,
                       [this](TRpSheet* sheet, TCellArea area) { PickCells(sheet, area); });
}

// Clicking a sheet deactivates the wizard, and the caret is saved at that moment. On reactivation
// it is restored, clamped to the text length, so picked names go where the user left off.
void TExpFormWis::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    if (event->type() != QEvent::ActivationChange) return;
    if (isActiveWindow()) {
        QTextCursor cursor = m_expBox->textCursor();
        cursor.setPosition(std::min(CaretPos, static_cast<int>(m_expBox->toPlainText().size())));
        m_expBox->setTextCursor(cursor);
    } else {
        CaretPos = m_expBox->textCursor().position();
    }
}

// Only the width bound is computed, as the calc panel's width less 61 and 4, so the combo follows
// the panel. The other bounds are passed as -1.
void TExpFormWis::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    if (m_indicatorCombo) m_indicatorCombo->SetBounds(-1, -1, m_calcPanel->width() - 61 - 4, -1);
}

namespace {

// Puts the report's open sheet in front when the wizard ends, also after an error.
class TRefocusSheet {
public:
    // report is the wizard's, cleared when the task closes under it.
    TRefocusSheet(api::TReport* const& report, bool refocus) : m_report(report), m_refocus(refocus) {}
    // m_report is a reference to the wizard's Report pointer, so a nulling by CloseFormulaForms is
    // seen here and no sheet is looked up for a closed task.
    ~TRefocusSheet()
    {
        if (!m_refocus || !m_report) return;
        TTaskBook* book = Messenger().GetTaskBook();
        TRpSheet* sheet = book ? book->FindBookSheet(*m_report, false) : nullptr;
        if (!sheet) return;
        book->ActivateSheet(*sheet);
        sheet->SetFocus();
    }
    TRefocusSheet(const TRefocusSheet&) = delete;
    TRefocusSheet& operator=(const TRefocusSheet&) = delete;

private:
    api::TReport* const& m_report;
    bool m_refocus;
};

}  // namespace

// Report is assigned before TRefocusSheet binds to it. Declared after the wizard, the refocus
// object is destroyed first, while wizard.Report still exists. All fields are set before show()
// because showEvent reads Report.
bool EditFormulaDlg(api::TReport* report, const std::string& title, std::string& formula, char resultType,
                    bool localNames, const std::string& caption, bool refocusSheet, bool pickCodes)
{
    TExpFormWis wizard;
    wizard.Report = report;
    TRefocusSheet refocus(wizard.Report, refocusSheet);
    wizard.Title = title;
    wizard.SetFormula(formula);
    wizard.ResultType = resultType;
    wizard.LocalNames = localNames;
    wizard.PickCodes = pickCodes;
    wizard.setWindowTitle(Q(caption));
    // The wait is a local event loop, not exec(), so other windows keep working. OnClosed records
    // the outcome and ends the loop.
    QEventLoop loop;
    bool accepted = false;
    wizard.OnClosed = [&](bool ok) {
        accepted = ok;
        loop.quit();
    };
    wizard.show();
    loop.exec();
    // On cancel, formula is left as it came in.
    if (accepted) formula = lib::Trim(wizard.Result);
    return accepted;
}

// Report is cleared before reject, so nothing refers to the closing task afterwards. reject
// reaches Finish, whose OnClosed ends the loop waiting in EditFormulaDlg.
void CloseFormulaForms(const api::TTask& task)
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* wizard = dynamic_cast<TExpFormWis*>(widget);
        if (wizard && wizard->Report && wizard->Report->Task == &task) {
            wizard->Report = nullptr;
            wizard->reject();
        }
    }
}

// No code-condition cell means false with no dialog and suffix untouched. The dialog's title uses
// the main cell's full name when there is one.
bool PickCodeCondition(api::TReport& report, const std::string& cellName, std::string& suffix)
{
    api::TDataCell* cell = CodeConditionCell(report, cellName);
    if (!cell) return false;
    QDialog dialog;
    dialog.setObjectName(QStringLiteral("TdefOperationItem"));
    const std::string fullName = cell->MainCell ? cell->MainCell->GetFullName() : cellName;
    dialog.setWindowTitle(Q(cell->DetailName + " " + fullName));
    auto* form = new QFormLayout(&dialog);
    auto* op = new QComboBox(&dialog);
    op->setObjectName(QStringLiteral("operatCombo"));
    for (const char* text : {"=", "<>", ">", "<", ">=", "<="}) op->addItem(Q(text));
    auto* value = new QComboBox(&dialog);
    value->setObjectName(QStringLiteral("ValueCombo"));
    value->setEditable(true);
    for (const std::string& item : CodeConditionChoices(*cell)) value->addItem(Q(item));
    // The editable value box starts with the incoming suffix. On cancel the suffix is left as it
    // was.
    value->setEditText(Q(suffix));
    form->addRow(Q("操作:"), op);
    form->addRow(Q("值:"), value);
    auto* buttons = new QDialogButtonBox(&dialog);
    buttons->addButton(Q("确定"), QDialogButtonBox::AcceptRole);
    buttons->addButton(Q("取消"), QDialogButtonBox::RejectRole);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    form->addRow(buttons);
    if (dialog.exec() != QDialog::Accepted) return false;
    suffix = CodeConditionSuffix(op->currentText().toStdString(), value->currentText().toStdString(),
                                 cell->IsCodeInput());
    return true;
}

// A group whose title exactly matches an existing submenu of parent is merged into it, otherwise a
// submenu is added. Actions show the name wrapped in "%" and pass the bare name to onClick. They
// are connected with parent as context, so the connections end with the menu.
void BuildIndicatorMenu(const std::vector<const lib::TCalcItem*>& indicators, QMenu& parent,
                        const std::function<void(const std::string& name)>& onClick)
{
    for (const TIndicatorGroup& group : GroupIndicators(indicators, false)) {
        QMenu* sub = nullptr;
        for (QAction* action : parent.actions())
            if (action->menu() && action->text() == Q(group.Title)) sub = action->menu();
        if (!sub) sub = parent.addMenu(Q(group.Title));
        for (const lib::TCalcItem* item : group.Items) {
            QAction* action = sub->addAction(Q("%" + item->Name + "%"));
            const std::string name = item->Name;
            QObject::connect(action, &QAction::triggered, &parent, [onClick, name] {
                if (onClick) onClick(name);
            });
        }
    }
}

// Groups join top-level items by a case-insensitive title match. Items are appended under the
// group without checking for ones already there.
void FillIndicatorTree(const std::vector<const lib::TCalcItem*>& indicators, QTreeWidget& tree)
{
    for (const TIndicatorGroup& group : GroupIndicators(indicators, true)) {
        QTreeWidgetItem* root = nullptr;
        for (int i = 0; i < tree.topLevelItemCount(); ++i)
            if (tree.topLevelItem(i)->text(0).compare(Q(group.Title), Qt::CaseInsensitive) == 0)
                root = tree.topLevelItem(i);
        if (!root) root = new QTreeWidgetItem(&tree, QStringList{Q(group.Title)});  // owned by the tree
        for (const lib::TCalcItem* item : group.Items) new QTreeWidgetItem(root, QStringList{Q(item->Name)});
    }
}

std::unique_ptr<winkit::TTreeCombobox> CreateIndicatorCombo(const api::TTask& task, QWidget* parent)
{
    auto combo = std::make_unique<winkit::TTreeCombobox>(parent);
    combo->LeafOnly = true;
    FillIndicatorTree(AllIndicators(task), combo->GetTree().Tree());
    return combo;
}

// A "*" anywhere in types selects all of the task's indicators. Otherwise FilterIndicatorsByType
// picks them by types.
winkit::TToolButton2* CreateIndicatorButton(const api::TTask& task, QToolBar& toolBar, const std::string& types)
{
    auto* button = new winkit::TToolButton2();  // owned by the tool bar
    button->setText(Q(kCalcIndicators));
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    button->AttachToToolBar(toolBar);
    const bool all = types.find('*') != std::string::npos;
    FillIndicatorTree(all ? AllIndicators(task) : FilterIndicatorsByType(task, types), button->Tree().Tree());
    return button;
}

}  // namespace qs::workbook
