// The index and lock layer of a table: its production index (the .CDX beside the table, opened with it and
// kept up to date on every append, change, deletion and recall), the selected tag as the table's order,
// seeks and scopes, record, header and file locks, pack and reindex.
//
// Each table opened through an engine on which TableIndex::Install ran carries one TableIndex as its hooks;
// TableIndex::Of finds it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/xbase/CdxFile.h"
#include "platform/xbase/Engine.h"
#include "platform/xbase/Table.h"

namespace qs::xbase {

class Expr;

// One tag of an open table (what d4tag hands out). The object lives as long as its table's index layer: when
// the index is rebuilt (a repair, a reindex) it follows the rebuilt tag of its name, so that a tag a caller
// kept from before (to select it again after a walk) still works; a tag the rebuild dropped is no longer
// selected by Select and must not be used otherwise.
class IndexTag {
public:
    IndexTag(CdxTag& tag, std::unique_ptr<Expr> key, std::unique_ptr<Expr> filter);
    ~IndexTag();
    IndexTag(const IndexTag&) = delete;
    IndexTag& operator=(const IndexTag&) = delete;

    const std::string& Name() const noexcept { return m_name; }
    // The unique mode (t4unique): 0, code::kUnique (20) or code::kUniqueContinue (25).
    int Unique() const noexcept { return m_tag->Unique(); }
    bool Descending() const noexcept { return m_tag->Descending(); }
    const std::string& Expression() const noexcept { return m_tag->Def().keyExpr; }
    const std::string& Filter() const noexcept { return m_tag->Def().forExpr; }
    char KeyType() const noexcept { return m_tag->Def().keyType; }
    CdxTag& Cdx() noexcept { return *m_tag; }

    // The key of a record (raw record bytes), or nothing when the tag's filter leaves the record out.
    std::optional<std::string> KeyOf(const char* record) const;
    // KeyOf into `key` (its memory kept for the next one); false when the filter leaves the record out.
    bool KeyInto(const char* record, std::string& key) const;
    // Whether two records may differ in their keys: false when they are equal in every byte that the key
    // and the filter read.
    bool KeyMayDiffer(const char* a, const char* b) const noexcept;
    // A search key from text: GBK bytes of UTF-8 text for character tags, the number or the date
    // ("YYYYMMDD") for number and date tags. Character keys may be shorter than the key (a prefix).
    std::string SearchKey(std::string_view text) const;

private:
    friend class TableIndex;
    // Follows `tag` (of a new or rebuilt index): its expressions, an unpositioned cursor (the scope kept)
    // and a new walk.
    void Bind(CdxTag& tag, std::unique_ptr<Expr> key, std::unique_ptr<Expr> filter);

    std::string m_name;
    CdxTag* m_tag = nullptr;  // nullptr while the tag is not in the index (TableIndex::m_dropped)
    std::unique_ptr<Expr> m_key;
    std::unique_ptr<Expr> m_filter;
    std::vector<std::pair<int, int>> m_reads;  // the record bytes the key and the filter read
    CdxCursor m_cursor;
    // The walk along the tag since its start (First, Last, a seek, a turn, a step from another record than
    // the last one reached): its steps one way, the record count they are held against, the record the
    // last step reached, and the index's change counter and the handle's changes at its start.
    struct WalkCount {
        std::int64_t steps = 0;
        std::int64_t last = 0;
        std::int64_t limit = 0;
        bool forward = true;
        std::uint32_t counter = 0;
        std::uint64_t changes = 0;
    } m_walk;
};

class TableIndex : public TableHooks, public Order {
public:
    // Joins the engine: every table it creates or opens gets its index and lock layer.
    static void Install(Engine& engine);
    // The layer of a table; nullptr when the table was opened without it.
    static TableIndex* Of(const Table& table) noexcept;

    TableIndex(Table& table, std::unique_ptr<CdxFile> cdx);
    ~TableIndex() override;

