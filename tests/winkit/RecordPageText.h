// The page as text for the record page and record grid tests.
#pragma once

#include "winkit/RecordPage.h"

#include <string>

namespace qs::winkit {

// The first field of each loaded slot separated by blanks; "-" for a blank row not stored yet.
inline std::string PageCodes(TRpDataview& page)
{
    std::string codes;
    for (int i = 0; i < page.Count(); ++i) {
        const TRecord& r = page.GetRecord(i);
        codes += (i ? " " : "") + (r.IsNew() ? std::string("-") : r.Strings.empty() ? "?" : r.Strings[0]);
    }
    return codes;
}

}  // namespace qs::winkit
