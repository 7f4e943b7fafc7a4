// The rules of the query-list wizard "定义清单列表" and of its group-definition dialog "分组设置" that do
// not depend on their windows: the sort-indicator check, the group-definition checks and how the dialog's
// fields are stored into a group definition.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qs::api {
class TReport;
}

namespace qs::analysis {

class TGroupDefCell;

// Every ";"-separated sort entry, trimmed, must be one of the indicators (ignoring case); "" when all are,
// else "非法排序指标:" + the first bad entry as written.
std::string CheckSortZbs(const std::string& sortText, const std::vector<std::string>& indicators);

// What the group-definition dialog shows and edits.
struct TGroupDefFields {
    std::string Basis;        // "分组依据"
    std::uint8_t Kind = 0;    // 0 "使用代码组", 1 "数值型分段", 2 "自定义"
    std::string CodeGroup;    // kind 0
    std::int32_t Levels = 1;  // kind 0, from 1
    std::string Ranges;       // kind 1 "定义:"
    std::string RangeTexts;   // kind 1 "显示文字:"
    std::string DisplayExp;   // kind 2
};

// The dialog's checks in their order, against the report the list draws from; "" when the definition may
// be taken, else the message the dialog shows (it stays open).
std::string CheckGroupDefFields(api::TReport& report, const TGroupDefFields& fields);
// The fields as the dialog loads them from a definition, and stores them into it.
TGroupDefFields GroupDefFieldsOf(const TGroupDefCell& definition);
void StoreGroupDefFields(const TGroupDefFields& fields, TGroupDefCell& definition);

}  // namespace qs::analysis
