// The dataset fixture with the formula language installed, units written into periods of their own, and a
// progress that records its log and cancels on request.
#pragma once

#include "tests/support/api/units/DatasetFixture.h"
#include "units/datasets/SameBbhFactory.h"
#include "units/sameunit/SameBbhCalc.h"

#include "formula/Install.h"
#include "lib/uProgress.h"

#include <string>
#include <vector>

namespace qs::units::sameunit::test {

class TLogProgress : public lib::TMyInterfacedObject, public lib::IProgress {
public:
    explicit TLogProgress(TCreateKey key) : TMyInterfacedObject(key) {}
    void SetCaption(const std::string&) override {}
    void SetHint(const std::string& text) override { hints.push_back(text); }
    void AddMessage(const std::string& text) override { log.push_back(text); }
    void SetRange(int, int high, int, int) override { max = high; }
    void StepBy(int, int) override {}
    void StepIt(int) override { ++steps; }
    void SetPosition(int, int) override {}
    int GetMax(int) override { return max; }
    int GetPosition(int) override { return steps; }
    bool Cancelled() override { return cancelAtStep > 0 && steps >= cancelAtStep; }
    void CheckCancel() override
    {
        if (Cancelled()) throw lib::ECancelException();
    }
    void ProcessMessages() override {}
    lib::TWindowHandle GetHandle() override { return 0; }

    std::vector<std::string> hints, log;
    int max = 0, steps = 0, cancelAtStep = 0;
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

    lib::TIntfPtr<TLogProgress> progressRef = lib::TMyInterfacedObject::Create<TLogProgress>();
    TLogProgress* progress = progressRef.Get();
};

}  // namespace qs::units::sameunit::test
