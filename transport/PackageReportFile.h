// The file that goes into a task or analysis-table package for a report, and the transport seam through
// which the model asks for it while it packs a task.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qs {
class App;
}

namespace qs::api {
class TReport;
}

namespace qs::transport {

// The report's stored file; for a dynamic analysis the file of its object. A temporary copy instead when
// the report is not stored yet, or when it is a calculation sheet or a view: those keep their values per
// period in their cells' property texts, and the copy is written without them ("Value" and every key
// that is a period code of the task). A temporary file is the caller's to delete.
std::string GetPackageReportFile(api::TReport& report);

// Temporary files made for a package, deleted when the object goes: once the package is saved, or given
// up.
class TPackageTemporaries {
public:
    TPackageTemporaries() = default;
    explicit TPackageTemporaries(std::vector<std::string> files) : m_files(std::move(files)) {}
    ~TPackageTemporaries();
    TPackageTemporaries(const TPackageTemporaries&) = delete;
    TPackageTemporaries& operator=(const TPackageTemporaries&) = delete;
    void Add(std::string file) { m_files.push_back(std::move(file)); }

private:
    std::vector<std::string> m_files;
};

// A cell property text (";"-separated pairs) without "Value" and without the keys that are valid period
// codes of the period type; every other pair stays as it was written.
std::string StripCellValues(std::string_view props, int bbqType);

// Installs the transport seam of the model.
void Install(App& app);

}  // namespace qs::transport
