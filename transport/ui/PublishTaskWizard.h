// The publish-task wizard "发布任务": with or without the analysis tables, the way (a disk file, a folder of
// an FTP server, the subordinates' mailboxes, the report server), the way's own pages, then the run on the
// progress page. The last way is kept in the task's "Local.ini" [publish].
#pragma once

#include <QDialog>

#include <functional>
#include <memory>
#include <string>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace qs::api {
class TTask;
}
namespace qs::winkit {
class TFrmWait;
class TWizardNotebook;
}  // namespace qs::winkit
namespace qs::transport {
class TPublishByFtp;
}

namespace qs::transport::ui {

class TFtpParamPage;

// What the publish-to-server dialog ended with.
enum TServerWizardResult : int { swFinished = 1, swCancelled = 2, swBack = 3 };

class TPublishTaskWizard : public QDialog {
public:
    explicit TPublishTaskWizard(api::TTask& task, QWidget* parent = nullptr);
    ~TPublishTaskWizard() override;

    std::string PageName() const;
    void Next();
    void Back();
    void CancelClicked();
    bool Busy() const noexcept { return m_busy; }
    // The options text and the way of the run ("package", "ftp", "email", "server").
    const std::string& Options() const noexcept { return m_options; }
    const std::string& Way() const noexcept { return m_way; }
    const std::string& FileName() const noexcept { return m_fileName; }

    QRadioButton *rbWithAnalysis, *rbWithoutAnalysis;
    QRadioButton* rbWay[4];
    QCheckBox* chkOnlyDirect;
    QLineEdit* edtFile;
    TFtpParamPage* ftpPage;
    QLineEdit *edtFtpDir, *edtFtpFile;
    QPushButton *btnFinish, *btnCancel;

private:
    void Show(const char* page);
    void NextFromWay();
    void NextFromFile();
    void NextFromFtpFolder();
    void StartRun();
    void RunNow();

    api::TTask& m_task;
    std::unique_ptr<winkit::TWizardNotebook> m_pages;
    std::unique_ptr<winkit::TFrmWait> m_progress;
    std::unique_ptr<TPublishByFtp> m_ftp;
    std::string m_options, m_way, m_fileName, m_defaultName, m_settingsFile;
    bool m_busy = false;
};

// Saves the task and runs the wizard modally (nothing without a task).
void RunPublishTaskWizard(api::TTask* task, QWidget* owner);
// Runs the wizard instead of exec() when set (tests drive it so).
std::function<void(TPublishTaskWizard&)>& PublishTaskWizardRunner();
// Replaces the publish-to-server dialog the report-server way opens when set (tests): (task, with
// analysis tables) -> its result.
std::function<int(api::TTask&, bool)>& PublishToServerRunner();

}  // namespace qs::transport::ui
