/*
 * Implements the floating query-by-example bar and the confirmation dialog shown before a query.
 * Only one bar exists at a time, reached through a static QPointer; it deletes itself on close,
 * after which GetQBEOptionForm makes a new one. Bind points the bar at a task and its
 * TRangeCondition. Execute hides the bar and fires the query-executed event; a Commit made during
 * that event either stores the settings or marks the bar refused and shows it again, which keeps
 * it open. The confirmation shows TQbeConfirmation's rows, toggles cells on double-click and hands
 * the result to the model on Start.
 */
#include "analysis/ui/QbeWindows.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "analysis/QbeQuery.h"
#include "analysis/Texts.h"
#include "analysis/ui/FilterDialogs.h"
#include "platform/base/Error.h"
#include "platform/ui/qt/QtText.h"
#include "share/api/task/Task.h"
#include "workbook/engine/Messenger.h"

namespace qs::analysis::ui {

namespace {

using qs::ui::ToQString;
using qs::ui::ToUtf8;

QPointer<TfrmQBEOption>& BarPointer()
{
    // QPointer turns null when the bar is deleted, so a closed bar is never returned.
    static QPointer<TfrmQBEOption> bar;
    return bar;
}

constexpr char kCheckMark[] = "√";

}  // namespace

// ---- the bar ----

TfrmQBEOption::TfrmQBEOption(QWidget* parent) : QDialog(parent, Qt::Tool | Qt::FramelessWindowHint)
{
    setWindowTitle(ToQString(texts::kQbeBarCaption));
    // Closing deletes the bar, so no caller may keep a pointer or reference to it past close.
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    auto* layout = new QVBoxLayout(this);
    auto* title = new QLabel(ToQString(texts::kQbeBarCaption), this);
    layout->addWidget(title);

    auto* conditionRow = new QHBoxLayout;
    conditionRow->addWidget(new QLabel(ToQString(texts::kQbeConditionLabel), this));
    conditionEdit = new QLineEdit(this);
    conditionEdit->setToolTip(ToQString(texts::kQbeConditionHint));
    conditionRow->addWidget(conditionEdit, 1);
    formulaButton = new QPushButton(QStringLiteral("..."), this);
    formulaButton->setToolTip(ToQString(texts::kQbeDefineCondition));
    conditionRow->addWidget(formulaButton);
    filterButton = new QPushButton(ToQString(texts::kQbeInsertFilter), this);
    conditionRow->addWidget(filterButton);
    layout->addLayout(conditionRow);

    auto* choiceRow = new QHBoxLayout;
    andRadio = new QRadioButton(ToQString(texts::kQbeAnd), this);
    andRadio->setToolTip(ToQString(texts::kQbeAndHint));
    orRadio = new QRadioButton(ToQString(texts::kQbeOr), this);
    orRadio->setToolTip(ToQString(texts::kQbeOrHint));
    summaryBox = new QCheckBox(ToQString(texts::kQbeIncludeSummary), this);
    summaryBox->setToolTip(ToQString(texts::kQbeIncludeSummaryHint));
    choiceRow->addWidget(andRadio);
    choiceRow->addWidget(orRadio);
    choiceRow->addWidget(summaryBox);
    layout->addLayout(choiceRow);

    auto* buttonRow = new QHBoxLayout;
    executeButton = new QPushButton(ToQString(texts::kQbeExecute), this);
    executeButton->setDefault(true);
    leaveButton = new QPushButton(ToQString(texts::kQbeLeave), this);
    buttonRow->addWidget(executeButton);
    buttonRow->addWidget(leaveButton);
    layout->addLayout(buttonRow);

    connect(formulaButton, &QPushButton::clicked, this, [this] { EditCondition(); });
    connect(filterButton, &QPushButton::clicked, this, [this] { InsertFilter(); });
    connect(executeButton, &QPushButton::clicked, this, [this] { Execute(); });
    connect(leaveButton, &QPushButton::clicked, this, [this] { Leave(); });
}

void TfrmQBEOption::Bind(api::TTask* task, api::TRangeCondition* settings)
{
    m_task = task;
    m_settings = settings;
    conditionEdit->setText(settings ? ToQString(settings->Text) : QString());
    // No settings, or a nonzero Connector, checks And; a zero Connector checks Or. The summary box
    // is checked only for a nonzero AllUnits.
    const bool joinAnd = !settings || settings->Connector != 0;
    andRadio->setChecked(joinAnd);
    orRadio->setChecked(!joinAnd);
    summaryBox->setChecked(settings && settings->AllUnits != 0);
}

int TfrmQBEOption::Commit()
{
    // An unbound bar stores nothing and reports 0.
    if (!m_task || !m_settings) return 0;
    const std::string condition = ToUtf8(conditionEdit->text());
    if (CheckQbeCondition(m_task, condition) != TQbeCheck::Valid) {
        // m_refused tells Execute, once the event returns, to keep the bar; show() brings back the
        // bar Execute hid.
        m_refused = true;
        m_idle = true;
        show();
        return 0;
    }
    StoreQbeSettings(*m_task, *m_settings, condition, andRadio->isChecked(), summaryBox->isChecked());
    return 1;
}

void TfrmQBEOption::Execute()
{
    // Both flags are reset first, so only a refusal during this event leaves m_refused set.
    m_idle = false;
    m_refused = false;
    hide();
    workbook::Messenger().DoQueryExecuted(this);
    if (m_refused) return;  // the main window ran nothing: the bar stays for the condition to be mended
    // With WA_DeleteOnClose, close() schedules deletion through deleteLater, so a later bar comes
    // from GetQBEOptionForm.
    close();
}

void TfrmQBEOption::Leave()
{
    hide();
    // Deletion is deferred, so the member writes below still reach this bar.
    close();
    m_idle = true;
    conditionEdit->clear();
    // The main window's show-all action runs last, and only when one was set.
    if (OnShowAllRecords) OnShowAllRecords();
}

void TfrmQBEOption::EditCondition()
{
    api::TReport* xxb = m_task ? m_task->GetXxbReport() : nullptr;
    // Without a task or an information report, the condition cannot be edited and an Exception is
    // thrown.
    if (!xxb) throw Exception(texts::kQbeNoInformationReport);
    std::string formula = ToUtf8(conditionEdit->text());
    if (ConditionEditor()(xxb, texts::kQbeDefineCondition, formula))
        conditionEdit->setText(ToQString(formula));
}

void TfrmQBEOption::InsertFilter()
{
    if (!m_task) return;
    std::string condition;
    // The manager runs in choose mode; its combined condition replaces the whole edit text rather
    // than being appended.
    if (ChooseFilters(*m_task, condition, this)) conditionEdit->setText(ToQString(condition));
}

void TfrmQBEOption::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    // Both Return keys start the query and Escape leaves the query state, in place of QDialog's
    // default handling.
    case Qt::Key_Enter: Execute(); return;
    case Qt::Key_Escape: Leave(); return;
    default: QDialog::keyPressEvent(event);
    }
}

