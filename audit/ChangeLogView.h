// What the viewer of the change log reads: money units and their factors, the query of one period (by the
// unit's code or by the modifier's registration code) with its filter of one report and of differences
// above a threshold, and a cursor that reads the query's rows page by page from the log's index, so that
// the first page costs the same whatever the log's size.
#pragma once

#include "share/api/task/ChangeLog.h"

#include <string>
#include <vector>

namespace qs::audit {

// "元" for a text without "元"; else the first of 千, 百, 十 it holds, then 万, then 亿, then "元".
std::string NormalizeMoneyUnit(const std::string& text);
// The number of yuan of one unit; raises "不是钱的单位" for a text without "元".
double MoneyUnitFactor(const std::string& unit);
// value in unit from, expressed in unit to (both normalised first).
double ConvertMoney(double value, const std::string& from, const std::string& to);

struct TChangeLogQuery {
    std::string Bbq;
    std::string Code;         // empty: every unit (or modifier) of the period
    bool ByModifier = false;  // "修改人代码" (REGID), else "企业代码" (base units)
    std::string Report;       // the tab's report
    bool InfoReport = false;  // the information report has no difference filter
    bool DifferenceFilter = false;
    double Threshold = 0;
    std::string ReportUnit;  // the report's unit cell text
    std::string LabelUnit = "万元";

    std::string Tag() const;    // "REGINDEX" or "MAININDEX"
    std::string Range() const;  // the key prefix the rows begin with
    // The row belongs to the report and, with the filter, its difference exceeds the threshold.
    bool Shows(const api::TChangeLogRow& row) const;
};

class TChangeLogCursor {
public:
    // Opens the log file by itself (read as it stands; nothing is written).
    explicit TChangeLogCursor(const std::string& fileName);
    // Positions on the query's first row.
    void Start(const TChangeLogQuery& query);
    // Appends up to max rows the query shows; false once the range has no more.
    bool Fetch(int max, std::vector<api::TChangeLogRow>& rows);

private:
    std::string KeyOfCurrent();
    api::TChangeLogRow ReadCurrent();

    api::TUpdatelogTable m_table;
    TChangeLogQuery m_query;
    bool m_more = false;
};

}  // namespace qs::audit
