/*
 * Implements four progress windows. TResProgress is a dialog whose Show and Hide calls nest by
 * count: the first Show disables every other enabled top-level window through the progress port,
 * and the last Hide re-enables exactly those. TFrmWait finds a caller's dialog controls by object
 * name, scales positions onto the bar through TScaledBar, and sends close requests to its cancel
 * confirmation. TFormwait2 hands its two bars, step count and elapsed time to TCreepingBar, timed
 * by a replaceable clock. TfrmVclProgress2 is a panel reported to through two TVclProgress2
 * objects that hold it weakly, so reports stop once it is destroyed.
 */
#include "winkit/ui/ProgressWindows.h"

#include "lib/NumberText.h"
#include "lib/ProgressPort.h"
#include "platform/base/App.h"
#include "platform/base/Error.h"
#include "platform/ui/UserInteraction.h"
#include "platform/ui/qt/QtText.h"
#include "winkit/Dialogs.h"
#include "winkit/Texts.h"

#include <QCloseEvent>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

namespace qs::winkit {

namespace {

// A handle is the widget's address reinterpreted, so a null widget gives a null handle.
lib::TWindowHandle HandleOf(const QWidget* widget) { return reinterpret_cast<lib::TWindowHandle>(widget); }

QPlainTextEdit* NewLog(QWidget* parent)
{
    auto* log = new QPlainTextEdit(parent);
    log->setReadOnly(true);
    // Past the limit the oldest lines go, so the latest messages are never lost.
    log->setMaximumBlockCount(kProgressLogLines);
    return log;
}

void AppendLine(QPlainTextEdit* log, const std::string& text)
{
    // A null log is ignored, which covers a caller's dialog that has no log child.
    if (!log) return;
    log->appendPlainText(Q(text));
    // Scrolls so the newest line stays in view.
    log->ensureCursorVisible();
}

}  // namespace

// --- TResProgress ---

TResProgress::TResProgress()
{
    // Only the title hint is requested under CustomizeWindowHint, so no close button is offered.
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::CustomizeWindowHint);
    auto* layout = new QVBoxLayout(this);
    m_prompt = new QLabel(this);
    m_prompt->setAutoFillBackground(true);
    QPalette palette = m_prompt->palette();
    // The prompt takes the Base colour as its background; setAutoFillBackground is needed for that
    // role to be painted.
    palette.setColor(QPalette::Window, palette.color(QPalette::Base));
    m_prompt->setPalette(palette);
    layout->addWidget(m_prompt);
    m_log = NewLog(this);
    // The log is limited to about three text lines of height.
    m_log->setMaximumHeight(3 * fontMetrics().height());
    layout->addWidget(m_log);
    m_bar = new QProgressBar(this);
    m_bar->setTextVisible(false);
    layout->addWidget(m_bar);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    m_cancel = new QPushButton(QString::fromUtf8(kCancelButton), this);
    row->addWidget(m_cancel);
    layout->addLayout(row);
    // The flag set here is what Cancelled and CheckCancel read; the owner's handler from
    // SetCancelButton runs after it.
    QObject::connect(m_cancel, &QPushButton::clicked, this, [this] {
        m_cancelled = true;
        if (m_onCancel) m_onCancel();
    });
}

TResProgress::~TResProgress()
{
    if (m_showCount > 0) {
        // Forcing the count to one lets a single Hide do the full unwind, however many Shows were
        // left unmatched.
        m_showCount = 1;
        Hide();
    }
}

// Closing the window and Escape (reject) both do nothing, so only Hide removes the dialog.
void TResProgress::closeEvent(QCloseEvent* event) { event->ignore(); }

void TResProgress::reject() {}

void TResProgress::EnableOthers()
{
    if (lib::IProgressPort* port = lib::FindProgressPort())
        for (lib::TWindowHandle w : m_disabled) port->EnableWindow(w, true);
    // Only the windows this dialog disabled are re-enabled; without a port the list is simply
    // dropped.
    m_disabled.clear();
}

