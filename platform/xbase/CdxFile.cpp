/*
 * Builds, opens and changes compound index files made of fixed-size pages: a file header whose
 * directory tree maps tag names to tag headers, and one key tree for each tag. Build sorts all
 * keys, fills the pages bottom-up in memory and writes the image through a temporary file; Open
 * reads the header and the directory into CdxTag objects. Afterwards pages come in through
 * LoadNode into a cache ordered by last use, and NewNode, MarkDirty and FreeNode record changes in
 * m_dirty and m_freed. Flush writes those changes under the index-changing lock and mark, then
 * raises the change counter, which Refresh and Unchanged compare to notice other writers. Trim
 * drops clean pages once the count or byte limits are passed.
 */
#include "platform/xbase/CdxFile.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <future>

#include "platform/encoding/Gbk.h"
#include "platform/xbase/CdxPage.h"
#include "platform/xbase/Engine.h"
#include "platform/xbase/Lock.h"
#include "platform/xbase/Texts.h"

namespace qs::xbase {

using namespace cdx;

namespace {

// The directory's pages start directly after the file header.
constexpr std::uint32_t kDirectoryRoot = kHeaderSize;  // where a built file puts the directory's pages

[[noreturn]] void Damaged(const std::string& path, const std::string& detail)
{
    throw XbaseError(code::kErrData, kErrTextIndexDamaged + path + " (" + detail + ")");
}

// The name must have 1 to kTagNameLength characters and the key length must be within 1 to
// kMaxKeyLength. Both expressions, each with one terminating byte, must fit within kPageSize - 2
// bytes.
void CheckDef(const CdxTagDef& def)
{
    if (def.name.empty() || def.name.size() > kTagNameLength)
        throw XbaseError(code::kErrParm, kErrTextTagDef + def.name);
    if (def.keyLength < 1 || def.keyLength > kMaxKeyLength)
        throw XbaseError(code::kErrParm, kErrTextTagDef + def.name);
    if (def.keyExpr.size() + def.forExpr.size() + 2 > kPageSize - 2)
        throw XbaseError(code::kErrParm, kErrTextTagDef + def.name);
}

// Fills pages left to right with sorted entries, then the levels above; offsets are handed out from
// `next`. Returns the pages, the root last.
std::vector<Node> BulkTree(std::vector<Entry>& entries, KeyFormat format, std::uint32_t& next)
{
    // Pages are referred to by index into `all`, not by reference, because newNode's push_back may
    // move every page already made.
    std::vector<Node> all;
    std::vector<std::size_t> level;  // indexes into `all` of the current level
    // Gives each new page the next free offset and moves `next` on by one page.
    auto newNode = [&](bool leaf) -> Node& {
        Node n;
        n.offset = next;
        next += kPageSize;
        n.leaf = leaf;
        n.format = format;
        all.push_back(std::move(n));
        return all.back();
    };
    // Leaves: add entries while the page still fits, tracking the stored bytes incrementally.
    {
        std::size_t i = 0;
        // do/while makes at least one leaf even with no entries, so an empty tag gets an empty
        // root leaf.
        do {
            std::size_t nodeIndex = all.size();
            newNode(true);
            level.push_back(nodeIndex);
            EntryList& page = all[nodeIndex].entries;
            LeafPlanner planner(format);
            while (i < entries.size()) {
                // The entry is tried on a copy of the planner and kept only if it fits, so a
                // rejected entry leaves the page's plan as it was.
                LeafPlanner withNext = planner;
                withNext.Add(entries[i].key, entries[i].recno);
                if (!withNext.Fits()) break;
                planner = std::move(withNext);
                page.PushBack(entries[i].key, entries[i].recno);
                // Swapping with an empty string releases the entry's buffer, so the sorted list
                // shrinks while the pages fill.
                std::string().swap(entries[i].key);  // the sorted copy goes as the pages fill
                ++i;
            }
            // An entry that does not fit even an empty page would make new empty pages without
            // end, so it is an error instead.
            if (page.empty() && i < entries.size())
                throw XbaseError(code::kErrParm, std::string(kErrTextKeyFit));
        } while (i < entries.size());
    }
    // Each interior page takes up to `capacity` children. For example, 250 leaves with a capacity
    // of 100 give 3 parents holding 100, 100 and 50, and then one root.
    const auto capacity = static_cast<std::size_t>(InteriorCapacity(format.keyLength));
    while (level.size() > 1) {
        std::vector<std::size_t> upper;
        for (std::size_t i = 0; i < level.size(); i += capacity) {
            std::size_t nodeIndex = all.size();
            newNode(false);
            upper.push_back(nodeIndex);
            for (std::size_t j = i; j < std::min(level.size(), i + capacity); ++j) {
                const Node& child = all[level[j]];
                // A parent's entry is its child's greatest key and record number with the child's
                // offset; CdxCheck expects exactly this.
                all[nodeIndex].entries.PushBackChild(child.entries.BackKey(), child.entries.BackRecNo(),
                                                     child.offset);
            }
        }
        // Sibling links are set once a level is complete. The loop ends when a level has a single
        // page, so the root is never linked.
        for (std::size_t j = 0; j < level.size(); ++j) {
            all[level[j]].left = j == 0 ? kNone : all[level[j - 1]].offset;
            all[level[j]].right = j + 1 == level.size() ? kNone : all[level[j + 1]].offset;
        }
        level = std::move(upper);
    }
    // The root is the last page made, so callers can take it as back().
    all[level[0]].root = true;
    std::swap(all[level[0]], all.back());
    return all;
}

// The name is upper-cased in ASCII and padded with spaces to kTagNameLength; CheckDef has already
// turned away longer names.
std::string DirectoryKey(const std::string& name)
{
    std::string key = enc::AsciiUpper(name);
    key.resize(kTagNameLength, ' ');
    return key;
}

}  // namespace

// Lays out a tag header: root at 0, kNone at 4, a zero big-endian counter at 8, key length at 12,
// options at 14, signature at 15, the descending flag at 502, then the FOR position and length,
// key position and length at 504 to 510, with expressions from 512. For example, key "ABC" and no
// FOR give key at 512, length 4, and FOR position 4, length 1. With no def it writes the file
// header of the directory.
void cdx::EncodeTagHeader(unsigned char* h, const CdxTagDef* def, std::uint32_t root)
{
    // Zero fill ends each expression with a zero byte and leaves every unset field zero.
    std::memset(h, 0, kHeaderSize);
    PutLe32(h, root);
    PutLe32(h + 4, kNone);
    PutBe32(h + 8, 0);
    const std::string empty;
    const std::string& keyExpr = def ? def->keyExpr : empty;
    const std::string& forExpr = def ? def->forExpr : empty;
    if (def) {
        PutLe16(h + 12, static_cast<std::uint16_t>(def->keyLength));
        h[14] = static_cast<unsigned char>(kOptCompact | kOptCompound | (def->unique ? kOptUnique : 0) |
                                           (forExpr.empty() ? 0 : kOptFor));
        h[kRefuseMarkOffset] = def->unique == kUniqueRefuse ? kUniqueRefuse : 0;
        std::memcpy(h + kCollationOffset, "MACHINE", 7);
        PutLe16(h + 502, def->descending ? 1 : 0);
    } else {
        PutLe16(h + 12, static_cast<std::uint16_t>(kTagNameLength));
        h[14] = kOptCompact | kOptCompound | kOptStructural;
    }
    h[15] = 1;
    PutLe16(h + 504, static_cast<std::uint16_t>(keyExpr.size() + 1));
    PutLe16(h + 506, static_cast<std::uint16_t>(forExpr.size() + 1));
    PutLe16(h + 508, 0);
    PutLe16(h + 510, static_cast<std::uint16_t>(keyExpr.size() + 1));
    std::memcpy(h + 512, keyExpr.data(), keyExpr.size());
    std::memcpy(h + 512 + keyExpr.size() + 1, forExpr.data(), forExpr.size());
}

// Reverses EncodeTagHeader. An expression must lie inside the 512 bytes from offset 512 and is
// read up to its first zero byte, so the stored length 4 of "ABC" gives back "ABC".
CdxTagDef cdx::DecodeTagHeader(const unsigned char* h, const std::string& name, const std::string& path)
{
    CdxTagDef def;
    def.name = name;
    def.keyLength = GetLe16(h + 12);
    if (def.keyLength < 1 || def.keyLength > kMaxKeyLength) Damaged(path, "bad key length of tag " + name);
    std::uint8_t options = h[14];
    if (options & kOptUnique)
        def.unique = h[kRefuseMarkOffset] == kUniqueRefuse ? kUniqueRefuse : kUniqueContinue;
    def.descending = GetLe16(h + 502) != 0;
    std::uint16_t forPos = GetLe16(h + 504), forLen = GetLe16(h + 506);
    std::uint16_t keyPos = GetLe16(h + 508), keyLen = GetLe16(h + 510);
    auto text = [&](std::uint16_t pos, std::uint16_t len) -> std::string {
        if (len == 0) return {};
        if (pos + len > 512) Damaged(path, "bad expression of tag " + name);
        const char* p = reinterpret_cast<const char*>(h + 512 + pos);
        return std::string(p, strnlen(p, len));
    };
    def.keyExpr = text(keyPos, keyLen);
    def.forExpr = text(forPos, forLen);
    return def;
}

// ---------------------------------------------------------------------------------------------------

CdxFile::~CdxFile()
{
    // A destructor must not throw, so a failed flush is swallowed here.
    try {
        if (!m_readOnly && Dirty()) Flush();
    } catch (const std::exception&) {
        // Nothing better to do while closing; the next reindex mends the index.
    }
}

// Writes a file with an empty tree for every tag, then opens it for writing.
std::unique_ptr<CdxFile> CdxFile::Create(const std::string& path, const std::vector<CdxTagDef>& tags)
{
    std::vector<TagKeys> empty;
    for (const CdxTagDef& def : tags) empty.push_back(TagKeys{def, {}});
    Build(path, empty);
    return Open(path, false);
}

void CdxFile::Build(const std::string& path, std::vector<TagKeys>& tags)
{
    // Tag names must be unique regardless of ASCII case, matching FindTag.
    for (const TagKeys& t : tags) CheckDef(t.def);
    for (std::size_t i = 0; i < tags.size(); ++i)
        for (std::size_t j = i + 1; j < tags.size(); ++j)
            if (enc::AsciiUpper(tags[i].def.name) == enc::AsciiUpper(tags[j].def.name))
                throw XbaseError(code::kErrParm, kErrTextTagDef + tags[i].def.name);

    // Pages reserved for the directory: as many as its entries could need with the widest record numbers
    // (header offsets); reserved pages the directory does not use go to the free list.
    std::uint32_t dirPages = 0;
    {
        // The probe tree is built with its own counter, so only its page count is used; the real
        // directory may need fewer pages.
        std::vector<Entry> probe;
        for (std::size_t i = 0; i < tags.size(); ++i)
            probe.push_back(Entry{std::string(kTagNameLength, 'Z'), 0x7FFFFFFFu, 0});
        std::uint32_t probeNext = kDirectoryRoot;
        dirPages =
            static_cast<std::uint32_t>(BulkTree(probe, KeyFormat{kTagNameLength, ' '}, probeNext).size());
    }

    // Each tag's pages: its header, then its tree. The keys move into the pages (they are the caller's no more).
    std::vector<std::vector<Node>> trees;
    std::vector<std::uint32_t> headerOffsets;
    // Sorting is most of the work and the tags are independent: each tag is sorted on a thread of its own.
    std::vector<std::vector<Entry>> sorted(tags.size());
    // Moves the caller's keys out and checks that each has exactly the tag's key length, then
    // sorts by key and record number. A unique tag keeps only the first entry of each run of equal
    // keys in that order.
    auto sortTag = [&](std::size_t k) {
        TagKeys& t = tags[k];
        std::vector<Entry>& entries = sorted[k];
        entries.reserve(t.keys.size());
        for (auto& [key, recno] : t.keys) {
            if (key.size() != static_cast<std::size_t>(t.def.keyLength))
                throw XbaseError(code::kErrParm, kErrTextKeyFit + t.def.name);
            entries.push_back(Entry{std::move(key), recno, 0});
        }
        t.keys.clear();
        std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
            return CompareEntry(a.key, a.recno, b.key, b.recno) < 0;
        });
        if (t.def.unique != kUniqueNone) {
            auto end = std::unique(entries.begin(), entries.end(),
                                   [](const Entry& a, const Entry& b) { return a.key == b.key; });
            entries.erase(end, entries.end());
        }
    };
    {
        // Tags 1 and up are sorted on their own threads while tag 0 is sorted here. Every job is
        // waited for before anything is thrown, so no thread still uses `tags` or `sorted`; tag
        // 0's failure is preferred, then the first job's.
        std::vector<std::future<void>> jobs;
        for (std::size_t k = 1; k < tags.size(); ++k)
            jobs.push_back(std::async(std::launch::async, sortTag, k));
        std::exception_ptr failure;
        try {
            if (!tags.empty()) sortTag(0);
        } catch (...) {
            failure = std::current_exception();
        }
        for (auto& job : jobs) {
            try {
                job.get();
            } catch (...) {
                if (!failure) failure = std::current_exception();
            }
        }
        if (failure) std::rethrow_exception(failure);
    }
    // Tag pages follow the pages reserved for the directory; each tag has its header first and
    // then its tree.
    std::uint32_t next = kDirectoryRoot + dirPages * kPageSize;
    for (std::size_t k = 0; k < tags.size(); ++k) {
        KeyFormat format{tags[k].def.keyLength, tags[k].def.keyType == 'C' ? ' ' : '\0'};
        headerOffsets.push_back(next);
        next += kHeaderSize;
        trees.push_back(BulkTree(sorted[k], format, next));
        std::vector<Entry>().swap(sorted[k]);
    }
    std::vector<Entry> dirEntries;
    for (std::size_t i = 0; i < tags.size(); ++i)
        dirEntries.push_back(Entry{DirectoryKey(tags[i].def.name), headerOffsets[i], 0});
    // Directory entries are sorted by the plain byte order of the upper-cased, padded names.
    std::sort(dirEntries.begin(), dirEntries.end(),
              [](const Entry& a, const Entry& b) { return a.key < b.key; });
    std::uint32_t dirNext = kDirectoryRoot;
    // The directory is built from kDirectoryRoot again; dirNext then marks the end of the pages it
    // really uses, within the reserved span.
    std::vector<Node> dir = BulkTree(dirEntries, KeyFormat{kTagNameLength, ' '}, dirNext);

    // `next` is now the size of the whole file, which is assembled in memory.
    std::string bytes(next, '\0');
    auto* base = reinterpret_cast<unsigned char*>(bytes.data());
    EncodeTagHeader(base, nullptr, dir.back().offset);
    for (const Node& n : dir) EncodeNode(n, base + n.offset);
    std::uint32_t freeHead = kNone;
    // Reserved directory pages left unused are chained into the free list, each pointing to the
    // one before. With pages A then B unused, the head is B, B points to A, and A points to kNone.
    for (std::uint32_t off = dirNext; off < kDirectoryRoot + dirPages * kPageSize; off += kPageSize) {
        PutLe32(base + off, freeHead);
        freeHead = off;
    }
    PutLe32(base + 4, freeHead);
    for (std::size_t i = 0; i < tags.size(); ++i) {
        EncodeTagHeader(base + headerOffsets[i], &tags[i].def, trees[i].back().offset);
        for (const Node& n : trees[i]) EncodeNode(n, base + n.offset);
    }
    // The image is written to a temporary file and renamed, so `path` names either the old file or
    // the complete new one.
    std::string temp = path + ".tmp";
    {
        PosixFile out(temp, PosixFile::Mode::Create);
        out.WriteAt(0, bytes.data(), bytes.size());
    }
    if (std::rename(temp.c_str(), path.c_str()) != 0) {
        std::remove(temp.c_str());
        throw XbaseError(code::kErrCreate, kErrTextCreate + path);
    }
}

