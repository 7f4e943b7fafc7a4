/*
 * Locates and reads the per-report tax-code files, and decides whether a report offers these
 * options at all. Both paths come from the task folder and the report name, the .def path by
 * swapping the .txt extension. LoadTaxCodeOptions takes CodeGroup and defaultCodes from the .def
 * file and the other fields from the optional .txt file, through the name=value helpers in the
 * unnamed namespace. HasTaxCodeOptions applies task, registration and cell checks before it looks
 * for the .def file.
 */
#include "share/api/task/TaxCodeOptions.h"

#include <algorithm>

#include "lib/RtlText.h"
#include "platform/encoding/Gbk.h"
#include "platform/fs/Path.h"
#include "share/api/report/DataCell.h"
#include "share/api/report/LinkObj.h"
#include "share/api/report/Report.h"
#include "share/api/task/RegisterInfo.h"
#include "share/api/task/Task.h"

namespace qs::api {

namespace {

// name=value lines; the value of name (any case), or nothing.
bool FindLine(const std::vector<std::string>& lines, std::string_view name, std::string& value)
{
    // The first line whose trimmed name matches wins, so later duplicates are ignored, and lines
    // without '=' are skipped. For example, " CodeGroup = A1 " gives "A1".
    for (const std::string& line : lines) {
        const std::size_t eq = line.find('=');
        if (eq == std::string::npos || !enc::SameText(lib::Trim(line.substr(0, eq)), name)) continue;
        value = lib::Trim(line.substr(eq + 1));
        return true;
    }
    return false;
}

// The value of name, empty when the file has no such line (as a name-value list answers).
std::string ValueOf(const std::vector<std::string>& lines, std::string_view name)
{
    std::string value;
    // A missing name leaves value empty, so callers cannot tell it apart from a line with an empty
    // value.
    FindLine(lines, name, value);
    return value;
}

}  // namespace

std::string GetTaxCodeTxtFile(const TReport& report)
{
    // A report without a task resolves against an empty folder.
    const std::string folder = report.Task ? report.Task->Folder() : std::string();
    return fs::Resolve(folder, "_Resource\\" + report.Name + "_TaxCode.txt");
}

std::string GetTaxCodeDefFile(const TReport& report)
{
    std::string file = GetTaxCodeTxtFile(report);
    // Drops the last four characters, the ".txt", so "_Resource\R1_TaxCode.txt" becomes
    // "_Resource\R1_TaxCode.def".
    return fs::Resolve(file.substr(0, file.size() - 4) + ".def");
}

bool LoadTaxCodeOptions(const TReport& report, TAdvOption& option)
{
    const std::string def = GetTaxCodeDefFile(report);
    if (!fs::FileExists(def)) return false;
    const std::vector<std::string> defLines = lib::LoadTextLines(def);
    option.CodeGroup = ValueOf(defLines, "CodeGroup");
    option.defaultCodes = ValueOf(defLines, "defaultCodes");
    // These defaults are set before the .txt file is read, so a report without one gets an empty
    // ValidateCode and SortZb and a true decedent.
    option.ValidateCode.clear();
    option.SortZb.clear();
    option.decedent = true;
    const std::string txt = GetTaxCodeTxtFile(report);
    if (fs::FileExists(txt)) {
        const std::vector<std::string> lines = lib::LoadTextLines(txt);
        option.ValidateCode = ValueOf(lines, "ValidateCode");
        option.SortZb = ValueOf(lines, "SortZb");
        std::string flag;
        // Once a .txt file exists, decedent is true only for a decedent line whose value is
        // exactly "true", case included; a missing line makes it false.
        option.decedent = FindLine(lines, "decedent", flag) && flag == "true";
    }
    return true;
}

bool HasTaxCodeOptions(const TReport& report)
{
    const TTask* task = report.Task;
    // The cheap task and registration checks come first, and any failure ends the test before the
    // cells are scanned.
    if (!task || report.Kind != rkQueryList || !task->TaskTag.starts_with("SD")) return false;
    if (!task->RegInfo || !task->RegInfo->UserId.starts_with("3202")) return false;
    const auto& cells = report.DataCells;
    const bool groupDef = std::any_of(cells.begin(), cells.end(), [](const TDataCell* c) {
        return c->Indicator && c->Indicator->Kind() == lkGroupDefCell;
    });
    const bool sval = std::any_of(cells.begin(), cells.end(), [](const TDataCell* c) {
        if (!c->Indicator || c->Indicator->Kind() != lkZb) return false;
        // Upper-casing and removing spaces lets "sval ( )" match as well.
        std::string e = enc::AsciiUpper(static_cast<const TZb*>(c->Indicator.get())->Expression);
        e.erase(std::remove(e.begin(), e.end(), ' '), e.end());
        return e.find("SVAL()") != std::string::npos;
    });
    // The .def file is checked last, so the file system is touched only for reports that pass
    // every other test.
    return groupDef && sval && fs::FileExists(GetTaxCodeDefFile(report));
}

}  // namespace qs::api
