// The hourglass cursor around work that makes the user wait. The user interface installs the hook that
// shows it; without one (tests, tools without windows) nothing is shown.
#pragma once

#include <functional>

namespace qs::ui {

// Called with true when the wait begins and false when it ends; waits may nest.
using WaitCursorHook = std::function<void(bool busy)>;
void InstallWaitCursorHook(WaitCursorHook hook);

// Shows the hourglass for its lifetime; the cursor is restored also when the work raises.
class TWaitCursor {
public:
    TWaitCursor();
    ~TWaitCursor();
    TWaitCursor(const TWaitCursor&) = delete;
    TWaitCursor& operator=(const TWaitCursor&) = delete;

private:
    bool m_shown = false;
};

}  // namespace qs::ui
