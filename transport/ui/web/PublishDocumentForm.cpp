/*
 * Runs the three-page publishing window and the bridge object that the server's page calls. The
 * bridge's methods forward to the form's Page* methods, and PublishDocS goes to PostDocuments. The
 * form lists the given documents plus the user's added files, then loads and saves the login
 * settings in the task's map, or in the option config when there is no task. It opens the viewer
 * by POSTing the login, and it hands the bridge only to pages of the server's origin. An upload
 * converts the documents into the private folder and posts them through a session held in
 * m_session, so that cancel can interrupt it. Every close goes through CloseWith, which runs once,
 * stops the browser and deletes the generated files.
 */
#include "transport/ui/web/PublishDocumentForm.h"

#include "lib/FolderOps.h"
#include "lib/RtlText.h"
#include "lib/StringMap.h"
#include "lib/SysConfig.h"
#include "platform/base/Error.h"
#include "platform/ui/UserInteraction.h"
#include "platform/ui/WaitCursor.h"
#include "platform/ui/qt/QtText.h"
#include "share/api/task/Task.h"
#include "transport/HttpSession.h"
#include "transport/SubmitData.h"
#include "transport/Texts.h"
#include "transport/ui/web/PublishBridge.h"
#include "winkit/ui/ProgressWindows.h"
#include "winkit/ui/WizardNotebook.h"
#include "winkit/web/WebBrowser.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

#include <utility>

