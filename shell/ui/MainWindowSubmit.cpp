/*
 * Installs the submit handler and also sets the folder chooser that the submit wizard uses on an
 * FTP server.
 */
#include "shell/ui/MainWindowSubmit.h"

#include "packages/ui/SubmitDataWizard.h"
#include "share/api/task/Task.h"
#include "shell/ui/MainWindow.h"
#include "transport/ui/SelDirForm.h"
#include "workbook/ui/TaskBook.h"

namespace qs::shell::ui {

void InstallSubmitActions(TMainForm& form, std::map<std::string, std::function<void()>>& handlers)
{
    // The chooser is a shared hook, and it is set again on each install.
    packages::ui::SubmitFtpFolderChooser() = [](transport::TFTP& ftp, const std::string& instruction,
                                                std::string& folder, QWidget* parent) {
        return transport::ui::ChooseServerFolder(ftp, instruction, folder, parent);
    };
    handlers["adatasubmit"] = [&form] {
        api::TTask* task = form.Task();
        if (!task) return;
        // Saving runs only when the window shows a book; the wizard starts either way.
        if (workbook::TTaskBook* book = form.Area() ? form.Area()->Book() : nullptr)
            book->SaveCurrentData(true, true);
        packages::ui::ShowUpLoadDataWizard(*task, &form);
    };
}

}  // namespace qs::shell::ui
