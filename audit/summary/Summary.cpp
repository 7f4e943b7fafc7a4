#include "audit/summary/Summary.h"

#include "audit/summary/BatchSum.h"
#include "audit/summary/ListSummary.h"
#include "audit/summary/Texts.h"
#include "lib/RtlText.h"
#include "lib/uProgress.h"
#include "platform/base/Error.h"
#include "platform/base/Seam.h"
#include "platform/ui/UserInteraction.h"
#include "platform/xbase/Index.h"
#include "platform/xbase/Table.h"
#include "share/api/report/CalcSwitches.h"
#include "share/api/report/DataCell.h"
#include "share/api/report/Report.h"
#include "share/api/seams/FormulaSeam.h"
#include "share/api/storage/DbfAccess.h"
#include "share/api/storage/RpDataset.h"
#include "share/api/storage/RpRecord.h"
#include "share/api/storage/TablePosition.h"
#include "share/api/storage/UserList.h"
#include "share/api/task/Task.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <set>

namespace qs::audit {

namespace {

using api::TReport;
using api::TTask;

std::string CycleMessage(const std::string& userid, const std::string& username)
{
    std::string text = texts::kUnitCycle;
    text.replace(text.find("%s"), 2, userid);
    text.replace(text.find("%s", userid.size()), 2, username);
    return text;
}

[[noreturn]] void RaiseCycle(xbase::Table& xxb)
{
    throw Exception(CycleMessage(api::RecGetUserid(xxb), api::RecGetUsername(xxb)));
}

void Flush(xbase::Table& table)
{
    if (int rc = table.Flush()) throw xbase::XbaseError(rc, "can not write " + table.Path());
}

void GoRecord(xbase::Table& table, std::int64_t recNo)
{
    if (api::DbfGoRecord(table, recNo) < 0) throw Exception("d4go failed!");
}

// The report's table in the current dataset, opened when needed; nullptr when it has none.
xbase::Table* TableOf(TReport& report)
{
    if (report.IsXxb() && report.Task) return report.Task->XxbTable();
    if (!report.CurrentTable || !report.CurrentTable->Active()) report.OpenDataTable();
    return report.CurrentTable && report.CurrentTable->Active() ? report.CurrentTable->Table() : nullptr;
}

// The reports a run sums, from the caller's list: a variable-length table summed as a list of totals needs
// a total row; any other report must be marked for summary, except the information report.
std::vector<TReport*> ReportsToSum(const std::vector<TReport*>& reports)
{
    std::vector<TReport*> kept;
    for (TReport* report : reports) {
        if (!report) continue;
        if (report->IsPlanar()) {
            if (report->D2GatherType == 2 && !report->HasRowsAfterDataRow()) continue;
        } else if (!report->IsAutoSum && !report->IsXxb()) {
            continue;
        }
        kept.push_back(report);
    }
    return kept;
}

// One fixed report of a run: its table and the fields of its summed cells with their totals.
struct TReportSums {
    TReport* Report = nullptr;
    xbase::Table* Table = nullptr;
    bool IsXxb = false;
    std::vector<std::string> Fields;
    std::vector<long double> Totals;
};

// The information report's integer cell named "户数": it receives each summary unit's count.
const api::TDataCell* UnitCountCell(const TTask& task)
{
    const TReport* xxb = task.GetXxbReport();
    if (!xxb) return nullptr;
    for (const api::TDataCell* cell : xxb->DataCells)
        if (cell && cell->DataType == api::dtI && lib::Trim(cell->DetailName) == "户数") return cell;
    return nullptr;
}

class TUnitSummer {
public:
    // wholePeriod: the run reads most units of the period (a recursive run), the lists' rows all at once.
    // referenced: the reports that read other reports (CollectReferencedReports).
    TUnitSummer(TTask& task, xbase::Table& xxb, const std::vector<TReport*>& reports, bool wholePeriod,
                const std::vector<std::string>& referenced)
        : m_task(task), m_xxb(xxb)
    {
        // Every fixed report calculates at each summary unit written, in task order; then the reports that
        // read others calculate again over what those now hold.
        for (const api::TReportItem& item : task.Reports)
            if (item.Object && !item.Object->IsPlanar()) m_calculated.push_back(item.Object.get());
        for (const std::string& name : referenced)
            if (TReport* report = task.FindReport(name); report && !report->IsPlanar())
                m_calculated.push_back(report);
        for (TReport* report : reports) {
            // Variable-length tables and query lists are summed row by row in their own ways.
            if (report->IsPlanar()) {
                if (xbase::Table* table = TableOf(*report))
                    m_lists.push_back(
                        {report, table, std::make_unique<TListRows>(*report, *table, wholePeriod)});
                continue;
            }
            TReportSums sums;
            sums.Report = report;
            sums.IsXxb = report->IsXxb();
            sums.Table = sums.IsXxb ? &xxb : TableOf(*report);
            if (!sums.Table) continue;
            for (const api::TDataCell* cell : report->DataCells)
                if (cell && cell->IsAutoSum()) sums.Fields.push_back(cell->GetDbFieldName());
            m_reports.push_back(std::move(sums));
        }
        // Other reports' records are found by their key on MainIndex for the whole run.
        for (TReportSums& sums : m_reports)
            if (!sums.IsXxb)
                m_positions.push_back(std::make_unique<api::TTablePosition>(*sums.Table, api::kMainIndexTag));
        // The lists' rows too; their tables are written in one bulk run, the index pages reaching the disk
        // once at its end rather than once for every summary unit.
        for (const TList& list : m_lists) {
            m_positions.push_back(std::make_unique<api::TTablePosition>(*list.Table, api::kMainIndexTag));
            m_listRuns.push_back(std::make_unique<xbase::BulkWrite>(*list.Table));
        }
    }

