/*
 * Sums a chosen set of base units into the open report set, leaving their datasets untouched.
 * RunSelectiveSum picks the chosen reports and the periods, then builds a TSelectiveSummer. That
 * summer empties every planar report's summary view and sets up one TViewSummer per chosen
 * variable-length table and one TCellSums per chosen fixed report. Each admitted unit's records
 * then pass through Add. Write puts fixed sums into cells and coded or totalled rows into the
 * views; ways 1 and 2 have already written theirs during Add. StoreSelectiveSumResult later copies
 * the shown cells and view rows into a dataset under one key.
 */
#include "audit/summary/SelectiveSum.h"

#include "audit/summary/ListSummary.h"
#include "audit/summary/Texts.h"
#include "lib/NumberText.h"
#include "lib/RtlText.h"
#include "lib/StrUtil.h"
#include "lib/uProgress.h"
#include "platform/base/Error.h"
#include "platform/base/Seam.h"
#include "platform/encoding/Gbk.h"
#include "platform/fs/Path.h"
#include "platform/xbase/Field.h"
#include "platform/xbase/Table.h"
#include "share/api/report/CalcSwitches.h"
#include "share/api/report/DataCell.h"
#include "share/api/report/KeepCurrentTable.h"
#include "share/api/report/Report.h"
#include "share/api/seams/FormulaSeam.h"
#include "share/api/storage/Code.h"
#include "share/api/storage/CodeDictionary.h"
#include "share/api/storage/DbfAccess.h"
#include "share/api/storage/RpDataset.h"
#include "share/api/storage/RpRecord.h"
#include "share/api/storage/TablePosition.h"
#include "share/api/task/Task.h"

#include <algorithm>
#include <map>
#include <memory>
#include <set>

namespace qs::audit {

namespace {

using api::TReport;
using api::TTask;

// A nonzero return from Flush raises an XbaseError that names the table's path, so a failed write
// never passes unnoticed.
void FlushView(xbase::Table& table)
{
    if (int rc = table.Flush()) throw xbase::XbaseError(rc, "can not write " + table.Path());
}

// Collects every record number whose key on the table's current tag begins with prefix, in key
// order, before any is visited. Callers can then move the table freely while they visit each
// record by number.
std::vector<std::int64_t> RecordsWithPrefix(xbase::Table& table, const std::string& prefix)
{
    std::vector<std::int64_t> recNos;
    for (bool found = api::SeekKey(table, prefix); found; found = api::SeekNextKey(table, prefix))
        recNos.push_back(table.RecNo());
    return recNos;
}

// The summary view table of a list-kind report, recreated empty.
std::unique_ptr<api::TRpDataset> RecreateView(TReport& report)
{
    // The report's current table is kept across OpenDataset, so opening the view does not change
    // which table the report works on.
    api::TKeepCurrentTable keep(report);
    auto view = std::make_unique<api::TRpDataset>();
    report.OpenDataset(*view, report.GetHzTableFileName(), true);
    return view;
}

// One chosen variable-length table: its rows summed into its view table by its way.
class TViewSummer {
public:
    TViewSummer(TTask& task, TReport& report, std::unique_ptr<api::TRpDataset> view)
        : m_task(task), m_report(report), m_view(std::move(view)), m_way(GatherWayOf(report))
    {
        // Only auto-sum cells are summed; their field names are held by position, matching m_sums
        // and each node's Sums.
        for (api::TDataCell* cell : report.DataCells)
            if (cell && cell->IsAutoSum()) m_summable.push_back(cell->GetDbFieldName());
        if (m_way >= 3) {
            const api::TDataCell* code = report.FindDataCellByName(report.D2HZCodeCellName);
            m_codeField = code ? code->GetDbFieldName() : std::string();
            // The code field or the code table may be missing. Without a code table, Enter gives
            // no code any parent.
            m_codes = code && task.CodeDictionary ? task.CodeDictionary->FindCode(code->CodeName) : nullptr;
        }
        m_sums.assign(m_summable.size(), 0.0L);
    }
    // Ways 3 and 4 need their code cell.
    bool Accepted() const { return m_way < 3 || !m_codeField.empty(); }

