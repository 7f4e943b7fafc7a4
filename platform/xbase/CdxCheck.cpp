// The structural checker of index files. It reads the file itself, page by page, without the engine's
// cache, so that it sees what other programs would see.
#include <cstring>
#include <map>
#include <optional>

#include "platform/xbase/CdxFile.h"
#include "platform/xbase/CdxPage.h"

namespace qs::xbase {

using namespace cdx;

namespace {

// Checker holds the whole file as one byte string, plus a map from page number to the name of
// whatever claimed that page. Trees, tag headers and the free list each claim their pages as they
// are walked, so a page reached twice is reported, and Unclaimed can then list the pages nobody
// reached. Problems are collected in `problems` and never stop the walk.
class Checker {
public:
    Checker(const std::string& path, std::string bytes) : m_path(path), m_bytes(std::move(bytes)) {}

    std::vector<std::string> problems;

    void Problem(const std::string& text) { problems.push_back(text); }

    // Rejects an offset off a page boundary or a span past the end of the bytes, then claims each
    // whole page in the span. For example, offset 3*kPageSize with size kPageSize claims page 3.
    // It stops at the first page that already has an owner and names both owners.
    bool Claim(std::uint32_t offset, std::uint32_t size, const std::string& owner)
    {
        if (offset % kPageSize != 0 || std::uint64_t(offset) + size > m_bytes.size()) {
            Problem(owner + ": page " + std::to_string(offset) + " lies outside the file");
            return false;
        }
        for (std::uint32_t p = offset / kPageSize; p < (offset + size) / kPageSize; ++p) {
            auto [it, fresh] = m_owner.emplace(p, owner);
            if (!fresh) {
                Problem("page " + std::to_string(p * kPageSize) + " used by " + it->second + " and " + owner);
                return false;
            }
        }
        return true;
    }

    // Checks nothing itself: callers bound the offset first, with Claim or, for offset 0, with the
    // file-size test in CheckCdxFile.
    const unsigned char* At(std::uint32_t offset) const
    {
        return reinterpret_cast<const unsigned char*>(m_bytes.data()) + offset;
    }

    // Checks the leaf layout bytes of a page against its own entries.
    void CheckLeafBytes(const unsigned char* page, const std::string& where, int keyLength, char pad)
    {
        // Bytes 20 to 23 give the bit widths of the record number, the duplicate count and the
        // trailing count, and the bytes of entry info per key. The three widths must fill those
        // bytes exactly: for example 24 + 4 + 4 = 32 = 8 * 4.
        const int rn = page[20], dc = page[21], tc = page[22], r = page[23];
        if (rn + dc + tc != 8 * r) Problem(where + ": bit counts do not fill the entry bytes");
        std::uint32_t recMask = GetLe32(page + 14);
        // The mask at byte 14 must be the low rn bits. rn of 32 or more is taken apart because
        // shifting a 32-bit 1 by 32 is not defined.
        if (recMask != (rn >= 32 ? 0xFFFFFFFFu : (1u << rn) - 1)) Problem(where + ": record number mask");
        if (page[18] != (1u << dc) - 1 || page[19] != (1u << tc) - 1) Problem(where + ": count masks");
        // Each count must be able to reach the whole key length, since a key may share or pad all
        // of its bytes.
        if (dc < BitsFor(static_cast<std::uint64_t>(keyLength)) ||
            tc < BitsFor(static_cast<std::uint64_t>(keyLength)))
            Problem(where + ": count bits too small for the key length");
        std::uint16_t count = GetLe16(page + 2);
        std::uint32_t used = 0;
        int prevStored = 0;
        const unsigned char* info = page + 24;
        // Entry info runs forward from byte 24, r bytes a key, while key bytes are packed backward
        // from the end of the page. keyPos moves down by each entry's stored bytes.
        std::size_t keyPos = kPageSize;
        for (std::uint16_t i = 0; i < count; ++i, info += r) {
            std::uint64_t v = 0;
            // The r info bytes are read little-endian: the record number is in the low rn bits,
            // then the duplicate count, then the trailing count.
            for (int b = 0; b < r; ++b) v |= std::uint64_t(info[b]) << (8 * b);
            int dup = static_cast<int>((v >> rn) & ((1u << dc) - 1));
            int trail = static_cast<int>((v >> (rn + dc)) & ((1u << tc) - 1));
            // Only the bytes left after the shared prefix and the trailing padding are stored:
            // keyLength 10, dup 3 and trail 4 leave 3 bytes.
            int stored = keyLength - dup - trail;
            // prevStored is the previous key's length without its trailing padding (dup + stored).
            // A longer shared prefix would copy bytes the previous key never stored.
            if (i > 0 && dup > prevStored)
                Problem(where + ": entry " + std::to_string(i) +
                        " takes duplicate bytes from the previous key's padding");
            keyPos -= static_cast<std::size_t>(stored);
            // A stored key must not end in padding that the trailing count should have covered.
            if (stored > 0 && static_cast<char>(page[keyPos + static_cast<std::size_t>(stored) - 1]) == pad)
                Problem(where + ": entry " + std::to_string(i) + " stores trailing padding");
            prevStored = dup + stored;
            // Each entry costs its info bytes plus its stored key bytes. The total is checked
            // against kLeafArea and against the free-space field at byte 12.
            used += static_cast<std::uint32_t>(r + stored);
        }
        if (used > kLeafArea)
            Problem(where + ": keys overflow the page");
        else if (GetLe16(page + 12) != kLeafArea - used)
            Problem(where + ": free space field is wrong");
    }

