/*
 * Two windows make up the search. The options dialog turns a trimmed text plus four check boxes
 * into a flags byte, refuses an empty text and keeps at least one scope box checked;
 * AskSearchOptions copies the results back only when the dialog is accepted. The result window's
 * Run clears earlier hits, shows the wait window and calls SearchZbs with two callbacks: one per
 * cell, which lets events through at most every 20 ms and returns false once m_stop is set, and
 * one per hit, which always lets them through. While events run, MayClose or Stop can set m_stop,
 * and the next cell callback ends the search. The hits then become list rows whose labels draw the
 * escaped text with the match in bold, and locating a row goes through the caller's TLocate
 * callback.
 */
#include "analysis/ui/ZbSearchDialogs.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

#include "analysis/Texts.h"
#include "analysis/ui/FilterDialogs.h"
#include "lib/RtlText.h"
#include "lib/ui/TaskWaitForm.h"
#include "platform/base/Error.h"
#include "platform/ui/UserInteraction.h"
#include "platform/ui/qt/QtText.h"
#include "share/api/report/Cell.h"
#include "share/api/report/Report.h"
#include "winkit/ui/RegControls.h"

namespace qs::analysis::ui {

// ---- options ----

TfrmSearchOptions::TfrmSearchOptions(const std::string& text, std::uint8_t flags, QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(Q(texts::kSearchCaption));
    textBox = new winkit::TRegComboBox;
    textBox->setObjectName(QStringLiteral("SearchText"));
    textBox->setEditable(true);
    // The history is loaded before the caller's text is set, so the edit shows the passed text
    // rather than whatever the history put there.
    textBox->RegKey = kSearchHistoryKey;
    textBox->RegMaxCount = kSearchHistoryMax;
    textBox->RegAutoFindValue = true;
    textBox->RegAutoFindDelay = 500;
    textBox->LoadHistory();
    textBox->setCurrentText(Q(text));
    wholeWordBox = new QCheckBox(Q(texts::kSearchWholeWordBox));
    matchCaseBox = new QCheckBox(Q(texts::kSearchMatchCaseBox));
    basicBox = new QCheckBox(Q(texts::kSearchBasicBox));
    analysisBox = new QCheckBox(Q(texts::kSearchAnalysisBox));
    // Each box is checked when its bit is set; any bits outside these four are not shown and are
    // not returned by Flags.
    wholeWordBox->setChecked(flags & kSearchWholeWord);
    matchCaseBox->setChecked(flags & kSearchMatchCase);
    basicBox->setChecked(flags & kSearchBasicReports);
    analysisBox->setChecked(flags & kSearchAnalysisReports);
    auto* buttons = new QDialogButtonBox;
    startButton = buttons->addButton(Q(texts::kSearchStart), QDialogButtonBox::AcceptRole);
    buttons->addButton(Q(texts::kCancel), QDialogButtonBox::RejectRole);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(Q(texts::kSearchTextLabel)));
    layout->addWidget(textBox);
    for (QCheckBox* box : {wholeWordBox, matchCaseBox, basicBox, analysisBox}) layout->addWidget(box);
    layout->addWidget(buttons);
    // The text is trimmed before the test, so a text of spaces only leaves the start button
    // disabled; the call after connect sets the state for the initial text.
    auto updateStart = [this] { startButton->setEnabled(!lib::Trim(S(textBox->currentText())).empty()); };
    connect(textBox, &QComboBox::currentTextChanged, this, updateStart);
    updateStart();
    // At least one scope stays on: unchecking the last one checks it again.
    for (QCheckBox* box : {basicBox, analysisBox})
        connect(box, &QCheckBox::toggled, this, [this, box](bool on) {
            // This fires only on an uncheck that leaves both scopes off; the setChecked(true)
            // emits toggled(true) again, which fails the !on test, so there is no loop.
            if (!on && !basicBox->isChecked() && !analysisBox->isChecked()) box->setChecked(true);
        });
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        // The dialog closes only when TryAccept agrees, so an empty text keeps it open and the
        // history is saved only for an accepted search.
        if (TryAccept()) accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

std::string TfrmSearchOptions::Text() const { return lib::Trim(S(textBox->currentText())); }

std::uint8_t TfrmSearchOptions::Flags() const
{
    // The byte is rebuilt from the boxes alone, so for flags 0b10011 passed in with only whole
    // word checked afterwards, the result holds just kSearchWholeWord.
    std::uint8_t flags = 0;
    if (wholeWordBox->isChecked()) flags |= kSearchWholeWord;
    if (matchCaseBox->isChecked()) flags |= kSearchMatchCase;
    if (basicBox->isChecked()) flags |= kSearchBasicReports;
    if (analysisBox->isChecked()) flags |= kSearchAnalysisReports;
    return flags;
}

bool TfrmSearchOptions::TryAccept()
{
    if (Text().empty()) {
        qs::ui::ShowError(texts::kSearchTextMissing);
        return false;
    }
    // The history is written only on a successful accept, never on cancel.
    textBox->SaveHistory();
    return true;
}

bool AskSearchOptions(std::string& text, std::uint8_t& flags, QWidget* owner)
{
    TfrmSearchOptions dialog(text, flags, owner);
    // On anything but Accepted, text and flags keep the caller's values untouched.
    if (RunFilterDialog(dialog) != QDialog::Accepted) return false;
    text = dialog.Text();
    flags = dialog.Flags();
    return true;
}

// ---- results ----

TfrmSearchResult::TfrmSearchResult(api::TTask& task, TLocate locate, QWidget* parent)
    : QWidget(parent), m_task(task), m_locate(std::move(locate))
{
    setWindowTitle(Q(texts::kSearchResultCaption));
    list = new QListWidget;
    list->setContextMenuPolicy(Qt::CustomContextMenu);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(list);
    connect(list, &QListWidget::itemDoubleClicked, this, [this] { LocateSelected(); });
    // The menu is modal: exec returns after an action has run or the menu is dismissed.
    connect(list, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QMenu menu;
        menu.addAction(Q(texts::kSearchLocate), this, [this] { LocateSelected(); });
        menu.addAction(Q(texts::kSearchClear), this, [this] { ClearResults(); });
        menu.exec(list->mapToGlobal(at));
    });
}

