/*
 * Rebuilds a task's dBase-style tables by copying their raw records into freshly created tables.
 * RepairItems lists the dataset folders, their basic reports and the unit list. RunDatabaseRepair
 * walks the checked items and, for each one, calls RebuildTable with an ITableMaker that creates
 * that table's structure; the change log follows last. RebuildTable settles any earlier
 * interrupted rebuild, holds the table alone, backs up its files, fills a staged table through
 * CopyRawRecords and commits by renaming it. CopyRawRecords reads the old .dbf bytes directly in
 * chunks, dropping deleted or end-marked records and emptying memos it cannot read.
 */
#include "shell/DatabaseRepair.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "lib/uProgress.h"
#include "platform/base/Error.h"
#include "platform/encoding/Gbk.h"
#include "platform/fs/Path.h"
#include "platform/xbase/Bytes.h"
#include "platform/xbase/Field.h"
#include "platform/xbase/PosixFile.h"
#include "platform/xbase/Table.h"
#include "share/api/folder/TaskFolder.h"
#include "share/api/report/Report.h"
#include "share/api/storage/RpDataset.h"
#include "share/api/storage/TablesAlone.h"
#include "share/api/storage/UserList.h"
#include "share/api/task/ChangeLog.h"
#include "share/api/task/Task.h"
#include "units/UnitListRepair.h"

namespace qs::shell {

namespace {

namespace stdfs = std::filesystem;

// When the task's BbqType equals this value, key repair also turns each '-' in the BBQ field into
// '0'.
constexpr int kNumberedPeriods = 8;
// One megabyte per read. The records per chunk are max(1, 1048576 / width): a 1000-byte record
// gives 1048 records, and a record wider than a megabyte is read one at a time.
constexpr std::size_t kChunkBytes = 1 << 20;
// Records between two looks at the cancel flag and two moves of the bar.
constexpr std::int64_t kCancelEvery = 64;

// The memo file of an old table as the raw reader sees it: block size from its header, each memo checked
// against the file's size before it is read.
class RawMemos {
public:
    // Without the "fpt" companion, with a file under 8 bytes, or on a read error, the block size
    // stays 0, so every Read fails. The block size is the big-endian 16-bit value in header bytes
    // 6 and 7.
    explicit RawMemos(const std::string& dbf)
    {
        const std::string path = fs::Resolve(xbase::CompanionPath(dbf, "fpt"));
        if (!fs::FileExists(path)) return;
        try {
            m_file = xbase::PosixFile(path, xbase::PosixFile::Mode::ReadOnly);
            m_size = m_file.Size();
            unsigned char head[8];
            if (m_size < sizeof head) return;
            m_file.ReadAt(0, head, sizeof head);
            m_blockSize = std::uint32_t(head[6]) << 8 | head[7];
        } catch (const xbase::XbaseError&) {
            m_blockSize = 0;
        }
    }

