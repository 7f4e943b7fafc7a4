// A DBF table in the Visual FoxPro layout with its FPT memo file, read and written one record at a time.
//
// The table holds one record buffer. Field writes change the buffer; the record goes to disk when the table
// moves, on Flush, or on Append. The first change of a record starts from its bytes on disk (read again
// after the lock check). Skip in record order and GoAlong read ahead a window of records (a scan may see a
// record as it was when the window was read); Go, Top, Bottom and RefreshRecord read the disk. A selected
// Order (an index tag of the index layer) decides the order of Top, Bottom and Skip instead.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/xbase/Engine.h"
#include "platform/xbase/PosixFile.h"

namespace qs::xbase {

class Field;
class MemoFile;

// The path of a table's companion file (memo, production index): the table's path with the extension `ext`
// ("fpt", "cdx"), in upper case when the table's extension is upper case.
std::string CompanionPath(const std::string& tablePath, std::string_view ext);
// A table made beside another before it takes that one's name (so that the rename stays on one file
// system): "x.dbf" at stage "new" is "x.new.dbf".
std::string StagedTablePath(const std::string& tablePath, std::string_view stage);

// The index and lock layer joins a table through these calls. Codes returned refuse the change: the table
// keeps its buffer and the caller gets the code (code::kErrLock, code::kUnique, ...). Record pointers are the
// raw record bytes (deletion byte first) as on disk.
class TableHooks {
public:
    virtual ~TableHooks() = default;
    // Before a field of the current record changes in the buffer (the lock check of field writes).
    virtual int BeforeFieldChange(Table&, std::int64_t /*recNo*/) { return 0; }
    // Around writing a changed record back to its place.
    virtual int BeforeWrite(Table&, std::int64_t /*recNo*/, const char* /*oldRec*/, const char* /*newRec*/)
    {
        return 0;
    }
    virtual void AfterWrite(Table&, std::int64_t /*recNo*/, const char* /*oldRec*/, const char* /*newRec*/) {}
    // Follows a BeforeWrite that returned 0 when the record could not be written.
    virtual void WriteAborted(Table&) {}
    // Around appending: BeforeAppend runs before the record count is read again from the header (take the
    // header lock there); exactly one of AfterAppend and AppendAborted follows a BeforeAppend that returned 0.
    virtual int BeforeAppend(Table&, const char* /*newRec*/) { return 0; }
    virtual void AfterAppend(Table&, std::int64_t /*recNo*/, const char* /*newRec*/) {}
    virtual void AppendAborted(Table&) {}
    // Writes what the hooks held back while the table had a sole writer (Table::Flush; throws on failure).
    virtual void Commit(Table&) {}
    // Waits until the hooks' own files are on the disk (Table::Sync; throws on failure).
    virtual void Sync(Table&) {}
    // Before the table closes (the hooks are destroyed right after).
    virtual void BeforeClose(Table&) {}
};

// An order of records other than the record order (an index tag). Record numbers; 0 = none.
class Order {
public:
    virtual ~Order() = default;
    virtual std::int64_t First() = 0;
    virtual std::int64_t Last() = 0;
    // The record after / before the given one (which is the table's current record).
    virtual std::int64_t Next(std::int64_t recNo) = 0;
    virtual std::int64_t Prior(std::int64_t recNo) = 0;
};

class Table {
public:
    // Creates the files (overwriting existing ones) and opens the new table. Throws XbaseError (and sets the
    // engine's error code) on failure. Tags are handed to Engine::onCreated.
    static std::unique_ptr<Table> Create(Engine& engine, const std::string& path,
                                         const std::vector<FieldInfo>& fields,
                                         const std::vector<TagInfo>& tags = {});
    // A table made anew beside itself (a repair's rebuild, a balance copy written again) is written as
    // "x.repair.dbf" (with its memo file and index) and committed by renaming it "x.repaired.dbf";
    // FinishRebuild then gives the memo file, the index and the table their names. Every open finishes a
    // committed rebuild that was cut off.
    static constexpr std::string_view kRebuildStage = "repair";
    static constexpr std::string_view kRebuiltStage = "repaired";
    static void FinishRebuild(const std::string& path);
    // Opens a table. Throws XbaseError (and sets the engine's error code) when it cannot be opened or is
    // damaged; a damaged file is never written to.
    static std::unique_ptr<Table> Open(Engine& engine, const std::string& path, bool readOnly = false);

