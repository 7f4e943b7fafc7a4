// Texts and timings of the main window that follow from the program's state: the caption, the text the
// application's error handler shows, the auto-save interval.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace qs::shell {

struct TCaptionState {
    std::string Title;  // the window title (MainTitle)
    bool TaskOpen = false;
    std::string TaskCaption;
    std::string Dataset = "main";
    bool SameUnitDataset = false;
    std::string LinkedDataset;  // of a same-unit dataset
    bool Protected = false;
    std::string FilterCaption;      // empty without a filter
    std::vector<int> MatchingRecs;  // the records the filter matches; a lone -1 means none
};

// The title; with a task, "——", the task's caption, the dataset's suffix, " [保护中]", the filter caption
// and the number of matching units ("共n户").
std::string BuildMainCaption(const TCaptionState& state);

// What the error handler shows of an exception's message: nothing for an access violation (the word
// "violation"), else the message with every "could not be created" (any letter case) read as
// "创建不成功".
std::optional<std::string> FilterExceptionText(const std::string& message);

// The auto-save interval in milliseconds for the task's auto-save setting (an index into 0 (off), 1, 3, 5,
// 8, 10, 30 and 60 minutes); 0 for off and for an index outside the table.
int AutoSaveIntervalMs(int setting);

}  // namespace qs::shell