std::unique_ptr<CdxFile> CdxFile::Open(const std::string& path, bool readOnly)
{
    std::unique_ptr<CdxFile> cdx(new CdxFile());
    cdx->m_file = PosixFile(path, readOnly ? PosixFile::Mode::ReadOnly : PosixFile::Mode::ReadWrite);
    cdx->m_readOnly = readOnly;
    cdx->ReadHeaderAndTags();
    return cdx;
}

// Reads the file header, walks the directory and reads each tag's header. The file size read here
// bounds every later page offset.
void CdxFile::ReadHeaderAndTags()
{
    const std::string& path = Path();
    m_fileEnd = m_file.Size();
    if (m_fileEnd < kHeaderSize + kPageSize) Damaged(path, "file too short");
    unsigned char h[kHeaderSize];
    m_file.ReadAt(0, h, kHeaderSize);
    // Only a file header whose key length is the tag name length is taken as a compound index.
    if (GetLe16(h + 12) != kTagNameLength) Damaged(path, "not a compound index");
    m_freeHead = GetLe32(h + 4);
    m_counter = GetBe32(h + 8);
    m_tags.clear();
    ClearNodes();

    // The directory: walk down the left edge, then along the leaves.
    KeyFormat dirFormat{kTagNameLength, ' '};
    std::uint32_t off = GetLe32(h);
    // Goes down the leftmost child pointers to the first directory leaf; more than 16 levels is
    // taken as a loop.
    for (int depth = 0;; ++depth) {
        if (depth > 16) Damaged(path, "tag directory loops");
        Node& n = LoadNode(off, dirFormat);
        if (n.leaf) break;
        if (n.entries.empty()) Damaged(path, "empty directory page");
        off = n.entries.Child(0);
    }
    std::vector<std::pair<std::string, std::uint32_t>> dir;
    // Follows the right-sibling links across the directory leaves, at most one step per page in
    // the file.
    for (std::size_t guard = 0; off != kNone; ++guard) {
        if (guard > m_fileEnd / kPageSize) Damaged(path, "tag directory loops");
        Node& n = LoadNode(off, dirFormat);
        for (std::size_t i = 0; i < n.entries.size(); ++i) {
            std::string name(n.entries.Key(i));
            while (!name.empty() && (name.back() == ' ' || name.back() == '\0')) name.pop_back();
            dir.emplace_back(name, n.entries.RecNo(i));
        }
        off = n.right;
    }
    // The directory pages are not kept in the cache once the names are read.
    ClearNodes();
    for (auto& [name, headerOffset] : dir) {
        // A tag header must start on a page boundary and lie wholly within the file.
        if (headerOffset % kPageSize != 0 || headerOffset + kHeaderSize > m_fileEnd)
            Damaged(path, "bad header offset of tag " + name);
        unsigned char th[kHeaderSize];
        m_file.ReadAt(headerOffset, th, kHeaderSize);
        CdxTagDef def = DecodeTagHeader(th, name, path);
        // Each tag starts from the root offset stored in the first 4 bytes of its header.
        m_tags.push_back(std::make_unique<CdxTag>(*this, std::move(def), headerOffset, GetLe32(th)));
    }
}

