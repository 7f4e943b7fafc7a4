// The base of progress areas that report through a window of their own (a dialog's progress panel):
// texts, a log, a bar, a cancel request and an optional estimate of the time left.
#pragma once

#include "lib/ProgressPort.h"

#include <cstdint>
#include <functional>
#include <string>

namespace qs::lib {

class TProgress {
public:
    TProgress();
    virtual ~TProgress();
    TProgress(const TProgress&) = delete;
    TProgress& operator=(const TProgress&) = delete;

    virtual void SetEstimateText(const std::string& text);
    virtual void SetTexts(int index, const std::string& text);
    virtual void AddLogLine(const std::string& text);
    // A new run: the range, the step, the position at min, and the clock of the estimate starts again.
    virtual void SetRange(int min, int max, int step);
    virtual void StepBy(int n);
    virtual void StepIt();
    virtual void SetPosition(int value);
    // True once a cancel was requested.
    virtual bool Cancelled();
    virtual TWindowHandle GetWindowHandle();

    // Run when a cancel is requested (RequestCancel).
    void SetCancelHandler(std::function<void()> handler);
    // With it on, a move of the bar shows the time left as SetEstimateText: not while the position is at
    // min, and at most once in kEstimateInterval ms (so the first one comes after that time).
    void SetShowEstimate(bool show);
    // What a window's cancel button calls: the request is remembered and the handler runs.
    void RequestCancel();

    void ProcessMessages();
    // Pumps messages, then raises ECancelException ("cancel") when Cancelled answers true.
    void CheckCancel();

    void SetClock(TClock clock);

    // The time left of a run that went from min to position in elapsed ms and goes on to max, at the same
    // pace (rounded half to even); -1 when nothing was done yet.
    static std::int64_t EstimateMsLeft(std::int64_t elapsedMs, int min, int max, int position);
    // "估计剩余时间：" and the whole hours, minutes and seconds that are not 0.
    static std::string EstimateText(std::int64_t msLeft);
    static constexpr std::int64_t kEstimateInterval = 5000;

protected:
    // Windows that keep their own bar report each move here, so that the estimate follows it.
    void Track(int min, int max, int position);

private:
    int m_min = 0;
    int m_max = 100;
    int m_position = 0;
    int m_step = 1;
    bool m_cancelRequested = false;
    bool m_showEstimate = false;
    std::int64_t m_runStart = 0;
    std::int64_t m_lastEstimate = 0;
    std::function<void()> m_cancelHandler;
    TClock m_clock;
};

}  // namespace qs::lib
