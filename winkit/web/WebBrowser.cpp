/*
 * Hosts a web page whose scripts can call into a host object. The constructor gives the view its
 * own page subclass, a web channel, and a script injected at document creation that builds
 * window.external from the channel. AttachExternal asks OnGetExternal for the object that fits an
 * address and registers it on the channel as "external". This happens when Navigate or
 * NavigatePost start a load and again on every main-frame navigation. Alerts, context menus and F1
 * go to the owner's events first and fall back to the view's own handling.
 */
#include "winkit/web/WebBrowser.h"

#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QFile>
#include <QKeyEvent>
#include <QUrl>
#include <QWebChannel>
#include <QWebEngineHttpRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>

namespace qs::winkit {

namespace {

// Makes window.external the channel's object "external" once the page's scripts may run.
QString ExternalBootstrap()
{
    // The channel's client script from Qt's resources; it defines the QWebChannel class that the
    // appended tail uses.
    QFile api(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    QString script;
    if (api.open(QIODevice::ReadOnly)) script = QString::fromUtf8(api.readAll());
    // The channel connects asynchronously, so page scripts have to wait for the 'externalready'
    // event before using window.external. window.qsExternal is set in both branches and is the
    // only way in when defineProperty throws.
    script += QStringLiteral(
        "\nnew QWebChannel(qt.webChannelTransport, function (channel) {"
        "  try { Object.defineProperty(window, 'external', {value: channel.objects.external, configurable: "
        "true}); }"
        "  catch (e) { window.qsExternal = channel.objects.external; }"
        "  window.qsExternal = channel.objects.external;"
        "  document.dispatchEvent(new Event('externalready'));"
        "});");
    return script;
}

}  // namespace

class TZoCWebBrowser::Page : public QWebEnginePage {
public:
    // The page is parented to the browser, so m_owner stays valid for as long as the page exists.
    Page(TZoCWebBrowser& owner) : QWebEnginePage(&owner), m_owner(owner) {}

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override
    {
        // Subframe navigations keep the current object; a main-frame navigation may swap it before
        // the new document's scripts run.
        if (isMainFrame) m_owner.AttachExternal(url);
        return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
    }
    void javaScriptAlert(const QUrl& origin, const QString& text) override
    {
        // A true answer from OnShowMessage suppresses the standard alert dialog.
        if (m_owner.OnShowMessage && m_owner.OnShowMessage(text.toStdString())) return;
        QWebEnginePage::javaScriptAlert(origin, text);
    }

private:
    TZoCWebBrowser& m_owner;
};

TZoCWebBrowser::TZoCWebBrowser(QWidget* parent) : QWebEngineView(parent), m_channel(new QWebChannel(this))
{
    auto* page = new Page(*this);
    setPage(page);
    // Set before the bootstrap script is inserted and before any load.
    page->setWebChannel(m_channel);
    QWebEngineScript bootstrap;
    bootstrap.setName(QStringLiteral("qs-external"));
    bootstrap.setSourceCode(ExternalBootstrap());
    bootstrap.setInjectionPoint(QWebEngineScript::DocumentCreation);
    bootstrap.setWorldId(QWebEngineScript::MainWorld);
    // Inserted into this page's own script collection and kept out of frames, so subframes get no
    // window.external.
    bootstrap.setRunsOnSubFrames(false);
    page->scripts().insert(bootstrap);
    // Returns QDesktopServices' answer, which opens the file with whatever the desktop assigns to
    // its type.
    HelpOpener = [](const std::string& file) {
        return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(file)));
    };
}

TZoCWebBrowser::~TZoCWebBrowser() = default;

void TZoCWebBrowser::AttachExternal(const QUrl& url)
{
    // Without OnGetExternal, no page gets an object.
    QObject* external = OnGetExternal ? OnGetExternal(url) : nullptr;
    // Registering the same object again is skipped. m_external is a QPointer, so an object
    // destroyed in the meantime reads as nullptr and is not deregistered.
    if (external == m_external) return;
    if (m_external) m_channel->deregisterObject(m_external);
    m_external = external;
    // "external" is the name the bootstrap reads as channel.objects.external.
    if (external) m_channel->registerObject(QStringLiteral("external"), external);
}

void TZoCWebBrowser::Navigate(const std::string& url)
{
    // fromUserInput turns text such as a bare host name or a local path into a full URL.
    const QUrl target = QUrl::fromUserInput(QString::fromStdString(url));
    // Attached before loading, so the object is in place for the first document too; the
    // navigation request that follows finds the same object and changes nothing.
    AttachExternal(target);
    load(target);
}

void TZoCWebBrowser::NavigatePost(const std::string& url, const std::string& formBody)
{
    const QUrl target = QUrl::fromUserInput(QString::fromStdString(url));
    AttachExternal(target);
    QWebEngineHttpRequest request(target, QWebEngineHttpRequest::Post);
    // Form encoding, matching a body the caller has already URL-encoded.
    request.setHeader(QByteArrayLiteral("Content-Type"),
                      QByteArrayLiteral("application/x-www-form-urlencoded"));
    request.setPostData(QByteArray::fromStdString(formBody));
    load(request);
}

bool TZoCWebBrowser::ShowHelp()
{
    // When OnShowHelp is set it decides alone, and HelpFile is not used.
    if (OnShowHelp) return OnShowHelp();
    // False lets the F1 key reach the view.
    if (HelpFile.empty()) return false;
    // Without a program for the help file nothing is shown, and the request still counts as handled.
    if (HelpOpener) HelpOpener(HelpFile);
    return true;
}

void TZoCWebBrowser::contextMenuEvent(QContextMenuEvent* event)
{
    // A true answer consumes the event; otherwise the view's standard menu appears.
    if (OnShowContextMenu && OnShowContextMenu(event->pos())) return;
    QWebEngineView::contextMenuEvent(event);
}

void TZoCWebBrowser::keyPressEvent(QKeyEvent* event)
{
    // F1 is consumed only when ShowHelp reports the request as handled.
    if (event->key() == Qt::Key_F1 && ShowHelp()) return;
    QWebEngineView::keyPressEvent(event);
}

}  // namespace qs::winkit
