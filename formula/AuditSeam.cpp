#include "formula/AuditSeam.h"

#include "formula/Audit.h"
#include "formula/Texts.h"
#include "lib/NumberText.h"
#include "lib/RtlText.h"
#include "lib/StrUtil.h"
#include "platform/ui/UserInteraction.h"
#include "share/api/folder/TaskFolder.h"
#include "share/api/report/Report.h"
#include "share/api/seams/AuditSeam.h"
#include "share/api/task/Task.h"

#include <filesystem>
#include <fstream>
#include <map>

namespace qs::formula {

namespace {

constexpr std::string_view kRangeOptionKey = "zbdatarangecheck";

// The option line "zbdatarangecheck=N" at the head of the file; 0 without it or for a value that is no
// number.
int ReadDataRangeMode(const std::string& file)
{
    std::ifstream in(file, std::ios::binary);
    std::string line;
    if (!in || !std::getline(in, line)) return 0;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::size_t eq = line.find('=');
    if (eq == std::string::npos || lib::Trim(line.substr(0, eq)) != kRangeOptionKey) return 0;
    return lib::StrToIntDefault(lib::Trim(line.substr(eq + 1)), 0);
}

class TFormulaAuditSeam : public api::TAbsentAuditSeam {
public:
    void InitAudits(api::TReport& report, lib::TAuditItemList& compiled) override
    {
        BuildWorkingAudits(report, compiled);
    }

    bool AuditReport(api::TTask&, api::TReport& report, bool, bool showOk) override
    {
        TAuditResultList results;
        TAuditor(report).Audit({}, &results, nullptr);
        const std::string caption = texts::kAuditResultCaption + report.Name;
        if (!results.empty())
            ui::ShowMessage(caption, AuditResultText(report, results), ui::Icon::Warning);
        else if (showOk)
            ui::ShowMessage(caption, texts::kAuditOk);
        return true;
    }

    // Read again only when the file changed.
    int DataRangeMode(api::TTask& task) override
    {
        const std::string file = task.GetResourcePath() + "/" + std::string(api::taskfolder::kDataRange);
        std::error_code error;
        const auto stamp = std::filesystem::last_write_time(file, error);
        if (error) return 0;
        auto [at, added] = m_modes.try_emplace(file, TMode{stamp, 0});
        if (added || at->second.Stamp != stamp) at->second = {stamp, ReadDataRangeMode(file)};
        return at->second.Mode;
    }

private:
    struct TMode {
        std::filesystem::file_time_type Stamp;
        int Mode = 0;
    };
    std::map<std::string, TMode> m_modes;
};

}  // namespace

std::unique_ptr<api::IAuditSeam> MakeAuditSeam() { return std::make_unique<TFormulaAuditSeam>(); }

}  // namespace qs::formula
