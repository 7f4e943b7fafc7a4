// The aggregates of group-definition cells of query lists, kept in the cell's option text.
#pragma once

#include <string>
#include <string_view>

namespace qs::api {

// "求和" 0, "平均值" 1, "计数" 2, "最大值" 3, "最小值" 4, "平均差" 5, "方差" 6, "标准差" 7, "百分比" 8; others 0.
int AggregateIndex(std::string_view name);
const char* AggregateName(int index);  // nullptr outside 0..8
// The option "method" of a cell's option text as an integer; 0 when absent or above 8.
int ReadGroupMethod(std::string_view optionText);
void WriteGroupMethod(int method, std::string& optionText);

// The text without its first and last characters; empty for fewer than 3 characters.
std::string StripOuterChars(std::string_view text);

}  // namespace qs::api
