// The run of an update script: dataset pair by dataset pair, period by period, unit by unit and report by
// report, the destination records are written from the source records as the couples say.
#include "units/scripts/UpdateScript.h"

#include "units/datasets/DatasetFolders.h"
#include "units/datasets/Texts.h"
#include "units/scripts/Texts.h"

#include "lib/Progress.h"
#include "lib/RtlText.h"
#include "lib/StrUtil.h"
#include "lib/uProgress.h"
#include "platform/base/Error.h"
#include "platform/base/Seam.h"
#include "platform/encoding/Gbk.h"
#include "platform/ui/UserInteraction.h"
#include "platform/xbase/Field.h"
#include "platform/xbase/Table.h"
#include "share/api/facade/RpAbstractTask.h"
#include "share/api/folder/TaskLoading.h"
#include "share/api/report/CalcSwitches.h"
#include "share/api/report/Cell.h"
#include "share/api/report/DataCell.h"
#include "share/api/report/Report.h"
#include "share/api/seams/FormulaSeam.h"
#include "share/api/storage/DbfAccess.h"
#include "share/api/storage/RpDataset.h"
#include "share/api/storage/RpRecord.h"
#include "share/api/storage/UserList.h"
#include "share/api/task/RegisterInfo.h"
#include "share/api/task/Task.h"

#include <algorithm>

namespace qs::units::scripts {

namespace {

// Prefers the report's current table over its main table, and gives null when there is no report,
// no table, or the chosen table is not active. Callers treat null as "nothing to read or write".
api::TRpDataset* DatasetOf(api::TReport* report)
{
    if (!report) return nullptr;
    api::TRpDataset* t = report->CurrentTable ? report->CurrentTable : report->MainTable.get();
    return t && t->Active() ? t : nullptr;
}

// The xbase table under DatasetOf's choice, or null whenever DatasetOf gives null.
xbase::Table* TableOf(api::TReport* report)
{
    api::TRpDataset* t = DatasetOf(report);
    return t ? t->Table() : nullptr;
}

// Splits on '\n' and drops one trailing '\r' per line. Text ending in a newline yields no empty
// last line, but a blank line in the middle stays, e.g. "a\r\n\nb\n" gives {"a", "", "b"}. Empty
// text gives no lines.
std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
        at = end + 1;
    }
    return lines;
}

// Splits at the first or the last occurrence of c. Without c the whole text is the first part and
// the second is empty, e.g. "a,b,c" split at the last ',' gives {"a,b", "c"} and "abc" gives
// {"abc", ""}.
std::pair<std::string, std::string> SplitAt(const std::string& text, char c, bool last)
{
    const std::size_t at = last ? text.rfind(c) : text.find(c);
    if (at == std::string::npos) return {text, ""};
    return {text.substr(0, at), text.substr(at + 1)};
}

// Normalizes a unit type to its plain number, e.g. " 007 " becomes "7". Blank or non-digit text
// becomes "-1".
std::string BtypeText(const std::string& btype)
{
    const std::string t = lib::Trim(btype);
    if (t.empty() || !std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return "-1";
    return std::to_string(std::stoll(t));
}

void Check(int rc, const char* text)
{
    if (rc != 0) throw Exception(text);
}

// On a failed flush, the engine's pending error code is taken and the record refreshed before
// raising, with the table's path in the message.
void FlushOrThrow(xbase::Table& table)
{
    if (int rc = table.Flush()) {
        table.GetEngine().TakeErrorCode();
        table.RefreshRecord();
        throw xbase::XbaseError(rc, "can not write " + table.Path());
    }
}

}  // namespace

// One run of a script: it walks dataset pairs, periods, units, couples and sources, in that
// nesting. The script's fields are used as its shared state.
class TScriptRun {
public:
    TScriptRun(TUpdateScript& script, lib::TProgress& progress) : s(script), m_progress(progress) {}

