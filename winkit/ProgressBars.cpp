/*
 * The counting behind the progress windows. TScaledBar maps work steps to bar units through a
 * power-of-ten divisor and carries the remainder between calls; SetRange must come first because
 * it sets the divisor and clears the remainder. TCreepingBar drives the batch window: Start resets
 * both bars and the clock, Step advances one bar and reports when the elapsed text is due, and
 * ResetBar finishes a bar and restarts it.
 */
#include "winkit/ProgressBars.h"

#include "lib/NumberText.h"
#include "lib/uProgress.h"
#include "platform/base/Error.h"

namespace qs::winkit {

void ProgressStep(lib::IProgress* progress)
{
    if (!progress) return;
    progress->StepIt(0);
    progress->ProcessMessages();
    progress->CheckCancel();
}

int BarDivisor(int max)
{
    int divisor = 1;
    // Example: 1000000 becomes 100000, then 10000, so the divisor is 100.
    while (max > kBarLimit) {
        max /= 10;
        divisor *= 10;
    }
    return divisor;
}

int TScaledBar::SetRange(int max)
{
    m_scale = BarDivisor(max);
    m_accum = 0;
    return max / m_scale;
}

int TScaledBar::StepBy(int n)
{
    m_accum += n;
    // Example: scale 100, 30 carried, StepBy(250) makes 280, which moves 2 units and keeps 80.
    const int units = m_accum / m_scale;
    m_accum %= m_scale;
    return units;
}

bool TScaledBar::StepIt()
{
    if (++m_accum < m_scale) return false;
    m_accum -= m_scale;
    return true;
}

void TCreepingBar::Start(std::int64_t now)
{
    m_outer = {1, 100, 1};
    m_inner = {1, 1000, 1};
    m_start = m_lastShown = now;
    m_stepCount = 0;
}

bool TCreepingBar::Step(bool outer, std::int64_t now)
{
    if (m_stopRequested) {
        m_stopRequested = false;
        Abort();
    }
    if (outer) {
        // The outer bar wraps from Max back to 1.
        m_outer.Position = m_outer.Position >= m_outer.Max ? 1 : m_outer.Position + 1;
        return false;
    }
    ++m_stepCount;
    StepInner();
    // Only inner steps can report a refresh, and m_lastShown advances only when one is reported.
    if (now - m_lastShown <= 1000) return false;
    m_lastShown = now;
    return true;
}

void TCreepingBar::StepInner()
{
    // The bands of the slow zone (per cent of the maximum) and the steps the bar waits in each.
    static constexpr struct {
        int from, to, wait;
    } kBands[] = {{70, 75, 20}, {75, 80, 40}, {80, 85, 50}, {85, 90, 60}, {90, 95, 160}};
    const auto percentBelow = [this](int percent) {
        return static_cast<std::int64_t>(m_inner.Position) * 100 <
               static_cast<std::int64_t>(percent) * m_inner.Max;
    };
    const auto percentAbove = [this](int percent) {
        return static_cast<std::int64_t>(m_inner.Position) * 100 >
               static_cast<std::int64_t>(percent) * m_inner.Max;
    };
    // Below 70 % the bar moves on every step.
    if (percentBelow(70)) {
        ++m_inner.Position;
        return;
    }
    if (percentAbove(95)) return;
    // A small maximum is raised to 1000 at 70 %, so the bands have room to creep in.
    if (m_inner.Max < 1000) {
        m_inner.Max = 1000;
        m_inner.Position = 700;
    }
    int wait = 0;
    for (const auto& band : kBands)
        if (!percentBelow(band.from) && !percentAbove(band.to)) wait = band.wait;
    if (m_counter == wait) {
        m_counter = 0;
        ++m_inner.Position;
    } else {
        ++m_counter;
    }
}

void TCreepingBar::ResetBar(bool outer, const std::function<void()>& shown)
{
    if (!outer)
        while (m_inner.Position < m_inner.Max) {
            ++m_inner.Position;
            if (shown) shown();
        }
    TBar& bar = outer ? m_outer : m_inner;
    // The restarted bar runs from 0 to 100 at position 0, unlike Start's 1.
    bar = {0, 100, 0};
    m_counter = 0;
}

void TCreepingBar::SetMax(int value, bool outer) { (outer ? m_outer : m_inner).Max = value; }

std::string TCreepingBar::ElapsedText(std::int64_t now) const
{
    return lib::ClockDurationText(now - m_start);
}

}  // namespace qs::winkit
