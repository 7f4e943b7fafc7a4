// Compound index files (.CDX): a tag directory and one B+ tree per tag, in the compact layout that
// Visual FoxPro and other xBase tools read. Keys are byte strings of the tag's key length compared with
// memcmp (character keys hold GBK bytes, numbers and dates the 8-byte forms of CdxKey.h), ties broken by
// the record number.
//
// The file keeps decoded pages in memory, up to a memory size and a number of pages: past either, the pages
// used least recently are dropped at the end of a tag operation (pages changed and not yet written stay
// until Flush). Under concurrent use
// the table layer takes the index lock, calls Refresh (which drops the cached pages when another handle
// changed the file), changes keys and calls Flush before it lets the lock go.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/xbase/PosixFile.h"

namespace qs::xbase {

namespace cdx {
struct Node;
struct KeyFormat;
}  // namespace cdx

// Unique modes of a tag, with the engine's codes.
inline constexpr int kUniqueNone = 0;
inline constexpr int kUniqueRefuse = 20;    // a duplicate key refuses the change
inline constexpr int kUniqueContinue = 25;  // the record is kept, only the first key is indexed

struct CdxTagDef {
    std::string name;     // at most 10 characters, kept upper case
    std::string keyExpr;  // stored exactly as given
    std::string forExpr;  // empty when the tag has no filter
    int keyLength = 0;    // 1..240 bytes
    char keyType = 'C';   // 'C' character keys padded with blanks; 'N', 'D', 'T', 'L': padded with 0 bytes
    int unique = kUniqueNone;
    bool descending = false;
};

enum class SeekResult { Found = 0, After = 2, Eof = 3 };

// A position in one tag and the scope that confines it. Positions are in the tag's own order (descending
// tags run backwards over the stored keys).
struct CdxCursor {
    bool positioned = false;
    std::string key;
    std::uint32_t recno = 0;
    // Where the entry was last seen; trusted only while the tree has not changed since.
    std::uint32_t leaf = 0;
    std::uint32_t index = 0;
    std::uint64_t generation = 0;
    bool hasTop = false, hasBottom = false;
    std::string top, bottom;  // keys (or leading parts of keys) in the tag's order
};

class CdxFile;

class CdxTag {
public:
    CdxTag(CdxFile& file, CdxTagDef def, std::uint32_t headerOffset, std::uint32_t root);
    ~CdxTag();
    CdxTag(const CdxTag&) = delete;
    CdxTag& operator=(const CdxTag&) = delete;

    const CdxTagDef& Def() const noexcept { return m_def; }
    const std::string& Name() const noexcept { return m_def.name; }
    int KeyLength() const noexcept { return m_def.keyLength; }
    int Unique() const noexcept { return m_def.unique; }
    bool Descending() const noexcept { return m_def.descending; }
    std::uint32_t HeaderOffset() const noexcept { return m_headerOffset; }
    // The key type is not stored in the file; the table sets it from the key expression when it opens.
    void SetKeyType(char type);
    char Pad() const noexcept;

    // A key of exactly the key length: `bytes` cut or padded.
    std::string MakeKey(std::string_view bytes) const;

    // Adds a key; false (and nothing changed) when the tag is unique and already holds the key.
    bool Insert(std::string_view key, std::uint32_t recno);
    // Removes the entry of this key and record; false when there is none.
    bool Remove(std::string_view key, std::uint32_t recno);
    // Whether some record has exactly this key.
    bool HasKey(std::string_view key);
    // Whether this record's entry holds this key.
    bool HasEntry(std::string_view key, std::uint32_t recno);

    // Navigation in the tag's order; false when there is no such entry (the cursor is then unpositioned).
    bool First(CdxCursor& c);
    bool Last(CdxCursor& c);
    bool Next(CdxCursor& c);
    bool Prev(CdxCursor& c);
    // The first entry (in the tag's order, inside the scope) whose key starts with `key`: Found; else the
    // cursor stands on the entry that would follow it (After) or is unpositioned (Eof).
    SeekResult Seek(CdxCursor& c, std::string_view key);
    // As Seek, but starting after the cursor's entry when that entry starts with `key`.
    SeekResult SeekNext(CdxCursor& c, std::string_view key);
    // From the cursor's entry (which starts with `key`, as Seek or SeekNext left it Found) on in the tag's
    // order: hands each entry whose key starts with `key` inside the scope to take, at most `max` of them,
    // reading the leaf pages straight along instead of stepping entry by entry. The cursor ends on the last
    // entry handed over. Answers whether an entry that starts with `key` follows it.
    bool TakeRun(CdxCursor& c, std::string_view key, std::size_t max,
                 const std::function<void(std::string_view key, std::uint32_t recno)>& take);
    // TakeRun handing the record numbers alone (appended to recnos): no key is copied.
    bool TakeRecNos(CdxCursor& c, std::string_view key, std::size_t max, std::vector<std::uint32_t>& recnos);
    // Places the cursor on this record's entry; when it is not in the tag, on the entry that would follow.
    bool GoTo(CdxCursor& c, std::string_view key, std::uint32_t recno);
    // Whether a key lies inside the cursor's scope.
    bool InScope(const CdxCursor& c, std::string_view key) const;