    void Run();

private:
    void RunPair(const std::string& srcName, const std::string& dstName, const std::string& remembered);
    bool EnsureDestDataset(const std::string& srcName, const std::string& dstName);
    void FillPeriods();
    void Prepare();
    void PrepareCouple(TReportCouple& couple);
    void CopyPeriods();
    void CopyAllUnits(const std::string& srcBbq, const std::string& dstBbq);
    void CopyUnitPairs(const std::string& srcBbq, const std::string& dstBbq);
    void CopyUnit(const std::string& srcBbq, const std::string& dstBbq, const std::string& srcId,
                  const std::string& srcBtype, const std::string& dstId, const std::string& dstBtype);
    void CopyRecord(TReportSource& source, const std::string& srcKey, const std::string& dstKey,
                    const std::string& dstBbq, const std::string& dstId, const std::string& dstBtype);
    void WriteFields(TReportSource& source, xbase::Table& dst, bool clearAll, const std::string& srcKey,
                     const std::string& dstBbq, const std::string& dstId, const std::string& dstBtype);
    std::string GetSourceValue(TReportSource& source, const TCellCouple& cell);
    bool FindDestRow(TReportSource& source, xbase::Table& dst, const std::string& dstKey);
    void SetUpid(xbase::Table& dst, const std::string& dstId, const std::string& dstBtype);
    std::vector<TReportCouple*> ActiveCouples();
    void State(const std::string& text) { m_progress.SetTexts(1, text); }

    TUpdateScript& s;
    lib::TProgress& m_progress;
    // Fetched from both tasks at the start of Run and used for every pair.
    lib::TIntfPtr<api::ITaskDataSetMgr> m_srcMgr, m_dstMgr;
    // Set per pair when the source dataset is a same-unit one; ActiveCouples then yields only the
    // first couple.
    bool m_firstCoupleOnly = false;
    // Together with m_userList, the destination unit list is looked up at most once per run. Null
    // means none could be had.
    bool m_userListTried = false;
    api::TUserList* m_userList = nullptr;
};

// All couples in order, or only the first one when m_firstCoupleOnly is set. A script without
// couples gives an empty list.
std::vector<TReportCouple*> TScriptRun::ActiveCouples()
{
    std::vector<TReportCouple*> list;
    for (auto& c : s.Couples) {
        list.push_back(c.get());
        if (m_firstCoupleOnly) break;
    }
    return list;
}

// The overwrite answers are reset so each run asks again. Missing tasks end the run quietly, while
// for period copy types 0 and 1 differing period types or an empty source period list raise.
void TScriptRun::Run()
{
    s.CopiedCount = 0;
    s.AskOverwrite = 1;
    s.Overwrite = 1;
    if (!s.SourceTask || !s.DestTask) return;
    if (s.BbqCopyType == 0 || s.BbqCopyType == 1) {
        if (s.SourceTask->BbqType != s.DestTask->BbqType) throw Exception(texts::kPeriodTypesDiffer);
        if (s.SourceTask->BbqList.empty()) throw Exception(texts::kNoSourceData);
    }
    State(texts::kPreparing);
    m_srcMgr = s.SourceTask->GetNetTaskIntf()->GetDataSetMgr();
    m_dstMgr = s.DestTask->GetNetTaskIntf()->GetDataSetMgr();
    const std::string remembered = s.DestTask->GetCurrentDataset();
    s.RestoredPeriods.clear();
    // Runs on every exit, also when a pair raises. It empties the period lists and selects the
    // destination dataset that was current before. An error from that reselect is swallowed so it
    // cannot hide the run's own error.
    struct TEnd {
        TScriptRun& r;
        std::string name;
        ~TEnd()
        {
            r.s.SrcPeriods.clear();
            r.s.DstPeriods.clear();
            try {
                r.m_dstMgr->SelectDataset(name);
            } catch (...) {  // NOLINT(bugprone-empty-catch): an error of the run is already on its way
            }
        }
    } end{*this, remembered};
    // Each line is "source dataset<TAB>destination dataset". The first blank line ends the list,
    // so pairs written after it are never run.
    for (const std::string& line : SplitLines(s.DatasetPairs)) {
        if (line.empty()) break;
        const auto [src, dst] = SplitAt(line, '\t', false);
        RunPair(src, dst, remembered);
    }
}

