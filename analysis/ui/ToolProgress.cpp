/*
 * These two helpers wrap long steps: one shows a progress window around the work, the other turns
 * exceptions into a result.
 */
#include "analysis/ui/ToolProgress.h"

#include "lib/uProgress.h"
#include "platform/base/Error.h"
#include "platform/ui/UserInteraction.h"
#include "winkit/ui/ProgressWindows.h"

namespace qs::analysis::ui {

void RunWithProgress(const std::string& caption, const std::function<void(lib::IProgress&)>& work)
{
    winkit::TResProgress progress;
    progress.SetCaption(caption);
    progress.Show();
    try {
        work(progress);
    } catch (...) {
        // The window is hidden before the exception is rethrown unchanged, so an outer
        // `RunGuarded` still sees the stop or failure.
        progress.Hide();
        throw;
    }
    progress.Hide();
}

bool RunGuarded(const std::function<void()>& work)
{
    try {
        work();
        return true;
    } catch (const lib::ECancelException&) {
        return false;
    } catch (const EAbort&) {
        return false;
    } catch (const std::exception& e) {
        qs::ui::ShowError(e.what());
        return false;
    }
}

}  // namespace qs::analysis::ui
