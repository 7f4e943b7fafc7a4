/*
 * Finds base units (kind "0") of the current period in the task's information table whose codes
 * agree past the location code, compared ignoring case. It sorts them into three classes of
 * groups, marks one unit of each group to keep, and fills in the indicator values.
 * ScanDuplicateCodes hands out each class's rows with a group's members next to each other, and
 * DuplicateListLines and DeleteCheckedUnits rely on that order when they split rows into groups by
 * the Group field. DeleteCheckedUnits deletes the ticked units and writes the merged mark into the
 * unit left. The last functions read the indicator file and a text list of enterprises, and put
 * the matching units into the task's record filter.
 */
#include "units/sameunit/DuplicateCodes.h"

#include "units/sameunit/SameBbhCalc.h"
#include "units/sameunit/Texts.h"

#include "lib/IntList.h"
#include "lib/RtlText.h"
#include "lib/uProgress.h"
#include "platform/base/Error.h"
#include "platform/encoding/Gbk.h"
#include "platform/fs/Path.h"
#include "platform/xbase/Index.h"
#include "platform/xbase/Table.h"
#include "share/api/report/DataCell.h"
#include "share/api/report/Report.h"
#include "share/api/storage/DbfAccess.h"
#include "share/api/storage/RpDataset.h"
#include "share/api/storage/RpRecord.h"
#include "share/api/storage/TablePosition.h"
#include "share/api/task/Task.h"
#include "share/api/task/UnitRecords.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <set>

