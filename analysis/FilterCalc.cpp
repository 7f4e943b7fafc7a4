#include "analysis/FilterCalc.h"

#include <set>
#include <vector>

#include "analysis/Texts.h"
#include "lib/RtlText.h"
#include "platform/base/Error.h"
#include "platform/xbase/Index.h"
#include "platform/xbase/Table.h"
#include "share/api/report/CalcSwitches.h"
#include "share/api/report/Report.h"
#include "share/api/storage/RpDataset.h"
#include "share/api/storage/RpRecord.h"
#include "share/api/storage/TablePosition.h"
#include "share/api/task/RegisterInfo.h"
#include "share/api/task/Task.h"
#include "workbook/engine/SelectedUnits.h"

namespace qs::analysis {

namespace {

bool BtypeMatches(int btype, std::uint8_t option)
{
    if (btype < 0 || btype > 255) return false;
    switch (option) {
    case boBasicUser: return btype == 0;
    case boHzUser: return btype == 9;
    default: return btype == 0 || btype == 9;
    }
}

// Puts the record back after the scope (the index is left alone).
class TRecordKeeper {
public:
    explicit TRecordKeeper(xbase::Table& table) : m_table(table), m_recNo(table.Eof() ? 0 : table.RecNo()) {}
    ~TRecordKeeper()
    {
        // Most callbacks leave the table where it was: reading the record again would double the run's reads.
        if (m_recNo != 0 && !m_table.Eof() && m_table.RecNo() == m_recNo && !m_table.Changed()) return;
        try {
            api::DbfGoRecord(m_table, m_recNo);
        } catch (const std::exception&) {
            // Only reached while another failure is on its way out; that one is the one to report.
        }
    }
    TRecordKeeper(const TRecordKeeper&) = delete;
    TRecordKeeper& operator=(const TRecordKeeper&) = delete;

private:
    xbase::Table& m_table;
    std::int64_t m_recNo;
};

}  // namespace

TFilterCalcFactory* FilterCalcOf(const api::TanalyseObj& object)
{
    return dynamic_cast<TFilterCalcFactory*>(object.Filter());
}

void TFilterCalcFactory::Compile()
{
    UpdateReport();
    CompiledFilter.reset();
    if (lib::Trim(Filter.Zz).empty()) {
        Filter.Hz.clear();
        return;
    }
    if (!Report) throw Exception(texts::kFilterIllegal + Filter.Zz);
    Filter.Hz = api::CompileFormula(*Report, texts::kFilterCaption, Filter.Zz);
    if (lib::Trim(Filter.Hz).empty() || Filter.Hz.front() != 'L')
        throw Exception(texts::kFilterIllegal + Filter.Zz);
    CompiledFilter = api::ParseCompiledCondition(*Report, Filter.Hz);
}

bool TFilterCalcFactory::Passes(api::TReport& report)
{
    // Most tasks mark no unit suspect: then the unit's code is not read at all.
    if (Task && !Task->SuspectUnits.empty())
        if (xbase::Table* xxb = Task->XxbTable();
            xxb && !xxb->Eof() && Task->IsSuspectUnit(api::RecGetUserid(*xxb)))
            return false;
    if (!CompiledFilter) return true;
    (void)report;  // the condition was parsed with the source report's values
    return CompiledFilter->Evaluate();
}

std::unique_ptr<TFilterCalcFactory> TFilterCalcFactory::CloneFilter(const TFilterOption& option) const
{
    auto clone = std::make_unique<TFilterCalcFactory>(Owner, Task);
    clone->AssignFrom(option);
    return clone;
}

void TFilterCalcFactory::Visit(api::TReport& report, const TCallback& fn)
{
    xbase::Table* xxb = Task->XxbTable();
    TRecordKeeper keep(*xxb);
    fn(report);
}

void TFilterCalcFactory::ForEachMatch(const TCallback& callback)
{
    if (OuterIterator) {
        OuterIterator(callback);
        return;
    }
    struct TRestore {
        TFilterCalcFactory& self;
        TCallback saved;
        ~TRestore() { self.Callback = std::move(saved); }
    } restore{*this, Callback};
    Compile();
    Callback = callback;
    if (Report && Report->IsPlanar()) {
        HasTotalRows = Report->HasRowsAfterDataRow();
        if (!HasTotalRows && PlanarOption == poSum) throw Exception("");
        IterateUnits([this](api::TReport& xxb) { VisitRows(xxb); });
    } else {
        IterateUnits(callback);
    }
}

void TFilterCalcFactory::VisitRows(api::TReport& xxbReport)
{
    xbase::Table* xxb = Task->XxbTable();
    if (!Report->MainTable || !Report->MainTable->Table()) Report->OpenDataTable();
    if (!Report->MainTable || !Report->MainTable->Table()) return;
    xbase::Table& rows = *Report->MainTable->Table();
    std::string key = api::MakeRecordKey(api::RecGetBbq(*xxb), api::RecGetUserid(*xxb), api::RecGetBtype(*xxb));
    if (PlanarOption == poSingle || (PlanarOption == poAll && !HasTotalRows))
        key += "0";
    else if (PlanarOption == poSum)
        key += "1";
    (void)xxbReport;
    api::TTablePosition keep(rows, api::kMainIndexTag);
    xbase::TableIndex* index = xbase::TableIndex::Of(rows);
    if (!index || !index->Selected()) return;
    // As the units' walk: the keys read in batches, one index seek per batch, the rows through the
    // table's read-ahead instead of a seek and a read of its own each.
    Seeks += index->ForEachRecord(key, [&] {
        TRecordKeeper row(rows);
        if (Passes(*Report) && (IncludeMultiRow || !api::RecIsOptionMarked(rows))) Callback(*Report);
        return true;
    });
}

bool TFilterCalcFactory::CrossPeriodShortcut(const TCallback& fn)
{
    if (BBhRange != brSelected) return false;
    const std::vector<int> selected = workbook::SelectedUnitRecNos(*Task, false, false);
    if (selected.size() <= 1) return false;
    xbase::Table& xxb = *Task->XxbTable();
    api::TReport& info = *Task->GetXxbReport();
    std::vector<std::string> periods;
    GetBBQList(periods);
    api::TSwitchGuard sheetMode(api::CalcSwitches().SheetModeFlag, false);
    api::TTablePosition keep(xxb, api::kMainIndexTag);
    for (int recNo : selected) {
        if (api::DbfGoRecord(xxb, recNo) < 0) continue;
        const std::string userid = api::RecGetUserid(xxb);
        const std::string btype = api::RecGetBtype(xxb);
        for (const std::string& period : periods) {
            if (period == Task->CurrentBbq) {
                if (api::DbfGoRecord(xxb, recNo) < 0) continue;
            } else {
                ++Seeks;
                if (!api::SeekKey(xxb, api::PadBbq(period) + api::PadUserid(userid) + api::PadBtype(btype)))
                    continue;
            }
            if (BtypeMatches(api::RecGetBtypeInt(xxb), BtypeOption) && Passes(info)) Visit(info, fn);
        }
    }
    return true;
}

void TFilterCalcFactory::IterateUnits(const TCallback& fn)
{
    if (!fn || !Task || !Task->XxbTable() || !Task->GetXxbReport()) return;
    if (CrossPeriodShortcut(fn)) return;
    xbase::Table& xxb = *Task->XxbTable();
    api::TReport& info = *Task->GetXxbReport();
    const bool filterHere = Report == &info;
    std::vector<std::string> periods;
    GetBBQList(periods);
    api::TSwitchGuard sheetMode(api::CalcSwitches().SheetModeFlag, false);
    const bool tree = BBhRange >= brSubNodesOfCurrentNode;
    api::TTablePosition keep(xxb, tree ? api::kTreeIndexTag : api::kMainIndexTag);

    // Visits the records of a key in the selected index; with descend, below every summary unit its own
    // subordinates, depth first. path holds the units being descended, so that a chain of upper units
    // that comes back to one of them stops with a message instead of descending without end.
    std::set<std::string> path;
    std::function<void(const std::string&, const std::string&, bool)> walk =
        [&](const std::string& period, const std::string& key, bool descend) {
            xbase::TableIndex* index = xbase::TableIndex::Of(xxb);
            if (!index || !index->Selected()) return;
            // The walk reads the keys in batches: one index seek per batch, the records through the
            // table's read-ahead.
            Seeks += index->ForEachRecord(key, [&] {
                // Read before the visit: the callback may move the table.
                const int btype = api::RecGetBtypeInt(xxb);
                if (BtypeMatches(btype, BtypeOption) && (!filterHere || Passes(info))) Visit(info, fn);
                if (!descend || btype != 9) return true;
                const std::string unit = api::RecGetUserid(xxb);
                if (!path.insert(unit).second) throw Exception(texts::kUnitCycle + unit);
                walk(period, api::PadBbq(period) + api::PadUpid(unit), true);
                path.erase(unit);
                return true;
            });
        };

    for (const std::string& period : periods) {
        switch (BBhRange) {
        case brAllBBH: walk(period, api::PadBbq(period), false); break;
        case brSelected:
            for (int recNo : workbook::SelectedUnitRecNos(*Task, false, true)) {
                if (api::DbfGoRecord(xxb, recNo) < 0 || !BtypeMatches(api::RecGetBtypeInt(xxb), BtypeOption))
                    continue;
                ++Seeks;
                if (api::SeekRecordKey(xxb, period, api::RecGetUserid(xxb), api::RecGetBtype(xxb)) &&
                    Passes(info))
                    Visit(info, fn);
            }
            break;
        case brSubNodesOfCurrentNode:
        case brAllsubNodesofCurrentNode: {
            const bool descend = BBhRange == brAllsubNodesofCurrentNode;
            path = {Task->CurrentUserid};
            walk(period, api::PadBbq(period) + api::PadUpid(Task->CurrentUserid), descend);
            break;
        }
        case brDirectNodeofRoot: {
            const std::string root = Task->RegInfo ? Task->RegInfo->UserId : std::string();
            walk(period, api::PadBbq(period) + api::PadUpid(root), false);
            break;
        }
        default: break;
        }
    }
}

}  // namespace qs::analysis