namespace qs::transport::ui {

namespace {

constexpr const char* kDocPage = "ShowPublishDoc";
constexpr const char* kParamPage = "JVParam";
constexpr const char* kWebPage = "webBrowse";

// The open dialog's filters, as the window offers them (the last one chosen at first).
std::vector<std::string> ChooseDocumentsWithDialog(QWidget* parent)
{
    const QString filters = QStringLiteral(
        "图象文件（*.jpg;*.jpeg） (*.jpg *.jpeg);;html文件（*.htm;*.html） (*.htm *.html);;"
        "word文档（*.doc;*.rtf） (*.doc *.rtf);;Excel文档（*.xls） (*.xls);;所有文件 (*)");
    // The preselected filter must match one filter's full text exactly; here that is the last one.
    QString selected = QStringLiteral("所有文件 (*)");
    std::vector<std::string> files;
    for (const QString& file :
         QFileDialog::getOpenFileNames(parent, Q(texts::kChooseDocuments), QString(), filters, &selected))
        files.push_back(file.toStdString());
    return files;
}

}  // namespace

// ---- TComPublishDoc ----

TComPublishDoc::TComPublishDoc(TPublishDocumentForm& form, QObject* parent) : QObject(parent), m_form(form) {}

// These forward directly; Finish and Cancel are deferred inside the form.
void TComPublishDoc::StepPrev() { m_form.PagePrev(); }
void TComPublishDoc::Finish() { m_form.PageFinish(); }
void TComPublishDoc::Cancel() { m_form.PageCancel(); }
void TComPublishDoc::stepNext() { m_form.PageNext(); }

QString TComPublishDoc::PublishDocS(const QString& sessionID, const QString& sessionName, const QString& url)
{
    return Q(m_form.PostDocuments(sessionID.toStdString(), sessionName.toStdString(), url.toStdString()));
}

// ---- TPublishDocumentForm ----

TPublishDocumentForm::TPublishDocumentForm(api::TTask* task, TPublishDocument document, QWidget* parent)
    : QDialog(parent),
      m_task(task),
      m_document(std::move(document)),
      m_settings(task ? &task->GetUseInfMap() : &lib::OptionConfig()),
      m_folder(std::make_unique<lib::TPrivateTempFolder>())
{
    setWindowTitle(Q(texts::kPublishDocCaption));
    resize(720, 560);
    auto* layout = new QVBoxLayout(this);
    // The notebook's back, next and cancel buttons call Back, Next and CancelClicked.
    m_pages = std::make_unique<winkit::TWizardNotebook>(
        this, [this] { Back(); }, [this] { Next(); }, [this] { CancelClicked(); });
    layout->addWidget(m_pages->Widget());
    using N = winkit::TWizardNotebook;

    const winkit::TNotebookPage docs = m_pages->Add(kDocPage, N::kMoves);
    docs.AddHeader(texts::kShowDocHeader);
    docs.AddRow(new QLabel(Q(texts::kShowDocHint), docs.page));
    docs.AddRow(new QLabel(Q(texts::kDocumentsBelow), docs.page));
    lvDocs = new QTreeWidget(docs.page);
    lvDocs->setHeaderLabels({Q(texts::kDocColumn), Q(texts::kTypeColumn)});
    lvDocs->setRootIsDecorated(false);
    lvDocs->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lvDocs->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    docs.AddRow(lvDocs);
    // The first page has nothing before it.
    docs.back->setEnabled(false);
    connect(docs.AddButton(texts::kAddDocument), &QPushButton::clicked, this, [this] { AddDocuments(); });
    connect(docs.AddButton(texts::kDeleteDocument), &QPushButton::clicked, this, [this] { DeleteDocuments(); });

    const winkit::TNotebookPage param = m_pages->Add(kParamPage, N::kMoves);
    param.AddHeader(texts::kParamHeader);
    param.AddRow(new QLabel(Q(texts::kParamHint), param.page));
    param.AddRow(new QLabel(Q(texts::kParamUrl), param.page));
    cbUrl = new QComboBox(param.page);
    cbUrl->setEditable(true);
    param.AddRow(cbUrl);
    param.AddRow(new QLabel(Q(texts::kParamUser), param.page));
    edtUser = new QLineEdit(param.page);
    param.AddRow(edtUser);
    param.AddRow(new QLabel(Q(texts::kParamPass), param.page));
    edtPass = new QLineEdit(param.page);
    edtPass->setEchoMode(QLineEdit::Password);
    param.AddRow(edtPass);
    chkSavePass = new QCheckBox(Q(texts::kRememberPassword), param.page);
    param.AddRow(chkSavePass);
    chkSsl = new QCheckBox(Q(texts::kUseSsl), param.page);
    param.AddRow(chkSsl);

    // The browser page offers only cancel; moving on from it is led by the server's page through
    // the bridge.
    const winkit::TNotebookPage web = m_pages->Add(kWebPage, N::kCancel);
    progress = new winkit::TfrmVclProgress2(web.page);
    progress->setMaximumHeight(140);
    web.AddRow(progress);
    browser = new winkit::TZoCWebBrowser(web.page);
    browser->setMinimumHeight(300);
    web.AddRow(browser);
    // findChildren searches all descendants created so far, so only buttons that already exist and
    // are labelled exactly "取消" get the &C mnemonic.
    for (QPushButton* button : findChildren<QPushButton*>())
        if (button->text() == QStringLiteral("取消")) button->setText(QStringLiteral("取消(&C)"));

    // The bridge is parented to the form, so Qt deletes it along with the form.
    m_bridge = new TComPublishDoc(*this, this);
    // The browser asks for each page's URL, and ExternalFor decides whether that page gets the
    // bridge.
    browser->OnGetExternal = [this](const QUrl& url) { return ExternalFor(url); };
    OnChooseDocuments = [this] { return ChooseDocumentsWithDialog(this); };
    Show(kDocPage);
}

TPublishDocumentForm::~TPublishDocumentForm()
{
    // Generated files are deleted even when CloseWith never ran. The callback is cleared because
    // the child browser outlives this body and must not call ExternalFor on a form that is being
    // destroyed.
    DeleteGeneratedFiles(m_generated, m_added);
    if (browser) browser->OnGetExternal = nullptr;
}

std::string TPublishDocumentForm::PageName() const { return m_pages->Current(); }

void TPublishDocumentForm::Show(const char* page) { m_pages->Show(page); }

void TPublishDocumentForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Each time the window is shown, the list is rebuilt from the document and m_added, and the
    // window returns to the first page.
    FillDocumentList();
    Show(kDocPage);
}

