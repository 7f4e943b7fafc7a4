#include "platform/ipc/InstanceEndpoint.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "platform/base/Error.h"

namespace qs::ipc {

namespace {

constexpr std::string_view kSocketSuffix = ".sock";
constexpr char kHandled = 1;  // the receiver's reply once its handler has returned

// The header of a message: the sender's handle and the length of the text that follows.
struct TWireHeader {
    std::int32_t sender;
    std::uint32_t length;
};

// Closes the descriptor when it goes out of scope.
class TFd {
public:
    explicit TFd(int fd) noexcept : m_fd(fd) {}
    ~TFd()
    {
        if (m_fd >= 0) ::close(m_fd);
    }
    TFd(const TFd&) = delete;
    TFd& operator=(const TFd&) = delete;
    int Get() const noexcept { return m_fd; }
    int Release() noexcept
    {
        int fd = m_fd;
        m_fd = -1;
        return fd;
    }

private:
    int m_fd;
};

using Clock = std::chrono::steady_clock;

int RemainingMs(Clock::time_point deadline)
{
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

bool FillAddress(const std::string& path, sockaddr_un& addr)
{
    std::memset(&addr, 0, sizeof addr);
    addr.sun_family = AF_UNIX;
    if (path.size() >= sizeof addr.sun_path) return false;
    std::memcpy(addr.sun_path, path.data(), path.size());
    return true;
}

// A connected socket to path, or -1 with errno set.
int ConnectTo(const std::string& path)
{
    sockaddr_un addr;
    if (!FillAddress(path, addr)) {
        errno = ENAMETOOLONG;
        return -1;
    }
    TFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (fd.Get() < 0) return -1;
    int rc;
    do {
        rc = ::connect(fd.Get(), reinterpret_cast<const sockaddr*>(&addr), sizeof addr);
    } while (rc != 0 && errno == EINTR);
    return rc == 0 ? fd.Release() : -1;
}

// The process at the other end runs as this user.
bool PeerIsSameUser(int fd)
{
    ucred cred{};
    socklen_t len = sizeof cred;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return false;
    return cred.uid == ::geteuid();
}

// Reads exactly size bytes before the deadline.
bool ReadAll(int fd, void* buffer, std::size_t size, Clock::time_point deadline)
{
    auto* p = static_cast<char*>(buffer);
    while (size > 0) {
        pollfd pfd{fd, POLLIN, 0};
        int rc = ::poll(&pfd, 1, RemainingMs(deadline));
        if (rc < 0 && errno == EINTR) continue;
        if (rc <= 0) return false;
        ssize_t n = ::recv(fd, p, size, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool WriteAll(int fd, const void* buffer, std::size_t size)
{
    const auto* p = static_cast<const char*>(buffer);
    while (size > 0) {
        ssize_t n = ::send(fd, p, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

void SetSendTimeout(int fd, int ms)
{
    timeval tv{ms / 1000, (ms % 1000) * 1000};
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

// The handle a socket name stands for: digits and the suffix, nothing else.
bool HandleOfName(std::string_view name, std::int32_t& handle)
{
    if (name.size() <= kSocketSuffix.size() || !name.ends_with(kSocketSuffix)) return false;
    std::string_view digits = name.substr(0, name.size() - kSocketSuffix.size());
    if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) return false;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), handle);
    return ec == std::errc() && end == digits.data() + digits.size() && handle > 0;
}

std::string ErrnoText() { return std::strerror(errno); }

}  // namespace

std::string InstanceFolder(std::string_view programName)
{
    if (programName.empty() || programName.find('/') != std::string_view::npos || programName == "." ||
        programName == "..")
        throw qs::Exception("invalid program name for instance messages: " + std::string(programName));
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::string folder = runtime && runtime[0] == '/' ? runtime : "/tmp";
    folder += '/';
    folder += programName;
    folder += '-';
    folder += std::to_string(::geteuid());
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        throw qs::Exception("can not create folder " + folder + ": " + ErrnoText());
    // In a shared folder such as /tmp the name may have been taken by someone else first.
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() ||
        (st.st_mode & 077) != 0)
        throw qs::Exception("unsafe folder for instance messages: " + folder);
    return folder;
}

TInstanceEndpoint::TInstanceEndpoint(std::string folder, std::int32_t handle)
    : m_folder(std::move(folder)), m_handle(handle != 0 ? handle : static_cast<std::int32_t>(::getpid()))
{
    if (m_handle < 0) throw qs::Exception("invalid instance handle " + std::to_string(m_handle));
    const std::string path = SocketPath(m_handle);
    {
        TFd live(ConnectTo(path));
        if (live.Get() >= 0)
            throw qs::Exception("an instance with the handle " + std::to_string(m_handle) + " is running");
    }
    // Bound under a name that no sender looks at, made ready, then moved over the final name in one
    // step, so that a sender never finds a socket that is bound but not yet listening, and a socket left
    // by an instance that is gone is replaced.
    const std::string temp =
        m_folder + '/' + std::to_string(m_handle) + '.' + std::to_string(::getpid()) + ".new";
    sockaddr_un addr;
    if (!FillAddress(temp, addr)) throw qs::Exception("instance socket path too long: " + temp);
    TFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (fd.Get() < 0) throw qs::Exception("can not create instance socket: " + ErrnoText());
    ::unlink(temp.c_str());
    if (::bind(fd.Get(), reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0)
        throw qs::Exception("can not bind instance socket " + temp + ": " + ErrnoText());
    if (::chmod(temp.c_str(), 0600) != 0 || ::listen(fd.Get(), 16) != 0 ||
        ::rename(temp.c_str(), path.c_str()) != 0) {
        std::string why = ErrnoText();
        ::unlink(temp.c_str());
        throw qs::Exception("can not open instance socket " + path + ": " + why);
    }
    m_listenFd = fd.Release();
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) m_socketInode = st.st_ino;
}

TInstanceEndpoint::~TInstanceEndpoint()
{
    // The name is removed only while it still stands for this socket (another instance may have
    // replaced it after this one hung).
    struct stat named {};
    const std::string path = SocketPath(m_handle);
    if (::stat(path.c_str(), &named) == 0 && named.st_ino == m_socketInode) ::unlink(path.c_str());
    ::close(m_listenFd);
}

std::string TInstanceEndpoint::SocketPath(std::int32_t handle) const
{
    return m_folder + '/' + std::to_string(handle) + std::string(kSocketSuffix);
}

int TInstanceEndpoint::ProcessMessages(int timeoutMs)
{
    int handled = 0;
    pollfd pfd{m_listenFd, POLLIN, 0};
    int rc = ::poll(&pfd, 1, timeoutMs);
    if (rc <= 0) return 0;
    for (;;) {
        int conn = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (conn < 0) {
            if (errno == EINTR) continue;
            break;
        }
        ServeOne(conn);
        ++handled;
    }
    return handled;
}

void TInstanceEndpoint::ServeOne(int connFd)
{
    TFd conn(connFd);
    if (!PeerIsSameUser(conn.Get())) return;
    const auto deadline = Clock::now() + std::chrono::milliseconds(m_timeoutMs);
    TWireHeader header{};
    if (!ReadAll(conn.Get(), &header, sizeof header, deadline)) return;
    if (header.length > kMaxTextLength) return;
    std::string text(header.length, '\0');
    if (!ReadAll(conn.Get(), text.data(), text.size(), deadline)) return;
    if (auto zero = text.find('\0'); zero != std::string::npos) text.resize(zero);
    if (m_handler) {
        // A failing handler must not unwind through a sender's wait loop; the sender sees the message
        // as not handled.
        try {
            m_handler(header.sender, text);
        } catch (const std::exception&) {
            return;
        }
    }
    SetSendTimeout(conn.Get(), m_timeoutMs);
    WriteAll(conn.Get(), &kHandled, 1);
}

std::vector<std::int32_t> TInstanceEndpoint::ListOtherInstances() const
{
    std::vector<std::int32_t> handles;
    DIR* dir = ::opendir(m_folder.c_str());
    if (!dir) return handles;
    while (dirent* entry = ::readdir(dir)) {
        std::int32_t handle = 0;
        if (!HandleOfName(entry->d_name, handle) || handle == m_handle) continue;
        const std::string path = SocketPath(handle);
        TFd fd(ConnectTo(path));
        if (fd.Get() >= 0) {
            if (PeerIsSameUser(fd.Get())) handles.push_back(handle);
        } else if (errno == ECONNREFUSED) {
            ::unlink(path.c_str());  // its instance is gone
        }
    }
    ::closedir(dir);
    std::sort(handles.begin(), handles.end());
    return handles;
}

bool TInstanceEndpoint::SendCopyData(std::int32_t target, std::int32_t senderHandle, std::string_view text)
{
    if (text.size() > kMaxTextLength) return false;
    TFd fd(ConnectTo(SocketPath(target)));
    if (fd.Get() < 0 || !PeerIsSameUser(fd.Get())) return false;
    SetSendTimeout(fd.Get(), m_timeoutMs);
    TWireHeader header{senderHandle, static_cast<std::uint32_t>(text.size())};
    if (!WriteAll(fd.Get(), &header, sizeof header) || !WriteAll(fd.Get(), text.data(), text.size()))
        return false;
    // Wait for the receiver; whatever it sends to this instance meanwhile is handled here.
    const auto deadline = Clock::now() + std::chrono::milliseconds(m_timeoutMs);
    for (;;) {
        pollfd pfds[2] = {{fd.Get(), POLLIN, 0}, {m_listenFd, POLLIN, 0}};
        int rc = ::poll(pfds, 2, RemainingMs(deadline));
        if (rc < 0 && errno == EINTR) continue;
        if (rc <= 0) return false;
        if (pfds[0].revents != 0) {
            char reply = 0;
            ssize_t n;
            do {
                n = ::recv(fd.Get(), &reply, 1, 0);
            } while (n < 0 && errno == EINTR);
            return n == 1 && reply == kHandled;
        }
        if (pfds[1].revents & POLLIN) ProcessMessages(0);
    }
}

}  // namespace qs::ipc
