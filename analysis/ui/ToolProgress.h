// How the indicator tools run their long steps: under a progress window with a stop button, their
// failures shown and a stop by the user passed over in silence.
#pragma once

#include <functional>
#include <string>

namespace qs::lib {
class IProgress;
}

namespace qs::analysis::ui {

// Runs work under a progress window captioned caption; the window goes also when work raises.
void RunWithProgress(const std::string& caption, const std::function<void(lib::IProgress&)>& work);
// Runs work, showing what went wrong; a stop by the user is silent. True when it ran through.
bool RunGuarded(const std::function<void()>& work);

}  // namespace qs::analysis::ui