// The bar has no title bar: pressing anywhere on it drags it.
void TfrmQBEOption::mousePressEvent(QMouseEvent* event)
{
    // Example: bar at (100,100), press at (130,110) gives offset (30,10); dragging to (200,150)
    // moves the bar to (170,140).
    m_dragFrom = event->globalPosition().toPoint() - frameGeometry().topLeft();
    QDialog::mousePressEvent(event);
}

void TfrmQBEOption::mouseMoveEvent(QMouseEvent* event)
{
    // The bar follows the mouse only while the left button is held.
    if (event->buttons() & Qt::LeftButton) move(event->globalPosition().toPoint() - m_dragFrom);
    QDialog::mouseMoveEvent(event);
}

TfrmQBEOption& GetQBEOptionForm()
{
    QPointer<TfrmQBEOption>& bar = BarPointer();
    if (!bar) {
        bar = new TfrmQBEOption;
        // The start position is set only on creation; a bar that still exists keeps its place.
        bar->move(20, 70);
    }
    return *bar;
}

TfrmQBEOption* FindQBEOptionForm() { return BarPointer().data(); }

void ShowQBEOption(api::TTask& task, api::TRangeCondition& settings)
{
    TfrmQBEOption& bar = GetQBEOptionForm();
    // Each call rebinds and reloads the controls from the given settings.
    bar.Bind(&task, &settings);
    bar.show();
}

