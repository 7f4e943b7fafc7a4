/*
 * Carries commands between running instances of the program. TInstanceMessenger wraps an endpoint
 * that it owns. Incoming texts come from GBK and go through Receive, which closes the window,
 * stores a "result" answer, or answers any other command by sending "result" back.
 * SendInstanceCommand clears the last answer, sends, and returns whatever Receive stored while the
 * send was in progress. The free functions work through the messenger installed in the App and do
 * nothing without one.
 */
#include "share/api/folder/Instances.h"

#include "lib/IntList.h"
#include "lib/OptionText.h"
#include "platform/base/App.h"
#include "platform/encoding/Gbk.h"
#include "platform/ipc/InstanceEndpoint.h"
#include "platform/ui/UserInteraction.h"
#include "share/api/task/ScratchTask.h"

namespace qs::api {

TInstanceMessenger::TInstanceMessenger(std::unique_ptr<ipc::TInstanceEndpoint> endpoint)
    : m_endpoint(std::move(endpoint))
{
    // Every message the endpoint receives goes to Receive. The endpoint is owned by this
    // messenger, so the captured this lives as long as the handler's owner.
    m_endpoint->SetHandler([this](std::int32_t sender, const std::string& text) { Receive(sender, text); });
}

TInstanceMessenger::~TInstanceMessenger() = default;

std::int32_t TInstanceMessenger::Handle() const noexcept { return m_endpoint->Handle(); }

bool TInstanceMessenger::SendCopyData(std::int32_t window, std::int32_t senderHandle, std::string_view text)
{
    return m_endpoint->SendCopyData(window, senderHandle, enc::Utf8ToGbk(text));
}

std::string TInstanceMessenger::SendInstanceCommand(std::int32_t target, std::string_view cmd,
                                                    std::string_view param)
{
    const bool isResult = cmd == InstanceCmdResult;
    // Clearing first makes a target that never answers yield empty rather than a stale answer. A
    // "result" is sent from inside Receive, possibly while this instance's own command awaits its
    // answer, so it leaves m_lastAnswer alone.
    if (!isResult) m_lastAnswer.clear();
    std::string text;
    lib::SetListOption(text, "cmd", cmd);
    lib::SetListOption(text, "param", param);
    SendCopyData(target, Handle(), text);
    // m_lastAnswer was filled by Receive during SendCopyData, because the target replies before
    // its handling returns.
    return isResult ? std::string() : m_lastAnswer;
}

void TInstanceMessenger::Receive(std::int32_t sender, const std::string& gbkText)
{
    const std::string text = enc::GbkToUtf8(gbkText);
    // "close" is compared against the whole decoded text before any pair is parsed.
    if (text == InstanceCmdClose) {
        if (CloseWindow) CloseWindow();
        return;
    }
    std::string cmd, param;
    lib::FindListOption(text, "cmd", cmd);
    lib::FindListOption(text, "param", param);
    if (cmd == InstanceCmdResult) {
        m_lastAnswer = param;
        return;
    }
    std::string answer;
    // "who" is answered here even when AnswerCommand is installed, so every instance identifies
    // itself the same way.
    if (cmd == InstanceCmdWho)
        answer = InstanceIdentification;
    else if (AnswerCommand)
        answer = AnswerCommand(cmd, param);
    // A reply goes back even when the answer is empty.
    SendInstanceCommand(sender, InstanceCmdResult, answer);
}

void TInstanceMessenger::FindOtherInstances(lib::TIntList& list)
{
    list.Clear();
    // Each handle the endpoint lists is asked "who". Only the handles answering with the
    // identification are added, in the order the endpoint lists them.
    for (std::int32_t handle : m_endpoint->ListOtherInstances())
        if (SendInstanceCommand(handle, InstanceCmdWho, "") == InstanceIdentification) list.Add(handle);
}

std::uint8_t GetTaskFileBbqType(const std::string& fileName)
{
    // The task is only looked at: it leaves the folder's period list and report history alone.
    TScratchTask scratch;
    scratch.task.LoadFromFile(fileName, false);
    return scratch.task.BbqType;
}

void FindOtherInstances(lib::TIntList& list)
{
    // Without a messenger the list is still emptied, so callers see no other instance.
    if (auto* messenger = App::Instance().Find<TInstanceMessenger>()) {
        messenger->FindOtherInstances(list);
        return;
    }
    list.Clear();
}

bool SendCopyData(std::int32_t window, std::int32_t senderHandle, std::string_view text)
{
    auto* messenger = App::Instance().Find<TInstanceMessenger>();
    // Short-circuits to false when no messenger is installed.
    return messenger && messenger->SendCopyData(window, senderHandle, text);
}

void ErrorBox(const std::string& text) { ui::ShowError(text); }

}  // namespace qs::api
