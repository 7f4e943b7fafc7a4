// Messages between running instances of the program over local sockets. Each instance listens on one
// socket named by its handle, in a folder that belongs to the user and the program (mode 0700, sockets
// 0600); finding the other instances means listing that folder. A message is a byte text with the
// sender's handle; it is delivered synchronously: the sender waits until the receiver has handled it, and
// while it waits it serves its own socket, so that the receiver can send an answer back before it returns.
// Only processes of the same user are talked to, in both directions (SO_PEERCRED).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace qs::ipc {

// Called with the sender's handle and the text (cut at its first zero byte).
using TMessageHandler = std::function<void(std::int32_t senderHandle, const std::string& text)>;

// The folder of the program's instance sockets for the current user: $XDG_RUNTIME_DIR (else /tmp), then
// programName + "-" + uid. Created with mode 0700 when missing; throws when it exists but is not a
// folder of this user that only this user can enter.
std::string InstanceFolder(std::string_view programName);

class TInstanceEndpoint {
public:
    // Longest text that travels in one message; longer texts are refused by sender and receiver.
    static constexpr std::size_t kMaxTextLength = 64 * 1024;

    // Listens as the instance `handle` (0: the process id) in the folder. A socket left behind there by
    // an instance that is gone is replaced; one that still answers makes this throw.
    TInstanceEndpoint(std::string folder, std::int32_t handle = 0);
    ~TInstanceEndpoint();
    TInstanceEndpoint(const TInstanceEndpoint&) = delete;
    TInstanceEndpoint& operator=(const TInstanceEndpoint&) = delete;

    std::int32_t Handle() const noexcept { return m_handle; }
    // The listening descriptor, for an event loop that watches it and then calls ProcessMessages(0).
    int Fd() const noexcept { return m_listenFd; }
    const std::string& Folder() const noexcept { return m_folder; }

    void SetHandler(TMessageHandler handler) { m_handler = std::move(handler); }
    // How long a sender waits for the receiver to handle its message, and a receiver for the message's
    // bytes after the connection came in.
    void SetTimeoutMs(int ms) noexcept { m_timeoutMs = ms; }

    // Handles the messages that have come in, waiting up to timeoutMs for the first one (0: no wait).
    // Answers how many were handled.
    int ProcessMessages(int timeoutMs);

    // The handles of the other instances in the folder whose sockets accept a connection, in ascending
    // order. Sockets of instances that are gone are removed on the way.
    std::vector<std::int32_t> ListOtherInstances() const;

    // Sends the text to the instance `target` with senderHandle as the sender and waits until it has been
    // handled. False when there is no such instance, it belongs to another user, the text is too long,
    // or it did not handle the message in time.
    bool SendCopyData(std::int32_t target, std::int32_t senderHandle, std::string_view text);

private:
    std::string SocketPath(std::int32_t handle) const;
    void ServeOne(int connFd);

    std::string m_folder;
    std::int32_t m_handle = 0;
    int m_listenFd = -1;
    std::uint64_t m_socketInode = 0;  // of the file that names the socket
    int m_timeoutMs = 30000;
    TMessageHandler m_handler;
};

}  // namespace qs::ipc