    Table& GetTable() noexcept { return m_table; }
    CdxFile* Cdx() noexcept { return m_cdx.get(); }

    // Tags (d4tag, d4tagSelect). FindTag ignores case and gives nullptr when absent.
    int TagCount() const noexcept { return static_cast<int>(m_tags.size()); }
    IndexTag& TagAt(int i) { return *m_tags.at(static_cast<std::size_t>(i)); }
    IndexTag* FindTag(std::string_view name) const noexcept;
    // Selects the table's order: a tag, or nullptr for the record order. The position stays.
    void Select(IndexTag* tag);
    IndexTag* Selected() const noexcept { return m_selected; }

    // Seeks on the selected tag (d4seek, d4seekNext): code::kSuccess when a record with the key was found
    // (the table stands on it), code::kAfter when the table stands on the next key, code::kEof at end of
    // file. Without a selected tag: code::kErrParm.
    [[nodiscard]] int Seek(std::string_view text);
    [[nodiscard]] int SeekKey(const std::string& key);
    [[nodiscard]] int SeekNext(std::string_view text);
    // The entries of the selected tag whose key starts with `text` (inside the scope), in the tag's order,
    // without reading the records: keys(key, recNo) for each until it returns false. Entries are read in
    // batches, each under one look at the index (one check that no other handle changed it), so the walk
    // costs no disk access per entry; a change another handle makes while the caller works shows from the
    // next batch on. The table does not move. Answers the number of batches (index seeks) taken.
    // With `after`, the walk goes on behind that entry (or, when it went meanwhile, from the entry that
    // followed it), so a long walk can be taken in pieces.
    struct KeyPlace {
        std::string key;
        std::int64_t recNo = 0;
    };
    std::int64_t ForEachKey(std::string_view text,
                            const std::function<bool(std::string_view key, std::int64_t recNo)>& keys,
                            const KeyPlace* after = nullptr);
    // ForEachKey handing the record numbers alone (no key is copied: the cheaper walk). At most `limit`
    // entries when it is above 0; `reached` gets the last entry read, the place to go on from with `after`
    // (when recNos stops the walk early, that entry may lie behind the one it stopped at).
    std::int64_t ForEachRecNo(std::string_view text, const std::function<bool(std::int64_t recNo)>& recNos,
                              const KeyPlace* after = nullptr, KeyPlace* reached = nullptr,
                              std::int64_t limit = 0);
    // ForEachKey, going to each record (through the table's read-ahead, and as a walk of Table::BeginWalk,
    // walks that visit starts included) before visit runs; a record whose key no longer starts with `text`
    // when it is read is passed over. visit may move the table.
    std::int64_t ForEachRecord(std::string_view text, const std::function<bool()>& visit);
    // What the index looked like: equal stamps of one handle mean nobody changed the index in between (a
    // write or rebuild through this handle, or another handle's flush, moves it on). For callers that keep
    // what they read from the index (a period's record numbers) and must know when to read it again.
    struct ChangeStamp {
        std::uint64_t handle = 0;
        std::uint64_t changes = 0;
        std::uint32_t counter = 0;
        bool operator==(const ChangeStamp&) const = default;
    };
    ChangeStamp Stamp();
    // Restricts the selected tag to keys from top to bottom (in the tag's order; either may be empty = open).
    void SetScope(std::string_view top, std::string_view bottom);
    void ClearScope();