    // Every entry in stored (ascending) order.
    std::vector<std::pair<std::string, std::uint32_t>> Entries();

private:
    friend class CdxFile;
    struct Pos {
        std::uint32_t leaf = 0;
        std::uint32_t index = 0;
        bool valid = false;
    };
    cdx::KeyFormat Format() const noexcept;
    cdx::Node& Load(std::uint32_t offset);
    Pos LowerBound(std::string_view key, bool upper);
    Pos LocateEntry(std::string_view key, std::uint32_t recno, bool& exact);
    Pos Edge(bool last);
    Pos StepForward(Pos p);
    Pos StepBack(Pos p);
    Pos Revalidate(CdxCursor& c, bool& exact);
    Pos Step(CdxCursor& c, bool forward);  // the entry after (before) the cursor's in stored order
    bool Place(CdxCursor& c, Pos p);
    bool RunAlong(CdxCursor& c, std::string_view key, std::size_t max,
                  const std::function<void(std::string_view key, std::uint32_t recno)>& take);
    bool NavFirst(CdxCursor& c, bool fromEnd);
    std::uint32_t InsertInto(std::uint32_t nodeOffset, std::string_view key, std::uint32_t recno);
    bool RemoveFrom(std::uint32_t nodeOffset, std::string_view key, std::uint32_t recno);
    // Splits a page that outgrew its room; `atEnd`: the entry that made it grow was added at the tag's end.
    std::uint32_t Split(cdx::Node& n, bool atEnd);
    void MergeChildren(cdx::Node& parent, std::size_t i);
    void SetRoot(std::uint32_t root);

    CdxFile& m_file;
    CdxTagDef m_def;
    std::uint32_t m_headerOffset;
    std::uint32_t m_root;
    bool m_headerDirty = false;
    bool m_cacheOnly = false;
};

class CdxFile {
public:
    // Creates the file with empty tags (an existing file is overwritten).
    static std::unique_ptr<CdxFile> Create(const std::string& path, const std::vector<CdxTagDef>& tags);
    static std::unique_ptr<CdxFile> Open(const std::string& path, bool readOnly);

    // The bulk build: writes a new file whose tags hold the given keys (any order; unique tags keep the
    // first record of each key). The file is written beside and renamed into place when complete. The keys
    // are consumed (moved into the pages).
    struct TagKeys {
        CdxTagDef def;
        std::vector<std::pair<std::string, std::uint32_t>> keys;
    };
    static void Build(const std::string& path, std::vector<TagKeys>& tags);

    ~CdxFile();
    CdxFile(const CdxFile&) = delete;
    CdxFile& operator=(const CdxFile&) = delete;

    const std::string& Path() const noexcept { return m_file.Path(); }
    PosixFile& GetFile() noexcept { return m_file; }
    bool ReadOnly() const noexcept { return m_readOnly; }
    int TagCount() const noexcept { return static_cast<int>(m_tags.size()); }
    CdxTag& Tag(int i) { return *m_tags.at(static_cast<std::size_t>(i)); }
    // Tag names compare without regard to case.
    CdxTag* FindTag(std::string_view name) const;

    // Re-reads the change counter; when another handle changed the file, drops every cached page.
    void Refresh();

    // Reads without the index lock: Unchanged tells whether the change counter on disk is still the one
    // the cached pages belong to. Pages are written before the counter, so the cache is then a consistent
    // picture of the index as it was; within a CacheOnly scope a page that is not cached is not read from
    // disk but raises CacheMiss, and the reader takes the lock and starts again.
    bool Unchanged();
    // The change counter as it stands on disk (moved on by every flush of any handle).
    std::uint32_t StoredCounter();
    // The change counter the cached pages belong to.
    std::uint32_t Counter() const noexcept { return m_counter; }
    struct CacheMiss {};
    class CacheOnly {
    public:
        explicit CacheOnly(CdxFile& file) noexcept : m_file(file) { m_file.m_cacheOnly = true; }
        ~CacheOnly() { m_file.m_cacheOnly = false; }
        CacheOnly(const CacheOnly&) = delete;
        CacheOnly& operator=(const CacheOnly&) = delete;

    private:
        CdxFile& m_file;
    };
    // The changing mark: BeginChange sets it on disk before the records the index follows or the index
    // itself change (once; later calls are free), Flush writes the pages and clears it. Mark tells whether
    // the file carries it, held by a writer at work or left by one that is gone.
    void BeginChange();
    // How BeginChange waits for the changing lock (the engine's lock settings).
    void SetLockWait(int attempts, int delayMs) noexcept
    {
        m_lockAttempts = attempts;
        m_lockDelayMs = delayMs;
    }
    bool Changing() const noexcept { return m_changing; }
    enum class ChangeMark { Clear, Held, Left };
    ChangeMark Mark();
    // Writes changed pages and headers, moves the change counter on and clears the changing mark.
    void Flush();
    bool Dirty() const noexcept;
    std::size_t DirtyPages() const noexcept { return m_dirty.size(); }
    // Whether every flush is followed by the structural check (QS_CDX_CHECK set in the environment, or
    // switched on); a fault raises the damaged-index error.
    static bool CheckAfterFlush();
    static void SetCheckAfterFlush(bool on);
    // Moves on whenever cached positions may no longer hold (a change here or a refresh from disk).
    std::uint64_t Generation() const noexcept { return m_generation; }

