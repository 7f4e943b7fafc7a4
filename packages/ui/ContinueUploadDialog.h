// "续传数据": resumes an interrupted piece upload of the open task. Page "selectPkg" lists the resume
// folders, page "Login" logs in to the server again, page "progress" sends what the server lacks.
#pragma once

#include "transport/Poll.h"

#include <QDialog>

#include <functional>
#include <memory>
#include <string>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;

namespace qs::lib {
class TStringMap;
}
namespace qs::transport {
class TContinueUploadDataObject;
class TRpServer;
}  // namespace qs::transport
namespace qs::winkit {
class TfrmVclProgress2;
}

namespace qs::packages::ui {

class TFrmContinueUploadData : public QDialog {
public:
    // resumeFolder: the folder of the resume folders (default: "datapkg" beside the program).
    explicit TFrmContinueUploadData(const std::string& taskid, const std::string& resumeFolder = {},
                                    QWidget* parent = nullptr);
    ~TFrmContinueUploadData() override;

    // The buttons' actions; errors are shown and the dialog stays.
    void NextFromSelect();
    void NextFromLogin();
    void BackToSelect();
    void CancelClicked();
    void SaveDetails();

    std::string PageName() const;
    bool Busy() const noexcept { return m_busy; }
    transport::TRpServer& Server() { return *m_server; }
    winkit::TfrmVclProgress2& ProgressForm() { return *m_progress; }

    QStackedWidget* Pages;
    QComboBox* comBoPkg;
    QLabel* lblDescription;
    QComboBox* Server_Combo_URL;
    QLineEdit* edtUserid;
    QLineEdit* edtpassword;
    QCheckBox* chkSsl;
    QPushButton* btnFinish;
    QPushButton* btnDetails;

    // The pauses of the server polls (tests record them).
    transport::TPollPolicy poll;
    // Opens the saved log file (default: the desktop's program for it).
    std::function<void(const std::string& file)> OpenFile;

private:
    bool Run(const std::function<void()>& step);
    void ShowDescription();

    std::string m_taskid;
    std::unique_ptr<transport::TContinueUploadDataObject> m_data;
    std::unique_ptr<lib::TStringMap> m_options;
    std::unique_ptr<transport::TRpServer> m_server;
    winkit::TfrmVclProgress2* m_progress;
    bool m_busy = false;
};

// Makes the dialog for the task id ("guid.major") and shows it modally.
void ShowContinueUpload(const std::string& taskid, QWidget* parent = nullptr);
// Runs the dialog of ShowContinueUpload instead of exec() when set (tests drive it so).
std::function<void(TFrmContinueUploadData&)>& ContinueUploadRunner();

}  // namespace qs::packages::ui