namespace qs::units::sameunit {

namespace {

// Fills each "%s" in turn with the next argument. The search goes on after the inserted text, so
// an argument that contains "%s" is not filled again. Extra arguments are dropped and unfilled
// "%s" stay. Example: "%s:%s(%s)" with {"A", "123", "Co"} gives "A:123(Co)".
std::string WithArgs(std::string text, const std::vector<std::string>& args)
{
    std::size_t from = 0;
    for (const std::string& arg : args) {
        const std::size_t at = text.find("%s", from);
        if (at == std::string::npos) break;
        text.replace(at, 2, arg);
        from = at + arg.size();
    }
    return text;
}

// Throws kCannotOpenDataset when the task has no information table, so callers can use the
// reference without a check.
xbase::Table& InfoTable(api::TTask& task)
{
    xbase::Table* table = task.XxbTable();
    if (!table) throw Exception(texts::kCannotOpenDataset);
    return *table;
}

// Every step also checks for a cancel, so a long scan can be stopped at any record; without a
// progress object it does nothing.
void Step(lib::IProgress* progress)
{
    if (!progress) return;
    progress->StepIt(0);
    progress->CheckCancel();
}

// The display value of an indicator cell for the unit: its record in the cell's report's current table, the
// table's position restored; empty without a record.
std::string IndicatorValue(api::TTask& task, const std::string& cellName, const TDuplicateUnit& unit)
{
    api::TReport* xxb = task.GetXxbReport();
    api::TDataCell* data = xxb ? xxb->FindDataCellByName(cellName) : nullptr;
    api::TReport* report = data ? data->GetReport() : nullptr;
    // No report, no current table or no open table gives an empty value instead of an error.
    if (!report || !report->CurrentTable || !report->CurrentTable->Table()) return {};
    xbase::Table& table = *report->CurrentTable->Table();
    api::TTablePosition keep(table, api::kMainIndexTag);
    if (!api::SeekRecordKey(table, unit.Period, api::PadUserid(unit.Code), unit.Kind)) return {};
    return data->FormatValue(data->GetFieldText(table));
}

void ClassifyGroup(api::TTask& task, const std::vector<std::int64_t>& recNos,
                   const std::vector<std::string>& indicatorCells, TDuplicateClasses& classes,
                   std::array<int, 3>& groups)
{
    // Records that cannot be reached are skipped, so a group may shrink below two here and then
    // gives no rows at all.
    xbase::Table& table = InfoTable(task);
    api::TRpDataset* dataset = task.GetXxbReport()->MainTable.get();
    std::vector<TDuplicateUnit> units;
    for (std::int64_t recNo : recNos) {
        if (api::DbfGoRecord(table, recNo) <= 0) continue;
        TDuplicateUnit& u = units.emplace_back();
        u.Period = api::RecGetBbq(table);
        u.Code = api::RecGetUserid(table);
        u.Kind = api::RecGetBtype(table);
        u.Name = api::RecGetUsername(table);
        // The mark is read while the unit's record is current; it is empty when the information
        // report has no main table.
        u.Mark = dataset ? task.GetTaxAuthorityText(*dataset) : std::string();
        u.MarkText = task.FormatTaxAuthorityValue(u.Mark);
        u.RecNo = recNo;
    }
    if (units.size() < 2) return;
    auto all = [&](auto same) {
        return std::all_of(units.begin(), units.end(),
                           [&](const TDuplicateUnit& u) { return same(units[0], u); });
    };
    const bool sameName = all([](const auto& a, const auto& b) { return enc::SameText(a.Name, b.Name); });
    const bool sameMark = all([](const auto& a, const auto& b) { return enc::SameText(a.Mark, b.Mark); });
    const bool sameProvince = all(
        [](const auto& a, const auto& b) { return enc::SameText(a.Code.substr(0, 2), b.Code.substr(0, 2)); });
    // Each test compares every unit with the first. Automatic: all names agree, the marks are not
    // all equal, and the first two code characters agree. Suspected: neither names nor marks all
    // agree. Every other mix is other. Example: equal names, marks "10" and "01", codes both
    // starting "37" gives automatic.
    const TDuplicateClass cls = sameName && !sameMark && sameProvince ? dcAutomatic
                                : !sameName && !sameMark              ? dcSuspected
                                                                      : dcOther;
    // The unit kept is the one with the greatest mark by CompareText; on a tie the earliest stays
    // the one kept.
    std::size_t keep = 0;
    for (std::size_t i = 1; i < units.size(); ++i)
        if (enc::CompareText(units[i].Mark, units[keep].Mark) > 0) keep = i;
    // Group numbers count from 0 separately in each class; the next group of the same class gets
    // the next number.
    const int group = groups[cls]++;
    for (std::size_t i = 0; i < units.size(); ++i) {
        TDuplicateUnit& u = units[i];
        u.Group = group;
        u.Keep = i == keep;
        u.Ticked = !u.Keep;
        for (const std::string& cell : indicatorCells) u.Values.push_back(IndicatorValue(task, cell, u));
        classes[cls].push_back(std::move(u));
    }
}

}  // namespace

TDuplicateClasses ScanDuplicateCodes(api::TTask& task, const std::vector<std::string>& indicatorCells,
                                     lib::IProgress* progress)
{
    // Throws before any scan when the information table is missing.
    xbase::Table& table = InfoTable(task);
    if (progress) progress->SetHint(texts::kScanningDuplicates);
    // Code parts (ignoring case) with their records, in key order within each part.
    std::vector<std::pair<std::string, std::int64_t>> parts;
    {
        api::TTablePosition keep(table, api::kMainIndexTag);
        // The period's records through the table's read-ahead, not a seek each.
        xbase::TableIndex* index = xbase::TableIndex::Of(table);
        // Without a selected index nothing is read, parts stays empty and the call ends with
        // kNoDuplicates.
        if (index && index->Selected())
            index->ForEachRecord(api::PadBbq(task.CurrentBbq), [&] {
                if (api::RecGetBtype(table) == "0") {
                    std::string part = LegalPart(api::RecGetUserid(table));
                    // Codes of six characters or fewer have no part past the location code and
                    // never join a group.
                    if (!part.empty()) parts.emplace_back(enc::AsciiUpper(part), table.RecNo());
                }
                Step(progress);
                return true;
            });
    }
    // A stable sort keeps the index order within equal parts, so the members of each group keep
    // their record order.
    std::stable_sort(parts.begin(), parts.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });

    TDuplicateClasses classes;
    std::array<int, 3> groups{};
    {
        api::TTablePosition keep(table, api::kMainIndexTag);
        // Each run of equal parts is one group. Every record steps the progress a second time
        // here, once for the scan and once for the grouping, including records that stand alone.
        for (std::size_t i = 0; i < parts.size();) {
            std::size_t end = i + 1;
            while (end < parts.size() && parts[end].first == parts[i].first) ++end;
            if (end - i >= 2) {
                std::vector<std::int64_t> recNos;
                for (std::size_t j = i; j < end; ++j) recNos.push_back(parts[j].second);
                ClassifyGroup(task, recNos, indicatorCells, classes, groups);
            }
            for (std::size_t j = i; j < end; ++j) Step(progress);
            i = end;
        }
    }
    // Throws kNoDuplicates when all three classes are empty.
    if (std::all_of(classes.begin(), classes.end(), [](const auto& c) { return c.empty(); }))
        throw Exception(texts::kNoDuplicates);
    return classes;
}

