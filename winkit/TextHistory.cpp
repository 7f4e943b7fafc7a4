/*
 * Converts a combo box's history between its stored CR LF text and a list, moves a used text to
 * the front, and reads or writes the stored text under the current user's registry key. Reading
 * and writing catch registry exceptions and report them as an empty list or false.
 */
#include "winkit/TextHistory.h"

#include "platform/encoding/Gbk.h"
#include "platform/registry/Registry.h"

#include <algorithm>
#include <exception>

namespace qs::winkit {

std::vector<std::string> SplitHistory(std::string_view stored)
{
    std::vector<std::string> entries;
    std::size_t start = 0;
    // Using <= lets a final piece without CR LF be read; a trailing CR LF leaves start at the end,
    // so no extra entry. "a\r\n\r\nb" gives "a" and "b".
    while (start <= stored.size()) {
        std::size_t end = stored.find("\r\n", start);
        if (end == std::string_view::npos) end = stored.size();
        if (end > start) entries.emplace_back(stored.substr(start, end - start));
        start = end + 2;
    }
    return entries;
}

std::string JoinHistory(const std::vector<std::string>& entries)
{
    std::string stored;
    for (const std::string& entry : entries) stored += entry + "\r\n";
    return stored;
}

void PushHistory(std::vector<std::string>& entries, const std::string& text, int maxCount)
{
    if (!text.empty()) {
        const auto same = std::find_if(entries.begin(), entries.end(),
                                       [&text](const std::string& e) { return enc::SameText(e, text); });
        if (same != entries.end()) entries.erase(same);
        entries.insert(entries.begin(), text);
    }
    // The cut runs even when the text is empty; a negative maxCount empties the list.
    const auto keep = static_cast<std::size_t>(std::max(maxCount, 0));
    if (entries.size() > keep) entries.resize(keep);
}

std::vector<std::string> ReadHistory(std::string_view key, std::string_view valueName)
{
    try {
        reg::TRegistry registry(reg::Root::CurrentUser);
        // Opening with false does not create the key, so a missing key yields an empty history.
        if (!registry.OpenKey(key, false)) return {};
        return SplitHistory(registry.ReadString(valueName));
    } catch (const std::exception&) {
        return {};  // a damaged registry or a value of another type: no history
    }
}

bool WriteHistory(std::string_view key, std::string_view valueName, const std::vector<std::string>& entries)
{
    try {
        reg::TRegistry registry(reg::Root::CurrentUser);
        if (!registry.OpenKey(key, true)) return false;
        registry.WriteString(valueName, JoinHistory(entries));
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace qs::winkit