    // The memo at block; false when it cannot be read from the file.
    bool Read(std::int64_t block, std::string& bytes) const
    {
        // Block 0 or a negative block is never read.
        if (m_blockSize == 0 || block <= 0) return false;
        const std::uint64_t at = std::uint64_t(block) * m_blockSize;
        // Dividing the product back by the block size detects overflow. The block must also leave
        // room for its 8-byte header; for example block 3 of size 64 starts at 192 and needs a
        // file of at least 200 bytes.
        if (at / m_blockSize != std::uint64_t(block) || at > m_size || m_size - at < 8) return false;
        unsigned char head[8];
        m_file.ReadAt(at, head, sizeof head);
        // The length is the big-endian value in bytes 4 to 7 of the memo header, and it must fit
        // in what the file has after that header.
        const std::uint64_t length = xbase::GetBe32(head + 4);
        if (length > m_size - at - 8) return false;
        bytes.resize(length);
        if (length) m_file.ReadAt(at + 8, bytes.data(), length);
        return true;
    }

private:
    xbase::PosixFile m_file;
    std::uint64_t m_size = 0;
    std::uint32_t m_blockSize = 0;
};

// The bar over a byte count that may pass an int: scaled down to fit.
class ByteBar {
public:
    // The scale doubles until the scaled total fits an int: a 5 GiB body gives scale 4. A zero
    // total still gets a range of 1, so the bar never has an empty range.
    ByteBar(lib::IProgress* progress, std::uint64_t total) : m_progress(progress)
    {
        while (total / m_scale > std::uint64_t(INT_MAX)) m_scale *= 2;
        if (m_progress) m_progress->SetRange(0, total ? int(total / m_scale) : 1, 1, 0);
    }
    void Set(std::uint64_t done)
    {
        if (m_progress) m_progress->SetPosition(int(done / m_scale), 0);
    }
    void Full()
    {
        // Goes to the bar's own maximum rather than a scaled total, so it reaches the end even
        // when division rounded down.
        if (m_progress) m_progress->SetPosition(m_progress->GetMax(0), 0);
    }

private:
    lib::IProgress* m_progress;
    std::uint64_t m_scale = 1;
};

void Say(lib::IProgress* progress, const std::string& text)
{
    if (progress) progress->AddMessage(text);
}

void RemoveIfThere(const std::string& path)
{
    std::error_code ec;
    stdfs::remove(path, ec);
}

// Copies a file by a staged name and a rename, so that the copy is whole or absent.
bool CopyWhole(const std::string& from, const std::string& to)
{
    // The staged copy overwrites a stale ".tmp" from an earlier run; on any failure the temp is
    // removed, so no half copy is left under either name.
    const std::string temp = to + ".tmp";
    std::error_code ec;
    stdfs::copy_file(from, temp, stdfs::copy_options::overwrite_existing, ec);
    if (ec) {
        RemoveIfThere(temp);
        return false;
    }
    stdfs::rename(temp, to, ec);
    if (ec) RemoveIfThere(temp);
    return !ec;
}

std::string FileName(const std::string& path) { return stdfs::path(path).filename().string(); }

std::string MoveError(const std::string& file)
{
    return "不能移动文件：" + file + "\r\n请确定此文件是否被其他应用程序打开！";
}

// The backup copies of a table's files beside backupFile (same names as the originals' extensions).
void BackUpTable(const std::string& table, const std::string& backupFile)
{
    // A folder that cannot be made is reported as a failure to move the table itself.
    const std::string folder = stdfs::path(backupFile).parent_path().string();
    try {
        fs::CreateFolders(folder);
    } catch (const Exception&) {
        throw Exception(MoveError(table));
    }
    const std::vector<std::string> files = TableFiles(table);
    for (std::size_t i = 0; i < files.size(); ++i) {
        const std::string ext = stdfs::path(files[i]).extension().string();
        const std::string to =
            i == 0 ? backupFile
                   : xbase::CompanionPath(backupFile, enc::AsciiLower(std::string_view(ext).substr(1)));
        // Only the .dbf copy (index 0) is required. A companion that fails to copy is left out
        // without an error, and its extension, lowercased without the dot, names the backup's
        // companion.
        if (!CopyWhole(files[i], to) && i == 0) throw Exception(MoveError(files[i]));
    }
}

void RemoveStaged(const std::string& table)
{
    // The stage being written is removed with its companions, then the finished stage's name, so a
    // fresh rebuild starts with neither.
    const std::string writing = xbase::StagedTablePath(table, xbase::Table::kRebuildStage);
    for (const std::string& f : TableFiles(writing)) RemoveIfThere(f);
    RemoveIfThere(writing);
    RemoveIfThere(xbase::StagedTablePath(table, xbase::Table::kRebuiltStage));
}

void Rename(const std::string& from, const std::string& to)
{
    // std::rename returns nonzero on failure, which is reported as a file that could not be moved.
    if (std::rename(from.c_str(), to.c_str()) != 0) throw Exception(MoveError(from));
}

bool IsKeyField(std::string_view name)
{
    // The names are compared case-insensitively.
    for (std::string_view key : {"BBQ", "USERID", "BTYPE", "USERNAME", "ISHJ", "OPTION", "SHTAG"})
        if (enc::SameText(name, key)) return true;
    return false;
}

}  // namespace

// The list is empty when the .dbf is missing. Otherwise the .dbf always comes first, which
// BackUpTable relies on, then the fpt and cdx companions that exist.
std::vector<std::string> TableFiles(const std::string& table)
{
    std::vector<std::string> files;
    const std::string dbf = fs::Resolve(table);
    if (!fs::FileExists(dbf)) return files;
    files.push_back(dbf);
    for (std::string_view ext : {"fpt", "cdx"}) {
        const std::string f = fs::Resolve(xbase::CompanionPath(dbf, ext));
        if (fs::FileExists(f)) files.push_back(f);
    }
    return files;
}

TRawCopyResult CopyRawRecords(const std::string& oldDbf, xbase::Table& target, lib::IProgress* progress,
                              const TRecordRepair& repair)
{
    TRawCopyResult result;
    // The record width, header length and field offsets all come from the target, so the old file
    // is read as if it had exactly the target's structure.
    const int count = target.NumFields();
    const auto width = static_cast<std::size_t>(target.RecordLength());
    const auto header = static_cast<std::uint64_t>(target.HeaderLength());
    std::vector<xbase::Field*> fields;
    bool hasMemo = false;
    for (int j = 1; j <= count; ++j) {
        fields.push_back(&target.FieldJ(j));
        hasMemo = hasMemo || fields.back()->IsMemo();
    }
    xbase::PosixFile file(oldDbf, xbase::PosixFile::Mode::ReadOnly);
    const std::uint64_t size = file.Size();
    std::unique_ptr<RawMemos> memos;
    // The memo file is opened only when some target field is a memo.
    if (hasMemo) memos = std::make_unique<RawMemos>(oldDbf);

    // An old file no longer than its header, or a zero record width, yields a full bar and an
    // empty result.
    const std::uint64_t body = size > header ? size - header : 0;
    ByteBar bar(progress, body);
    if (body == 0 || width == 0) {
        bar.Full();
        return result;
    }
    const std::size_t perChunk = std::max<std::size_t>(1, kChunkBytes / width);
    std::vector<char> chunk(perChunk * width);
    std::string memo;
    // The target is made sole writer for the copy when it was not already. Its previous state is
    // restored on both the normal and the throwing exit.
    const bool sole = target.SoleWriter();
    if (!sole) target.SetSoleWriter(true);
    std::uint64_t at = header;
    std::int64_t sinceLook = 0;
    try {
        // Only whole records are asked for: want is the smaller of perChunk and the remaining
        // whole records, times the width. A trailing partial record is never read.
        while (size - at >= width) {
            const std::size_t want = std::min<std::uint64_t>(perChunk, (size - at) / width) * width;
            const std::size_t got = file.ReadSome(at, chunk.data(), want);
            const std::size_t records = got / width;
            // A short read that holds no whole record ends the copy.
            if (records == 0) break;
            for (std::size_t r = 0; r < records; ++r) {
                const char* rec = chunk.data() + r * width;
                // A first byte of 26, the end-of-file mark, or '*', the deletion flag, drops the
                // record.
                if (rec[0] == 26 || rec[0] == '*') {
                    ++result.dropped;
                } else {
                    if (target.AppendStart() != xbase::code::kSuccess)
                        throw Exception("append " + target.Path());
                    target.Blank();
                    for (xbase::Field* f : fields) {
                        // An empty or null field is set to null only when the target field allows
                        // it; otherwise it keeps the blank from Blank().
                        if (f->Length() == 0 || f->IsNullAt(rec)) {
                            if (f->Nullable()) (void)f->AssignNull();
                            continue;
                        }
                        if (!f->IsMemo()) {
                            (void)f->AssignRaw(f->RawAt(rec));
                            continue;
                        }
                        // A 4-byte memo field holds its block number as a little-endian integer;
                        // other widths hold it as digits, where atoll turns blanks into 0, meaning
                        // no memo.
                        std::int64_t block = 0;
                        if (f->Length() == 4)
                            block = xbase::GetLe<std::int32_t>(rec + f->Offset());
                        else
                            block = std::atoll(std::string(f->RawAt(rec)).c_str());
                        // No memo, or one that cannot be read, is an empty one (not a null).
                        memo.clear();
                        // A positive block that cannot be read counts as a bad memo, and an empty
                        // memo is stored in its place.
                        if (block > 0 && !(memos && memos->Read(block, memo))) {
                            memo.clear();
                            ++result.badMemos;
                        }
                        (void)f->MemoAssignBytes(memo);
                    }
                    // The repair hook runs on the record just appended. A failed append is
                    // cancelled and counted with the dropped records.
                    if (target.Append() == xbase::code::kSuccess) {
                        ++result.appended;
                        if (repair) repair(target);
                    } else {
                        target.AppendCancel();
                        ++result.dropped;
                    }
                }
                at += width;
                // Every 64 records the bar moves and cancel is checked, so a cancel can take up to
                // 64 more records to be seen.
                if (++sinceLook >= kCancelEvery) {
                    sinceLook = 0;
                    bar.Set(at - header);
                    if (progress && progress->Cancelled()) {
                        result.cancelled = true;
                        break;
                    }
                }
            }
            // The break above leaves only the record loop; this one leaves the chunk loop on a
            // cancel or a read shorter than asked for.
            if (result.cancelled || got < want) break;
        }
        // A cancel that came after the last look is still reported.
        if (!result.cancelled && progress && progress->Cancelled()) result.cancelled = true;
        // A copy that ran to the end shows a full bar, also over a cut last record or an end mark.
        if (result.cancelled)
            bar.Set(at - header);
        else
            bar.Full();
        // Restored only when this function turned sole writing on.
        if (!sole) target.SetSoleWriter(false);
    } catch (...) {
        if (!sole) {
            try {
                target.SetSoleWriter(false);
            } catch (...) {
            }
        }
        throw;
    }
    return result;
}

// Control characters are removed from non-memo key fields, and in BBQ with numbered periods each
// '-' becomes '0'. The result is padded with blanks back to the field width: for example "12-4"
// becomes "1204", and "A\tB  " becomes "AB   ".
void RepairKeyFields(xbase::Table& table, bool numberedPeriods)
{
    for (int j = 1; j <= table.NumFields(); ++j) {
        xbase::Field& f = table.FieldJ(j);
        if (f.IsMemo() || !IsKeyField(f.Name())) continue;
        const std::string_view raw = f.Raw();
        std::string clean;
        clean.reserve(raw.size());
        const bool bbq = numberedPeriods && enc::SameText(f.Name(), "BBQ");
        for (char c : raw) {
            if (static_cast<unsigned char>(c) < 32) continue;
            clean.push_back(bbq && c == '-' ? '0' : c);
        }
        // A field that needed no change is not assigned again.
        if (clean.size() == raw.size() && clean == raw) continue;
        clean.resize(raw.size(), ' ');
        (void)f.AssignRaw(clean);
    }
}

TRebuildOutcome RebuildTable(const TRebuildRequest& request, ITableMaker& maker, lib::IProgress* progress)
{
    // The finish must come before RemoveStaged: a rebuild that had already committed is moved into
    // place first, and only the leftovers of an uncommitted one are deleted.
    const std::string table = fs::Resolve(request.table);
    const std::string name = FileName(table);
    // A rebuild cut off after its commit is finished; one cut off before it is dropped.
    xbase::Table::FinishRebuild(table);
    RemoveStaged(table);
    // A missing table is created empty from the maker's structure, with no backup and no copy.
    if (!fs::FileExists(table)) {
        maker.CreateAt(table);
        maker.Close();
        return TRebuildOutcome::Created;
    }
    // Until the rebuilt files are in place nobody else has the table open: a handle kept over the old
    // files would save into them after the rename, and those saves would be lost.
    api::TTablesAlone held;
    // The table stays held until this function returns, which covers the backup, the copy and the
    // commit.
    held.Take(table);
    Say(progress, "正在备份数据库文件:" + name + "...");
    BackUpTable(table, request.backupFile);
    Say(progress, "数据库文件:" + name + "备份完毕!");

    const std::string writing = xbase::StagedTablePath(table, xbase::Table::kRebuildStage);
    TRawCopyResult copied;
    try {
        // The staged table is created under the rebuild-stage name, so the original files are only
        // read until the commit.
        xbase::Table& target = maker.CreateAt(writing);
        Say(progress, "正在整理数据库文件：" + name + "...");
        TRecordRepair repair;
        if (request.repairKeys) {
            const bool numbered = request.numberedPeriods;
            repair = [numbered](xbase::Table& t) { RepairKeyFields(t, numbered); };
        }
        copied = CopyRawRecords(table, target, progress, repair);
        // A cancelled copy skips the sync, since its staged files are discarded anyway.
        if (!copied.cancelled && target.Sync() != xbase::code::kSuccess) throw Exception(MoveError(writing));
        maker.Close();
    } catch (...) {
        try {
            maker.Close();
        } catch (...) {
        }
        // On any failure the maker is closed and the staged files are removed; the original table
        // and its backup remain, and the exception goes on to the caller.
        RemoveStaged(table);
        throw;
    }
    if (copied.cancelled) {
        Say(progress, "数据库整理中途被终止，正在回滚数据库，请稍后...");
        // After a cancel the original stays untouched and its backup remains.
        RemoveStaged(table);
        return TRebuildOutcome::Cancelled;
    }
    // The commit: from this rename on, the rebuilt files are the table's (an open finishes the renames).
    Rename(fs::Resolve(writing), xbase::StagedTablePath(table, xbase::Table::kRebuiltStage));
    xbase::Table::FinishRebuild(table);
    Say(progress, "数据库文件：" + name + "整理完毕！");
    return TRebuildOutcome::Rebuilt;
}

namespace {

// A report's table, made with the report's structure and indexes.
class ReportTableMaker : public ITableMaker {
public:
    explicit ReportTableMaker(api::TReport& report) : m_report(report) {}
    xbase::Table& CreateAt(const std::string& path) override
    {
        // The report creates its data table at the given path; the dataset is opened only if
        // creating it left it closed.
        m_report.CreateDataTable(m_table, path);
        if (!m_table.Active()) m_table.Open();
        return *m_table.Table();
    }
    void Close() override { m_table.Close(); }

private:
    api::TReport& m_report;
    api::TRpDataset m_table;
};

class ChangeLogMaker : public ITableMaker {
public:
    xbase::Table& CreateAt(const std::string& path) override
    {
        // A new dataset is made for each creation and dropped on Close.
        m_table = std::make_unique<api::TUpdatelogTable>();
        m_table->FileNameOverride = path;
        m_table->Open();
        return *m_table->Table();
    }
    void Close() override
    {
        if (m_table) m_table->Close();
        m_table.reset();
    }

private:
    std::unique_ptr<api::TUpdatelogTable> m_table;
};

class UnitListMaker : public ITableMaker {
public:
    xbase::Table& CreateAt(const std::string& path) override
    {
        // The unit list writes the empty structure and closes it; the file is then opened as a
        // plain dataset so records can be appended to it.
        m_list.CreateTable(path);
        m_list.Close();
        m_table.FileNameOverride = path;
        m_table.Open();
        return *m_table.Table();
    }
    void Close() override { m_table.Close(); }

private:
    api::TUserList m_list;
    api::TRpDataset m_table;
};

bool StartsWithTilde(const std::string& name) { return !name.empty() && name[0] == '~'; }

std::vector<std::string> DatasetFolders(const std::string& dataPath)
{
    std::vector<std::string> names;
    std::error_code ec;
    // A folder that cannot be read yields no names. Entries that are not directories, symlinks,
    // and names starting with '~' (the backup folders) are skipped.
    for (const auto& entry : stdfs::directory_iterator(dataPath, ec)) {
        if (!entry.is_directory(ec) || entry.is_symlink(ec)) continue;
        const std::string name = entry.path().filename().string();
        if (!StartsWithTilde(name)) names.push_back(name);
    }
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        // "main" sorts first, compared case-insensitively; the other names follow in byte order.
        const bool am = enc::SameText(a, "main"), bm = enc::SameText(b, "main");
        return am != bm ? am : a < b;
    });
    return names;
}