CdxTag* CdxFile::FindTag(std::string_view name) const
{
    for (const auto& t : m_tags)
        if (enc::AsciiUpper(t->Name()) == enc::AsciiUpper(name)) return t.get();
    return nullptr;
}

// A cached page only has its use time updated. In cache-only mode a missing page throws CacheMiss
// rather than read the file. Otherwise the page is read, decoded, cached and charged to the byte
// count.
Node& CdxFile::LoadNode(std::uint32_t offset, const KeyFormat& format)
{
    auto it = m_nodes.find(offset);
    if (it != m_nodes.end()) {
        it->second->used = ++m_useClock;
        return *it->second;
    }
    if (m_cacheOnly) throw CacheMiss{};
    ++m_pagesRead;
    // An offset must be page-aligned, past the file header, and end within m_fileEnd, which
    // includes pages allocated but not yet written.
    if (offset % kPageSize != 0 || offset < kHeaderSize || offset + kPageSize > m_fileEnd)
        Damaged(Path(), "page offset " + std::to_string(offset) + " out of range");
    unsigned char page[kPageSize];
    m_file.ReadAt(offset, page, kPageSize);
    auto node = std::make_unique<Node>(DecodeNode(page, offset, format, Path()));
    node->used = ++m_useClock;
    Node& ref = *node;
    m_nodes.emplace(offset, std::move(node));
    Charge(ref);
    return ref;
}

