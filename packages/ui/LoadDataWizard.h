// The load-data wizard "装入数据": the way, then a folder, an FTP folder or the report server's unit and
// periods, then the packages, loaded one by one into the open task (or the registered task each belongs to).
#pragma once

#include "lib/uProgress.h"

#include <QDialog>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTreeWidget;

namespace qs::lib {
class TStringMap;
}
namespace qs::api {
class ITask;
}
namespace qs::transport {
class TFTP;
class TLoadDataRun;
struct TLoadDataSettings;
struct TLoadEntry;
}  // namespace qs::transport
namespace qs::winkit {
class TfrmVclProgress2;
class TWizardNotebook;
}  // namespace qs::winkit

namespace qs::packages::ui {

class TFormLoadData : public QDialog {
public:
    // task: the open task (empty when none). settings: where "loaddata.*" is kept (the task's usage map,
    // or option.cfg without a task); option: option.cfg.
    TFormLoadData(lib::TIntfPtr<api::ITask> task, lib::TStringMap& settings, lib::TStringMap& option,
                  QWidget* parent = nullptr);
    ~TFormLoadData() override;

    std::string PageName() const;
    void Next();
    void Prev();
    void CancelClicked();
    void SaveDetails();
    transport::TLoadDataRun& Run() { return *m_run; }
    const std::string& LogFile() const noexcept { return m_logFile; }
    // The folder the disk way starts in (the program's data package folder).
    std::string PackageDir;
    // Opens the log file (the shell's "open"); tests replace it.
    std::function<void(const std::string& file)> OpenFile;

    QRadioButton* rbWay[4];
    QLineEdit* edtFolder;
    QLineEdit *edtFtpHost, *edtFtpPort, *edtFtpUser, *edtFtpPass;
    QCheckBox* chkFtpSavePass;
    QLineEdit* edtFtpDir;
    QPushButton* btnFtpBrowse;
    QCheckBox *chkFtpSubdir, *chkFtpDelete;
    QComboBox* cbServerUrl;
    QCheckBox* chkSsl;
    QLineEdit *edtUserId, *edtServerPass;
    QCheckBox* chkServerSavePass;
    QTreeWidget* lvUnits;
    QTreeWidget* lvPeriods;
    QRadioButton *rbDownDefault, *rbDownCustom;
    QCheckBox *chkDownSelf, *chkDownChildren, *chkDownTime;
    QDateTimeEdit* dtDownTime;
    QPlainTextEdit* memoUnits;
    QTreeWidget* lvPackages;
    QPushButton *btnSelectAll, *btnSelectNone, *btnDetails, *btnFinish, *btnCancel;
    winkit::TfrmVclProgress2* progress;

private:
    void Show(const char* page);
    // Runs a step; an error is shown (a "cancel" or empty one closes the wizard); false when one passed.
    bool Step(const std::function<void()>& step);
    void UpdateBbhEnabling();
    void NextFromWay();
    void NextFromFolder();
    void NextFromFtp();
    void NextFromFtpPath();
    void NextFromServerUrl();
    void NextFromLogin();
    void NextFromUnits();
    void NextFromPeriods();
    void FillPackages(const std::vector<transport::TLoadEntry>& entries);
    void StartLoad();
    void StartServerLoad();

    lib::TIntfPtr<api::ITask> m_task;
    lib::TStringMap& m_settings;
    lib::TStringMap& m_option;
    std::unique_ptr<transport::TLoadDataSettings> m_values;
    std::unique_ptr<transport::TLoadDataRun> m_run;
    std::vector<transport::TLoadEntry> m_entries;
    std::string m_logFile;
    std::unique_ptr<winkit::TWizardNotebook> m_notebook;
    bool m_busy = false;
    bool m_closed = false;  // a "cancel" closed the wizard
};

// The server-folder chooser behind the FTP page's "浏览..." (the transports' window, installed by the
// program): true on OK with the chosen folder in folder.
using TServerFolderChooser =
    std::function<bool(transport::TFTP& ftp, const std::string& instruction, std::string& folder, QWidget* parent)>;
TServerFolderChooser& ServerFolderChooser();

// Runs the wizard modally over the open task (none: empty); tests replace the runner.
void ShowLoadData(lib::TIntfPtr<api::ITask> task, const std::string& packageDir, QWidget* parent = nullptr);
std::function<void(TFormLoadData&)>& LoadDataRunner();

}  // namespace qs::packages::ui