std::string ReportTableFile(api::TTask& task, const std::string& dataset, const std::string& report)
{
    return fs::SafeJoin(task.GetDataPath(), dataset + "\\" + report + ".Dbf");
}

}  // namespace

std::vector<TRepairItem> RepairItems(api::TTask& task)
{
    std::vector<TRepairItem> items;
    for (const std::string& dataset : DatasetFolders(fs::Resolve(task.GetDataPath()))) {
        // Each dataset starts with an item whose report is empty, used as its heading;
        // RunDatabaseRepair counts and rebuilds only items that name a report.
        items.push_back({dataset, "", enc::SameText(dataset, "main") ? kRepairMainDataset : dataset, true});
        for (const api::TReportItem& item : task.Reports) {
            api::TReport* report = task.FindReport(item.Name);
            // Only reports of a basic kind are listed; among them the information report, the
            // planar report and the rest get different labels.
            if (!report || !report->IsBasicKind()) continue;
            const char* kind = report->IsXxb()                 ? "信息表"
                               : report->Kind == api::rkPlanar ? "变长表"
                                                               : "基本表";
            items.push_back(
                {dataset, report->Name, report->Name + "(" + report->GetTitle(0) + "):" + kind, true});
        }
    }
    const std::string list = fs::Resolve(task.GetTaskPath(), std::string(api::taskfolder::kUserList) + "\\" +
                                                                 std::string(api::taskfolder::kUserListTable));
    // The unit list gets a heading item and an item with an empty dataset, which RunDatabaseRepair
    // takes as the unit-list repair.
    if (fs::FileExists(list)) {
        items.push_back({"", "", kRepairUnitList, true});
        items.push_back({"", std::string(api::taskfolder::kUserListTable), "userlist.dbf", true});
    }
    return items;
}