    ~Table();
    Table(const Table&) = delete;
    Table& operator=(const Table&) = delete;

    // Writes a pending change and closes. The destructor closes too, but swallows errors.
    void Close();

    Engine& GetEngine() const noexcept { return m_engine; }
    const std::string& Path() const noexcept { return m_path; }
    // Tells this open table from every other opened in the program (a later table may take its address),
    // so that callers may keep its Field pointers while the serial is the same.
    std::uint64_t Serial() const noexcept { return m_serial; }
    bool ReadOnly() const noexcept { return m_readOnly; }

    // Fields, without the hidden null-flags field. FieldJ is 1-based; FieldByName ignores case and gives
    // nullptr when absent.
    int NumFields() const noexcept { return static_cast<int>(m_fields.size()); }
    Field& FieldJ(int j) const;
    Field* FieldByName(std::string_view name) const noexcept;

    // Position. Top/Bottom/Skip/Go answer code::kSuccess or code::kEof / kBof / kEntry.
    int Top();
    int Bottom();
    int Skip(std::int64_t n = 1);
    int Go(std::int64_t recNo);
    // A move along a walk of index keys (TableIndex::ForEachRecord): Go, except that a record a few after
    // the current one (or one inside the read-ahead window) is read through the read-ahead, as a scan in
    // record order reads. The index layer drops the window whenever it finds the index changed, so the walk
    // sees a record as it was when read ahead at most until its next look at the index.
    int GoAlong(std::int64_t recNo);
    // Drops what was read ahead: the window and the blocks of a walk.
    void DropReadAhead() noexcept;
    // A walk along index keys (TableIndex::ForEachRecord) brackets itself with these (walks nest). While
    // one runs, GoAlong to a record neither in the window nor a few ahead reads the record alone the first
    // time its block of records is met, and the whole block the second time, keeping the blocks (up to
    // kWalkCacheBytes, the least recently used going first) until the outermost walk ends or the
    // read-ahead is dropped: a walk in tree order that comes back to the same stretch of the file again
    // and again reads it once. This handle's own writes go into the kept copies; a record write through
    // any other handle of the file in this process drops them. As with the window, a write by another
    // program that leaves the index alone may be seen late: until the index layer finds the index changed
    // or the walk ends.
    void BeginWalk() noexcept { ++m_walks; }
    void EndWalk() noexcept;
    static constexpr std::size_t kWalkBlockBytes = 64 * 1024;
    static constexpr std::size_t kWalkCacheBytes = 16 * 1024 * 1024;
    // Reads of the table file for records (each read of the window, a block or one record counts once).
    std::uint64_t RecordReads() const noexcept { return m_recordReads; }
    void GoEof();
    void GoBof();
    bool Eof() const noexcept { return m_eof; }
    bool Bof() const noexcept { return m_bof; }
    // The current record number; RecCount() + 1 at end of file.
    std::int64_t RecNo() const noexcept { return m_recNo; }
    // The record count from the header on disk (another handle may have appended).
    std::int64_t RecCount();
    // The count as last read or written here (no disk access).
    std::int64_t KnownRecCount() const noexcept { return m_recCount; }
    bool Deleted() const noexcept { return m_record[0] == '*'; }

    // Whether the buffer differs from the disk; SetChanged(false) forgets the changes without dropping them.
    bool Changed() const noexcept { return m_changed; }
    void SetChanged(bool changed);
    // Drops the changes and reads the current record again.
    void RefreshRecord();
    // Writes a changed record (and its memos) and everything held back while this handle is the sole
    // writer: the records and their count first, then the memo file's header, then the index (so that
    // the index never names a record the table does not count). code::kSuccess or the code a hook
    // refused with.
    [[nodiscard]] int Flush();
    // Flush, then waits until the table, its memo file and its index are on the disk itself, so that
    // they survive a power cut as well as a killed program. For the points where the user is told that
    // data is saved: it costs a disk round trip per file.
    int Sync();
    // Writes a changed record (and its memos) only.
    [[nodiscard]] int FlushRecord();

