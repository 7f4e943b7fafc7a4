/*
 * Runs a wizard that changes unit codes in batch. It either hands off to the manual batch window
 * or applies a condition formula and a code formula over the chosen periods. Five pages in a
 * stacked widget follow the TPage order: strategy, periods, formulas, a confirmation grid of
 * proposals and progress. ShowPage sets the subtitle and which navigation buttons show. Next
 * validates each page and, on the formula page, builds the proposals that the grid's model reads
 * by reference; Start then runs the ticked proposals with the progress page as reporter. The
 * window deletes itself on close, and ChangeUnitCodesByFormula waits on a local event loop until
 * that happens, reporting whether a run started.
 */
#include "units/ui/FormulaCodeChangeWizard.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTableView>
#include <QVBoxLayout>

#include "lib/ui/VclProgress.h"
#include "platform/base/Error.h"
#include "platform/ui/qt/QtText.h"
#include "share/api/task/Task.h"
#include "units/Texts.h"
#include "units/ui/BatchCodeChangeWindow.h"
#include "winkit/Dialogs.h"

namespace qs::units::ui {

using qs::Q;

// The proposals as the confirmation page's grid shows them; a click on the last column ticks or unticks.
class TProposalModel : public QAbstractTableModel {
public:
    // rows is the wizard's proposal vector, held by reference; the task supplies period captions.
    TProposalModel(api::TTask& task, std::vector<TCodeChangeProposal>& rows, QObject* parent)
        : QAbstractTableModel(parent), m_task(task), m_rows(rows)
    {
    }
    int rowCount(const QModelIndex& parent) const override
    {
        return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
    }
    // Six fixed columns matching the captions below, with column 5 as the tick.
    int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : 6; }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        static const char* const captions[] = {"报表期", "原代码", "新代码", "单位名称", "类型", "是否修改"};
        if (role != Qt::DisplayRole || orientation != Qt::Horizontal || section < 0 || section > 5) return {};
        return Q(captions[section]);
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        // Only display text is given, so the tick shows as yes or no text rather than a check box.
        if (role != Qt::DisplayRole || !index.isValid()) return {};
        const TCodeChangeProposal& row = m_rows[static_cast<std::size_t>(index.row())];
        switch (index.column()) {
        case 0: return Q(m_task.BbqToCaption(row.Bbq));
        case 1: return Q(row.SrcId);
        case 2: return Q(row.DestId);
        case 3: return Q(row.UserName);
        case 4: return Q(row.Btype);
        // Column 5 shows the tick as text.
        default: return Q(row.Checked ? texts::kYes : texts::kNo);
        }
    }
    void Reload()
    {
        beginResetModel();
        endResetModel();
    }
    void Toggle(int row)
    {
        // Rows out of range are ignored, and only the tick cell of the toggled row is repainted.
        if (row < 0 || row >= static_cast<int>(m_rows.size())) return;
        m_rows[static_cast<std::size_t>(row)].Checked = !m_rows[static_cast<std::size_t>(row)].Checked;
        dataChanged(index(row, 5), index(row, 5));
    }

private:
    api::TTask& m_task;
    std::vector<TCodeChangeProposal>& m_rows;
};

namespace {

QPlainTextEdit* FormulaBox(QWidget* parent)
{
    auto* box = new QPlainTextEdit(parent);
    // Keeps each formula box to a few lines, leaving room for the examples below.
    box->setMaximumHeight(60);
    return box;
}

}  // namespace

