// The kit's web browser: a page view whose host side the owner customises through events, each with
// the answer the browser gets when the event is not set. The page's scripts reach the object that
// OnGetExternal gives for the page's address as "window.external" (through a web channel: its slots and
// properties, answering through callbacks or promises); help requests (F1) open HelpFile with the
// desktop's program.
#pragma once

#include <QPointer>
#include <QWebEngineView>

#include <functional>
#include <string>

class QWebChannel;

namespace qs::winkit {

class TZoCWebBrowser : public QWebEngineView {
public:
    explicit TZoCWebBrowser(QWidget* parent = nullptr);
    ~TZoCWebBrowser() override;

    // The object the scripts of the page at url see as window.external; nullptr: none. Asked before the
    // main frame goes to another address (a link, a script, a redirect), so that an owner can keep its
    // object from pages it does not trust.
    std::function<QObject*(const QUrl& url)> OnGetExternal;
    // True: the owner showed its own menu (or none); otherwise the browser shows its own.
    std::function<bool(QPoint at)> OnShowContextMenu;
    // A script's message box; true: the owner showed it, otherwise the browser shows its own.
    std::function<bool(const std::string& text)> OnShowMessage;
    // A help request; true when the owner handled it. Without it, HelpFile is opened (when set).
    std::function<bool()> OnShowHelp;

    std::string HelpFile;
    // Opens a help file with the desktop; the default uses the desktop's program for the file type.
    std::function<bool(const std::string& file)> HelpOpener;

    void Navigate(const std::string& url);
    // Opens url with a POSTed form body (already encoded), so that what it carries stays out of the address.
    void NavigatePost(const std::string& url, const std::string& formBody);
    // Runs the help request as F1 does; true when it counted as handled.
    bool ShowHelp();

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    class Page;
    void AttachExternal(const QUrl& url);

    QWebChannel* m_channel;
    QPointer<QObject> m_external;
};

}  // namespace qs::winkit
