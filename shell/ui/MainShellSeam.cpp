#include "shell/ui/MainShellSeam.h"

#include "shell/ui/MainWindow.h"

#include "lib/ui/MenuPath.h"
#include "platform/base/App.h"
#include "platform/base/Seam.h"
#include "share/api/seams/ShellSeam.h"

#include <memory>

namespace qs::shell::ui {

namespace {

class TMainShellSeam : public api::IShellSeam {
public:
    explicit TMainShellSeam(TMainForm& form) : Form(form) {}
    void UpdateUndoActions() override { Form.UpdateActionStates(); }
    void RefreshCaption() override { Form.UpdateCaption(); }
    std::string GetActionMenuPath(const std::string& actionName, const std::string& separator) override
    {
        std::string path;
        lib::GetActionMenuPath(actionName, separator, path);
        return path;
    }
    api::TTask* GetOpenTask() override { return Form.Task(); }

    TMainForm& Form;
};

}  // namespace

void InstallShellSeam(TMainForm& form)
{
    if (App::Exists()) InstallSeam<api::IShellSeam>(App::Instance(), std::make_unique<TMainShellSeam>(form));
}

void RemoveShellSeam(TMainForm& form)
{
    auto* seam = dynamic_cast<TMainShellSeam*>(FindSeam<api::IShellSeam>());
    if (seam && &seam->Form == &form) App::Instance().Remove<api::IShellSeam>();
}

}  // namespace qs::shell::ui
