// The registration of this installation in a task as one report unit: the checks of the registration
// editor, its texts, and storing what the user accepted.
#pragma once

#include "units/BureauCode.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qs::api {
class TTask;
}

namespace qs::shell {

inline constexpr int kKindSummary = 0;  // unit kind "9"
inline constexpr int kKindBase = 1;     // unit kind "0"
inline constexpr int kTaxUnset = 2;     // "未设定"

// What the editor shows and the user changes.
struct TRegEntry {
    std::string Code;
    std::string UpId = "--";
    std::string Name;
    int Kind = kKindBase;  // -1: none chosen yet
    int TaxChoice = kTaxUnset;
    bool PasswordNeeded = false;
    std::string AdminId;
    std::string AdminPassword;
};

// A line of the task's code format ("useridFormat.sections"): width (20 when missing or no number, 18 for 0), description, group.
struct TCodeSegment {
    int Width = 20;
    bool WidthGiven = false;  // the line gives a number other than 0
    std::string Description;
    std::string Group;
};
TCodeSegment ParseCodeSegment(const std::string& line);

// Tasks whose tag begins with "SD" follow the tax rules.
bool IsSdTask(const api::TTask& task);
std::string CodeCaption(const api::TTask& task);
std::string NameCaption(const api::TTask& task);
// The two kind items: "汇总单位"/"基层单位", for SD tasks "税务局"/"纳税人".
std::vector<std::string> KindItems(const api::TTask& task);
// The explanation under the kinds; empty when a base-unit condition decides the kind.
std::string KindHintText(const api::TTask& task);
bool HasBaseCondition(const api::TTask& task);

// "税务局类型": 0 "国税局", 1 "地税局", 2 "未设定", 3 "涉外".
std::vector<std::string> TaxChoiceItems();
int TaxChoiceOfTag(std::string_view tag);
std::string TaxTagOfChoice(int choice);
// The choice a bureau's name implies; nullopt when it names none.
std::optional<int> TaxChoiceFromName(std::string_view name);

// Provincial tax bureaus and the bureaus of the five cities with provincial-level planning status.
using units::IsPlanCityBureauCode;
using units::IsProvinceBureauCode;

// The editor's fields from the task.
TRegEntry LoadRegEntry(const api::TTask& task);
// The kind a base-unit condition gives for the code (nullopt without a condition).
std::optional<int> KindFromCondition(api::TTask& task, const std::string& code, const std::string& upId);

// The unit-code audit formula over the task's information report with the code and the upper code in
// place of "@Id" and "@UpId"; a task without a calculating information report passes.
bool PassesUnitCodeAudit(api::TTask& task, const std::string& formula, const std::string& code,
                         const std::string& upId);
// The checks of OK in their order (messages and questions through the user-interaction port).
bool CheckRegisterCodes(api::TTask& task, const std::string& code, const std::string& upId,
                        const std::string& name);
// The kind rules after the code checks; may change entry.Kind. False keeps the editor open.
bool CheckRegisterKind(api::TTask& task, TRegEntry& entry, bool taxChoiceVisible);
// Whether the main dataset's information table holds a record of another unit or of a summary unit.
bool HasOtherUnitRecords(const api::TTask& task, std::string_view code);

// Stores the accepted registration: the tax tag, the registration fields with this computer added, the
// administrator account, the registration files of the task and of the current dataset, the task file.
void AcceptRegistration(api::TTask& task, const TRegEntry& entry, const std::string& computerName);

}  // namespace qs::shell
