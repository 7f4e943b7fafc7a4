/*
 * Converts CDX B+ tree pages between their on-disk bytes and the decoded Node form, and measures
 * leaves before they are written. Interior pages hold whole keys, each with a record number and a
 * child page. Leaf pages shrink each key by dropping the leading bytes it shares with the previous
 * key and its trailing pad, and keep one packed info entry per key. LeafPlanner, PlanLeaf and
 * PlanAfterInsert reckon the bytes a leaf would use, applying the same dup and trail rules as
 * EncodeNode, which refuses a leaf that exceeds the leaf area. EntryList keeps a page's entries as
 * fixed-stride slots in one flat byte buffer.
 */
#include "platform/xbase/CdxPage.h"

#include <algorithm>
#include <cstring>

#include "platform/xbase/Engine.h"
#include "platform/xbase/Texts.h"

namespace qs::xbase::cdx {

// Orders entries by key bytes first (byte-wise, a shorter prefix first) and then by record number,
// so equal keys of different records stay distinct and sorted.
int CompareEntry(std::string_view keyA, std::uint32_t recA, std::string_view keyB, std::uint32_t recB) noexcept
{
    int c = keyA.compare(keyB);
    if (c != 0) return c;
    return recA < recB ? -1 : (recA > recB ? 1 : 0);
}

// Each interior entry takes the whole key plus a 4-byte record number and a 4-byte child offset,
// after the 12-byte page header that EncodeNode writes.
int InteriorCapacity(int keyLength) noexcept { return static_cast<int>((kPageSize - 12) / (keyLength + 8)); }

// The bits needed to hold v, at least 1 even for 0: 240 gives 8 and 256 gives 9.
int BitsFor(std::uint64_t v) noexcept
{
    int bits = 1;
    while (bits < 64 && (v >> bits) != 0) ++bits;
    return bits;
}

namespace {

// Counts the trailing pad bytes; a key made only of pad returns its full length.
int TrailCount(std::string_view key, char pad) noexcept
{
    int n = 0;
    for (auto it = key.rbegin(); it != key.rend() && *it == pad; ++it) ++n;
    return n;
}

// Leading bytes shared with the previous key, counted only over the bytes that the previous key stores
// (never over its trailing pad), so that readers which rebuild keys from stored bytes agree.
int DupCount(std::string_view prev, int prevTrail, std::string_view key, int trail) noexcept
{
    int limit = static_cast<int>(key.size()) - std::max(prevTrail, trail);
    int n = 0;
    while (n < limit && prev[static_cast<std::size_t>(n)] == key[static_cast<std::size_t>(n)]) ++n;
    return n;
}

// The key bytes a leaf stores for `key` following `prev` (a null view: the page's first entry).
std::uint32_t StoredBytes(std::string_view prev, std::string_view key, KeyFormat format) noexcept
{
    const int trail = TrailCount(key, format.pad);
    const int dup = prev.data() ? DupCount(prev, TrailCount(prev, format.pad), key, trail) : 0;
    // Example with key length 10 and blank pad: after "ABCD" padded, the key "ABXY" padded has
    // trail 6 and dup 2, so 10 - 2 - 6 = 2 bytes are stored.
    return static_cast<std::uint32_t>(format.keyLength - dup - trail);
}

// The stored key bytes and the greatest record number of a run of entries laid on one leaf.
void PlanRange(const EntryList& entries, std::size_t first, std::size_t last, KeyFormat format,
               std::uint32_t& keyBytes, std::uint32_t& maxRec) noexcept
{
    keyBytes = 0;
    maxRec = 0;
    std::string_view prev;
    int prevTrail = 0;
    for (std::size_t i = first; i != last; ++i) {
        const std::string_view key = entries.Key(i);
        maxRec = std::max(maxRec, entries.RecNo(i));
        const int trail = TrailCount(key, format.pad);
        // The run's first entry shares nothing, as the first entry on a page does, so the total
        // matches what EncodeNode lays down for the same entries.
        const int dup = i != first ? DupCount(prev, prevTrail, key, trail) : 0;
        keyBytes += static_cast<std::uint32_t>(format.keyLength - dup - trail);
        prev = key;
        prevTrail = trail;
    }
}

[[noreturn]] void Damaged(const std::string& what, std::uint32_t offset, const char* detail)
{
    // Every decoding fault becomes the data error code with the damaged-index text, the caller's
    // name, the page offset and the detail.
    throw XbaseError(code::kErrData,
                     kErrTextIndexDamaged + what + " (page " + std::to_string(offset) + ", " + detail + ")");
}

}  // namespace

LeafPlanner::LeafPlanner(KeyFormat format) noexcept : m_format(format) {}

void LeafPlanner::Add(std::string_view key, std::uint32_t recno)
{
    // Keys must be added in the order they will lie on the leaf, because each one is compressed
    // against the key added just before it. That key is copied into m_prev because the caller's
    // view may not outlive the call.
    m_maxRec = std::max(m_maxRec, recno);
    int trail = TrailCount(key, m_format.pad);
    int dup = m_count ? DupCount(m_prev, m_prevTrail, key, trail) : 0;
    m_keyBytes += static_cast<std::uint32_t>(m_format.keyLength - dup - trail);
    m_prev.assign(key);
    m_prevTrail = trail;
    ++m_count;
}

LeafLayout LeafPlanner::Layout() const noexcept
{
    return LeafLayoutOf(m_format, m_count, m_maxRec, m_keyBytes);
}

LeafLayout LeafLayoutOf(KeyFormat format, std::uint32_t count, std::uint32_t maxRec,
                        std::uint32_t keyBytes) noexcept
{
    LeafLayout l;
    // Dup and trail counts can each reach the key length, so both fields take its bit width, and
    // the record field takes what is left of the entry's bytes, capped at 32.
    l.dupBits = l.trailBits = BitsFor(static_cast<std::uint64_t>(format.keyLength));
    int need = BitsFor(maxRec) + l.dupBits + l.trailBits;
    // Example: key length 10 gives 4-bit dup and trail fields; a greatest record of 1000 needs 10
    // bits, 18 bits in all, so the entry takes 3 bytes (the minimum) and leaves 16 record bits.
    l.entryBytes = std::max(3, (need + 7) / 8);
    l.recBits = std::min(32, 8 * l.entryBytes - l.dupBits - l.trailBits);
    // Counts the compressed key bytes plus one info entry per key; EncodeNode checks this against
    // kLeafArea.
    l.used = keyBytes + static_cast<std::uint32_t>(l.entryBytes) * count;
    return l;
}

LeafLayout PlanAfterInsert(Node& leaf, std::size_t pos)
{
    // Call after the new entry has been put at pos. When the leaf already carries a plan, keyBytes
    // and maxRec must still describe the entries without it. An unplanned leaf is measured in full
    // once and marked planned, after which each insert rescans only the keys around pos.
    const auto count = static_cast<std::uint32_t>(leaf.entries.size());
    const EntryList& entries = leaf.entries;
    if (!leaf.planned) {
        PlanRange(entries, 0, entries.size(), leaf.format, leaf.keyBytes, leaf.maxRec);
        leaf.planned = true;
        return LeafLayoutOf(leaf.format, count, leaf.maxRec, leaf.keyBytes);
    }
    // Only the new entry's stored bytes and those of the entry after it (now compressed against the new
    // one instead of the one before) change.
    const std::string_view prev = pos > 0 ? entries.Key(pos - 1) : std::string_view();
    const std::string_view added = entries.Key(pos);
    const KeyFormat f = leaf.format;
    std::uint32_t bytes = leaf.keyBytes + StoredBytes(prev, added, f);
    if (pos + 1 < entries.size()) {
        const std::string_view next = entries.Key(pos + 1);
        // The following entry was compressed against prev and now compresses against the new key,
        // so its old stored size is taken out and its new one added.
        bytes = bytes + StoredBytes(added, next, f) - StoredBytes(prev, next, f);
    }
    leaf.keyBytes = bytes;
    leaf.maxRec = std::max(leaf.maxRec, entries.RecNo(pos));
    return LeafLayoutOf(f, count, leaf.maxRec, leaf.keyBytes);
}

LeafLayout PlanLeaf(const EntryList& entries, std::size_t first, std::size_t last, KeyFormat format)
{
    std::uint32_t keyBytes = 0, maxRec = 0;
    PlanRange(entries, first, last, format, keyBytes, maxRec);
    return LeafLayoutOf(format, static_cast<std::uint32_t>(last - first), maxRec, keyBytes);
}

// The charge the page cache adds to its byte total for one cached node.
std::size_t Footprint(const Node& node) noexcept
{
    // The node and the hash map's slot with its pointer, and the entries' buffer; each allocation with
    // the allocator's own word.
    constexpr std::size_t kSlot = sizeof(Node) + 2 * sizeof(void*) + 16 + 32;
    const std::size_t entries = node.entries.Capacity();
    return kSlot + (entries ? entries + 16 : 0);
}

// ---------------------------------------------------------------------------------------------------
// EntryList

std::size_t EntryList::LowerBound(std::string_view key, std::uint32_t recno) const noexcept
{
    // Binary search for the first slot not less than (key, recno) under CompareEntry; it returns
    // m_count when every entry is smaller. The entries must already be sorted in that order.
    std::size_t lo = 0, hi = m_count;
    while (lo < hi) {
        const std::size_t mid = lo + (hi - lo) / 2;
        if (CompareEntry(Key(mid), RecNo(mid), key, recno) < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

void EntryList::Put(std::size_t pos, std::string_view key, std::uint32_t recno, std::uint32_t child,
                    bool children)
{
    // The first entry fixes the key length, whether slots carry a child offset, and the stride. A
    // 10-byte key, for instance, gives 14-byte leaf slots and 18-byte interior slots. Later keys
    // longer than that are cut to fit.
    if (m_count == 0) {
        m_keyLength = key.size();
        m_children = children;
        m_stride = m_keyLength + (children ? 8 : 4);
    }
    // The buffer is grown before Slot is taken, because growing can move it; the slots from pos on
    // are then shifted one stride up to open the gap.
    m_bytes.resize((m_count + 1) * m_stride);
    unsigned char* at = Slot(pos);
    std::memmove(at + m_stride, at, (m_count - pos) * m_stride);
    ++m_count;
    std::memcpy(at, key.data(), std::min(key.size(), m_keyLength));
    SetRecNo(pos, recno);
    if (m_children) SetChild(pos, child);
}

void EntryList::Set(std::size_t i, std::string_view key, std::uint32_t recno) noexcept
{
    std::memcpy(Slot(i), key.data(), std::min(key.size(), m_keyLength));
    SetRecNo(i, recno);
}

void EntryList::Erase(std::size_t pos) noexcept
{
    // Requires pos < count. Later slots shift down one stride and the buffer shrinks to the new
    // count.
    unsigned char* at = Slot(pos);
    std::memmove(at, at + m_stride, (m_count - pos - 1) * m_stride);
    --m_count;
    m_bytes.resize(m_count * m_stride);
}

void EntryList::Shape(std::size_t keyLength, bool children, std::size_t count)
{
    // Sizes the list for count slots at once, for decoding; the caller then fills in every key,
    // record and child.
    m_keyLength = keyLength;
    m_children = children;
    m_stride = keyLength + (children ? 8 : 4);
    m_count = count;
    m_bytes.resize(count * m_stride);
}

void EntryList::MoveTail(std::size_t from, EntryList& to)
{
    // Moves the slots from `from` on to the end of `to`, which takes this list's shape if it is
    // empty; this list keeps the first `from` slots.
    if (from >= m_count) return;
    if (to.m_count == 0) {
        to.m_keyLength = m_keyLength;
        to.m_children = m_children;
        to.m_stride = m_stride;
    }
    to.m_bytes.insert(to.m_bytes.end(), m_bytes.begin() + static_cast<std::ptrdiff_t>(from * m_stride),
                      m_bytes.begin() + static_cast<std::ptrdiff_t>(m_count * m_stride));
    to.m_count += m_count - from;
    m_count = from;
    m_bytes.resize(m_count * m_stride);
}

void EntryList::Append(const EntryList& other)
{
    // Copies every slot of other onto the end and leaves other unchanged; an empty list takes
    // other's shape.
    if (other.m_count == 0) return;
    if (m_count == 0) {
        m_keyLength = other.m_keyLength;
        m_children = other.m_children;
        m_stride = other.m_stride;
    }
    m_bytes.insert(m_bytes.end(), other.m_bytes.begin(),
                   other.m_bytes.begin() + static_cast<std::ptrdiff_t>(other.m_count * other.m_stride));
    m_count += other.m_count;
}

void EncodeNode(const Node& node, unsigned char* page)
{
    // The page is rebuilt from zero. Its header holds the attributes, the entry count and the left
    // and right sibling offsets, all little-endian. Interior entries follow as the full key, a
    // big-endian record number and a child offset. A leaf packs its info entries forward from byte
    // 24 and its stored key bytes backward from the page end, with the free space between them.
    std::memset(page, 0, kPageSize);
    std::uint16_t attr = static_cast<std::uint16_t>((node.root ? kAttrRoot : 0) | (node.leaf ? kAttrLeaf : 0));
    PutLe16(page, attr);
    PutLe16(page + 2, static_cast<std::uint16_t>(node.entries.size()));
    PutLe32(page + 4, node.left);
    PutLe32(page + 8, node.right);
    const auto keyLength = static_cast<std::size_t>(node.format.keyLength);
    if (!node.leaf) {
        unsigned char* p = page + 12;
        const EntryList& entries = node.entries;
        for (std::size_t i = 0; i < entries.size(); ++i) {
            std::memcpy(p, entries.Key(i).data(), keyLength);
            PutBe32(p + keyLength, entries.RecNo(i));
            PutBe32(p + keyLength + 4, entries.Child(i));
            p += keyLength + 8;
        }
        return;
    }
    LeafLayout l = PlanLeaf(node.entries, node.format);
    // A page that does not fit, or whose kept plan differs from its entries, is a fault of the tree code:
    // refused here rather than written past the page.
    if (l.used > kLeafArea ||
        (node.planned &&
         LeafLayoutOf(node.format, static_cast<std::uint32_t>(node.entries.size()), node.maxRec, node.keyBytes)
                 .used != l.used))
        throw XbaseError(code::kErrData, kErrTextIndexDamaged + std::string("(page ") +
                                             std::to_string(node.offset) + ", leaf plan out of step)");
    // Leaf header: the free bytes, the record mask, the dup and trail masks, then the three field
    // widths and the info entry size, one byte each.
    PutLe16(page + 12, static_cast<std::uint16_t>(kLeafArea - l.used));
    // A 32-bit record field gets its mask written out, since shifting 1u by 32 is undefined.
    PutLe32(page + 14, l.recBits >= 32 ? 0xFFFFFFFFu : (1u << l.recBits) - 1);
    page[18] = static_cast<unsigned char>((1u << l.dupBits) - 1);
    page[19] = static_cast<unsigned char>((1u << l.trailBits) - 1);
    page[20] = static_cast<unsigned char>(l.recBits);
    page[21] = static_cast<unsigned char>(l.dupBits);
    page[22] = static_cast<unsigned char>(l.trailBits);
    page[23] = static_cast<unsigned char>(l.entryBytes);
    unsigned char* info = page + 24;
    std::size_t keyPos = kPageSize;
    std::string_view prev;
    int prevTrail = 0;
    for (std::size_t i = 0; i < node.entries.size(); ++i) {
        const std::string_view key = node.entries.Key(i);
        int trail = TrailCount(key, node.format.pad);
        int dup = prev.data() ? DupCount(prev, prevTrail, key, trail) : 0;
        // The record number sits low, then dup, then trail. With 16 record bits and 4-bit fields,
        // record 5, dup 2 and trail 6 give 0x620005, written little-endian over entryBytes bytes.
        std::uint64_t v = std::uint64_t(node.entries.RecNo(i)) | std::uint64_t(dup) << l.recBits |
                          std::uint64_t(trail) << (l.recBits + l.dupBits);
        for (int b = 0; b < l.entryBytes; ++b) info[b] = static_cast<unsigned char>(v >> (8 * b));
        info += l.entryBytes;
        std::size_t stored = keyLength - static_cast<std::size_t>(dup + trail);
        keyPos -= stored;
        // Only the bytes after the shared head and before the pad are stored; a reader rebuilds
        // the rest from the previous key and the pad.
        std::memcpy(page + keyPos, key.data() + dup, stored);
        prev = key;
        prevTrail = trail;
    }
}

Node DecodeNode(const unsigned char* page, std::uint32_t offset, KeyFormat format, const std::string& what)
{
    // Rebuilds a Node from page bytes, checking counts and the leaf layout before using them, so
    // that a damaged page raises the damaged-index error instead of being read beyond its bounds.
    Node n;
    n.offset = offset;
    n.format = format;
    std::uint16_t attr = GetLe16(page);
    // Only the root and leaf bits may be set.
    if (attr > 3) Damaged(what, offset, "bad node attributes");
    n.root = (attr & kAttrRoot) != 0;
    n.leaf = (attr & kAttrLeaf) != 0;
    std::uint16_t count = GetLe16(page + 2);
    n.left = GetLe32(page + 4);
    n.right = GetLe32(page + 8);
    const auto keyLength = static_cast<std::size_t>(format.keyLength);
    if (!n.leaf) {
        if (count > InteriorCapacity(format.keyLength)) Damaged(what, offset, "too many keys");
        n.entries.Shape(keyLength, true, count);
        const unsigned char* p = page + 12;
        for (std::size_t i = 0; i < count; ++i) {
            std::memcpy(n.entries.KeyBytes(i), p, keyLength);
            n.entries.SetRecNo(i, GetBe32(p + keyLength));
            n.entries.SetChild(i, GetBe32(p + keyLength + 4));
            p += keyLength + 8;
        }
        return n;
    }
    const int recBits = page[20], dupBits = page[21], trailBits = page[22], entryBytes = page[23];
    if (entryBytes < 1 || entryBytes > 8 || recBits + dupBits + trailBits > 8 * entryBytes || recBits > 32 ||
        dupBits > 16 || trailBits > 16)
        Damaged(what, offset, "bad leaf layout");
    if (std::size_t(count) * std::size_t(entryBytes) > kLeafArea) Damaged(what, offset, "too many keys");
    // The checks above keep dupBits and trailBits at most 16, so these shifts stay within the
    // width.
    const std::uint64_t dupMask = (1u << dupBits) - 1, trailMask = (1u << trailBits) - 1;
    const unsigned char* info = page + 24;
    std::size_t keyPos = kPageSize;
    const std::size_t infoEnd = 24 + std::size_t(count) * std::size_t(entryBytes);
    const std::uint64_t recMask = recBits >= 32 ? 0xFFFFFFFFull : ((1ull << recBits) - 1);
    n.entries.Shape(keyLength, false, count);
    const char* prev = nullptr;
    for (std::size_t i = 0; i < count; ++i) {
        std::uint64_t v = 0;
        for (int b = 0; b < entryBytes; ++b) v |= std::uint64_t(info[b]) << (8 * b);
        info += entryBytes;
        std::size_t dup = (v >> recBits) & dupMask;
        std::size_t trail = (v >> (recBits + dupBits)) & trailMask;
        // A first entry has no key before it to share bytes with, and shared plus pad bytes cannot
        // exceed the key length.
        if (dup + trail > keyLength || (prev == nullptr && dup != 0)) Damaged(what, offset, "bad key counts");
        std::size_t stored = keyLength - dup - trail;
        // Key bytes are taken backward from the page end and must not reach into the info entries.
        if (keyPos < infoEnd + stored) Damaged(what, offset, "keys overlap");
        keyPos -= stored;
        // The shared head comes from the previous key, which sits just before in the same buffer.
        char* key = n.entries.KeyBytes(i);
        // prev stays valid because Shape sized the buffer for every entry before the loop, so no
        // slot moves while the entries are filled in.
        if (dup) std::memcpy(key, prev, dup);
        std::memcpy(key + dup, page + keyPos, stored);
        // Trailing bytes are restored as the tag's pad.
        std::memset(key + dup + stored, static_cast<unsigned char>(format.pad), trail);
        n.entries.SetRecNo(i, static_cast<std::uint32_t>(v & recMask));
        prev = key;
    }
    return n;
}

}  // namespace qs::xbase::cdx
