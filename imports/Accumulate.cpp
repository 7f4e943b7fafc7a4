/*
 * Computes running totals and running averages in a report's data table, unit by unit and month by
 * month. Prepare sorts the periods, opens the table and pairs each source field with its target
 * field, totals first and averages after; it must run before RunAll or RunForUnits. A unit's sums
 * live in the pairs. Load reads a previous month's targets into them, and Store adds the current
 * month's sources, writes the targets back and flushes the table. The settings file naming the
 * cells is read and written here as plain name=value lines, and cell lists are expanded against
 * the report.
 */
#include "imports/Accumulate.h"

#include "imports/Texts.h"
#include "lib/FileUtils.h"
#include "lib/RpBbq.h"
#include "lib/RtlText.h"
#include "lib/uProgress.h"
#include "platform/base/Error.h"
#include "platform/encoding/Gbk.h"
#include "platform/ui/UserInteraction.h"
#include "platform/xbase/Table.h"
#include "share/api/report/DataCell.h"
#include "share/api/report/Report.h"
#include "share/api/storage/DbfAccess.h"
#include "share/api/storage/RpDataset.h"
#include "share/api/storage/RpRecord.h"
#include "share/api/task/CellArrays.h"
#include "share/api/task/Task.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace qs::imports {

namespace {

std::string SettingsPath(const api::TTask& task) { return task.GetResourcePath() + "/" + texts::kAccumFile; }

// The month of a period "yyyyMM--"; 1 when it is not a number.
int MonthOf(const std::string& period)
{
    // Takes characters 4 and 5 of "yyyyMM--", so "202403--" gives 3; a short text or a non-digit
    // gives 1, which Load and Store then use as the month count.
    const std::string mm = period.size() >= 6 ? period.substr(4, 2) : std::string();
    if (mm.size() != 2 || !std::isdigit(static_cast<unsigned char>(mm[0])) ||
        !std::isdigit(static_cast<unsigned char>(mm[1])))
        return 1;
    return std::stoi(mm);
}

// The comma-separated fields of a list; a field may be double-quoted (its commas kept).
std::vector<std::string> SplitFields(const std::string& text)
{
    // Starts with one empty field, so an empty text yields one empty field. Quote characters are
    // dropped: A1,"B1,C1",D1 gives A1, B1,C1 and D1.
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (char c : text) {
        if (c == '"')
            quoted = !quoted;
        else if (c == ',' && !quoted)
            fields.emplace_back();
        else
            fields.back() += c;
    }
    return fields;
}

// The cell name of a reference without its report prefix; a prefix must name the accumulating report.
std::string OwnCellName(const api::TReport& report, const std::string& ref)
{
    const std::string prefix = api::ReportPartOfRef(ref);
    // The prefix is compared trimmed and case-insensitively; a prefix naming another report
    // raises.
    if (!prefix.empty() && !enc::SameText(lib::Trim(prefix), report.Name))
        throw Exception(std::string(texts::kForeignCellHead) + report.Name + texts::kForeignCellTail);
    const std::size_t arrow = ref.find("->");
    // Keeps what follows the first "->", trimmed, so "Rep -> A1 " gives "A1".
    return lib::Trim(arrow == std::string::npos ? ref : ref.substr(arrow + 2));
}

xbase::Table& TableOf(api::TReport& report)
{
    // Opens the report's data table only when none is active, then checks again because opening
    // may not succeed.
    if (!report.CurrentTable || !report.CurrentTable->Active()) report.OpenDataTable();
    if (!report.CurrentTable || !report.CurrentTable->Active() || !report.CurrentTable->Table())
        throw Exception("can not open the table of " + report.Name);
    return *report.CurrentTable->Table();
}

void Flush(xbase::Table& table)
{
    if (int rc = table.Flush()) throw xbase::XbaseError(rc, "can not write " + table.Path());
}

}  // namespace

// ---- settings ----

bool ReadAccumSettings(const api::TTask& task, api::TAccumSettings& settings)
{
    // Cleared first, so a missing file leaves all four values empty.
    settings = {};
    const std::string path = SettingsPath(task);
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) return false;
    for (const std::string& line : lib::LoadTextLines(path)) {
        const std::size_t eq = line.find('=');
        // Lines without '=' are skipped, unknown names are ignored and a repeated name keeps its
        // last value.
        if (eq == std::string::npos) continue;
        const std::string name = enc::AsciiUpper(lib::Trim(line.substr(0, eq)));
        const std::string value = enc::AsciiUpper(lib::Trim(line.substr(eq + 1)));
        if (name == "THISTERM")
            settings.ThisTerm = value;
        else if (name == "ACCUMULATE")
            settings.Accumulate = value;
        else if (name == "THIS1TERM")
            settings.This1Term = value;
        else if (name == "AVG")
            settings.Avg = value;
    }
    return true;
}

