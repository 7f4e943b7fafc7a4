// The 512-byte pages of a compound index: decoded nodes and their encoding, interior pages with full
// keys and leaf pages with the compressed entries (record number, duplicate count, trailing count).
// Internal to the index code and its checker.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/xbase/Bytes.h"

namespace qs::xbase {
struct CdxTagDef;
}

namespace qs::xbase::cdx {

inline constexpr std::uint32_t kPageSize = 512;
inline constexpr std::uint32_t kHeaderSize = 1024;
inline constexpr std::uint32_t kNone = 0xFFFFFFFFu;
inline constexpr std::uint32_t kLeafArea = 488;  // bytes 24..511 of a leaf page
inline constexpr int kMaxKeyLength = 240;
inline constexpr int kTagNameLength = 10;  // key length of the tag directory

// Index options of a tag header (offset 14).
inline constexpr std::uint8_t kOptUnique = 0x01;
inline constexpr std::uint8_t kOptFor = 0x08;
inline constexpr std::uint8_t kOptCompact = 0x20;
inline constexpr std::uint8_t kOptCompound = 0x40;
inline constexpr std::uint8_t kOptStructural = 0x80;
// The file has no flag for "duplicates refused" (it is engine behaviour); we mark such tags in a byte of
// the header's reserved area that other tools leave alone, so the mode survives closing the table.
inline constexpr std::size_t kRefuseMarkOffset = 24;
inline constexpr std::size_t kCollationOffset = 494;
// Set in the directory header (a reserved byte other tools leave alone) before a writer changes the index
// or the records it follows, cleared once the index is complete on disk again: found set by a program that
// opens the table while no writer is at work, it tells that a writer stopped half-way.
inline constexpr std::size_t kChangingMarkOffset = 32;

// Node attributes as stored at offset 0.
inline constexpr std::uint16_t kAttrRoot = 1;
inline constexpr std::uint16_t kAttrLeaf = 2;

// How the keys of one tree look: their length and the byte that pads them (blank for character keys,
// 0 for the 8-byte number and date forms).
struct KeyFormat {
    int keyLength = 0;
    char pad = ' ';
};

// One entry as a value of its own (the bulk build sorts these, the checker collects them).
struct Entry {
    std::string key;  // exactly keyLength bytes
    std::uint32_t recno = 0;
    std::uint32_t child = 0;  // interior entries only: the page below
};

// The entries of a decoded page in one buffer: per entry its key (the key length in full, pad included),
// its record number and, on interior pages, the page below. A page's entries take a few bytes more than
// their keys, and decoding a page is one allocation. The list takes its shape (key length, whether entries
// carry a child) from the first entry put into it while empty.
class EntryList {
public:
    std::size_t size() const noexcept { return m_count; }
    bool empty() const noexcept { return m_count == 0; }
    std::string_view Key(std::size_t i) const noexcept
    {
        return {reinterpret_cast<const char*>(Slot(i)), m_keyLength};
    }
    std::uint32_t RecNo(std::size_t i) const noexcept { return Load32(Slot(i) + m_keyLength); }
    // The page below (0 on a leaf).
    std::uint32_t Child(std::size_t i) const noexcept
    {
        return m_children ? Load32(Slot(i) + m_keyLength + 4) : 0;
    }
    std::string_view BackKey() const noexcept { return Key(m_count - 1); }
    std::uint32_t BackRecNo() const noexcept { return RecNo(m_count - 1); }
    Entry At(std::size_t i) const { return Entry{std::string(Key(i)), RecNo(i), Child(i)}; }

    // The first entry not ordered before this key and record (keys compared as bytes, then records).
    std::size_t LowerBound(std::string_view key, std::uint32_t recno) const noexcept;

    // Leaf entries.
    void Insert(std::size_t pos, std::string_view key, std::uint32_t recno)
    {
        Put(pos, key, recno, 0, false);
    }
    void PushBack(std::string_view key, std::uint32_t recno) { Put(m_count, key, recno, 0, false); }
    // Interior entries.
    void InsertChild(std::size_t pos, std::string_view key, std::uint32_t recno, std::uint32_t child)
    {
        Put(pos, key, recno, child, true);
    }
    void PushBackChild(std::string_view key, std::uint32_t recno, std::uint32_t child)
    {
        Put(m_count, key, recno, child, true);
    }
    // Gives entry i another key (of the list's key length) and record number; its child stays.
    void Set(std::size_t i, std::string_view key, std::uint32_t recno) noexcept;
    void Erase(std::size_t pos) noexcept;
    // Moves the entries from `from` on to the end of `to` (empty or of the same shape).
    void MoveTail(std::size_t from, EntryList& to);
    // Appends copies of the entries of `other` (of the same shape).
    void Append(const EntryList& other);
    void Clear() noexcept { m_count = 0; }
    // Bytes held for the entries.
    std::size_t Capacity() const noexcept { return m_bytes.capacity(); }

