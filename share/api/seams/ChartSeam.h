// What the task uses of the charts subsystem: chart settings kept in ".cht" INI files of the task's
// "_Chart\" folder. That subsystem installs the maker into the App at start; without it a task loads no
// charts and leaves their files alone.
#pragma once

#include <functional>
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

struct TChartServices {
    std::function<std::unique_ptr<TChatInfo>()> MakeChart;
};

void InstallChartServices(TChartServices services);
// The installed services, or nullptr.
const TChartServices* ChartServices();

}  // namespace qs::api
