// Work killed in a child process, the check that a table it wrote to is sound afterwards, and a table held
// open by another process.
#pragma once

#include "platform/xbase/Index.h"
#include "platform/xbase/Table.h"
#include "share/api/storage/RpDataset.h"

#include <gtest/gtest.h>

#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>

namespace qs::test {

// Runs prepare and then work in a child process; the child is killed after the delay, counted from the end
// of prepare (none: it runs to its end), so that the kill lands in work. The exit status, 3 when prepare
// or work threw, -1 when the child was killed. ran, when given, receives the time from the end of prepare
// to the child's end.
inline int RunChild(const std::function<void()>& prepare, const std::function<void()>& work,
                    std::chrono::microseconds delay, bool kill, std::chrono::microseconds* ran = nullptr)
{
    int started[2];
    if (::pipe(started) != 0) return -2;
    const pid_t pid = ::fork();
    if (pid == 0) {
        int rc = 0;
        try {
            if (prepare) prepare();
            if (::write(started[1], "s", 1) != 1) ::_exit(4);
            work();
        } catch (...) {
            rc = 3;
        }
        ::_exit(rc);
    }
    char go = 0;
    const bool ready = ::read(started[0], &go, 1) == 1;
    const auto start = std::chrono::steady_clock::now();
    ::close(started[0]);
    ::close(started[1]);
    if (ready && kill) {
        std::this_thread::sleep_for(delay);
        ::kill(pid, SIGKILL);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (ran)
        *ran = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
    if (!ready) return WIFEXITED(status) && WEXITSTATUS(status) != 0 ? WEXITSTATUS(status) : -2;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs work in a child process that is killed just before its n-th rename of a file (n from 0) would run:
// the point between two steps of a commit made of renames. Whether it was killed there (false: work made
// fewer renames and ended, or the child could not be traced).
inline bool RunChildKilledAtRename(const std::function<void()>& work, int n)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) ::_exit(4);
        ::raise(SIGSTOP);
        int rc = 0;
        try {
            work();
        } catch (...) {
            rc = 3;
        }
        ::_exit(rc);
    }
    if (pid < 0) return false;
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid || !WIFSTOPPED(status)) return false;
    ::ptrace(PTRACE_SETOPTIONS, pid, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL);
    int renames = 0;
    int signal = 0;
    for (;;) {
        if (::ptrace(PTRACE_SYSCALL, pid, nullptr, signal) != 0) break;
        signal = 0;
        if (::waitpid(pid, &status, 0) != pid || WIFEXITED(status) || WIFSIGNALED(status)) return false;
        if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {
            signal = WSTOPSIG(status);  // the child's own signal, passed on
            continue;
        }
        __ptrace_syscall_info info{};
        if (::ptrace(PTRACE_GET_SYSCALL_INFO, pid, sizeof info, &info) <= 0 ||
            info.op != PTRACE_SYSCALL_INFO_ENTRY)
            continue;
        const auto call = static_cast<long>(info.entry.nr);
        bool rename = call == SYS_renameat || call == SYS_renameat2;
#ifdef SYS_rename
        rename = rename || call == SYS_rename;
#endif
        if (rename && renames++ == n) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return true;
        }
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    return false;
}

// Runs work in a child process; the child is killed after the delay (none: it runs to its end). The exit
// status, 3 when work threw, -1 when the child was killed.
inline int RunChild(const std::function<void()>& work, std::chrono::microseconds delay, bool kill)
{
    return RunChild(nullptr, work, delay, kill);
}

// The open table's current tag walks exactly its live records.
inline void ExpectTagAgreesWithRecords(api::TRpDataset& t, const std::string& what)
{
    xbase::Table& table = *t.Table();
    std::int64_t byTag = 0, live = 0;
    for (int rc = table.Top(); rc == xbase::code::kSuccess && !table.Eof(); rc = table.Skip(1)) ++byTag;
    t.Index()->Select(nullptr);
    for (int rc = table.Top(); rc == xbase::code::kSuccess && !table.Eof(); rc = table.Skip(1))
        if (!table.Deleted()) ++live;
    EXPECT_EQ(byTag, live) << what;
}

// Another program with a table open through the table engine (so holding its open lock) until this goes.
class TTableHeldElsewhere {
public:
    explicit TTableHeldElsewhere(const std::string& file)
    {
        int ready[2];
        if (::pipe(ready) != 0) return;
        m_pid = ::fork();
        if (m_pid == 0) {
            try {
                xbase::Engine engine;
                xbase::TableIndex::Install(engine);
                auto table = xbase::Table::Open(engine, file);
                if (::write(ready[1], "r", 1) != 1) ::_exit(4);
                for (;;) ::pause();
            } catch (...) {
                ::_exit(3);
            }
        }
        char go = 0;
        if (m_pid < 0 || ::read(ready[0], &go, 1) != 1) Stop();
        ::close(ready[0]);
        ::close(ready[1]);
    }
    ~TTableHeldElsewhere() { Stop(); }
    TTableHeldElsewhere(const TTableHeldElsewhere&) = delete;
    TTableHeldElsewhere& operator=(const TTableHeldElsewhere&) = delete;

    // The table was opened and is held.
    bool Holding() const { return m_pid > 0; }
    void Stop()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
        m_pid = -1;
    }

private:
    pid_t m_pid = -1;
};

}  // namespace qs::test
