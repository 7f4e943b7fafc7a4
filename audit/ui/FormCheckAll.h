// The small top-most window that lists the reports of a unit that failed its audit. Double-clicking a
// report opens its sheet and audits it; re-audit audits the unit's reports again; closing only hides it.
#pragma once

#include <QWidget>

#include <string>

class QLabel;
class QListWidget;
class QPushButton;

namespace qs::api {
class TTask;
}

namespace qs::audit::ui {

class TFormCheckAll : public QWidget {
public:
    explicit TFormCheckAll(QWidget* parent = nullptr);

    void SetTask(api::TTask* task) { m_task = task; }
    // Adds a failed report (its name) once.
    void AddReport(const std::string& name);
    void Clear();
    // Opens the report's sheet and audits it.
    void OpenReport(int index);
    void Reaudit();

    QListWidget& List() const { return *m_list; }
    QPushButton& ReauditButton() const { return *m_button; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    api::TTask* m_task = nullptr;
    QLabel* m_label = nullptr;
    QListWidget* m_list = nullptr;
    QPushButton* m_button = nullptr;
};

}  // namespace qs::audit::ui
