// The two task dialogs of the report server. "装入任务" (TFormTaskFromServer): a lower level logs in to a
// task group, picks one of its tasks (the newest of each guid) and loads it as a new task or over the
// registered one. "发布任务" (TFormTaskToServer): an upper level logs in as administrator and publishes
// the open task into a task group (made on the way when new) or updates its copy on the server, naming
// the BI data sources the server keeps in step. Both end with a TServerWizardResult.
#pragma once

#include "transport/RpServer.h"
#include "transport/ServerTasks.h"

#include <QDialog>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTreeWidget;

namespace qs::api {
class TTask;
}
namespace qs::lib {
class TPrivateTempFolder;
class TStringMap;
}  // namespace qs::lib
namespace qs::winkit {
class TfrmVclProgress2;
class TWizardNotebook;
struct TNotebookPage;
}  // namespace qs::winkit

namespace qs::transport::ui {

// What the two dialogs share: the server, the page notebook, the progress page, the busy flag and the
// result, and the cancel that stops a running step.
class TServerTaskDialog : public QDialog {
public:
    ~TServerTaskDialog() override;

    std::string PageName() const;
    int Result() const noexcept { return m_result; }
    bool Busy() const noexcept { return m_busy; }
    TRpServer& Server() noexcept { return m_server; }
    virtual void Next() = 0;
    virtual void Back() = 0;
    void CancelClicked();
    void reject() override { CancelClicked(); }

    QComboBox* cbUrl;
    QCheckBox* chkSsl;
    QLineEdit *edtUser = nullptr, *edtPassword = nullptr;
    QCheckBox* chkSavePass = nullptr;
    winkit::TfrmVclProgress2* progress = nullptr;
    QLabel* lblProgressHeader = nullptr;
    QPushButton *btnFinish = nullptr, *btnCancel = nullptr;

protected:
    TServerTaskDialog(const char* caption, const char* cancelQuestion, QWidget* parent);
    // The URL field and its list from the history; the first entry when the field is empty.
    void FillUrls(const std::string& url);
    // The progress page with its header, "完成" and "取消".
    void AddProgressPage(const char* header);
    // The user, password and "remember the password" rows of a page.
    void AddLoginRows(const winkit::TNotebookPage& page);
    void Show(const char* page);
    // Runs a step with the page's controls disabled and the hourglass; an error is shown (true when none
    // passed), a cancel closes the dialog with result 2.
    bool Step(const char* page, const std::function<void()>& step);
    // Runs a step that shows progress: busy, "完成" disabled until it ends.
    bool Run(const std::function<void()>& step);
    void Close(int result);

    std::unique_ptr<winkit::TWizardNotebook> m_pages;
    TRpServer m_server;
    const char* m_cancelQuestion;
    int m_result = 1;
    bool m_busy = false;
    bool m_closed = false;
};

class TFormTaskFromServer : public TServerTaskDialog {
public:
    explicit TFormTaskFromServer(QWidget* parent = nullptr);
    ~TFormTaskFromServer() override;

    void Next() override;
    void Back() override;
    // The task file loaded (registered and to be opened), empty when none was.
    const std::string& TaskFile() const noexcept { return m_taskFile; }
    const TServerUserInfo& Unit() const noexcept { return m_unit; }

    QComboBox* cbGroup;
    QTreeWidget* lvTasks;
    QLineEdit* edtSaveFile;
    QPushButton* btnBrowse;

private:
    void NextFromServer();
    void NextFromGroup();
    void NextFromTask();
    void NextFromSaveFile();
    void Unpack(const std::string& folder);
    void Finish(const std::string& taskFile);

    std::vector<TServerTaskGroupInfo> m_groups;
    std::vector<TServerTaskInfo> m_tasks;  // the rows shown
    TServerUserInfo m_unit;
    std::unique_ptr<lib::TPrivateTempFolder> m_temp;
    std::string m_package, m_taskCaption, m_defaultFolder, m_taskFile;
};

class TFormTaskToServer : public TServerTaskDialog {
public:
    TFormTaskToServer(api::TTask& task, bool withAnalysis, QWidget* parent = nullptr);

    void Next() override;
    void Back() override;
    bool TaskExists() const noexcept { return !m_existId.empty(); }

    QLabel *lblCaption, *lblDate, *lblGroup, *lblGroupDescription;
    QCheckBox* chkBiExisting;
    QComboBox* cbGroup;
    QPlainTextEdit* edtDescription;
    QCheckBox* chkBiGroup;
    QTreeWidget* lvBids;
    QPushButton *btnAll, *btnNone;

private:
    void NextFromServer();
    void NextAfterBiBox(QCheckBox* box, bool update);
    void NextFromBids();
    void ShowBiBox(QCheckBox* box);
    void GroupTextChanged(const QString& text);
    void PublishIntoGroup();
    void Upload(bool update, const char* fromPage);
    lib::TStringMap& Settings();

    api::TTask& m_task;
    bool m_withAnalysis;
    std::vector<TServerTaskGroupInfo> m_groups;
    std::string m_existId, m_existGroup, m_bidsText, m_bids, m_lastDescription;
};

// Shows the dialogs modally -> their result (TServerWizardResult); taskFile gets the task loaded.
int LoadTaskFromServer(QWidget* owner, std::string& taskFile);
int PublishTaskToServer(QWidget* owner, api::TTask& task, bool withAnalysis);
// Runs a dialog instead of exec() when set (tests drive them so).
std::function<void(TServerTaskDialog&)>& ServerTaskDialogRunner();

}  // namespace qs::transport::ui
