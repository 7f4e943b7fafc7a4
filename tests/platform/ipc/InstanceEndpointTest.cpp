/*
 * Tests TInstanceEndpoint, which lets running instances that share a folder send each other short
 * texts by numeric id. Each endpoint owns the socket file "<id>.sock" in that folder. SendCopyData
 * returns only after the receiver has handled the text. Incoming texts reach the handler set by
 * SetHandler only while ProcessMessages runs. TServedInstance keeps a receiver processing on a
 * thread, so the test thread can make blocking sends. SendRaw and MakeStaleSocket stand in for a
 * malformed client and a crashed instance, and the InstanceFolder test checks the private per-user
 * folder that holds the sockets.
 */
#include "platform/ipc/InstanceEndpoint.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <thread>

#include "platform/base/Error.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"

namespace qs::ipc {
namespace {

namespace fs = std::filesystem;

// Serves an endpoint on its own thread, as another running instance would.
class TServedInstance {
public:
    // The thread starts as soon as the constructor runs and calls ProcessMessages over and over
    // with a short argument, so a set m_stop ends the loop once the call in progress returns. The
    // endpoint must outlive this object; each test declares it before its TServedInstance, so it
    // is destroyed after it.
    explicit TServedInstance(TInstanceEndpoint& endpoint)
        : m_thread([this, &endpoint] {
              while (!m_stop) endpoint.ProcessMessages(20);
          })
    {
    }
    // Sets the flag before joining, because the thread only leaves its loop when it sees m_stop;
    // joining first would wait forever.
    ~TServedInstance()
    {
        m_stop = true;
        m_thread.join();
    }

private:
    // Declared before m_thread, so it is already false when the thread, started in m_thread's
    // initializer, first reads it.
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// A raw client that writes a header and bytes of its own choosing; answers the receiver's reply byte, or
// -1 when the receiver closed the connection without one.
int SendRaw(const std::string& path, std::int32_t sender, std::uint32_t length, const std::string& bytes)
{
    // Writes the frame by hand: a native-endian 4-byte sender, a 4-byte length and then exactly
    // the given bytes, which may disagree with the length. Returns -2 when nothing listens, -1
    // when the receiver closes without replying, and otherwise the reply byte.
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // addr is zero-filled and at most size-1 bytes are copied, so sun_path always ends in a zero
    // byte; a longer path would be cut.
    std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return -2;
    }
    ::send(fd, &sender, 4, MSG_NOSIGNAL);
    ::send(fd, &length, 4, MSG_NOSIGNAL);
    ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    char reply = 0;
    // recv returns 0 when the receiver closes the connection, which becomes -1 below. MSG_NOSIGNAL
    // on the sends keeps an early close from raising SIGPIPE.
    ssize_t n = ::recv(fd, &reply, 1, 0);
    ::close(fd);
    return n == 1 ? reply : -1;
}

// Leaves a socket file behind as an instance that crashed would: bound, then closed without removal.
void MakeStaleSocket(const fs::path& path)
{
    // bind creates the file and close leaves it with nobody listening, so later connects to it are
    // refused.
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ::close(fd);
    ASSERT_TRUE(fs::exists(path));
}

// count is raised by each handler call, so a test can tell "handled once" from "not handled" even
// when sender and text keep their defaults.
struct TReceived {
    std::int32_t sender = 0;
    std::string text;
    int count = 0;
};

// No thread serves A, yet atA must be filled when SendCopyData returns. So A has to handle B's
// nested message while its own send is still waiting for B's reply.
TEST(InstanceEndpoint, MessageIsHandledAndAnsweredBeforeTheSenderReturns)
{
    test::TempDir dir;
    TInstanceEndpoint a(dir.Path().string(), 101);
    TInstanceEndpoint b(dir.Path().string(), 202);
    TReceived atA, atB;
    a.SetHandler([&](std::int32_t sender, const std::string& text) { atA = {sender, text, atA.count + 1}; });
    // B answers by sending to the sender's handle while it handles the message.
    b.SetHandler([&](std::int32_t sender, const std::string& text) {
        atB = {sender, text, atB.count + 1};
        b.SendCopyData(sender, b.Handle(), "answer to " + text);
    });
    TServedInstance served(b);
    ASSERT_TRUE(a.SendCopyData(202, a.Handle(), "cmd=who;param="));
    EXPECT_EQ(atB.sender, 101);
    EXPECT_EQ(atB.text, "cmd=who;param=");
    EXPECT_EQ(atA.count, 1);
    EXPECT_EQ(atA.sender, 202);
    EXPECT_EQ(atA.text, "answer to cmd=who;param=");
}

TEST(InstanceEndpoint, TextEndsAtItsFirstZeroByte)
{
    test::TempDir dir;
    TInstanceEndpoint a(dir.Path().string(), 1);
    TInstanceEndpoint b(dir.Path().string(), 2);
    TReceived atB;
    b.SetHandler([&](std::int32_t sender, const std::string& text) { atB = {sender, text, atB.count + 1}; });
    TServedInstance served(b);
    // The text is 10 bytes with a zero at index 5; only "close" reaches the handler.
    ASSERT_TRUE(a.SendCopyData(2, 1, std::string("close\0junk", 10)));
    EXPECT_EQ(atB.text, "close");
}

TEST(InstanceEndpoint, TooLongMessageIsRefusedOnBothSides)
{
    test::TempDir dir;
    TInstanceEndpoint a(dir.Path().string(), 1);
    TInstanceEndpoint b(dir.Path().string(), 2);
    // Shortens b's timeout. The raw sender below that announces 10 bytes but sends 5 then waits in
    // recv until b gives up and closes.
    b.SetTimeoutMs(500);
    int handled = 0;
    b.SetHandler([&](std::int32_t, const std::string&) { ++handled; });
    TServedInstance served(b);
    // Exactly kMaxTextLength bytes is accepted (674), while one byte more is refused by the sender
    // itself, so the handler count stays 0.
    const std::string longest(TInstanceEndpoint::kMaxTextLength, 'x');
    EXPECT_FALSE(a.SendCopyData(2, 1, longest + "x"));
    EXPECT_EQ(handled, 0);
    // A sender that announces more than the limit is cut off before anything is read or handled.
    EXPECT_EQ(SendRaw(dir.Path() / "2.sock", 1, TInstanceEndpoint::kMaxTextLength + 1, "x"), -1);
    // A message shorter than announced is not handled either.
    EXPECT_EQ(SendRaw(dir.Path() / "2.sock", 1, 10, "short"), -1);
    EXPECT_EQ(handled, 0);
    EXPECT_TRUE(a.SendCopyData(2, 1, longest));
    EXPECT_EQ(handled, 1);
}

TEST(InstanceEndpoint, SendingToNoInstanceFails)
{
    test::TempDir dir;
    TInstanceEndpoint a(dir.Path().string(), 1);
    EXPECT_FALSE(a.SendCopyData(99, 1, "cmd=who;param="));
    // A socket file with no listener counts as no instance, just like the missing 99.sock.
    MakeStaleSocket(dir.Path() / "98.sock");
    EXPECT_FALSE(a.SendCopyData(98, 1, "cmd=who;param="));
}

TEST(InstanceEndpoint, ListsTheOtherLiveInstancesOfItsFolderOnly)
{
    test::TempDir dir;
    test::TempDir otherProgram;
    const std::string folder = dir.Path().string();
    TInstanceEndpoint own(folder, 5);
    TInstanceEndpoint later(folder, 40);
    auto gone = std::make_unique<TInstanceEndpoint>(folder, 7);
    TInstanceEndpoint elsewhere(otherProgram.Path().string(), 9);
    dir.WriteFile("12.sock.txt", "not a socket name");
    MakeStaleSocket(dir.Path() / "30.sock");
    // Only names of the form "<id>.sock" with a live listener count, sorted and without the
    // caller's own id. The stale 30.sock is removed during the listing, and "12.sock.txt" is
    // skipped.
    EXPECT_EQ(own.ListOtherInstances(), (std::vector<std::int32_t>{7, 40}));
    EXPECT_FALSE(fs::exists(dir.Path() / "30.sock")) << "the socket of a crashed instance is removed";
    // Destroying an endpoint removes its socket file, so id 7 drops out of the next listing.
    gone.reset();
    EXPECT_FALSE(fs::exists(dir.Path() / "7.sock"));
    EXPECT_EQ(own.ListOtherInstances(), (std::vector<std::int32_t>{40}));
    EXPECT_EQ(elsewhere.ListOtherInstances(), std::vector<std::int32_t>{});
}

TEST(InstanceEndpoint, StaleSocketIsReplacedAndALiveOneIsNot)
{
    test::TempDir dir;
    const std::string folder = dir.Path().string();
    MakeStaleSocket(dir.Path() / "3.sock");
    TInstanceEndpoint a(folder, 1);
    TInstanceEndpoint revived(folder, 3);
    int handled = 0;
    revived.SetHandler([&](std::int32_t, const std::string&) { ++handled; });
    TServedInstance served(revived);
    EXPECT_TRUE(a.SendCopyData(3, 1, "x"));
    EXPECT_EQ(handled, 1);
    // A second endpoint with a live id must fail without removing the running one's socket. The
    // socket's mode is then checked to be 0600.
    EXPECT_THROW(TInstanceEndpoint(folder, 3), qs::Exception);
    EXPECT_TRUE(a.SendCopyData(3, 1, "y")) << "the failed start left the running instance's socket alone";
    struct stat st {};
    ASSERT_EQ(::stat((dir.Path() / "3.sock").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(InstanceEndpoint, ProcessOfAnotherUserIsNotServed)
{
    // Only root can switch the forked child to another user.
    if (::geteuid() != 0) GTEST_SKIP() << "needs to switch to another user";
    test::TempDir dir;
    TInstanceEndpoint b(dir.Path().string(), 2);
    int handled = 0;
    b.SetHandler([&](std::int32_t, const std::string&) { ++handled; });
    // Open the folder and the socket to everybody, so that only the peer check stands in the way.
    ::chmod(dir.Path().c_str(), 0755);
    ::chmod((dir.Path() / "2.sock").c_str(), 0666);
    pid_t child = ::fork();
    if (child == 0) {
        // The group is switched before the user, because once the user id is no longer root the
        // group can no longer be changed. Each failure maps to its own exit code.
        if (::setresgid(65534, 65534, 65534) != 0 || ::setresuid(65534, 65534, 65534) != 0) ::_exit(3);
        int reply = SendRaw(dir.Path() / "2.sock", 1, 2, "hi");
        ::_exit(reply == -1 ? 0 : reply == -2 ? 2 : 1);
    }
    ASSERT_GT(child, 0);
    // Processes until a call reports a handled message or 50 calls have passed, which gives the
    // child time to connect and be turned away.
    for (int i = 0; i < 50 && b.ProcessMessages(100) == 0;) ++i;
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: answered, 2: could not connect, 3: could not switch user";
    EXPECT_EQ(handled, 0);
}

TEST(InstanceFolder, IsPrivateToTheUserAndRefusedWhenNot)
{
    test::TempDir runtime;
    test::ScopedEnv env("XDG_RUNTIME_DIR", runtime.Path().string());
    // The folder is "<name>-<euid>" under XDG_RUNTIME_DIR and is created with mode 0700. Once its
    // mode is loosened, or when the name is "../x" or empty, InstanceFolder throws.
    const std::string folder = InstanceFolder("quillstack");
    EXPECT_EQ(folder, (runtime.Path() / ("quillstack-" + std::to_string(::geteuid()))).string());
    struct stat st {};
    ASSERT_EQ(::stat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(InstanceFolder("quillstack"), folder) << "an existing private folder is reused";
    ::chmod(folder.c_str(), 0755);
    EXPECT_THROW(InstanceFolder("quillstack"), qs::Exception);
    EXPECT_THROW(InstanceFolder("../x"), qs::Exception);
    EXPECT_THROW(InstanceFolder(""), qs::Exception);
}

}  // namespace
}  // namespace qs::ipc