void TResProgress::Show()
{
    if (m_showCount == 0) {
        // Only the first Show of a nest disables windows; any list left over is re-enabled first,
        // so no window stays disabled twice.
        EnableOthers();
        if (lib::IProgressPort* port = lib::FindProgressPort()) {
            for (lib::TWindowHandle w : port->EnabledTopLevelWindows()) {
                // The dialog itself is skipped so it stays usable while everything else is
                // disabled.
                if (w == HandleOf(this)) continue;
                port->EnableWindow(w, false);
                m_disabled.push_back(w);
            }
        }
        setWindowFlag(Qt::WindowStaysOnTopHint, true);
        adjustSize();
        if (QScreen* screen = QGuiApplication::primaryScreen())
            move(screen->availableGeometry().center() - rect().center());
        show();
        raise();
    }
    ++m_showCount;
    // Every Show clears the cancel flag, so a cancel from an earlier run does not carry into this
    // one.
    m_cancelled = false;
}

void TResProgress::Hide()
{
    if (m_showCount == 0) return;
    // An unmatched Hide is ignored, and only the Hide that brings the count to zero re-enables,
    // hides and clears the log.
    if (--m_showCount > 0) return;
    EnableOthers();
    hide();
    m_log->clear();
}

void TResProgress::SetCaption(const std::string& text) { setWindowTitle(Q(text)); }

void TResProgress::SetHint(const std::string& text)
{
    if (text.empty()) return;
    m_prompt->setText(Q(text));
    // repaint draws at once, so the new prompt shows even while the caller's work keeps the event
    // loop from running.
    m_prompt->repaint();
}

void TResProgress::AddMessage(const std::string& text) { AppendLine(m_log, text); }

void TResProgress::ShowBar(int barIndex)
{
    if (barIndex == 1) return;  // the dialog shows bar 0 only
    const TBar& bar = BarOf(barIndex);
    // The bar shows the position divided by the divisor; position 500 with divisor 10 shows 50.
    m_bar->setValue(bar.position / bar.divisor);
}

void TResProgress::SetRange(int min, int max, int step, int barIndex)
{
    TBar& bar = BarOf(barIndex);
    bar.step = step;
    bar.min = min;
    bar.max = max;
    bar.divisor = BarDivisor(max);
    // Bar 1 keeps its numbers without being shown; std::max keeps the maximum at or above min when
    // max divided by the divisor falls below it.
    if (barIndex != 1) m_bar->setRange(min, std::max(min, max / bar.divisor));
    // A new range always starts at position 0.
    SetPosition(0, barIndex);
    ProcessMessages();
}

void TResProgress::StepBy(int n, int barIndex)
{
    TBar& bar = BarOf(barIndex);
    // The position is capped at max; position 95, max 100, step 10 gives 100.
    bar.position = std::min(bar.position + n, bar.max);
    ShowBar(barIndex);
    ProcessMessages();
}

// Uses the step stored by the last SetRange, 10 until then.
void TResProgress::StepIt(int barIndex) { StepBy(BarOf(barIndex).step, barIndex); }

void TResProgress::SetPosition(int value, int barIndex)
{
    TBar& bar = BarOf(barIndex);
    // The position is held between 0 and max, with a negative max treated as 0; 150 with max 100
    // becomes 100.
    bar.position = std::clamp(value, 0, std::max(0, bar.max));
    ShowBar(barIndex);
}

int TResProgress::GetMax(int barIndex) { return BarOf(barIndex).max; }

int TResProgress::GetPosition(int barIndex) { return BarOf(barIndex).position; }

void TResProgress::CheckCancel()
{
    if (m_cancelled) throw lib::ECancelException();
}

void TResProgress::ProcessMessages() { lib::ProcessMessages(); }

lib::TWindowHandle TResProgress::GetHandle() { return HandleOf(this); }

void TResProgress::SetCancelButton(bool visible, std::function<void()> handler)
{
    m_onCancel = std::move(handler);
    // The handler is replaced even when the button is hidden.
    m_cancel->setVisible(visible);
}

// --- TFrmWait ---

// Closing the dialog asks like the cancel button, and the page stays open either way.
class TFrmWait::Filter : public QObject {
public:
    explicit Filter(TFrmWait& owner) : m_owner(owner) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Close) {
            // The close is ignored and consumed, so the dialog stays, and the cancel confirmation
            // runs in its place.
            event->ignore();
            m_owner.CancelClicked();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    TFrmWait& m_owner;
};

