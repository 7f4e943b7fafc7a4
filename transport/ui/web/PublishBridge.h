// What the report server's document page sees as window.external: the five calls through which it leads
// the publishing window that showed it. Each swallows its own errors (the window logs them), so that the
// page never sees a failure.
#pragma once

#include <QObject>
#include <QString>

namespace qs::transport::ui {

class TPublishDocumentForm;

class TComPublishDoc : public QObject {
    Q_OBJECT
public:
    TComPublishDoc(TPublishDocumentForm& form, QObject* parent);

    // Back to the server parameters (the browser shows "about:blank").
    Q_INVOKABLE void StepPrev();
    // The window closes once the call has returned, its generated files deleted.
    Q_INVOKABLE void Finish();
    Q_INVOKABLE void Cancel();
    // The browser stops, the generated files are deleted and the window closes at once.
    Q_INVOKABLE void stepNext();
    // Renders the documents and posts them to the server's address joined with url; answers "".
    Q_INVOKABLE QString PublishDocS(const QString& sessionID, const QString& sessionName, const QString& url);

private:
    TPublishDocumentForm& m_form;
};

}  // namespace qs::transport::ui
