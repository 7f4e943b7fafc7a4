/*
 * Shows audit result lines in a non-modal window and links each line to its sheet. Callers set the
 * task, add results per report (which BuildResultLines appends to m_records) and call ShowResults.
 * Choosing a line fills the detail memo and the note editor and marks the line's cells on its
 * sheet. A typed note is only flagged in m_noteModified; SaveNote writes it when the selection
 * moves and on saving, reauditing, clearing and closing. m_markedReport, m_grid, m_gridReport and
 * m_recNo tie the window to the workbook, and Closing, run from done, undoes them.
 */
#include "audit/ui/FormAudit.h"

#include "audit/AuditNotes.h"
#include "audit/Texts.h"
#include "audit/ui/UiCommon.h"
#include "formula/Audit.h"
#include "formula/Texts.h"
#include "lib/Printers.h"
#include "lib/RtlText.h"
#include "platform/base/App.h"
#include "platform/base/Error.h"
#include "platform/encoding/Gbk.h"
#include "platform/fs/Path.h"
#include "platform/ui/UserInteraction.h"
#include "platform/ui/qt/QtText.h"
#include "share/api/report/Cell.h"
#include "share/api/report/Report.h"
#include "share/api/task/Task.h"
#include "share/api/task/TaskOption.h"
#include "workbook/ui/D2Grid.h"
#include "workbook/ui/RpSheet.h"
#include "workbook/ui/TaskBook.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace qs::audit::ui {

namespace {

// The slot is kept in the App instance, so one handler serves every window and can be set before
// any window exists.
struct TReauditSlot {
    std::function<void()> handler;
};

}  // namespace

void TFormAudit::SetReauditHandler(std::function<void()> handler)
{
    // An empty function makes Reaudit fall back to the task book's own audit.
    App::Instance().GetOrCreate<TReauditSlot>().handler = std::move(handler);
}

TFormAudit::TFormAudit(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(Q(texts::kAuditCaption));
    // The window is non-modal, so the sheets stay usable while the results are shown.
    setModal(false);
    auto* layout = new QVBoxLayout(this);
    m_list = new QListWidget(this);
    m_list->setObjectName("ListBox1");
    layout->addWidget(m_list, 1);

    auto* panel = new QWidget(this);
    panel->setObjectName("Panel1");
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(0, 0, 0, 0);
    m_detailsButton = new QToolButton(panel);
    m_detailsButton->setObjectName("SpeedButton1");
    m_detailsButton->setText(Q(texts::kDetails));
    m_detailsButton->setCheckable(true);
    m_label = new QLabel(Q(formula::texts::kAuditResultCaption), panel);
    m_label->setObjectName("Label1");
    m_saveButton = new QPushButton(Q(texts::kSaveResults), panel);
    m_saveButton->setObjectName("BitBtn1");
    m_reauditButton = new QPushButton(Q(texts::kReaudit), panel);
    m_reauditButton->setObjectName("BitBtn2");
    m_printButton = new QPushButton(Q(texts::kPrint), panel);
    m_printButton->setObjectName("Button1");
    row->addWidget(m_detailsButton);
    row->addWidget(m_label, 1);
    row->addWidget(m_saveButton);
    row->addWidget(m_reauditButton);
    row->addWidget(m_printButton);
    layout->addWidget(panel);

    m_detailPanel = new QWidget(this);
    m_detailPanel->setObjectName("detailPanel");
    auto* details = new QVBoxLayout(m_detailPanel);
    details->setContentsMargins(0, 0, 0, 0);
    auto* splitter = new QSplitter(Qt::Vertical, m_detailPanel);
    m_memo = new QPlainTextEdit(splitter);
    m_memo->setObjectName("Memo1");
    m_memo->setReadOnly(true);
    auto* copy = new QAction(Q(texts::kCopy), m_memo);
    copy->setObjectName("acopy");
    copy->setShortcut(QKeySequence::Copy);
    // With WidgetShortcut the copy key acts only while the memo has focus, not in the note editor.
    copy->setShortcutContext(Qt::WidgetShortcut);
    connect(copy, &QAction::triggered, m_memo, [this] {
        if (m_memo->hasFocus()) m_memo->copy();
    });
    m_memo->addAction(copy);
    // The note editor's own pop-up offers undo, cut, copy, paste, delete and select all.
    m_note = new QTextEdit(splitter);
    m_note->setObjectName("AuditNoteMemo");
    m_note->setToolTip(Q(texts::kNoteHint));
    m_note->setPlaceholderText(Q(texts::kNoteHint));
    details->addWidget(splitter);
    layout->addWidget(m_detailPanel, 1);
    m_detailPanel->setVisible(false);

    connect(m_list, &QListWidget::currentRowChanged, this, [this](int index) {
        // Clearing the list reports row -1, which is ignored.
        if (index >= 0) Guarded([this, index] { SelectLine(index); });
    });
    connect(m_list, &QListWidget::itemDoubleClicked, this, [this] { m_detailsButton->toggle(); });
    connect(m_detailsButton, &QToolButton::toggled, this, [this](bool on) { ShowDetails(on); });
    // Any change sets the flag, including one made by code, which is why SelectLine blocks this
    // editor's signals while it fills it.
    connect(m_note, &QTextEdit::textChanged, this, [this] { m_noteModified = true; });
    connect(m_saveButton, &QPushButton::clicked, this, [this] { Guarded([this] { SaveLines(); }); });
    connect(m_printButton, &QPushButton::clicked, this, [this] { Guarded([this] { PrintLines(); }); });
    connect(m_reauditButton, &QPushButton::clicked, this, [this] { Guarded([this] { Reaudit(); }); });
}