    // For the page decoder: `count` entries of this shape with undefined contents, filled through
    // KeyBytes and SetRecNo / SetChild.
    void Shape(std::size_t keyLength, bool children, std::size_t count);
    char* KeyBytes(std::size_t i) noexcept { return reinterpret_cast<char*>(Slot(i)); }
    void SetRecNo(std::size_t i, std::uint32_t recno) noexcept { Store32(Slot(i) + m_keyLength, recno); }
    void SetChild(std::size_t i, std::uint32_t child) noexcept { Store32(Slot(i) + m_keyLength + 4, child); }

private:
    static std::uint32_t Load32(const unsigned char* p) noexcept
    {
        std::uint32_t v;
        std::memcpy(&v, p, 4);
        return v;
    }
    static void Store32(unsigned char* p, std::uint32_t v) noexcept { std::memcpy(p, &v, 4); }
    const unsigned char* Slot(std::size_t i) const noexcept { return m_bytes.data() + i * m_stride; }
    unsigned char* Slot(std::size_t i) noexcept { return m_bytes.data() + i * m_stride; }
    void Put(std::size_t pos, std::string_view key, std::uint32_t recno, std::uint32_t child, bool children);

    std::vector<unsigned char> m_bytes;  // m_count entries of m_stride bytes
    std::size_t m_count = 0;
    std::size_t m_keyLength = 0;
    std::size_t m_stride = 0;
    bool m_children = false;
};

struct Node {
    std::uint32_t offset = 0;
    bool leaf = true;
    bool root = false;
    std::uint32_t left = kNone;
    std::uint32_t right = kNone;
    EntryList entries;
    bool dirty = false;
    KeyFormat format;
    std::uint64_t used = 0;  // when the page cache last handed it out
    // A leaf's plan kept with its entries (stored key bytes, greatest record number), so that an insert
    // checks the fit from its neighbours alone instead of planning the whole page again. Whoever changes
    // the entries otherwise clears `planned`.
    bool planned = false;
    std::uint32_t keyBytes = 0;
    std::uint32_t maxRec = 0;
    std::uint32_t charged = 0;  // the memory the page cache counts for it (Footprint when last reckoned)
};

// The memory a decoded page takes (the node, its entries and the cache's slot for it).
std::size_t Footprint(const Node& node) noexcept;

// Orders entries by key bytes, then record number.
int CompareEntry(std::string_view keyA, std::uint32_t recA, std::string_view keyB, std::uint32_t recB) noexcept;

// Interior pages hold fixed-size entries.
int InteriorCapacity(int keyLength) noexcept;

// The layout a leaf page would get for these entries.
struct LeafLayout {
    int recBits = 0, dupBits = 0, trailBits = 0, entryBytes = 0;
    std::uint32_t used = 0;  // bytes of the key area in use (entry infos + stored key bytes)
};
// The layout of a leaf holding the entries [first, last) of a list, or all of them.
LeafLayout PlanLeaf(const EntryList& entries, std::size_t first, std::size_t last, KeyFormat format);
inline LeafLayout PlanLeaf(const EntryList& entries, KeyFormat format)
{
    return PlanLeaf(entries, 0, entries.size(), format);
}
// The layout of a leaf of `count` entries whose stored key bytes and greatest record number are given.
LeafLayout LeafLayoutOf(KeyFormat format, std::uint32_t count, std::uint32_t maxRec,
                        std::uint32_t keyBytes) noexcept;
// The layout of a leaf just after the entry at `pos` was inserted into it: from the page's kept plan and
// the entries next to `pos` when the plan is kept, else planned whole (and kept from then on).
LeafLayout PlanAfterInsert(Node& leaf, std::size_t pos);

// The same plan built one entry at a time (for filling pages in order).
class LeafPlanner {
public:
    explicit LeafPlanner(KeyFormat format) noexcept;
    // Adds the entry that follows the ones added so far.
    void Add(std::string_view key, std::uint32_t recno);
    LeafLayout Layout() const noexcept;
    bool Fits() const noexcept { return Layout().used <= kLeafArea; }
    std::uint32_t KeyBytes() const noexcept { return m_keyBytes; }
    std::uint32_t MaxRec() const noexcept { return m_maxRec; }

private:
    KeyFormat m_format;
    std::uint32_t m_maxRec = 0, m_keyBytes = 0, m_count = 0;
    std::string m_prev;  // the previous key (a copy: the entries may move)
    int m_prevTrail = 0;
};

// Bits needed to hold the value v (at least 1).
int BitsFor(std::uint64_t v) noexcept;

void EncodeNode(const Node& node, unsigned char* page);

// Decodes a page; throws qs::Exception naming `what` when the page cannot be a valid node.
Node DecodeNode(const unsigned char* page, std::uint32_t offset, KeyFormat format, const std::string& what);

// The byte helpers of the engine, also under cdx:: for the page code and its tests.
using xbase::GetBe32;
using xbase::GetLe16;
using xbase::GetLe32;
using xbase::PutBe32;
using xbase::PutLe16;
using xbase::PutLe32;

// Tag headers (1024 bytes); `def` null writes the directory's header.
void EncodeTagHeader(unsigned char* header, const CdxTagDef* def, std::uint32_t root);
CdxTagDef DecodeTagHeader(const unsigned char* header, const std::string& name, const std::string& path);

}  // namespace qs::xbase::cdx
