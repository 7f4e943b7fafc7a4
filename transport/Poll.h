// The waits between the polls of the upload and download protocol: a pause that keeps the program's
// windows alive, with a bound on the number of polls and on the time, so that a server that never
// finishes ends the run with a clear message. Sleeper and clock can be given (tests record the pauses).
#pragma once

#include "lib/ProgressPort.h"

#include <cstdint>
#include <functional>
#include <string>

namespace qs::transport {

// Pauses for the given milliseconds.
using TSleeper = std::function<void(int ms)>;
// The program's pause: 20 ms slices with the message pump between them.
void PumpingSleep(int ms);

struct TPollPolicy {
    TSleeper sleep;     // empty: PumpingSleep
    lib::TClock clock;  // empty: the steady clock
    int maxPolls = 7200;
    std::int64_t maxMs = 2 * 3600 * 1000;
};

class TPoller {
public:
    explicit TPoller(const TPollPolicy& policy);
    // One pause of ms; raises kPollTimeout once the bounds are passed.
    void Wait(int ms);
    int Waits() const noexcept { return m_waits; }

private:
    const TPollPolicy& m_policy;
    std::int64_t m_start = 0;
    int m_waits = 0;
};

inline constexpr int kPollPause = 500;

}  // namespace qs::transport
