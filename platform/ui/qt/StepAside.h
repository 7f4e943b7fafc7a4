// A window that steps aside while another step runs in front of it (a nested editor, a pick on the sheets, a
// file dialog) and comes back after.
//
// hide() would end a dialog's exec() as though it were cancelled: the caller's dialog would vanish under the
// user with what was entered, and its caller would read "cancelled". This hides the window only; the dialog's
// own loop goes on. A hidden modal dialog blocks no other window, so the sheets can be used meanwhile.
#pragma once

#include <QMetaObject>
#include <QPointer>

class QWidget;

namespace qs::ui {

class TStepAside {
public:
    explicit TStepAside(QWidget* window);
    ~TStepAside();
    TStepAside(const TStepAside&) = delete;
    TStepAside& operator=(const TStepAside&) = delete;

    // Shows the window again now rather than at the end of the scope.
    void Return();

private:
    QPointer<QWidget> m_window;
    // A dialog closed meanwhile (its task closed, say) stays closed.
    QMetaObject::Connection m_finished;
};

}  // namespace qs::ui