TfrmUpdateBbhId::TfrmUpdateBbhId(api::TTask& task, QWidget* parent) : QDialog(parent), m_task(task)
{
    // The window deletes itself when closed; ChangeUnitCodesByFormula relies on this to end its
    // wait.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(Q(texts::kFormulaWizardCaption));
    auto* layout = new QVBoxLayout(this);
    m_title = new QLabel(this);
    m_subtitle = new QLabel(this);
    layout->addWidget(m_title);
    layout->addWidget(m_subtitle);
    m_pages = new QStackedWidget(this);
    layout->addWidget(m_pages, 1);

    // Pages must be added in TPage order, because Page() and ShowPage treat the stack index as the
    // page value.
    auto* first = new QGroupBox(Q("选项"), m_pages);
    auto* firstLayout = new QVBoxLayout(first);
    m_manual = new QRadioButton(Q("手工拾取方式"), first);
    m_byFormula = new QRadioButton(Q("定义公式成批修改"), first);
    m_byFormula->setChecked(true);
    firstLayout->addWidget(m_manual);
    firstLayout->addWidget(m_byFormula);
    firstLayout->addStretch();
    m_pages->addWidget(first);

    auto* periods = new QGroupBox(Q("报表期"), m_pages);
    auto* periodLayout = new QVBoxLayout(periods);
    m_periods = new QListWidget(periods);
    // Periods are listed newest first and all start ticked. The period key is stored in UserRole,
    // and the caption is only for display.
    for (const std::string& bbq : PeriodsNewestFirst(task)) {
        auto* item = new QListWidgetItem(Q(task.BbqToCaption(bbq)), m_periods);
        item->setData(Qt::UserRole, Q(bbq));
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Checked);
    }
    periodLayout->addWidget(m_periods);
    auto* periodButtons = new QHBoxLayout;
    auto* all = new QPushButton(Q("全选"), periods);
    auto* none = new QPushButton(Q("全不选"), periods);
    connect(all, &QPushButton::clicked, this, [this] { SetAllPeriods(true); });
    connect(none, &QPushButton::clicked, this, [this] { SetAllPeriods(false); });
    periodButtons->addWidget(all);
    periodButtons->addWidget(none);
    periodButtons->addStretch();
    periodLayout->addLayout(periodButtons);
    m_pages->addWidget(periods);

    auto* option = new QWidget(m_pages);
    auto* optionLayout = new QVBoxLayout(option);
    optionLayout->addWidget(new QLabel(Q("满足条件的报表户:"), option));
    m_condition = FormulaBox(option);
    optionLayout->addWidget(m_condition);
    optionLayout->addWidget(new QLabel(Q("修改后的报表户:"), option));
    m_code = FormulaBox(option);
    optionLayout->addWidget(m_code);
    auto* example = new QLabel(Q("例1：代码以1101开头的报表户改为以1102开头\n"
                                 "    满足条件的报表户：left(id(),4)=\"1101\"\n"
                                 "    修改后的报表户：\"1102\"^MID(id(),4,15)\n"
                                 "例2：所有报表户代码前加上六位地区码\n"
                                 "    满足条件的报表户：true 或者为空\n"
                                 "    修改后的报表户：xxb->c16^id()"),
                               option);
    example->setTextInteractionFlags(Qt::TextSelectableByMouse);
    optionLayout->addWidget(example);
    optionLayout->addStretch();
    m_pages->addWidget(option);

    auto* conform = new QWidget(m_pages);
    auto* conformLayout = new QVBoxLayout(conform);
    m_grid = new QTableView(conform);
    // The model reads m_proposals directly, so it must be reloaded whenever that vector is
    // replaced.
    m_model = new TProposalModel(task, m_proposals, m_grid);
    m_grid->setModel(m_model);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->verticalHeader()->setDefaultSectionSize(20);
    // Clicking the last column toggles that proposal's tick; clicks on other columns only select.
    connect(m_grid, &QTableView::clicked, this, [this](const QModelIndex& index) {
        if (index.column() == 5) m_model->Toggle(index.row());
    });
    conformLayout->addWidget(m_grid);
    auto* gridButtons = new QHBoxLayout;
    auto* allRows = new QPushButton(Q("全选"), conform);
    auto* noRows = new QPushButton(Q("全不选"), conform);
    connect(allRows, &QPushButton::clicked, this, [this] { SetAllProposals(true); });
    connect(noRows, &QPushButton::clicked, this, [this] { SetAllProposals(false); });
    gridButtons->addWidget(allRows);
    gridButtons->addWidget(noRows);
    gridButtons->addStretch();
    conformLayout->addLayout(gridButtons);
    m_pages->addWidget(conform);

    m_progress = new lib::TVCLProgress(m_pages);
    m_pages->addWidget(m_progress);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    // Each button calls a member through a pointer inside a catch that shows any std::exception,
    // such as the no-period error thrown by Next.
    const auto button = [&](const char* caption, auto slot) {
        auto* b = new QPushButton(Q(caption), this);
        connect(b, &QPushButton::clicked, this, [this, slot] {
            try {
                (this->*slot)();
            } catch (const std::exception& e) {
                winkit::ShowExceptionBox(e);
            }
        });
        buttons->addWidget(b);
        return b;
    };
    m_prev = button("< 上一步(&B)", &TfrmUpdateBbhId::Prev);
    m_next = button("下一步(&N) >", &TfrmUpdateBbhId::Next);
    m_start = button("开始", &TfrmUpdateBbhId::Start);
    // Finish closes the window, which also deletes it.
    m_finish = button("完成", &TfrmUpdateBbhId::close);
    m_cancel = button("取消(&C)", &TfrmUpdateBbhId::CancelClicked);
    layout->addLayout(buttons);
    resize(640, 480);
    // Called last because ShowPage sets the visibility of the buttons created just above.
    ShowPage(pgFirst);
}

