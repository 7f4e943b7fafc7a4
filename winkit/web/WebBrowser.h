// The kit's web browser: a page view whose host side the owner customises through events, each with
// the answer the browser gets when the event is not set. The page's scripts reach the object that
// OnGetExternal gives as "window.external" (through a web channel: its slots and properties, answering
// through callbacks or promises); help requests (F1) open HelpFile with the desktop's program.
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

    // The object the page's scripts see as window.external; nullptr: none. Asked when a page loads.
    std::function<QObject*()> OnGetExternal;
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
    // Runs the help request as F1 does; true when it counted as handled.
    bool ShowHelp();

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    class Page;
    void AttachExternal();

    QWebChannel* m_channel;
    QPointer<QObject> m_external;
};

}  // namespace qs::winkit
