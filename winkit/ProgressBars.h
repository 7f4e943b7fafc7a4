// The counting behind the kit's progress windows, apart from the widgets: a platform bar holds at most
// 65535 positions, so long ranges are divided down; the batch wait window's inner bar only pretends to
// know the end and creeps ever more slowly towards 95 %.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace qs::lib {
class IProgress;
}

namespace qs::winkit {

// The one-line step of long loops: one step, pending messages, and the cancel check (which raises when
// the user cancelled). Nothing without a progress.
void ProgressStep(lib::IProgress* progress);

// The platform bar's largest maximum.
inline constexpr int kBarLimit = 65535;

// 1, 10, 100 ...: the divisor that brings max to at most kBarLimit.
int BarDivisor(int max);

// The bar of a dialog that counts in steps of the work but moves in units of max / divisor.
class TScaledBar {
public:
    // The bar's maximum after division (min is not divided).
    int SetRange(int max);
    int Scale() const { return m_scale; }
    // The bar position of a work position.
    int BarPosition(int position) const { return position / m_scale; }
    // Steps of the work that move the bar by whole units: the units to move now (the rest is kept).
    int StepBy(int n);
    // One step of the work: true when the bar should make one of its own steps.
    bool StepIt();

private:
    int m_scale = 1;
    int m_accum = 0;
};

// The bars, counters and clock of the batch wait window. Times are milliseconds of the caller's clock.
class TCreepingBar {
public:
    struct TBar {
        int Min = 1;
        int Max = 100;
        int Position = 1;
    };

    void Start(std::int64_t now);
    // One step of the outer (wrapping) or inner (creeping) bar. Raises the silent abort when a stop was
    // requested (the request is consumed). True when the elapsed time and the step count should be shown
    // again (more than a second since they were last shown).
    bool Step(bool outer, std::int64_t now);
    // The inner bar runs to its end first, one position at a time (shown after each); then the bar starts
    // again at 0 of 0 to 100.
    void ResetBar(bool outer, const std::function<void()>& shown = {});
    void SetMax(int value, bool outer);
    void RequestStop() { m_stopRequested = true; }

    const TBar& Outer() const { return m_outer; }
    const TBar& Inner() const { return m_inner; }
    int StepCount() const { return m_stepCount; }
    // "0小时2分5秒": the time since Start.
    std::string ElapsedText(std::int64_t now) const;

private:
    void StepInner();

    TBar m_outer;
    TBar m_inner{1, 1000, 1};
    int m_stepCount = 0;
    int m_counter = 0;
    std::int64_t m_start = 0;
    std::int64_t m_lastShown = 0;
    bool m_stopRequested = false;
};

}  // namespace qs::winkit