void TPublishDocumentForm::FillDocumentList()
{
    lvDocs->clear();
    for (const TPublishRow& row : PublishRows(m_document, m_added))
        new QTreeWidgetItem(lvDocs, {Q(row.text), Q(row.type)});
}

void TPublishDocumentForm::AddDocuments()
{
    if (!OnChooseDocuments) return;
    for (const std::string& file : OnChooseDocuments()) {
        // Paths are trimmed and blanks skipped, but duplicates are kept: a file picked twice is
        // listed and stored twice.
        const std::string path = lib::Trim(file);
        if (path.empty()) continue;
        m_added.push_back(path);
        new QTreeWidgetItem(lvDocs, {Q(path), Q(texts::kPublishTypeFile)});
    }
}

void TPublishDocumentForm::DeleteDocuments()
{
    for (QTreeWidgetItem* item : lvDocs->selectedItems()) {
        // The row is matched by its text and type in the model before the item is deleted from the
        // tree.
        RemovePublishRow({item->text(0).toStdString(), item->text(1).toStdString()}, m_document, m_added);
        delete item;
    }
}

void TPublishDocumentForm::ReadSettings()
{
    const TPublishDocSettings s = LoadPublishDocSettings(*m_settings, lib::OptionConfig());
    cbUrl->clear();
    const std::vector<std::string> history = LoadServerUrlList(lib::OptionConfig());
    for (const std::string& url : history) cbUrl->addItem(Q(url));
    // An empty saved address falls back to the first history entry. For example, saved "" with
    // history {"a","b"} shows "a", while saved "x" shows "x" even when "x" is not in the history.
    cbUrl->setEditText(Q(s.url.empty() && !history.empty() ? history.front() : s.url));
    edtUser->setText(Q(s.user));
    edtPass->setText(Q(s.pass));
    chkSavePass->setChecked(s.savePass);
    chkSsl->setChecked(s.ssl);
}

bool TPublishDocumentForm::SaveSettingsAndOpenViewer()
{
    const std::string url = cbUrl->currentText().toStdString();
    // A whitespace-only address is refused, focus returns to the field, and the caller stays on
    // the page.
    if (lib::Trim(url).empty()) {
        qs::ui::ShowInfo(texts::kEmptyServerUrl);
        cbUrl->setFocus();
        return false;
    }
    TPublishDocSettings s;
    s.url = url;
    s.user = edtUser->text().toStdString();
    s.pass = edtPass->text().toStdString();
    s.savePass = chkSavePass->isChecked();
    s.ssl = chkSsl->isChecked();
    SavePublishDocSettings(s, *m_settings, lib::OptionConfig());
    // The settings keep the untrimmed text, but the base, the origin and the viewer address use
    // the trimmed one.
    m_serverBase = PublishServerBase(lib::Trim(url), s.ssl);
    // Until this is set, ExternalFor gives every page nullptr.
    m_origin = UrlOrigin(m_serverBase);
    // The login travels in the POST body, not in the address.
    browser->NavigatePost(PublishViewerUrl(lib::Trim(url), s.ssl), PublishViewerLogin(s.user, s.pass));
    return true;
}

QObject* TPublishDocumentForm::ExternalFor(const QUrl& url)
{
    // Only the server's own pages may lead the window; about:blank and other sites get nothing.
    if (m_origin.empty() || UrlOrigin(url.toString().toStdString()) != m_origin) return nullptr;
    return m_bridge;
}

void TPublishDocumentForm::Next()
{
    const std::string page = PageName();
    if (page == kDocPage) {
        if (lvDocs->topLevelItemCount() == 0) {
            qs::ui::ShowInfo(texts::kNoDocumentToPublish);
            return;
        }
        // The settings are reloaded on every entry to this page, which discards edits that were
        // never saved.
        ReadSettings();
        Show(kParamPage);
    } else if (page == kParamPage) {
        if (SaveSettingsAndOpenViewer()) Show(kWebPage);
    }
}

