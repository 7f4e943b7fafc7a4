#include "platform/ui/qt/StepAside.h"

#include <QDialog>
#include <QWidget>

namespace qs::ui {

TStepAside::TStepAside(QWidget* window)
{
    if (!window || !window->isVisible()) return;
    m_window = window;
    if (auto* dialog = qobject_cast<QDialog*>(window))
        m_finished = QObject::connect(dialog, &QDialog::finished, dialog, [this, dialog] {
            m_window.clear();
            // Closing a dialog already hidden tells its exec() nothing: show it (never on screen) and
            // hide it the dialog's way, which ends the loop.
            dialog->setAttribute(Qt::WA_DontShowOnScreen, true);
            dialog->QWidget::setVisible(true);
            dialog->hide();
            dialog->setAttribute(Qt::WA_DontShowOnScreen, false);
        });
    // The base class's setVisible: QDialog's would also leave its exec() loop.
    window->QWidget::setVisible(false);
}

TStepAside::~TStepAside() { Return(); }

void TStepAside::Return()
{
    QObject::disconnect(m_finished);
    if (!m_window) return;
    QWidget* window = m_window;
    m_window.clear();
    window->show();
    window->raise();
    window->activateWindow();
}

}  // namespace qs::ui
