// The data-split actions: the folder question, the progress window while the files are written and the
// count at the end.
#pragma once

#include <string>

namespace qs::api {
class TTask;
class TReport;
}  // namespace qs::api

namespace qs::packages::ui {

// "数据分割" and "分单位上报、": one file per direct subordinate of the registered unit.
void ShowDataSplit(api::TTask& task, const std::string& startFolder);
// "按下级单位导出": the base units the query list shows, one file per subordinate they lie under.
void ShowDataSplitByQuery(api::TReport& query, const std::string& startFolder);

}  // namespace qs::packages::ui