// Prepared is cleared because each pair selects other datasets, so tables and field handles must
// be bound again in CopyPeriods.
void TScriptRun::RunPair(const std::string& srcName, const std::string& dstName, const std::string& remembered)
{
    // Dataset names come from the script: each must be a folder right below the data folder.
    datasets::CheckDatasetFolderName(srcName);
    datasets::CheckDatasetFolderName(dstName);
    s.SrcPeriods.clear();
    s.DstPeriods.clear();
    if (!EnsureDestDataset(srcName, dstName)) return;
    m_srcMgr->SelectDataset(srcName);
    m_dstMgr->SelectDataset(dstName);
    auto srcSet = m_srcMgr->GetDatasetByName(srcName);
    // A same-unit source dataset limits the pair to the first couple.
    m_firstCoupleOnly = srcSet && srcSet->IsSameUnit();
    s.Prepared = 0;
    // The sheet mode flag follows single-unit mode. Cell memory is read only when single-unit and
    // balance mode are both on.
    api::TSwitchGuard sheetMode(api::CalcSwitches().SheetModeFlag, s.SingleUnitMode != 0);
    api::TSwitchGuard cellValues(s.SourceTask->ReadCellMemory,
                                 s.SingleUnitMode != 0 && s.SourceTask->BalanceMode != 0);
    FillPeriods();
    // When the destination dataset is the one that was current at the start, its periods are kept
    // sorted for FirstRestoredPeriod and IndexOfRestoredPeriod.
    if (enc::SameText(dstName, remembered)) {
        s.RestoredPeriods = s.DstPeriods;
        std::sort(s.RestoredPeriods.begin(), s.RestoredPeriods.end());
    }
    CopyPeriods();
    State(texts::kDoneBefore + std::to_string(s.CopiedCount) + texts::kDoneAfter);
}

// An existing destination dataset is used as is. A missing source dataset, or an Exception while
// creating the destination, returns false and the pair is skipped without a message.
bool TScriptRun::EnsureDestDataset(const std::string& srcName, const std::string& dstName)
{
    if (m_dstMgr->GetDatasetByName(dstName)) return true;
    auto src = m_srcMgr->GetDatasetByName(srcName);
    if (!src) return false;
    try {
        // Main, selective summary and rounding balance datasets are created without unit data.
        // Same-unit ones are linked like the source, and others carry the source's unit id, name
        // and upper code.
        if (src->IsMain() || src->IsSelectiveSummary() || src->IsRoundingBalance())
            return m_dstMgr->AddDataset(dstName, "", "", "");
        if (src->IsSameUnit())
            return m_dstMgr->AddSameUnitDataset(dstName, src->GetLinkedDataset(), src->GetUserId(),
                                                src->GetUserName(), src->GetUpId());
        return m_dstMgr->AddDataset(dstName, src->GetUserId(), src->GetUserName(), src->GetUpId());
    } catch (const Exception&) {
        return false;
    }
}

// Index i of SrcPeriods always pairs with index i of DstPeriods. Type 0 copies every source period
// to the same name, type 1 copies only the last one, and type 2 reads "source<TAB>destination"
// lines. Any other type leaves both lists empty, so nothing is copied.
void TScriptRun::FillPeriods()
{
    if (s.BbqCopyType == 0) {
        s.SrcPeriods = s.SourceTask->BbqList;
        s.DstPeriods = s.SourceTask->BbqList;
    } else if (s.BbqCopyType == 1) {
        if (!s.SourceTask->BbqList.empty()) {
            s.SrcPeriods = {s.SourceTask->BbqList.back()};
            s.DstPeriods = s.SrcPeriods;
        }
    } else if (s.BbqCopyType == 2) {
        for (const std::string& line : SplitLines(s.BbqPairs)) {
            const auto [src, dst] = SplitAt(line, '\t', false);
            // A line counts only when both halves are exactly 8 characters; other lines are
            // skipped without error.
            if (src.size() != 8 || dst.size() != 8) continue;
            s.SrcPeriods.push_back(src);
            s.DstPeriods.push_back(dst);
        }
    }
}