// Example: starting from "", merging "0101" gives "0101", then "0011" gives "0111", then "01"
// gives nullopt, which every later mark leaves as it is.
std::optional<std::string> MergeMarks(const std::optional<std::string>& merged, const std::string& mark)
{
    if (!merged) return std::nullopt;
    if (merged->empty()) return mark;
    if (mark.empty()) return merged;
    if (merged->size() != mark.size()) return std::nullopt;
    // Any character other than '1' in both marks becomes '0'.
    std::string result(mark.size(), '0');
    for (std::size_t i = 0; i < mark.size(); ++i)
        if ((*merged)[i] == '1' || mark[i] == '1') result[i] = '1';
    return result;
}

std::string DuplicateRowCaption(const TDuplicateUnit& unit)
{
    return WithArgs(texts::kDuplicateRow, {unit.MarkText, unit.Code, unit.Name});
}

std::vector<std::string> DuplicateListLines(const std::vector<TDuplicateUnit>& rows)
{
    std::vector<std::string> lines;
    int group = 0;
    for (const TDuplicateUnit& row : rows) {
        // A blank line is added only when the group number changes from the row before, so a list
        // whose first group is numbered 0 does not start with a blank line.
        if (row.Group != group) lines.emplace_back();
        group = row.Group;
        std::string line = DuplicateRowCaption(row);
        for (const std::string& value : row.Values) line += "\t" + value;
        lines.push_back(std::move(line));
    }
    return lines;
}

// The rows must keep each group's members next to each other, as ScanDuplicateCodes gives them. A
// run of one row is passed through untouched. When all rows of a group are ticked, the group
// leaves the list with nothing written.
TDeleteCounts DeleteCheckedUnits(api::TTask& task, std::vector<TDuplicateUnit>& rows)
{
    TDeleteCounts counts;
    xbase::Table& table = InfoTable(task);
    api::TRpDataset* dataset = task.GetXxbReport()->MainTable.get();
    std::vector<api::TReport*> reports;
    for (api::TReportItem& item : task.Reports)
        if (item.Object) reports.push_back(item.Object.get());
    std::vector<TDuplicateUnit> left;
    for (std::size_t i = 0; i < rows.size();) {
        std::size_t end = i + 1;
        while (end < rows.size() && rows[end].Group == rows[i].Group) ++end;
        if (end - i < 2) {
            for (std::size_t j = i; j < end; ++j) left.push_back(std::move(rows[j]));
            i = end;
            continue;
        }
        // Starts as an empty string, not nullopt, so the first mark is taken as it is.
        std::optional<std::string> merged = std::string();
        std::vector<TDuplicateUnit> stay;
        for (std::size_t j = i; j < end; ++j) {
            TDuplicateUnit& row = rows[j];
            // The marks of ticked rows are merged too, so the unit left carries the marks of the
            // units deleted.
            merged = MergeMarks(merged, row.Mark);
            if (row.Ticked) {
                // Removes the unit's records for its period, code and kind from every report of
                // the task.
                api::DeleteUnitRecords(task, reports, row.Period, row.Code, row.Kind);
                ++counts.Deleted;
            } else {
                stay.push_back(std::move(row));
            }
        }
        if (stay.size() == 1 && merged) {
            TDuplicateUnit& kept = stay.front();
            // The mark is written only when it changes and the kept record can be reached; only
            // such writes count as Modified.
            if (*merged != kept.Mark && dataset && api::DbfGoRecord(table, kept.RecNo) > 0) {
                task.SetTaxAuthorityText(*dataset, *merged);
                // A failed flush throws with the table's path; the units already deleted in
                // earlier groups stay deleted.
                if (int rc = table.Flush()) throw xbase::XbaseError(rc, table.Path());
                ++counts.Modified;
            }
        } else if (stay.size() == 1) {
            // Marks of different lengths have no merge: the unit keeps its own, and its row says so.
            stay.front().Note = texts::kMarksDiffer;
            left.push_back(std::move(stay.front()));
        } else {
            // With two or more rows left unticked, nothing is written and the rows stay in the
            // list.
            for (TDuplicateUnit& row : stay) left.push_back(std::move(row));
        }
        i = end;
    }
    rows = std::move(left);
    return counts;
}

