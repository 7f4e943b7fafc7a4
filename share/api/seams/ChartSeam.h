// What the task uses of the charts: chart settings kept in ".cht" INI files of the task's "_Chart\"
// folder. Without the charts a task loads no charts and leaves their files alone.
#pragma once

#include <memory>
#include <string>

namespace qs::api {

class TChatInfo {
public:
    virtual ~TChatInfo() = default;
    virtual void LoadFromFile(const std::string& fileName) = 0;
    // The file's name without its extension; the task finds charts by it (exact case).
    std::string Name;
};

class IChartSeam {
public:
    virtual ~IChartSeam() = default;
    static IChartSeam& Absent();

    // A new, empty chart setting.
    virtual std::unique_ptr<TChatInfo> MakeChart() = 0;
};

class TAbsentChartSeam : public IChartSeam {
public:
    std::unique_ptr<TChatInfo> MakeChart() override { return nullptr; }  // nullptr: no charts are loaded
};

}  // namespace qs::api
