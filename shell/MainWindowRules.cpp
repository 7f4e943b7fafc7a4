/*
 * Pure functions that turn program state into what the main window shows. They build the caption,
 * translate exception messages and pick the auto-save interval. They also find the default browser
 * and designer program, classify addresses, describe the cell under the mouse, format the
 * aggregate status panel and hide surplus pop-up separators. Each reads only its arguments, the
 * environment or the file system, except RegisterTaskCaption, which writes the task registry. The
 * only shared state is each function's constant name or minute table.
 */
#include "shell/MainWindowRules.h"

#include "lib/Process.h"
#include "lib/RtlText.h"
#include "lib/StrUtil.h"
#include "platform/encoding/Gbk.h"
#include "share/api/folder/TaskRegMgr.h"
#include "share/api/report/Cell.h"
#include "share/api/report/DataCell.h"
#include "share/api/task/RegisterInfo.h"
#include "share/api/task/Task.h"

#include <array>
#include <cstdlib>
#include <filesystem>

#include <unistd.h>

namespace qs::shell {

std::string BuildMainCaption(const TCaptionState& state)
{
    if (!state.TaskOpen) return state.Title;
    std::string caption = state.Title + "——" + state.TaskCaption;
    // SameText ignores case, so "Main" and the default "main" both take the empty branch below and
    // get no dataset suffix.
    if (enc::SameText(state.Dataset, "Main_PH")) {
        caption += " [舍位平衡数据集]";
    } else if (enc::SameText(state.Dataset, "Main_SS")) {
        caption += " [选择汇总数据集]";
    } else if (enc::SameText(state.Dataset, "Main")) {
    } else if (state.SameUnitDataset) {
        const std::string linked =
            enc::SameText(state.LinkedDataset, "main") ? "主数据集" : state.LinkedDataset;
        caption += " [同户数据集:" + state.Dataset + " 关联数据集=" + linked + "]";
    } else {
        caption += " [数据集:" + state.Dataset + "]";
    }
    if (state.Protected) caption += " [保护中]";
    // The blank and filter caption are appended even without a filter, so a task with no filter
    // ends its caption with a blank.
    caption += " " + state.FilterCaption;
    const std::vector<int>& recs = state.MatchingRecs;
    // The count shows only under a filter and when it matched something: {-1} gives none, {5}
    // gives "共1户", {2, 7} gives "共2户".
    if (!state.FilterCaption.empty() && (recs.size() > 1 || (recs.size() == 1 && recs[0] != -1)))
        caption += "共" + std::to_string(recs.size()) + "户";
    return caption;
}

std::optional<std::string> FilterExceptionText(const std::string& message)
{
    if (message.find("violation") != std::string::npos) return std::nullopt;
    static constexpr std::string_view kFrom = "could not be created";
    std::string out;
    // AsciiLower keeps the length, so a hit found in lower is at the same offset in message and
    // the original text around it is copied unchanged; "File could not be created" becomes "File
    // 创建不成功".
    const std::string lower = enc::AsciiLower(message);
    std::size_t pos = 0;
    // After each hit the search resumes past it, so overlapping hits cannot occur and pos ends at
    // the text after the last hit.
    for (std::size_t hit; (hit = lower.find(kFrom, pos)) != std::string::npos; pos = hit + kFrom.size())
        out += message.substr(pos, hit - pos) + "创建不成功";
    out += message.substr(pos);
    return out;
}

int AutoSaveIntervalMs(int setting)
{
    static constexpr std::array<int, 8> kMinutes = {0, 1, 3, 5, 8, 10, 30, 60};
    if (setting < 0 || setting >= static_cast<int>(kMinutes.size())) return 0;
    // Setting 2 gives 3 minutes, 3 * 60000 = 180000 ms; setting 0 gives 0, the same as a setting
    // outside the table.
    return kMinutes[static_cast<std::size_t>(setting)] * 60000;
}

std::string GetDefaultBrowser()
{
    if (const char* browser = std::getenv("BROWSER"); browser && *browser) return browser;
    // Standard error comes along: only a desktop entry's name counts as an answer.
    const std::string answer = lib::Trim(lib::RunAndCapture({"xdg-settings", "get", "default-web-browser"}));
    // A multi-line answer is taken as an error text, not a browser name.
    const bool entry = answer.ends_with(".desktop") && answer.find('\n') == std::string::npos;
    return entry ? answer : std::string();
}

TPageKind ClassifyPage(const std::string& address)
{
    const std::string lower = enc::AsciiLower(address);
    if (lower.starts_with("http://") || lower.starts_with("https://")) return TPageKind::Web;
    if (lower.starts_with("mailto:")) return TPageKind::Mail;
    std::string path = address;
    if (lower.starts_with("file://")) path = address.substr(7);
    // Passing the error code makes is_regular_file report false instead of throwing on an
    // unreadable path.
    std::error_code error;
    if (path.starts_with("/") && std::filesystem::is_regular_file(path, error)) return TPageKind::LocalFile;
    return TPageKind::Refused;
}

std::string DesignerProgram(const std::string& setting)
{
    std::error_code error;
    if (setting.empty() || !std::filesystem::is_regular_file(setting, error)) return {};
    // X_OK asks whether this process may execute the file, so a readable but non-executable file
    // is rejected.
    return ::access(setting.c_str(), X_OK) == 0 ? setting : std::string();
}

void RegisterTaskCaption(const api::TTask& task)
{
    // RegInfo is dereferenced unchecked, so the task must already carry its registration
    // information.
    const api::TRegisterInfo& reg = *task.RegInfo;
    api::TRpTaskRegMgr& registry = api::GetRpTaskRegMgr();
    registry.RegisterTask(reg.Guid, reg.MajorVersion, reg.MinorVersion, task.Caption, task.FileName);
    registry.SaveToRegistry();
}

std::pair<std::string, std::string> CellDescription(api::TMainCell& cell, const std::string& indicator)
{
    const std::string name = cell.GetName();
    api::TDataCell* data = cell.IsDataCell() ? cell.GetDataCell() : nullptr;
    if (!data) return {name + ":固定表元", ""};
    std::string first = name + ":" + api::DataTypeName(data->DataType) + "[" + std::to_string(data->Width);
    // Only dtN cells add decimals: width 10 with 2 decimals gives "[10:2]", any other type "[10]".
    if (data->DataType == api::dtN) first += ":" + std::to_string(data->Decimals);
    first += "]";
    if (!indicator.empty()) return {first, "指标:" + indicator};
    // A non-empty formula text wins over the default text; with both empty the second part is "".
    return {first, !data->FormulaExp.Zz.empty() ? data->FormulaExp.Zz : data->DefaultExp.Zz};
}

std::string AggregatePanelText(int kind, const std::string& value)
{
    static constexpr std::array<const char*, 6> kNames = {"无", "平均值", "最大值", "最小值", "计数", "合计"};
    // Kind 0 ("无") and kinds outside the table give an empty panel, as does an empty value.
    if (value.empty() || kind <= 0 || kind >= static_cast<int>(kNames.size())) return {};
    if (kind == 4) return value;
    return std::string(kNames[static_cast<std::size_t>(kind)]) + "=" + value;
}

void TidyPopupSeparators(std::vector<TPopupEntry>& items)
{
    for (std::size_t i = 0; i < items.size(); ++i)
        if (items[i].Separator && (i == 0 || items[i - 1].Separator)) items[i].Visible = false;
    // Example [separator, item, separator, separator]: the first is hidden for standing first and
    // the fourth for following the third, then the fourth is shown again for standing last.
    if (!items.empty() && items.back().Separator) items.back().Visible = true;
}

}  // namespace qs::shell