// Runs once per pair, guarded by Prepared. The unit-id and filter formulas are compiled only for
// unit copy type 1, against the source information report. A compiled text starts with its type
// letter, so the id must give 'C' and the filter 'L'. An empty formula, or no information report,
// leaves the compiled text empty, which CopyAllUnits reads as "no remapping" and "no filter".
void TScriptRun::Prepare()
{
    if (s.Prepared) return;
    if (!s.SourceTask || !s.DestTask) throw Exception(texts::kTasksMissing);
    s.UseridCompiled.clear();
    s.FilterCompiled.clear();
    if (s.UserCopyType == 1) {
        api::TReport* xxb = s.SourceTask->GetXxbReport();
        const auto compile = [&](const std::string& formula, char type, std::string& compiled) {
            if (formula.empty() || !xxb) return;
            compiled = api::CompileFormulaSilent(*xxb, "", formula);
            if (compiled.empty()) throw Exception(texts::kBadFormula + formula);
            if (compiled[0] != type) throw Exception(texts::kBadFormulaType + formula);
        };
        compile(s.UseridFormula, 'C', s.UseridCompiled);
        compile(s.FilterFormula, 'L', s.FilterCompiled);
    }
    for (TReportCouple* c : ActiveCouples()) PrepareCouple(*c);
    s.Prepared = 1;
}

// Binds each cell couple to its reports and fields and raises for a missing report, source field
// or destination field. Handles and compiled text are reset first so nothing bound under another
// dataset survives. A skipped standard field keeps a null DestHandle, which WriteFields uses to
// skip it.
void TScriptRun::PrepareCouple(TReportCouple& couple)
{
    couple.Report = s.DestTask->FindReport(couple.DestReport);
    if (!couple.Report)
        throw Exception(texts::kDestReportMissingA + couple.DestReport + texts::kDestReportMissingB);
    xbase::Table* dst = TableOf(couple.Report);
    for (auto& source : couple.Sources) {
        source->Report = s.SourceTask->FindReport(source->SrcReport);
        if (!source->Report)
            throw Exception(texts::kSrcReportMissingA + source->SrcReport + texts::kSrcReportMissingB);
        xbase::Table* src = TableOf(source->Report);
        for (TCellCouple& cell : source->Cells) {
            cell.SrcHandle = nullptr;
            cell.DestHandle = nullptr;
            cell.SrcCompiled.clear();
            // A standard field copied onto itself that one of the two tables lacks (the information table
            // keeps USERNAME only when the task names a unit-name cell) carries nothing and stops nothing.
            if (!cell.IsFormula() && IsStandardField(cell.SrcExpr) &&
                enc::SameText(cell.SrcExpr, cell.DestField) &&
                (!src || !src->FieldByName(cell.SrcExpr) || !dst || !dst->FieldByName(cell.DestField)))
                continue;
            if (cell.IsFormula()) {
                cell.SrcCompiled = api::CompileFormulaSilent(*source->Report, "", cell.Formula());
                if (cell.SrcCompiled.empty()) throw Exception(texts::kWrongFormula + cell.Formula());
            } else {
                cell.SrcHandle = src ? src->FieldByName(cell.SrcExpr) : nullptr;
                if (!cell.SrcHandle)
                    throw Exception(texts::kSrcFieldMissingA + source->Report->GetTitle(2) +
                                    texts::kFieldMissingB + cell.SrcExpr + texts::kFieldMissingC);
            }
            cell.DestHandle = dst ? dst->FieldByName(cell.DestField) : nullptr;
            if (!cell.DestHandle)
                throw Exception(texts::kDstFieldMissingA + couple.Report->GetTitle(2) +
                                texts::kFieldMissingB + cell.DestField + texts::kFieldMissingC);
        }
        // The key fields of a list kind: the fields of its main index first, in that index's order, so
        // that an existing row is found by them; then the other key cells.
        source->KeyFields.clear();
        source->IndexKeyCount = 0;
        // Only planar and query-list destinations get key fields. Duplicates are dropped
        // case-insensitively, e.g. code field A, index cells A and B, key cells B and C give
        // KeyFields {A, B, C} with IndexKeyCount 2.
        if (couple.Report->Kind == api::rkPlanar || couple.Report->Kind == api::rkQueryList) {
            const auto add = [&](const api::TDataCell* cell) {
                if (!cell) return;
                const std::string f = cell->GetDbFieldName();
                if (std::none_of(source->KeyFields.begin(), source->KeyFields.end(),
                                 [&](const std::string& k) { return enc::SameText(k, f); }))
                    source->KeyFields.push_back(f);
            };
            if (couple.Report->HzCodeCell) add(couple.Report->HzCodeCell->GetDataCell());
            for (const api::TDataCell* cell : couple.Report->MainIndexCells) add(cell);
            source->IndexKeyCount = source->KeyFields.size();
            for (const api::TDataCell* cell : couple.Report->KeyCells) add(cell);
        }
    }
}

