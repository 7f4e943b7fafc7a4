/*
 * Connects the Qt layer to the App: Install installs the user-interaction port and the canvas
 * services after checking that the App given is the current one, and LoadQtTranslations adds Qt's
 * zh_CN catalog to the running application.
 */
#include "platform/ui/qt/Install.h"

#include "platform/base/App.h"
#include "platform/base/Error.h"
#include "platform/ui/qt/QtCanvas.h"
#include "platform/ui/qt/QtUserInteraction.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace qs::ui::qt {

void Install(App& app)
{
    // The installers below fill the current App.
    if (&app != &App::Instance()) throw Exception("Install: the App is not the current one");
    InstallQtPort();
    InstallQtCanvasServices();
}

bool LoadQtTranslations()
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return false;
    // Once installed, the translator is owned by its application parent; on any failure it is
    // deleted here instead.
    auto* translator = new QTranslator(app);
    if (!translator->load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qt"),
                          QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
        !QCoreApplication::installTranslator(translator)) {
        delete translator;
        return false;
    }
    return true;
}

}  // namespace qs::ui::qt