namespace {

bool RepairUnitList(api::TTask& task, lib::IProgress* progress)
{
    // The backup goes into a "~userlist" folder inside the unit list's folder.
    const std::string folder = fs::Resolve(task.GetTaskPath(), std::string(api::taskfolder::kUserList) + "\\");
    const std::string table = fs::Resolve(folder, std::string(api::taskfolder::kUserListTable));
    const std::string backup = fs::Resolve(folder, "~userlist\\" + FileName(table));
    Say(progress, "正在修复报表户列表！");
    // The in-place fix comes first, and opening and closing the table proves it readable. Any
    // exception falls through to a raw rebuild without key repair.
    try {
        BackUpTable(table, backup);
        units::FixUserListTable(table, nullptr);
        api::TUserList check;
        check.Open(table, false);
        check.Close();
        Say(progress, "修复成功！");
        Say(progress, "数据库文件：" + FileName(table) + "整理完毕!");
        return true;
    } catch (const std::exception&) {
        // The upgrade could not make it readable: rebuilt from the raw records below.
    }
    UnitListMaker maker;
    const TRebuildOutcome outcome = RebuildTable({table, backup, false, false}, maker, progress);
    // False only when the rebuild was cancelled; a failure inside it throws instead.
    return outcome != TRebuildOutcome::Cancelled;
}

}  // namespace

