#include "lib/ui/Install.h"

#include "lib/ui/TaskWaitForm.h"
#include "lib/ui/WaitForm.h"
#include "platform/base/App.h"
#include "platform/base/Error.h"

namespace qs::lib::ui {

void Install(App& app)
{
    // The installers below fill the current App.
    if (&app != &App::Instance()) throw Exception("Install: the App is not the current one");
    InstallQtProgressPort();
    InstallTaskWaitForm();
}

}  // namespace qs::lib::ui