TFormAudit::~TFormAudit() = default;

void TFormAudit::SetTask(api::TTask* task)
{
    m_task = task;
    // Without a task, the rule is reset to an empty one.
    if (task)
        m_info.SetRule(TaskFormulaRule(*task));
    else
        m_info.SetRule({});
}

void TFormAudit::AddReportResults(api::TReport& report, const api::TReportAudit& audit)
{
    BuildResultLines(report, audit, m_info, m_records);
}

void TFormAudit::ShowResults(bool chooseLine)
{
    {
        // Signals are blocked so that clearing and refilling do not run SelectLine through
        // currentRowChanged on a half-built list.
        const QSignalBlocker quiet(m_list);
        m_list->clear();
        for (const std::string& text : m_records.Texts()) m_list->addItem(Q(text));
    }
    // A selection still in range is kept, otherwise the first line is chosen; with 3 lines a
    // selection of 5 becomes 0, and with no lines it becomes -1.
    if (m_selected < 0 || m_selected >= m_records.Count()) m_selected = m_records.Count() > 0 ? 0 : -1;
    if (!chooseLine) m_selected = -1;
    if (m_selected >= 0) {
        {
            const QSignalBlocker quiet(m_list);
            m_list->setCurrentRow(m_selected);
        }
        // The row is set with signals blocked and SelectLine is called directly, so it runs
        // exactly once even when the row did not change.
        SelectLine(m_selected);
    }
    show();
    raise();
}

void TFormAudit::CloseIfShown()
{
    if (isVisible()) close();
}

api::TReport* TFormAudit::ReportOf(const TCheckResultItem& line) const
{
    return m_task ? m_task->FindReport(line.ReportName) : nullptr;
}

bool TFormAudit::IsRowsLine(const TCheckResultItem& line) const
{
    // A rows line has no row number, formula or tag.
    return line.RowNo == -1 && line.Formula.empty() && line.Tag.empty();
}

bool TFormAudit::NoteEditable(const TCheckResultItem& line) const
{
    // Without a store a typed explanation would be lost: the memo is then read-only.
    if (IsRowsLine(line) || !m_task || !HasNoteStore(*m_task)) return false;
    // With an audit detail report, a note needs both a tag and the line's permission.
    if (m_task->HasAuditDetailReport()) return !line.Tag.empty() && line.CanEditNote;
    // The note sheet keeps the notes of stored items only; a value range's note could not be found again.
    return line.RowNo != -1;
}

