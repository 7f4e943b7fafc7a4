// The code of a new report unit: what the add-unit dialog offers and checks before the caller creates the
// unit's records.
#pragma once

#include <string>
#include <vector>

namespace qs::api {
class TTask;
}

namespace qs::shell {

inline constexpr std::size_t kMaxNewUnitCode = 18;

// The dialog's request and answer.
struct TNewUnit {
    std::string Code;
    std::string Name;
    std::string UpId;
    std::string Kind = "0";  // in: the kind asked for; out: the kind found in the unit list
};

// The unit list holds a unit under the registered unit: the code is then picked from that list.
bool AddUnitFromUnitList(api::TTask& task);
// The text under "代码说明": per described segment its number, width, group and description; empty when no
// segment is described.
std::string CodeFormatDescription(const api::TTask& task);
// The code of the segments' texts (each up to its first blank) and, with one segment, the name after the
// blank.
void JoinSegments(const std::vector<std::string>& texts, std::string& code, std::string& name);

// The checks of OK in their order (refusals shown through the user-interaction port); on success unit
// holds the code, the name, the upper code and the kind.
bool CheckNewUnit(api::TTask& task, const std::vector<std::string>& segmentTexts, bool fromUnitList,
                  bool ignoreExisting, TNewUnit& unit);

// The answer of the dialog: "userid", "username", "upid", "btype" lines joined by CR LF.
std::string NewUnitProperties(const TNewUnit& unit);

}  // namespace qs::shell
