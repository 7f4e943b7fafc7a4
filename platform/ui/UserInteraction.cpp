/*
 * Keeps the installed user-interaction port in the App and builds the system's standard message
 * boxes on top of it; every helper fills a MessageBoxRequest and goes through Port(), so each of
 * them raises when no port is installed.
 */
#include "platform/ui/UserInteraction.h"

#include "platform/base/App.h"
#include "platform/base/Error.h"
#include "platform/ui/Texts.h"

#include <memory>

namespace qs::ui {

namespace {
// The App owns the port through this holder, so that a test can install its own implementation.
struct PortHolder {
    std::unique_ptr<IUserInteraction> port;
};
}  // namespace

void InstallPort(std::unique_ptr<IUserInteraction> port)
{
    App::Instance().Install(std::make_unique<PortHolder>(PortHolder{std::move(port)}));
}

IUserInteraction& Port()
{
    auto* holder = App::Instance().Find<PortHolder>();
    // A holder whose port pointer is null counts as not installed.
    if (!holder || !holder->port) throw Exception("no user-interaction port installed");
    return *holder->port;
}

void ShowInfo(const std::string& text) { ShowMessage(kCaptionInfo, text, Icon::Information); }

void ShowError(const std::string& text)
{
    // Errors alone are topmost; defaultButton 0 is the leftmost button, and plainText stays false.
    MessageBoxRequest r{kCaptionError, text, Icon::Error, Buttons::Ok, 0, true};
    Port().ShowMessage(r);
}

bool Confirm(const std::string& text)
{
    MessageBoxRequest r{kCaptionConfirm, text, Icon::Question, Buttons::YesNo, 0, false};
    // Only Yes gives true; any other answer the port returns, such as No or Cancel, counts as
    // refusal.
    return Port().ShowMessage(r) == Answer::Yes;
}

Answer ConfirmYesNoCancel(const std::string& text)
{
    MessageBoxRequest r{kCaptionConfirm, text, Icon::Question, Buttons::YesNoCancel, 0, false};
    return Port().ShowMessage(r);
}

void ShowMessage(const std::string& caption, const std::string& text, Icon icon)
{
    MessageBoxRequest r{caption, text, icon, Buttons::Ok, 0, false};
    Port().ShowMessage(r);
}

}  // namespace qs::ui