// The progress range is the number of source information records over all source periods, one step
// per unit in CopyAllUnits. CopyUnitPairs takes no steps, so the bar is set to the end once the
// periods are done.
void TScriptRun::CopyPeriods()
{
    Prepare();
    // The tables of the pair held for the run, so that the engine writes records, counts and index pages in
    // large pieces instead of after every record; what was copied before a failure is written all the same.
    api::TBulkWrite bulk;
    const auto hold = [&bulk](api::TReport* report) {
        if (api::TRpDataset* d = DatasetOf(report)) bulk.Add(*d);
    };
    hold(s.SourceTask->GetXxbReport());
    hold(s.DestTask->GetXxbReport());
    for (TReportCouple* couple : ActiveCouples()) {
        hold(couple->Report);
        for (auto& source : couple->Sources) hold(source->Report);
    }
    int sum = 0;
    xbase::Table* xxb = s.SourceTask->XxbTable();
    if (xxb)
        for (const std::string& p : s.SrcPeriods) sum += api::DbfCountBbqRecords(*xxb, p);
    m_progress.SetRange(0, sum, 1);
    for (std::size_t i = 0; i < s.SrcPeriods.size(); ++i) {
        State(texts::kSourceTask + s.SourceTask->Caption + "\r\n" + texts::kSourcePeriod +
              s.SourceTask->BbqToCaption(s.SrcPeriods[i]) + "\r\n\r\n" + texts::kDestTask + s.DestTask->Caption +
              "\r\n" + texts::kDestPeriod + s.DestTask->BbqToCaption(s.DstPeriods[i]) + "\r\n");
        // Unit copy type 2 copies only the listed unit pairs; every other type walks all units of
        // the period.
        if (s.UserCopyType == 2)
            CopyUnitPairs(s.SrcPeriods[i], s.DstPeriods[i]);
        else
            CopyAllUnits(s.SrcPeriods[i], s.DstPeriods[i]);
    }
    bulk.End();
    State(" ");
    m_progress.SetPosition(sum);
}

// Walks the source information records of the padded period. Source and destination use the same
// normalized unit type here; only the id may change through the id formula. A unit whose filter
// does not evaluate to "T" is skipped but still counted in the progress.
void TScriptRun::CopyAllUnits(const std::string& srcBbq, const std::string& dstBbq)
{
    xbase::Table* xxb = s.SourceTask->XxbTable();
    xbase::Table* dstXxb = s.DestTask->XxbTable();
    api::TReport* srcXxbReport = s.SourceTask->GetXxbReport();
    if (!xxb || !dstXxb || !srcXxbReport) return;
    const std::string bbq = api::PadBbq(srcBbq);
    for (bool found = api::SeekKey(*xxb, bbq); found; found = api::SeekNextKey(*xxb, bbq)) {
        if (s.UserCopyType == 1 && !s.FilterCompiled.empty() &&
            EvalReportFormula(*srcXxbReport, s.FilterCompiled) != "T") {
            m_progress.StepIt();
            continue;
        }
        const std::string srcId = lib::Trim(api::RecGetUserid(*xxb));
        std::string dstId = srcId;
        if (s.UserCopyType == 1 && !s.UseridCompiled.empty())
            dstId = lib::Trim(EvalReportFormula(*srcXxbReport, s.UseridCompiled));
        const std::string btype = BtypeText(api::RecGetBtype(*xxb));
        bool copy = true;
        // A unit already present in the destination period asks, or reuses the remembered answer,
        // before being overwritten.
        if (api::SeekKey(*dstXxb, api::MakeRecordKey(dstBbq, dstId, btype)))
            copy = s.AskOverwriteUnit(lib::Trim(api::RecGetUsername(*xxb)));
        if (copy) {
            const std::int64_t at = xxb->RecNo();
            // CopyUnit seeks in the source information table again, both through the information
            // couple and to position formulas. Putting the record back keeps SeekNextKey walking
            // from this unit.
            struct TBack {
                xbase::Table& t;
                std::int64_t at;
                ~TBack() { api::DbfGoRecord(t, at); }
            } back{*xxb, at};
            api::TSwitchGuard sheetMode(api::CalcSwitches().SheetModeFlag, s.SingleUnitMode != 0);
            // Unlike RunPair, cell memory here follows single-unit mode alone, whatever the
            // balance mode.
            api::TSwitchGuard cellValues(s.SourceTask->ReadCellMemory, s.SingleUnitMode != 0);
            CopyUnit(srcBbq, dstBbq, srcId, btype, dstId, btype);
        }
        m_progress.StepIt();
    }
}

