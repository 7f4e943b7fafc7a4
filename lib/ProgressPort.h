// The windows behind the progress objects. Engine code drives them through this port; the user interface
// installs the Qt implementation at start (lib/ui). Without a port the progress objects count, time and
// abort as usual and show nothing, and pumping messages does nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qs::lib {

// A window as the port names it; 0 is no window.
using TWindowHandle = std::uintptr_t;

// Milliseconds of a monotonic clock. Progress objects read the time through one of these so that tests
// can give their own.
using TClock = std::function<std::int64_t()>;
std::int64_t SteadyClockMs();
// The same clock read coarsely (to a few milliseconds) at a fraction of the cost: for loops that look at
// the time on every step only to show it or to hold the display back.
std::int64_t CoarseClockMs();

// The position after one step of the platform's progress bar, which starts again from its minimum once
// it passes its maximum.
int BarStepIt(int position, int step, int min, int max) noexcept;

// What the wait window of the program-wide progress object calls back.
struct TWaitFormEvents {
    std::function<void()> abortClicked;  // the "终止" button
    std::function<bool()> finished;      // a window that paints while this answers true hides itself
};

// The wait window as the program-wide progress object drives it. The object keeps the counts and the
// bar; the window shows what it is given.
class IWaitForm {
public:
    virtual ~IWaitForm() = default;
    virtual void SetCaption(const std::string& text) = 0;
    virtual void SetStatus(const std::string& text) = 0;  // repainted at once
    virtual void SetElapsed(const std::string& text) = 0;
    virtual void SetCounter(const std::string& text) = 0;
    virtual void SetBar(int min, int max, int position) = 0;
    virtual void ShowAbortButton(bool visible) = 0;
    virtual void Show() = 0;  // shows and repaints; showing clears the status line
    virtual void Hide() = 0;
    virtual bool IsVisible() const = 0;
    virtual TWindowHandle Handle() const = 0;
};

class IProgressPort {
public:
    virtual ~IProgressPort() = default;
    virtual std::unique_ptr<IWaitForm> CreateWaitForm(TWaitFormEvents events) = 0;
    // Handles pending window messages (input, repaints), so that the abort button of a long loop works.
    virtual void ProcessMessages() = 0;
    virtual TWindowHandle ActiveWindow() = 0;
    // The visible and enabled top-level windows of the program.
    virtual std::vector<TWindowHandle> EnabledTopLevelWindows() = 0;
    // Both do nothing for a window that no longer exists.
    virtual void EnableWindow(TWindowHandle window, bool enabled) = 0;
    virtual void ActivateWindow(TWindowHandle window) = 0;
};

// Installs the port into the current App object (which owns it from then on).
void InstallProgressPort(std::unique_ptr<IProgressPort> port);
// The installed port, or nullptr when there is none (or no App).
IProgressPort* FindProgressPort() noexcept;
// Pumps pending window messages through the installed port.
void ProcessMessages();

}  // namespace qs::lib
