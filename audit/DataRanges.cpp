#include "audit/DataRanges.h"

#include "lib/FileUtils.h"
#include "lib/NumberText.h"
#include "lib/RtlText.h"
#include "lib/Stream.h"
#include "platform/base/App.h"
#include "platform/encoding/Gbk.h"
#include "platform/fs/Path.h"
#include "share/api/folder/TaskFolder.h"
#include "share/api/report/Cell.h"
#include "share/api/report/DataCell.h"
#include "share/api/report/Report.h"
#include "share/api/seams/FormulaSeam.h"
#include "share/api/task/Task.h"

#include <algorithm>
#include <optional>

namespace qs::audit {

namespace {

constexpr const char* kOptionKey = "zbdatarangecheck";

// The value of key in a property text ("a=1;b=2"); nullopt when the text is none or lacks the key.
std::optional<std::string> PropertyValue(const std::string& line, const std::string& key)
{
    if (line.find('=') == std::string::npos) return std::nullopt;
    std::size_t start = 0;
    while (start <= line.size()) {
        std::size_t end = line.find(';', start);
        if (end == std::string::npos) end = line.size();
        const std::string part = line.substr(start, end - start);
        if (const std::size_t eq = part.find('='); eq != std::string::npos)
            if (enc::SameText(lib::Trim(part.substr(0, eq)), key)) return lib::Trim(part.substr(eq + 1));
        start = end + 1;
    }
    return std::nullopt;
}

struct TSelectionOfTask {
    std::string File;
    TDataRangeSelect Selection;
};

}  // namespace

void TDataRangeSelect::Parse(const std::string& text)
{
    Mode = 0;
    Names.clear();
    std::vector<std::string> lines = lib::SplitTextLines(text);
    if (!lines.empty())
        if (const std::optional<std::string> value = PropertyValue(lines.front(), kOptionKey)) {
            Mode = lib::StrToIntDefault(*value, 0);
            lines.erase(lines.begin());
        }
    for (const std::string& line : lines)
        if (!lib::Trim(line).empty()) Names.push_back(lib::Trim(line));
    NoFile = false;
}

std::string TDataRangeSelect::Text() const
{
    std::string text = std::string(kOptionKey) + "=" + std::to_string(Mode) + "\r\n";
    for (const std::string& name : Names) text += name + "\r\n";
    return text;
}

bool TDataRangeSelect::IsSelected(const std::string& fullName) const
{
    if (NoFile) return true;
    return std::any_of(Names.begin(), Names.end(),
                       [&fullName](const std::string& name) { return enc::SameText(name, fullName); });
}

void TDataRangeSelect::SetSelection(const std::vector<std::string>& names, const std::string& file)
{
    Names = names;
    Save(file);
}

void TDataRangeSelect::Save(const std::string& file)
{
    const std::size_t slash = file.find_last_of('/');
    if (slash != std::string::npos) fs::CreateFolders(file.substr(0, slash + 1));
    lib::WriteStringToFile(file, enc::Utf8ToGbk(Text()));
    NoFile = false;
}

std::string DataRangeFile(const api::TTask& task)
{
    return fs::Resolve(task.GetResourcePath() + "/", std::string(api::taskfolder::kDataRange));
}

TDataRangeSelect& GetDataRangeSelect(const api::TTask& task)
{
    TSelectionOfTask& kept = App::Instance().GetOrCreate<TSelectionOfTask>();
    const std::string file = DataRangeFile(task);
    if (kept.File != file) {
        kept.File = file;
        kept.Selection = TDataRangeSelect();
        if (const std::optional<std::string> text = lib::TryLoadFile(file))
            kept.Selection.Parse(enc::GbkToUtf8(*text));
    }
    return kept.Selection;
}

std::string BuildValueRangeCondition(api::TTask& task, const TDataRangeSelect& selection)
{
    std::string condition;
    for (api::TReportItem& entry : task.Reports) {
        api::TReport* report = entry.Object.get();
        if (!report || !report->IsBasicKind() || report->IsAuditNoteReport) continue;
        for (api::TDataCell* cell : report->DataCells) {
            if (!cell || !cell->HasDataRange() || !cell->MainCell) continue;
            if (!selection.IsSelected(cell->MainCell->GetFullName())) continue;
            const std::string range = cell->GetDataRangeExp();
            if (api::CompileFormulaSilent(*report, "", range).empty()) continue;
            condition += (condition.empty() ? "" : "|") + std::string("(!(") + range + "))";
        }
    }
    return condition;
}

}  // namespace qs::audit
