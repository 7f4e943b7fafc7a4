#include "units/datasets/ExportData.h"

#include "units/datasets/DatasetFolders.h"
#include "units/datasets/SameBbhFactory.h"
#include "units/datasets/Texts.h"

#include "lib/IntList.h"
#include "lib/RtlText.h"
#include "lib/uProgress.h"
#include "platform/base/Error.h"
#include "platform/encoding/Gbk.h"
#include "platform/fs/Path.h"
#include "platform/ui/UserInteraction.h"
#include "platform/xbase/Index.h"
#include "platform/xbase/Table.h"
#include "share/api/Texts.h"
#include "share/api/folder/TaskFolder.h"
#include "share/api/report/KeepCurrentTable.h"
#include "share/api/report/Report.h"
#include "share/api/storage/RpDataset.h"
#include "share/api/storage/RpRecord.h"
#include "share/api/storage/TablePosition.h"
#include "share/api/task/RegisterInfo.h"
#include "share/api/task/Task.h"
#include "share/api/task/UnitRecords.h"

#include <algorithm>
#include <map>
#include <optional>

namespace qs::units::datasets {

namespace tf = api::taskfolder;

namespace {

void FlushRecord(xbase::Table& table)
{
    if (int rc = table.Flush()) {
        table.GetEngine().TakeErrorCode();
        table.RefreshRecord();
        throw xbase::XbaseError(rc, api::texts::kWriteRecordFailed + table.Path());
    }
}

// The report's table that the sheets work on (the current dataset's).
api::TRpDataset* CurrentTableOf(api::TReport& report)
{
    api::TRpDataset* t = report.CurrentTable ? report.CurrentTable : report.MainTable.get();
    return t && t->Active() ? t : nullptr;
}

bool HasDataTable(const api::TReport& report) { return !report.IsCalcSheetKind(); }

// The record key of the table's current record.
std::string CurrentKey(const xbase::Table& table)
{
    return api::MakeRecordKey(api::RecGetBbq(table), api::RecGetUserid(table), api::RecGetBtype(table));
}

// Makes the record with the source's key hold the source record's fields: the target's record of that key
// when it has one, else a new one.
void WriteFixedRecord(xbase::Table& target, const xbase::Table& source, const std::string& key,
                      bool mayHold = true)
{
    if (mayHold && api::SeekKey(target, key)) {
        api::CopyRecordFields(target, source);
        FlushRecord(target);
    } else {
        api::AppendCopyOfRecord(target, source);
    }
}

// Every row of the key in the target goes; the source's rows of the key follow in index order.
void ReplaceRows(xbase::Table& target, xbase::Table& source, const std::string& key, bool mayHold = true)
{
    if (mayHold) api::DeleteByKey(target, key, true);
    for (bool found = api::SeekKey(source, key); found; found = api::SeekNextKey(source, key))
        api::AppendCopyOfRecord(target, source);
}

// A period with at least this many units taken is walked along the source's index instead of being sought
// unit by unit.
constexpr std::size_t kWalkFrom = 32;

// Goes to the source records of the units, in the source's index order: the first record of each key, or
// with everyRow each row of it, the table standing on the record when visit runs. The units of a period
// with many of them are found in one walk of the period's index entries (records read along through the
// read-ahead), the others by seeks.
template <class TUnit, class Visit>
void ForEachUnitRecord(xbase::Table& source, const std::vector<const TUnit*>& units, bool everyRow,
                       Visit&& visit)
{
    xbase::TableIndex* index = xbase::TableIndex::Of(source);
    xbase::IndexTag* tag = index ? index->Selected() : nullptr;
    if (!tag) return;
    std::map<std::string_view, std::vector<const TUnit*>> byPeriod;
    for (const TUnit* u : units) byPeriod[u->Bbq].push_back(u);
    const auto seek = [&](const TUnit& u) {
        for (bool found = api::SeekKey(source, u.Key); found;
             found = everyRow && api::SeekNextKey(source, u.Key))
            visit(u);
    };
    for (const auto& [bbq, group] : byPeriod) {
        if (group.size() < kWalkFrom) {
            for (const TUnit* u : group) seek(*u);
            continue;
        }
        // The units by their keys as the tag holds them (to their place in the group); a key of another
        // width is sought.
        std::unordered_map<std::string, std::size_t> wanted;
        for (std::size_t i = 0; i < group.size(); ++i) {
            std::string key = tag->SearchKey(group[i]->Key);
            if (key.size() == static_cast<std::size_t>(api::kRecordKeyWidth))
                wanted.emplace(std::move(key), i);
            else
                seek(*group[i]);
        }
        std::vector<char> met(group.size(), 0);
        // While this handle holds the table's file lock nobody changes a record between the index and the
        // read; otherwise a record changed meanwhile no longer has the key and is passed over, as a seek would.
        const bool held = index->InBulk();
        std::string entry;
        index->ForEachKey(bbq, [&](std::string_view key, std::int64_t recNo) {
            if (key.size() < static_cast<std::size_t>(api::kRecordKeyWidth)) return true;
            entry.assign(key.substr(0, api::kRecordKeyWidth));
            const auto it = wanted.find(entry);
            if (it == wanted.end() || (!everyRow && met[it->second])) return true;
            if (source.GoAlong(recNo) != xbase::code::kSuccess) return true;
            if (!held) {
                const std::optional<std::string> now = tag->KeyOf(source.Record());
                if (!now || now->compare(0, entry.size(), entry) != 0) return true;
            }
            met[it->second] = 1;
            visit(*group[it->second]);
            return true;
        });
    }
}

// The target table of the report in the folder, created empty when missing.
std::string EnsureTargetTable(api::TReport& report, const std::string& folder)
{
    const std::string file = fs::SafeJoin(folder, report.Name + std::string(tf::kTableExt));
    if (!fs::FileExists(file)) {
        api::TKeepCurrentTable keep(report);
        api::TRpDataset made;
        report.OpenDataset(made, file, true);
        made.Close();
    }
    return file;
}

// The folder of a dataset's tables, ending with "/".
std::string FolderOf(const api::TTask& task, const std::string& name)
{
    return DatasetFolder(task, name) + "/";
}

}  // namespace

// ---- the question ----

TUnitOverwriteQuestion::TUnitOverwriteQuestion()
{
    m_question.Dialog = [](const std::string& text) {
        return qs::ui::Port().ShowChoice(qs::ui::ChoiceRequest{
            texts::kConfirmCaption, text, {texts::kDontAskAgain}, {texts::kOverwrite, texts::kIgnore}});
    };
}

std::string TUnitOverwriteQuestion::Text(const std::string& unitName)
{
    return texts::kOverwriteBefore + unitName + texts::kOverwriteAfter;
}

// ---- the copier ----

TExportData::TExportData(api::TTask& task, const lib::TIntList& selected, std::string target,
                         std::uint8_t option)
    : m_task(task),
      m_selected(selected),
      m_target(std::move(target)),
      m_title(texts::kCopyTitle),
      m_option(option)
{
}

TExportData::~TExportData()
{
    lib::HZWaitObj().Finish();
    try {
        TExportData::CloseTables();
    } catch (const std::exception&) {
    }
}

void TExportData::CloseTables()
{
    // The copy's writes go to disk before the tables close; a failure reaches the caller.
    if (std::unique_ptr<api::TBulkWrite> bulk = std::move(m_bulk)) bulk->End();
    m_pairs.clear();
    m_sourceXxb = m_targetXxb = nullptr;
    m_tables.Clear();
}

std::string TExportData::PrepareTarget()
{
    CheckDatasetFolderName(m_target);
    if (m_option == ooReplace) {
        // The old dataset stays until the new one is complete.
        m_replacement = std::make_unique<TDatasetReplacement>(m_task.GetDataPath(), m_target);
        return m_replacement->Folder();
    }
    RecoverDatasetFolder(m_task.GetDataPath(), m_target);
    return fs::CreateFolders(FolderOf(m_task, m_target));
}

void TExportData::PairTables(const std::function<api::TRpDataset*(api::TReport&)>& source)
{
    for (api::TReportItem& item : m_task.Reports) {
        api::TReport* report = item.Object.get();
        if (!report || !HasDataTable(*report)) continue;
        const std::string file = EnsureTargetTable(*report, m_folder);
        api::TRpDataset* from = source(*report);
        if (!from) continue;
        TTablePair pair{report, from, &m_tables.FindOrOpen(file, &m_task).Data()};
        pair.StartedEmpty = pair.Target->Table() && pair.Target->Table()->RecCount() == 0;
        if (report->IsXxb()) {
            m_sourceXxb = pair.Source;
            m_targetXxb = pair.Target;
            m_targetXxbStartedEmpty = pair.StartedEmpty;
        }
        m_pairs.push_back(pair);
    }
    // The target tables are written in one run under their file locks; the sources are held too, so that
    // the copy reads a picture nobody changes meanwhile (and the engine reads along without asking the
    // disk whether the index changed).
    m_bulk = std::make_unique<api::TBulkWrite>();
    for (const TTablePair& p : m_pairs) {
        m_bulk->Add(*p.Target);
        m_bulk->Add(*p.Source);
    }
}

void TExportData::Prepare()
{
    if (m_selected.Count() == 1 && lib::Trim(m_task.CurrentBtype) != "9")
        throw Exception(texts::kOnlySummaryNode);
    // The source tables are the current dataset's (and a same-unit dataset's linked one): copying into one of
    // them would read and write the same records.
    const bool intoSource = enc::SameText(m_target, m_task.CurrentDataset) ||
                            (m_task.IsSameBbhDataset() &&
                             enc::SameText(m_target, api::GetLinkedDataset(m_task, m_task.CurrentDataset)));
    if (intoSource) throw Exception(texts::kSameAsSource + m_target);
    m_folder = PrepareTarget();
    CloseTables();
    PairTables([](api::TReport& report) { return CurrentTableOf(report); });
}

void TExportData::Run()
{
    if (!m_sourceXxb || !m_targetXxb) return;
    xbase::Table& xxb = *m_sourceXxb->Table();
    lib::TIntList units;
    if (m_selected.Count() >= 2) {
        units.AddList(m_selected);
    } else {
        api::TTablePosition keep(xxb, api::kMainIndexTag);
        if (api::SeekRecordKey(xxb, m_task.CurrentBbq, m_task.CurrentUserid, m_task.CurrentBtype))
            units.Add(static_cast<std::int32_t>(xxb.RecNo()));
        api::CollectSubUnitRecords(units, m_task, m_task.CurrentBbq, true, m_task.CurrentUserid);
    }
    lib::THZWaitObj& progress = lib::HZWaitObj();
    progress.Start(texts::kDoing + m_title);
    // Half the bar for deciding on the units (and asking), half for writing them.
    progress.SetMax(2 * units.Count());
    for (int i = 0; i < units.Count(); ++i) {
        progress.Step();
        if (api::DbfGoRecord(xxb, units.Get(i)) > 0) TakeUnit();
    }
    WriteTakenUnits(units.Count(), 2 * units.Count());

    const api::TRegisterInfo* reg = m_task.RegInfo.get();
    CloseTables();
    api::WriteUserInfoFile(m_folder + std::string(tf::kUserInfoIni), reg ? reg->UpId : "",
                           reg ? reg->UserId : "", false, reg ? reg->UserName : "");
    if (m_replacement) {
        // This program's tables over the old folder go to the new one; another program's refuse the commit.
        TClosedDatasetTables closed(m_task, DatasetFolder(m_task, m_target), {});
        m_replacement->Commit();
    }
}

void TExportData::TakeUnit()
{
    const xbase::Table& xxb = *m_sourceXxb->Table();
    const std::string key = CurrentKey(xxb);
    // A unit taken before is in the target (or will be before it is read); a target that started empty
    // holds no other.
    const bool exists =
        m_copiedKeys.count(key) > 0 || (!m_targetXxbStartedEmpty && api::SeekKey(*m_targetXxb->Table(), key));
    if (exists && !ShouldOverwrite(api::RecGetUsername(xxb))) return;
    m_copiedKeys.insert(key);
    // Taken twice: written once, the information record from the later one.
    const auto [at, added] = m_takenAt.emplace(key, m_taken.size());
    if (!added) {
        m_taken[at->second].XxbRecNo = xxb.RecNo();
        return;
    }
    m_taken.push_back({api::PadBbq(api::RecGetBbq(xxb)), key, xxb.RecNo()});
}

bool TExportData::ShouldOverwrite(const std::string& unitName)
{
    switch (m_option) {
    case ooOverwrite:
    case ooReplace: return true;
    case ooSkip: return false;
    default: return m_question.Ask(unitName);
    }
}

void TExportData::WriteTakenUnits(int from, int to)
{
    lib::THZWaitObj& progress = lib::HZWaitObj();
    const auto tables = static_cast<int>(m_pairs.size());
    for (int i = 0; i < tables; ++i) {
        const TTablePair& pair = m_pairs[static_cast<std::size_t>(i)];
        if (pair.Report->IsPlanar())
            WritePlanarRecords(pair);
        else
            WriteFixedRecords(pair);
        progress.SetProgress(from + static_cast<int>(static_cast<std::int64_t>(to - from) * (i + 1) / tables));
    }
    m_taken.clear();
    m_takenAt.clear();
}

std::vector<const TExportData::TTakenUnit*> TExportData::TakenUnits() const
{
    std::vector<const TTakenUnit*> units;
    units.reserve(m_taken.size());
    for (const TTakenUnit& u : m_taken) units.push_back(&u);
    return units;
}

void TExportData::WriteFixedRecords(const TTablePair& pair)
{
    xbase::Table& source = *pair.Source->Table();
    xbase::Table& target = *pair.Target->Table();
    if (pair.Source == m_sourceXxb) {
        // The information records are the taken ones themselves, read in record order.
        std::vector<const TTakenUnit*> units = TakenUnits();
        std::sort(units.begin(), units.end(),
                  [](const TTakenUnit* a, const TTakenUnit* b) { return a->XxbRecNo < b->XxbRecNo; });
        for (const TTakenUnit* u : units)
            if (source.GoAlong(u->XxbRecNo) == xbase::code::kSuccess)
                WriteFixedRecord(target, source, u->Key, !pair.StartedEmpty);
        return;
    }
    ForEachUnitRecord(source, TakenUnits(), false, [&](const TTakenUnit& u) {
        WriteFixedRecord(target, source, u.Key, !pair.StartedEmpty);
    });
}

void TExportData::WritePlanarRecords(const TTablePair& pair)
{
    xbase::Table& source = *pair.Source->Table();
    xbase::Table& target = *pair.Target->Table();
    // Every row of a taken unit in the target goes, also when the source has none; the source's rows follow.
    if (!pair.StartedEmpty)
        for (const TTakenUnit& u : m_taken) api::DeleteByKey(target, u.Key, true);
    ForEachUnitRecord(source, TakenUnits(), true,
                      [&](const TTakenUnit&) { api::AppendCopyOfRecord(target, source); });
}

// ---- the merger ----

TExportData1::TExportData1(api::TTask& task, const lib::TIntList& selected, std::vector<std::string> sources,
                           std::string target)
    : TExportData(task, selected, std::move(target), ooAsk), m_sources(std::move(sources))
{
}

void TExportData1::CloseTables() { TExportData::CloseTables(); }

void TExportData1::Prepare()
{
    if (m_sources.empty()) throw EAbort();
    CloseTables();
    m_folder = PrepareTarget();
    const std::string source = m_sources.front();
    const std::string sourceFolder = FolderOf(m_task, source);
    // A same-unit dataset keeps only its information table; the other reports are its linked dataset's.
    const bool sameUnit = api::IsSameBbhDataset(m_task.GetDataPath(), source);
    const std::string linkedFolder =
        sameUnit ? FolderOf(m_task, api::GetLinkedDataset(m_task, source)) : sourceFolder;
    PairTables([&](api::TReport& report) -> api::TRpDataset* {
        const std::string folder = report.IsXxb() ? sourceFolder : linkedFolder;
        const std::string file = fs::SafeJoin(folder, report.Name + std::string(tf::kTableExt));
        if (!fs::FileExists(file)) return nullptr;
        return &m_tables.FindOrOpen(file, &m_task).Data();
    });
}

void TExportData1::Run()
{
    // The selected units by their keys, read before any table moves: the sources are other datasets, where
    // the same record numbers belong to other units.
    std::vector<std::string> keys;
    if (m_selected.Count() >= 2) {
        if (xbase::Table* xxb = m_task.XxbTable()) {
            api::TTablePosition keep(*xxb);
            for (int i = 0; i < m_selected.Count(); ++i)
                if (api::DbfGoRecord(*xxb, m_selected.Get(i)) > 0) keys.push_back(CurrentKey(*xxb));
        }
    }
    lib::THZWaitObj& progress = lib::HZWaitObj();
    progress.Start(texts::kMerging);
    progress.SetMax(100);
    while (!m_sources.empty()) {
        Prepare();
        m_sources.erase(m_sources.begin());
        if (!m_sourceXxb || !m_targetXxb) continue;
        xbase::Table& xxb = *m_sourceXxb->Table();
        api::TTablePosition keep(xxb, api::kMainIndexTag);
        if (m_selected.Count() < 2) {
            for (int rc = xxb.Top(); rc == xbase::code::kSuccess && !xxb.Eof(); rc = xxb.Skip(1)) {
                if (xxb.Deleted()) continue;
                progress.Step();
                TakeUnit();
            }
        } else {
            for (const std::string& key : keys) {
                progress.Step();
                if (api::SeekKey(xxb, key)) TakeUnit();
            }
        }
        WriteTakenUnits(0, progress.GetMax(0));
    }
    CloseTables();
}

// ---- entry points ----

void CopyDataset(api::TTask& task, const lib::TIntList& selected, const std::string& target, std::uint8_t option)
{
    CheckDatasetFolderName(target);
    if (api::IsSameBbhDataset(task.GetDataPath(), target)) {
        RefreshSameBbhDataset(task, task.CurrentDataset, target);
        return;
    }
    TExportData copier(task, selected, target, option);
    copier.Prepare();
    copier.Execute();
}

void CreateDatasetTables(api::TTask& task, const std::string& name)
{
    const std::string folder = fs::CreateFolders(FolderOf(task, name));
    for (api::TReportItem& item : task.Reports)
        if (api::TReport* report = item.Object.get(); report && HasDataTable(*report))
            EnsureTargetTable(*report, folder);
}

void MergeDataset(api::TTask& task, const lib::TIntList& selected, const std::string& source,
                  const std::string& target)
{
    MergeDatasets(task, selected, {source}, target);
}

void MergeDatasets(api::TTask& task, const lib::TIntList& selected, std::vector<std::string> names,
                   const std::string& target)
{
    CheckDatasetFolderName(target);
    std::erase_if(names, [&](const std::string& n) { return enc::SameText(n, target); });
    for (const std::string& n : names) CheckDatasetFolderName(n);
    TExportData1 merger(task, selected, std::move(names), target);
    merger.Execute();
}

// ---- the period copy ----

void CopyPeriodData(const std::string& period, const std::string& targetFolder, lib::TIntList& recNos,
                    const std::vector<api::TReport*>& reports, api::TTask& task)
{
    if (reports.empty()) return;
    const std::string folder = fs::CreateFolders(targetFolder);
    xbase::Table* xxb = task.XxbTable();
    if (!xxb) return;
    std::vector<std::unique_ptr<api::TRpDataset>> targets;
    std::vector<api::TRpDataset*> sources;
    for (api::TReport* report : reports) {
        auto table = std::make_unique<api::TRpDataset>();
        {
            api::TKeepCurrentTable keep(*report);
            report->OpenDataset(*table, fs::SafeJoin(folder, report->Name + std::string(tf::kTableExt)), false);
        }
        targets.push_back(std::move(table));
        sources.push_back(CurrentTableOf(*report));
    }
    TUnitOverwriteQuestion question;
    api::TBulkWrite bulk;  // the targets and sources held for the run, ended before the targets close
    for (std::size_t i = 0; i < targets.size(); ++i) {
        if (targets[i]->Active()) bulk.Add(*targets[i]);
        if (sources[i]) bulk.Add(*sources[i]);
    }
    api::TTablePosition keep(*xxb, api::kMainIndexTag);
    const std::string bbq = api::PadBbq(period);
    for (bool found = api::SeekKey(*xxb, bbq); found; found = api::SeekNextKey(*xxb, bbq)) {
        const std::int64_t at = xxb->RecNo();
        const std::string key = CurrentKey(*xxb);
        if (targets.front()->Active() && api::SeekKey(*targets.front()->Table(), key) &&
            !question.Ask(api::RecGetUsername(*xxb)))
            continue;
        for (std::size_t i = 0; i < reports.size(); ++i) {
            if (!sources[i] || !targets[i]->Active()) continue;
            xbase::Table& source = *sources[i]->Table();
            xbase::Table& target = *targets[i]->Table();
            if (reports[i]->IsPlanar()) {
                ReplaceRows(target, source, key);
                continue;
            }
            if (&source != xxb && !api::SeekKey(source, key)) continue;
            WriteFixedRecord(target, source, key);
            if (reports[i]->IsXxb() && recNos.IndexOf(static_cast<std::int32_t>(target.RecNo())) < 0)
                recNos.Add(static_cast<std::int32_t>(target.RecNo()));
        }
        api::DbfGoRecord(*xxb, at);
    }
    bulk.End();
}

}  // namespace qs::units::datasets
