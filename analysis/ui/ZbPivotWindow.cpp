/*
 * An indicator pivot. `TfrmPivotZbs` collects indicator names as lines of text, prefilled with
 * candidates from the task's cells, and restores each known name's caption. `TfrmSpecialPlanar`
 * builds a `TZbPivot` from them and shows its report in a sheet. Selecting a cell there locates
 * the row's unit and shows the cell that column comes from. Closing asks whether to write changed
 * data back, and the `m_busy` flag stops cell-following while a write-back or a follow is already
 * running.
 */
#include "analysis/ui/ZbPivotWindow.h"

#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include "analysis/Indicators.h"
#include "analysis/Texts.h"
#include "analysis/ui/FilterDialogs.h"
#include "analysis/ui/ToolProgress.h"
#include "lib/RtlText.h"
#include "platform/base/Error.h"
#include "platform/ui/UserInteraction.h"
#include "platform/ui/qt/QtCanvas.h"
#include "platform/ui/qt/QtText.h"
#include "platform/xbase/Table.h"
#include "share/api/report/Cell.h"
#include "share/api/report/DataCell.h"
#include "share/api/report/Report.h"
#include "share/api/storage/RpDataset.h"
#include "share/api/task/Task.h"
#include "workbook/ui/D2Grid.h"
#include "workbook/ui/RpSheet.h"
#include "workbook/ui/TaskBook.h"