// The filter always exists; without a dialog nothing is hooked and every control lookup gives
// null.
TFrmWait::TFrmWait(QWidget* dialog) : m_dialog(dialog), m_filter(std::make_unique<Filter>(*this))
{
    SetShowEstimate(true);
    if (!dialog) return;
    dialog->installEventFilter(m_filter.get());
    if (auto* cancel = Control<QPushButton>("202"))
        QObject::connect(cancel, &QPushButton::clicked, m_filter.get(), [this] { CancelClicked(); });
    if (auto* log = Control<QPlainTextEdit>("204")) log->setMaximumBlockCount(kProgressLogLines);
}

TFrmWait::~TFrmWait()
{
    // The QPointer is null once the dialog is gone, and then there is no filter to remove.
    if (m_dialog) m_dialog->removeEventFilter(m_filter.get());
}

template <class T>
T* TFrmWait::Control(const char* name) const
{
    // Looks the control up by object name on every call; null when the dialog is gone or has no
    // such child, and every caller checks for that.
    return m_dialog ? m_dialog->findChild<T*>(QString::fromLatin1(name)) : nullptr;
}

void TFrmWait::CancelClicked()
{
    // A No from the user leaves nothing changed.
    if (!ConfirmStopOperation()) return;
    m_cancelRequested = true;
    RequestCancel();
}

void TFrmWait::SetEstimateText(const std::string& text)
{
    if (auto* label = Control<QLabel>("203")) label->setText(Q(text));
}

void TFrmWait::SetTexts(int index, const std::string& text)
{
    if (!m_dialog || text.empty()) return;
    if (index == 0) m_dialog->setWindowTitle(Q(text));
    // Only index 1 has a label; any index other than 0 and 1 just repaints.
    if (auto* label = index == 1 ? Control<QLabel>("200") : nullptr) label->setText(Q(text));
    m_dialog->repaint();
}

void TFrmWait::AddLogLine(const std::string& text) { AppendLine(Control<QPlainTextEdit>("204"), text); }

void TFrmWait::SetRange(int min, int max, int step)
{
    TProgress::SetRange(min, max, step);
    // m_scale turns the work's maximum into the bar's maximum, and the base class keeps the
    // unscaled range.
    const int barMax = m_scale.SetRange(max);
    // A step of -1 keeps the bar step from before.
    if (step != -1) m_barStep = step;
    if (auto* bar = Control<QProgressBar>("201")) bar->setRange(min, std::max(min, barMax));
    SetPosition(0);
}

void TFrmWait::SetPosition(int value)
{
    TProgress::SetPosition(value);
    if (auto* bar = Control<QProgressBar>("201")) bar->setValue(m_scale.BarPosition(value));
}

void TFrmWait::StepBy(int n)
{
    TProgress::StepBy(n);
    // The scale turns n positions into whole bar units, and the bar value is capped at its
    // maximum.
    const int units = m_scale.StepBy(n);
    if (auto* bar = Control<QProgressBar>("201"))
        bar->setValue(std::min(bar->value() + units, bar->maximum()));
    ProcessMessages();
}

void TFrmWait::StepIt()
{
    TProgress::StepBy(1);
    // The base moves one position, but the bar moves only when the scale reports that a bar unit
    // is due.
    if (!m_scale.StepIt()) return;
    if (auto* bar = Control<QProgressBar>("201"))
        bar->setValue(lib::BarStepIt(bar->value(), m_barStep, bar->minimum(), bar->maximum()));
    if (m_dialog) m_dialog->repaint();
    ProcessMessages();
}

// Either the confirmed cancel button or the caller's flag counts.
bool TFrmWait::Cancelled() { return m_cancelRequested || (m_flag && *m_flag); }

lib::TWindowHandle TFrmWait::GetWindowHandle() { return HandleOf(m_dialog); }

void TFrmWait::SetCancelHandler(bool allowCancel, const bool* flag, std::function<void()> handler)
{
    // The caller's bool is read by Cancelled, so it must outlive this object's use of it.
    m_flag = flag;
    SetCancelHandler(std::move(handler));
    if (auto* cancel = Control<QPushButton>("202")) cancel->setEnabled(allowCancel);
}

void TFrmWait::SetShowEstimateControl(bool show)
{
    SetShowEstimate(show);
    if (auto* label = Control<QLabel>("203")) label->setVisible(show);
}

// --- TFormwait2 ---

