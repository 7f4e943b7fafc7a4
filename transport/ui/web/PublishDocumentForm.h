// "发布文档" (TPublishDocumentForm): reports or charts of the open task and files the user adds, handed to
// the report server. The first page lists the documents, the second takes the server's address and
// login, the third is the server's own document page, which leads from there through window.external
// (TComPublishDoc): it asks for the upload and tells the window to finish, cancel or go back.
//
// The page is opened by POSTing the login (never in the address); only pages of the server's own origin
// get the bridge, and the bridge uploads only to that origin. Generated files live in a private folder
// of the window and are deleted whenever the window closes.
#pragma once

#include "transport/PublishDocument.h"

#include <QDialog>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QTreeWidget;
class QUrl;

namespace qs::api {
class TTask;
}
namespace qs::lib {
class TPrivateTempFolder;
class TStringMap;
}  // namespace qs::lib
namespace qs::winkit {
class TZoCWebBrowser;
class TfrmVclProgress2;
class TWizardNotebook;
}  // namespace qs::winkit
namespace qs::transport {
class THttpSession;
}

namespace qs::transport::ui {

class TComPublishDoc;

class TPublishDocumentForm : public QDialog {
public:
    // task may be null (no task open: the settings live in option.cfg alone).
    TPublishDocumentForm(api::TTask* task, TPublishDocument document, QWidget* parent = nullptr);
    ~TPublishDocumentForm() override;

    std::string PageName() const;
    // The wizard's buttons.
    void Next();
    void Back();
    void CancelClicked();
    void reject() override { CancelClicked(); }

    // "添加文档(&A)" and "删除文档(&D)" (the selected rows).
    void AddDocuments();
    void DeleteDocuments();
    void FillDocumentList();

    // What the server's page asks (through TComPublishDoc).
    void PageNext();
    void PagePrev();
    void PageFinish();
    void PageCancel();
    // Renders the documents and posts them to the server joined with url; answers "" (errors are logged).
    std::string PostDocuments(const std::string& sessionId, const std::string& sessionName,
                              const std::string& url);

    const TPublishDocument& Document() const noexcept { return m_document; }
    const std::vector<std::string>& Added() const noexcept { return m_added; }
    const std::vector<std::string>& Generated() const noexcept { return m_generated; }
    // The server's origin the bridge belongs to (set when the viewer page is opened).
    const std::string& ServerOrigin() const noexcept { return m_origin; }

    // The documents the user picks for "添加文档(&A)"; the default shows the open dialog.
    std::function<std::vector<std::string>()> OnChooseDocuments;

    QTreeWidget* lvDocs;
    QComboBox* cbUrl;
    QLineEdit* edtUser;
    QLineEdit* edtPass;
    QCheckBox* chkSavePass;
    QCheckBox* chkSsl;
    winkit::TZoCWebBrowser* browser;
    winkit::TfrmVclProgress2* progress;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Show(const char* page);
    void ReadSettings();
    bool SaveSettingsAndOpenViewer();
    QObject* ExternalFor(const QUrl& url);
    void Log(const std::string& text);
    void CloseWith(int result);

    api::TTask* m_task;
    TPublishDocument m_document;
    lib::TStringMap* m_settings;
    std::vector<std::string> m_added;
    std::vector<std::string> m_generated;
    std::unique_ptr<lib::TPrivateTempFolder> m_folder;
    std::unique_ptr<winkit::TWizardNotebook> m_pages;
    TComPublishDoc* m_bridge;
    THttpSession* m_session = nullptr;  // the running upload
    std::string m_origin;
    std::string m_serverBase;
    bool m_closed = false;
};

// Shows the window modally for reports of the task (names with report objects) or charts (names).
void PublishReportsAsDocuments(api::TTask* task, const std::vector<TPublishItem>& reports, QWidget* parent);
void PublishChartsAsDocuments(api::TTask* task, const std::vector<std::string>& names, QWidget* parent);

}  // namespace qs::transport::ui