// Takes the head of the free list if there is one. Its next pointer comes from m_freed when the
// page was freed since the last flush, and otherwise from the page on disk. Else the page is added
// at the end of the file, kept below 0x7FFFFFFF bytes.
std::uint32_t CdxFile::AllocPage()
{
    m_headerDirty = true;
    if (m_freeHead != kNone && m_freeHead != 0) {
        std::uint32_t off = m_freeHead;
        if (off % kPageSize != 0 || off < kHeaderSize || off + kPageSize > m_fileEnd)
            Damaged(Path(), "bad free page list");
        if (auto freed = m_freed.find(off); freed != m_freed.end()) {
            m_freeHead = freed->second;
            m_freed.erase(freed);
        } else {
            unsigned char next[4];
            m_file.ReadAt(off, next, 4);
            m_freeHead = GetLe32(next);
        }
        // Any cached copy of the reused page is dropped, so it cannot be mistaken for the new
        // page.
        EraseNode(off);
        return off;
    }
    if (m_fileEnd + kPageSize > 0x7FFFFFFFull) throw XbaseError(code::kErrWrite, kErrTextIndexFull + Path());
    auto off = static_cast<std::uint32_t>(m_fileEnd);
    m_fileEnd += kPageSize;
    return off;
}

// The new page exists only in the cache, dirty and listed in m_dirty, until Flush writes it.
Node& CdxFile::NewNode(const KeyFormat& format, bool leaf)
{
    std::uint32_t off = AllocPage();
    auto node = std::make_unique<Node>();
    node->offset = off;
    node->leaf = leaf;
    node->format = format;
    node->dirty = true;
    node->used = ++m_useClock;
    Node& ref = *node;
    // Erasing first takes back any byte charge of a page already at this offset before it is
    // replaced.
    EraseNode(off);
    m_nodes[off] = std::move(node);
    Charge(ref);
    m_dirty.push_back(off);
    return ref;
}

