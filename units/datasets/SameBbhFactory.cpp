/*
 * Builds a same-unit dataset's information table from its linked dataset, keeping only the units
 * whose code and kind, compared upper-cased, have a record in every chosen period. Open checks the
 * names, opens both information tables, fills in the periods when none were given and checks that
 * each has records before emptying the target. Run scans the periods into one key map each, every
 * map limited to the keys of the one before, copies the surviving units' records and then writes
 * the dataset's user-info file.
 */
#include "units/datasets/SameBbhFactory.h"

#include "units/datasets/DatasetFolders.h"
#include "units/datasets/Texts.h"

#include "lib/uProgress.h"
#include "platform/base/Error.h"
#include "platform/encoding/Gbk.h"
#include "platform/fs/Path.h"
#include "platform/xbase/Field.h"
#include "platform/xbase/Table.h"
#include "share/api/Texts.h"
#include "share/api/folder/TaskFolder.h"
#include "share/api/report/KeepCurrentTable.h"
#include "share/api/report/Report.h"
#include "share/api/storage/DbfAccess.h"
#include "share/api/storage/RpDataset.h"
#include "share/api/storage/RpRecord.h"
#include "share/api/task/PeriodLists.h"
#include "share/api/task/RegisterInfo.h"
#include "share/api/task/Task.h"

