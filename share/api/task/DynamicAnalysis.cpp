/*
 * Looks a dynamic analysis up by name with a linear, case-insensitive scan; the first match wins.
 */
#include "share/api/task/DynamicAnalysis.h"

#include "platform/encoding/Gbk.h"

namespace qs::api {

int TdynamicAnalyseObjs::IndexOfName(std::string_view name) const
{
    for (std::size_t i = 0; i < m_items.size(); ++i)
        if (enc::SameText(m_items[i]->Name, name)) return static_cast<int>(i);
    return -1;
}

}  // namespace qs::api