void WriteAccumSettings(const api::TTask& task, const api::TAccumSettings& settings)
{
    std::filesystem::create_directories(task.GetResourcePath());
    const std::string text = "THISTERM=" + settings.ThisTerm + "\r\nACCUMULATE=" + settings.Accumulate +
                             "\r\nTHIS1TERM=" + settings.This1Term + "\r\nAVG=" + settings.Avg + "\r\n";
    // Lines end in CRLF and the text is converted to GBK before the atomic write; the folder is
    // made first so a task without one can still be written.
    lib::WriteFileAtomic(SettingsPath(task), enc::Utf8ToGbk(text));
}

// ---- cell lists ----

std::vector<std::string> ExpandAccumCells(api::TReport& report, const std::string& text)
{
    std::vector<std::string> names;
    for (const std::string& raw : SplitFields(text)) {
        const std::string field = lib::Trim(raw);
        // An empty field stops the list, so "A1,,B1" gives only A1.
        if (field.empty()) break;
        const std::size_t colon = field.find(':');
        if (colon == std::string::npos) {
            names.push_back(OwnCellName(report, field));
            continue;
        }
        const std::string range =
            OwnCellName(report, field.substr(0, colon)) + ":" + OwnCellName(report, field.substr(colon + 1));
        api::TCellNames cells;
        api::ExpandCellRange(report, range, cells);
        for (auto& cell : cells) names.push_back(std::move(cell.first));
    }
    return names;
}

bool CheckAccumPair(api::TTask& task, api::TReport& report, const std::string& thisCells,
                    const std::string& sumCells)
{
    for (const std::string* side : {&thisCells, &sumCells})
        if (!api::CheckCellMappingMsg(task, report.Name + "=" + *side, true).empty()) return false;
    try {
        // Both lists must expand to the same number of cells; expansion errors such as a foreign
        // prefix are shown and also give false.
        if (ExpandAccumCells(report, thisCells).size() == ExpandAccumCells(report, sumCells).size())
            return true;
        ui::ShowError(texts::kCountMismatch);
    } catch (const Exception& e) {
        ui::ShowError(e.what());
    }
    return false;
}

std::string PreviousAccumPeriod(const std::string& period)
{
    // January ("yyyy01--") has no previous period, so totals restart each year; any other month
    // steps back one month with BbqBack.
    if (period.size() >= 6 && period.compare(4, 2, "01") == 0) return {};
    return lib::BbqBack(period, lib::bkMonth, 1);
}

// ---- the accumulator ----

TcalcAccum::TcalcAccum(api::TTask& task, api::TReport& report) : m_task(task), m_report(report) {}

void TcalcAccum::Prepare(const api::TAccumSettings& cells, const std::vector<std::string>& periods)
{
    m_periods = periods;
    // Sorted as text, which puts "yyyyMM--" periods in calendar order; RunForUnits relies on it to
    // carry sums forward.
    std::sort(m_periods.begin(), m_periods.end());
    m_table = &TableOf(m_report);
    const std::vector<std::string> thisTerm = ExpandAccumCells(m_report, cells.ThisTerm);
    const std::vector<std::string> sums = ExpandAccumCells(m_report, cells.Accumulate);
    const std::vector<std::string> this1Term = ExpandAccumCells(m_report, cells.This1Term);
    const std::vector<std::string> avgs = ExpandAccumCells(m_report, cells.Avg);
    // A missing partner (the sums or averages list shorter than its source list), an unknown cell
    // or a cell without a table field raises kNoField.
    auto field = [this](const std::vector<std::string>& names, std::size_t i) {
        const api::TDataCell* cell = i < names.size() ? m_report.FindDataCell(names[i]) : nullptr;
        xbase::Field* found = cell ? m_table->FieldByName(cell->GetDbFieldName()) : nullptr;
        if (!found) throw Exception(texts::kNoField);
        return found;
    };
    m_pairs.clear();
    // Pairs below m_summed map ThisTerm to Accumulate as totals; the rest map This1Term to Avg as
    // averages.
    m_summed = thisTerm.size();
    for (std::size_t i = 0; i < thisTerm.size(); ++i)
        m_pairs.push_back({field(thisTerm, i), field(sums, i), 0});
    for (std::size_t i = 0; i < this1Term.size(); ++i)
        m_pairs.push_back({field(this1Term, i), field(avgs, i), 0});
}

void TcalcAccum::Clear()
{
    for (TPair& pair : m_pairs) pair.Sum = 0;
}

bool TcalcAccum::Load(const std::string& period, const std::string& userid, const std::string& btype,
                      bool averages)
{
    // Sums are zeroed first, so a missing record leaves them at zero and returns false.
    Clear();
    if (!api::SeekRecordKey(*m_table, period, userid, btype)) return false;
    // The month of the loaded period, not of the one being calculated: a stored March average of
    // 100 loads as a sum of 300.
    const int month = MonthOf(period);
    // With averages false only the totals are loaded; average sums stay zero, and Store then
    // treats them as having no history.
    for (std::size_t i = 0; i < m_pairs.size(); ++i) {
        const double stored = api::DbfFieldToFloat(m_pairs[i].Target);
        // A stored average stands for the sum of the months so far.
        if (i < m_summed)
            m_pairs[i].Sum = stored;
        else if (averages)
            m_pairs[i].Sum = month * stored;
    }
    return true;
}

