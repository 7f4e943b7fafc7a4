// The dialogs that choose a task folder, a task package or the target folder of a task. A task folder is
// chosen like a file: entering it in the open dialog answers with it.
#pragma once

#include <QFileDialog>

#include <functional>
#include <string>
#include <vector>

namespace qs::shell::ui {

class TTaskFileDialog : public QFileDialog {
public:
    enum class TMode { Open, Save };
    // options: see TaskFileRules.h.
    TTaskFileDialog(QWidget* owner, TMode mode, const std::string& folder, const std::string& name,
                    const std::string& options);
    // The answer once the dialog has ended (however it ended); empty when nothing was chosen.
    std::string Result() const;
    int FilterOption() const { return m_filterOption; }
    // OK: a typed task folder is chosen (open); a typed existing folder is refused (save).
    void accept() override;

private:
    void Entered(const QString& folder);

    TMode m_mode;
    std::string m_options;
    int m_filterOption = 0;
    std::string m_chosen;  // a task folder entered (open) or taken for overwriting (save)
    bool m_accepted = false;
};

std::string OpenTaskFileDialog(QWidget* owner, const std::string& folder, const std::string& options);
std::string OpenTaskOrPackageDialog(QWidget* owner, const std::string& folder, const std::string& options);
std::string SaveTaskFileDialog(QWidget* owner, const std::string& folder, const std::string& name,
                               const std::string& options);
std::string SaveTaskFileDialogEx(QWidget* owner, const std::string& folder, const std::string& name,
                                 const std::string& title, bool overwrite, bool jvf, bool qvf);
// kinds: the first names the folder kind ("QVF" or "JVF", any case); none gives no filter.
std::string SaveTaskFolderDialog(QWidget* owner, const std::string& folder, const std::string& name,
                                 const std::vector<std::string>& kinds);
std::string SavePackageDialog(QWidget* owner, const std::string& title, const std::string& name);
std::string OpenTextFileDialog(QWidget* owner, const std::string& folder);
std::string SaveTextFileDialog(QWidget* owner, const std::string& folder);

// Tests: when set, a task dialog is handed to this function (which drives it) instead of being run.
std::function<void(TTaskFileDialog&)>& TaskFileDialogRunner();

}  // namespace qs::shell::ui