    // Locks. LockRecord releases the other record locks first (the engine's automatic unlocking).
    // Each answers code::kSuccess or code::kErrLock after the engine's retries.
    // While the file lock is held no other handle changes the table, its memos or its index, so appends
    // and changes take no further locks and the record count, the memo header and the index pages are
    // written when the lock goes (UnlockAll), on Table::Flush and on close. UnlockAll reports a failure
    // to write them as the engine's error code.
    [[nodiscard]] int LockRecord(std::int64_t recNo);
    [[nodiscard]] int LockFile();
    // Lets go of the record locks, and of the file lock unless a bulk write holds it.
    void UnlockAll() noexcept;
    bool HoldsRecord(std::int64_t recNo) const noexcept;
    // A run of writes (BulkWrite below): BeginBulk takes the file lock when this handle does not hold it
    // yet (code::kErrLock when another holds it) and makes Table::Flush leave what the sole writer holds
    // back for the end of the run; runs nest. EndBulk of the outermost run writes it all and lets go of
    // the file lock it took (throws XbaseError when it cannot be written; the lock goes all the same).
    // Meanwhile changed index pages are written whenever they outgrow the page cache.
    [[nodiscard]] int BeginBulk();
    void EndBulk();
    bool InBulk() const noexcept { return m_bulk > 0; }

    // The check on open: an index left half-written by a writer that stopped (its changing mark), or one
    // that lacks any of the last records, is rebuilt from the records and the engine's onNotice told;
    // when the table is open read-only or elsewhere, the damaged-index error is raised instead.
    void RepairIfDamaged();
    // The check on open of the records: those past the counted ones that no handle is writing any more (a
    // writer killed in a batch left them) are cut off, so that a reader that counts records by the file's
    // size sees none that were never committed. A table open elsewhere keeps them (they may be that
    // handle's batch; its next append cuts them when they are not).
    void CutUncountedTail();

    // Removes the records marked deleted, compacts the memo file and rebuilds every tag. Needs the table to
    // be open nowhere else: code::kErrLock otherwise.
    [[nodiscard]] int Pack();
    // Rebuilds every tag from the records; with a tag list, the production index gets those tags instead
    // (none: the index file goes away). Needs the table to be open nowhere else: code::kErrLock otherwise.
    [[nodiscard]] int Reindex();
    [[nodiscard]] int Reindex(const std::vector<TagInfo>& tags);

    // TableHooks
    int BeforeFieldChange(Table& table, std::int64_t recNo) override;
    int BeforeWrite(Table& table, std::int64_t recNo, const char* oldRec, const char* newRec) override;
    void AfterWrite(Table& table, std::int64_t recNo, const char* oldRec, const char* newRec) override;
    void WriteAborted(Table& table) override;
    int BeforeAppend(Table& table, const char* newRec) override;
    void AfterAppend(Table& table, std::int64_t recNo, const char* newRec) override;
    void AppendAborted(Table& table) override;
    void Commit(Table& table) override;
    void Sync(Table& table) override;
    void BeforeClose(Table& table) override;

    // Order (the selected tag)
    std::int64_t First() override;
    std::int64_t Last() override;
    std::int64_t Next(std::int64_t recNo) override;
    std::int64_t Prior(std::int64_t recNo) override;

private:
    class IndexLock;
    // The check on open, while open: the index left marked by a writer that died while changing it is
    // rebuilt before this handle changes the index, or the change is refused (see Index.cpp).
    void MendLeftChange();
    template <class F>
    auto ReadIndex(F&& read);
    template <class F>
    auto ReadIndexPages(F&& read);
    // The tags of m_cdx: the objects of the tags dropped before (DropTags) with the same names again, new
    // ones for the rest.
    void AttachTags();
    // Before m_cdx goes: no tag is selected, and every tag object waits in m_dropped.
    void DropTags();
    bool Sync(IndexTag& tag, std::int64_t recNo, const char* record);
    std::vector<char> RecordOnDisk(std::int64_t recNo);
    std::int64_t Walk(std::int64_t recNo, bool next);
    // The walk of ForEachKey (keys given) and ForEachRecNo (recNos given).
    std::int64_t WalkEntries(std::string_view text, const KeyPlace* after, KeyPlace* reached,
                             std::int64_t limit,
                             const std::function<bool(std::string_view key, std::int64_t recNo)>* keys,
                             const std::function<bool(std::int64_t recNo)>* recNos);
    // Walk; where it finds the tag does not follow the table, the engine's repair offer.
    std::int64_t WalkOrRepair(std::int64_t recNo, bool next);
    // First and Last: the end of the selected tag, with the repair offer as on a walk.
    std::int64_t EndOrRepair(bool last);
    // The damage `e` offered for repair: returns once the tags are rebuilt; rethrows when `e` is not index
    // damage or the offer is declined, and raises the damaged-index error when the rebuild fails.
    void OfferRepair(const XbaseError& e);
    // A record number read from the selected tag, checked against the table's end: an entry past it is
    // index damage.
    std::int64_t InTable(std::int64_t recNo);
    // Counts a step of the walk: a walk one way that meets more entries than the table has records, over
    // an index nobody changed meanwhile, goes round.
    void CountStep(IndexTag& tag, std::int64_t from, std::int64_t to, bool next);
    std::string Damage();
    bool LeftOutByUniqueRule(IndexTag& tag, const std::string& key, std::int64_t recNo, const char* record);
    std::vector<TagInfo> TagInfos() const;  // the present tags' definitions
    int SeekResultCode(IndexTag& tag, SeekResult r);
    int RebuildIndex(const std::vector<TagInfo>& tags);
    bool Exclusive();
    void Unlock(std::int64_t recNo) noexcept;
    // Writes what the sole writer held back and lets go of the file lock: 0, or the code of the failure.
    int ReleaseFileLock() noexcept;
    // Within a bulk write: writes the held-back changes once the index's changed pages outgrow its cache.
    void CommitWhenLarge();