    // While this handle holds the table's file lock no other handle changes the files, so the record count
    // is kept here instead of being read and written around every append, and the memo file's append
    // lock is held throughout. Turning it off (or Flush) writes the count and the memo header. Turning it
    // on throws XbaseError (kErrLock) when the memo file's lock cannot be had.
    void SetSoleWriter(bool on);
    bool SoleWriter() const noexcept { return m_soleWriter; }
    // While a run of writes holds the file lock (BulkWrite), Flush writes the current record only: what the
    // sole writer holds back goes to disk once, when the run ends (CommitHeld), or on Sync.
    void SetHoldCommit(bool on) noexcept { m_holdCommit = on; }
    bool HoldsCommit() const noexcept { return m_holdCommit; }
    // Writes what a sole writer held back: the appended records and their count, the memo file's header,
    // then the index. Throws on failure.
    void CommitHeld();

    // Appending: AppendStart writes pending changes, keeps the buffer's contents as the new record (memo
    // contents copied when keepMemo, else the memos are empty); Blank empties the buffer; Append writes it
    // as a new record and goes there. Append answers code::kSuccess or the code a hook refused with.
    [[nodiscard]] int AppendStart(bool keepMemo = false);
    int Blank();
    [[nodiscard]] int Append();
    bool Appending() const noexcept { return m_appending; }
    // Leaves the appending state and reads the record that was current before AppendStart.
    void AppendCancel();

    // Deletion marks of the current record (written with the record); code::kSuccess or the lock check's code.
    [[nodiscard]] int Delete();
    [[nodiscard]] int Recall();

    // The raw record buffer (deletion byte first) and its length, for the index layer and expressions.
    const char* Record() const noexcept { return m_record.data(); }
    int RecordLength() const noexcept { return m_recordLength; }
    int HeaderLength() const noexcept { return m_headerLength; }
    PosixFile& DbfFile() noexcept { return m_file; }

    // The index layer's hooks (owned) and the selected order (observed; nullptr = record order).
    void InstallHooks(std::unique_ptr<TableHooks> hooks) { m_hooks = std::move(hooks); }
    TableHooks* Hooks() const noexcept { return m_hooks.get(); }
    void SelectOrder(Order* order) noexcept { m_order = order; }
    Order* SelectedOrder() const noexcept { return m_order; }

    // Writes the record count into the header (when it shrank, the table goes to end of file). For the pack
    // of the index layer, which rewrites the file under an exclusive lock.
    void WriteRecordCount(std::int64_t count);

    // Whether the file held bytes past the counted records and their end mark when it was opened: records a
    // batch under the file lock wrote before counting them, of a writer at work or of one that was killed.
    bool HasUncountedTail() const noexcept;
    // Cuts them off: the end mark right after the counted records and nothing behind it. For the index
    // layer, while it holds the table alone (so that no writer's batch is running).
    void CutUncountedTail();

    // Removes the records marked deleted and the memo entries of no live record: the packed table and
    // memo file are written beside the old ones and take their names once complete, so that a pack cut
    // off at any point leaves the old files or the new ones (finished by the next open), never a mix.
    // Leaves the table at end of file. For the index layer's pack, which holds the table exclusively (the
    // open lock, which the packed file takes before its rename). Answers the new record count.
    std::int64_t PackFiles();

private:
    friend class Field;

