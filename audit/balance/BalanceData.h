// The saved balance data of a report: a stream of the identifier, the report's structure digest and
// each data cell's id and text, kept per period and report under the task folder's balance folder; and
// the per-unit file of the main window, each data report's stream in task order.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace qs::api {
class TReport;
class TTask;
}  // namespace qs::api

namespace qs::audit::balance {

// A sized string: 4-byte little-endian length (0 to 65535) and the bytes (GBK). Raises "string too
// long!" for a longer text.
void WriteSizedString(std::string& out, std::string_view utf8);
// Fewer than 4 bytes left read as an empty string; a stored length above 65535, or more bytes than are
// left, raises "string too long!".
std::string ReadSizedString(std::string_view data, std::size_t& pos);

// The stream of the report: identifier, digest, then each data cell's id and text (its pending text when
// the cell takes part in the unit change and the report shows balanced values).
std::string MakeBalanceStream(api::TReport& report, const std::string& digest);
enum class TStreamHeader { Valid, WrongIdentifier, OtherStructure };
TStreamHeader CheckBalanceStream(std::string_view data, const std::string& digest);
// Each record's text becomes the pending text of the data cell with that id (ids no cell has are passed
// over); false on a damaged stream, the cells read until then keeping their texts.
bool LoadBalanceStream(api::TReport& report, std::string_view data);

// task folder + "aBalaceData/" + period + "/" + report name + ".dbf" (list reports) or ".bdf"; the folder
// is made. A period that is no safe file name is refused.
std::string GetBalanceDataFileName(api::TTask& task, api::TReport& report);
// Deletes that file when it is there (no folder is made).
void RemoveBalanceData(api::TTask& task, api::TReport& report);
// The per-unit file in the dataset: period, unit code and kind, ".bdf"; a unit code that is no plain file
// name ("/", "..") is refused with a clear message.
std::string UnitBalanceFileName(api::TTask& task, const std::string& bbq, const std::string& userid,
                                const std::string& btype);
// Writes / reads the per-unit file: for each report, a sized string with its name and a sized block with
// its stream. Reading gives the reports whose stream was missing, of another structure or damaged.
void SaveUnitBalanceFile(const std::string& fileName, const std::vector<api::TReport*>& reports);
std::vector<api::TReport*> LoadUnitBalanceFile(const std::string& fileName,
                                               const std::vector<api::TReport*>& reports);

// The analysis reports' saved data (and, loading, the list reports' balance copies).
class TBalanceAnalyseIO {
public:
    using TAsk = std::function<bool(const std::string& text)>;  // true: load
    using TBalance = std::function<void(const std::vector<api::TReport*>& reports)>;

    explicit TBalanceAnalyseIO(api::TTask& task) : m_task(task) {}
    // The reports: list reports showing balanced values (with includeLists), then the second list's.
    std::vector<api::TReport*> Fill(bool includeLists);
    void Save();
    // Loads every file that is there and fits (or that the answer says to load); balances the rest. A
    // list report loaded stays open on its balance copy until the planar balance is restored; gives those.
    std::vector<api::TReport*> Load(const TBalance& balance);
    // The question of a structure mismatch: asked until "以后不再询问" is ticked, then answered as last.
    bool AskLoad(const std::string& text);

private:
    api::TTask& m_task;
    bool m_askAgain = true;
    bool m_load = true;
};

// After an interactive balance: the analysis reports that show balanced values are balanced too.
void BalanceAnalysisReports(api::TTask& task);

}  // namespace qs::audit::balance