    void Add(xbase::Table& source)
    {
        // ISHJ "1" marks the unit's total row; OPTION beginning with "1" marks a subtotal row.
        const bool totalRow = lib::Trim(api::RecGetIshj(source)) == "1";
        const std::string option = api::RecGetOption(source);
        switch (m_way) {
        case 0:
            // Way 0 adds only the lower units' total rows into one set of sums, written as a
            // single row by Write.
            if (!totalRow) return;
            for (std::size_t i = 0; i < m_summable.size(); ++i) m_sums[i] += Value(source, m_summable[i]);
            m_added = true;
            return;
        case 2:
            // Way 2 copies each unit's total row; Finish turns it into an ordinary row of the
            // current unit.
            if (totalRow) Copy(source);
            return;
        case 1:
            // Way 1 copies every ordinary row, leaving out total and subtotal rows.
            if (!totalRow && !option.starts_with('1')) Copy(source);
            return;
        default:
            // Ways 3 and 4 sum ordinary rows by their code; total and subtotal rows never count.
            if (totalRow || option.starts_with('1')) return;
            AddCoded(source);
        }
    }

    void Write()
    {
        xbase::Table& view = *m_view->Table();
        if (m_way == 0) {
            // With no total row met, way 0 leaves the view empty rather than writing a zero row.
            if (m_added) WriteRow(view, "", m_sums);
        } else if (m_way >= 3) {
            // The own sums are snapshotted first so each code adds only its own rows to each
            // ancestor. For example, "01" holding 5 and "0101" holding 3 give "01" a row of 8 and
            // "0101" a row of 3. Adding the running sums instead would count grandchildren twice.
            if (m_way == 4 && m_report.D2SubHJ) {
                // Each code's row holds its own rows and those of every code beneath it.
                std::map<std::string, std::vector<long double>> own;
                for (const auto& [key, node] : m_tree) own[key] = node.Sums;
                for (const auto& [key, node] : m_tree)
                    for (std::string up = node.Parent; !up.empty(); up = m_tree.at(up).Parent)
                        for (std::size_t i = 0; i < m_summable.size(); ++i)
                            m_tree.at(up).Sums[i] += own[key][i];
            }
            for (const auto& [key, node] : m_tree)
                if (m_way == 4 || node.Parent.empty()) WriteRow(view, node.Code, node.Sums);
        }
        FlushView(view);
    }

private:
    struct TNode {
        std::string Code;
        // Parent holds the parent's upper-case key, not its original spelling.
        std::string Parent;  // the parent's key (upper case), "" at the top
        std::vector<long double> Sums;
    };

    static double Value(xbase::Table& table, const std::string& field)
    {
        const xbase::Field* f = table.FieldByName(field);
        // A field the source table lacks counts as 0.
        return f ? api::DbfFieldToFloat(f) : 0.0;
    }

    // Stamps the row with the task's current period, unit and BTYPE and sets ISHJ to "0", so every
    // row in the view is an ordinary row of the summed unit.
    void Finish(xbase::Table& view)
    {
        api::RecSetBbq(view, m_task.CurrentBbq);
        api::RecSetIshj(view, "0");
        api::RecSetUserid(view, m_task.CurrentUserid);
        api::RecSetBtype(view, m_task.CurrentBtype);
        FlushView(view);
    }

    void Copy(xbase::Table& source)
    {
        xbase::Table& view = *m_view->Table();
        // The copy keeps the source's other fields, OPTION among them; Finish then replaces its
        // key fields.
        api::AppendCopyOfRecord(view, source);
        Finish(view);
    }

    void WriteRow(xbase::Table& view, const std::string& code, const std::vector<long double>& sums)
    {
        // The new keyed record is appended and made current before its fields are set.
        api::DbfGoRecord(view, api::AppendKeyRecord(&view, m_task.CurrentBbq, m_task.CurrentUserid,
                                                    m_task.CurrentBtype, "", ""));
        if (!m_codeField.empty()) api::DbfSetFieldText(view, m_codeField, code);
        for (std::size_t i = 0; i < m_summable.size(); ++i)
            if (view.FieldByName(m_summable[i]))
                api::DbfSetFloat(view, m_summable[i], static_cast<double>(sums[i]));
        Finish(view);
    }