    // Walks one tree level by level. Returns its entries in leaf order.
    std::vector<Entry> Tree(std::uint32_t root, KeyFormat format, const std::string& name)
    {
        // The tree is walked breadth first. `level` holds one depth's page offsets from left to
        // right, and `expected` holds, for each of those pages, the parent entry that points to
        // it; the root has none.
        std::vector<Entry> leaves;
        std::vector<std::uint32_t> level{root};
        std::vector<std::optional<Entry>> expected{std::nullopt};  // the parent's entry for each page

        for (int depth = 0; !level.empty(); ++depth) {
            // A cycle of child pointers would otherwise make the levels go on without end.
            if (depth > 32) {
                Problem(name + ": tree too deep");
                break;
            }
            std::vector<Node> nodes;
            bool leafLevel = false;
            for (std::size_t i = 0; i < level.size(); ++i) {
                std::string where = name + " page " + std::to_string(level[i]);
                // The page is claimed before it is decoded, so a page reached a second time ends
                // this tree's walk. Leaves are gathered only at the leaf level, so what is
                // returned here is empty.
                if (!Claim(level[i], kPageSize, name)) return leaves;
                Node n;
                try {
                    n = DecodeNode(At(level[i]), level[i], format, m_path);
                } catch (const std::exception& e) {
                    Problem(where + ": " + e.what());
                    return leaves;
                }
                // The first page of a level decides whether the level is leaves; every other page
                // must agree.
                if (i == 0) leafLevel = n.leaf;
                if (n.leaf != leafLevel) Problem(where + ": leaves at different depths");
                if (n.root != (depth == 0)) Problem(where + ": root flag");
                // The sibling links must chain the level exactly in walk order, with kNone at both
                // ends.
                if (n.left != (i == 0 ? kNone : level[i - 1])) Problem(where + ": left sibling");
                if (n.right != (i + 1 == level.size() ? kNone : level[i + 1]))
                    Problem(where + ": right sibling");
                // Only the root may be empty, as it is in a tag without keys.
                if (n.entries.empty() && depth > 0) Problem(where + ": empty page");
                if (!n.leaf && static_cast<int>(n.entries.size()) > InteriorCapacity(format.keyLength))
                    Problem(where + ": too many keys");
                if (n.leaf) CheckLeafBytes(At(level[i]), where, format.keyLength, format.pad);
                // A parent's entry for a page must equal that page's last, greatest key and record
                // number, the same rule BulkTree uses when it builds.
                if (expected[i] && !n.entries.empty()) {
                    if (n.entries.BackKey() != expected[i]->key || n.entries.BackRecNo() != expected[i]->recno)
                        Problem(where + ": parent key differs from the greatest key below");
                }
                nodes.push_back(std::move(n));
            }
            std::vector<std::uint32_t> next;
            std::vector<std::optional<Entry>> nextExpected;
            // At the leaf level the entries are gathered in order and the walk ends. Otherwise
            // every child pointer, together with its entry, becomes the next level.
            if (leafLevel) {
                for (const Node& n : nodes)
                    for (std::size_t k = 0; k < n.entries.size(); ++k) leaves.push_back(n.entries.At(k));
                break;
            }
            for (const Node& n : nodes)
                for (std::size_t k = 0; k < n.entries.size(); ++k) {
                    next.push_back(n.entries.Child(k));
                    nextExpected.push_back(n.entries.At(k));
                }
            level = std::move(next);
            expected = std::move(nextExpected);
        }
        // Leaf order must rise strictly by key, then by record number. Two equal neighbours are
        // reported as out of order too.
        for (std::size_t i = 1; i < leaves.size(); ++i)
            if (CompareEntry(leaves[i - 1].key, leaves[i - 1].recno, leaves[i].key, leaves[i].recno) >= 0)
                Problem(name + ": keys out of order at entry " + std::to_string(i));
        return leaves;
    }

