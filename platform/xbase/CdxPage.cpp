#include "platform/xbase/CdxPage.h"

#include <algorithm>
#include <cstring>

#include "platform/xbase/Engine.h"
#include "platform/xbase/Texts.h"

namespace qs::xbase::cdx {

int CompareEntry(std::string_view keyA, std::uint32_t recA, std::string_view keyB, std::uint32_t recB) noexcept
{
    int c = keyA.compare(keyB);
    if (c != 0) return c;
    return recA < recB ? -1 : (recA > recB ? 1 : 0);
}

int InteriorCapacity(int keyLength) noexcept { return static_cast<int>((kPageSize - 12) / (keyLength + 8)); }

int BitsFor(std::uint64_t v) noexcept
{
    int bits = 1;
    while (bits < 64 && (v >> bits) != 0) ++bits;
    return bits;
}

namespace {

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

// The key bytes a leaf stores for `key` following `prev` (none: the page's first entry).
std::uint32_t StoredBytes(const std::string* prev, std::string_view key, KeyFormat format) noexcept
{
    const int trail = TrailCount(key, format.pad);
    const int dup = prev ? DupCount(*prev, TrailCount(*prev, format.pad), key, trail) : 0;
    return static_cast<std::uint32_t>(format.keyLength - dup - trail);
}

// The stored key bytes and the greatest record number of a run of entries laid on one leaf.
void PlanRange(const Entry* first, const Entry* last, KeyFormat format, std::uint32_t& keyBytes,
               std::uint32_t& maxRec) noexcept
{
    keyBytes = 0;
    maxRec = 0;
    std::string_view prev;
    int prevTrail = 0;
    for (const Entry* e = first; e != last; ++e) {
        maxRec = std::max(maxRec, e->recno);
        const int trail = TrailCount(e->key, format.pad);
        const int dup = e != first ? DupCount(prev, prevTrail, e->key, trail) : 0;
        keyBytes += static_cast<std::uint32_t>(format.keyLength - dup - trail);
        prev = e->key;
        prevTrail = trail;
    }
}

[[noreturn]] void Damaged(const std::string& what, std::uint32_t offset, const char* detail)
{
    throw XbaseError(code::kErrData,
                     kErrTextIndexDamaged + what + " (page " + std::to_string(offset) + ", " + detail + ")");
}

}  // namespace

LeafPlanner::LeafPlanner(KeyFormat format) noexcept : m_format(format) {}

void LeafPlanner::Add(const Entry& e)
{
    m_maxRec = std::max(m_maxRec, e.recno);
    int trail = TrailCount(e.key, m_format.pad);
    int dup = m_count ? DupCount(m_prev, m_prevTrail, e.key, trail) : 0;
    m_keyBytes += static_cast<std::uint32_t>(m_format.keyLength - dup - trail);
    m_prev.assign(e.key);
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
    l.dupBits = l.trailBits = BitsFor(static_cast<std::uint64_t>(format.keyLength));
    int need = BitsFor(maxRec) + l.dupBits + l.trailBits;
    l.entryBytes = std::max(3, (need + 7) / 8);
    l.recBits = std::min(32, 8 * l.entryBytes - l.dupBits - l.trailBits);
    l.used = keyBytes + static_cast<std::uint32_t>(l.entryBytes) * count;
    return l;
}

LeafLayout PlanAfterInsert(Node& leaf, std::size_t pos)
{
    const auto count = static_cast<std::uint32_t>(leaf.entries.size());
    if (!leaf.planned) {
        const Entry* first = leaf.entries.data();
        PlanRange(first, first + leaf.entries.size(), leaf.format, leaf.keyBytes, leaf.maxRec);
        leaf.planned = true;
        return LeafLayoutOf(leaf.format, count, leaf.maxRec, leaf.keyBytes);
    }
    // Only the new entry's stored bytes and those of the entry after it (now compressed against the new
    // one instead of the one before) change.
    const Entry* prev = pos > 0 ? &leaf.entries[pos - 1] : nullptr;
    const Entry& added = leaf.entries[pos];
    const Entry* next = pos + 1 < leaf.entries.size() ? &leaf.entries[pos + 1] : nullptr;
    const KeyFormat f = leaf.format;
    std::uint32_t bytes = leaf.keyBytes + StoredBytes(prev ? &prev->key : nullptr, added.key, f);
    if (next)
        bytes = bytes + StoredBytes(&added.key, next->key, f) -
                StoredBytes(prev ? &prev->key : nullptr, next->key, f);
    leaf.keyBytes = bytes;
    leaf.maxRec = std::max(leaf.maxRec, added.recno);
    return LeafLayoutOf(f, count, leaf.maxRec, leaf.keyBytes);
}

LeafLayout PlanLeaf(const Entry* first, const Entry* last, KeyFormat format)
{
    std::uint32_t keyBytes = 0, maxRec = 0;
    PlanRange(first, last, format, keyBytes, maxRec);
    return LeafLayoutOf(format, static_cast<std::uint32_t>(last - first), maxRec, keyBytes);
}

bool LeafFits(const std::vector<Entry>& entries, KeyFormat format)
{
    return PlanLeaf(entries, format).used <= kLeafArea;
}

void EncodeNode(const Node& node, unsigned char* page)
{
    std::memset(page, 0, kPageSize);
    std::uint16_t attr = static_cast<std::uint16_t>((node.root ? kAttrRoot : 0) | (node.leaf ? kAttrLeaf : 0));
    PutLe16(page, attr);
    PutLe16(page + 2, static_cast<std::uint16_t>(node.entries.size()));
    PutLe32(page + 4, node.left);
    PutLe32(page + 8, node.right);
    const auto keyLength = static_cast<std::size_t>(node.format.keyLength);
    if (!node.leaf) {
        unsigned char* p = page + 12;
        for (const Entry& e : node.entries) {
            std::memcpy(p, e.key.data(), keyLength);
            PutBe32(p + keyLength, e.recno);
            PutBe32(p + keyLength + 4, e.child);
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
    PutLe16(page + 12, static_cast<std::uint16_t>(kLeafArea - l.used));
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
    for (const Entry& e : node.entries) {
        int trail = TrailCount(e.key, node.format.pad);
        int dup = prev.data() ? DupCount(prev, prevTrail, e.key, trail) : 0;
        std::uint64_t v = std::uint64_t(e.recno) | std::uint64_t(dup) << l.recBits |
                          std::uint64_t(trail) << (l.recBits + l.dupBits);
        for (int b = 0; b < l.entryBytes; ++b) info[b] = static_cast<unsigned char>(v >> (8 * b));
        info += l.entryBytes;
        std::size_t stored = keyLength - static_cast<std::size_t>(dup + trail);
        keyPos -= stored;
        std::memcpy(page + keyPos, e.key.data() + dup, stored);
        prev = e.key;
        prevTrail = trail;
    }
}

Node DecodeNode(const unsigned char* page, std::uint32_t offset, KeyFormat format, const std::string& what)
{
    Node n;
    n.offset = offset;
    n.format = format;
    std::uint16_t attr = GetLe16(page);
    if (attr > 3) Damaged(what, offset, "bad node attributes");
    n.root = (attr & kAttrRoot) != 0;
    n.leaf = (attr & kAttrLeaf) != 0;
    std::uint16_t count = GetLe16(page + 2);
    n.left = GetLe32(page + 4);
    n.right = GetLe32(page + 8);
    const auto keyLength = static_cast<std::size_t>(format.keyLength);
    n.entries.resize(count);
    if (!n.leaf) {
        if (count > InteriorCapacity(format.keyLength)) Damaged(what, offset, "too many keys");
        const unsigned char* p = page + 12;
        for (Entry& e : n.entries) {
            e.key.assign(reinterpret_cast<const char*>(p), keyLength);
            e.recno = GetBe32(p + keyLength);
            e.child = GetBe32(p + keyLength + 4);
            p += keyLength + 8;
        }
        return n;
    }
    const int recBits = page[20], dupBits = page[21], trailBits = page[22], entryBytes = page[23];
    if (entryBytes < 1 || entryBytes > 8 || recBits + dupBits + trailBits > 8 * entryBytes || recBits > 32 ||
        dupBits > 16 || trailBits > 16)
        Damaged(what, offset, "bad leaf layout");
    if (std::size_t(count) * std::size_t(entryBytes) > kLeafArea) Damaged(what, offset, "too many keys");
    const std::uint64_t dupMask = (1u << dupBits) - 1, trailMask = (1u << trailBits) - 1;
    const unsigned char* info = page + 24;
    std::size_t keyPos = kPageSize;
    const std::size_t infoEnd = 24 + std::size_t(count) * std::size_t(entryBytes);
    const std::string* prev = nullptr;
    for (Entry& e : n.entries) {
        std::uint64_t v = 0;
        for (int b = 0; b < entryBytes; ++b) v |= std::uint64_t(info[b]) << (8 * b);
        info += entryBytes;
        e.recno = static_cast<std::uint32_t>(v & (recBits >= 32 ? 0xFFFFFFFFull : ((1ull << recBits) - 1)));
        std::size_t dup = (v >> recBits) & dupMask;
        std::size_t trail = (v >> (recBits + dupBits)) & trailMask;
        if (dup + trail > keyLength || (prev == nullptr && dup != 0)) Damaged(what, offset, "bad key counts");
        std::size_t stored = keyLength - dup - trail;
        if (keyPos < infoEnd + stored) Damaged(what, offset, "keys overlap");
        keyPos -= stored;
        e.key.reserve(keyLength);
        if (dup) e.key.assign(*prev, 0, dup);
        e.key.append(reinterpret_cast<const char*>(page + keyPos), stored);
        e.key.append(trail, format.pad);
        prev = &e.key;
    }
    return n;
}

}  // namespace qs::xbase::cdx
