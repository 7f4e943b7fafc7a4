/*
 * A non-modal wait dialog shows elapsed time, a counter, a status line, a bar and an abort button;
 * it reports abort clicks, and asks after each paint whether the work has finished, through the
 * TWaitFormEvents callbacks it is given. QtProgressPort implements IProgressPort with Qt: it makes
 * these dialogs, pumps events, and lists, enables and activates top-level windows by handles from
 * HandleOf. InstallQtProgressPort installs one such port.
 */
#include "lib/ui/WaitForm.h"

#include "lib/Texts.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <memory>

namespace qs::lib {

// Either callback may be empty; each is checked before it is called.
THZWaitForm::THZWaitForm(TWaitFormEvents events) : m_events(std::move(events))
{
    setWindowTitle(QString::fromUtf8(texts::kWaitCaption));
    setModal(false);
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QString::fromUtf8(texts::kElapsedLabel), this), 0, 0);
    m_elapsed = new QLabel(this);
    grid->addWidget(m_elapsed, 0, 1);
    grid->addWidget(new QLabel(QString::fromUtf8(texts::kCounterLabel), this), 1, 0);
    m_counter = new QLabel(QStringLiteral("0"), this);
    grid->addWidget(m_counter, 1, 1);
    m_status = new QLabel(this);
    grid->addWidget(m_status, 2, 0, 1, 2);
    m_bar = new QProgressBar(this);
    m_bar->setTextVisible(false);
    grid->addWidget(m_bar, 3, 0, 1, 2);
    m_abort = new QPushButton(QString::fromUtf8(texts::kAbortButton), this);
    grid->addWidget(m_abort, 4, 0, 1, 2, Qt::AlignHCenter);
    // This dialog is the connection's context object, so the connection goes when the dialog is
    // destroyed and the lambda never runs on a dead this.
    connect(m_abort, &QPushButton::clicked, this, [this] {
        if (m_events.abortClicked) m_events.abortClicked();
    });
}

THZWaitForm::~THZWaitForm() = default;

void THZWaitForm::SetCaption(const std::string& text) { setWindowTitle(QString::fromStdString(text)); }

void THZWaitForm::SetStatus(const std::string& text)
{
    m_status->setText(QString::fromStdString(text));
    m_status->repaint();
}

void THZWaitForm::SetElapsed(const std::string& text) { m_elapsed->setText(QString::fromStdString(text)); }

void THZWaitForm::SetCounter(const std::string& text) { m_counter->setText(QString::fromStdString(text)); }

void THZWaitForm::SetBar(int min, int max, int position)
{
    m_bar->setRange(min, max);
    m_bar->setValue(position);
}

void THZWaitForm::ShowAbortButton(bool visible) { m_abort->setVisible(visible); }

// Repainting at once draws the window even when the caller keeps working without returning to the
// event loop.
void THZWaitForm::Show()
{
    show();
    repaint();
}

void THZWaitForm::Hide() { hide(); }

bool THZWaitForm::IsVisible() const { return isVisible(); }

TWindowHandle THZWaitForm::Handle() const { return HandleOf(this); }

// Window close requests are ignored; the window goes only through Hide or the finished check after
// painting.
void THZWaitForm::closeEvent(QCloseEvent* event) { event->ignore(); }

void THZWaitForm::reject() {}

// The status line starts empty each time the window is shown.
void THZWaitForm::showEvent(QShowEvent* event)
{
    m_status->clear();
    QDialog::showEvent(event);
}

void THZWaitForm::paintEvent(QPaintEvent* event)
{
    // The base paint runs before the finished check; the hide is queued rather than called, so it
    // runs after this paint event has returned.
    QDialog::paintEvent(event);
    // A step after a confirmed abort shows the window again; it goes as soon as it paints.
    if (m_events.finished && m_events.finished())
        QMetaObject::invokeMethod(this, &QWidget::hide, Qt::QueuedConnection);
}

// The handle is the widget's address, so it names the widget for as long as that widget lives.
TWindowHandle HandleOf(const QWidget* widget) noexcept { return reinterpret_cast<TWindowHandle>(widget); }

namespace {

// The top-level widget that a handle names, or nullptr when it is gone: handles are compared with the
// living windows and never dereferenced.
QWidget* FindTopLevel(TWindowHandle window)
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (HandleOf(widget) == window) return widget;
    return nullptr;
}

class QtProgressPort : public IProgressPort {
public:
    std::unique_ptr<IWaitForm> CreateWaitForm(TWaitFormEvents events) override
    {
        return std::make_unique<THZWaitForm>(std::move(events));
    }
    void ProcessMessages() override { QCoreApplication::processEvents(); }
    TWindowHandle ActiveWindow() override { return HandleOf(QApplication::activeWindow()); }
    // Only visible, enabled top-level windows are listed.
    std::vector<TWindowHandle> EnabledTopLevelWindows() override
    {
        std::vector<TWindowHandle> windows;
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (widget->isWindow() && widget->isVisible() && widget->isEnabled())
                windows.push_back(HandleOf(widget));
        return windows;
    }
    // A handle that names no living top-level window changes nothing.
    void EnableWindow(TWindowHandle window, bool enabled) override
    {
        if (QWidget* widget = FindTopLevel(window)) widget->setEnabled(enabled);
    }
    void ActivateWindow(TWindowHandle window) override
    {
        // The window is raised before it is activated, so it ends up both on top and focused.
        if (QWidget* widget = FindTopLevel(window)) {
            widget->raise();
            widget->activateWindow();
        }
    }
};

}  // namespace

void InstallQtProgressPort() { InstallProgressPort(std::make_unique<QtProgressPort>()); }

}  // namespace qs::lib
