/*
 * Builds two progress panels that dialogs embed. TProgressForm lays out a head label, a gauge and
 * a read-only log; TVCLProgress implements IProgress over them, ignoring the bar index so every
 * call goes to the one gauge, and keeps its own step and cancel flag. TfrmVclProgress lays out
 * state labels and a bar and owns a TFormProgress, which writes its TProgress calls into those
 * widgets and hands the bar's range and value to Track after each move; its cancel answer reads
 * the flag that the hosting dialog sets on the form.
 */
#include "lib/ui/VclProgress.h"

#include "lib/ui/WaitForm.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QVBoxLayout>

#include <algorithm>

namespace qs::lib {

TProgressForm::TProgressForm(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    m_head = new QLabel(this);
    layout->addWidget(m_head);
    m_gauge = new QProgressBar(this);
    layout->addWidget(m_gauge);
    m_log = new QPlainTextEdit(this);
    m_log->setReadOnly(true);
    layout->addWidget(m_log);
}

TProgressForm::~TProgressForm() = default;

TVCLProgress::TVCLProgress(QWidget* parent) : TProgressForm(parent) {}

TVCLProgress::~TVCLProgress() = default;

void TVCLProgress::SetCaption(const std::string& text) { setWindowTitle(QString::fromStdString(text)); }

void TVCLProgress::SetHint(const std::string& text) { HeadPanel()->setText(QString::fromStdString(text)); }

void TVCLProgress::AddMessage(const std::string& text)
{
    Log()->appendPlainText(QString::fromStdString(text));
}

// Resets for a new run: position to min, a max below min raised to min, a step of zero or less
// turned into 1 so StepIt always moves, and the cancel flag cleared.
void TVCLProgress::SetRange(int min, int max, int step, int /*barIndex*/)
{
    Gauge()->setRange(min, std::max(min, max));
    Gauge()->setValue(min);
    m_step = step <= 0 ? 1 : step;
    m_cancelled = false;
}

// Every position change goes through here, so the gauge never leaves its range.
void TVCLProgress::MoveTo(int value)
{
    Gauge()->setValue(std::clamp(value, Gauge()->minimum(), Gauge()->maximum()));
}

void TVCLProgress::StepBy(int n, int /*barIndex*/) { MoveTo(Gauge()->value() + n); }

// On a 0..100 gauge with step 30 the positions run 0, 30, 60, 90, 100 (clamped), then back to 0.
void TVCLProgress::StepIt(int /*barIndex*/)
{
    const int position = Gauge()->value();
    MoveTo(position >= Gauge()->maximum() ? Gauge()->minimum() : position + m_step);
    ProcessMessages();
    // Checked after pumping events, so a cancel flag set while those events ran stops the work at
    // this step with ECancelException.
    CheckCancel();
}

void TVCLProgress::SetPosition(int value, int /*barIndex*/) { MoveTo(value); }

int TVCLProgress::GetMax(int /*barIndex*/) { return Gauge()->maximum(); }

int TVCLProgress::GetPosition(int /*barIndex*/) { return Gauge()->value(); }

bool TVCLProgress::Cancelled()
{
    m_cancelled = true;
    return true;
}

void TVCLProgress::CheckCancel()
{
    if (m_cancelled) throw ECancelException();
}

void TVCLProgress::ProcessMessages() { lib::ProcessMessages(); }

TWindowHandle TVCLProgress::GetHandle() { return HandleOf(this); }

void TVCLProgress::ShowForm() { show(); }

// The widgets are made before the TFormProgress, which keeps a reference to this form.
TfrmVclProgress::TfrmVclProgress(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    lblState = new QLabel(this);
    layout->addWidget(lblState);
    Label14 = new QLabel(this);
    layout->addWidget(Label14);
    labelBbq = new QLabel(this);
    layout->addWidget(labelBbq);
    ProgressBar = new QProgressBar(this);
    layout->addWidget(ProgressBar);
    m_progress = std::make_unique<TFormProgress>(*this);
}

TfrmVclProgress::~TfrmVclProgress() = default;

TFormProgress::TFormProgress(TfrmVclProgress& form) : m_form(form) {}

// Every bar change ends here, so Track always sees the bar's current range and value.
void TFormProgress::Moved()
{
    const QProgressBar* bar = m_form.ProgressBar;
    Track(bar->minimum(), bar->maximum(), bar->value());
}

void TFormProgress::SetEstimateText(const std::string& text)
{
    m_form.Label14->setText(QString::fromStdString(text));
}

// Indexes other than 0 and 1 are ignored.
void TFormProgress::SetTexts(int index, const std::string& text)
{
    if (text.empty()) return;
    if (index == 0)
        m_form.setWindowTitle(QString::fromStdString(text));
    else if (index == 1)
        m_form.lblState->setText(QString::fromStdString(text));
}

void TFormProgress::AddLogLine(const std::string& /*text*/) {}

// The base class is told first; then the bar is reset to min and Moved reports that reset
// position.
void TFormProgress::SetRange(int min, int max, int step)
{
    TProgress::SetRange(min, max, step);
    m_form.ProgressBar->setRange(min, std::max(min, max));
    m_form.ProgressBar->setValue(min);
    // Kept here for StepIt, which steps the bar by it; StepBy and SetPosition clamp into the bar's
    // range instead.
    m_step = step;
    Moved();
}

void TFormProgress::StepBy(int n)
{
    QProgressBar* bar = m_form.ProgressBar;
    bar->setValue(std::clamp(bar->value() + n, bar->minimum(), bar->maximum()));
    Moved();
}

void TFormProgress::StepIt()
{
    QProgressBar* bar = m_form.ProgressBar;
    bar->setValue(BarStepIt(bar->value(), m_step, bar->minimum(), bar->maximum()));
    Moved();
}

void TFormProgress::SetPosition(int value)
{
    QProgressBar* bar = m_form.ProgressBar;
    bar->setValue(std::clamp(value, bar->minimum(), bar->maximum()));
    Moved();
}

bool TFormProgress::Cancelled() { return m_form.IsCancelled(); }

TWindowHandle TFormProgress::GetWindowHandle() { return HandleOf(&m_form); }

}  // namespace qs::lib