    // The page cache: decoded pages kept once a tag operation has ended (beyond those changed and not yet
    // written) up to a number of pages and a memory size, whichever is reached first. A decoded page takes
    // its keys in full and a few bytes each more, about 1 to 3 KB.
    static constexpr std::size_t kCachedPages = 16384;
    static constexpr std::size_t kCacheBytes = 20 * 1024 * 1024;
    // A bulk write writes its changed pages once they are more than these.
    static constexpr std::size_t kHeldDirtyPages = 4096;
    std::size_t CachedPages() const noexcept { return m_nodes.size(); }
    // The memory the cached pages take, as the cache reckons it (exact after each trim).
    std::size_t CachedBytes() const noexcept { return m_cachedBytes; }
    // Pages read from the file (and decoded) since it was opened.
    std::uint64_t PagesRead() const noexcept { return m_pagesRead; }
    // Limits the cache to a number of pages alone (no memory size).
    void SetCacheLimit(std::size_t pages) noexcept
    {
        m_cacheLimit = m_trimAt = pages;
        m_byteLimit = m_trimAtBytes = SIZE_MAX;
    }
    // Another memory size (the page number stays).
    void SetCacheMemory(std::size_t bytes) noexcept { m_byteLimit = m_trimAtBytes = bytes; }

private:
    friend class CdxTag;
    // Held by every tag operation: pages are dropped only when the outermost one ends, so that none that
    // an operation holds goes while it runs.
    class Use {
    public:
        explicit Use(CdxFile& file) noexcept : m_file(file) { ++m_file.m_users; }
        ~Use()
        {
            if (--m_file.m_users == 0 &&
                (m_file.m_nodes.size() > m_file.m_trimAt || m_file.m_cachedBytes > m_file.m_trimAtBytes))
                m_file.Trim();
        }
        Use(const Use&) = delete;
        Use& operator=(const Use&) = delete;

    private:
        CdxFile& m_file;
    };
    CdxFile() = default;
    // Drops clean pages, the least recently used first, to well below the limits. When changed pages
    // keep the cache above them, the next trim waits until the cache has grown by a quarter of a limit
    // (or the pages were written), so that a long batch does not trim after every change.
    void Trim() noexcept;
    void ClearNodes() noexcept;
    void EraseNode(std::uint32_t offset) noexcept;
    void Charge(cdx::Node& node) noexcept;
    void ReadHeaderAndTags();
    cdx::Node& LoadNode(std::uint32_t offset, const cdx::KeyFormat& format);
    cdx::Node& NewNode(const cdx::KeyFormat& format, bool leaf);
    void FreeNode(std::uint32_t offset);
    void MarkDirty(cdx::Node& node);
    std::uint32_t AllocPage();

    PosixFile m_file;
    bool m_readOnly = false;
    std::vector<std::unique_ptr<CdxTag>> m_tags;
    std::unordered_map<std::uint32_t, std::unique_ptr<cdx::Node>> m_nodes;
    std::vector<std::uint32_t> m_dirty;  // pages to write at the next Flush
    // Pages freed since the last Flush with the free-list link each gets on disk then (until then readers
    // may still be shown the old page).
    std::unordered_map<std::uint32_t, std::uint32_t> m_freed;
    std::uint32_t m_freeHead = 0xFFFFFFFFu;
    std::uint32_t m_counter = 0;
    int m_lockAttempts = kLockAttempts;
    int m_lockDelayMs = 100;
    std::uint64_t m_fileEnd = 0;
    std::uint64_t m_generation = 1;
    std::uint64_t m_useClock = 0;
    std::uint64_t m_pagesRead = 0;
    std::size_t m_cacheLimit = kCachedPages;
    std::size_t m_trimAt = kCachedPages;  // the cache size that makes the end of an operation trim
    std::size_t m_byteLimit = kCacheBytes;
    std::size_t m_trimAtBytes = kCacheBytes;
    std::size_t m_cachedBytes = 0;  // the sum of the cached pages' charges
    int m_users = 0;
    bool m_headerDirty = false;
    bool m_cacheOnly = false;
    bool m_changing = false;
};

// The structural check of an index file: header fields, every tree's levels and sibling chains, interior
// keys equal to the greatest entry below, key order, key counts, leaf free space and masks, and that no
// page is used twice. `keyType` names each tag's key type (character when not given).
struct CdxCheckResult {
    std::vector<std::string> problems;                           // empty when the file is sound
    std::vector<std::pair<std::string, std::size_t>> keyCounts;  // per tag, in directory order
    bool Ok() const noexcept { return problems.empty(); }
};
CdxCheckResult CheckCdxFile(const std::string& path,
                            const std::function<char(const std::string& tag)>& keyType = {});

}  // namespace qs::xbase