// The dirty flag keeps each page listed in m_dirty only once until the next flush.
void CdxFile::MarkDirty(Node& node)
{
    if (!node.dirty) {
        node.dirty = true;
        m_dirty.push_back(node.offset);
    }
}

// The page goes onto the front of the free list in memory; m_freed keeps the old head, and Flush
// writes it into the page's first 4 bytes.
void CdxFile::FreeNode(std::uint32_t offset)
{
    EraseNode(offset);
    m_freed[offset] = m_freeHead;
    m_freeHead = offset;
    m_headerDirty = true;
}

void CdxFile::Charge(Node& node) noexcept
{
    // The charge is stored on the page, so EraseNode later takes away the same amount even if the
    // page has grown since.
    node.charged = static_cast<std::uint32_t>(Footprint(node));
    m_cachedBytes += node.charged;
}

void CdxFile::EraseNode(std::uint32_t offset) noexcept
{
    auto it = m_nodes.find(offset);
    if (it == m_nodes.end()) return;
    // min keeps the count from wrapping below zero if the charges no longer add up.
    m_cachedBytes -= std::min<std::size_t>(m_cachedBytes, it->second->charged);
    m_nodes.erase(it);
}

void CdxFile::ClearNodes() noexcept
{
    m_nodes.clear();
    m_cachedBytes = 0;
}

