/*
 * Builds a dialog whose grid rows each hold an indicator, a title and, with withMethod, a
 * statistics method. Rows are filled in three ways: by picking cells on sheets through the
 * messenger's area-selection hook, by the indicator tree button, or through the formula wizard
 * from column 2's ellipsis. The hook is installed in the constructor and dropped in Finish. Column
 * 0 marks the current row, and column 1 numbers the rows that have an indicator. PickUpCellsDlg
 * waits in its own event loop, and on accept returns the lines AcceptIndicatorRows produced.
 */
#include "workbook/ui/PickUpCells.h"
#include "platform/ui/qt/StepAside.h"

#include "lib/RtlText.h"
#include "platform/ui/UserInteraction.h"
#include "platform/ui/qt/QtText.h"
#include "share/api/report/Report.h"
#include "share/api/task/Task.h"
#include "winkit/ui/EnhanceStrGrid.h"
#include "winkit/ui/ToolButton2.h"
#include "winkit/ui/Treeview.h"
#include "workbook/rules/FormulaTexts.h"
#include "workbook/ui/FormulaWizard.h"
#include "workbook/ui/RpSheet.h"

#include <QApplication>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidgetItem>
#include <QVBoxLayout>

namespace qs::workbook {

namespace {

}  // namespace

TPickUpCellsForm::TPickUpCellsForm(api::TReport& report, const std::string& allowed, bool withMethod,
                                   QWidget* parent)
    : QDialog(parent), m_report(report), m_allowed(allowed), m_withMethod(withMethod)
{
    setWindowTitle(Q(kPickerCaption));
    auto* layout = new QVBoxLayout(this);
    auto* bar = new QToolBar(this);
    layout->addWidget(bar);
    m_grid = new winkit::TEnhanceStrGrid(this);
    // Columns: 0 is the current-row marker, 1 the number, 2 the indicator, 3 the title and 4 the
    // method.
    m_grid->setColumnCount(withMethod ? 5 : 4);
    QStringList titles{QString(), Q("序号"), Q("指标"), Q("标题")};
    if (withMethod) titles << Q("统计方法");
    m_grid->setHorizontalHeaderLabels(titles);
    m_grid->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    m_grid->verticalHeader()->hide();
    m_grid->setColumnWidth(0, 16);
    m_grid->setColumnWidth(1, 40);
    m_grid->setColumnWidth(2, 200);
    m_grid->setColumnWidth(3, 140);
    m_grid->setRowCount(kStartRows);
    m_grid->setStyleSheet(QStringLiteral("QTableWidget::item:focus { border: 2px solid red; }"));
    // Columns 0 and 1 are read-only. Column 2 gets an ellipsis that opens EditIndicator, and
    // column 4 a pick list of kAggregateMethods.
    m_grid->OnGetEditStyle = [this](winkit::TEditStyle& style, bool& readOnly) {
        const int column = CurrentColumn();
        readOnly = column < 2;
        style = column == 2   ? winkit::TEditStyle::Ellipsis
                : column == 4 ? winkit::TEditStyle::PickList
                              : winkit::TEditStyle::Simple;
    };
    m_grid->OnGetValueList = [](std::vector<std::string>& list) {
        for (const char* method : kAggregateMethods) list.emplace_back(method);
    };
    m_grid->OnBtnNotify = [this](QWidget*) { EditIndicator(); };
    m_grid->OnChange = [this](winkit::TEnhanceStrGrid&) { Renumber(); };
    connect(m_grid, &QTableWidget::currentCellChanged, this,
            [this](int row, int column, int oldRow, int oldColumn) {
                // The current cell may not move past the first free row or into columns 0 and 1
                // while it was on a selectable cell. Signals are blocked so that moving it back
                // does not re-enter. Example: with rows 0 and 1 filled, clicking row 5 returns to
                // the old cell.
                if (!Selectable(row, column) && Selectable(oldRow, oldColumn)) {
                    const QSignalBlocker block(m_grid);
                    m_grid->setCurrentCell(oldRow, oldColumn);
                }
                for (int r = 0; r < m_grid->rowCount(); ++r)
                    m_grid->SetCell(0, r, r == m_grid->currentRow() ? "▶" : "");
            });
    layout->addWidget(m_grid, 1);

    const auto addButton = [&](const char* caption, auto&& work) {
        QAction* action = bar->addAction(Q(caption));
        connect(action, &QAction::triggered, this, work);
        return action;
    };
    // The indicator button appears only with methods and a task. Its tree accepts only leaves that
    // have a parent, so top-level group nodes are refused.
    if (withMethod && report.Task)
        CreateIndicatorButton(*report.Task, *bar, "*")
            ->SetOnTreeSelect([this](winkit::TToolButton2&, QTreeWidgetItem* item, bool& allow) {
                allow = item && item->childCount() == 0 && item->parent();
                if (allow) ChooseIndicator(item->text(0).toStdString());
            });
    addButton("增加一行", [this] { AddRow(); });
    addButton("插入一行", [this] { InsertRow(); });
    addButton("删除此行", [this] { DeleteRow(); });
    addButton("清空", [this] { ClearAll(); });
    if (withMethod) addButton("去掉小数", [this] { RemoveDecimals(); });

    auto* buttons = new QHBoxLayout();
    buttons->addStretch();
    auto* ok = new QPushButton(Q("确定"), this);
    auto* cancel = new QPushButton(Q("取消"), this);
    ok->setAutoDefault(false);
    cancel->setAutoDefault(false);
    connect(ok, &QPushButton::clicked, this, [this] { Accept(); });
    connect(cancel, &QPushButton::clicked, this, [this] { reject(); });
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    resize(withMethod ? 600 : 500, 360);
    // Picking works as soon as the form exists, and Finish removes the hook.
    m_pickHook.emplace(Messenger().OnSelectArea,
                       [this](TRpSheet* sheet, TCellArea area) { PickCell(sheet, area); });
    SelectCell(0, 2);
}

TPickUpCellsForm::~TPickUpCellsForm() = default;

// The grid grows to reach row. Columns 0 and 1 are left for the marker and Renumber.
void TPickUpCellsForm::SetRow(int row, const TIndicatorLine& line)
{
    if (row >= m_grid->rowCount()) m_grid->setRowCount(row + 1);
    m_grid->SetCell(2, row, line.Indicator);
    m_grid->SetCell(3, row, line.Title);
    if (m_withMethod) m_grid->SetCell(4, row, line.Method);
}

// Each line goes into the first free row, and one row is added after it, so a blank row always
// follows the filled ones.
void TPickUpCellsForm::Fill(const std::vector<std::string>& lines)
{
    for (const std::string& text : lines) {
        TIndicatorLine line = SplitIndicatorLine(text);
        line.Title = ShownTitle(line);
        SetRow(FirstFreeRow(), line);
        m_grid->setRowCount(m_grid->rowCount() + 1);
    }
    Renumber();
    SelectCell(0, 2);
}

std::vector<TIndicatorLine> TPickUpCellsForm::Rows() const
{
    std::vector<TIndicatorLine> rows;
    for (int r = 0; r < m_grid->rowCount(); ++r)
        rows.push_back(
            {m_grid->Cell(2, r), m_grid->Cell(3, r), m_withMethod ? m_grid->Cell(4, r) : std::string()});
    return rows;
}

// A row is free when indicator, title and method are all empty. With none free, the answer is the
// row count, one past the last row.
int TPickUpCellsForm::FirstFreeRow() const
{
    const std::vector<TIndicatorLine> rows = Rows();
    for (std::size_t r = 0; r < rows.size(); ++r)
        if (rows[r].Indicator.empty() && rows[r].Title.empty() && rows[r].Method.empty())
            return static_cast<int>(r);
    return static_cast<int>(rows.size());
}

// Rows up to and including the first free one are selectable, in columns 2 through LastColumn.
bool TPickUpCellsForm::Selectable(int row, int column) const
{
    return row >= 0 && row <= FirstFreeRow() && column >= 2 && column <= LastColumn();
}

void TPickUpCellsForm::SelectCell(int row, int column)
{
    if (row >= m_grid->rowCount()) m_grid->setRowCount(row + 1);
    m_grid->setCurrentCell(row, column);
}

int TPickUpCellsForm::CurrentRow() const { return m_grid->currentRow(); }
int TPickUpCellsForm::CurrentColumn() const { return m_grid->currentColumn(); }

// Signals are blocked because SetCell would fire OnChange, which calls Renumber again. Example:
// indicators in rows 0 and 2 with row 1 blank give "1", "", "2".
void TPickUpCellsForm::Renumber()
{
    const QSignalBlocker block(m_grid);
    int number = 0;
    for (int r = 0; r < m_grid->rowCount(); ++r)
        m_grid->SetCell(1, r, lib::Trim(m_grid->Cell(2, r)).empty() ? "" : std::to_string(++number));
}

// Only the area's top-left cell is used. PickIndicatorCell decides against the allowed types. No
// result, or one not taken, is ignored, and an error is shown.
void TPickUpCellsForm::PickCell(TRpSheet* sheet, TCellArea area)
{
    api::TReport* report = sheet ? sheet->Report() : nullptr;
    api::TCell* cell = report ? report->GetCell(area.Row, area.Col) : nullptr;
    if (!cell) return;
    const int column = CurrentColumn();
    const std::optional<TPickedCell> picked = PickIndicatorCell(m_report, m_allowed, *cell, column);
    if (!picked) return;
    if (!picked->Error.empty()) {
        qs::ui::ShowError(picked->Error);
        return;
    }
    if (!picked->Taken) return;
    const int row = std::max(CurrentRow(), 0);
    // On the last row the grid grows first, so the move to the next row has somewhere to go.
    if (row == m_grid->rowCount() - 1) m_grid->setRowCount(m_grid->rowCount() + 1);
    // A pick in column 3 sets only the title and moves down. Otherwise the indicator is set and
    // the caret moves to the title, or to the next row when the pick brought a title.
    if (column == 3) {
        m_grid->SetCell(3, row, picked->Title);
        SelectCell(row + 1, 2);
    } else {
        m_grid->SetCell(2, row, picked->Indicator);
        SelectCell(row, 3);
        if (!picked->Title.empty()) {
            m_grid->SetCell(3, row, picked->Title);
            SelectCell(row + 1, 2);
        }
    }
    Renumber();
}

void TPickUpCellsForm::ChooseIndicator(const std::string& name)
{
    const int row = CurrentRow();
    if (!Selectable(row, CurrentColumn())) return;
    m_grid->SetCell(2, row, "%" + name + "%");
    m_grid->SetCell(3, row, name);
    Renumber();
}

void TPickUpCellsForm::AddRow() { m_grid->setRowCount(m_grid->rowCount() + 1); }

// All rows are rewritten after a blank line is inserted at the current row, clamped to the row
// count, so every later row shifts down by one.
void TPickUpCellsForm::InsertRow()
{
    const int row = std::max(CurrentRow(), 0);
    std::vector<TIndicatorLine> rows = Rows();
    rows.insert(rows.begin() + std::min<std::ptrdiff_t>(row, static_cast<std::ptrdiff_t>(rows.size())),
                TIndicatorLine{});
    m_grid->setRowCount(static_cast<int>(rows.size()));
    for (std::size_t r = 0; r < rows.size(); ++r) SetRow(static_cast<int>(r), rows[r]);
    Renumber();
}

// The erased row is replaced by a blank one at the end, so the row count stays the same while the
// later rows shift up.
void TPickUpCellsForm::DeleteRow(bool ask)
{
    const int row = CurrentRow();
    if (row < 0 || (ask && !qs::ui::Confirm(kAskDeleteRow))) return;
    std::vector<TIndicatorLine> rows = Rows();
    rows.erase(rows.begin() + row);
    rows.push_back({});
    for (std::size_t r = 0; r < rows.size(); ++r) SetRow(static_cast<int>(r), rows[r]);
    Renumber();
}

// Clearing resets the grid to kStartRows empty rows with the caret on the first indicator cell.
void TPickUpCellsForm::ClearAll(bool ask)
{
    if (ask && !qs::ui::Confirm(kAskClearAll)) return;
    m_grid->clearContents();
    m_grid->setRowCount(kStartRows);
    Renumber();
    SelectCell(0, 2);
}

void TPickUpCellsForm::RemoveDecimals()
{
    const std::vector<TIndicatorLine> rows = Rows();
    for (std::size_t r = 0; r < rows.size(); ++r)
        m_grid->SetCell(2, static_cast<int>(r), WithoutDecimals(m_report, rows[r]));
}

// On failure the error is shown and the form stays open. On success the result holds
// AcceptIndicatorRows' lines, not the raw grid.
bool TPickUpCellsForm::Accept()
{
    std::string error;
    std::optional<std::vector<std::string>> lines = AcceptIndicatorRows(m_report, m_allowed, Rows(), error);
    if (!lines) {
        qs::ui::ShowError(error);
        return false;
    }
    m_result = std::move(*lines);
    m_accepted = true;
    Finish();
    return true;
}

// The formula wizard runs inside a TStepAside scope, with any result type and no local names. The
// cell changes only when the user accepts.
void TPickUpCellsForm::EditIndicator()
{
    const int row = CurrentRow();
    if (row < 0) return;
    std::string formula = m_grid->Cell(2, row);
    bool accepted = false;
    {
        qs::ui::TStepAside aside(this);
        accepted = EditFormulaDlg(&m_report, kIndicatorTitle, formula, '*', false, "", false, false);
    }
    if (accepted) {
        m_grid->SetCell(2, row, formula);
        Renumber();
    }
}

void TPickUpCellsForm::reject()
{
    m_accepted = false;
    Finish();
}

// m_pickHook also marks the form as open. Once it is reset, later calls return at once, so
// OnClosed fires only once.
void TPickUpCellsForm::Finish()
{
    if (!m_pickHook) return;
    QDialog::done(m_accepted ? QDialog::Accepted : QDialog::Rejected);
    m_pickHook.reset();
    if (OnClosed) OnClosed(m_accepted);
}

void ClosePickUpForms(const api::TTask& task)
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* form = dynamic_cast<TPickUpCellsForm*>(widget); form && form->Report().Task == &task)
            form->reject();
}

// list is replaced only on accept, and is otherwise left as it came in.
bool PickUpCellsDlg(api::TReport& report, std::vector<std::string>& list, const std::string& allowed,
                    bool withMethod)
{
    TPickUpCellsForm form(report, allowed, withMethod);
    form.Fill(list);
    QEventLoop loop;
    form.OnClosed = [&loop](bool) { loop.quit(); };
    form.show();
    loop.exec();
    if (!form.Accepted()) return false;
    list = form.Result();
    return true;
}

}  // namespace qs::workbook