// Each line is "id,type<TAB>id,type". Ids are split at the last comma, e.g. "1001,0<TAB>2001,3"
// copies unit 1001 of type 0 to 2001 of type 3. Types are used as written, not normalized. Lines
// lacking an id, or naming a unit absent from the source period, are skipped.
void TScriptRun::CopyUnitPairs(const std::string& srcBbq, const std::string& dstBbq)
{
    xbase::Table* xxb = s.SourceTask->XxbTable();
    xbase::Table* dstXxb = s.DestTask->XxbTable();
    if (!xxb || !dstXxb) return;
    for (const std::string& line : SplitLines(s.UserPairs)) {
        const auto [src, dst] = SplitAt(line, '\t', false);
        const auto [srcId, srcBtype] = SplitAt(src, ',', true);
        const auto [dstId, dstBtype] = SplitAt(dst, ',', true);
        if (srcId.empty() || dstId.empty()) continue;
        if (!api::SeekKey(*xxb, api::MakeRecordKey(srcBbq, srcId, srcBtype))) continue;
        if (api::SeekKey(*dstXxb, api::MakeRecordKey(dstBbq, dstId, dstBtype)) &&
            !s.AskOverwriteUnit(lib::Trim(api::RecGetUsername(*xxb))))
            continue;
        CopyUnit(srcBbq, dstBbq, srcId, srcBtype, dstId, dstBtype);
    }
}

// Sources are handled in order. Only the first one of a couple may blank a whole record, so later
// sources add fields to what it wrote. CopiedCount counts units, even one for which no source had
// a record.
void TScriptRun::CopyUnit(const std::string& srcBbq, const std::string& dstBbq, const std::string& srcId,
                          const std::string& srcBtype, const std::string& dstId, const std::string& dstBtype)
{
    const std::string srcKey = api::MakeRecordKey(srcBbq, srcId, srcBtype);
    const std::string dstKey = api::MakeRecordKey(dstBbq, dstId, dstBtype);
    for (TReportCouple* couple : ActiveCouples()) {
        for (std::size_t i = 0; i < couple->Sources.size(); ++i) {
            TReportSource& source = *couple->Sources[i];
            source.IsFirst = i == 0 ? 1 : 0;
            CopyRecord(source, srcKey, dstKey, dstBbq, dstId, dstBtype);
        }
    }
    ++s.CopiedCount;
}