TFormwait2::TFormwait2() : m_clock(lib::SteadyClockMs)
{
    setWindowTitle(QString::fromUtf8(kFormwait2Caption));
    // Clearing the close-button hint leaves the Stop button as the way to end the run.
    setWindowFlags(windowFlags() & ~Qt::WindowCloseButtonHint);
    auto* layout = new QVBoxLayout(this);
    m_outerText = new QLabel(QString::fromUtf8(kFormwait2Outer), this);
    layout->addWidget(m_outerText);
    m_outer = new QProgressBar(this);
    layout->addWidget(m_outer);
    m_innerText = new QLabel(QString::fromUtf8(kFormwait2Inner), this);
    layout->addWidget(m_innerText);
    m_inner = new QProgressBar(this);
    layout->addWidget(m_inner);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QString::fromUtf8(kElapsedPrompt), this));
    m_elapsed = new QLabel(Q(lib::ClockDurationText(0)), this);
    row->addWidget(m_elapsed);
    row->addWidget(new QLabel(QString::fromUtf8(kStepCountPrompt), this));
    m_count = new QLabel(QStringLiteral("0"), this);
    row->addWidget(m_count, 1);
    m_stop = new QPushButton(QString::fromUtf8(kStopButton), this);
    row->addWidget(m_stop);
    layout->addLayout(row);
    for (QProgressBar* bar : {m_outer, m_inner}) bar->setTextVisible(false);
    QObject::connect(m_stop, &QPushButton::clicked, this, [this] { StopClicked(); });
    ShowBars();
}

TFormwait2::~TFormwait2() = default;

void TFormwait2::SetClock(lib::TClock clock)
{
    // An empty clock falls back to the steady clock, so m_clock can always be called.
    m_clock = clock ? std::move(clock) : lib::TClock(lib::SteadyClockMs);
}

void TFormwait2::ShowBars()
{
    const auto show = [](QProgressBar* bar, const TCreepingBar::TBar& b) {
        // The maximum is kept at or above the minimum before the range is applied.
        bar->setRange(b.Min, std::max(b.Min, b.Max));
        bar->setValue(b.Position);
    };
    show(m_outer, m_bars.Outer());
    show(m_inner, m_bars.Inner());
}

void TFormwait2::Start(const std::string& caption)
{
    if (!isVisible()) show();
    if (!caption.empty()) setWindowTitle(Q(caption));
    // The bars restart from the current clock reading.
    m_bars.Start(m_clock());
    ShowBars();
    repaint();
}

void TFormwait2::SetText(const std::string& text, bool outer)
{
    QLabel* label = outer ? m_outerText : m_innerText;
    label->setText(Q(text));
    repaint();
}

void TFormwait2::Step(bool outer)
{
    const std::int64_t now = m_clock();
    // The elapsed and count labels change only when TCreepingBar reports that the step counted.
    if (m_bars.Step(outer, now)) {
        m_elapsed->setText(Q(m_bars.ElapsedText(now)));
        m_elapsed->repaint();
        m_count->setText(QString::number(m_bars.StepCount()));
    }
    ShowBars();
    // Events are processed on every step so the Stop button can be clicked while the work runs.
    lib::ProcessMessages();
}

void TFormwait2::ResetBar(bool outer)
{
    // The callback lets TCreepingBar show the bars and repaint the inner bar while the reset is
    // under way.
    m_bars.ResetBar(outer, [this] {
        ShowBars();
        m_inner->repaint();
    });
    ShowBars();
}

void TFormwait2::SetMax(int value, bool outer)
{
    m_bars.SetMax(value, outer);
    ShowBars();
}

void TFormwait2::StopClicked()
{
    ui::MessageBoxRequest request{
        kConfirmStopCaption, kConfirmStopJob, ui::Icon::Question, ui::Buttons::YesNo, 0, false};
    // Only a Yes asks TCreepingBar to stop; nothing is raised here.
    if (ui::Port().ShowMessage(request) == ui::Answer::Yes) m_bars.RequestStop();
}

// Created on first call and kept by the App, so every caller gets the same window.
TFormwait2& GetFormwait2() { return App::Instance().GetOrCreate<TFormwait2>(); }

// --- TfrmVclProgress2 ---

namespace {

// Either bar of the panel by index (1 the second), or always the second. Outlives the panel safely: once
// it is gone, the reports go nowhere.
class TVclProgress2 : public lib::TMyInterfacedObject, public lib::IProgress {
public:
    TVclProgress2(TCreateKey key, TfrmVclProgress2* form, bool secondOnly)
        : TMyInterfacedObject(key), m_form(form), m_secondOnly(secondOnly)
    {
    }