    Table& m_table;
    Engine& m_engine;
    std::unique_ptr<CdxFile> m_cdx;
    std::vector<std::unique_ptr<IndexTag>> m_tags;
    // Tag objects not in the index (now): kept, so that a pointer saved before a rebuild never dangles.
    std::vector<std::unique_ptr<IndexTag>> m_dropped;
    IndexTag* m_selected = nullptr;
    std::set<std::int64_t> m_recordLocks;
    std::set<std::int64_t> m_autoLocks;  // taken by a write, let go once the record is written
    bool m_fileLock = false;
    int m_bulk = 0;             // bulk writes running on this handle
    bool m_bulkLocked = false;  // the outermost one took the file lock
    bool m_headerLock = false;
    bool m_indexLock = false;
    std::vector<std::optional<std::string>> m_pendingKeys;  // the keys of the record being appended or written
    std::vector<std::optional<std::string>> m_oldKeys;      // the keys it had (a write)
    std::unique_ptr<IndexLock> m_indexLockGuard;            // held from BeforeAppend to AfterAppend
    std::uint64_t m_changes = 0;                            // records this handle wrote or appended
    const std::uint64_t m_handle;                           // this handle among all the process opened
    std::uint32_t m_readAheadCounter = 0;  // the index counter the table's read-ahead follows
};

// A run of writes through one table handle (a load, a copy): the table's file lock is held from the start to
// the end of the run, so appends and changes take no lock of their own, and the appended records, their
// count, the memo header and the index pages are written in large pieces instead of after every record.
// Other handles wait for the lock to write; readers see the table as it was before the run (the index
// marked as being changed) until the run ends. A run killed half-way leaves the index's changing mark,
// which the next open mends. The table must stay open while the run lives (use TableIndex's calls when it
// may close first). A table opened without the index layer runs as before.
class BulkWrite {
public:
    // Throws XbaseError(code::kErrLock) when another handle holds a lock that keeps the file lock away.
    explicit BulkWrite(Table& table);
    // Ends the run (End), a failure left as the engine's error code.
    ~BulkWrite();
    BulkWrite(const BulkWrite&) = delete;
    BulkWrite& operator=(const BulkWrite&) = delete;
    // Writes what the run held back and lets go of the lock; throws XbaseError when it cannot be written.
    void End();

private:
    TableIndex* m_index;
};

// The production index file of a table: the table's path with the extension "cdx" (in the extension's case).
std::string ProductionIndexPath(const std::string& tablePath);

}  // namespace qs::xbase
