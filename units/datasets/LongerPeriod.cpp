/*
 * Adds the data of the short periods that make up one long period into a destination task, unit by
 * unit. TLongerPeriodMerge pairs reports by position and walks the source information table over
 * each short period. For each unit it first makes sure the destination information record exists,
 * then copies or sums every paired report's cells into the unit's long-period record and flushes
 * it. Destination information records are remembered in first-touch order, and after all periods
 * are merged each of those units is recalculated report by report.
 */
#include "units/datasets/LongerPeriod.h"

#include "units/datasets/Texts.h"

#include "lib/BbqRange.h"
#include "lib/NumFormat.h"
#include "lib/NumberText.h"
#include "lib/uProgress.h"
#include "platform/base/App.h"
#include "platform/base/Error.h"
#include "platform/base/Seam.h"
#include "platform/xbase/Table.h"
#include "share/api/Texts.h"
#include "share/api/report/CalcSwitches.h"
#include "share/api/report/DataCell.h"
#include "share/api/report/Report.h"
#include "share/api/seams/FormulaSeam.h"
#include "share/api/storage/RpDataset.h"
#include "share/api/storage/RpRecord.h"
#include "share/api/task/Task.h"

#include <algorithm>
#include <memory>
#include <set>
#include <vector>

namespace qs::units::datasets {

namespace {

// The current table if one is set, else the main table; null when that table is missing or not
// active, so callers treat an inactive table like an absent one.
api::TRpDataset* TableOf(api::TReport& report)
{
    api::TRpDataset* t = report.CurrentTable ? report.CurrentTable : report.MainTable.get();
    return t && t->Active() ? t : nullptr;
}

// On a nonzero flush code the error is taken off the engine and the record re-read before the code
// is thrown with the table's path.
void FlushTable(xbase::Table& table)
{
    if (int rc = table.Flush()) {
        table.GetEngine().TakeErrorCode();
        table.RefreshRecord();
        throw xbase::XbaseError(rc, api::texts::kWriteRecordFailed + table.Path());
    }
}

bool IsNumberType(char type) { return type == 'I' || type == 'N'; }

class TLongerPeriodMerge {
public:
    TLongerPeriodMerge(api::TTask& source, api::TTask& destination, std::string dstPeriod)
        : m_src(source), m_dst(destination), m_period(std::move(dstPeriod))
    {
        // Pairs run up to the shorter report list; a pair is skipped when either report is
        // missing, the source is variable-length, or either side has no active table.
        const std::size_t n = std::min(source.Reports.size(), destination.Reports.size());
        for (std::size_t i = 0; i < n; ++i) {
            api::TReport* s = source.Reports[i].Object.get();
            api::TReport* d = destination.Reports[i].Object.get();
            if (!s || !d || s->IsPlanar() || !TableOf(*s) || !TableOf(*d)) continue;
            m_pairs.push_back({s, d});
        }
    }

    void Run()
    {
        std::vector<std::string> periods;
        // Every short period is merged before the single recalculation, so formulas see the full
        // sums.
        lib::ListSubBbqs(m_dst.BbqType, m_src.BbqType, m_period, periods);
        for (const std::string& p : periods) MergeShorterPeriod(p);
        Recalculate();
    }

private:
    struct TPair {
        api::TReport* Source;
        api::TReport* Destination;
    };

    void MergeShorterPeriod(const std::string& period)
    {
        xbase::Table* xxb = m_src.XxbTable();
        if (!xxb) return;
        const std::string bbq = api::PadBbq(period);
        for (bool found = api::SeekKey(*xxb, bbq); found; found = api::SeekNextKey(*xxb, bbq)) {
            const std::int64_t at = xxb->RecNo();
            MergeUnit(*xxb);
            // Going back to the unit's own record before the next seek lets the walk of the period
            // continue from this unit, whatever position MergeUnit left behind.
            api::DbfGoRecord(*xxb, at);
            lib::HZWaitObj().Step();
        }
    }

