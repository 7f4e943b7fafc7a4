#include "transport/ServerTasks.h"

#include <algorithm>

#include "lib/FileUtils.h"
#include "lib/RtlText.h"
#include "platform/fs/Path.h"

namespace qs::transport {

std::vector<TServerTaskInfo> NewestTaskPerGuid(const std::vector<TServerTaskInfo>& tasks)
{
    std::vector<TServerTaskInfo> newest;
    for (const TServerTaskInfo& task : tasks) {
        auto same = std::find_if(newest.begin(), newest.end(),
                                 [&](const TServerTaskInfo& kept) { return kept.guid == task.guid; });
        if (same == newest.end())
            newest.push_back(task);
        else if (task.publishDate > same->publishDate)
            *same = task;
    }
    std::erase_if(newest, [](const TServerTaskInfo& task) { return task.outofdate; });
    return newest;
}

std::string ProposeServerTaskFolder(const std::string& caption, const std::string& workFolder)
{
    std::string folder = fs::SafeJoin(workFolder, lib::CleanFileName(caption) + ".QVF");
    if (folder.back() != '/') folder += '/';
    return folder;
}

std::vector<std::pair<std::string, std::string>> ParseBiSources(const std::string& text)
{
    std::vector<std::pair<std::string, std::string>> sources;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!lib::Trim(line).empty()) {
            const std::size_t comma = line.find(',');
            if (comma == std::string::npos)
                sources.emplace_back(line, std::string());
            else
                sources.emplace_back(line.substr(0, comma), line.substr(comma + 1));
        }
        start = end + 1;
    }
    return sources;
}

}  // namespace qs::transport