// Leaves dst on the matching row. Without key fields it returns false, so each source row is
// appended. All key fields are compared, not only the index ones.
bool TScriptRun::FindDestRow(TReportSource& source, xbase::Table& dst, const std::string& dstKey)
{
    if (source.KeyFields.empty()) return false;
    // The row whose key fields hold what this source maps to them, among the unit's ordinary rows.
    std::vector<std::string> want;
    for (const std::string& f : source.KeyFields) {
        const TCellCouple* cell = source.FindCellCouple(f);
        // Values come from the source's current record. An unmapped or empty key counts as "0",
        // the same value WriteFields stores, e.g. wanted {"12", "0"} matches a row holding " 12"
        // and "".
        std::string v = cell ? lib::Trim(GetSourceValue(source, *cell)) : std::string();
        want.push_back(v.empty() ? "0" : v);
    }
    // Rows are searched under the destination key followed by "0".
    const std::string prefix = dstKey + "0";
    for (bool found = api::SeekKey(dst, prefix); found; found = api::SeekNextKey(dst, prefix)) {
        bool same = true;
        for (std::size_t k = 0; k < want.size() && same; ++k) {
            std::string have = lib::Trim(api::DbfGetFieldText(dst, source.KeyFields[k]));
            if (have.empty()) have = "0";
            same = have == want[k];
        }
        if (same) return true;
    }
    return false;
}

// Non-planar reports hold one record per unit: a unit without a source record leaves the
// destination untouched. Planar reports copy each qualifying source row onto the matching
// destination row or a new one.
void TScriptRun::CopyRecord(TReportSource& source, const std::string& srcKey, const std::string& dstKey,
                            const std::string& dstBbq, const std::string& dstId, const std::string& dstBtype)
{
    xbase::Table* src = TableOf(source.Report);
    xbase::Table* dst = TableOf(source.Couple->Report);
    if (!src || !dst) return;
    const bool first = source.IsFirst != 0;
    if (source.Couple->ReportType != "planar") {
        if (!api::SeekKey(*src, srcKey)) return;
        m_progress.CheckCancel();
        const bool isNew = !api::SeekKey(*dst, dstKey);
        if (isNew) {
            Check(dst->AppendStart(), texts::kAppendStartFailed);
            // Every new record starts blank, also one a later source adds when the first had no data.
            dst->Blank();
        }
        // An existing record is not blanked, so destination fields this source does not map keep
        // their values.
        WriteFields(source, *dst, isNew && first, srcKey, dstBbq, dstId, dstBtype);
        // Upper codes are set only when copying from the information report, and only when the
        // destination has UPID.
        if (source.Report->IsXxb() && dst->FieldByName("UPID")) SetUpid(*dst, dstId, dstBtype);
        if (isNew)
            Check(dst->Append(), texts::kAppendFailed);
        else
            FlushOrThrow(*dst);
        return;
    }
    for (bool found = api::SeekKey(*src, srcKey); found; found = api::SeekNextKey(*src, srcKey)) {
        m_progress.CheckCancel();
        const std::string ishj = lib::Trim(api::RecGetIshj(*src));
        // Rows whose ISHJ is empty or "1" are not copied.
        if (ishj.empty() || ishj == "1") continue;
        const std::int64_t at = src->RecNo();
        if (FindDestRow(source, *dst, dstKey)) {
            // For the first source a matched row is blanked whole before writing, so fields it
            // does not map are cleared.
            WriteFields(source, *dst, first, srcKey, dstBbq, dstId, dstBtype);
            FlushOrThrow(*dst);
        } else {
            Check(dst->AppendStart(), texts::kAppendStartFailed);
            dst->Blank();
            WriteFields(source, *dst, first, srcKey, dstBbq, dstId, dstBtype);
            Check(dst->Append(), texts::kAppendFailed);
        }
        // The source row is restored if writing moved it, so SeekNextKey continues from it.
        if (src->RecNo() != at) api::DbfGoRecord(*src, at);
    }
}

// For registration type 0, a "--" upper code becomes the registered unit's id, except on that
// unit's own record of type "9". Otherwise the destination unit list, when it has the unit, gives
// the upper code.
void TScriptRun::SetUpid(xbase::Table& dst, const std::string& dstId, const std::string& dstBtype)
{
    const api::TRegisterInfo* reg = s.DestTask->RegInfo.get();
    if (reg && reg->RegisterType == 0 && lib::Trim(api::RecGetUpid(dst)) == "--" &&
        (dstId != lib::Trim(reg->UserId) || dstBtype != "9")) {
        api::RecSetUpid(dst, reg->UserId);
        return;
    }
    if (!m_userListTried) {
        // Looked up once a run: a task without a unit list would otherwise be searched for it per unit.
        m_userListTried = true;
        try {
            m_userList = &s.DestTask->GetUserList();
        } catch (const Exception&) {
            m_userList = nullptr;  // no unit list: upper codes stay as copied
        }
    }
    try {
        if (m_userList && m_userList->Locate(dstId, dstBtype)) api::RecSetUpid(dst, m_userList->GetUpid());
    } catch (const Exception&) {
        // an unreadable unit list: the upper code stays as copied
    }
}

