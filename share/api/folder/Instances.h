// Running instances of the program and the period kind of a task file. Instances find and ask each other
// through instance messages: a message text holds the pairs "cmd" and "param" (";" between pairs), and
// the receiver sends its answer back to the sender as the command "result" before its handling returns.
// The program installs one TInstanceMessenger into the App at start; without one, no other instance is
// found and nothing is sent.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace qs::ipc {
class TInstanceEndpoint;
}
namespace qs::lib {
class TIntList;
}

namespace qs::api {

inline constexpr std::string_view InstanceCmdWho = "who";
inline constexpr std::string_view InstanceCmdResult = "result";
inline constexpr std::string_view InstanceCmdClose = "close";  // sent as the bare text, without pairs
// The answer to "who": the same in every instance of the program.
inline constexpr std::string_view InstanceIdentification = "xvq";

class TInstanceMessenger {
public:
    explicit TInstanceMessenger(std::unique_ptr<ipc::TInstanceEndpoint> endpoint);
    ~TInstanceMessenger();
    TInstanceMessenger(const TInstanceMessenger&) = delete;
    TInstanceMessenger& operator=(const TInstanceMessenger&) = delete;

    // This instance's handle, sent with every message as the sender.
    std::int32_t Handle() const noexcept;
    ipc::TInstanceEndpoint& Endpoint() noexcept { return *m_endpoint; }

    // The main window's answers to commands other than "who" and "result" (empty when not installed).
    std::function<std::string(const std::string& cmd, const std::string& param)> AnswerCommand;
    // The main window closes as if the user closed it (nothing when not installed).
    std::function<void()> CloseWindow;

    // Sends the command and answers what the target sent back as "result" meanwhile; empty for "result"
    // itself, and when the target did not answer.
    std::string SendInstanceCommand(std::int32_t target, std::string_view cmd, std::string_view param);
    // The last answer that came in as "result".
    const std::string& LastInstanceAnswer() const noexcept { return m_lastAnswer; }

    // The other instances of the program that identify themselves, in ascending order of their handles.
    void FindOtherInstances(lib::TIntList& list);
    // Sends the text (UTF-8; GBK on the wire) and waits until the target has handled it.
    bool SendCopyData(std::int32_t window, std::int32_t senderHandle, std::string_view text);

private:
    void Receive(std::int32_t sender, const std::string& gbkText);

    std::unique_ptr<ipc::TInstanceEndpoint> m_endpoint;
    std::string m_lastAnswer;
};

// The period kind (0..10) of a task, read from its task file without opening its reports; the loader's
// exception passes on.
std::uint8_t GetTaskFileBbqType(const std::string& fileName);

// Through the App's messenger: the other running instances of the program (the list is emptied first),
// and one message to one of them (false without a messenger).
void FindOtherInstances(lib::TIntList& list);
bool SendCopyData(std::int32_t window, std::int32_t senderHandle, std::string_view text);

// The error message box ("错误", error icon, on top).
void ErrorBox(const std::string& text);

}  // namespace qs::api