    // Ends the lists' bulk runs; a failure to write them raises.
    void Finish()
    {
        for (const auto& run : m_listRuns) run->End();
    }

    // Sums the summary unit at the information record recNo; its unit count.
    int SumAt(std::int64_t recNo, bool recursive)
    {
        if (!m_summing.insert(recNo).second) {
            GoRecord(m_xxb, recNo);
            RaiseCycle(m_xxb);
        }
        GoRecord(m_xxb, recNo);
        const std::string bbq = api::RecGetBbq(m_xxb);
        const std::string userid = api::RecGetUserid(m_xxb);
        const std::string btype = lib::Trim(api::RecGetBtype(m_xxb));
        std::vector<std::vector<long double>> totals;
        for (const TReportSums& sums : m_reports) totals.emplace_back(sums.Fields.size(), 0.0L);
        std::vector<std::unique_ptr<TListSummer>> lists;
        for (const TList& list : m_lists) {
            lists.push_back(std::make_unique<TListSummer>(m_task, *list.Report, *list.Table, *list.Rows));
            lists.back()->Prepare();
        }

        int count = 0;
        const std::vector<std::int64_t> children = KeyRecords(m_xxb, api::PadBbq(bbq) + api::PadUpid(userid));
        for (std::int64_t child : children) {
            GoRecord(m_xxb, child);
            int childCount = 1;
            if (recursive && api::RecIsSummaryUnit(m_xxb)) {
                childCount = SumAt(child, true);
                GoRecord(m_xxb, child);
            }
            AddChild(totals);
            for (const auto& list : lists) list->AddChild(m_xxb);
            if (IBatchSumProgress* batch = BatchWaitMode())
                batch->StepInner();
            else
                lib::HZWaitObj().Step();
            count += childCount;
        }
        GoRecord(m_xxb, recNo);
        Write(bbq, userid, btype, totals, count, lists);
        m_summing.erase(recNo);
        return count;
    }

private:
    // Adds the records of the information table's current record's unit.
    void AddChild(std::vector<std::vector<long double>>& totals)
    {
        const std::string bbq = api::RecGetBbq(m_xxb);
        const std::string userid = api::RecGetUserid(m_xxb);
        const std::string btype = api::RecGetBtype(m_xxb);
        for (std::size_t r = 0; r < m_reports.size(); ++r) {
            const TReportSums& sums = m_reports[r];
            if (!sums.IsXxb && !api::SeekRecordKey(*sums.Table, bbq, userid, btype)) continue;
            for (std::size_t f = 0; f < sums.Fields.size(); ++f) {
                const xbase::Field* field = sums.Table->FieldByName(sums.Fields[f]);
                if (!field) continue;
                const double value = api::DbfFieldToFloat(field);
                if (value != 0) totals[r][f] += value;
            }
        }
    }

