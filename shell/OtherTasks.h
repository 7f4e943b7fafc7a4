// Showing another task's data in the running copy of the program that has it open: which copy is asked,
// what the "locate" request carries, and how a new copy is started when no copy can take it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace qs::api {
class TTask;
}

namespace qs::shell {

// The request's lines ("bbq", "bbh", "btype", CR LF between them); the copy that is asked gets "fn" too.
std::string OtherTaskRequest(const std::string& bbq, const std::string& bbh, const std::string& btype);

// The copy to ask, in list order: the first whose open task (activeTask) is file (letter case ignored);
// else the last one with no task; else 0.
std::int32_t ChooseTaskCopy(const std::vector<std::int32_t>& copies,
                            const std::function<std::string(std::int32_t)>& activeTask,
                            const std::string& file);

// The arguments of a new copy: the program, the folder of the task file (ending with the separator) and the
// request, each one argument whatever it holds.
std::vector<std::string> NewCopyArguments(const std::string& program, const std::string& taskFile,
                                          const std::string& request);

// The unit under which subordinate units are offered: the current unit when it is a summary unit, else its
// summary upper unit when the current period has that record, else the registered unit.
struct TUpperUnitOffer {
    std::string Userid;
    std::string Name;
};
TUpperUnitOffer SubordinateUpperUnit(api::TTask& task);

// The two items that add a unit under the offered one: a summary unit ("9") and a base unit ("0").
struct TSubordinateItem {
    std::string Caption;
    std::string Upid;
    std::string Btype;
};
std::vector<TSubordinateItem> SubordinateItems(const TUpperUnitOffer& upper);

// The submenu is offered while the task allows typing subordinate data and a summary unit is current.
bool SubordinateMenuEnabled(const api::TTask& task);

}  // namespace qs::shell
