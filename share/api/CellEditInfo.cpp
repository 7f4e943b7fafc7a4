#include "share/api/CellEditInfo.h"

namespace qs::api {

std::string ReplaceAllText(std::string_view s, std::string_view oldText, std::string_view newText)
{
    std::string out;
    std::size_t pos = 0;
    for (;;) {
        const std::size_t at = oldText.empty() ? std::string_view::npos : s.find(oldText, pos);
        if (at == std::string_view::npos) break;
        out.append(s.substr(pos, at - pos));
        out.append(newText);
        pos = at + oldText.size();
    }
    out.append(s.substr(pos));
    return out;
}

}  // namespace qs::api
