#include "platform/xbase/Index.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstdio>
#include <cstring>

#include "platform/encoding/Gbk.h"
#include "platform/fs/Path.h"
#include "platform/xbase/CdxPage.h"
#include "platform/xbase/Expr.h"
#include "platform/xbase/Julian.h"
#include "platform/xbase/Lock.h"
#include "platform/xbase/Texts.h"

namespace qs::xbase {

namespace {

constexpr std::uint64_t kTableFlagsOffset = 28;
constexpr unsigned char kFlagProductionIndex = 0x01;

std::uint64_t NextHandle()
{
    static std::atomic<std::uint64_t> handles{0};
    return ++handles;
}

char KeyTypeOf(const Expr& e)
{
    switch (e.ResultType()) {
    case Expr::Type::Char: return 'C';
    case Expr::Type::Number: return 'N';
    case Expr::Type::Date: return 'D';
    case Expr::Type::Logical: return 'L';
    }
    return 'C';
}

bool HasProductionFlag(Table& table)
{
    unsigned char flags = 0;
    table.DbfFile().ReadSome(kTableFlagsOffset, &flags, 1);
    return (flags & kFlagProductionIndex) != 0;
}

void SetProductionFlag(Table& table, bool on)
{
    unsigned char flags = 0;
    table.DbfFile().ReadAt(kTableFlagsOffset, &flags, 1);
    flags = static_cast<unsigned char>(on ? flags | kFlagProductionIndex : flags & ~kFlagProductionIndex);
    table.DbfFile().WriteAt(kTableFlagsOffset, &flags, 1);
}

// Every counted record read straight from the file in chunks of about a megabyte (a short last record
// filled up with blanks): visit(recNo, bytes) until it answers false.
void ScanRecords(Table& table, const std::function<bool(std::int64_t recNo, const char* bytes)>& visit)
{
    const std::int64_t count = table.RecCount();
    const auto len = static_cast<std::size_t>(table.RecordLength());
    const auto base = static_cast<std::uint64_t>(table.HeaderLength());
    if (count <= 0) return;
    // About a megabyte at a time, but no more than the table holds: a new table's scan allocates little.
    const std::size_t chunk = static_cast<std::size_t>(
        std::min<std::int64_t>(count, static_cast<std::int64_t>(std::max<std::size_t>(1, (1u << 20) / len))));
    std::vector<char> buf(chunk * len);
    for (std::int64_t first = 1; first <= count; first += static_cast<std::int64_t>(chunk)) {
        const auto n = static_cast<std::size_t>(
            std::min<std::int64_t>(static_cast<std::int64_t>(chunk), count - first + 1));
        const std::size_t got =
            table.DbfFile().ReadSome(base + std::uint64_t(first - 1) * len, buf.data(), n * len);
        if (got < n * len) std::fill(buf.begin() + static_cast<std::ptrdiff_t>(got), buf.end(), ' ');
        for (std::size_t i = 0; i < n; ++i)
            if (!visit(first + static_cast<std::int64_t>(i), buf.data() + i * len)) return;
    }
}

}  // namespace

std::string ProductionIndexPath(const std::string& tablePath) { return CompanionPath(tablePath, "cdx"); }

// ---------------------------------------------------------------------------------------------------

IndexTag::IndexTag(CdxTag& tag, std::unique_ptr<Expr> key, std::unique_ptr<Expr> filter)
{
    Bind(tag, std::move(key), std::move(filter));
}

void IndexTag::Bind(CdxTag& tag, std::unique_ptr<Expr> key, std::unique_ptr<Expr> filter)
{
    m_name = tag.Name();
    m_tag = &tag;
    m_key = std::move(key);
    m_filter = std::move(filter);
    m_reads.clear();
    m_key->AddReads(m_reads);
    if (m_filter) m_filter->AddReads(m_reads);
    CdxCursor scoped;
    scoped.hasTop = m_cursor.hasTop;
    scoped.top = std::move(m_cursor.top);
    scoped.hasBottom = m_cursor.hasBottom;
    scoped.bottom = std::move(m_cursor.bottom);
    m_cursor = std::move(scoped);
    m_walk = WalkCount{};
}

bool IndexTag::KeyMayDiffer(const char* a, const char* b) const noexcept
{
    for (const auto& [offset, length] : m_reads)
        if (std::memcmp(a + offset, b + offset, static_cast<std::size_t>(length)) != 0) return true;
    return false;
}

IndexTag::~IndexTag() = default;

std::optional<std::string> IndexTag::KeyOf(const char* record) const
{
    std::string key;
    if (!KeyInto(record, key)) return std::nullopt;
    return key;
}

bool IndexTag::KeyInto(const char* record, std::string& key) const
{
    if (m_filter && !m_filter->True(record)) return false;
    m_key->KeyInto(record, key);
    if (static_cast<int>(key.size()) != m_tag->KeyLength()) key = m_tag->MakeKey(key);
    return true;
}

std::string IndexTag::SearchKey(std::string_view text) const
{
    switch (KeyType()) {
    case 'C': return enc::Utf8ToGbk(text);
    case 'L': return std::string(text.substr(0, 1));
    case 'D': {
        // "YYYYMMDD"; an empty date is Julian day 0.
        int y = 0, m = 0, d = 0;
        if (text.size() >= 8 &&
            std::sscanf(std::string(text.substr(0, 8)).c_str(), "%4d%2d%2d", &y, &m, &d) == 3 &&
            ValidDate(y, m, d))
            return NumberKey(static_cast<double>(JulianDay(y, m, d)));
        return NumberKey(0);
    }
    default: {
        std::string_view t = text;
        while (!t.empty() && t.front() == ' ') t.remove_prefix(1);
        double v = 0;
        std::from_chars(t.data(), t.data() + t.size(), v);
        return NumberKey(v);
    }
    }
}

// ---------------------------------------------------------------------------------------------------

// The index file's lock: exclusive around every change, shared around reads. Taking it re-reads the change
// counter, so pages cached before another program's change are dropped. Nested use is free.
//
// Taken for a change, it first mends what a writer that died while changing the index left (its changing
// mark): the change would otherwise flush over the half-written pages and clear the mark, and the damage
// would go unnoticed. The mark is looked at under the lock, since a writer seen at work before may have
// died while this one waited for it.
class TableIndex::IndexLock {
public:
    IndexLock(TableIndex& x, bool exclusive) : m_x(x)
    {
        if (x.m_indexLock) return;
        for (int mends = 0;; ++mends) {
            // (A mend of an index without tags leaves none.)
            if (!x.m_cdx || !Take(exclusive)) return;
            if (!exclusive || x.m_cdx->Mark() != CdxFile::ChangeMark::Left) return;
            Release();
            // Each mend rebuilds the index or raises; a mark left again means yet another writer died.
            if (mends == kMaxMends)
                throw XbaseError(code::kErrData,
                                 kErrTextIndexDamaged + x.m_cdx->Path() + kErrTextIndexRepairLater);
            x.MendLeftChange();
        }
    }
    ~IndexLock() { Release(); }
    IndexLock(const IndexLock&) = delete;
    IndexLock& operator=(const IndexLock&) = delete;