QString TfrmSearchResult::EntryHtml(const TZbSearchHit& hit, std::size_t matchLength)
{
    // Both ends are clamped to the text. With Text "abcdef", MatchPos 4 and matchLength 5: at is 4
    // and length is min(5, 2) = 2, giving "abcd<b>ef</b>". A MatchPos of 10 gives at = 6 and
    // length 0, so nothing is bold.
    const std::size_t at = std::min(hit.MatchPos, hit.Text.size());
    const std::size_t length = std::min(matchLength, hit.Text.size() - at);
    // Each piece is escaped on its own, so the only tags in the result are the two bold tags added
    // here.
    return Q(hit.Text.substr(0, at)).toHtmlEscaped() + QStringLiteral("<b>") +
           Q(hit.Text.substr(at, length)).toHtmlEscaped() + QStringLiteral("</b>") +
           Q(hit.Text.substr(at + length)).toHtmlEscaped();
}

TfrmSearchResult::~TfrmSearchResult() = default;

namespace {

// The place line of the waiting window: the report's name (with its alias in brackets), then the cell.
QString PlaceText(const api::TReport& report, const std::string& cellName)
{
    std::string place = report.Name;
    if (!report.Alias.empty()) place += "(" + report.Alias + ")";
    // With Name "R1" and Alias "A", the cell "R1C3" gives "R1(A)C3", because the name prefix is
    // dropped, while "C3" gives "R1(A) C3".
    place += cellName.starts_with(report.Name) ? cellName.substr(report.Name.size()) : " " + cellName;
    return Q(texts::kSearchWaitPlace + place);
}

QString FoundText(std::size_t count)
{
    return Q(texts::kSearchWaitFound1 + std::to_string(count) + texts::kSearchWaitFound2);
}

}  // namespace

void TfrmSearchResult::ShowWaitWindow(const std::string& text)
{
    // The window kit's wait window, as a small tool window that stays on top and never takes the focus
    // from the sheet the user may be looking at; its busy bar is the animation.
    m_wait = std::make_unique<lib::TfmWait>();
    lib::TfmWait& wait = *m_wait;
    wait.setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus |
                        Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    wait.setAttribute(Qt::WA_ShowWithoutActivating);
    wait.setFocusPolicy(Qt::NoFocus);
    wait.setWindowTitle(Q(texts::kSearchWaitCaption));
    wait.TaskLabel()->setText(Q(texts::kSearchWaitText + text));
    wait.CaptionLabel()->setText(Q(texts::kSearchWaitPlace));
    wait.MessageLabel()->setText(FoundText(0));
    // A fixed size, so that long report names do not push the window past its corner.
    constexpr int kWaitWidth = 320;
    wait.adjustSize();
    // The width is at least 320 pixels, and fixing the size stops later label texts from growing
    // the window.
    wait.setFixedSize(std::max(kWaitWidth, wait.width()), wait.height());
    wait.show();
    // Placed once shown, when its frame is known.
    constexpr int kCornerGap = 15;
    const QRect main = window()->frameGeometry();
    const QSize frame = wait.frameGeometry().size();
    // QRect's right() and bottom() are the last pixel, hence the + 1. With main.right() 999, a gap
    // of 15 and a width of 320, x is 665, so the window's last column is 984, 15 pixels inside the
    // main frame.
    wait.move(main.right() - kCornerGap - frame.width() + 1, main.bottom() - kCornerGap - frame.height() + 1);
}