    // The node of the code, entered when missing; with ancestors, its missing ancestors too.
    std::string Enter(const std::string& code, bool ancestors)
    {
        // Codes are keyed upper-case, so "ab" and "AB" share one node, which keeps the spelling
        // met first.
        const std::string key = enc::AsciiUpper(code);
        auto [it, added] = m_tree.try_emplace(key);
        if (added) {
            it->second.Code = code;
            it->second.Sums.assign(m_summable.size(), 0.0L);
            // Parents are looked up only when ancestors is set and a code table exists; otherwise
            // the node stands alone at the top.
            const std::string parent = ancestors && m_codes ? m_codes->GetParentCode(code) : std::string();
            // A code table whose parents run in a circle stops at the code met again.
            if (!parent.empty() && !m_tree.contains(enc::AsciiUpper(parent)))
                it->second.Parent = Enter(parent, true);
            else if (!parent.empty())
                it->second.Parent = enc::AsciiUpper(parent);
        }
        return key;
    }

    void AddCoded(xbase::Table& source)
    {
        const std::string code = lib::Trim(api::DbfGetFieldText(source, m_codeField));
        if (code.empty()) return;
        // Ancestors are entered for way 3, and for way 4 only with D2SubHJ. Way 4 without it gives
        // each code its own row with no parents.
        std::string key = Enter(code, m_way == 3 || m_report.D2SubHJ);
        if (m_way == 3) {
            // Way 3 climbs to the top ancestor; seen stops the climb at the first code met again
            // when parents form a circle.
            std::set<std::string> seen{key};
            while (!m_tree.at(key).Parent.empty() && seen.insert(m_tree.at(key).Parent).second)
                key = m_tree.at(key).Parent;
        }
        TNode& node = m_tree.at(key);
        for (std::size_t i = 0; i < m_summable.size(); ++i) node.Sums[i] += Value(source, m_summable[i]);
    }

    TTask& m_task;
    TReport& m_report;
    std::unique_ptr<api::TRpDataset> m_view;
    int m_way;
    std::vector<std::string> m_summable;
    std::string m_codeField;
    api::TCode* m_codes = nullptr;
    std::vector<long double> m_sums;
    bool m_added = false;
    std::map<std::string, TNode> m_tree;  // by upper-case code: code order without regard to case
};

// One chosen fixed report: its auto-sum number cells and their sums.
struct TCellSums {
    TReport* Report = nullptr;
    std::vector<api::TDataCell*> Cells;
    std::vector<double> Sums;
};

// Holds the run's compiled condition and one summer per chosen report. It is built before any unit
// is added, and Write is called once after the last unit.
class TSelectiveSummer {
public:
    TSelectiveSummer(TTask& task, const std::vector<TReport*>& chosen, const std::string& condition)
        : m_task(task), m_xxb(*task.XxbTable())
    {
        TReport& xxbReport = *task.GetXxbReport();
        if (!lib::Trim(condition).empty()) {
            // The condition is compiled against the information report. An empty result means it
            // failed to compile, raised here before any unit is summed.
            m_condition = api::CompileFormulaSilent(xxbReport, "", lib::Trim(condition));
            if (m_condition.empty()) throw Exception(texts::kBadCondition + lib::Trim(condition));
        }
        for (const api::TReportItem& item : task.Reports) {
            TReport* report = item.Object.get();
            if (!report || !report->IsPlanar()) continue;
            // Every planar report's view is recreated empty, chosen or not, so an unchosen table
            // shows no rows.
            auto view = RecreateView(*report);
            const bool isChosen = std::find(chosen.begin(), chosen.end(), report) != chosen.end();
            if (!isChosen || report->Kind != api::rkPlanar) continue;
            auto summer = std::make_unique<TViewSummer>(task, *report, std::move(view));
            // Ways 3 and 4 without their code cell are dropped, leaving their view empty.
            if (summer->Accepted()) m_views.emplace_back(report, std::move(summer));
        }
        for (TReport* report : chosen) {
            // Chosen planar reports and reports that are not basic kinds are skipped here; the
            // first are handled as views above.
            if (report->IsPlanar() || !report->IsBasicKind()) continue;
            TCellSums sums;
            sums.Report = report;
            for (api::TDataCell* cell : report->DataCells)
                if (cell && cell->IsAutoSum()) sums.Cells.push_back(cell);
            sums.Sums.assign(sums.Cells.size(), 0.0);
            m_fixed.push_back(std::move(sums));
        }
    }

    bool Admits()
    {
        // A unit is admitted when no condition was given or the compiled condition evaluates to
        // "TRUE" on its information record.
        return m_condition.empty() || api::EvaluateCompiled(*m_task.GetXxbReport(), m_condition) == "TRUE";
    }