    // Writes the summary unit's records. Each fixed report's record takes its sums and the results of its
    // formulas over them in one write, so that a run cut off anywhere leaves no record whose sums and
    // calculated cells disagree. The lists are written between, reading the new sums as the formulas do.
    void Write(const std::string& bbq, const std::string& userid, const std::string& btype,
               const std::vector<std::vector<long double>>& totals, int count,
               const std::vector<std::unique_ptr<TListSummer>>& lists)
    {
        // The formulas read the records of the current key through the main tag, and earlier periods from
        // the reports' caches, filled before any record changes: nothing moves a table until the flush.
        api::TTablePosition mainIndex(m_xxb, api::kMainIndexTag);
        api::TSwitchGuard batchMode(api::CalcSwitches().BatchModeFlag, true);
        m_task.LoadPeriodOffsetValues(bbq, userid, btype);
        std::vector<xbase::Table*> changed{&m_xxb};
        const auto putSums = [&](std::size_t r) {
            const TReportSums& sums = m_reports[r];
            xbase::Table& table = *sums.Table;
            if (!sums.IsXxb && !api::SeekRecordKey(table, bbq, userid, btype))
                api::DbfGoRecord(table, api::AppendKeyRecord(&table, bbq, userid, btype, "", ""));
            for (std::size_t f = 0; f < sums.Fields.size(); ++f) {
                if (!table.FieldByName(sums.Fields[f])) continue;
                const double value = static_cast<double>(totals[r][f]);
                if (value != 0)
                    api::DbfSetFloat(table, sums.Fields[f], value);
                else
                    api::DbfSetFieldText(table, sums.Fields[f], "");
            }
            changed.push_back(&table);
        };
        try {
            for (std::size_t r = 0; r < m_reports.size(); ++r)
                if (!m_reports[r].IsXxb) putSums(r);
            // The lists' copies walk the information table: its record changes after them.
            for (const auto& list : lists) list->Write(bbq, userid, btype);
            for (std::size_t r = 0; r < m_reports.size(); ++r)
                if (m_reports[r].IsXxb) putSums(r);
            if (const api::TDataCell* countCell = UnitCountCell(m_task)) {
                const std::string field = countCell->GetDbFieldName();
                if (m_xxb.FieldByName(field)) api::DbfSetFieldText(m_xxb, field, std::to_string(count));
            }
            api::IFormulaSeam& formulas = Seam<api::IFormulaSeam>();
            for (TReport* report : m_calculated) {
                formulas.CalcFormulaCells(*report, false);
                formulas.CalcSequenceCells(*report, false, false);
                if (report->MainTable && report->MainTable->Table())
                    changed.push_back(report->MainTable->Table());
            }
        } catch (...) {
            // Nothing half made reaches the disk with a later move of the table.
            for (xbase::Table* table : changed) table->RefreshRecord();
            throw;
        }
        for (xbase::Table* table : changed) Flush(*table);
    }

