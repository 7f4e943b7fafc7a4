#include "winkit/web/WebBrowser.h"

#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QFile>
#include <QKeyEvent>
#include <QUrl>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>

namespace qs::winkit {

namespace {

// Makes window.external the channel's object "external" once the page's scripts may run.
QString ExternalBootstrap()
{
    QFile api(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    QString script;
    if (api.open(QIODevice::ReadOnly)) script = QString::fromUtf8(api.readAll());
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
    Page(TZoCWebBrowser& owner) : QWebEnginePage(&owner), m_owner(owner) {}

protected:
    void javaScriptAlert(const QUrl& origin, const QString& text) override
    {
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
    page->setWebChannel(m_channel);
    QWebEngineScript bootstrap;
    bootstrap.setName(QStringLiteral("qs-external"));
    bootstrap.setSourceCode(ExternalBootstrap());
    bootstrap.setInjectionPoint(QWebEngineScript::DocumentCreation);
    bootstrap.setWorldId(QWebEngineScript::MainWorld);
    bootstrap.setRunsOnSubFrames(false);
    page->scripts().insert(bootstrap);
    QObject::connect(page, &QWebEnginePage::loadStarted, this, [this] { AttachExternal(); });
    HelpOpener = [](const std::string& file) {
        return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(file)));
    };
}

TZoCWebBrowser::~TZoCWebBrowser() = default;

void TZoCWebBrowser::AttachExternal()
{
    QObject* external = OnGetExternal ? OnGetExternal() : nullptr;
    if (external == m_external) return;
    if (m_external) m_channel->deregisterObject(m_external);
    m_external = external;
    if (external) m_channel->registerObject(QStringLiteral("external"), external);
}

void TZoCWebBrowser::Navigate(const std::string& url)
{
    AttachExternal();
    const QString text = QString::fromStdString(url);
    load(QUrl::fromUserInput(text));
}

bool TZoCWebBrowser::ShowHelp()
{
    if (OnShowHelp) return OnShowHelp();
    if (HelpFile.empty()) return false;
    // Without a program for the help file nothing is shown, and the request still counts as handled.
    if (HelpOpener) HelpOpener(HelpFile);
    return true;
}

void TZoCWebBrowser::contextMenuEvent(QContextMenuEvent* event)
{
    if (OnShowContextMenu && OnShowContextMenu(event->pos())) return;
    QWebEngineView::contextMenuEvent(event);
}

void TZoCWebBrowser::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F1 && ShowHelp()) return;
    QWebEngineView::keyPressEvent(event);
}

}  // namespace qs::winkit
