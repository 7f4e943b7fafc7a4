// Units taken into the unit list from elsewhere: the unit list of another registered task, and the units
// that have a record in the information table for a period (with contacts from chosen cells). And the way
// back: the list's upper codes carried into the information table's records.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace qs::api {
class TRpTaskRegMgr;
class TUserList;
struct TTaskEntry;
}  // namespace qs::api
namespace qs::xbase {
class Table;
}

namespace qs::units {

class TOverwriteQuestion;

// The registered tasks but the open one (known by its Guid and MainVersion), in the registry's order.
std::vector<api::TTaskEntry> OtherRegisteredTasks(const api::TRpTaskRegMgr& registry, const std::string& guid,
                                                  const std::string& mainVersion);
// The unit list of a task: "userlist\userlist.Dbf" in the folder of its task file.
std::string UnitListOfTaskFile(const std::string& taskFile);

// Copies every unit of the unit list sourceFile into list, except the receiving root (rootCode, "9") and
// units without a code; a unit that exists is overwritten only when question says so. The other task's
// root and what hangs below it come under the receiving root. Answers how many units were copied. Raises
// "该任务中没有产生报表户列表！" without a source list and "源任务根节点不存在！" when the source has no
// summary unit under "--".
int ImportOtherUnitList(api::TUserList& list, const std::string& rootCode, const std::string& sourceFile,
                        TOverwriteQuestion& question);

// Which cells of the information report feed the contacts (field names; empty: not extracted) and how.
struct TExtractOptions {
    std::string TelField, FaxField, EmailField;
    bool Overwrite = false;   // "覆盖已存在的报表户"
    bool DirectOnly = false;  // "只提取直接下级单位的信息": only units whose upper code is RegCode
    std::string RegCode;
};

// The keywords that preselect the cells of the telephone, the fax and the e-mail.
const std::vector<std::string>& TelKeywords();
const std::vector<std::string>& FaxKeywords();
const std::vector<std::string>& EmailKeywords();
// The first item whose text holds one of the keywords (ASCII letters compared upper-cased); -1 for none.
int PreselectedItem(const std::vector<std::string>& items, const std::vector<std::string>& keywords);

// The number of records of the period in the information table (its "MainIndex" order).
int PeriodRecordCount(xbase::Table& info, const std::string& period);

// Writes every unit that has a record of the period in the information table into the list (appended, or
// over an existing unit with options.Overwrite). step is called before each record; false stops the walk.
// A unit that cannot be written is left as it was and the walk goes on. Answers the units written.
int ExtractUnits(api::TUserList& list, xbase::Table& info, const std::string& period,
                 const TExtractOptions& options, const std::function<bool()>& step);

// For each period and each unit of the list but the root (rootCode, "9"): the unit's record of the period in
// the information table takes the list's upper code when its UPID differs (ignoring case and blanks).
// Answers how many records changed; the table is flushed when any did.
int CarryUpidsIntoInfoTable(api::TUserList& list, xbase::Table& info, const std::vector<std::string>& periods,
                            const std::string& rootCode);

}  // namespace qs::units
