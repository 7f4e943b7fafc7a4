/*
 * Chooses the file that stands for a report in a package and offers it through the transport seam.
 * GetPackageReportFile prefers a non-empty substitute file, then the stored file, and otherwise
 * saves the report to a new temporary file. A calculation sheet kind is always saved, with a
 * TValuesStripped guard in scope so that every cell is written through StripCellValues. The guard
 * swaps the report's before/after save-cell hooks for its own and restores them on destruction, so
 * it must live exactly across SaveToFile. Install registers TTransportSeam, which only forwards to
 * GetPackageReportFile.
 */
#include "transport/PackageReportFile.h"

#include <filesystem>
#include <memory>
#include <system_error>

#include "lib/FileUtils.h"
#include "lib/OptionText.h"
#include "lib/RpBbq.h"
#include "platform/base/App.h"
#include "platform/base/Seam.h"
#include "platform/encoding/Gbk.h"
#include "platform/fs/Path.h"
#include "share/api/report/Cell.h"
#include "share/api/report/Report.h"
#include "share/api/seams/TransportSeam.h"
#include "share/api/task/Task.h"

namespace qs::transport {

namespace {

// While it lives, every cell the report writes goes out without its stored values; the hooks the report
// had come back when it goes, and so does each cell's text once the cell is written.
class TValuesStripped {
public:
    // The report's existing hooks are moved out, not copied, so only this pair runs while the
    // guard lives; the destructor moves them back.
    explicit TValuesStripped(api::TReport& report)
        : m_report(report),
          m_before(std::move(report.OnBeforeSaveCell)),
          m_after(std::move(report.OnAfterSaveCell))
    {
        // A report without a task strips with period type 0.
        const int bbqType = report.Task ? report.Task->BbqType : 0;
        report.OnBeforeSaveCell = [this, bbqType](api::TReport&, api::TMainCell& cell) {
            // The full text waits in m_saved for the after-hook to put back; one slot holds one
            // cell, so each before-call must be followed by its after-call before the next cell.
            m_saved = cell.Props;
            cell.Props = StripCellValues(cell.Props, bbqType);
        };
        report.OnAfterSaveCell = [this](api::TReport&, api::TMainCell& cell) {
            cell.Props = std::move(m_saved);
        };
    }
    ~TValuesStripped()
    {
        m_report.OnBeforeSaveCell = std::move(m_before);
        m_report.OnAfterSaveCell = std::move(m_after);
    }
    TValuesStripped(const TValuesStripped&) = delete;
    TValuesStripped& operator=(const TValuesStripped&) = delete;

private:
    api::TReport& m_report;
    std::function<void(api::TReport&, api::TMainCell&)> m_before, m_after;
    std::string m_saved;
};

class TTransportSeam final : public api::ITransportSeam {
public:
    std::string GetReportPackageFile(api::TReport& report) override { return GetPackageReportFile(report); }
};

}  // namespace

TPackageTemporaries::~TPackageTemporaries()
{
    std::error_code ignored;
    for (const std::string& file : m_files) std::filesystem::remove(file, ignored);
}

std::string StripCellValues(std::string_view props, int bbqType)
{
    std::string kept;
    lib::TOptionPairReader reader(props, ";", "=");
    // Each kept pair is copied from the start of its name to the end of its value, so its own
    // spelling survives, and kept pairs are rejoined with ';'. Example: "Value=1;Font=A;Q1=5",
    // with Q1 a valid code for the type, gives "Font=A".
    for (lib::TOptionPair pair; reader.Next(pair);) {
        const std::string_view name = props.substr(pair.nameBegin, pair.nameEnd - pair.nameBegin);
        if (enc::SameText(name, "Value") || lib::IsValidBbq(name, bbqType)) continue;
        if (!kept.empty()) kept += ';';
        kept += props.substr(pair.nameBegin, pair.valueEnd - pair.nameBegin);
    }
    return kept;
}

std::string GetPackageReportFile(api::TReport& report)
{
    // A non-empty substitute file wins outright and nothing is saved; an empty one falls through
    // to the stored file.
    if (report.UseSubstitute) {
        if (std::string file = report.GetSubstituteFileName(); !file.empty()) return file;
    }
    std::string file = report.GetFileName();
    // A calculation sheet is re-saved even when its file exists, so that the package gets a copy
    // without the cell values.
    if (report.IsCalcSheetKind()) {
        const TValuesStripped stripped(report);
        file = lib::NewTempFileName(".tmp");
        report.SaveToFile(file);
    } else if (!fs::FileExists(file)) {
        file = lib::NewTempFileName(".tmp");
        report.SaveToFile(file);
    }
    return file;
}

void Install(App& app) { InstallSeam<api::ITransportSeam>(app, std::make_unique<TTransportSeam>()); }

}  // namespace qs::transport
