/*
 * Forwards text replacement straight to the library's ReplaceAllStr helper.
 */
#include "share/api/CellEditInfo.h"

#include "lib/StrUtil.h"

namespace qs::api {

std::string ReplaceAllText(std::string_view s, std::string_view oldText, std::string_view newText)
{
    return lib::ReplaceAllStr(s, oldText, newText);
}

}  // namespace qs::api