// Only clean pages are dropped, because dirty ones exist nowhere else until Flush. For example, a
// limit of 1000 pages keeps 750, and the next trim comes at 1000, or at the pages left plus 250 if
// more.
void CdxFile::Trim() noexcept
{
    try {
        // Pages changed since they were read take other memory now: reckoned again.
        m_cachedBytes = 0;
        for (auto& [off, node] : m_nodes) Charge(*node);
        // Down to three quarters of the limits, so that the next trim is some way off.
        const std::size_t keep = m_cacheLimit - m_cacheLimit / 4;
        const std::size_t keepBytes = m_byteLimit == SIZE_MAX ? SIZE_MAX : m_byteLimit - m_byteLimit / 4;
        if (m_nodes.size() > keep || m_cachedBytes > keepBytes) {
            // The least recently used go first. (Dropping the pages read once before those used again
            // would keep a scan larger than the cache from flushing it, but it also keeps stale pages used
            // often long ago, such as those of a load, against every later walk, which then never stays
            // cached.)
            std::vector<std::pair<std::uint64_t, std::uint32_t>> clean;  // (last use, offset)
            clean.reserve(m_nodes.size());
            for (const auto& [off, node] : m_nodes)
                if (!node->dirty) clean.emplace_back(node->used, off);
            std::sort(clean.begin(), clean.end());
            for (const auto& [used, off] : clean) {
                if (m_nodes.size() <= keep && m_cachedBytes <= keepBytes) break;
                EraseNode(off);
            }
        }
        m_trimAt = std::max(m_cacheLimit, m_nodes.size() + m_cacheLimit / 4);
        m_trimAtBytes =
            m_byteLimit == SIZE_MAX ? SIZE_MAX : std::max(m_byteLimit, m_cachedBytes + m_byteLimit / 4);
    } catch (...) {
        // Out of memory for the list: the pages stay until the next trim.
    }
}

