// Value ranges of a task: how they take part in audits (not, as logic audit, as plausibility audit) and
// which indicators the search for values out of range looks at, kept in the task's
// "_resource\datarange.txt"; and the condition that finds the units with a selected value out of range.
#pragma once

#include <string>
#include <vector>

namespace qs::api {
class TTask;
}

namespace qs::audit {

class TDataRangeSelect {
public:
    // 0 ranges take no part in audits, 1 as logic audit, 2 as plausibility audit.
    int Mode = 0;
    // Full cell names ("report->cell") of the selected indicators.
    std::vector<std::string> Names;
    // No file was read or written yet: every indicator counts as selected.
    bool NoFile = true;

    // Reads the text of the file: a first line that is a property text with the key "zbdatarangecheck"
    // gives the mode (0 when it is no number) and is no name; every other non-empty line is a name.
    void Parse(const std::string& text);
    // The file's text: the option line, then the names.
    std::string Text() const;
    bool IsSelected(const std::string& fullName) const;
    // Replaces the names and writes the file (GBK, CR LF); the file then exists.
    void SetSelection(const std::vector<std::string>& names, const std::string& file);
    void Save(const std::string& file);
};

// The task's "_resource\datarange.txt".
std::string DataRangeFile(const api::TTask& task);

// The selection of the task that is open: its file is found when first asked for that task and read again
// only when it changed (another inode, size or modification time) or another task's file is asked for
// (the selection follows the open task). Asked for per unit and row in audits: one stat, no lookup.
TDataRangeSelect& GetDataRangeSelect(const api::TTask& task);

// How often the program's range file was found on disk (every part of its path looked up) and read.
struct TDataRangeFileCounts {
    int Resolves = 0;
    int Reads = 0;
};
TDataRangeFileCounts DataRangeFileCounts();

// The condition of the search for values out of range: "(!(" range "))" of every selected data cell with a
// range that compiles, joined by "|"; empty when there is none.
std::string BuildValueRangeCondition(api::TTask& task, const TDataRangeSelect& selection);

}  // namespace qs::audit