// ---- the confirmation ----

Tfrmconfirmquerry::Tfrmconfirmquerry(api::TTask& task, QWidget* parent)
    : QDialog(parent), m_confirm(std::make_unique<TQbeConfirmation>(task))
{
    setWindowTitle(ToQString(texts::kQbeConfirmCaption));
    auto* layout = new QVBoxLayout(this);
    // Rows come from the model's count; the column count is fixed.
    list = new QTableWidget(m_confirm->Count(), qcColumnCount, this);
    QStringList headers;
    for (const char* header : texts::kQbeConfirmColumns) headers << ToQString(header);
    list->setHorizontalHeaderLabels(headers);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setShowGrid(true);
    list->setTextElideMode(Qt::ElideRight);
    list->verticalHeader()->hide();
    list->setStyleSheet(QStringLiteral(
        "QTableWidget::item:selected { background: navy; color: palette(highlighted-text); }"));
    for (int row = 0; row < m_confirm->Count(); ++row) FillRow(row);
    layout->addWidget(list);
    summaryBox = new QCheckBox(ToQString(texts::kQbeConfirmSummary), this);
    summaryBox->setChecked(m_confirm->IncludeSummary);
    layout->addWidget(summaryBox);
    layout->addWidget(new QLabel(ToQString(texts::kQbeConfirmNote), this));
    auto* buttons = new QHBoxLayout;
    startButton = new QPushButton(ToQString(texts::kQbeConfirmStart), this);
    startButton->setDefault(true);
    cancelButton = new QPushButton(ToQString(texts::kQbeConfirmCancel), this);
    buttons->addStretch(1);
    buttons->addWidget(startButton);
    buttons->addWidget(cancelButton);
    layout->addLayout(buttons);
    connect(list, &QTableWidget::cellDoubleClicked, this,
            [this](int row, int column) { CellDoubleClicked(row, column); });
    connect(startButton, &QPushButton::clicked, this, [this] { Start(); });
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    resize(640, 320);
}

Tfrmconfirmquerry::~Tfrmconfirmquerry() = default;

void Tfrmconfirmquerry::FillRow(int row)
{
    // A row's enabled flag decides the background of all its cells: white when enabled, gray
    // otherwise.
    const bool enabled = m_confirm->Checked(row, qcEnabled);
    for (int column = 0; column < qcColumnCount; ++column) {
        const bool picture = column == qcEnabled || column == qcAnd || column == qcOr;
        const std::string text =
            picture ? (m_confirm->Checked(row, column) ? kCheckMark : "") : m_confirm->Text(row, column);
        auto* item = new QTableWidgetItem(ToQString(text));
        const bool centred = picture || column == qcNumber || column == qcDetailName;
        item->setTextAlignment((centred ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter);
        item->setBackground(enabled ? QColor(Qt::white) : QColor(Qt::gray));
        list->setItem(row, column, item);
    }
}

void Tfrmconfirmquerry::CellDoubleClicked(int row, int column)
{
    // The whole row is refilled only when Toggle reports a change, since toggling may change the
    // row's enabled shading.
    if (m_confirm->Toggle(row, column)) FillRow(row);
}

void Tfrmconfirmquerry::Start()
{
    // The summary choice goes into the model before Accept.
    m_confirm->IncludeSummary = summaryBox->isChecked();
    m_confirm->Accept();
    accept();
}

std::function<int(Tfrmconfirmquerry&)>& ConfirmQueryRunner()
{
    // A static runner, empty at first; while empty ConfirmQueryDlg uses exec().
    static std::function<int(Tfrmconfirmquerry&)> runner;
    return runner;
}

bool ConfirmQueryDlg(api::TTask& task, QWidget* owner)
{
    // When no confirmation is needed, the query proceeds without showing the dialog.
    if (!NeedsQueryConfirmation(task)) return true;
    Tfrmconfirmquerry dialog(task, owner);
    const int result = ConfirmQueryRunner() ? ConfirmQueryRunner()(dialog) : dialog.exec();
    return result == QDialog::Accepted;
}

}  // namespace qs::analysis::ui