TfrmUpdateBbhId::~TfrmUpdateBbhId() = default;

TfrmUpdateBbhId::TPage TfrmUpdateBbhId::Page() const { return static_cast<TPage>(m_pages->currentIndex()); }

void TfrmUpdateBbhId::ShowPage(TPage page)
{
    static const char* const subtitles[] = {
        "请选择成批修改报表户代码的策略",
        "请选择修改哪些期的报表户代码",
        "请选择修改的策略,点击下一步开始检索修改的报表户代码",
        "请确认修改的报表户代码,点击\"开始按钮则开始执行修改操作\"",
        "等待修改结束后点击\"完成\"按钮.",
    };
    // The stack index equals the page value, and the subtitles are indexed the same way.
    m_pages->setCurrentIndex(page);
    m_title->setText(Q(page == pgProgress ? "进度" : "选项"));
    m_subtitle->setText(Q(subtitles[page]));
    // Prev shows on the middle three pages and Next on the first three; Cancel is not touched
    // here.
    m_prev->setVisible(page == pgDefault || page == pgOption || page == pgConform);
    m_next->setVisible(page == pgFirst || page == pgDefault || page == pgOption);
    m_start->setVisible(page == pgConform);
    m_finish->setVisible(page == pgProgress);
    // Finish always starts disabled, and Start enables it when the run ends.
    m_finish->setEnabled(false);
}

std::vector<std::string> TfrmUpdateBbhId::TickedPeriods() const
{
    std::vector<std::string> ticked;
    // Collects period keys from UserRole, in list order, newest first.
    for (int i = 0; i < m_periods->count(); ++i)
        if (m_periods->item(i)->checkState() == Qt::Checked)
            ticked.push_back(m_periods->item(i)->data(Qt::UserRole).toString().toStdString());
    return ticked;
}

void TfrmUpdateBbhId::SetAllPeriods(bool ticked)
{
    for (int i = 0; i < m_periods->count(); ++i)
        m_periods->item(i)->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
}

void TfrmUpdateBbhId::SetAllProposals(bool checked)
{
    // A full reset rather than per-row signals, since every row's tick may change.
    for (TCodeChangeProposal& row : m_proposals) row.Checked = checked;
    m_model->Reload();
}