namespace qs::analysis::ui {

// ---- the indicators ----

TfrmPivotZbs::TfrmPivotZbs(api::TTask& task, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(Q(texts::kPivotCaption));
    zbEdit = new QPlainTextEdit;
    TZbCandidates picked;
    // Candidates come from the task's cells, limited to the given type set.
    AppendZbsFromCells(task, picked, TTypeSet("CDHILN"));
    QStringList lines;
    for (const TZbCandidate& candidate : picked) {
        // Each candidate's caption is kept so that `Zbs` can restore it for a name that is typed
        // back.
        m_candidates.push_back({candidate.Name, candidate.Caption});
        lines << Q(candidate.Name);
    }
    zbEdit->setPlainText(lines.join(QLatin1Char('\n')));
    auto* buttons = new QDialogButtonBox;
    buttons->addButton(Q(texts::kOk), QDialogButtonBox::AcceptRole);
    buttons->addButton(Q(texts::kCancel), QDialogButtonBox::RejectRole);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(zbEdit);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        if (TryAccept()) accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

std::vector<TPivotZb> TfrmPivotZbs::Zbs() const
{
    std::vector<TPivotZb> zbs;
    // Each line is trimmed and blank lines are skipped. The caption comes from a candidate with
    // the same name and a non-empty caption, the last such match winning; otherwise the name
    // itself is used. For example, " A1 " with candidate {"A1","Sales"} gives {"A1","Sales"}, and
    // an unknown "B2" gives {"B2","B2"}. Repeated lines stay as separate entries.
    for (const QString& line : zbEdit->toPlainText().split(QLatin1Char('\n'))) {
        const std::string text = lib::Trim(S(line));
        if (text.empty()) continue;
        std::string caption = text;
        for (const TPivotZb& candidate : m_candidates)
            if (candidate.Text == text && !candidate.Caption.empty()) caption = candidate.Caption;
        zbs.push_back({text, caption});
    }
    return zbs;
}

bool TfrmPivotZbs::TryAccept()
{
    // At least one non-blank line is needed to accept.
    if (!Zbs().empty()) return true;
    qs::ui::ShowError(texts::kPivotNoIndicators);
    return false;
}

bool AskPivotZbs(api::TTask& task, std::vector<TPivotZb>& zbs, QWidget* owner)
{
    TfrmPivotZbs dialog(task, owner);
    if (RunFilterDialog(dialog) != QDialog::Accepted) return false;
    // `zbs` is written only on acceptance.
    zbs = dialog.Zbs();
    return true;
}

// ---- the tool ----

namespace {

// A canvas that measures texts as the screen draws them.
class TMeasureCanvas {
public:
    // The members are built in declaration order, so the painter starts on an image that already
    // exists, and the canvas on a painter that already exists.
    TMeasureCanvas() : m_image(1, 1, QImage::Format_ARGB32), m_painter(&m_image), m_canvas(m_painter) {}
    qs::ui::ICanvas& Canvas() { return m_canvas; }

private:
    QImage m_image;
    QPainter m_painter;
    qs::ui::QtCanvas m_canvas;
};

// Sets a flag for a scope.
class TBusy {
public:
    // The previous value is restored rather than cleared, so nested scopes leave the flag true
    // until the outermost one ends.
    explicit TBusy(bool& flag) : m_flag(flag), m_kept(flag) { flag = true; }
    ~TBusy() { m_flag = m_kept; }
    TBusy(const TBusy&) = delete;
    TBusy& operator=(const TBusy&) = delete;

private:
    bool& m_flag;
    bool m_kept;
};

}  // namespace

TfrmSpecialPlanar::TfrmSpecialPlanar(workbook::TTaskBook& book, api::TTask& task,
                                     const std::vector<TPivotZb>& zbs, TLocateUnit locate, QWidget* parent)
    : QWidget(parent), m_book(book), m_task(task), m_locate(std::move(locate))
{
    setWindowTitle(Q(texts::kPivotCaption));
    {
        // The measuring canvas exists only while `TZbPivot` is constructed and is destroyed at the
        // closing brace.
        TMeasureCanvas canvas;
        m_pivot = std::make_unique<TZbPivot>(task, zbs, canvas.Canvas());
    }
    m_panel = new QWidget(this);
    // The panel has no frame of its own: the caption strip carries the close button.
    closeButton = new QToolButton;
    closeButton->setText(QStringLiteral("X"));
    closeButton->setAutoRaise(true);
    connect(closeButton, &QToolButton::clicked, this, &QWidget::close);
    auto* strip = new QHBoxLayout;
    strip->setContentsMargins(4, 0, 0, 0);
    strip->addWidget(new QLabel(Q(texts::kPivotCaption)));
    strip->addStretch();
    strip->addWidget(closeButton);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(strip);
    layout->addWidget(m_panel);
    m_view.AttachReport(book, m_pivot->Report(), *m_panel);
    if (workbook::TRpSheet* sheet = m_view.GetSheet()) {
        sheet->RefreshData(0);
        if (workbook::TRpDBGrid* grid = sheet->Grid())
            grid->OnSelectCell = [this](winkit::TRecordGrid&, int row, int col) { FollowCell(row, col); };
    }
}

TfrmSpecialPlanar::~TfrmSpecialPlanar()
{
    // Clearing the hook first keeps a selection raised during teardown from reaching this
    // half-destroyed window.
    if (workbook::TRpSheet* sheet = m_view.GetSheet())
        if (workbook::TRpDBGrid* grid = sheet->Grid()) grid->OnSelectCell = nullptr;
    m_view.Detach();  // the sheet goes before the list it shows
}

void TfrmSpecialPlanar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_view.LayoutInHost();
}

void TfrmSpecialPlanar::closeEvent(QCloseEvent* event)
{
    // The window closes only when `MayClose` allows it; a cancelled question keeps it open.
    if (MayClose())
        event->accept();
    else
        event->ignore();
}

void TfrmSpecialPlanar::PostEdits()
{
    workbook::TRpSheet* sheet = m_view.GetSheet();
    if (!sheet) return;
    if (workbook::TRpDBGrid* grid = sheet->Grid()) {
        // The cell edit is ended and the row posted, so edits still in the grid count for
        // `DataChanged` and reach `WriteBack`.
        grid->EndEdit(false);
        grid->PostRow();
    }
}

bool TfrmSpecialPlanar::WriteBack()
{
    // While writing back, `m_busy` makes `FollowCell` ignore selections raised by the grid
    // changing.
    TBusy busy(m_busy);
    const bool done = RunGuarded([this] {
        PostEdits();
        RunWithProgress(texts::kPivotCaption,
                        [this](lib::IProgress& progress) { m_pivot->WriteBack(&progress); });
    });
    // The book's sheets are reread only after a write-back that ran through.
    if (done) m_book.RefreshData(true);
    return done;
}

bool TfrmSpecialPlanar::MayClose()
{
    PostEdits();
    if (!m_pivot->DataChanged()) return true;
    qs::ui::MessageBoxRequest request;
    request.caption = texts::kPivotWriteBackAskCaption;
    request.text = texts::kPivotWriteBackAsk;
    request.icon = qs::ui::Icon::Question;
    request.buttons = qs::ui::Buttons::YesNoCancel;
    request.topmost = true;
    // Yes closes only if the write-back succeeds. No marks the data unchanged and closes. Cancel,
    // or any other answer, keeps the window open.
    switch (qs::ui::Port().ShowMessage(request)) {
    case qs::ui::Answer::Yes: return WriteBack();
    case qs::ui::Answer::No: m_pivot->MarkUnchanged(); return true;
    default: return false;
    }
}

void TfrmSpecialPlanar::FollowCell(int row, int col)
{
    // `FollowCell` switches sheets and moves focus, which can select cells again; the flag stops
    // that from re-entering.
    if (m_busy) return;
    workbook::TRpSheet* sheet = m_view.GetSheet();
    workbook::TRpDBGrid* grid = sheet ? sheet->Grid() : nullptr;
    api::TReport& list = m_pivot->Report();
    if (!grid || !list.MainTable || !list.MainTable->Table()) return;
    const int recNo = grid->GetRecNo(row);
    // A negative record number for the row is skipped.
    if (recNo < 0) return;
    TBusy busy(m_busy);
    xbase::Table& table = *list.MainTable->Table();
    // A non-zero result from `Go` means the record could not be reached, so nothing is followed.
    if (table.Go(recNo) != 0) return;
    const std::string userid = m_pivot->CurrentUnitCode();
    // The locate callback runs only when the row has a unit code that differs from the task's
    // current one (trimmed) and a callback was given.
    if (!userid.empty() && userid != lib::Trim(m_task.CurrentUserid) && m_locate) m_locate(userid);
    api::TMainCell* column = grid->GetColumnCell(col);
    api::TDataCell* shown = column ? column->GetDataCell() : nullptr;
    // `TargetOf` maps the column's data cell in the pivot to the cell it comes from in another
    // report.
    api::TDataCell* target = shown ? m_pivot->TargetOf(*shown) : nullptr;
    if (target && target->MainCell && target->MainCell->Cell) {
        api::TReport& owner = *target->GetReport();
        // The source report is shown and its cell selected only when the book already has a sheet
        // for it.
        if (m_book.FindBookSheet(owner, false)) {
            m_book.ShowReport(owner);
            owner.SelectCell(target->MainCell->Cell);
        }
    }
    // Focus returns to the pivot grid even after another report was shown.
    grid->SetFocus();
}

}  // namespace qs::analysis::ui
