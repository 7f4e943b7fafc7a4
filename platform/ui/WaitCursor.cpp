/*
 * Keeps the busy-cursor hook in a holder installed into the App. TWaitCursor calls it with true
 * when built and, only if that happened, with false when destroyed; with no App or an empty hook
 * nothing is called.
 */
#include "platform/ui/WaitCursor.h"

#include "platform/base/App.h"

#include <memory>

namespace qs::ui {

namespace {
struct WaitCursorHolder {
    WaitCursorHook hook;
};

WaitCursorHook* InstalledHook()
{
    if (!App::Exists()) return nullptr;
    auto* holder = App::Instance().Find<WaitCursorHolder>();
    return holder && holder->hook ? &holder->hook : nullptr;
}
}  // namespace

void InstallWaitCursorHook(WaitCursorHook hook)
{
    App::Instance().Install(std::make_unique<WaitCursorHolder>(WaitCursorHolder{std::move(hook)}));
}

TWaitCursor::TWaitCursor()
{
    if (WaitCursorHook* hook = InstalledHook()) {
        (*hook)(true);
        m_shown = true;
    }
}

TWaitCursor::~TWaitCursor()
{
    if (!m_shown) return;
    if (WaitCursorHook* hook = InstalledHook()) (*hook)(false);
}

}  // namespace qs::ui