    TTask& m_task;
    xbase::Table& m_xxb;
    std::vector<TReportSums> m_reports;
    // A list-kind report, its table and the run's rows of it.
    struct TList {
        TReport* Report;
        xbase::Table* Table;
        std::unique_ptr<TListRows> Rows;
    };
    std::vector<TList> m_lists;
    std::vector<std::unique_ptr<api::TTablePosition>> m_positions;
    std::vector<std::unique_ptr<xbase::BulkWrite>> m_listRuns;  // after m_positions: they end first
    std::set<std::int64_t> m_summing;    // the units being summed, from the first one down
    std::vector<TReport*> m_calculated;  // the reports calculated at each unit, in their order
};

// The information records of the chain: the unit named, then with upward its upper units, records of upper
// summary units that the unit list holds appended where missing. unitsAdded tells whether any was.
std::vector<std::int64_t> BuildChain(TTask& task, xbase::Table& xxb, const std::string& userId, bool upward,
                                     bool& unitsAdded)
{
    std::vector<std::int64_t> chain;
    const std::string& bbq = task.CurrentBbq;
    api::TTablePosition mainIndex(xxb, api::kMainIndexTag);
    mainIndex.KeepRecord();
    std::string code = lib::Trim(userId);
    while (!code.empty() && !(upward && code == "--")) {
        if (api::SeekRecordKey(xxb, bbq, code, "9")) {
            if (std::find(chain.begin(), chain.end(), xxb.RecNo()) != chain.end()) RaiseCycle(xxb);
            chain.push_back(xxb.RecNo());
        } else {
            if (!upward) break;
            api::TUserList& units = task.GetUserList();
            if (!units.Locate(code, "9")) break;
            const int recNo = api::AppendKeyRecord(&xxb, bbq, code, "9", units.GetUserName(), units.GetUpid());
            Flush(xxb);
            GoRecord(xxb, recNo);
            chain.push_back(recNo);
            unitsAdded = true;
        }
        if (!upward) break;
        code = lib::Trim(api::RecGetUpid(xxb));
    }
    return chain;
}

}  // namespace

std::vector<TReport*> DataReports(TTask& task)
{
    std::vector<TReport*> reports;
    for (const api::TReportItem& item : task.Reports)
        if (item.Object && item.Object->IsBasicKind()) reports.push_back(item.Object.get());
    return reports;
}

bool SumUnit(TTask& task, const std::vector<TReport*>& reports, const std::string& userId, bool recursive,
             bool upward)
{
    TReport* xxbReport = task.GetXxbReport();
    xbase::Table* xxb = task.XxbTable();
    if (!xxbReport || !xxb) return false;
    const std::vector<TReport*> summed = ReportsToSum(reports);
    api::TSwitchGuard sheetMode(api::CalcSwitches().SheetModeFlag, false);
    const std::vector<std::string> referenced = Seam<api::IFormulaSeam>().CollectReferencedReports(task);

    bool unitsAdded = false;
    const std::vector<std::int64_t> chain = BuildChain(task, *xxb, userId, upward, unitsAdded);
    if (chain.empty()) return unitsAdded;
    {
        api::TTablePosition treeIndex(*xxb, api::kTreeIndexTag);
        treeIndex.KeepRecord();
        // A batch shows its own window, which counts the units instead.
        std::optional<lib::THZWaitRun> progress;
        if (!BatchWaitMode()) progress.emplace(texts::kSumming);
        TUnitSummer summer(task, *xxb, summed, recursive, referenced);
        for (std::size_t i = 0; i < chain.size(); ++i) summer.SumAt(chain[i], recursive && i == 0);
        summer.Finish();
    }
    GoRecord(*xxb, chain.back());
    return unitsAdded;
}

std::vector<std::string> PrepareLowerSummaryRecords(TTask& task, const std::string& unitId)
{
    std::vector<std::string> added;
    xbase::Table* xxb = task.XxbTable();
    if (!xxb) return added;
    api::TUserList& units = task.GetUserList();
    const std::string top = lib::Trim(unitId);
    if (!units.Locate(top, "9")) return added;
    std::vector<std::string> summaries;
    units.ForEachChild(
        top,
        [&summaries](api::TUserList& list) {
            if (lib::Trim(list.GetBtype()) == "9") summaries.push_back(lib::Trim(list.GetUserId()));
        },
        true);
    const std::string& bbq = task.CurrentBbq;
    api::TTablePosition keep(*xxb, api::kTreeIndexTag);
    auto hasReportingBaseUnit = [&](const std::string& code) {
        api::TTablePosition tree(*xxb, api::kTreeIndexTag);
        for (std::int64_t recNo : KeyRecords(*xxb, api::PadBbq(bbq) + api::PadUpid(code))) {
            GoRecord(*xxb, recNo);
            if (lib::Trim(api::RecGetBtype(*xxb)) == "0") return true;
        }
        return false;
    };
    auto hasSummaryRecord = [&](const std::string& code) {
        api::TTablePosition main(*xxb, api::kMainIndexTag);
        return api::SeekRecordKey(*xxb, bbq, code, "9");
    };
    for (const std::string& summary : summaries) {
        if (!hasReportingBaseUnit(summary)) continue;
        std::set<std::string> visited;  // a unit list whose upper codes run in a circle ends the walk
        for (std::string code = summary; code != top && visited.insert(code).second;) {
            if (!units.Locate(code, "9")) break;
            const std::string upid = lib::Trim(units.GetUpid());
            if (upid == "--") break;
            if (std::find(added.begin(), added.end(), code) == added.end() && !hasSummaryRecord(code)) {
                const int recNo = api::AppendKeyRecord(xxb, bbq, code, "9", units.GetUserName(), upid);
                GoRecord(*xxb, recNo);
                api::RecSetOption(*xxb, "0");
                Flush(*xxb);
                added.push_back(code);
            }
            code = upid;
        }
    }
    return added;
}

int AttachOrphanRecords(TTask& task, const std::string& unitId)
{
    const std::string upper = lib::Trim(unitId);
    xbase::Table* xxb = task.XxbTable();
    if (upper.empty() || !task.GetXxbReport() || !xxb) return 0;
    api::TTablePosition keep(*xxb, api::kTreeIndexTag);
    const std::vector<std::int64_t> orphans = KeyRecords(*xxb, api::PadBbq(task.CurrentBbq) + api::PadUpid(""));
    int changed = 0;
    for (std::int64_t recNo : orphans) {
        GoRecord(*xxb, recNo);
        // The unit itself would become its own upper unit.
        if (api::RecGetUserid(*xxb) == upper) continue;
        api::RecSetUpid(*xxb, upper);
        Flush(*xxb);
        ++changed;
    }
    return changed;
}

bool ShowSummaryNotice(const std::string& text, bool& upward, bool& recursive)
{
    ui::ChoiceRequest request;
    request.caption = texts::kNoticeCaption;
    request.text = text + "\r\n\r\n" + texts::kNoticeHintLabel + texts::kNoticeHint;
    request.checkTexts = {texts::kNoticeRecursive};
    request.buttonTexts = {texts::kNoticeOk, texts::kNoticeCancel};
    const int answer = ui::Port().ShowChoice(request);
    upward = true;
    recursive = (answer & ui::kChoiceCheck1) != 0;
    return (answer & ui::kChoiceClosed) == 0 && (answer & 0x0F) == 1;
}

}  // namespace qs::audit
