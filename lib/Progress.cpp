/*
 * Tracks a progress range and position, handles cancel requests and estimates the time left.
 * SetRange starts a run, and StepBy, StepIt and SetPosition move the position through Track, which
 * clamps it and may call SetEstimateText. The text and log hooks do nothing here, and a window
 * subclass overrides them. The clock can be swapped with SetClock.
 */
#include "lib/Progress.h"

#include "lib/NumberText.h"
#include "lib/Texts.h"
#include "lib/uProgress.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace qs::lib {

TProgress::TProgress() : m_clock(SteadyClockMs) { m_runStart = m_lastEstimate = m_clock(); }

TProgress::~TProgress() = default;

void TProgress::SetEstimateText(const std::string& /*text*/) {}
void TProgress::SetTexts(int /*index*/, const std::string& /*text*/) {}
void TProgress::AddLogLine(const std::string& /*text*/) {}

void TProgress::SetRange(int min, int max, int step)
{
    m_step = step;
    m_runStart = m_lastEstimate = m_clock();
    Track(min, max, min);
}

// Steps keep the current range, and Track clamps the result, so stepping past max stops at max.
void TProgress::StepBy(int n) { Track(m_min, m_max, m_position + n); }

void TProgress::StepIt() { Track(m_min, m_max, m_position + m_step); }

void TProgress::SetPosition(int value) { Track(m_min, m_max, value); }

bool TProgress::Cancelled() { return m_cancelRequested; }

TWindowHandle TProgress::GetWindowHandle() { return 0; }

void TProgress::SetCancelHandler(std::function<void()> handler) { m_cancelHandler = std::move(handler); }

void TProgress::SetShowEstimate(bool show) { m_showEstimate = show; }

void TProgress::RequestCancel()
{
    m_cancelRequested = true;
    if (m_cancelHandler) m_cancelHandler();
}

void TProgress::ProcessMessages() { lib::ProcessMessages(); }

void TProgress::CheckCancel()
{
    // Messages are pumped first, so a cancel click that is still waiting is handled before
    // Cancelled is asked.
    ProcessMessages();
    if (Cancelled()) throw ECancelException();
}

void TProgress::SetClock(TClock clock)
{
    // An empty clock falls back to the steady clock, and the run and estimate times restart on the
    // new clock.
    m_clock = clock ? std::move(clock) : TClock(SteadyClockMs);
    m_runStart = m_lastEstimate = m_clock();
}

std::int64_t TProgress::EstimateMsLeft(std::int64_t elapsedMs, int min, int max, int position)
{
    const std::int64_t done = static_cast<std::int64_t>(position) - min;
    // Any position at or below min gives -1, and EstimateText clamps that to 0.
    if (done <= 0) return -1;
    const std::int64_t left = std::max<std::int64_t>(static_cast<std::int64_t>(max) - position, 0);
    // The pace is elapsed time per unit done. With 10000 ms elapsed, min 0, max 100 and position
    // 25, the result is 10000 / 25 * 75 = 30000 ms.
    return static_cast<std::int64_t>(std::nearbyint(static_cast<double>(elapsedMs) / done * left));
}

std::string TProgress::EstimateText(std::int64_t msLeft)
{
    std::string duration;
    MsToDurationText(static_cast<std::uint32_t>(std::clamp<std::int64_t>(msLeft, 0, UINT32_MAX)), duration);
    return texts::kEstimatePrefix + duration;
}

void TProgress::Track(int min, int max, int position)
{
    m_min = min;
    // A max below min is raised to min, so SetRange(0, -5, 1) gives the range 0..0.
    m_max = std::max(min, max);
    m_position = std::clamp(position, m_min, m_max);
    if (!m_showEstimate || m_position == m_min) return;
    // At most one estimate in five seconds, the first five seconds after the range was set.
    const std::int64_t now = m_clock();
    // The check is strictly greater than, so at least 5001 ms must pass since the run start or the
    // last estimate.
    if (now - m_lastEstimate <= kEstimateInterval) return;
    SetEstimateText(EstimateText(EstimateMsLeft(now - m_runStart, m_min, m_max, m_position)));
    m_lastEstimate = now;
}

}  // namespace qs::lib
