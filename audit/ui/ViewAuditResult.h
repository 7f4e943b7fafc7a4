// The viewer of the message lines a batch audit over many units collected, with saving and printing.
#pragma once

#include <QDialog>

#include <string>
#include <vector>

class QLabel;
class QPlainTextEdit;

namespace qs::api {
class TTask;
}

namespace qs::audit::ui {

class TfmViewAuditResult : public QDialog {
public:
    TfmViewAuditResult(api::TTask* task, const std::string& caption, std::vector<std::string> lines,
                       QWidget* parent = nullptr);

    void SaveLines();
    void PrintLines();
    QLabel& Label() const { return *m_label; }
    QPlainTextEdit& Memo() const { return *m_memo; }

private:
    api::TTask* m_task;
    std::vector<std::string> m_lines;
    QLabel* m_label = nullptr;
    QPlainTextEdit* m_memo = nullptr;
};

}  // namespace qs::audit::ui
