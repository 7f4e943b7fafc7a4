// The load-task wizard "装入任务": the source (a disk file or task folder, a folder of an FTP server, the
// mailbox, the report server), the check of the package against the task registry, then the new folder or
// the handling of an older version, and the run of the chosen action. The last source and the FTP settings
// are kept in "submit.ini" [loadtask].
#pragma once

#include "transport/LoadTask.h"

#include <QDialog>

#include <functional>
#include <memory>
#include <string>

class QCheckBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;

namespace qs::lib {
class TPrivateTempFolder;
}
namespace qs::winkit {
class TFrmWait;
class TWizardNotebook;
}  // namespace qs::winkit
namespace qs::transport {
class TLoadTaskByFtp;
class TLoadMailPackage;
class TPop3;
}  // namespace qs::transport

namespace qs::transport::ui {

class TFtpParamPage;

class TLoadTaskWizard : public QDialog {
public:
    // packageFile given: the wizard starts on the file page with it (and the folder, when given), and both
    // pages move on by themselves.
    TLoadTaskWizard(const std::string& packageFile, const std::string& targetFolder, QWidget* parent = nullptr);
    ~TLoadTaskWizard() override;

    std::string PageName() const;
    void Next();
    void Back();
    void CancelClicked();
    bool Busy() const noexcept { return m_busy; }
    const TLoadTaskInfo& Info() const noexcept { return m_info; }
    bool Finished() const noexcept { return m_finished; }

    QRadioButton* rbWay[4];
    QLineEdit* edtPackage;
    TFtpParamPage* ftpPage;
    QLineEdit* edtFtpPackage;
    QCheckBox* chkDeletePackage;
    QLineEdit* edtNewFolder;
    QListWidget* lstActions;
    QLineEdit* edtSaveTo;
    QPushButton *btnSaveTo, *btnFinish, *btnCancel;
    QPushButton *btnNewFolderBack, *btnOlderBack;

private:
    void Show(const char* page);
    void AfterCheck(TLoadStep step);
    // Runs a step; an error is shown, a "cancel" one closes the wizard as finished; false when one passed.
    bool Step(const std::function<void()>& step);
    void NextFromWay();
    void NextFromFile();
    void NextFromFtpPackage();
    void NextFromNewFolder();
    void NextFromOlder();
    void UpdateOlderEnabling();
    void RunAction();
    void FetchMail();
    void FetchFtp();
    void Done(const char* prompt);
    void Post(void (TLoadTaskWizard::*work)());

    TLoadTaskInfo m_info;
    std::string m_settingsFile;
    std::unique_ptr<winkit::TWizardNotebook> m_pages;
    std::unique_ptr<winkit::TFrmWait> m_progress;
    std::unique_ptr<TLoadTaskByFtp> m_ftp;
    std::unique_ptr<lib::TPrivateTempFolder> m_temp;
    std::unique_ptr<TPop3> m_pop3;
    std::unique_ptr<TLoadMailPackage> m_mail;
    bool m_busy = false;
    bool m_finished = false;
    bool m_autoNewFolder = false;
};

// Runs the wizard modally; answers the task file to open when it was finished with one, else "".
std::string RunLoadTaskWizard(QWidget* owner, const std::string& packageFile, const std::string& targetFolder);
// Runs the wizard instead of exec() when set (tests drive it so).
std::function<void(TLoadTaskWizard&)>& LoadTaskWizardRunner();
// Replaces the load-from-server dialog the report-server way opens when set (tests): -> its result
// (TServerWizardResult), with the task file loaded.
std::function<int(std::string&)>& LoadFromServerRunner();

}  // namespace qs::transport::ui
