// Work killed in a child process, the check that a table it wrote to is sound afterwards, and a table held
// open by another process.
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

// Runs work in a child process; the child is killed after the delay (none: it runs to its end). The exit
// status, 3 when work threw, -1 when the child was killed.
inline int RunChild(const std::function<void()>& work, std::chrono::microseconds delay, bool kill)
{
    int started[2];
    if (::pipe(started) != 0) return -2;
    const pid_t pid = ::fork();
    if (pid == 0) {
        int rc = 0;
        try {
            if (::write(started[1], "s", 1) != 1) ::_exit(4);
            work();
        } catch (...) {
            rc = 3;
        }
        ::_exit(rc);
    }
    char go = 0;
    if (::read(started[0], &go, 1) != 1) return -2;
    ::close(started[0]);
    ::close(started[1]);
    if (kill) {
        std::this_thread::sleep_for(delay);
        ::kill(pid, SIGKILL);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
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