void TfrmUpdateBbhId::Next()
{
    switch (Page()) {
    case pgFirst:
        // The manual choice hands off to the batch window with the caller's callback, or a no-op
        // when none is set, then closes the wizard without further pages.
        if (m_manual->isChecked()) {
            BatchChangeUnitCodes(
                m_task, ManualDataChanged ? ManualDataChanged : [] {});
            close();
            return;
        }
        ShowPage(pgDefault);
        return;
    case pgDefault:
        // An empty period selection throws; the button handler shows the error and the page stays.
        if (TickedPeriods().empty()) throw Exception(texts::kNoPeriodTicked);
        ShowPage(pgOption);
        return;
    case pgOption: {
        const std::string condition = m_condition->toPlainText().toStdString();
        const std::string code = m_code->toPlainText().toStdString();
        // False from the check keeps the wizard on the formula page.
        if (!CheckCodeFormulas(m_task, condition, code)) return;
        // Proposals are rebuilt on every pass, so going back and then forward again discards
        // earlier ticks.
        m_proposals = ProposeCodeChanges(m_task, TickedPeriods(), condition, code);
        m_model->Reload();
        ShowPage(pgConform);
        return;
    }
    // The confirmation and progress pages have no Next action.
    default: return;
    }
}

void TfrmUpdateBbhId::Prev()
{
    // Steps back one page only from the periods, formula or confirmation page; the progress page
    // cannot go back.
    if (Page() > pgFirst && Page() < pgProgress) ShowPage(static_cast<TPage>(Page() - 1));
}

void TfrmUpdateBbhId::Start()
{
    ShowPage(pgProgress);
    // m_changed and RunStarted are set before the run, so a run that fails or is cancelled still
    // counts as a change.
    m_running = true;
    m_changed = true;
    if (RunStarted) RunStarted();
    try {
        RunCodeChangeProposals(m_task, m_proposals, *m_progress);
        // Cancel is hidden only after a run that returns normally; Finish is then the way out.
        m_cancel->hide();
    } catch (const std::exception& e) {
        m_running = false;
        m_finish->setEnabled(true);
        // A close requested during the run, by Cancel or the window's close, wins over the error:
        // the window closes silently.
        if (m_closeAfterRun) {
            close();
            return;
        }
        // Otherwise the error goes to the button's catch, and the window stays on the progress
        // page with Finish enabled.
        throw;
    }
    m_running = false;
    m_finish->setEnabled(true);
    // A close requested during a run that succeeded takes effect here.
    if (m_closeAfterRun) close();
}

void TfrmUpdateBbhId::CancelClicked()
{
    // Nothing happens unless the user confirms.
    if (!winkit::ConfirmBox(texts::kConfirmQuit)) return;
    // Cancellation is signalled to the progress object even when no run is active.
    m_progress->Cancelled();
    // A run in progress ends at its next step and closes the window then.
    if (m_running)
        m_closeAfterRun = true;
    else
        close();
}

void TfrmUpdateBbhId::closeEvent(QCloseEvent* event)
{
    // While running, closing is refused and turned into a cancel plus a deferred close, so the
    // window is not deleted during RunCodeChangeProposals.
    if (m_running) {
        m_progress->Cancelled();
        m_closeAfterRun = true;
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

bool ChangeUnitCodesByFormula(api::TTask& task, const std::function<void()>& manualDataChanged)
{
    // The window is parented to the active window and watched through QPointer, which becomes null
    // once the window deletes itself.
    QPointer<TfrmUpdateBbhId> window = new TfrmUpdateBbhId(task, QApplication::activeWindow());
    window->ManualDataChanged = manualDataChanged;
    bool changed = false;
    // changed becomes true when a run starts, whatever its outcome; the manual path never sets it.
    window->RunStarted = [&changed] { changed = true; };
    QEventLoop loop;
    // The local loop blocks this call until the window is destroyed, which WA_DeleteOnClose causes
    // on close.
    QObject::connect(window, &QObject::destroyed, &loop, &QEventLoop::quit);
    window->show();
    // The loop is skipped if the window is already gone, since destroyed would not fire again.
    if (window) loop.exec();
    return changed;
}

}  // namespace qs::units::ui