    bool Ok() const noexcept { return !m_x.m_cdx || m_x.m_indexLock; }
    void Release() noexcept
    {
        if (!m_taken) return;
        m_taken = false;
        m_x.m_indexLock = false;
        m_x.m_cdx->GetFile().Unlock(kLockIndex, 1);
    }

private:
    static constexpr int kMaxMends = 3;

    bool Take(bool exclusive)
    {
        TableIndex& x = m_x;
        if (!x.m_cdx->GetFile().Lock(kLockIndex, 1, exclusive, x.m_engine.lockAttempts, x.m_engine.lockDelayMs)) {
            x.m_engine.SetErrorCode(code::kErrLock);
            return false;
        }
        x.m_indexLock = true;
        m_taken = true;
        try {
            x.m_cdx->Refresh();
        } catch (...) {
            Release();
            throw;
        }
        return true;
    }

    TableIndex& m_x;
    bool m_taken = false;
};

void TableIndex::Install(Engine& engine)
{
    engine.onOpened = [](Table& table) {
        std::unique_ptr<CdxFile> cdx;
        if (HasProductionFlag(table)) {
            std::string path = fs::Resolve(ProductionIndexPath(table.Path()));
            if (!fs::FileExists(path)) throw XbaseError(code::kErrOpen, kErrTextOpen + path);
            cdx = CdxFile::Open(path, table.ReadOnly());
        }
        auto layer = std::make_unique<TableIndex>(table, std::move(cdx));
        TableIndex& index = *layer;
        table.InstallHooks(std::move(layer));
        index.RepairIfDamaged();
        index.CutUncountedTail();
    };
    engine.onCreated = [](Table& table, const std::vector<TagInfo>& tags) {
        TableIndex* layer = Of(table);
        if (!layer) {
            table.InstallHooks(std::make_unique<TableIndex>(table, nullptr));
            layer = Of(table);
        }
        // A new table replaces an old one of the same name: its old index goes too.
        if (int rc = layer->RebuildIndex(tags))
            throw XbaseError(rc, kErrTextCreate + ProductionIndexPath(table.Path()));
    };
}

TableIndex* TableIndex::Of(const Table& table) noexcept { return dynamic_cast<TableIndex*>(table.Hooks()); }

TableIndex::TableIndex(Table& table, std::unique_ptr<CdxFile> cdx)
    : m_table(table), m_engine(table.GetEngine()), m_cdx(std::move(cdx)), m_handle(NextHandle())
{
    // Every handle marks the table as open; pack and reindex need to be alone with it.
    if (!m_table.DbfFile().Lock(kLockOpen, 1, false, m_engine.lockAttempts, m_engine.lockDelayMs))
        throw XbaseError(code::kErrLock, kErrTextExclusive + m_table.Path());
    AttachTags();
}

TableIndex::~TableIndex()
{
    UnlockAll();
    m_table.DbfFile().Unlock(kLockOpen, 1);
}

void TableIndex::AttachTags()
{
    DropTags();
    if (!m_cdx) return;
    m_cdx->SetLockWait(m_engine.lockAttempts, m_engine.lockDelayMs);
    for (int i = 0; i < m_cdx->TagCount(); ++i) {
        CdxTag& t = m_cdx->Tag(i);
        std::unique_ptr<Expr> key = Expr::Parse(m_table, t.Def().keyExpr);
        std::unique_ptr<Expr> filter =
            t.Def().forExpr.empty() ? nullptr : Expr::Parse(m_table, t.Def().forExpr);
        t.SetKeyType(KeyTypeOf(*key));
        const auto before = std::find_if(m_dropped.begin(), m_dropped.end(), [&](const auto& d) {
            return enc::AsciiUpper(d->Name()) == enc::AsciiUpper(t.Name());
        });
        if (before == m_dropped.end()) {
            m_tags.push_back(std::make_unique<IndexTag>(t, std::move(key), std::move(filter)));
            continue;
        }
        (*before)->Bind(t, std::move(key), std::move(filter));
        m_tags.push_back(std::move(*before));
        m_dropped.erase(before);
    }
}

void TableIndex::DropTags()
{
    Select(nullptr);
    for (auto& t : m_tags) {
        t->m_tag = nullptr;
        m_dropped.push_back(std::move(t));
    }
    m_tags.clear();
}

IndexTag* TableIndex::FindTag(std::string_view name) const noexcept
{
    for (const auto& t : m_tags)
        if (enc::AsciiUpper(t->Name()) == enc::AsciiUpper(name)) return t.get();
    return nullptr;
}

void TableIndex::Select(IndexTag* tag)
{
    // A tag the index no longer has (kept by a caller from before a rebuild that dropped it) selects the
    // record order.
    if (tag && tag->m_tag == nullptr) tag = nullptr;
    m_selected = tag;
    if (tag) tag->m_cursor.positioned = false;
    m_table.SelectOrder(tag ? this : nullptr);
}

// ---------------------------------------------------------------------------------------------------
// The selected tag as the table's order

bool TableIndex::Sync(IndexTag& tag, std::int64_t recNo, const char* record)
{
    CdxCursor& c = tag.m_cursor;
    std::string key = tag.m_key->Key(record);
    if (static_cast<int>(key.size()) != tag.m_tag->KeyLength()) key = tag.m_tag->MakeKey(key);
    if (c.positioned && c.recno == static_cast<std::uint32_t>(recNo) && c.key == key) return true;
    return tag.m_tag->GoTo(c, key, static_cast<std::uint32_t>(recNo));
}

std::vector<char> TableIndex::RecordOnDisk(std::int64_t recNo)
{
    const auto len = static_cast<std::size_t>(m_table.RecordLength());
    std::vector<char> rec(len, ' ');
    m_table.DbfFile().ReadSome(
        static_cast<std::uint64_t>(m_table.HeaderLength()) + std::uint64_t(recNo - 1) * len, rec.data(), len);
    return rec;
}

template <class F>
auto TableIndex::ReadIndex(F&& read)
{
    auto result = ReadIndexPages(std::forward<F>(read));
    // Records read ahead belong to the index as it was: once it changed, they are read again.
    if (m_cdx->Counter() != m_readAheadCounter) {
        m_table.DropReadAhead();
        m_readAheadCounter = m_cdx->Counter();
    }
    return result;
}

template <class F>
auto TableIndex::ReadIndexPages(F&& read)
{
    // Under the file lock nobody else changes the index: the cache and the disk are ours.
    if (m_fileLock) return read();
    if (!m_indexLock && m_cdx->Unchanged()) {
        CdxFile::CacheOnly cacheOnly(*m_cdx);
        try {
            return read();
        } catch (const CdxFile::CacheMiss&) {
            // Read again under the lock.
        }
    }
    IndexLock lock(*this, false);
    if (!lock.Ok()) throw XbaseError(code::kErrLock, kErrTextLockRequired);
    return read();
}

std::int64_t TableIndex::First() { return EndOrRepair(false); }

std::int64_t TableIndex::Last() { return EndOrRepair(true); }

std::int64_t TableIndex::EndOrRepair(bool last)
{
    for (bool offered = false;; offered = true) {
        IndexTag& t = *m_selected;
        t.m_walk.steps = 0;
        try {
            return InTable(ReadIndex([&]() -> std::int64_t {
                return (last ? t.m_tag->Last(t.m_cursor) : t.m_tag->First(t.m_cursor)) ? t.m_cursor.recno : 0;
            }));
        } catch (const XbaseError& e) {
            if (offered) throw;
            OfferRepair(e);
        }
    }
}

std::int64_t TableIndex::InTable(std::int64_t recNo)
{
    // The records and their count reach the disk before the index entries that name them, so an entry read
    // before the count names a counted record.
    if (recNo <= m_table.KnownRecCount() || recNo <= m_table.RecCount()) return recNo;
    throw XbaseError(code::kErrData, kErrTextIndexDamaged + m_cdx->Path() + " (tag " + m_selected->Name() +
                                         " names record " + std::to_string(recNo) + " past the table's end)");
}

std::int64_t TableIndex::Next(std::int64_t recNo) { return WalkOrRepair(recNo, true); }

std::int64_t TableIndex::Prior(std::int64_t recNo) { return WalkOrRepair(recNo, false); }

namespace {
// Damage of the index met on a walk (a tag that does not follow the table, pages that contradict each
// other): what a rebuild of the tags from the records mends, so the walk offers it.
bool IsIndexDamage(const XbaseError& e)
{
    return e.Code() == code::kErrData && e.Message().starts_with(kErrTextIndexDamaged);
}
}  // namespace

std::int64_t TableIndex::WalkOrRepair(std::int64_t recNo, bool next)
{
    const CdxCursor start = m_selected->m_cursor;  // the key the walk came to this record by
    try {
        const std::int64_t to = InTable(Walk(recNo, next));
        if (to > 0) CountStep(*m_selected, recNo, to, next);
        return to;
    } catch (const XbaseError& e) {
        OfferRepair(e);
    }
    // Along the rebuilt tag, on from the key the walk had reached, so that no record comes twice.
    IndexTag& t = *m_selected;
    t.m_walk.steps = 0;
    return ReadIndex([&]() -> std::int64_t {
        CdxCursor& c = t.m_cursor;
        const bool there = t.m_tag->GoTo(c, start.key, start.recno);
        if (next) {
            if (!there) return c.positioned ? c.recno : 0;
            return t.m_tag->Next(c) ? c.recno : 0;
        }
        if (!c.positioned) return t.m_tag->Last(c) ? c.recno : 0;
        return t.m_tag->Prev(c) ? c.recno : 0;
    });
}

void TableIndex::OfferRepair(const XbaseError& e)
{
    // Called from the handler of `e`: a bare throw passes it on as it is.
    if (!IsIndexDamage(e)) throw;
    if (!m_engine.onRepairOffer || !m_engine.onRepairOffer(e.Message() + kAskIndexRepair)) throw;
    int rc = code::kErrData;
    try {
        rc = Reindex();
    } catch (const XbaseError&) {
    }
    if (rc != code::kSuccess) throw XbaseError(code::kErrData, e.Message() + kErrTextIndexRepairLater);
}

void TableIndex::CountStep(IndexTag& t, std::int64_t from, std::int64_t to, bool next)
{
    IndexTag::WalkCount& w = t.m_walk;
    if (w.steps == 0 || w.last != from || w.forward != next || w.counter != m_cdx->Counter() ||
        w.changes != m_changes) {
        // A new walk (also one from a record the table went to), a turn, or an index or table changed on
        // the way (records may then come again).
        w = IndexTag::WalkCount{0, 0, m_table.KnownRecCount(), next, m_cdx->Counter(), m_changes};
    }
    w.last = to;
    if (++w.steps <= w.limit) return;
    w.limit = m_table.RecCount();
    if (w.steps <= w.limit) return;
    throw XbaseError(code::kErrData, kErrTextIndexDamaged + m_cdx->Path() + " (a walk along tag " + t.Name() +
                                         " met more entries than the table has records)");
}

std::int64_t TableIndex::Walk(std::int64_t recNo, bool next)
{
    IndexTag& t = *m_selected;
    CdxCursor& c = t.m_cursor;
    // Whether the walk came to this record along the tag, and by which key. A read cut short runs again
    // from the same cursor.
    const CdxCursor start = c;
    const bool arrived = c.positioned && c.recno == static_cast<std::uint32_t>(recNo);
    const std::string& fromKey = start.key;
    return ReadIndex([&]() -> std::int64_t {
        c = start;
        bool exact = Sync(t, recNo, m_table.Record());
        if (!exact && arrived && !m_fileLock) {
            // The record no longer has the key it was found by. Another writer may be changing it: its
            // index follows before it lets the index lock go, so look again under that lock.
            if (!m_indexLock) throw CdxFile::CacheMiss{};
            exact = Sync(t, recNo, RecordOnDisk(recNo).data());
        }
        // Arrived by one entry and found under another: while the entry it was met by is still there, the
        // tag lists the record twice, and a walk from its other entry would come back to it (or skip what
        // lies between). A reader without the lock looks again under it before it calls that damage.
        if (exact && arrived && c.key != fromKey && t.m_tag->HasEntry(fromKey, c.recno)) {
            if (!m_indexLock && !m_fileLock) throw CdxFile::CacheMiss{};
            throw XbaseError(code::kErrData, kErrTextIndexDamaged + m_cdx->Path() + " (tag " + t.Name() +
                                                 " lists record " + std::to_string(recNo) + " twice)");
        }
        std::int64_t result = 0;
        if (next) {
            if (!exact)
                result = c.positioned ? c.recno : 0;
            else
                result = t.m_tag->Next(c) ? c.recno : 0;
        } else if (!c.positioned) {
            result = t.m_tag->Last(c) ? c.recno : 0;
        } else {
            result = t.m_tag->Prev(c) ? c.recno : 0;
        }
        // A record whose entry holds another key than the record: the index does not follow the table.
        // Going on from where its key would be could come back to records already passed, for ever.
        if (!exact && arrived && result) {
            const bool forward = next != t.Descending();
            const int order = cdx::CompareEntry(c.key, c.recno, fromKey, static_cast<std::uint32_t>(recNo));
            if (forward ? order <= 0 : order >= 0)
                throw XbaseError(code::kErrData, kErrTextIndexDamaged + m_cdx->Path() + " (tag " + t.Name() +
                                                     " does not follow record " + std::to_string(recNo) + ")");
        }
        return result;
    });
}

// How many of the last records the check on open looks up in every tag.
constexpr std::int64_t kRecordsCheckedOnOpen = 8;

std::string TableIndex::Damage()
{
    if (!m_cdx || m_tags.empty()) return {};
    const CdxFile::ChangeMark mark = m_cdx->Mark();
    if (mark == CdxFile::ChangeMark::Left) return "a change of the index was cut short";
    // While a writer is at work the records may run ahead of the index: nothing to compare.
    if (mark == CdxFile::ChangeMark::Held) return {};
    // The last records are where a writer that did not keep the index (another program, or one that
    // stopped) leaves its trace.
    const auto missingRecord = [&]() -> std::string {
        const std::int64_t count = m_table.RecCount();
        return ReadIndex([&]() -> std::string {
            for (std::int64_t rec = std::max<std::int64_t>(1, count - kRecordsCheckedOnOpen + 1);
                 rec <= count; ++rec) {
                const std::vector<char> bytes = RecordOnDisk(rec);
                for (const auto& t : m_tags) {
                    std::optional<std::string> key = t->KeyOf(bytes.data());
                    if (key && !t->m_tag->HasEntry(*key, static_cast<std::uint32_t>(rec)) &&
                        !LeftOutByUniqueRule(*t, *key, rec, bytes.data()))
                        return "record " + std::to_string(rec) + " is missing from tag " + t->Name();
                }
            }
            return {};
        });
    };
    // Another writer may begin a change after the mark was read; its record is then ahead of the index
    // until it flushes. A finding stands only when no change was under way at its end and none was
    // flushed while it was made.
    constexpr int kPasses = 4;
    for (int pass = 0; pass < kPasses; ++pass) {
        const std::uint32_t counter = m_cdx->StoredCounter();
        std::string missing = missingRecord();
        if (missing.empty()) return {};
        const CdxFile::ChangeMark after = m_cdx->Mark();
        if (after == CdxFile::ChangeMark::Left) return "a change of the index was cut short";
        if (after == CdxFile::ChangeMark::Held) return {};
        if (m_cdx->StoredCounter() == counter) return missing;
    }
    // Writers kept flushing through every pass: the index is being kept.
    return {};
}

// A unique tag holds a key once, under the first record that had it; a later record with the same key stays
// out, and is not taken in when the key's record is deleted or changes its key (until a rebuild). Such a
// record is not missing: the tag holds the key under another record, or the record is in another tag of the
// table (the writer kept the index), or another record carries the key (the one deleted since).
bool TableIndex::LeftOutByUniqueRule(IndexTag& tag, const std::string& key, std::int64_t recNo,
                                     const char* record)
{
    if (tag.Unique() == 0) return false;
    if (tag.m_tag->HasKey(key)) return true;
    for (const auto& other : m_tags) {
        if (other.get() == &tag) continue;
        const std::optional<std::string> k = other->KeyOf(record);
        if (k && other->m_tag->HasEntry(*k, static_cast<std::uint32_t>(recNo))) return true;
    }
    // Only tables whose every tag is unique come here: look for the key among the other records.
    bool found = false;
    ScanRecords(m_table, [&](std::int64_t r, const char* bytes) {
        if (r == recNo) return true;
        std::string k = tag.m_key->Key(bytes);
        if (static_cast<int>(k.size()) != tag.m_tag->KeyLength()) k = tag.m_tag->MakeKey(k);
        found = k == key;
        return !found;
    });
    return found;
}

// A writer that died while changing the index leaves its changing mark, and from then on the index may not
// follow the table. The next writer finds it when it takes the index lock for its own change: it rebuilds the
// tags when it can have the table alone; otherwise its change is refused with the damaged-index error, and
// the mark stays for the next open. (Under the file lock a change already made holds the mark itself, and is
// never thrown away.)
void TableIndex::MendLeftChange()
{
    if (!m_cdx || m_cdx->Mark() != CdxFile::ChangeMark::Left) return;
    const std::string what = m_cdx->Path() + " (a change of the index was cut short)";
    bool rebuilt = false;
    if (!m_table.ReadOnly() && Exclusive()) {
        try {
            rebuilt = RebuildIndex(TagInfos()) == code::kSuccess;
        } catch (...) {
            m_table.DbfFile().TryLock(kLockOpen, 1, false);
            throw;
        }
        m_table.DbfFile().TryLock(kLockOpen, 1, false);
    }
    if (!rebuilt) {
        m_engine.SetErrorCode(code::kErrData);
        throw XbaseError(code::kErrData, kErrTextIndexDamaged + what + kErrTextIndexRepairLater);
    }
    if (m_engine.onNotice) m_engine.onNotice(kNoticeIndexRebuilt + what);
}

void TableIndex::RepairIfDamaged()
{
    const std::string damage = Damage();
    if (damage.empty()) return;
    const std::string what = m_cdx->Path() + " (" + damage + ")";
    // Rebuilding needs the table alone; a damaged index is never used as it is.
    if (m_table.ReadOnly() || Reindex() != code::kSuccess) {
        m_engine.SetErrorCode(code::kErrData);
        throw XbaseError(code::kErrData, kErrTextIndexDamaged + what + kErrTextIndexRepairLater);
    }
    if (m_engine.onNotice) m_engine.onNotice(kNoticeIndexRebuilt + what);
}

void TableIndex::CutUncountedTail()
{
    if (m_table.ReadOnly() || !m_table.HasUncountedTail()) return;
    // Only a table open nowhere else: a writer at work holds it open. One try, so that an open beside a
    // running batch does not wait.
    PosixFile& file = m_table.DbfFile();
    if (!file.TryLock(kLockOpen, 1, true)) return;
    try {
        m_table.CutUncountedTail();
    } catch (...) {
        file.TryLock(kLockOpen, 1, false);
        throw;
    }
    file.TryLock(kLockOpen, 1, false);
}

int TableIndex::SeekResultCode(IndexTag& tag, SeekResult r)
{
    tag.m_walk.steps = 0;
    if (r == SeekResult::Eof) {
        m_table.GoEof();
        return code::kEof;
    }
    std::uint32_t recNo = tag.m_cursor.recno;
    if (int rc = m_table.Go(recNo)) return rc;
    // Go read the record; the cursor still stands on its entry.
    return r == SeekResult::Found ? code::kSuccess : code::kAfter;
}

int TableIndex::Seek(std::string_view text)
{
    if (!m_selected) return code::kErrParm;
    return SeekKey(m_selected->SearchKey(text));
}

int TableIndex::SeekKey(const std::string& key)
{
    if (!m_selected) return code::kErrParm;
    if (int rc = m_table.FlushRecord()) return rc;
    SeekResult r = ReadIndex([&] { return m_selected->m_tag->Seek(m_selected->m_cursor, key); });
    return SeekResultCode(*m_selected, r);
}

int TableIndex::SeekNext(std::string_view text)
{
    if (!m_selected) return code::kErrParm;
    if (int rc = m_table.FlushRecord()) return rc;
    IndexTag& t = *m_selected;
    const std::string key = t.SearchKey(text);
    SeekResult r = ReadIndex([&] {
        // Only a record that is in the tag is a place to continue from.
        if (m_table.Eof() || !Sync(t, m_table.RecNo(), m_table.Record())) t.m_cursor.positioned = false;
        return t.m_tag->SeekNext(t.m_cursor, key);
    });
    return SeekResultCode(t, r);
}

std::int64_t TableIndex::ForEachKey(std::string_view text,
                                    const std::function<bool(std::string_view key, std::int64_t recNo)>& keys,
                                    const KeyPlace* after)
{
    return WalkEntries(text, after, nullptr, 0, &keys, nullptr);
}

std::int64_t TableIndex::ForEachRecNo(std::string_view text,
                                      const std::function<bool(std::int64_t recNo)>& recNos,
                                      const KeyPlace* after, KeyPlace* reached, std::int64_t limit)
{
    return WalkEntries(text, after, reached, limit, nullptr, &recNos);
}

std::int64_t TableIndex::WalkEntries(std::string_view text, const KeyPlace* after, KeyPlace* reached,
                                     std::int64_t limit,
                                     const std::function<bool(std::string_view key, std::int64_t recNo)>* keys,
                                     const std::function<bool(std::int64_t recNo)>* recNos)
{
    if (!m_selected) return 0;
    if (m_table.FlushRecord()) return 0;
    IndexTag& t = *m_selected;
    const std::string key = t.SearchKey(text).substr(0, static_cast<std::size_t>(t.m_tag->KeyLength()));
    const auto matches = [&](const std::string& k) { return k.compare(0, key.size(), key) == 0; };
    constexpr std::int64_t kBatch = 1024;
    CdxCursor c;
    c.hasTop = t.m_cursor.hasTop;
    c.top = t.m_cursor.top;
    c.hasBottom = t.m_cursor.hasBottom;
    c.bottom = t.m_cursor.bottom;
    // The batch's keys (when wanted) lie end to end in one buffer: no allocation per entry.
    std::string keyText;
    std::vector<std::size_t> keyEnds;
    std::vector<std::uint32_t> batch;
    std::int64_t looks = 0, entries = 0, known = m_table.KnownRecCount(), left = limit > 0 ? limit : -1;
    bool started = false, more = true;
    if (after) {
        started = true;
        c.key = after->key;
        c.recno = static_cast<std::uint32_t>(after->recNo);
    }
    while (more && left != 0) {
        const CdxCursor from = c;
        const auto size = static_cast<std::size_t>(left > 0 ? std::min(left, kBatch) : kBatch);
        ++looks;
        more = ReadIndex([&] {
            // Run again from the same place when a read under the lock follows a cache miss.
            c = from;
            batch.clear();
            keyEnds.clear();
            keyText.clear();
            SeekResult r;
            if (!started) {
                r = t.m_tag->Seek(c, key);
            } else if (t.m_tag->GoTo(c, from.key, from.recno)) {
                r = t.m_tag->SeekNext(c, key);
            } else {
                // The last entry went meanwhile: the cursor stands on the one after it.
                r = c.positioned && matches(c.key) ? SeekResult::Found : SeekResult::Eof;
            }
            if (r != SeekResult::Found) return false;
            if (!keys) return t.m_tag->TakeRecNos(c, key, size, batch);
            return t.m_tag->TakeRun(c, key, size, [&](std::string_view k, std::uint32_t recNo) {
                keyText += k;
                keyEnds.push_back(keyText.size());
                batch.push_back(recNo);
            });
        });
        started = true;
        // The cursor stands on the batch's last entry: the place to go on from.
        if (!batch.empty() && reached) *reached = KeyPlace{c.key, c.recno};
        if (left > 0) left -= static_cast<std::int64_t>(batch.size());
        std::size_t begin = 0;
        for (std::size_t i = 0; i < batch.size(); ++i) {
            // A tag whose leaves go round would never end: more entries than records is damage.
            if (++entries > known && entries > (known = m_table.RecCount()))
                throw XbaseError(code::kErrData, kErrTextIndexDamaged + m_cdx->Path() +
                                                     " (a walk along tag " + t.Name() +
                                                     " met more entries than the table has records)");
            if (keys) {
                if (!(*keys)(std::string_view(keyText).substr(begin, keyEnds[i] - begin), batch[i]))
                    return looks;
                begin = keyEnds[i];
            } else if (!(*recNos)(batch[i])) {
                return looks;
            }
        }
    }
    return looks;
}

std::int64_t TableIndex::ForEachRecord(std::string_view text, const std::function<bool()>& visit)
{
    if (!m_selected) return 0;
    IndexTag& t = *m_selected;
    const std::string key = t.SearchKey(text).substr(0, static_cast<std::size_t>(t.m_tag->KeyLength()));
    std::string now;  // the record's key, in one buffer for the whole walk
    struct Walking {
        Table& table;
        explicit Walking(Table& t) : table(t) { table.BeginWalk(); }
        ~Walking() { table.EndWalk(); }
        Walking(const Walking&) = delete;
        Walking& operator=(const Walking&) = delete;
    } walking(m_table);
    return ForEachRecNo(text, [&](std::int64_t recNo) {
        if (m_table.GoAlong(recNo) != code::kSuccess) return true;
        if (!t.KeyInto(m_table.Record(), now) || now.compare(0, key.size(), key) != 0) return true;
        return visit();
    });
}

void TableIndex::SetScope(std::string_view top, std::string_view bottom)
{
    if (!m_selected) return;
    CdxCursor& c = m_selected->m_cursor;
    c.hasTop = !top.empty();
    c.top = c.hasTop ? m_selected->SearchKey(top) : std::string();
    c.hasBottom = !bottom.empty();
    c.bottom = c.hasBottom ? m_selected->SearchKey(bottom) : std::string();
    c.positioned = false;
}

void TableIndex::ClearScope() { SetScope({}, {}); }

// ---------------------------------------------------------------------------------------------------
// Locks

bool TableIndex::HoldsRecord(std::int64_t recNo) const noexcept
{
    return m_fileLock || m_recordLocks.count(recNo) != 0;
}

void TableIndex::Unlock(std::int64_t recNo) noexcept
{
    if (m_recordLocks.erase(recNo)) m_table.DbfFile().Unlock(RecordLockOffset(recNo), 1);
    m_autoLocks.erase(recNo);
}

int TableIndex::LockRecord(std::int64_t recNo)
{
    if (m_fileLock) return code::kSuccess;
    if (m_recordLocks.count(recNo)) {
        m_autoLocks.erase(recNo);
        return code::kSuccess;
    }
    while (!m_recordLocks.empty()) Unlock(*m_recordLocks.begin());
    if (!m_table.DbfFile().Lock(RecordLockOffset(recNo), 1, true, m_engine.lockAttempts, m_engine.lockDelayMs)) {
        m_engine.SetErrorCode(code::kErrLock);
        return code::kErrLock;
    }
    m_recordLocks.insert(recNo);
    return code::kSuccess;
}

int TableIndex::LockFile()
{
    if (m_fileLock) return code::kSuccess;
    PosixFile& file = m_table.DbfFile();
    if (!file.Lock(kLockFileStart, kLockFileLength, true, m_engine.lockAttempts, m_engine.lockDelayMs)) {
        m_engine.SetErrorCode(code::kErrLock);
        return code::kErrLock;
    }
    // Others' changes made before are taken in once (index pages, count, memo append point); from here on
    // this handle is the only writer.
    try {
        {
            IndexLock lock(*this, true);
            if (!lock.Ok()) throw XbaseError(code::kErrLock, kErrTextLockRequired);
        }
        m_table.SetSoleWriter(true);
    } catch (const XbaseError& e) {
        file.Unlock(kLockFileStart, kLockFileLength);
        m_engine.SetErrorCode(e.Code());
        return e.Code();
    }
    m_fileLock = true;
    return code::kSuccess;
}

void TableIndex::Commit(Table&)
{
    if (!m_fileLock || !m_cdx || (!m_cdx->Dirty() && !m_cdx->Changing())) return;
    // Readers outside the file lock read pages under the shared index lock: the pages and the change
    // counter are written under the exclusive one.
    IndexLock lock(*this, true);
    if (!lock.Ok()) throw XbaseError(code::kErrLock, kErrTextLockRequired + m_cdx->Path());
    m_cdx->Flush();
}

void TableIndex::Sync(Table&)
{
    if (m_cdx) m_cdx->GetFile().Sync();
}

void TableIndex::UnlockAll() noexcept
{
    if (!m_table.DbfFile().IsOpen()) return;
    while (!m_recordLocks.empty()) Unlock(*m_recordLocks.begin());
    if (m_fileLock && m_bulk == 0) ReleaseFileLock();
}

int TableIndex::ReleaseFileLock() noexcept
{
    if (!m_fileLock) return code::kSuccess;
    // What the sole writer held back goes to disk before others may write again: the records and their
    // count, then the index.
    int failure = code::kSuccess;
    try {
        m_table.SetSoleWriter(false);
    } catch (const XbaseError& e) {
        failure = e.Code();
    } catch (...) {
        failure = code::kErrWrite;
    }
    // An index that would name records the table does not count stays marked as being changed.
    if (failure == code::kSuccess) {
        try {
            Commit(m_table);
        } catch (const XbaseError& e) {
            failure = e.Code();
        } catch (...) {
            failure = code::kErrWrite;
        }
    }
    if (failure != code::kSuccess) m_engine.SetErrorCode(failure);
    m_fileLock = false;
    m_table.DbfFile().Unlock(kLockFileStart, kLockFileLength);
    return failure;
}

int TableIndex::BeginBulk()
{
    if (m_table.ReadOnly()) throw XbaseError(code::kErrWrite, kErrTextReadOnly + m_table.Path());
    if (m_bulk == 0) {
        const bool take = !m_fileLock;
        if (take) {
            if (int rc = LockFile()) return rc;
        }
        m_bulkLocked = take;
        m_table.SetHoldCommit(true);
    }
    ++m_bulk;
    return code::kSuccess;
}

void TableIndex::EndBulk()
{
    if (m_bulk == 0 || --m_bulk > 0) return;
    m_table.SetHoldCommit(false);
    const bool release = m_bulkLocked;
    m_bulkLocked = false;
    int written = code::kSuccess;
    try {
        written = m_table.FlushRecord();
    } catch (...) {
        if (release) ReleaseFileLock();
        throw;
    }
    // A file lock held before the run keeps what it holds back until it goes.
    const int failure = release ? ReleaseFileLock() : code::kSuccess;
    if (written != code::kSuccess) throw XbaseError(written, kErrTextWriteRefused + m_table.Path());
    if (failure != code::kSuccess) throw XbaseError(failure, kErrTextWrite + m_table.Path());
}

void TableIndex::CommitWhenLarge()
{
    if (m_bulk > 0 && m_cdx && m_cdx->DirtyPages() > CdxFile::kHeldDirtyPages) m_table.CommitHeld();
}

bool TableIndex::Exclusive()
{
    return m_table.DbfFile().Lock(kLockOpen, 1, true, m_engine.lockAttempts, m_engine.lockDelayMs);
}

// ---------------------------------------------------------------------------------------------------
// Hooks: every change of a record goes through its lock and keeps the tags right.

int TableIndex::BeforeFieldChange(Table&, std::int64_t recNo)
{
    if (HoldsRecord(recNo)) return code::kSuccess;
    if (int rc = LockRecord(recNo)) return rc;
    m_autoLocks.insert(recNo);
    return code::kSuccess;
}

int TableIndex::BeforeWrite(Table&, std::int64_t recNo, const char* oldRec, const char* newRec)
{
    if (!HoldsRecord(recNo)) {
        if (int rc = LockRecord(recNo)) return rc;
        m_autoLocks.insert(recNo);
    }
    m_oldKeys.clear();
    m_pendingKeys.clear();
    if (m_tags.empty()) return code::kSuccess;
    bool changed = false;
    for (const auto& t : m_tags) {
        // A tag whose key and filter read none of the changed bytes keeps its entry: no key is computed.
        if (!t->KeyMayDiffer(oldRec, newRec)) {
            m_oldKeys.emplace_back();
            m_pendingKeys.emplace_back();
            continue;
        }
        m_oldKeys.push_back(t->KeyOf(oldRec));
        m_pendingKeys.push_back(t->KeyOf(newRec));
        changed = changed || m_oldKeys.back() != m_pendingKeys.back();
    }
    if (!changed) {
        m_oldKeys.clear();
        m_pendingKeys.clear();
        return code::kSuccess;
    }
    // The index lock is held until the index follows the written record (AfterWrite); under the file lock
    // the index changes stay in memory until the lock goes (or Flush).
    std::unique_ptr<IndexLock> lock;
    if (!m_fileLock) {
        try {
            lock = std::make_unique<IndexLock>(*this, true);
        } catch (...) {
            WriteAborted(m_table);
            throw;
        }
        if (!lock->Ok()) {
            WriteAborted(m_table);
            return code::kErrLock;
        }
    }
    for (std::size_t i = 0; i < m_tags.size(); ++i) {
        CdxTag& t = *m_tags[i]->m_tag;
        if (t.Unique() == kUniqueRefuse && m_pendingKeys[i] && m_oldKeys[i] != m_pendingKeys[i] &&
            t.HasKey(*m_pendingKeys[i])) {
            WriteAborted(m_table);
            m_engine.SetErrorCode(code::kUnique);
            return code::kUnique;
        }
    }
    // From here until the index is written the index may disagree with the records on disk.
    m_cdx->BeginChange();
    m_indexLockGuard = std::move(lock);
    return code::kSuccess;
}

void TableIndex::AfterWrite(Table&, std::int64_t recNo, const char*, const char*)
{
    ++m_changes;
    if (!m_pendingKeys.empty()) {
        const auto rec = static_cast<std::uint32_t>(recNo);
        try {
            for (std::size_t i = 0; i < m_tags.size() && i < m_pendingKeys.size(); ++i) {
                if (m_oldKeys[i] == m_pendingKeys[i]) continue;
                CdxTag& t = *m_tags[i]->m_tag;
                if (m_oldKeys[i]) t.Remove(*m_oldKeys[i], rec);
                // A unique tag that holds the key already keeps its record.
                if (m_pendingKeys[i]) t.Insert(*m_pendingKeys[i], rec);
            }
            if (!m_fileLock) m_cdx->Flush();
        } catch (...) {
            WriteAborted(m_table);
            throw;
        }
        WriteAborted(m_table);  // lets the index lock go
        CommitWhenLarge();
    }
    if (m_autoLocks.count(recNo)) Unlock(recNo);
}

void TableIndex::WriteAborted(Table&)
{
    m_oldKeys.clear();
    m_pendingKeys.clear();
    m_indexLockGuard.reset();
}

int TableIndex::BeforeAppend(Table&, const char* newRec)
{
    if (!m_fileLock) {
        if (!m_table.DbfFile().Lock(kLockHeader, 1, true, m_engine.lockAttempts, m_engine.lockDelayMs)) {
            m_engine.SetErrorCode(code::kErrLock);
            return code::kErrLock;
        }
        m_headerLock = true;
    }
    m_pendingKeys.clear();
    if (m_tags.empty()) return code::kSuccess;
    std::unique_ptr<IndexLock> lock;
    if (!m_fileLock) {
        try {
            lock = std::make_unique<IndexLock>(*this, true);
        } catch (...) {
            AppendAborted(m_table);
            throw;
        }
        if (!lock->Ok()) {
            AppendAborted(m_table);
            return code::kErrLock;
        }
    }
    for (const auto& t : m_tags) {
        m_pendingKeys.push_back(t->KeyOf(newRec));
        if (t->Unique() == kUniqueRefuse && m_pendingKeys.back() && t->m_tag->HasKey(*m_pendingKeys.back())) {
            lock.reset();
            AppendAborted(m_table);
            m_engine.SetErrorCode(code::kUnique);
            return code::kUnique;
        }
    }
    // The record and its count go to disk before its keys: until the index is written, it is marked as
    // being changed.
    try {
        m_cdx->BeginChange();
    } catch (...) {
        lock.reset();
        AppendAborted(m_table);
        throw;
    }
    // The index lock stays until the record is in (AfterAppend) or the append is given up.
    m_indexLockGuard = std::move(lock);
    return code::kSuccess;
}

void TableIndex::AfterAppend(Table&, std::int64_t recNo, const char*)
{
    ++m_changes;
    try {
        for (std::size_t i = 0; i < m_pendingKeys.size() && i < m_tags.size(); ++i)
            if (m_pendingKeys[i])
                m_tags[i]->m_tag->Insert(*m_pendingKeys[i], static_cast<std::uint32_t>(recNo));
        if (m_cdx && !m_fileLock) m_cdx->Flush();
    } catch (...) {
        AppendAborted(m_table);
        throw;
    }
    AppendAborted(m_table);  // lets the locks go
    CommitWhenLarge();
}

void TableIndex::AppendAborted(Table&)
{
    m_pendingKeys.clear();
    m_indexLockGuard.reset();
    if (m_headerLock) m_table.DbfFile().Unlock(kLockHeader, 1);
    m_headerLock = false;
}

void TableIndex::BeforeClose(Table&)
{
    if (m_cdx && m_cdx->Dirty()) {
        IndexLock lock(*this, true);
        m_cdx->Flush();
    }
    DropTags();
    m_cdx.reset();
    // Closing ends every bulk write on the handle.
    m_bulk = 0;
    m_bulkLocked = false;
    m_table.SetHoldCommit(false);
    UnlockAll();
}

// ---------------------------------------------------------------------------------------------------
// Pack and reindex

int TableIndex::Pack()
{
    if (int rc = m_table.Flush()) return rc;
    // What a bulk write holds back goes first: the old index, closed below, must not write its pages (and
    // clear its changing mark) after the packed records took the file.
    m_table.CommitHeld();
    if (!Exclusive()) {
        m_engine.SetErrorCode(code::kErrLock);
        return code::kErrLock;
    }
    int rc = code::kSuccess;
    // Pack replaces the memo file: a sole writer lets the old one's append lock go and takes the new one's.
    const bool sole = m_table.SoleWriter();
    try {
        m_table.SetSoleWriter(false);
        // The index stays marked as changing until the rebuild replaces it: a pack cut off after its
        // commit leaves the old index beside the packed records, and the next open rebuilds it.
        if (m_cdx) m_cdx->BeginChange();
        m_table.PackFiles();
        if (sole) m_table.SetSoleWriter(true);
        rc = RebuildIndex(TagInfos());
    } catch (...) {
        m_table.DbfFile().TryLock(kLockOpen, 1, false);
        throw;
    }
    m_table.DbfFile().TryLock(kLockOpen, 1, false);
    if (rc == code::kSuccess) m_table.Top();
    return rc;
}

std::vector<TagInfo> TableIndex::TagInfos() const
{
    std::vector<TagInfo> tags;
    for (const auto& t : m_tags)
        tags.push_back(TagInfo{t->Name(), t->Expression(), t->Filter(), t->Unique(), t->Descending()});
    return tags;
}

int TableIndex::Reindex() { return Reindex(TagInfos()); }

int TableIndex::Reindex(const std::vector<TagInfo>& tags)
{
    if (int rc = m_table.Flush()) return rc;
    // The rebuild reads the records from the file: those a bulk write holds back go there first.
    m_table.CommitHeld();
    if (!Exclusive()) {
        m_engine.SetErrorCode(code::kErrLock);
        return code::kErrLock;
    }
    int rc;
    try {
        rc = RebuildIndex(tags);
    } catch (...) {
        m_table.DbfFile().TryLock(kLockOpen, 1, false);
        throw;
    }
    m_table.DbfFile().TryLock(kLockOpen, 1, false);
    return rc;
}

TableIndex::ChangeStamp TableIndex::Stamp()
{
    // Under this handle's file lock nobody else moves the counter on; otherwise the disk tells.
    const std::uint32_t counter = !m_cdx ? 0 : m_fileLock ? m_cdx->Counter() : m_cdx->StoredCounter();
    return ChangeStamp{m_handle, m_changes, counter};
}

int TableIndex::RebuildIndex(const std::vector<TagInfo>& tags)
{
    ++m_changes;  // a new index file may start its change counter anew
    if (m_table.ReadOnly()) throw XbaseError(code::kErrWrite, kErrTextReadOnly + m_table.Path());
    IndexTag* const selected = m_selected;
    std::string path = m_cdx ? m_cdx->Path() : fs::Resolve(ProductionIndexPath(m_table.Path()));
    DropTags();
    m_cdx.reset();
    if (tags.empty()) {
        std::remove(path.c_str());
        SetProductionFlag(m_table, false);
        return code::kSuccess;
    }

    // The tag definitions, with key lengths and types from their expressions.
    std::vector<CdxFile::TagKeys> build;
    std::vector<std::unique_ptr<Expr>> keys, filters;
    for (const TagInfo& info : tags) {
        std::unique_ptr<Expr> key = Expr::Parse(m_table, info.expression);
        CdxTagDef def;
        def.name = enc::AsciiUpper(info.name);
        def.keyExpr = info.expression;
        def.forExpr = info.filter;
        def.keyLength = key->KeyLength();
        def.keyType = KeyTypeOf(*key);
        def.unique = info.unique == code::kUnique ? kUniqueRefuse
                     : info.unique                ? kUniqueContinue
                                                  : kUniqueNone;
        def.descending = info.descending;
        filters.push_back(info.filter.empty() ? nullptr : Expr::Parse(m_table, info.filter));
        keys.push_back(std::move(key));
        build.push_back(CdxFile::TagKeys{std::move(def), {}});
    }
    // Every record's keys.
    for (auto& b : build) b.keys.reserve(static_cast<std::size_t>(m_table.RecCount()));
    ScanRecords(m_table, [&](std::int64_t recNo, const char* rec) {
        for (std::size_t t = 0; t < build.size(); ++t)
            if (!filters[t] || filters[t]->True(rec))
                build[t].keys.emplace_back(keys[t]->Key(rec), static_cast<std::uint32_t>(recNo));
        return true;
    });
    CdxFile::Build(path, build);
    SetProductionFlag(m_table, true);
    m_cdx = CdxFile::Open(path, false);
    AttachTags();
    Select(selected);  // the record order when the rebuilt index lacks it
    return code::kSuccess;
}

// ---------------------------------------------------------------------------------------------------

BulkWrite::BulkWrite(Table& table) : m_index(TableIndex::Of(table))
{
    if (!m_index) return;
    if (int rc = m_index->BeginBulk()) {
        m_index = nullptr;
        throw XbaseError(rc, kErrTextLockRequired);
    }
}

BulkWrite::~BulkWrite()
{
    try {
        End();
    } catch (...) {
        // Left as the engine's error code by the release of the lock.
    }
}

void BulkWrite::End()
{
    TableIndex* index = m_index;
    m_index = nullptr;
    if (index) index->EndBulk();
}

}  // namespace qs::xbase