    void MergeUnit(xbase::Table& xxb)
    {
        const std::string userid = api::RecGetUserid(xxb), upid = api::RecGetUpid(xxb);
        const std::string btype = api::RecGetBtype(xxb), name = api::RecGetUsername(xxb);
        const std::string srcKey = api::MakeRecordKey(api::RecGetBbq(xxb), userid, btype);
        const std::string dstKey = api::MakeRecordKey(m_period, userid, btype);
        // Whether the unit is new in this run is decided at the information report, before any report is
        // written, so that a report listed before it sums alike.
        bool first = true;
        for (const TPair& pair : m_pairs) {
            if (!pair.Destination->IsXxb()) continue;
            xbase::Table& dst = *TableOf(*pair.Destination)->Table();
            if (!api::SeekKey(dst, dstKey)) api::AppendKeyRecord(&dst, m_period, userid, btype, name, upid);
            // first is true only the first time this destination record is touched in the run: a
            // unit present in three short periods is first only in the earliest one, and the later
            // ones add to its values.
            first = m_touched.insert(dst.RecNo()).second;
            if (first) m_order.push_back(dst.RecNo());
        }
        for (const TPair& pair : m_pairs) {
            xbase::Table& src = *TableOf(*pair.Source)->Table();
            xbase::Table& dst = *TableOf(*pair.Destination)->Table();
            const bool info = pair.Source->IsXxb();
            // The information report is taken as having data without a seek; any other report has
            // data only when the unit has a record in it for the short period.
            const bool hasData = info || api::SeekKey(src, srcKey);
            if (!api::SeekKey(dst, dstKey)) api::AppendKeyRecord(&dst, m_period, userid, btype, name, upid);
            const auto& from = pair.Source->DataCells;
            const auto& into = pair.Destination->DataCells;
            if (hasData) {
                for (std::size_t j = 0; j < into.size() && j < from.size(); ++j) {
                    std::string value = from[j]->GetFieldText(src);
                    // Worked example: a number cell holding 10, 20 and 30 in three short periods
                    // is written 10, then 10+20=30, then 30+30=60; text that is not a number
                    // counts as 0, and other field types take the later period's text.
                    if (!first && IsNumberType(into[j]->GetTypeChar())) {
                        const long double sum =
                            lib::TextToFloatDef(into[j]->GetFieldText(dst), 0) + lib::TextToFloatDef(value, 0);
                        value = lib::FloatToStrGeneral(sum);
                    }
                    into[j]->WriteValueToDataset(dst, value);
                }
            } else if (first) {
                for (api::TDataCell* cell : into) cell->WriteValueToDataset(dst, "");
            }
            if (info) api::RecSetUpid(dst, upid);
            FlushTable(dst);
        }
    }

    void Recalculate()
    {
        xbase::Table* xxb = m_dst.XxbTable();
        if (!xxb) return;
        api::TSwitchGuard sheetMode(api::CalcSwitches().SheetModeFlag, false);
        for (std::int64_t recNo : m_order) {
            if (api::DbfGoRecord(*xxb, recNo) <= 0) continue;  // gone meanwhile: nothing to calculate
            // The task's current period, code and kind are pointed at the unit so the
            // recalculation works on its records; they stay on the last unit recalculated.
            m_dst.CurrentBbq = api::RecGetBbq(*xxb);
            m_dst.CurrentUserid = api::RecGetUserid(*xxb);
            m_dst.CurrentBtype = api::RecGetBtype(*xxb);
            const std::string key =
                api::MakeRecordKey(m_dst.CurrentBbq, m_dst.CurrentUserid, m_dst.CurrentBtype);
            for (api::TReportItem& item : m_dst.Reports) {
                api::TReport* report = item.Object.get();
                api::TRpDataset* table = report ? TableOf(*report) : nullptr;
                if (!table) continue;
                // Any report other than the information report is recalculated only where it has a
                // record under the unit's key.
                if (!report->IsXxb() && !api::SeekKey(*table->Table(), key)) continue;
                Seam<api::IFormulaSeam>().RecalcReportCells(*report, true, false);
                FlushTable(*table->Table());
            }
            lib::HZWaitObj().Step();
        }
    }

    api::TTask& m_src;
    api::TTask& m_dst;
    std::string m_period;
    std::vector<TPair> m_pairs;
    std::set<std::int64_t> m_touched;
    std::vector<std::int64_t> m_order;
};

}  // namespace

bool SameTaskStructure(api::TTask& source, api::TTask& destination)
{
    // Any missing report, inactive destination table or source report whose layout check fails on
    // the destination's table makes the structures differ.
    if (source.Reports.size() != destination.Reports.size()) return false;
    for (std::size_t i = 0; i < source.Reports.size(); ++i) {
        api::TReport* s = source.Reports[i].Object.get();
        api::TReport* d = destination.Reports[i].Object.get();
        if (!s || !d) return false;
        api::TRpDataset* table = TableOf(*d);
        if (!table || !s->CheckTableStructure(*table)) return false;
    }
    return true;
}

void MergeIntoLongerPeriod(api::TTask& source, api::TTask& destination, const std::string& dstPeriod)
{
    lib::THZWaitObj& progress = lib::HZWaitObj();
    progress.Start(texts::kProcessing);
    // The local object's destructor finishes the progress display whether the merge returns or
    // throws.
    struct TFinish {
        ~TFinish() { lib::HZWaitObj().Finish(); }
    } finish;
    TLongerPeriodMerge(source, destination, dstPeriod).Run();
}

void SendToLongerPeriod(api::TTask& source, const std::string& destinationFile)
{
    auto destination = api::TTask::Open(destinationFile, true);
    if (!lib::KindPairAllowed(destination->BbqType, source.BbqType))
        throw Exception(texts::kPeriodsIncompatible);
    destination->OpenReportTables(destination->Reports);
    if (!SameTaskStructure(source, *destination)) throw Exception(texts::kStructureDiffers);
    // Only the one long period of the destination's kind that contains the source's current period
    // is merged.
    const std::string period = lib::ParentBbq(source.BbqType, destination->BbqType, source.CurrentBbq);
    MergeIntoLongerPeriod(source, *destination, period);
}

}  // namespace qs::units::datasets
