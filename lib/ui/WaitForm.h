// The wait window of the program-wide progress object, and the Qt side of the progress port: message
// pumping, and disabling the program's windows while a long operation runs.
#pragma once

#include "lib/ProgressPort.h"

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;

namespace qs::lib {

// Caption "正在汇总...": elapsed time, step counter, a status line, the "终止" button and a bar. The user
// cannot close it; it hides itself when it paints after the run finished.
class THZWaitForm : public QDialog, public IWaitForm {
public:
    explicit THZWaitForm(TWaitFormEvents events);
    ~THZWaitForm() override;

    void SetCaption(const std::string& text) override;
    void SetStatus(const std::string& text) override;
    void SetElapsed(const std::string& text) override;
    void SetCounter(const std::string& text) override;
    void SetBar(int min, int max, int position) override;
    void ShowAbortButton(bool visible) override;
    void Show() override;
    void Hide() override;
    bool IsVisible() const override;
    TWindowHandle Handle() const override;

    QPushButton* AbortButton() const { return m_abort; }
    QProgressBar* Bar() const { return m_bar; }
    QLabel* StatusLine() const { return m_status; }
    QLabel* ElapsedLabel() const { return m_elapsed; }
    QLabel* CounterLabel() const { return m_counter; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;  // Escape closes nothing either
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    TWaitFormEvents m_events;
    QLabel* m_elapsed;
    QLabel* m_counter;
    QLabel* m_status;
    QPushButton* m_abort;
    QProgressBar* m_bar;
};

// The handle of a widget as the port names it.
TWindowHandle HandleOf(const QWidget* widget) noexcept;

// Installs the Qt progress port into the current App object. A QApplication must exist while it is used.
void InstallQtProgressPort();

}  // namespace qs::lib
