/*
 * Looks up the wait window installed in the App and hands it out only while it is visible.
 */
#include "lib/WaitWindow.h"

#include "platform/base/App.h"

namespace qs::lib {

IWaitWindow* VisibleWaitForm()
{
    if (!App::Exists()) return nullptr;
    IWaitWindow* wait = App::Instance().Find<IWaitWindow>();
    return wait && wait->Visible() ? wait : nullptr;
}

}  // namespace qs::lib
