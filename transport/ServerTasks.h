// What the task dialogs of the report server make of its replies: the tasks a lower level may load (the
// newest of each guid, none that is out of date), the folder proposed for a downloaded task, and the BI
// data sources an administrator may keep in step with a published task.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "transport/RpServer.h"

namespace qs::transport {

// One task per guid, in the order the guids first appear: the one with the greatest publishDate (compared
// as text; a later one wins only when strictly greater); a guid whose newest task is out of date shows none.
std::vector<TServerTaskInfo> NewestTaskPerGuid(const std::vector<TServerTaskInfo>& tasks);

// The new task's folder for a server caption: the caption without the characters a file name may not
// hold, with ".QVF", below workFolder (ending with "/"). A caption left with nothing usable is refused.
std::string ProposeServerTaskFolder(const std::string& caption, const std::string& workFolder);

// The BI data sources text: one "id,name" a line (CR LF or LF); blank lines skipped.
std::vector<std::pair<std::string, std::string>> ParseBiSources(const std::string& text);

}  // namespace qs::transport
