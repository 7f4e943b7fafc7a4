/*
 * Supplies money-unit conversion and a paged, index-driven reader of the change log.
 * TChangeLogQuery picks the index tag and the key prefix of one period, optionally narrowed to one
 * code, and filters rows by report and by converted difference. TChangeLogCursor needs Start
 * before Fetch: Start stores the query, selects its tag and seeks its prefix. Each Fetch then
 * walks forward until it has max rows, the table ends or a key leaves the prefix.
 */
#include "audit/ChangeLogView.h"

#include "audit/Texts.h"
#include "lib/NumberText.h"
#include "lib/RtlText.h"
#include "platform/base/Error.h"
#include "platform/encoding/Gbk.h"
#include "platform/xbase/Table.h"
#include "share/api/storage/DbfAccess.h"
#include "share/api/storage/RpRecord.h"

#include <cmath>

namespace qs::audit {

namespace {

bool Holds(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

// Counts non-overlapping occurrences: "万万元" holds "万" twice.
int Count(const std::string& text, const std::string& part)
{
    int count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

double Number(const std::string& text)
{
    // Text that does not parse counts as 0, so a blank old value makes the difference equal to the
    // new value.
    long double value = 0;
    return lib::TryStrToFloat(lib::Trim(text), value) ? static_cast<double>(value) : 0.0;
}

}  // namespace

std::string NormalizeMoneyUnit(const std::string& text)
{
    // Only one of 千, 百, 十 is kept, checked in that order, then 万 and 亿 are appended: "十万元" stays
    // "十万元", "千百元" becomes "千元".
    if (!Holds(text, "元")) return "元";
    std::string unit;
    for (const char* small : {"千", "百", "十"})
        if (Holds(text, small)) {
            unit = small;
            break;
        }
    if (Holds(text, "万")) unit += "万";
    if (Holds(text, "亿")) unit += "亿";
    return unit + "元";
}

double MoneyUnitFactor(const std::string& unit)
{
    if (!Holds(unit, "元")) throw Exception(texts::kNotMoneyUnit);
    double factor = 1;
    const std::pair<const char*, double> parts[] = {
        {"十", 10}, {"百", 100}, {"千", 1000}, {"万", 1e4}, {"亿", 1e8}};
    // Each character multiplies the factor once per occurrence: "千万元" gives 1000 × 10000 = 1e7.
    for (const auto& [part, times] : parts) factor *= std::pow(times, Count(unit, part));
    return factor;
}

double ConvertMoney(double value, const std::string& from, const std::string& to)
{
    const std::string a = NormalizeMoneyUnit(from), b = NormalizeMoneyUnit(to);
    // Equal normalised units return the value untouched; otherwise, for example, 5000 from 元 to 万元
    // gives 5000 × 1 / 10000 = 0.5.
    if (a == b) return value;
    return value * MoneyUnitFactor(a) / MoneyUnitFactor(b);
}

std::string TChangeLogQuery::Tag() const { return ByModifier ? "REGINDEX" : "MAININDEX"; }

std::string TChangeLogQuery::Range() const
{
    // The period is padded to its fixed key width, as KeyOfCurrent pads it, so prefix and keys
    // line up; without a code the whole period matches.
    const std::string period = enc::GbkPadRight(Bbq, api::kBbqWidth);
    const std::string code = lib::Trim(Code);
    if (code.empty()) return period;
    // By unit code, the padded code is followed by "0", so only rows whose BTYPE, which follows
    // USERID in the main key, is "0" match; by modifier the padded code ends the prefix.
    return period + enc::GbkPadRight(code, api::kUseridWidth) + (ByModifier ? "" : "0");
}

bool TChangeLogQuery::Shows(const api::TChangeLogRow& row) const
{
    if (!enc::SameText(lib::Trim(row.Rpf), Report)) return false;
    // The information report, or a query without the difference filter, shows every row of the
    // report.
    if (!DifferenceFilter || InfoReport) return true;
    // The report's own unit is used when it holds 元, else the label unit; the difference is
    // converted into the label unit and must strictly exceed Threshold: 20000 元 shown in 万元 gives
    // 2.
    const std::string unit = Holds(ReportUnit, "元") ? ReportUnit : LabelUnit;
    try {
        return std::fabs(ConvertMoney(Number(row.Value) - Number(row.OldValue), unit, LabelUnit)) > Threshold;
    } catch (const Exception&) {
        return false;  // no money unit: the record fails the filter
    }
}

TChangeLogCursor::TChangeLogCursor(const std::string& fileName)
{
    m_table.FileNameOverride = fileName;
    m_table.Open();
}

std::string TChangeLogCursor::KeyOfCurrent()
{
    xbase::Table& t = *m_table.Table();
    // Rebuilds the row's key from its fields with the same padding as Range, so starts_with can
    // tell when the cursor has left the query's range.
    const std::string bbq = enc::GbkPadRight(api::DbfGetFieldText(t, "BBQ"), api::kBbqWidth);
    const std::string regid = enc::GbkPadRight(api::DbfGetFieldText(t, "REGID"), api::kUseridWidth);
    if (m_query.ByModifier) return bbq + regid;
    return bbq + enc::GbkPadRight(api::DbfGetFieldText(t, "USERID"), api::kUseridWidth) +
           enc::GbkPadRight(api::DbfGetFieldText(t, "BTYPE"), 1) + regid;
}

api::TChangeLogRow TChangeLogCursor::ReadCurrent()
{
    xbase::Table& t = *m_table.Table();
    api::TChangeLogRow row;
    row.Bbq = lib::Trim(api::DbfGetFieldText(t, "BBQ"));
    row.Userid = lib::Trim(api::DbfGetFieldText(t, "USERID"));
    row.Btype = lib::Trim(api::DbfGetFieldText(t, "BTYPE"));
    row.RegId = lib::Trim(api::DbfGetFieldText(t, "REGID"));
    row.UserName = lib::Trim(api::DbfGetFieldText(t, "USERNAME"));
    row.Computer = lib::Trim(api::DbfGetFieldText(t, "COMPUTER"));
    row.Rpf = lib::Trim(api::DbfGetFieldText(t, "RPF"));
    row.CellName = lib::Trim(api::DbfGetFieldText(t, "CELLNAME"));
    row.Code = lib::Trim(api::DbfGetFieldText(t, "CODE"));
    row.Value = lib::Trim(api::DbfGetFieldText(t, "VALUE"));
    row.OldValue = lib::Trim(api::DbfGetFieldText(t, "OLDVALUE"));
    row.UpdateTime = api::DbfGetDateTime(t, "UPDATETIME");
    return row;
}

void TChangeLogCursor::Start(const TChangeLogQuery& query)
{
    m_query = query;
    m_table.SetTag(query.Tag());
    // m_more keeps the seek's result; Fetch reads nothing when the seek found no position.
    m_more = m_table.Seek(query.Range());
}

bool TChangeLogCursor::Fetch(int max, std::vector<api::TChangeLogRow>& rows)
{
    const std::string range = m_query.Range();
    int added = 0;
    while (m_more && added < max) {
        xbase::Table& t = *m_table.Table();
        // Rows come in index order, so the first key outside the prefix ends the range for good,
        // and m_more stays false for later calls.
        if (t.Eof() || !KeyOfCurrent().starts_with(range)) {
            m_more = false;
            break;
        }
        // Deleted records and rows the query does not show are passed over without counting toward
        // max, so one page may scan many records.
        if (!t.Deleted()) {
            api::TChangeLogRow row = ReadCurrent();
            if (m_query.Shows(row)) {
                rows.push_back(std::move(row));
                ++added;
            }
        }
        // The cursor advances past every visited row, so the next Fetch resumes at the first
        // unread one.
        m_table.Next();
    }
    // True after stopping at max rows, which does not promise that another row will show.
    return m_more;
}

}  // namespace qs::audit
