// The wait window shown while a task opens: a caption and a progress bar. The Qt front end of the common
// library installs its window into the App; without one (tests, tools without windows) nothing is shown.
#pragma once

#include <string>

namespace qs::lib {

class IWaitWindow {
public:
    virtual ~IWaitWindow() = default;
    virtual bool Visible() const = 0;
    virtual void SetCaption(const std::string& text) = 0;
    virtual void SetMax(int max) = 0;
    virtual void SetPosition(int position) = 0;
    virtual void StepIt() = 0;
};

// The installed wait window when it is visible, else nullptr.
IWaitWindow* VisibleWaitForm();

}  // namespace qs::lib