void TcalcAccum::Store(const std::string& period, const std::string& userid, const std::string& btype)
{
    // With no record for this unit and period, nothing is written or flushed.
    if (!api::SeekRecordKey(*m_table, period, userid, btype)) return;
    const int month = MonthOf(period);
    for (std::size_t i = 0; i < m_pairs.size(); ++i) {
        TPair& pair = m_pairs[i];
        const double value = api::DbfFieldToFloat(pair.Source);
        if (i < m_summed) {
            pair.Sum += value;
            // A total is the loaded previous total plus this month's source, written back at once.
            api::DbfFieldSetFloat(*pair.Target, pair.Sum);
            continue;
        }
        // Without history this month's value counts for every month so far.
        if (pair.Sum == 0 && month > 1)
            pair.Sum = value * month;
        else
            pair.Sum += value;
        // The average is the running sum over the month count, truncated toward zero. A loaded
        // March average of 100 gives 300, an April source of 140 makes 440, and 110 is written.
        // With no history, April's 140 becomes 560 and 140 is written.
        api::DbfFieldSetFloat(*pair.Target, std::trunc(pair.Sum / month));
    }
    // Flushed once per unit and period, after every pair is written.
    Flush(*m_table);
}

void TcalcAccum::CalcUnit(const std::string& period, const std::string& userid, const std::string& btype)
{
    Clear();
    std::string previous = PreviousAccumPeriod(period);
    // When the previous month has no record, steps back month by month down to January and loads
    // totals only; the first record found supplies them, and if none is found the sums stay zero.
    if (!previous.empty() && !Load(previous, userid, btype, true)) {
        while (MonthOf(previous) > 1) {
            previous = lib::BbqBack(previous, lib::bkMonth, 1);
            if (Load(previous, userid, btype, false)) break;
        }
    }
    Store(period, userid, btype);
}

namespace {

// The progress of a run over count units.
class TAccumProgress {
public:
    explicit TAccumProgress(std::int64_t count)
        : m_run(texts::kProgressHead + std::to_string(count) + texts::kProgressTail)
    {
        // The maximum is the unit count narrowed to int.
        lib::HZWaitObj().SetMax(static_cast<int>(count));
    }
    void Step() { lib::HZWaitObj().Step(); }

private:
    lib::THZWaitRun m_run;
};

}  // namespace

void TcalcAccum::RunAll()
{
    xbase::Table* xxb = m_task.XxbTable();
    if (!xxb) throw Exception("no information table");
    std::vector<std::vector<std::int64_t>> units;
    std::int64_t count = 0;
    // All record numbers are gathered before any calculation so the progress maximum covers every
    // period.
    for (const std::string& period : m_periods) {
        std::vector<std::int64_t>& recNos = units.emplace_back();
        const std::string prefix = api::PadBbq(period);
        // Each information-table record whose key starts with the padded period counts as one unit
        // of that period.
        for (bool found = api::SeekKey(*xxb, prefix); found; found = api::SeekNextKey(*xxb, prefix))
            recNos.push_back(xxb->RecNo());
        count += static_cast<std::int64_t>(recNos.size());
    }
    TAccumProgress progress(count);
    for (std::size_t p = 0; p < m_periods.size(); ++p)
        for (std::int64_t recNo : units[p]) {
            // A negative return from DbfGoRecord raises.
            if (api::DbfGoRecord(*xxb, recNo) < 0) throw Exception("d4go failed!");
            CalcUnit(m_periods[p], api::RecGetUserid(*xxb), api::RecGetBtype(*xxb));
            progress.Step();
        }
}

void TcalcAccum::RunForUnits(const std::vector<std::int64_t>& xxbRecNos)
{
    xbase::Table* xxb = m_task.XxbTable();
    if (!xxb) throw Exception("no information table");
    // Without periods nothing runs, not even the progress display.
    if (m_periods.empty()) return;
    TAccumProgress progress(static_cast<std::int64_t>(m_periods.size() * xxbRecNos.size()));
    for (std::int64_t recNo : xxbRecNos) {
        if (api::DbfGoRecord(*xxb, recNo) < 0) throw Exception("d4go failed!");
        const std::string userid = api::RecGetUserid(*xxb);
        const std::string btype = api::RecGetBtype(*xxb);
        Clear();
        // January of the first period's year counts as carried: a run from February starts from zero.
        std::string last = m_periods.front().substr(0, 4) + "01--";
        for (const std::string& period : m_periods) {
            const std::string previous = PreviousAccumPeriod(period);
            if (previous.empty())
                Clear();
            else if (previous != last)
                Load(previous, userid, btype, false);
            Store(period, userid, btype);
            last = period;
            progress.Step();
        }
    }
}

}  // namespace qs::imports