void TfrmSearchResult::Run(const std::string& text, std::uint8_t flags)
{
    m_running = true;
    m_stop = false;
    // Old hits are cleared before the run, so a run that throws or is stopped early never shows
    // earlier results.
    ClearResults();
    ShowWaitWindow(text);
    // Pending events go through at the first cell, at each hit and then every 20 ms: often enough to close
    // the window or the task, seldom enough that a large task is walked at the engine's pace. The waiting
    // window's lines are brought up to date just before.
    constexpr qint64 kPumpMs = 20;
    // The timer starts out invalid, so the first cell always lets events through.
    QElapsedTimer pumped;
    auto pump = [this, &pumped](const QString& place, std::size_t found) {
        if (m_wait) {
            m_wait->CaptionLabel()->setText(place);
            m_wait->MessageLabel()->setText(FoundText(found));
        }
        QCoreApplication::processEvents();
        pumped.start();
    };
    // Both callbacks capture found by reference; the hit callback raises it, and the cell callback
    // shows the current count.
    std::size_t found = 0;
    try {
        m_hits = SearchZbs(
            m_task, text, flags,
            [&](const api::TReport& report, const std::string& cellName) {
                if (!pumped.isValid() || pumped.elapsed() >= kPumpMs)
                    pump(PlaceText(report, cellName), found);
                // Returning false asks SearchZbs to stop. m_stop can only change during
                // processEvents inside pump, through MayClose or Stop.
                return !m_stop;
            },
            [&](const TZbSearchHit& hit) { pump(PlaceText(*hit.Report, hit.Cell->GetFullName()), ++found); });
    } catch (...) {
        // If the search throws, m_hits is never assigned and stays empty from ClearResults; the
        // wait window and the running flag are still reset before rethrowing.
        m_wait.reset();
        m_running = false;
        throw;
    }
    m_wait.reset();
    m_running = false;
    for (const TZbSearchHit& hit : m_hits) {
        auto* item = new QListWidgetItem(list);
        // The bold length is the search text's length, which EntryHtml clamps to the end of the
        // hit's text.
        auto* label = new QLabel(EntryHtml(hit, text.size()));
        label->setTextFormat(Qt::RichText);
        list->setItemWidget(item, label);
        // The item keeps the hit's text as its own, while the transparent foreground stops that
        // text from being drawn beneath the label.
        item->setText(Q(hit.Text));
        item->setForeground(Qt::transparent);  // the label draws the entry
    }
    // A stopped run that found nothing ends quietly; the exception comes only after a full run
    // with no hits.
    if (m_hits.empty() && !m_stop) throw Exception(texts::kSearchNotFound1 + text + texts::kSearchNotFound2);
}

void TfrmSearchResult::LocateSelected()
{
    const int row = list->currentRow();
    // A row with no hit behind it, or a missing callback, does nothing.
    if (row < 0 || static_cast<std::size_t>(row) >= m_hits.size() || !m_locate) return;
    // Locating can happen during a run, while events are let through; the wait window is hidden,
    // not destroyed, so Run can still update and reset it.
    if (m_wait) m_wait->hide();
    m_locate(m_hits[static_cast<std::size_t>(row)]);
}

void TfrmSearchResult::ClearResults()
{
    list->clear();
    m_hits.clear();
}

bool TfrmSearchResult::MayClose()
{
    // Outside a run the window closes without a question.
    if (!m_running) return true;
    if (!qs::ui::Confirm(texts::kSearchStopAsk)) return false;
    // Only a confirmed stop sets the flag; the running search sees it at its next cell callback.
    m_stop = true;
    return true;
}

void TfrmSearchResult::closeEvent(QCloseEvent* event)
{
    if (MayClose())
        event->accept();
    else
        event->ignore();
}

}  // namespace qs::analysis::ui