// Anything unwritten counts: a changed page, a freed page, a header field, or a tag root.
bool CdxFile::Dirty() const noexcept
{
    if (m_headerDirty || !m_dirty.empty() || !m_freed.empty()) return true;
    for (const auto& t : m_tags)
        if (t->m_headerDirty) return true;
    return false;
}

// The counter at bytes 8 to 11 of the file header is read from the file itself, not from memory.
std::uint32_t CdxFile::StoredCounter()
{
    unsigned char h[12];
    m_file.ReadAt(0, h, sizeof h);
    return GetBe32(h + 8);
}

bool CdxFile::Unchanged() { return StoredCounter() == m_counter; }

// When another writer has raised the counter, the cache is dropped and the free-list head, file
// size and tag roots are read again. It refuses when this object still has unwritten changes.
// m_generation rises so that holders of cached positions can notice.
void CdxFile::Refresh()
{
    unsigned char h[12];
    m_file.ReadAt(0, h, sizeof h);
    std::uint32_t counter = GetBe32(h + 8);
    if (counter == m_counter) return;
    if (Dirty()) throw XbaseError(code::kErrData, kErrTextIndexChanged + Path());
    ClearNodes();
    m_counter = counter;
    m_freeHead = GetLe32(h + 4);
    m_fileEnd = m_file.Size();
    for (auto& t : m_tags) {
        unsigned char root[4];
        m_file.ReadAt(t->m_headerOffset, root, 4);
        t->m_root = GetLe32(root);
    }
    ++m_generation;
}

// Takes the changing byte's lock, then sets the mark on disk; if the write fails the lock is given
// back. It does nothing while a change is already open.
void CdxFile::BeginChange()
{
    if (m_changing) return;
    if (m_readOnly) throw XbaseError(code::kErrWrite, kErrTextReadOnly + Path());
    // Other writers hold the byte shared too; only an opener's momentary test takes it exclusively.
    if (!m_file.Lock(kLockIndexChanging, 1, false, m_lockAttempts, m_lockDelayMs))
        throw XbaseError(code::kErrLock, kErrTextLockRequired);
    const unsigned char mark = 1;
    try {
        m_file.WriteAt(kChangingMarkOffset, &mark, 1);
    } catch (...) {
        m_file.Unlock(kLockIndexChanging, 1);
        throw;
    }
    m_changing = true;
}

// Held means this object or another writer has the change open. Clear means no mark is set. Left
// means the mark was set while nobody held the lock, so a writer stopped partway.
CdxFile::ChangeMark CdxFile::Mark()
{
    if (m_changing) return ChangeMark::Held;
    unsigned char mark = 0;
    m_file.ReadSome(kChangingMarkOffset, &mark, 1);
    if (mark == 0) return ChangeMark::Clear;
    // If the lock cannot be had, some writer is at work.
    if (!m_file.TryLock(kLockIndexChanging, 1, true)) return ChangeMark::Held;
    // The mark read before the lock may be a writer's that has cleared it and let the lock go since: only
    // the mark read while nobody holds the changing lock says that a writer is gone.
    mark = 0;
    try {
        m_file.ReadSome(kChangingMarkOffset, &mark, 1);
    } catch (...) {
        m_file.Unlock(kLockIndexChanging, 1);
        throw;
    }
    m_file.Unlock(kLockIndexChanging, 1);
    return mark == 0 ? ChangeMark::Clear : ChangeMark::Left;
}

