// Work killed in a child process, and the check that a table it wrote to is sound afterwards.
#pragma once

#include "platform/xbase/Index.h"
#include "platform/xbase/Table.h"
#include "share/api/storage/RpDataset.h"

#include <gtest/gtest.h>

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

}  // namespace qs::test
