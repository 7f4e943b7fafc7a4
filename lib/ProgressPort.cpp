/*
 * Clock readers and a bar-step helper. The port functions store the single IProgressPort in the
 * App object and reach it through FindProgressPort.
 */
#include "lib/ProgressPort.h"

#include "platform/base/App.h"

#include <chrono>
#include <ctime>

namespace qs::lib {

std::int64_t SteadyClockMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

std::int64_t CoarseClockMs()
{
#ifdef CLOCK_MONOTONIC_COARSE
    timespec now{};
    if (clock_gettime(CLOCK_MONOTONIC_COARSE, &now) == 0)
        return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
#endif
    // The steady clock is used when the coarse clock is not defined or clock_gettime fails.
    return SteadyClockMs();
}

int BarStepIt(int position, int step, int min, int max) noexcept
{
    // The sum is done in long long, so position plus step cannot overflow int. With 95 + 10 and
    // max 100 the result wraps to min, while exactly 100 stays at 100.
    const long long next = static_cast<long long>(position) + step;
    return next > max ? min : static_cast<int>(next);
}

void InstallProgressPort(std::unique_ptr<IProgressPort> port) { App::Instance().Install(std::move(port)); }

IProgressPort* FindProgressPort() noexcept
{
    return App::Exists() ? App::Instance().Find<IProgressPort>() : nullptr;
}

void ProcessMessages()
{
    // Without an App or an installed port, this does nothing.
    if (IProgressPort* port = FindProgressPort()) port->ProcessMessages();
}

}  // namespace qs::lib
