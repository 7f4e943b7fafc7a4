// The related tasks of a task: up to ten, each under its own alias.
#pragma once

#include <string>

namespace qs::api {
class TRelTaskList;
struct TRelTaskinfo;
class TRpTaskRegMgr;
}  // namespace qs::api

namespace qs::shell {

inline constexpr int kMaxRelatedTasks = 10;

// The refusal of an entry at row (-1: a new one) of list; empty when it may be stored.
std::string CheckRelatedTask(const api::TRelTaskList& list, int row, const api::TRelTaskinfo& entry);
// The task is in the local registry (unregistered ones are shown in grey).
bool IsRegisteredTask(const api::TRpTaskRegMgr& registry, const api::TRelTaskinfo& entry);

}  // namespace qs::shell
