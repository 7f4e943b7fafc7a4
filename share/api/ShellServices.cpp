/*
 * Main-form services of the running application, or nullptr when no application exists.
 */
#include "share/api/ShellServices.h"

#include "platform/base/App.h"

namespace qs::api {

const TMainFormServices* MainFormServices()
{
    return App::Exists() ? App::Instance().Find<TMainFormServices>() : nullptr;
}

}  // namespace qs::api
