// Duplicate codes in the key tax-source tasks: base units of the current period whose codes agree from the
// 7th character on (the same enterprise reported by two tax offices), filed by class, and the deletion of
// the ticked ones with their tax-authority marks merged into the unit that stays; and the check of the
// units against another authority's text list of enterprises.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qs::api {
class TTask;
}
namespace qs::lib {
class IProgress;
}

namespace qs::units::sameunit {

enum TDuplicateClass : std::uint8_t { dcAutomatic = 0, dcSuspected = 1, dcOther = 2 };

// One unit of a group.
struct TDuplicateUnit {
    int Group = 0;  // within its class
    bool Keep = false;
    bool Ticked = false;  // to be deleted; all but the kept unit at first
    std::string Period, Code, Kind, Name;
    std::string Mark;      // the tax-authority attribute, trimmed
    std::string MarkText;  // as the task shows it
    std::int64_t RecNo = 0;
    std::vector<std::string> Values;  // of the indicator cells
    std::string Note;                 // what the deletion did to a kept unit that could not take the merge
};

using TDuplicateClasses = std::array<std::vector<TDuplicateUnit>, 3>;

// The groups of the current period of the current dataset; raises "没有重码的企业!" when there are none.
// indicatorCells: cells of the information report whose display values fill Values.
TDuplicateClasses ScanDuplicateCodes(api::TTask& task, const std::vector<std::string>& indicatorCells,
                                     lib::IProgress* progress);

// Merges a mark into the marks merged so far: one side empty gives the other; equal lengths give "1" where
// either has "1"; different lengths give no mark (nullopt), which stays.
std::optional<std::string> MergeMarks(const std::optional<std::string>& merged, const std::string& mark);

// "%s:%s(%s)": the mark's text, the code and the name.
std::string DuplicateRowCaption(const TDuplicateUnit& unit);
// The lines printed or saved: a blank line before each new group, then the caption and the values joined by
// tabs.
std::vector<std::string> DuplicateListLines(const std::vector<TDuplicateUnit>& rows);

struct TDeleteCounts {
    int Deleted = 0;
    int Modified = 0;
};
// Deletes the ticked units of each group of two or more rows (their records of the period in every report)
// and writes the merged mark into the one unit left; rows dealt with leave the list. A group whose marks
// differ in length cannot merge: its kept unit keeps its own mark, and its row stays with a note.
TDeleteCounts DeleteCheckedUnits(api::TTask& task, std::vector<TDuplicateUnit>& rows);

// The task's list of indicator cells of the duplicate-code list: "_Resource\aDefineRecodeZb.txt" (found
// whatever the case of its name).
std::string GetRecodeZbFile(const api::TTask& task);
// The indicator cells named in the task's "_Resource\aDefineRecodeZb.txt" (text before the first
// character of code 2 on each line).
std::vector<std::string> ReadRecodeIndicators(const api::TTask& task);

// One enterprise of a text list: code and name.
struct TListEnterprise {
    std::string Code, Name;
};
// Lines cut at tabs into code, name, a third and a fourth field; only lines whose fourth field is exactly
// "0"; empty lines and lines beginning with "#" skipped.
std::vector<TListEnterprise> ReadEnterpriseList(const std::string& file);
// The open dialog's title for the task: the other tax authority's list, or "" for the default title.
std::string EnterpriseListTitle(const api::TTask& task);
// Puts into the task's unit filter every base unit of the current period whose code part or name (ignoring
// case) an enterprise of the list has; returns how many.
int MatchUnitsAgainstList(api::TTask& task, const std::vector<TListEnterprise>& list, lib::IProgress* progress);

}  // namespace qs::units::sameunit