    Table(Engine& engine, std::string path, bool readOnly);
    static std::unique_ptr<Table> OpenFile(Engine& engine, const std::string& path, bool readOnly);  // no hooks
    // Puts in place the files of a pack that was cut off after its commit (TablePack.cpp).
    static void FinishPack(const std::string& path);
    void ReadHeader();
    void OpenMemo();
    std::int64_t ReadCountFromDisk();
    void CommitHeader();            // the records, count and memo header held back by a sole writer
    void WriteHeldRecords();        // the appended records a sole writer holds back (before any disk access)
    void Load(std::int64_t recNo);  // reads record recNo into the buffer (no flush)
    int GoTo(std::int64_t recNo);   // flushes, then Load
    void ReadCurrent();             // the current record from the disk (also into the read-ahead)
    // Reads file bytes at `pos`, the records a sole writer holds back included; answers the count.
    std::size_t ReadRecords(std::uint64_t pos, char* buffer, std::size_t size);
    // A sole writer's write of record bytes in place: held back with the ones next to it.
    void HoldWrite(std::uint64_t pos, const char* bytes, std::size_t size);
    void WriteRun();  // the held-back changes in place
    void SetEof();
    void BlankBuffer();  // every field blank, nullable fields NULL, memos empty
    void BeginChange();  // before the buffer changes: remembers the disk bytes
    int CheckFieldChange();
    void WriteMemos();
    void TouchDate();
    const std::string* PendingMemo(int index) const noexcept;
    void SetPendingMemo(int index, std::string bytes);
    void InvalidateWindow() noexcept { m_windowCount = 0; }
    std::int64_t NextInOrder(std::int64_t recNo, int dir);
    bool InWindow(std::int64_t recNo) const noexcept
    {
        return recNo >= m_windowFirst && recNo < m_windowFirst + m_windowCount;
    }
    // Fills the read-ahead window from record `first`, at least through record `through` (never past the
    // known record count), and grows it.
    void ReadAhead(std::int64_t first, std::int64_t through);
    // Whether recNo lies a few records after the current one.
    bool NearAhead(std::int64_t recNo) const noexcept;
    // Load, through the read-ahead when the record follows the current one.
    void LoadAlong(std::int64_t recNo);
    // Load within a walk, through the walk's blocks.
    void LoadFromBlock(std::int64_t recNo);
    // After the buffer got record recNo: the position and the buffer's state.
    void Placed(std::int64_t recNo) noexcept;
    // The current record's bytes (read from the disk or written) into the copies read ahead.
    void KeepCopies() noexcept;
    // The record writes of every handle of this file in this process (fetched when first needed).
    std::atomic<std::uint64_t>& Writes();
    // Drops what lies past the end mark that ends at `end` (records a killed writer never counted).
    void CutAfterEndMark(std::uint64_t end);

    Engine& m_engine;
    std::uint64_t m_serial;
    std::string m_path;
    bool m_readOnly;
    PosixFile m_file;
    std::unique_ptr<MemoFile> m_memo;
    std::vector<std::unique_ptr<Field>> m_fields;
    std::unordered_map<std::string_view, Field*> m_fieldIndex;  // by upper-case name (the fields own it)
    std::unique_ptr<TableHooks> m_hooks;
    Order* m_order = nullptr;

    int m_headerLength = 0;
    int m_recordLength = 0;
    int m_nullFlagsOffset = -1;  // offset of _NullFlags inside the record, -1 when absent
    int m_nullFlagsLength = 0;
    std::int64_t m_recCount = 0;  // last count read from the header
    std::uint64_t m_fileSize = 0;
    bool m_soleWriter = false;
    bool m_holdCommit = false;    // Flush leaves the held-back writes to CommitHeld (a bulk write)
    bool m_countPending = false;  // the count on disk is behind m_recCount (sole writer)
    std::vector<char> m_held;  // records appended by a sole writer, not yet written, file bytes from m_heldAt
    std::uint64_t m_heldAt = 0;
    std::vector<char> m_run;  // records a sole writer changed in place, not yet written, file bytes from m_runAt
    std::uint64_t m_runAt = 0;
    std::vector<char> m_out;  // the bytes of one append

    std::vector<char> m_record;                              // the current record
    std::vector<char> m_old;                                 // its disk bytes while m_changed
    std::vector<std::pair<int, std::string>> m_pendingMemo;  // (field index, memo bytes to write)
    std::int64_t m_recNo = 0;
    bool m_eof = true;
    bool m_bof = true;
    bool m_changed = false;
    bool m_fresh = false;  // the buffer was read while this handle was the sole writer
    bool m_appending = false;
    std::int64_t m_appendFrom = 0;  // the record current at AppendStart
    bool m_dateTouched = false;

    // Read-ahead for Skip in record order: whole records of the file from m_windowFirst.
    std::vector<char> m_window;
    std::int64_t m_windowFirst = 0;
    std::int64_t m_windowCount = 0;
    std::int64_t m_windowWant = 4;

    // The blocks a walk keeps, by block number (records 1 + n * per block on).
    struct Block {
        std::vector<char> bytes;
        std::int64_t count = 0;  // whole records read
        std::uint64_t used = 0;
    };
    std::unordered_map<std::int64_t, Block> m_blocks;
    std::unordered_map<std::int64_t, int> m_blockMisses;  // records of a block read alone this walk
    std::uint64_t m_blockClock = 0;
    std::shared_ptr<std::atomic<std::uint64_t>> m_writes;
    std::uint64_t m_blocksWrites = 0;  // the file's record writes the kept blocks have seen
    int m_walks = 0;
    std::uint64_t m_recordReads = 0;
};

}  // namespace qs::xbase
