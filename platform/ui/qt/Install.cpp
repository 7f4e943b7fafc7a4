#include "platform/ui/qt/Install.h"

#include "platform/base/App.h"
#include "platform/base/Error.h"
#include "platform/ui/qt/QtCanvas.h"
#include "platform/ui/qt/QtUserInteraction.h"

namespace qs::ui::qt {

void Install(App& app)
{
    // The installers below fill the current App.
    if (&app != &App::Instance()) throw Exception("Install: the App is not the current one");
    InstallQtPort();
    InstallQtCanvasServices();
}

}  // namespace qs::ui::qt