void TPublishDocumentForm::Back()
{
    // Only the parameter page moves back; the browser page goes back through the server's
    // StepPrev.
    if (PageName() == kParamPage) Show(kDocPage);
}

void TPublishDocumentForm::Log(const std::string& text) { progress->Progress().AddMessage(text); }

void TPublishDocumentForm::CloseWith(int result)
{
    // m_closed makes closing happen once, so a deferred Finish arriving after a Cancel does
    // nothing; PostDocuments also checks it.
    if (m_closed) return;
    m_closed = true;
    browser->stop();
    DeleteGeneratedFiles(m_generated, m_added);
    m_generated.clear();
    done(result);
}

void TPublishDocumentForm::CancelClicked()
{
    // m_session is non-null only while PostDocuments is inside its upload; cancelling it first
    // lets the post end before the window closes.
    if (m_session) m_session->Cancel();
    CloseWith(QDialog::Rejected);
}

// The page's stepNext closes the window at once as accepted.
void TPublishDocumentForm::PageNext() { CloseWith(QDialog::Accepted); }

void TPublishDocumentForm::PagePrev()
{
    // A blank page does not match the server's origin, so it no longer gets the bridge.
    browser->Navigate("about:blank");
    Show(kParamPage);
}

void TPublishDocumentForm::PageFinish()
{
    // The short delay lets the page's call return before the browser is stopped and the dialog
    // closes.
    QTimer::singleShot(10, this, [this] { CloseWith(QDialog::Accepted); });
}

void TPublishDocumentForm::PageCancel()
{
    QTimer::singleShot(10, this, [this] { CloseWith(QDialog::Rejected); });
}

std::string TPublishDocumentForm::PostDocuments(const std::string&, const std::string&, const std::string& url)
{
    // A call is refused after closing or while another upload runs, for example a re-entrant call
    // made during the post.
    if (m_closed || m_session) return {};
    try {
        // Files from an earlier upload are deleted before new ones are generated, so repeated
        // uploads do not pile up.
        DeleteGeneratedFiles(m_generated, m_added);
        m_generated =
            ConvertPublishDocuments(m_task, m_document, m_added, m_folder->Path(), &progress->Progress());
        const std::string target = PublishTargetUrl(m_serverBase, url);
        // The wait cursor lasts until this scope ends, which covers the whole post.
        const qs::ui::TWaitCursor wait;
        THttpSession session;
        // m_session points at this local session; the inner catch clears it before rethrowing, so
        // it is never left dangling.
        m_session = &session;
        try {
            PostPublishFiles(session, target, m_generated);
        } catch (...) {
            m_session = nullptr;
            throw;
        }
        m_session = nullptr;
    } catch (const std::exception& e) {
        // Only std::exception errors are caught; they go to the progress log, and the page gets an
        // empty answer either way.
        Log(e.what());
    }
    return {};
}

// ---- entry points ----

namespace {

void ShowPublishing(api::TTask* task, TPublishDocument document, QWidget* parent)
{
    // The form is a local run modally; its destructor removes the generated files when exec()
    // returns.
    TPublishDocumentForm form(task, std::move(document), parent);
    form.exec();
}

}  // namespace

void PublishReportsAsDocuments(api::TTask* task, const std::vector<TPublishItem>& reports, QWidget* parent)
{
    TPublishDocument document;
    document.kind = TPublishDocument::pdReports;
    document.items = reports;
    ShowPublishing(task, std::move(document), parent);
}

void PublishChartsAsDocuments(api::TTask* task, const std::vector<std::string>& names, QWidget* parent)
{
    TPublishDocument document;
    document.kind = TPublishDocument::pdCharts;
    // Charts are carried by name alone, with no report object.
    for (const std::string& name : names) document.items.push_back({name, nullptr});
    ShowPublishing(task, std::move(document), parent);
}

}  // namespace qs::transport::ui