namespace qs::units::datasets {

namespace tf = api::taskfolder;

TSameBBHFactory::TSameBBHFactory(api::TTask& task, std::string target, std::vector<std::string> periods)
    : m_task(task), m_targetName(std::move(target)), m_periods(std::move(periods))
{
}

TSameBBHFactory::~TSameBBHFactory()
{
    // Finishing the progress and closing both tables here ends them on every exit of Open or Run;
    // errors while closing are swallowed so the destructor does not throw.
    lib::HZWaitObj().Finish();
    try {
        m_source.reset();
        m_target.reset();
    } catch (const std::exception&) {
    }
}

std::string TSameBBHFactory::UnitKey(const std::string& userid, const std::string& btype)
{
    // Codes "ab01" and "AB01" of the same kind give one key.
    return enc::AsciiUpper(api::PadUserid(userid) + api::PadBtype(btype));
}

void TSameBBHFactory::Open()
{
    CheckDatasetFolderName(m_targetName);
    api::TReport* xxb = m_task.GetXxbReport();
    // Without an information report nothing is opened, and Run then does nothing.
    if (!xxb) return;
    m_sourceName = api::GetLinkedDataset(m_task, m_targetName);
    // The linked name must be a valid dataset folder that exists; otherwise the error names it.
    if (!IsDatasetFolderName(m_sourceName) || !DatasetExists(m_task, m_sourceName))
        throw Exception(texts::kLinkedBefore + m_sourceName + texts::kLinkedAfter);
    lib::THZWaitObj& progress = lib::HZWaitObj();
    progress.Start(texts::kBuildingSameUnit);
    progress.SetMax(100);
    const std::string file = xxb->Name + std::string(tf::kTableExt);
    m_source = std::make_unique<api::TRpDataset>();
    m_target = std::make_unique<api::TRpDataset>();
    {
        // Both tables are opened within this guard's scope, so the report's current table is kept.
        api::TKeepCurrentTable keep(*xxb);
        xxb->OpenDataset(*m_source, fs::SafeJoin(DatasetFolder(m_task, m_sourceName) + "/", file), false);
        xxb->OpenDataset(*m_target,
                         fs::SafeJoin(fs::CreateFolders(DatasetFolder(m_task, m_targetName)), file), false);
    }
    // With no periods given, every period found in the source's information table is used.
    if (m_periods.empty()) api::CollectDatasetBbqs(m_task, *m_source->Table(), m_periods, false);
    // Checked before the target loses its records: a period without units would leave it empty.
    CheckPeriods();
    api::DeleteAllRecords(*m_target->Table());
}

void TSameBBHFactory::CheckPeriods()
{
    xbase::Table& source = *m_source->Table();
    for (const std::string& period : m_periods)
        if (!api::SeekKey(source, api::PadBbq(period)))
            throw Exception(texts::kEmptyPeriodBefore + m_task.BbqToCaption(period) + texts::kEmptyPeriodAfter);
}

void TSameBBHFactory::Run()
{
    if (!m_source || !m_target) return;
    BuildAll();
    const api::TRegisterInfo* reg = m_task.RegInfo.get();
    m_target->Close();
    api::WriteUserInfoFile(m_task.GetDatasetUserInfoFile(m_targetName), reg ? reg->UpId : "",
                           reg ? reg->UserId : "", true, reg ? reg->UserName : "");
}

void TSameBBHFactory::ScanPeriods()
{
    lib::THZWaitObj& progress = lib::HZWaitObj();
    xbase::Table& source = *m_source->Table();
    m_keys.clear();
    for (std::size_t i = 0; i < m_periods.size(); ++i) {
        progress.SetHint(texts::kScanning + m_task.BbqToCaption(m_periods[i]) + texts::kScanRecords);
        progress.SetProgress(0);
        std::map<std::string, std::int64_t>& keys = m_keys.emplace_back();
        const std::string bbq = api::PadBbq(m_periods[i]);
        for (bool found = api::SeekKey(source, bbq); found; found = api::SeekNextKey(source, bbq)) {
            const std::string key = UnitKey(api::RecGetUserid(source), api::RecGetBtype(source));
            // Only the units of the previous period stay in the running; the first record of a key wins.
            if (i == 0 || m_keys[i - 1].contains(key)) keys.emplace(key, source.RecNo());
            progress.Step();
        }
    }
}

void TSameBBHFactory::BuildAll()
{
    // One run under the file locks: the target's records and index pages go to disk in large pieces, and
    // the source is read as nobody changes it meanwhile.
    api::TBulkWrite bulk;
    bulk.Add(*m_target);
    bulk.Add(*m_source);
    ScanPeriods();
    // No periods means nothing to copy; the target stays empty.
    if (m_keys.empty()) return;
    lib::THZWaitObj& progress = lib::HZWaitObj();
    progress.SetHint(texts::kCopyingRecords);
    xbase::Table& source = *m_source->Table();
    xbase::Table& target = *m_target->Table();
    // The last map holds exactly the units present in every period: periods with units {A,B,C},
    // {B,C,D} and {B,C} give maps {A,B,C}, {B,C} and {B,C}, so the records of B and C are copied,
    // those of the last period first, then those of each earlier period in order.
    const auto& last = m_keys.back();
    for (const auto& [key, recNo] : last) {
        if (api::DbfGoRecord(source, recNo) > 0) CopyInfoRecord(source, target);
        progress.Step();
    }
    for (std::size_t i = 0; i + 1 < m_keys.size(); ++i) {
        // Both lists are sorted alike and the last one is part of every one: one walk finds each key.
        auto cursor = m_keys[i].begin();
        for (const auto& [key, recNo] : last) {
            while (cursor != m_keys[i].end() && cursor->first != key) ++cursor;
            if (cursor == m_keys[i].end()) break;
            if (api::DbfGoRecord(source, cursor->second) > 0) CopyInfoRecord(source, target);
            progress.Step();
        }
    }
    bulk.End();
}

void TSameBBHFactory::CopyInfoRecord(xbase::Table& source, xbase::Table& target)
{
    // A failed start or blank is taken off the engine and the append cancelled before the error is
    // thrown.
    if (target.AppendStart(false) != xbase::code::kSuccess || target.Blank() != xbase::code::kSuccess) {
        target.GetEngine().TakeErrorCode();
        target.AppendCancel();
        throw Exception(api::texts::kAppendStartFailed);
    }
    try {
        // Fields are copied by position, so the source needs at least as many fields as the
        // target; the first one it lacks is named.
        for (int j = 1; j <= target.NumFields(); ++j) {
            if (j > source.NumFields()) throw Exception(texts::kFieldMissing + target.FieldJ(j).Name());
            api::DbfCopyField(&target.FieldJ(j), &source.FieldJ(j));
        }
        // The code is written upper-cased with the record, so that its keys are indexed once.
        api::RecSetUserid(target, enc::AsciiUpper(api::RecGetUserid(source)));
    } catch (...) {
        // Any failure while filling cancels the open append before it propagates.
        target.AppendCancel();
        throw;
    }
    // A nonzero code from Append cancels the record and is thrown with the target's path.
    if (int rc = target.Append()) {
        target.GetEngine().TakeErrorCode();
        target.AppendCancel();
        throw xbase::XbaseError(rc, api::texts::kAppendFailed + target.Path());
    }
}

void BuildSameBbhDataset(api::TTask& task, const std::string& name, const std::vector<std::string>& periods)
{
    TSameBBHFactory factory(task, name, periods);
    // Open must come before Run: Run does nothing unless Open opened both tables.
    factory.Open();
    factory.Run();
}

void RefreshSameBbhDataset(api::TTask& task, const std::string& /*source*/, const std::string& target)
{
    // No periods: the rebuild spans every period of the linked dataset, and the source argument is
    // not read.
    TSameBBHFactory factory(task, target, {});
    factory.Open();
    factory.Run();
}

}  // namespace qs::units::datasets