std::string GetRecodeZbFile(const api::TTask& task)
{
    // The file is looked up in the task's resource folder.
    return fs::Resolve(task.GetResourcePath() + "/", texts::kRecodeZbFile);
}

std::vector<std::string> ReadRecodeIndicators(const api::TTask& task)
{
    std::vector<std::string> cells;
    // A file that is missing or cannot be opened gives an empty list, because the first read
    // already fails.
    std::ifstream in(GetRecodeZbFile(task), std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Each line is cut at the first character of code 2, converted from GBK, then trimmed;
        // lines that are blank after this are skipped.
        const std::string cell = lib::Trim(enc::GbkToUtf8(line.substr(0, line.find('\x02'))));
        if (!cell.empty()) cells.push_back(cell);
    }
    return cells;
}

std::vector<TListEnterprise> ReadEnterpriseList(const std::string& file)
{
    std::ifstream in(file, std::ios::binary);
    // The exception carries only the file name.
    if (!in) throw Exception(file);
    std::vector<TListEnterprise> list;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line.front() == '#') continue;
        std::vector<std::string> fields;
        for (std::size_t from = 0;;) {
            const std::size_t tab = line.find('\t', from);
            // Consecutive tabs give empty fields. The last field runs to the end of the line.
            fields.push_back(line.substr(from, tab == std::string::npos ? std::string::npos : tab - from));
            if (tab == std::string::npos) break;
            from = tab + 1;
        }
        // The third field is never used; lines with fewer than four fields are dropped.
        if (fields.size() < 4 || fields[3] != "0") continue;
        list.push_back({enc::GbkToUtf8(fields[0]), enc::GbkToUtf8(fields[1])});
    }
    return list;
}

std::string EnterpriseListTitle(const api::TTask& task)
{
    if (!task.IsSdTask()) return {};
    // Tax type 1 gives the local list title, 2 the national one, and any other type the general
    // kChooseList.
    switch (task.GetTaxType()) {
    case 1: return texts::kChooseLocalList;
    case 2: return texts::kChooseNationalList;
    default: return texts::kChooseList;
    }
}

int MatchUnitsAgainstList(api::TTask& task, const std::vector<TListEnterprise>& list, lib::IProgress* progress)
{
    std::set<std::string, enc::TextLess> codes, names;
    if (progress) progress->SetHint(texts::kReadingList);
    for (const TListEnterprise& e : list) {
        // A code without its part past the location code matches by name only.
        if (!LegalPart(e.Code).empty()) codes.insert(LegalPart(e.Code));
        names.insert(e.Name);
        Step(progress);
    }
    if (progress) progress->SetHint(texts::kReadingUnits);
    xbase::Table& table = InfoTable(task);
    // The filter list is created on first use and then cleared, so it holds only this match's
    // record numbers.
    if (!task.QueryRecNos) task.QueryRecNos = std::make_unique<lib::TIntList>();
    lib::TIntList& filter = *task.QueryRecNos;
    filter.Clear();
    if (progress) progress->SetHint(texts::kMatchingList);
    api::TTablePosition keep(table, api::kMainIndexTag);
    const std::string bbq = api::PadBbq(task.CurrentBbq);
    // The walk starts at the period's first key and stops at the first record of another period.
    for (bool found = api::SeekKey(table, bbq); found; found = api::SeekNextKey(table, bbq)) {
        if (api::RecGetBtype(table) == "0") {
            const std::string code = api::RecGetUserid(table);
            const std::string part = LegalPart(code);
            if ((!part.empty() && codes.contains(part)) || names.contains(api::RecGetUsername(table)))
                filter.Add(static_cast<std::int32_t>(table.RecNo()));
        }
        Step(progress);
    }
    // The record numbers are sorted before the count is returned.
    filter.Sort();
    return filter.Count();
}

}  // namespace qs::units::sameunit
