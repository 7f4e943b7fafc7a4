// What the task uses of the charts and the export: chart settings kept in ".cht" INI files of the task's
// "_Chart\" folder, a report sheet written as HTML and a chart drawn into a JPEG picture (document
// publishing). Without the charts a task loads no charts and leaves their files alone, and nothing can be
// written as HTML or JPEG.
#pragma once

#include <memory>
#include <string>

namespace qs::api {

class TReport;
class TTask;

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
    // Writes the report sheet as an HTML file; raises on failure.
    virtual void SaveReportAsHtml(TReport& report, const std::string& fileName) = 0;
    // Draws the task's chart of that name from its definition and saves it as a JPEG picture at the
    // chart's own size, quality 100; raises on failure.
    virtual void SaveChartAsJpeg(TTask& task, const std::string& chartName, const std::string& fileName) = 0;
};

class TAbsentChartSeam : public IChartSeam {
public:
    std::unique_ptr<TChatInfo> MakeChart() override { return nullptr; }  // nullptr: no charts are loaded
    void SaveReportAsHtml(TReport& report, const std::string& fileName) override;  // raises: no export
    void SaveChartAsJpeg(TTask& task, const std::string& chartName,
                         const std::string& fileName) override;  // raises: no charts
};

}  // namespace qs::api
