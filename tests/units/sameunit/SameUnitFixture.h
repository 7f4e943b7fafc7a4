// The dataset fixture with the formula language installed, units written into periods of their own, and a
// progress that records its log and cancels after a number of steps.
#pragma once

#include "tests/support/api/units/DatasetFixture.h"
#include "units/datasets/SameBbhFactory.h"
#include "units/sameunit/SameBbhCalc.h"

#include "formula/Install.h"
#include "tests/support/api/RecordingProgress.h"

#include <string>
#include <vector>

namespace qs::units::sameunit::test {

// The recording progress that cancels once it has stepped a given number of times.
class TLogProgress : public qs::test::TRecordingProgress {
public:
    void StepIt(int bar) override
    {
        TRecordingProgress::StepIt(bar);
        if (cancelAtStep > 0 && steps >= cancelAtStep) cancelled = true;
    }
    int cancelAtStep = 0;
};

// A unit as a case writes it.
struct TCaseUnit {
    std::string Code;
    std::string Name;
    std::string Kind = "0";
};

class SameUnitTest : public datasets::test::DatasetTest {
protected:
    SameUnitTest() { formula::Install(app); }

    // Writes the units of each period into the main dataset; the periods are named from the year given.
    std::vector<std::string> WritePeriods(int firstYear, const std::vector<std::vector<TCaseUnit>>& periods)
    {
        std::vector<std::string> names;
        for (std::size_t p = 0; p < periods.size(); ++p) {
            names.push_back(std::to_string(firstYear + static_cast<int>(p)) + "----");
            for (const TCaseUnit& u : periods[p])
                AddRecord("main", "XXB", names.back(), u.Code, u.Kind, u.Name);
        }
        return names;
    }

    // The codes of each match of a result: one line per index, the codes of every period joined by ">".
    static std::vector<std::string> Groups(const TSameBbqUsers& result)
    {
        std::vector<std::string> groups;
        if (result.empty()) return groups;
        for (std::size_t i = 0; i < result.front().Users.size(); ++i) {
            std::string line;
            for (const TBbqUsers& period : result)
                line += (line.empty() ? "" : ">") + period.Users.at(i).Code;
            groups.push_back(line);
        }
        std::sort(groups.begin(), groups.end());
        return groups;
    }

    // A same-unit dataset of that name over the first sample period (its folder and information table).
    void MakeSameUnitDataset(const std::string& name)
    {
        datasets::BuildSameBbhDataset(task, name, {sample.Periods[0]});
    }

    TLogProgress recording;
    TLogProgress* progress = &recording;
};

}  // namespace qs::units::sameunit::test
