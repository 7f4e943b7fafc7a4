// The dataset fixture with the formula language installed, units written into periods of their own, and a
// progress that records its log and cancels after a number of steps.
#pragma once

#include "tests/support/api/units/DatasetFixture.h"
#include "units/datasets/SameBbhFactory.h"
#include "units/sameunit/SameBbhCalc.h"

#include "formula/Install.h"
#include "tests/support/api/RecordingProgress.h"

#include <map>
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

    // Three periods from 2300: "甲厂" keeps its code, "乙厂" changes it twice, "散户" and "新户" have no
    // legal-person part; the same-unit dataset "同户1" over the first sample period.
    std::vector<std::string> WriteImportPeriods()
    {
        std::vector<std::string> names =
            WritePeriods(2300, {{{"110101000001", "甲厂"}, {"110101000002", "乙厂"}, {"990000", "散户"}},
                                {{"110101000001", "甲厂"}, {"120101000009", "乙厂"}},
                                {{"110101000001", "甲厂"}, {"130101000044", "乙厂"}, {"770077", "新户"}}});
        MakeSameUnitDataset("同户1");
        return names;
    }

    // USERNAME of every record of the dataset's information table as the independent reader sees it, by key.
    std::map<std::string, std::string> ImportedNames(const std::string& dataset)
    {
        std::map<std::string, std::string> names;
        datasets::test::TDatasetRows rows = datasets::test::ReadDataset(Folder(dataset));
        for (const auto& [key, lines] : rows["XXB"])
            for (const std::string& line : lines) {
                const auto at = line.find("USERNAME=");
                names[key] = line.substr(at + 9, line.find(';', at) - at - 9);
            }
        return names;
    }

    TLogProgress recording;
    TLogProgress* progress = &recording;
};

}  // namespace qs::units::sameunit::test