    // Follows the pointer in the first 4 bytes of each free page until it reaches 0 or kNone. The
    // guard allows one step per page in the file, and each page is claimed, so a loop or a page
    // shared with a tree is reported.
    void FreeList(std::uint32_t head)
    {
        for (std::size_t guard = 0; head != kNone && head != 0; ++guard) {
            if (guard > m_bytes.size() / kPageSize) {
                Problem("free page list loops");
                return;
            }
            if (!Claim(head, kPageSize, "free list")) return;
            head = GetLe32(At(head));
        }
    }

    // Every whole page must have been claimed by a header, a tree or the free list. A partial page
    // at the end of the file is never counted here.
    void Unclaimed()
    {
        for (std::uint32_t p = 0; p < m_bytes.size() / kPageSize; ++p)
            if (!m_owner.count(p))
                Problem("page " + std::to_string(p * kPageSize) + " is neither used nor free");
    }

    std::size_t Size() const { return m_bytes.size(); }

private:
    std::string m_path;
    std::string m_bytes;
    std::map<std::uint32_t, std::string> m_owner;
};

}  // namespace

// Reads the whole file at once; a failed read is returned as the only problem. keyType picks each
// tag's key type, and with no callback every tag is taken as 'C'.
CdxCheckResult CheckCdxFile(const std::string& path, const std::function<char(const std::string& tag)>& keyType)
{
    CdxCheckResult result;
    std::string bytes;
    try {
        PosixFile f(path, PosixFile::Mode::ReadOnly);
        bytes.resize(f.Size());
        f.ReadAt(0, bytes.data(), bytes.size());
    } catch (const std::exception& e) {
        result.problems.push_back(e.what());
        return result;
    }
    Checker c(path, std::move(bytes));
    // A file shorter than the header plus one page ends the check here. A size that is not a whole
    // number of pages is reported, and the check goes on.
    if (c.Size() < kHeaderSize + kPageSize || c.Size() % kPageSize != 0) {
        c.problems.push_back("file size " + std::to_string(c.Size()) + " is not a whole number of pages");
        if (c.Size() < kHeaderSize + kPageSize) {
            result.problems = std::move(c.problems);
            return result;
        }
    }
    const unsigned char* h = c.At(0);
    // The header is claimed first, so a tree page that points into it is reported as shared.
    c.Claim(0, kHeaderSize, "directory header");
    if (GetLe16(h + 12) != kTagNameLength) c.Problem("directory key length is not 10");
    if (h[15] != 1) c.Problem("directory signature");
    // The directory is keyed by tag name padded with spaces, and each entry's record number is the
    // offset of that tag's header.
    std::vector<Entry> dir = c.Tree(GetLe32(h), KeyFormat{kTagNameLength, ' '}, "directory");
    for (const Entry& e : dir) {
        std::string name = e.key;
        while (!name.empty() && name.back() == ' ') name.pop_back();
        if (!c.Claim(e.recno, kHeaderSize, "header of " + name)) continue;
        const unsigned char* th = c.At(e.recno);
        CdxTagDef def;
        try {
            def = DecodeTagHeader(th, name, path);
        } catch (const std::exception& ex) {
            c.Problem(ex.what());
            continue;
        }
        // Both the compact and compound bits must be set, and the FOR bit must be set exactly when
        // a FOR expression is present.
        if ((th[14] & (kOptCompact | kOptCompound)) != (kOptCompact | kOptCompound))
            c.Problem(name + ": options");
        if (((th[14] & kOptFor) != 0) != !def.forExpr.empty()) c.Problem(name + ": FOR flag");
        if (th[15] != 1) c.Problem(name + ": signature");
        // Character keys are padded with spaces, and keys of every other type with zero bytes, as
        // Build does.
        char type = keyType ? keyType(name) : 'C';
        std::vector<Entry> keys = c.Tree(GetLe32(th), KeyFormat{def.keyLength, type == 'C' ? ' ' : '\0'}, name);
        // In leaf order, equal keys are neighbours, so comparing neighbours finds every duplicate
        // in a unique tag.
        if (def.unique != kUniqueNone)
            for (std::size_t i = 1; i < keys.size(); ++i)
                if (keys[i].key == keys[i - 1].key) c.Problem(name + ": duplicate key in a unique tag");
        // The key count is recorded even for a tag with problems.
        result.keyCounts.emplace_back(name, keys.size());
    }
    // The free list is walked after every tree, so a free page that a tree also uses is reported
    // as shared.
    c.FreeList(GetLe32(h + 4));
    c.Unclaimed();
    result.problems = std::move(c.problems);
    return result;
}

}  // namespace qs::xbase
