// The lines of the tax system's text data files: the unit a file's name carries, the header lines that
// set a unit's values, the report lines and the count correction of the statistics system's information
// lines. The loader (LoadData) writes what these give by its usual rules.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qs::packages {

// The values of a unit's head.
struct TTaxTextHead {
    std::string Bbq, UserId, UserName, Btype, Upid;
};

// The head every unit of the file starts with: period and unit code from the name, a base unit under the
// task's registered unit, no name.
TTaxTextHead TaxTextHeadFromName(std::string_view fileName, const std::string& registeredId);
// A line "KEY=value" whose key (any case) is ID, USERID, NAME, USERNAME, BBQ, BTYPE or UPID sets that
// value of the head; false for any other line.
bool ApplyTaxTextHeader(std::string_view line, TTaxTextHead& head);
// A report line: the report name before the first ":" (not blank) and the values after it.
bool SplitTaxReportLine(std::string_view line, std::string& name, std::string& values);
// The values of an information line of a statistics (KT) file corrected to the report's field count:
// one too many with a leading comma loses it, one too few gains a comma at the end, and a line that
// counts right but begins with a comma has it moved to the end when the report has a cell "HH100".
std::string CorrectKtValues(std::string_view values, int fieldCount, bool hasHH100);
// The values of a report line, unescaped; a last comma ends the list rather than adding an empty value.
std::vector<std::string> TaxTextValues(std::string_view values);

}  // namespace qs::packages