bool RunDatabaseRepair(api::TTask& task, const std::vector<TRepairItem>& items, lib::IProgress* progress)
{
    // The numbered-period rule applies to every table of the run, including the change log.
    const bool numbered = task.BbqType == kNumberedPeriods;
    int tables = 0;
    for (const TRepairItem& item : items)
        if (item.checked && !item.report.empty()) ++tables;
    // The range counts only checked items that name a report, matching the StepIt calls below.
    if (progress) progress->SetRange(0, tables, 1, 1);
    for (const TRepairItem& item : items) {
        if (!item.checked || item.report.empty()) continue;
        // An empty dataset marks the unit-list item; a cancelled unit-list repair stops the whole
        // run.
        if (item.dataset.empty()) {
            if (!RepairUnitList(task, progress)) return false;
        } else {
            api::TReport* report = task.FindReport(item.report);
            // A report the task no longer finds is skipped but still steps the bar.
            if (!report) continue;
            // The report's own datasets are released before its table is rebuilt.
            report->FreeDatasets();
            if (progress) progress->SetCaption(report->GetTitle(0));
            const std::string table = fs::Resolve(ReportTableFile(task, item.dataset, item.report));
            // The backup goes into a "~" folder named after the dataset, inside the dataset
            // folder: for example main\A1.Dbf is backed up as main\~main\A1.Dbf.
            const std::string backup = fs::Resolve(stdfs::path(table).parent_path().string() + "/~" +
                                                   item.dataset + "/" + FileName(table));
            ReportTableMaker maker(*report);
            if (RebuildTable({table, backup, numbered, true}, maker, progress) == TRebuildOutcome::Cancelled)
                return false;
        }
        if (progress) progress->StepIt(1);
    }
    // The change log is rebuilt after the items, whether or not any were checked, with its backup
    // beside it under a "~" prefix; without a log the run succeeds here.
    const std::string log = fs::Resolve(api::GetChangeLogFileName(task.GetTaskPath()));
    if (!fs::FileExists(log)) return true;
    const std::string backup = (stdfs::path(log).parent_path() / ("~" + FileName(log))).string();
    ChangeLogMaker maker;
    return RebuildTable({log, backup, numbered, true}, maker, progress) != TRebuildOutcome::Cancelled;
}

}  // namespace qs::shell