    // The unit of the information table's current record.
    void Add()
    {
        const std::string bbq = api::RecGetBbq(m_xxb);
        const std::string userid = api::RecGetUserid(m_xxb);
        const std::string btype = api::RecGetBtype(m_xxb);
        // Every row of a list report for this unit starts with this key, so a prefix walk of the
        // main tag finds them all.
        const std::string key = api::MakeRecordKey(bbq, userid, btype);
        for (auto& [report, summer] : m_views) {
            xbase::Table* table = report->MainTable ? report->MainTable->Table() : nullptr;
            if (!table) continue;
            // Holds the table on its main tag for this walk, the tag RecordsWithPrefix and the key
            // use.
            api::TTablePosition main(*table, api::kMainIndexTag);
            for (std::int64_t recNo : RecordsWithPrefix(*table, key)) {
                api::DbfGoRecord(*table, recNo);
                summer->Add(*table);
            }
        }
        for (TCellSums& sums : m_fixed) {
            // The information report reads the current information record directly; other reports
            // seek the unit's record by key and skip the unit when it has none.
            xbase::Table* table = sums.Report->IsXxb()     ? &m_xxb
                                  : sums.Report->MainTable ? sums.Report->MainTable->Table()
                                                           : nullptr;
            if (!table) continue;
            std::unique_ptr<api::TTablePosition> keep;
            if (!sums.Report->IsXxb()) {
                keep = std::make_unique<api::TTablePosition>(*table, api::kMainIndexTag);
                if (!api::SeekRecordKey(*table, bbq, userid, btype)) continue;
            }
            for (std::size_t i = 0; i < sums.Cells.size(); ++i) {
                const xbase::Field* field = table->FieldByName(sums.Cells[i]->GetDbFieldName());
                const double value = field ? api::DbfFieldToFloat(field) : 0.0;
                if (value != 0) sums.Sums[i] += value;
            }
        }
        lib::HZWaitObj().Step();
    }