    std::int32_t _AddRef() noexcept override { return TMyInterfacedObject::_AddRef(); }
    std::int32_t _Release() noexcept override { return TMyInterfacedObject::_Release(); }

    // The panel has no caption, so the text is dropped.
    void SetCaption(const std::string& /*text*/) override {}
    void SetHint(const std::string& text) override
    {
        if (m_form) m_form->lblState->setText(Q(text));
    }
    void AddMessage(const std::string& text) override
    {
        ProcessMessages();
        if (m_form) AppendLine(m_form->Memo1, text);
    }
    void SetRange(int min, int max, int step, int barIndex) override
    {
        QProgressBar* bar = Bar(barIndex);
        if (!bar) return;
        // The old value is kept and clamped into the new range; value 80 with a new range of 0 to
        // 50 becomes 50.
        const int position = bar->value();
        bar->setRange(min, m_secondOnly ? max : std::max(min, max));
        bar->setValue(std::clamp(position, bar->minimum(), bar->maximum()));  // kept inside the new range
        // The step is stored by bar, so StepIt on either reporter uses the step set for that bar.
        m_steps[bar == m_form->ProgressBar2 ? 1 : 0] = step;
    }
    void StepBy(int n, int barIndex) override
    {
        if (QProgressBar* bar = Bar(barIndex)) bar->setValue(std::min(bar->value() + n, bar->maximum()));
        // The second-only reporter does not process events on StepBy.
        if (!m_secondOnly) ProcessMessages();
    }
    void StepIt(int barIndex) override
    {
        if (QProgressBar* bar = Bar(barIndex))
            bar->setValue(lib::BarStepIt(bar->value(), m_steps[bar == m_form->ProgressBar2 ? 1 : 0],
                                         bar->minimum(), bar->maximum()));
        ProcessMessages();
    }
    void SetPosition(int value, int barIndex) override
    {
        if (QProgressBar* bar = Bar(barIndex)) bar->setValue(std::min(value, bar->maximum()));
    }
    // A panel that is gone reports zero.
    int GetMax(int barIndex) override { return Bar(barIndex) ? Bar(barIndex)->maximum() : 0; }
    int GetPosition(int barIndex) override { return Bar(barIndex) ? Bar(barIndex)->value() : 0; }
    bool Cancelled() override { return m_form && m_form->Cancelled; }
    void CheckCancel() override
    {
        ProcessMessages();
        // Events are processed first so a click on the host's cancel can set Cancelled before the
        // check.
        if (Cancelled()) Abort();
    }
    void ProcessMessages() override { lib::ProcessMessages(); }
    lib::TWindowHandle GetHandle() override { return HandleOf(m_form); }

private:
    QProgressBar* Bar(int barIndex) const
    {
        if (!m_form) return nullptr;
        // The second-only reporter always gives bar 2; the other gives bar 2 for index 1 and bar 1
        // for any other index.
        return m_secondOnly || barIndex == 1 ? m_form->ProgressBar2 : m_form->ProgressBar1;
    }

    QPointer<TfrmVclProgress2> m_form;
    bool m_secondOnly;
    // Each bar steps by 10 until SetRange sets its step.
    int m_steps[2] = {10, 10};
};

}  // namespace

TfrmVclProgress2::TfrmVclProgress2(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    lblState = new QLabel(this);
    layout->addWidget(lblState);
    auto* row = new QHBoxLayout;
    Label14 = new QLabel(this);
    labelBbq = new QLabel(this);
    row->addWidget(Label14);
    row->addWidget(labelBbq, 1);
    layout->addLayout(row);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar2 = new QProgressBar(this);
    layout->addWidget(ProgressBar1);
    layout->addWidget(ProgressBar2);
    for (QProgressBar* bar : {ProgressBar1, ProgressBar2}) bar->setValue(0);
    Memo1 = NewLog(this);
    layout->addWidget(Memo1);
    // Both reporters share this panel: the first chooses a bar by index, the second always reports
    // to the second bar.
    m_progress = lib::TMyInterfacedObject::Create<TVclProgress2>(this, false);
    m_progress2 = lib::TMyInterfacedObject::Create<TVclProgress2>(this, true);
}

TfrmVclProgress2::~TfrmVclProgress2() = default;

void TfrmVclProgress2::ShowSecondBar(bool visible) { ProgressBar2->setVisible(visible); }

}  // namespace qs::winkit