void TFormAudit::ClearMarks()
{
    if (!m_markedReport) return;
    // The report may have gone: only a report the task still holds is touched.
    bool held = false;
    if (m_task)
        for (const api::TReportItem& item : m_task->Reports)
            held = held || item.Object.get() == m_markedReport;
    if (held) formula::TAuditor(*m_markedReport).MarkAuditCells(false, 1);
    // This is reset even when the report was not held, so the next call skips it.
    m_markedReport = nullptr;
}

void TFormAudit::ClearResults()
{
    // A note typed for a line is kept before the lines go (a new audit refills the window).
    Guarded([this] { SaveNote(); });
    m_records.Clear();
    const QSignalBlocker quiet(m_list);
    m_list->clear();
    m_memo->clear();
}

void TFormAudit::SaveNote()
{
    if (!m_noteModified) return;
    // The flag is cleared before the checks, so text typed for a line that takes no note is
    // dropped.
    m_noteModified = false;
    TCheckResultItem* line = m_records.GetItem(m_selected);
    if (!line || !m_task || !NoteEditable(*line)) return;
    SaveLineNote(*m_task, *line, m_note->toPlainText().toStdString());
}

workbook::TRpDBGrid* TFormAudit::LiveGrid() const
{
    workbook::TTaskBook* book = OpenTaskBook();
    api::TReport* report = m_grid && m_task && book ? m_task->FindReport(m_gridReport) : nullptr;
    workbook::TRpSheet* sheet = report ? book->FindBookSheet(*report, false) : nullptr;
    // m_grid is returned only while its report's sheet is open (it is not opened here) and still
    // shows that grid.
    return sheet && sheet->Grid() == m_grid ? m_grid : nullptr;
}

void TFormAudit::MarkLine(const TCheckResultItem& line)
{
    api::TReport* report = ReportOf(line);
    if (!report) return;  // its report went: nothing opens and no mark changes
    workbook::TTaskBook* book = OpenTaskBook();
    workbook::TRpSheet* sheet = book ? book->FindBookSheet(*report, true) : nullptr;
    if (workbook::TRpDBGrid* grid = LiveGrid(); grid && m_recNo > 0) {
        std::string cells = line.Cells;
        // "A1" becomes "A1;", while "A1;B2" and a blank list stay as they are.
        if (!lib::Trim(cells).empty() && cells.find(';') == std::string::npos) cells += ";";
        grid->SetMarkedRecord(m_recNo, cells);
    }
    // The previous report's marks are removed before the new line is traced, and the new line's
    // report then becomes the marked one.
    ClearMarks();
    const bool passes = formula::TAuditor(*report).TraceAuditItem(line.RowNo, line.Formula);
    m_markedReport = report;
    if (!sheet) return;
    if (book->ActiveSheet() != sheet) book->ActivateSheet(*sheet);
    // A passing line selects no cell.
    if (passes || !m_task) return;
    // For a failing line, the first trace entry that does not start with '@' and names a cell of
    // this report is selected; entries are looked up in ASCII upper case, so "a1" is sought as
    // "A1".
    for (const std::string& entry : m_task->AuditTraceList) {
        if (entry.empty() || entry[0] == '@') continue;
        api::TCell* cell = report->FindCell(enc::AsciiUpper(entry));
        if (!cell || cell->Report != report) continue;
        sheet->SelectCell(cell);
        break;
    }
}

void TFormAudit::SelectLine(int index)
{
    const TCheckResultItem* line = m_records.GetItem(index);
    if (!line) return;
    // The old line's note is saved before m_selected moves, since SaveNote writes to the selected
    // line.
    if (index != m_selected) SaveNote();
    m_selected = index;
    m_memo->setPlainText(Q(DetailMemoText(*line, m_info)));
    m_memo->moveCursor(QTextCursor::Start);
    const bool editable = NoteEditable(*line);
    {
        const QSignalBlocker quiet(m_note);
        m_note->setPlainText(editable ? Q(line->Note) : QString());
        m_note->setReadOnly(!editable);
    }
    m_note->setVisible(editable);
    m_noteModified = false;
    MarkLine(*line);
}