// The order matters: lock and mark, pages in runs, tag roots, free-list head and counter, then
// clearing the mark last. A stop partway therefore leaves the mark set, and Mark reports Left.
void CdxFile::Flush()
{
    if (!Dirty() && !m_changing) return;
    BeginChange();
    // Changed and freed pages in file order, neighbours in one write.
    std::vector<std::uint32_t> offsets;
    offsets.reserve(m_dirty.size() + m_freed.size());
    // m_dirty may still list pages since erased or freed; only dirty pages still in the cache are
    // written from it.
    for (std::uint32_t off : m_dirty) {
        auto it = m_nodes.find(off);
        if (it != m_nodes.end() && it->second->dirty) offsets.push_back(off);
    }
    for (const auto& [off, next] : m_freed) offsets.push_back(off);
    std::sort(offsets.begin(), offsets.end());
    // A page both dirtied and freed would otherwise be written twice.
    offsets.erase(std::unique(offsets.begin(), offsets.end()), offsets.end());
    constexpr std::size_t kRunPages = 64;
    std::vector<unsigned char> run;
    run.reserve(kRunPages * kPageSize);
    std::uint32_t runStart = 0;
    auto writeRun = [&] {
        if (!run.empty()) m_file.WriteAt(runStart, run.data(), run.size());
        run.clear();
    };
    for (std::uint32_t off : offsets) {
        // A new run starts at a gap or after 64 pages, so offsets p, p+1 page and p+3 pages take
        // two writes.
        if (run.empty() || off != runStart + run.size() || run.size() >= kRunPages * kPageSize) {
            writeRun();
            runStart = off;
        }
        run.resize(run.size() + kPageSize);
        unsigned char* page = run.data() + run.size() - kPageSize;
        // A freed page is written as zeros with its next pointer, whatever it held before.
        if (auto freed = m_freed.find(off); freed != m_freed.end()) {
            std::fill(page, page + kPageSize, 0);
            PutLe32(page, freed->second);
        } else {
            Node& n = *m_nodes.at(off);
            EncodeNode(n, page);
            n.dirty = false;
        }
    }
    writeRun();
    m_dirty.clear();
    m_freed.clear();
    // The written pages are clean now, so the next trim may drop them.
    m_trimAt = m_cacheLimit;  // the pages written may go now
    for (auto& t : m_tags) {
        if (!t->m_headerDirty) continue;
        unsigned char root[4];
        PutLe32(root, t->m_root);
        m_file.WriteAt(t->m_headerOffset, root, 4);
        t->m_headerDirty = false;
    }
    // Raising the counter on every flush lets other openers see the change through Unchanged or
    // Refresh.
    ++m_counter;
    unsigned char h[8];
    PutLe32(h, m_freeHead);
    PutBe32(h + 4, m_counter);
    m_file.WriteAt(4, h, sizeof h);
    m_headerDirty = false;
    const unsigned char clear = 0;
    m_file.WriteAt(kChangingMarkOffset, &clear, 1);
    m_changing = false;
    m_file.Unlock(kLockIndexChanging, 1);
    // The check runs after the lock is released and reads the file again, taking each tag's key
    // type from its definition.
    if (CheckAfterFlush()) {
        CdxCheckResult check = CheckCdxFile(Path(), [this](const std::string& name) {
            const CdxTag* t = FindTag(name);
            return t ? t->Def().keyType : 'C';
        });
        if (!check.Ok())
            throw XbaseError(code::kErrData,
                             kErrTextIndexDamaged + Path() + " (" + check.problems.front() + ")");
    }
}

// A debugging aid: the structural check after every flush, so that a fault stops the work at the change
// that made it. On when QS_CDX_CHECK is in the environment, or when a test switches it on.
static std::atomic<bool>& CheckSwitch()
{
    // The environment is read once, on first use; SetCheckAfterFlush can change the switch
    // afterwards.
    static std::atomic<bool> on{std::getenv("QS_CDX_CHECK") != nullptr};
    return on;
}

bool CdxFile::CheckAfterFlush() { return CheckSwitch().load(); }

void CdxFile::SetCheckAfterFlush(bool on) { CheckSwitch().store(on); }

}  // namespace qs::xbase