    void Write()
    {
        for (TCellSums& sums : m_fixed)
            for (std::size_t i = 0; i < sums.Cells.size(); ++i)
                if (sums.Sums[i] != 0 || !sums.Cells[i]->Value.empty())
                    sums.Cells[i]->SetValue(lib::FloatToStrGeneral(sums.Sums[i]));
        // Fixed cells are written before the views are flushed; ways 1 and 2 already hold their
        // rows.
        for (auto& view : m_views) view.second->Write();
    }

private:
    TTask& m_task;
    xbase::Table& m_xxb;
    std::string m_condition;
    std::vector<std::pair<TReport*, std::unique_ptr<TViewSummer>>> m_views;
    std::vector<TCellSums> m_fixed;
};

}  // namespace

void RunSelectiveSum(TTask& task, const TSelectiveSumOption& option)
{
    TReport* xxbReport = task.GetXxbReport();
    xbase::Table* xxb = task.XxbTable();
    if (!xxbReport || !xxb) return;
    std::vector<TReport*> chosen;
    // Names are trimmed and looked up one by one; empty names and unknown reports are dropped, and
    // each found report is marked modified.
    for (const std::string& name : lib::SplitStr(option.Reports, ";"))
        if (TReport* report = lib::Trim(name).empty() ? nullptr : task.FindReport(lib::Trim(name))) {
            report->Modified = 1;
            chosen.push_back(report);
        }

    // Puts the information table on its main tag, on which period prefixes and record keys are
    // sought.
    api::TTablePosition keepInfo(*xxb, api::kMainIndexTag);
    {
        std::vector<std::string> periods;
        const int count = static_cast<int>(task.BbqList.size());
        // The range is clamped to the period list. For example, FirstPeriod -1 and LastPeriod 5
        // over 3 periods visit indexes 0 to 2.
        for (int i = std::max(0, option.FirstPeriod); i <= option.LastPeriod && i < count; ++i) {
            const std::string& bbq = task.BbqList[static_cast<std::size_t>(i)];
            // Periods with no information record at all are left out.
            if (api::SeekKey(*xxb, api::PadBbq(bbq))) periods.push_back(bbq);
        }
        lib::THZWaitRun progress(texts::kSumming);
        TSelectiveSummer summer(task, chosen, option.Condition);
        {
            // SheetMode stays off while units are summed; the guard restores it when this block
            // ends, on a throw too.
            api::TSwitchGuard sheetMode(api::CalcSwitches().SheetModeFlag, false);
            for (const std::string& bbq : periods) {
                if (option.OnlySelected) {
                    // With OnlySelected the given record numbers are visited in each period,
                    // skipping records that cannot be reached or are deleted.
                    for (std::int64_t recNo : option.Units) {
                        if (api::DbfGoRecord(*xxb, recNo) < 0 || xxb->Deleted()) continue;
                        if (summer.Admits()) summer.Add();
                    }
                    continue;
                }
                for (std::int64_t recNo : RecordsWithPrefix(*xxb, api::PadBbq(bbq))) {
                    api::DbfGoRecord(*xxb, recNo);
                    // Only base units (BTYPE "0") are summed; summary units are passed over. A
                    // unit refused by the condition still steps the progress window.
                    if (lib::Trim(api::RecGetBtype(*xxb)) != "0") continue;
                    if (summer.Admits())
                        summer.Add();
                    else
                        lib::HZWaitObj().Step();
                }
            }
        }
        summer.Write();
        api::IFormulaSeam& formulas = Seam<api::IFormulaSeam>();
        for (TReport* report : chosen) {
            if (report->IsPlanar()) continue;
            // Fixed chosen reports calculate their formulas and sequence cells over the new sums.
            formulas.CalcFormulaCells(*report, false);
            formulas.CalcSequenceCells(*report, false, false);
        }
        // The reports that read others calculate once more, whole, over what those now hold.
        for (const std::string& name : formulas.CollectReferencedReports(task))
            if (TReport* report = task.FindReport(name);
                report && !report->IsPlanar() &&
                std::find(chosen.begin(), chosen.end(), report) != chosen.end()) {
                formulas.CalcFormulaCells(*report, true);
                formulas.CalcSequenceCells(*report, false, true);
            }
    }
    for (const api::TReportItem& item : task.Reports) {
        TReport* report = item.Object.get();
        if (!report || report->IsXxb() || report->IsPlanar()) continue;
        // Fixed reports that were not chosen are emptied; the information report is always kept.
        if (std::find(chosen.begin(), chosen.end(), report) == chosen.end()) report->ClearCellValues();
    }
    if (!lib::Trim(option.UnitName).empty()) task.SetUserNameCellText(lib::Trim(option.UnitName));
}

void StoreSelectiveSumResult(TTask& task, const std::string& dataset, const std::string& bbq,
                             const std::string& userName, const std::string& btype, const std::string& userid,
                             const std::string& upid)
{
    for (const api::TReportItem& item : task.Reports) {
        TReport* report = item.Object.get();
        if (!report || !report->IsBasicKind()) continue;
        api::TKeepCurrentTable keep(*report);
        // The dataset is opened with creation allowed; a dataset or table still missing raises.
        api::TRpDataset* target = report->GetDataset(dataset, true);
        if (!target || !target->Table()) throw Exception(texts::kDatasetNotWritten + dataset);
        xbase::Table& table = *target->Table();
        api::TTablePosition main(table, api::kMainIndexTag);
        // The key's earlier records go first. A planar report whose view file is missing then
        // keeps no rows under the key.
        api::DeleteRecordsOfKey(table, bbq, userid, btype, nullptr);
        if (!report->IsPlanar()) {
            // Fixed reports get one keyed record holding each cell's shown value.
            api::DbfGoRecord(table, api::AppendKeyRecord(&table, bbq, userid, btype, userName, upid));
            for (api::TDataCell* cell : report->DataCells)
                if (cell) cell->WriteValueToDataset(table, cell->Value);
            if (report->IsXxb()) {
                // Only the information record carries the unit's name and upper code.
                api::RecSetUsername(table, userName);
                api::RecSetUpid(table, upid);
            }
            FlushView(table);
            continue;
        }
        const std::string viewFile = fs::Resolve(report->GetHzTableFileName());
        if (!fs::FileExists(viewFile)) continue;
        api::TRpDataset view;
        {
            api::TKeepCurrentTable viewKeep(*report);
            // The view is opened without recreating it. The report's current table is restored
            // when viewKeep ends, while the view stays open in view.
            report->OpenDataset(view, report->GetHzTableFileName(), false);
        }
        xbase::Table& rows = *view.Table();
        for (rows.Top(); !rows.Eof(); rows.Skip(1)) {
            if (rows.Deleted()) continue;
            // Each live view row is copied whole, then given the target key, so OPTION, ISHJ and
            // the values come from the view.
            api::AppendCopyOfRecord(table, rows);
            api::RecSetBbq(table, bbq);
            api::RecSetUserid(table, userid);
            api::RecSetBtype(table, btype);
            FlushView(table);
        }
    }
}

}  // namespace qs::audit
