/*
 * Bounded waiting for polling loops: TPoller takes its start time when built, and each Wait checks
 * the poll count and elapsed time before sleeping.
 */
#include "transport/Poll.h"

#include "platform/base/Error.h"
#include "transport/Texts.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace qs::transport {

void PumpingSleep(int ms)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        lib::ProcessMessages();
        const auto now = std::chrono::steady_clock::now();
        // Messages are pumped at least once, even for ms <= 0, and the last slice is cut to the
        // time that is left.
        if (now >= end) return;
        std::this_thread::sleep_for(
            std::min<std::chrono::steady_clock::duration>(end - now, std::chrono::milliseconds(20)));
    }
}

TPoller::TPoller(const TPollPolicy& policy) : m_policy(policy)
{
    m_start = m_policy.clock ? m_policy.clock() : lib::SteadyClockMs();
}

void TPoller::Wait(int ms)
{
    const std::int64_t now = m_policy.clock ? m_policy.clock() : lib::SteadyClockMs();
    // The check comes before the increment: with maxPolls 7200, call 7201 raises, naming 7200
    // waits.
    if (m_waits >= m_policy.maxPolls || now - m_start > m_policy.maxMs)
        throw Exception(std::string(texts::kPollTimeout) + std::to_string(m_waits));
    ++m_waits;
    if (m_policy.sleep)
        m_policy.sleep(ms);
    else
        PumpingSleep(ms);
}

}  // namespace qs::transport
