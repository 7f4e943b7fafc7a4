/*
 * A non-modal task wait dialog without a close button: a task line beside an icon, a caption line,
 * a message line and a bar, installed into the App as its IWaitWindow. The IWaitWindow methods
 * drive the widgets directly. The nested TProgressAdapter exposes the same widgets as an
 * IProgress: hints go to the caption line, messages to the message line, and bar calls only act
 * for bar 0. Close requests and Escape are ignored, so only code hides it, and hiding clears the
 * message line.
 */
#include "lib/ui/TaskWaitForm.h"

#include "lib/ProgressPort.h"
#include "lib/ui/WaitForm.h"
#include "platform/base/App.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace qs::lib {

namespace {
constexpr const char* kTaskWaitCaption = "打开任务";
constexpr const char* kOpeningReport = "正在打开报表：";
constexpr const char* kOpeningTask = "正在打开任务......";
}  // namespace

// IProgress over the window: bar 0 only, nothing to cancel, and references do not free it.
class TfmWait::TProgressAdapter final : public IProgress {
public:
    explicit TProgressAdapter(TfmWait& form) : m_form(form) {}

    // The window owns the adapter, so counting references never frees it.
    std::int32_t _AddRef() noexcept override { return -1; }
    std::int32_t _Release() noexcept override { return -1; }

    void SetCaption(const std::string& text) override { m_form.setWindowTitle(QString::fromStdString(text)); }
    void SetHint(const std::string& text) override { m_form.SetCaption(text); }
    void AddMessage(const std::string& text) override
    {
        m_form.m_message->setText(QString::fromStdString(text));
        m_form.m_message->repaint();
    }
    // The current position is kept and clamped into the new range by SetPosition instead of reset:
    // at 50, SetRange(0, 20) leaves the bar at 20. A max below min collapses the range to min.
    void SetRange(int min, int max, int step, int barIndex) override
    {
        if (barIndex != 0) return;
        // Remembered for StepIt; it stays 10 until the first SetRange.
        m_step = step;
        QProgressBar* bar = m_form.m_bar;
        const int position = bar->value();
        bar->setRange(min, std::max(min, max));
        m_form.SetPosition(position);
    }
    void StepBy(int n, int barIndex) override
    {
        if (barIndex == 0) m_form.SetPosition(m_form.m_bar->value() + n);
    }
    // Repaints and pumps events so the window updates while the task blocks the event loop.
    void StepIt(int barIndex) override
    {
        if (barIndex != 0) return;
        QProgressBar* bar = m_form.m_bar;
        bar->setValue(BarStepIt(bar->value(), m_step, bar->minimum(), bar->maximum()));
        m_form.repaint();
        ProcessMessages();
    }
    void SetPosition(int value, int barIndex) override
    {
        if (barIndex == 0) m_form.SetPosition(value);
    }
    int GetMax(int barIndex) override { return barIndex == 0 ? m_form.m_bar->maximum() : 0; }
    int GetPosition(int barIndex) override { return barIndex == 0 ? m_form.m_bar->value() : 0; }
    bool Cancelled() override { return false; }
    void CheckCancel() override {}
    void ProcessMessages() override { lib::ProcessMessages(); }
    TWindowHandle GetHandle() override { return HandleOf(&m_form); }

private:
    TfmWait& m_form;
    int m_step = 10;
};

// The adapter only stores a reference to the form, so making it before the widgets exist is
// harmless.
TfmWait::TfmWait() : m_progress(std::make_unique<TProgressAdapter>(*this))
{
    setModal(false);
    setWindowTitle(QString::fromUtf8(kTaskWaitCaption));
    setWindowFlags(windowFlags() & ~Qt::WindowCloseButtonHint);
    auto* layout = new QVBoxLayout(this);
    auto* panel = new QHBoxLayout;
    auto* image = new QLabel(this);
    image->setPixmap(style()->standardIcon(QStyle::SP_FileDialogContentsView).pixmap(32, 32));
    panel->addWidget(image);
    m_task = new QLabel(QString::fromUtf8(kOpeningTask), this);
    panel->addWidget(m_task, 1);
    layout->addLayout(panel);
    m_caption = new QLabel(QString::fromUtf8(kOpeningReport), this);
    layout->addWidget(m_caption);
    m_message = new QLabel(this);
    layout->addWidget(m_message);
    m_bar = new QProgressBar(this);
    // With minimum and maximum both 0, Qt shows a busy bar until a maximum is set.
    m_bar->setRange(0, 0);
    m_bar->setValue(0);
    layout->addWidget(m_bar);
}

TfmWait::~TfmWait() = default;

IProgress& TfmWait::Progress() { return *m_progress; }

// Ignoring the close event keeps window-manager close requests from hiding the window.
void TfmWait::closeEvent(QCloseEvent* event) { event->ignore(); }

void TfmWait::reject() {}

// Clearing on hide keeps an old message from appearing the next time the window is shown.
void TfmWait::hideEvent(QHideEvent* event)
{
    m_message->clear();
    QDialog::hideEvent(event);
}

bool TfmWait::Visible() const { return isVisible(); }

void TfmWait::SetCaption(const std::string& text)
{
    m_caption->setText(QString::fromStdString(text));
    m_caption->repaint();
}

void TfmWait::SetTaskText(const std::string& text) { m_task->setText(QString::fromStdString(text)); }

// The maximum is never set below the minimum.
void TfmWait::SetMax(int max) { m_bar->setMaximum(std::max(max, m_bar->minimum())); }

void TfmWait::SetPosition(int position)
{
    m_bar->setValue(std::clamp(position, m_bar->minimum(), m_bar->maximum()));
}

// Always one unit, unlike the adapter's StepIt, which uses the step from SetRange.
void TfmWait::StepIt() { m_bar->setValue(BarStepIt(m_bar->value(), 1, m_bar->minimum(), m_bar->maximum())); }

// The reference is taken before the move, since form is empty afterwards; it stays valid while the
// App keeps the window.
TfmWait& InstallTaskWaitForm()
{
    auto form = std::make_unique<TfmWait>();
    TfmWait& ref = *form;
    App::Instance().Install<lib::IWaitWindow>(std::move(form));
    return ref;
}

}  // namespace qs::lib
