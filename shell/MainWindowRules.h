// Texts and timings of the main window that follow from the program's state: the caption, the text the
// application's error handler shows, the auto-save interval.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qs::api {
class TMainCell;
class TTask;
}  // namespace qs::api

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

// The program registered as the default web browser: $BROWSER when set, else what
// "xdg-settings get default-web-browser" names; empty when none is registered.
std::string GetDefaultBrowser();

// What an address from the settings may be opened as; anything else (another scheme, a missing file) is
// refused.
enum class TPageKind { Web, Mail, LocalFile, Refused };
TPageKind ClassifyPage(const std::string& address);

// The system.cfg key that names the task designer program.
inline constexpr const char* kDesignerPathKey = "DesignerPath";
inline constexpr const char* kNoDesigner = "在你的机器上未检测到Quillstack设计系统！";
// The designer named by the setting when it is an executable file; empty otherwise.
std::string DesignerProgram(const std::string& setting);

// Puts the task first in the task registry under its current caption and writes the registry.
void RegisterTaskCaption(const api::TTask& task);

// The description of the cell under the mouse, in two parts for status panels 2 and 3: a fixed cell's
// name and "固定表元"; a data cell's name, type, width (and decimals of a floating cell), then the indicator
// that an analysis area gives for it (indicator, when not empty), else its formula or default text.
std::pair<std::string, std::string> CellDescription(api::TMainCell& cell, const std::string& indicator = {});

// Status panel 4: the aggregate kind's name ("无", "平均值", "最大值", "最小值", "计数", "合计"), "=" and the
// value; the count alone for kind 4; empty for an empty value.
std::string AggregatePanelText(int kind, const std::string& value);

// An item of the first level of the sheet's pop-up.
struct TPopupEntry {
    bool Separator = false;
    bool Visible = true;
};

// A separator that stands first or follows another separator (hidden or not) is hidden; one that stands
// last is shown. Qt's menus collapse what is left of doubled or trailing separators when drawing.
void TidyPopupSeparators(std::vector<TPopupEntry>& items);

}  // namespace qs::shell