// The period, id and type columns are set last, so they always hold the destination's values
// whatever a cell maps onto them.
void TScriptRun::WriteFields(TReportSource& source, xbase::Table& dst, bool clearAll, const std::string& srcKey,
                             const std::string& dstBbq, const std::string& dstId, const std::string& dstBtype)
{
    if (clearAll) dst.Blank();
    // When the source is the information report, its record is already the unit's. Other sources
    // move the information table to the unit's record before the first formula, and raise when it
    // is missing.
    bool positioned = source.Report->IsXxb();
    for (const TCellCouple& cell : source.Cells) {
        if (!cell.DestHandle) continue;  // a standard field one of the tables lacks
        if (cell.IsFormula() && !positioned) {
            xbase::Table* xxb = s.SourceTask->XxbTable();
            if (!xxb || !api::SeekKey(*xxb, srcKey)) throw Exception(texts::kNoXxbRecord + srcKey);
            positioned = true;
        }
        std::string value = GetSourceValue(source, cell);
        // An empty key field gets "0", the value FindDestRow compares with.
        if (value.empty() && std::any_of(source.KeyFields.begin(), source.KeyFields.end(),
                                         [&](const std::string& k) { return enc::SameText(k, cell.DestField); }))
            value = "0";
        api::DbfAssignText(*cell.DestHandle, value);
    }
    api::RecSetBbq(dst, dstBbq);
    api::RecSetUserid(dst, dstId);
    api::RecSetBtype(dst, dstBtype);
}

std::string TScriptRun::GetSourceValue(TReportSource& source, const TCellCouple& cell)
{
    if (cell.IsFormula()) return EvalReportFormula(*source.Report, cell.SrcCompiled);
    if (s.SingleUnitMode && s.SourceTask->BalanceMode != 0 && source.Report->IsUnitAdjusted()) {
        if (api::TDataCell* dc = source.Report->FindDataCell(cell.SrcExpr))
            if (dc->GetTypeChar() == 'I' || dc->GetTypeChar() == 'N') return dc->GetValue();
    }
    xbase::Table* src = TableOf(source.Report);
    // Empty when the report has no active table or the field was not bound.
    return src && cell.SrcHandle ? api::DbfFieldToText(*src, cell.SrcHandle) : std::string();
}

// Each call builds a fresh run, so the cached unit list lasts one run only.
void TUpdateScript::Execute(lib::TProgress& progress) { TScriptRun(*this, progress).Run(); }

// While AskOverwrite is 0, the last answer is reused without asking. Run sets both flags back to
// 1.
bool TUpdateScript::AskOverwriteUnit(const std::string& unitName)
{
    if (AskOverwrite == 0) return Overwrite != 0;
    const int answer = ui::Port().ShowChoice(
        ui::ChoiceRequest{datasets::texts::kConfirmCaption,
                          datasets::texts::kOverwriteBefore + unitName + datasets::texts::kOverwriteAfter,
                          {datasets::texts::kDontAskAgain},
                          {datasets::texts::kOverwrite, datasets::texts::kIgnore, texts::kAbort}});
    // Closing the dialog counts as ignoring this unit.
    if (answer & ui::kChoiceClosed) {
        Overwrite = 0;
    } else {
        // The low four bits give the button: 0 overwrite, 1 ignore, any other aborts the run.
        switch (answer & 0x0F) {
        case 0: Overwrite = 1; break;
        case 1: Overwrite = 0; break;
        default: throw lib::ECancelException();
        }
    }
    // The "don't ask again" box makes later units take this same answer.
    if (answer & ui::kChoiceCheck1) AskOverwrite = 0;
    return Overwrite != 0;
}

}  // namespace qs::units::scripts