void TFormAudit::ShowDetails(bool shown)
{
    if (m_detailsButton->isChecked() != shown) {
        const QSignalBlocker quiet(m_detailsButton);
        m_detailsButton->setChecked(shown);
    }
    // Nothing changes when the panel is already in that state and the window is showing; while the
    // window is hidden the steps still run, which showEvent relies on.
    if (m_detailPanel->isVisible() == shown && isVisible()) return;
    const int height = m_detailPanel->sizeHint().height();
    m_detailPanel->setVisible(shown);
    // The window grows or shrinks by the panel's hinted height but never goes below its minimum;
    // for example, a window 400 high with a 150-high panel becomes 550 when the panel is shown.
    if (isVisible()) resize(width(), std::max(minimumHeight(), this->height() + (shown ? height : -height)));
    // When the task requires audit notes, the label and colours change, and nothing here sets them
    // back.
    if (m_task && m_task->Option && m_task->Option->NeedAuditNote) {
        m_label->setText(Q(texts::kNoteLabel));
        m_label->setStyleSheet(QStringLiteral("color: navy"));
        m_note->setStyleSheet(QStringLiteral("color: red"));
    }
}

void TFormAudit::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    m_noteModified = false;
    // Having a selected line opens the details.
    if (m_selected >= 0) m_detailsButton->setChecked(true);
    ShowDetails(m_detailsButton->isChecked());
    m_list->setFocus();
}

void TFormAudit::SaveLines()
{
    SaveNote();
    AskAndSaveResultLines(*this, m_task, m_records.Texts(), false);
}

void TFormAudit::PrintLines() { lib::PrintStrings(m_records.Texts()); }

void TFormAudit::Reaudit()
{
    SaveNote();
    workbook::TTaskBook* book = OpenTaskBook();
    // For a single audit, the selected line's sheet is activated first, and a failure there is
    // swallowed.
    if (!m_batch)
        if (const TCheckResultItem* line = m_records.GetItem(m_selected))
            if (api::TReport* report = ReportOf(*line); report && book) try {
                    if (workbook::TRpSheet* sheet = book->FindBookSheet(*report, true)) {
                        ClearMarks();
                        book->ActivateSheet(*sheet);
                    }
                } catch (const std::exception&) {
                    // The audit runs also when the sheet cannot be shown.
                }
    // A handler set through SetReauditHandler takes precedence over the task book's audits.
    if (const std::function<void()>& handler = App::Instance().GetOrCreate<TReauditSlot>().handler) {
        handler();
    } else if (book) {
        if (m_batch)
            book->BatchAudit(0);
        else
            book->AuditActiveSheet(false, true, 0);
    }
    // If the audit leaves no lines, the window closes.
    if (m_records.Count() == 0) CloseIfShown();
}

void TFormAudit::Closing()
{
    // The note is saved here first, so the later ClearResults finds the flag already cleared.
    SaveNote();
    m_batch = false;
    workbook::TTaskBook* book = OpenTaskBook();
    ClearMarks();
    if (book) {
        if (workbook::TRpSheet* sheet = book->ActiveSheet()) sheet->SetFocus();
        book->RepaintActiveSheet();
    }
    ClearResults();
    // The grid is unmarked through LiveGrid before m_grid is reset, because LiveGrid needs m_grid.
    if (workbook::TRpDBGrid* grid = LiveGrid()) grid->SetMarkedRecord(-1, std::string());
    m_grid = nullptr;
    m_recNo = -1;
    m_selected = -1;
}

void TFormAudit::done(int result)
{
    // done is reached through accept, reject and closing the window, so Closing runs however the
    // dialog ends.
    Closing();
    QDialog::done(result);
}

}  // namespace qs::audit::ui
