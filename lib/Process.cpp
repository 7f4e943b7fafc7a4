#include "lib/Process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>

extern char** environ;

namespace qs::lib {

namespace {

struct SpawnActions {
    posix_spawn_file_actions_t a;
    SpawnActions() { posix_spawn_file_actions_init(&a); }
    ~SpawnActions() { posix_spawn_file_actions_destroy(&a); }
    SpawnActions(const SpawnActions&) = delete;
    SpawnActions& operator=(const SpawnActions&) = delete;
};

struct SpawnAttr {
    posix_spawnattr_t a;
    SpawnAttr() { posix_spawnattr_init(&a); }
    ~SpawnAttr() { posix_spawnattr_destroy(&a); }
    SpawnAttr(const SpawnAttr&) = delete;
    SpawnAttr& operator=(const SpawnAttr&) = delete;
};

}  // namespace

std::string RunAndCapture(const std::vector<std::string>& argv)
{
    if (argv.empty() || argv[0].empty()) return {};
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) return {};

    SpawnActions actions;
    // Both output streams go to the one pipe, so the text keeps the order in which the child wrote it.
    posix_spawn_file_actions_adddup2(&actions.a, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions.a, out[1], STDERR_FILENO);
    posix_spawn_file_actions_addopen(&actions.a, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    SpawnAttr attr;
    // A group of its own, so that a terminal's Ctrl+C meant for us does not reach the child.
    posix_spawnattr_setflags(&attr.a, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attr.a, 0);

    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    pid_t pid = 0;
    int rc = ::posix_spawnp(&pid, args[0], &actions.a, &attr.a, args.data(), environ);
    ::close(out[1]);
    if (rc != 0) {
        ::close(out[0]);
        return {};
    }

    std::string text;
    char buf[4096];
    for (;;) {
        ssize_t n = ::read(out[0], buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        for (ssize_t i = 0; i < n; ++i)
            if (buf[i] != '\0') text.push_back(buf[i]);
    }
    ::close(out[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return text;
}

}  // namespace qs::lib
