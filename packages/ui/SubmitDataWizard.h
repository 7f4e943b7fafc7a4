// "上报数据": the submit-data wizard of eleven pages. The pages collect the scope, the way, the periods and
// the way's settings; the engine (transport/SubmitData.h) decides and runs.
#pragma once

#include <QDialog>

#include <functional>
#include <memory>
#include <string>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTimer;
class QToolButton;

namespace qs::api {
class TTask;
}
namespace qs::lib {
class TVCLProgress;
}
namespace qs::transport {
class TFTP;
class TUpLoadData;
}  // namespace qs::transport

namespace qs::packages::ui {

class TUpLoadDataWzd : public QDialog {
public:
    TUpLoadDataWzd(api::TTask& task, QWidget* parent = nullptr);
    ~TUpLoadDataWzd() override;

    // False: the user cancelled, the wizard is not shown.
    bool Prepare();
    // The name of the page shown ("first", "way", "selectbbq", "filepath", "ftp", "ftppath", "email",
    // "sendto", "ServerURL", "Login", "progress").
    std::string CurrentPage() const;
    void ShowPage(const std::string& name);
    void NextClick();
    void BackClick();
    void CancelClick();
    // Writes the progress log to a fresh ".TXT" file and returns its name ("详细信息" opens it).
    std::string SaveDetails();

    transport::TUpLoadData& Engine() { return *m_engine; }
    QTimer* ServerTimer() const { return m_timer; }
    void ServerTimerTick();
    // The "..." of "filepath": a folder for several periods or a fixed name, else a save dialog.
    void BrowseDiskPath();
    // The way page's note of the units the task's default scope sends.
    void ShowSentUnits();

    QStackedWidget* pages;
    QLabel* headTitle;
    QLabel* headText;
    QPushButton* backButton;
    QPushButton* nextButton;
    QPushButton* cancelButton;
    QCheckBox* overwriteAll;
    QButtonGroup* scopeGroup;
    QButtonGroup* wayGroup;
    // On the way page when the task's default chose the units: which units go.
    QLabel* sentUnits;
    QListWidget* periodList;
    QLineEdit* pathEdit;
    QToolButton* pathBrowse;
    QRadioButton* binaryFormat;
    QRadioButton* textFormat;
    QLineEdit* ftpHost;
    QLineEdit* ftpPort;
    QLineEdit* ftpUser;
    QLineEdit* ftpPass;
    QCheckBox* ftpSavePass;
    QLineEdit* ftpDir;
    QPushButton* ftpBrowse;
    QLabel* ftpFileLabel;
    QLineEdit* ftpFile;
    QLineEdit* mailHost;
    QLineEdit* mailPort;
    QLineEdit* mailUser;
    QLineEdit* mailPass;
    QCheckBox* mailNeedVerify;
    QCheckBox* mailSavePass;
    QLineEdit* mailSendTo;
    QComboBox* serverUrl;
    QCheckBox* serverSsl;
    QRadioButton* saveToServer;
    QRadioButton* submitToUpper;
    QLineEdit* loginUser;
    QLineEdit* loginPass;
    QCheckBox* loginSavePass;
    QPushButton* detailsButton;
    lib::TVCLProgress* progress;

private:
    void Build();
    QWidget* AddPage(const char* name);
    void PageChanged();
    void Next();
    void FirstNext();
    void PeriodNext();
    void PrepareWayPage();
    void StartRun(const std::function<bool()>& run);
    void Close(bool accepted);

    api::TTask& m_task;
    std::unique_ptr<transport::TUpLoadData> m_engine;
    QTimer* m_timer;
    bool m_finished = false;
};

// The main window's "上报数据": refuses a task without a current unit ("没有可上报的数据！"), prepares the
// wizard and shows it modally.
void ShowUpLoadDataWizard(api::TTask& task, QWidget* parent = nullptr);
// The FTP folder chooser behind "浏览..." of "ftppath" (the shell sets the one of the transports' windows);
// without it the button is disabled.
std::function<bool(transport::TFTP& ftp, const std::string& instruction, std::string& folder, QWidget* parent)>&
SubmitFtpFolderChooser();
// Runs the prepared wizard instead of exec() when set (tests drive it so).
std::function<void(TUpLoadDataWzd&)>& UpLoadDataWizardRunner();

}  // namespace qs::packages::ui
