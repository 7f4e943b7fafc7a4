// A progress object for tests: records hints, log lines and bar moves, and cancels when told to.
#pragma once

#include "lib/Progress.h"
#include "lib/uProgress.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace qs::test {

class TRecordingProgress : public lib::IProgress {
public:
    // Both reference-count calls do nothing and return -1, so the object lives exactly as long as
    // the test keeps it.
    std::int32_t _AddRef() noexcept override { return -1; }
    std::int32_t _Release() noexcept override { return -1; }
    void SetCaption(const std::string& text) override { caption = text; }
    void SetHint(const std::string& text) override { hints.push_back(text); }
    void AddMessage(const std::string& text) override { log.push_back(text); }
    // Also resets position to low. For example, SetRange(5, 20, ...) makes GetPosition() return 5
    // until the bar moves.
    void SetRange(int low, int high, int, int) override
    {
        min = low;
        max = high;
        position = low;
    }
    void StepBy(int n, int) override { position += n; }
    // steps counts only StepIt calls, while position also moves with StepBy and SetPosition.
    // Starting from 0, StepBy(3) then StepIt() gives position 4 and steps 1.
    void StepIt(int) override
    {
        ++position;
        ++steps;
    }
    void SetPosition(int value, int) override { position = value; }
    int GetMax(int) override { return max; }
    int GetPosition(int) override { return position; }
    bool Cancelled() override { return cancelled; }
    // Throws once the test sets cancelled, which drives the cancel path of code that polls
    // CheckCancel.
    void CheckCancel() override
    {
        if (cancelled) throw lib::ECancelException();
    }
    void ProcessMessages() override {}
    lib::TWindowHandle GetHandle() override { return 0; }

    // Matches a substring of any logged line, so tests need not match whole lines.
    bool Logged(const std::string& part) const
    {
        return std::any_of(log.begin(), log.end(),
                           [&](const std::string& line) { return line.find(part) != std::string::npos; });
    }

    std::string caption;
    std::vector<std::string> hints;
    std::vector<std::string> log;
    int min = 0, max = 100, position = 0, steps = 0;
    bool cancelled = false;
};

// A wizard's progress area (lib::TProgress) that records prompts, log lines, ranges and positions, and
// asks to cancel once the position reaches cancelAt.
class TRecordingWizardProgress : public lib::TProgress {
public:
    void SetTexts(int, const std::string& text) override { prompts.push_back(text); }
    void AddLogLine(const std::string& text) override { log.push_back(text); }
    void SetRange(int low, int high, int) override { ranges.emplace_back(low, high); }
    void SetPosition(int value) override
    {
        positions.push_back(value);
        // The default of -1 never cancels. With cancelAt 50, SetPosition(49) leaves cancel false
        // and SetPosition(60) sets it, and no later call clears it.
        if (cancelAt >= 0 && value >= cancelAt) cancel = true;
    }
    bool Cancelled() override { return cancel; }

    std::vector<std::string> prompts, log;
    std::vector<std::pair<int, int>> ranges;
    std::vector<int> positions;
    int cancelAt = -1;
    bool cancel = false;
};

}  // namespace qs::test
