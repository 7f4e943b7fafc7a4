// The B+ tree of one tag: seeks, steps, inserts with page splits and removals with page merges.
// Interior entries carry the greatest key (and record number) of the page below, as readers of the
// format expect; every change keeps that true up to the root.
#include <algorithm>
#include <stdexcept>

#include "platform/xbase/CdxFile.h"
#include "platform/xbase/CdxPage.h"
#include "platform/xbase/Engine.h"
#include "platform/xbase/Texts.h"

namespace qs::xbase {

using namespace cdx;

namespace {

// Bounds every root-to-leaf walk: pages whose child links lead back up or round in a circle end in
// a damaged-index error instead of an endless descent.
constexpr int kMaxDepth = 32;

// Compares an entry's key with a search key over the search key's length (a shorter key is a prefix).
int ComparePrefix(std::string_view entryKey, std::string_view key) noexcept
{
    // The entry key is cut to the search key's length before comparing, so every entry that starts
    // with the key compares equal. For example, entry "SMITH   " against key "SMI" gives 0, while
    // a search key longer than the entry compares the shorter text first.
    return entryKey.substr(0, key.size()).compare(key);
}

void DepthGuard(int depth, const std::string& path)
{
    // Depth counts from 0 at the root, so the error comes once a walk reaches a 33rd level.
    if (depth > kMaxDepth) throw XbaseError(code::kErrData, kErrTextIndexDamaged + path + " (tree too deep)");
}

}  // namespace

CdxTag::CdxTag(CdxFile& file, CdxTagDef def, std::uint32_t headerOffset, std::uint32_t root)
    : m_file(file), m_def(std::move(def)), m_headerOffset(headerOffset), m_root(root)
{
}

CdxTag::~CdxTag() = default;

// Changing the key type changes the pad byte, so all decoded pages are dropped. Setting the same
// type again returns early and keeps the cache.
void CdxTag::SetKeyType(char type)
{
    if (type == m_def.keyType) return;
    m_def.keyType = type;
    // Pages decoded with the other pad byte no longer hold.
    if (m_file.Dirty()) m_file.Flush();
    // The flush has to come before the cache is cleared, or changes held only in dirty decoded
    // pages would be lost.
    m_file.ClearNodes();
    // Bumping the generation makes every cursor stop trusting its kept leaf and index and locate
    // its entry again by key and record.
    ++m_file.m_generation;
}

char CdxTag::Pad() const noexcept { return m_def.keyType == 'C' ? ' ' : '\0'; }

KeyFormat CdxTag::Format() const noexcept { return KeyFormat{m_def.keyLength, Pad()}; }

// Each load passes the tag's current key length and pad, so a page is always decoded in the tag's
// own format.
Node& CdxTag::Load(std::uint32_t offset) { return m_file.LoadNode(offset, Format()); }

std::string CdxTag::MakeKey(std::string_view bytes) const
{
    // Cuts the bytes to the key length, then pads. With key length 6 on a character tag, "AB"
    // becomes "AB" followed by four blanks, and "ABCDEFGH" becomes "ABCDEF".
    std::string key(bytes.substr(0, static_cast<std::size_t>(m_def.keyLength)));
    key.resize(static_cast<std::size_t>(m_def.keyLength), Pad());
    return key;
}

void CdxTag::SetRoot(std::uint32_t root)
{
    // The new root offset reaches the file only with the tag header, hence the dirty mark.
    m_root = root;
    m_headerDirty = true;
}

// ---------------------------------------------------------------------------------------------------
// Positions

CdxTag::Pos CdxTag::LowerBound(std::string_view key, bool upper)
{
    // Descends from the root to the leaf that holds the first entry not before the key. With
    // `upper` set, it looks for the first entry past every entry that starts with the key.
    std::uint32_t off = m_root;
    for (int depth = 0;; ++depth) {
        DepthGuard(depth, m_file.Path());
        Node& n = Load(off);
        const EntryList& entries = n.entries;
        // The first entry whose key does not come before `key` (with `upper`, does not start with it either).
        std::size_t lo = 0, hi = entries.size();
        while (lo < hi) {
            const std::size_t mid = lo + (hi - lo) / 2;
            const int c = ComparePrefix(entries.Key(mid), key);
            // With `upper`, entries equal on the prefix count as before the key. For keys "AA",
            // "AB", "B " and key "A", the lower bound is 0 and the upper bound is 2.
            if (upper ? c <= 0 : c < 0)
                lo = mid + 1;
            else
                hi = mid;
        }
        // Past the end of a leaf, the wanted entry lies on a later page. Stepping forward from the
        // last entry, or from an empty page, moves to the first entry of the next page that holds
        // any.
        if (n.leaf) {
            if (lo != entries.size()) return Pos{off, static_cast<std::uint32_t>(lo), true};
            return entries.empty()
                       ? StepForward(Pos{off, 0, true})
                       : StepForward(Pos{off, static_cast<std::uint32_t>(entries.size() - 1), true});
        }
        // Interior entries carry the greatest key of the page below, so running past them all
        // means no entry in the tree comes at or after the key.
        if (lo == entries.size()) return Pos{};
        // The first child whose greatest key is not before the search key is the one that can hold
        // the first match.
        off = entries.Child(lo);
    }
}

CdxTag::Pos CdxTag::LocateEntry(std::string_view key, std::uint32_t recno, bool& exact)
{
    // Cleared first so that every return path leaves `exact` defined.
    exact = false;
    std::uint32_t off = m_root;
    for (int depth = 0;; ++depth) {
        DepthGuard(depth, m_file.Path());
        Node& n = Load(off);
        // Ordering by key and then record number sends the descent to the very entry among
        // duplicates of the same key.
        const std::size_t at = n.entries.LowerBound(key, recno);
        if (n.leaf) {
            if (at == n.entries.size())
                return n.entries.empty()
                           ? Pos{}
                           : StepForward(Pos{off, static_cast<std::uint32_t>(n.entries.size() - 1), true});
            // Exact only when both the key bytes and the record number match. Otherwise the
            // position is the entry that follows in order, which lets a cursor resume after its
            // entry was removed.
            exact = n.entries.Key(at) == key && n.entries.RecNo(at) == recno;
            return Pos{off, static_cast<std::uint32_t>(at), true};
        }
        if (at == n.entries.size()) return Pos{};
        off = n.entries.Child(at);
    }
}

CdxTag::Pos CdxTag::Edge(bool last)
{
    std::uint32_t off = m_root;
    for (int depth = 0;; ++depth) {
        DepthGuard(depth, m_file.Path());
        Node& n = Load(off);
        // An empty page on the way down means the tag has no entry to reach along that edge.
        if (n.entries.empty()) return Pos{};
        if (n.leaf) return Pos{off, last ? static_cast<std::uint32_t>(n.entries.size() - 1) : 0, true};
        off = n.entries.Child(last ? n.entries.size() - 1 : 0);
    }
}

CdxTag::Pos CdxTag::StepForward(Pos p)
{
    if (!p.valid) return p;
    Node* n = &Load(p.leaf);
    // Within the page, a step is just the next index. Only at the page's end does the walk follow
    // the right links.
    if (p.index + 1 < n->entries.size()) return Pos{p.leaf, p.index + 1, true};
    std::size_t guard = 0;
    for (std::uint32_t off = n->right; off != kNone; off = n->right) {
        // No chain can hold more pages than the file does, so a right-link cycle ends here as the
        // end of the tag.
        if (++guard > m_file.m_fileEnd / kPageSize) break;
        n = &Load(off);
        if (!n->entries.empty()) return Pos{off, 0, true};
    }
    return Pos{};
}

CdxTag::Pos CdxTag::StepBack(Pos p)
{
    if (!p.valid) return p;
    Node* n = &Load(p.leaf);
    // An index equal to the page size, left by a page that shrank, still steps to the page's last
    // entry. A larger index goes on to the left page instead.
    if (p.index > 0 && p.index <= n->entries.size()) return Pos{p.leaf, p.index - 1, true};
    std::size_t guard = 0;
    for (std::uint32_t off = n->left; off != kNone; off = n->left) {
        if (++guard > m_file.m_fileEnd / kPageSize) break;
        n = &Load(off);
        if (!n->entries.empty()) return Pos{off, static_cast<std::uint32_t>(n->entries.size() - 1), true};
    }
    return Pos{};
}

CdxTag::Pos CdxTag::Revalidate(CdxCursor& c, bool& exact)
{
    // An unchanged generation means nothing was inserted or removed since the cursor was placed,
    // so its kept leaf and index still name its entry.
    if (c.generation == m_file.Generation()) {
        exact = true;
        return Pos{c.leaf, c.index, true};
    }
    // Otherwise the entry is located again. `exact` comes back false when it was removed, and the
    // position is then the entry after it.
    return LocateEntry(c.key, c.recno, exact);
}

bool CdxTag::Place(CdxCursor& c, Pos p)
{
    if (p.valid) {
        const EntryList& entries = Load(p.leaf).entries;
        // A valid position beyond its page's entries would read outside the entry buffer.
        if (p.index >= entries.size()) throw std::out_of_range("CdxTag::Place");
        const std::string_view key = entries.Key(p.index);
        // An entry outside the cursor's scope leaves the cursor unpositioned, as if the tag had
        // ended there.
        if (InScope(c, key)) {
            c.positioned = true;
            c.key = key;
            c.recno = entries.RecNo(p.index);
            c.leaf = p.leaf;
            c.index = p.index;
            c.generation = m_file.Generation();
            return true;
        }
    }
    c.positioned = false;
    return false;
}

// Bounds compare as prefixes. With top "B" and bottom "D" on an ascending tag, "CAT" is in scope
// and so is "DOG", but "EEL" is not.
bool CdxTag::InScope(const CdxCursor& c, std::string_view key) const
{
    // In stored order the scope runs from `low` to `high`; a descending tag's top is the high end.
    const bool hasLow = m_def.descending ? c.hasBottom : c.hasTop;
    const bool hasHigh = m_def.descending ? c.hasTop : c.hasBottom;
    const std::string& low = m_def.descending ? c.bottom : c.top;
    const std::string& high = m_def.descending ? c.top : c.bottom;
    if (hasLow && ComparePrefix(key, low) < 0) return false;
    if (hasHigh && ComparePrefix(key, high) > 0) return false;
    return true;
}

bool CdxTag::NavFirst(CdxCursor& c, bool fromEnd)
{
    // The first entry in stored order inside the scope, or the last one.
    const bool storedLast = fromEnd != m_def.descending;
    const bool hasLow = m_def.descending ? c.hasBottom : c.hasTop;
    const bool hasHigh = m_def.descending ? c.hasTop : c.hasBottom;
    const std::string& low = m_def.descending ? c.bottom : c.top;
    const std::string& high = m_def.descending ? c.top : c.bottom;
    Pos p;
    if (!storedLast) {
        p = hasLow ? LowerBound(low, false) : Edge(false);
    } else if (hasHigh) {
        // Finds the first entry past everything that starts with `high`, then steps back one to
        // the last entry inside the bound. When no entry lies past it, the tree's last entry is
        // that one.
        Pos after = LowerBound(high, true);
        p = after.valid ? StepBack(after) : Edge(true);
    } else {
        p = Edge(true);
    }
    return Place(c, p);
}

bool CdxTag::First(CdxCursor& c)
{
    CdxFile::Use use(m_file);
    return NavFirst(c, false);
}
bool CdxTag::Last(CdxCursor& c)
{
    CdxFile::Use use(m_file);
    return NavFirst(c, true);
}

CdxTag::Pos CdxTag::Step(CdxCursor& c, bool forward)
{
    bool exact = false;
    Pos p = Revalidate(c, exact);
    // Going forward, a cursor whose entry vanished is already on its follower, so that position is
    // taken as it is. Going back, the entry before the located one is the predecessor either way.
    // A cursor beyond every entry steps back to the tag's last entry.
    Pos to = forward ? (exact ? StepForward(p) : p) : (p.valid ? StepBack(p) : Edge(true));
    // A step that does not move on in key order means pages that contradict each other: a walk along
    // them could go round for ever.
    if (to.valid) {
        const EntryList& entries = Load(to.leaf).entries;
        if (to.index >= entries.size()) throw std::out_of_range("CdxTag::Step");
        const std::uint32_t recno = entries.RecNo(to.index);
        const int order = CompareEntry(entries.Key(to.index), recno, c.key, c.recno);
        // The new entry must lie strictly past the cursor's own key and record in the direction of
        // the step.
        if (forward ? order <= 0 : order >= 0)
            throw XbaseError(code::kErrData, kErrTextIndexDamaged + m_file.Path() + " (tag " + m_def.name +
                                                 " out of order at record " + std::to_string(recno) + ")");
    }
    return to;
}

bool CdxTag::Next(CdxCursor& c)
{
    CdxFile::Use use(m_file);
    if (!c.positioned) return false;
    // Logical order is stored order on an ascending tag and the reverse on a descending one.
    return Place(c, Step(c, !m_def.descending));
}

bool CdxTag::Prev(CdxCursor& c)
{
    CdxFile::Use use(m_file);
    if (!c.positioned) return false;
    return Place(c, Step(c, m_def.descending));
}

SeekResult CdxTag::Seek(CdxCursor& c, std::string_view key)
{
    CdxFile::Use use(m_file);
    // Keys longer than the tag's keys are cut, so they can still match by prefix.
    key = key.substr(0, static_cast<std::size_t>(m_def.keyLength));
    Pos p;
    if (!m_def.descending) {
        p = LowerBound(key, false);
        // A seek key below the scope's top lands on the scope's first entry and reports After, or
        // Eof when the scope holds nothing.
        if (c.hasTop && ComparePrefix(key, c.top) < 0)
            return NavFirst(c, false) ? SeekResult::After : SeekResult::Eof;
    } else {
        // In reversed stored order, the logical first match is the last stored entry that starts
        // with the key. Failing that, it is the last one before it.
        Pos after = LowerBound(key, true);
        p = after.valid ? StepBack(after) : Edge(true);
        if (c.hasTop && ComparePrefix(key, c.top) > 0)
            return NavFirst(c, false) ? SeekResult::After : SeekResult::Eof;
    }
    if (!Place(c, p)) return SeekResult::Eof;
    // Found when the placed entry starts with the seek key, otherwise After: the cursor then sits
    // on the next entry in logical order.
    return ComparePrefix(c.key, key) == 0 ? SeekResult::Found : SeekResult::After;
}

SeekResult CdxTag::SeekNext(CdxCursor& c, std::string_view key)
{
    CdxFile::Use use(m_file);
    key = key.substr(0, static_cast<std::size_t>(m_def.keyLength));
    // Unless the cursor already sits on an entry matching the key, this acts as a plain seek.
    // Otherwise it advances one entry and reports whether that entry still matches.
    if (!c.positioned || ComparePrefix(c.key, key) != 0) return Seek(c, key);
    if (!Next(c)) return SeekResult::Eof;
    return ComparePrefix(c.key, key) == 0 ? SeekResult::Found : SeekResult::After;
}

bool CdxTag::TakeRun(CdxCursor& c, std::string_view key, std::size_t max,
                     const std::function<void(std::string_view key, std::uint32_t recno)>& take)
{
    return RunAlong(c, key, max, [&](std::string_view k, std::uint32_t recno) { take(k, recno); });
}

bool CdxTag::TakeRecNos(CdxCursor& c, std::string_view key, std::size_t max, std::vector<std::uint32_t>& recnos)
{
    return RunAlong(c, key, max, [&](std::string_view, std::uint32_t recno) { recnos.push_back(recno); });
}

// Hands `take` up to `max` entries in logical order, starting with the cursor's own entry, while
// they start with the key and stay in scope. The cursor must sit exactly on a matching entry. It
// returns true only when `max` was reached with another matching entry still waiting.
bool CdxTag::RunAlong(CdxCursor& c, std::string_view key, std::size_t max,
                      const std::function<void(std::string_view key, std::uint32_t recno)>& take)
{
    CdxFile::Use use(m_file);
    key = key.substr(0, static_cast<std::size_t>(m_def.keyLength));
    if (!c.positioned || max == 0 || ComparePrefix(c.key, key) != 0) return false;
    bool exact = false;
    Pos p = Revalidate(c, exact);
    // A stale cursor whose entry was removed takes nothing and returns false, so the caller seeks
    // again.
    if (!p.valid || !exact) return false;
    const bool forward = !m_def.descending;
    const auto belongs = [&](std::string_view k) { return ComparePrefix(k, key) == 0 && InScope(c, k); };
    const Node* n = &Load(p.leaf);
    std::uint32_t leaf = p.leaf;
    std::size_t i = p.index;
    // When the page's far end still belongs to the run, so does everything before it on the page (a page
    // holds its entries in order): those entries are taken without looking at their keys.
    const auto wholeRest = [&] {
        // The entry checked is the page's last one in the walking direction: the last stored entry
        // going forward, the first going backward.
        return !n->entries.empty() && belongs(n->entries.Key(forward ? n->entries.size() - 1 : 0));
    };
    bool whole = wholeRest();
    const Node* last = nullptr;  // the page of the last entry taken
    std::uint32_t lastLeaf = 0, lastIndex = 0;
    std::size_t taken = 0;
    bool follows = false, pageStart = false;
    const std::size_t guardLimit = m_file.m_fileEnd / kPageSize;
    for (;;) {
        if (i >= n->entries.size()) break;  // a page changed under a stale position: stop, seek again
        const std::string_view entryKey = n->entries.Key(i);
        const std::uint32_t recno = n->entries.RecNo(i);
        // `last` still points at the previous page here, because the loads of the chain walk are
        // made through the cache's references.
        if (pageStart && last) {
            pageStart = false;
            // Pages that contradict each other could make the walk go round for ever; within a page the
            // walk cannot go round, so the first entry of each further page is what needs the check.
            const int order =
                CompareEntry(entryKey, recno, last->entries.Key(lastIndex), last->entries.RecNo(lastIndex));
            if (forward ? order <= 0 : order >= 0)
                throw XbaseError(code::kErrData, kErrTextIndexDamaged + m_file.Path() + " (tag " + m_def.name +
                                                     " out of order at record " + std::to_string(recno) + ")");
        }
        if (!whole && !belongs(entryKey)) break;
        // `follows` is set only once a further entry is known to belong, either checked directly
        // or covered by `whole`.
        if (taken == max) {
            follows = true;
            break;
        }
        take(entryKey, recno);
        ++taken;
        last = n;
        lastLeaf = leaf;
        lastIndex = static_cast<std::uint32_t>(i);
        if (forward ? i + 1 < n->entries.size() : i > 0) {
            i = forward ? i + 1 : i - 1;
            continue;
        }
        // On to the next page along the chain that holds entries.
        std::size_t guard = 0;
        const Node* next = nullptr;
        for (std::uint32_t off = forward ? n->right : n->left; off != kNone;) {
            if (++guard > guardLimit) break;
            const Node& m = Load(off);
            if (!m.entries.empty()) {
                next = &m;
                leaf = off;
                break;
            }
            off = forward ? m.right : m.left;
        }
        if (!next) break;
        n = next;
        // Backward walks enter a page at its last entry. The page is known to be non-empty from
        // the search above.
        i = forward ? 0 : n->entries.size() - 1;
        pageStart = true;
        whole = wholeRest();
    }
    // The cursor moves to the last entry taken, so a following Next continues just past the run.
    // With nothing taken, it stays where it was.
    if (last) {
        c.key = last->entries.Key(lastIndex);
        c.recno = last->entries.RecNo(lastIndex);
        c.leaf = lastLeaf;
        c.index = lastIndex;
        c.generation = m_file.Generation();
    }
    return follows;
}

bool CdxTag::GoTo(CdxCursor& c, std::string_view key, std::uint32_t recno)
{
    CdxFile::Use use(m_file);
    bool exact = false;
    // A missing entry still places the cursor on the entry that follows it, yet the call returns
    // false.
    Pos p = LocateEntry(MakeKey(key), recno, exact);
    return Place(c, p) && exact;
}

bool CdxTag::HasKey(std::string_view key)
{
    CdxFile::Use use(m_file);
    std::string full = MakeKey(key);
    Pos p = LowerBound(full, false);
    // With the key padded to full length, the lower bound starts with it only if it equals it, so
    // comparing the whole key is enough.
    return p.valid && Load(p.leaf).entries.Key(p.index) == full;
}

bool CdxTag::HasEntry(std::string_view key, std::uint32_t recno)
{
    CdxFile::Use use(m_file);
    bool exact = false;
    LocateEntry(MakeKey(key), recno, exact);
    return exact;
}

std::vector<std::pair<std::string, std::uint32_t>> CdxTag::Entries()
{
    CdxFile::Use use(m_file);
    std::vector<std::pair<std::string, std::uint32_t>> out;
    // Walks the leaf chain from the first entry to the last, in stored order.
    for (Pos p = Edge(false); p.valid; p = StepForward(p)) {
        const EntryList& entries = Load(p.leaf).entries;
        out.emplace_back(entries.Key(p.index), entries.RecNo(p.index));
    }
    return out;
}

// ---------------------------------------------------------------------------------------------------
// Changes

bool CdxTag::Insert(std::string_view key, std::uint32_t recno)
{
    CdxFile::Use use(m_file);
    // A key of the wrong length is refused, since every page stores keys of exactly the tag's
    // length.
    if (key.size() != static_cast<std::size_t>(m_def.keyLength))
        throw XbaseError(code::kErrParm, kErrTextKeyFit + m_def.name);
    // On a unique tag, any existing entry with this key refuses the insert without changing the
    // tree.
    if (m_def.unique != kUniqueNone && HasKey(key)) return false;
    ++m_file.m_generation;
    std::uint32_t right = InsertInto(m_root, key, recno);
    // The root split: the old root becomes the left child of a new interior root with two entries,
    // each carrying the greatest key and record of its child.
    if (right != kNone) {
        Node& left = Load(m_root);
        left.root = false;
        m_file.MarkDirty(left);
        Node& top = m_file.NewNode(Format(), false);
        top.root = true;
        // Pages may move in the cache as the new one comes in: both are looked up again.
        const Node& low = Load(left.offset);
        top.entries.PushBackChild(low.entries.BackKey(), low.entries.BackRecNo(), low.offset);
        const Node& high = Load(right);
        top.entries.PushBackChild(high.entries.BackKey(), high.entries.BackRecNo(), right);
        SetRoot(top.offset);
    }
    return true;
}

// Returns the offset of the new right sibling when this page split, else kNone. The caller then
// adds an entry for that sibling.
std::uint32_t CdxTag::InsertInto(std::uint32_t nodeOffset, std::string_view key, std::uint32_t recno)
{
    Node& n = Load(nodeOffset);
    if (n.leaf) {
        const std::size_t pos = n.entries.LowerBound(key, recno);
        n.entries.Insert(pos, key, recno);
        m_file.MarkDirty(n);
        // The kept plan lets the fit check for the 488-byte leaf area look only at the entries
        // next to the new one.
        if (PlanAfterInsert(n, pos).used <= kLeafArea) return kNone;
        // Keys added at the tag's end (ascending appends) leave the full page as it is and start a new one.
        return Split(n, n.right == kNone && pos + 1 == n.entries.size());
    }
    if (n.entries.empty())
        throw XbaseError(code::kErrData, kErrTextIndexDamaged + m_file.Path() + " (empty interior page)");
    // A key past every separator still goes into the last child, whose greatest key then grows.
    // The update just below carries that growth up.
    std::size_t i = std::min(n.entries.LowerBound(key, recno), n.entries.size() - 1);
    std::uint32_t child = n.entries.Child(i);
    std::uint32_t right = InsertInto(child, key, recno);
    // The child is loaded again because the recursion may have moved pages in the cache.
    const EntryList& below = Load(child).entries;
    if (n.entries.Key(i) != below.BackKey() || n.entries.RecNo(i) != below.BackRecNo()) {
        n.entries.Set(i, below.BackKey(), below.BackRecNo());
        m_file.MarkDirty(n);
    }
    if (right == kNone) return kNone;
    const EntryList& split = Load(right).entries;
    n.entries.InsertChild(i + 1, split.BackKey(), split.BackRecNo(), right);
    m_file.MarkDirty(n);
    if (static_cast<int>(n.entries.size()) <= InteriorCapacity(m_def.keyLength)) return kNone;
    // The new entry sits last when it went in just after the last child, which is the tag's end
    // only if no page lies to the right.
    return Split(n, n.right == kNone && i + 2 == n.entries.size());
}

std::uint32_t CdxTag::Split(Node& n, bool atEnd)
{
    const std::size_t size = n.entries.size();
    // At the tag's end the page held all but the last entry before (it fitted): the new page starts with
    // that one alone, so that pages filled in key order stay full.
    std::size_t cut = atEnd ? size - 1 : size / 2;
    if (n.leaf) {
        // Leaf entries compress to different sizes, so a cut fits only if both halves plan within
        // the leaf area. The search then tries cut+1, cut-1, cut+2 and so on.
        auto fitsAt = [&](std::size_t k) {
            return PlanLeaf(n.entries, 0, k, n.format).used <= kLeafArea &&
                   PlanLeaf(n.entries, k, size, n.format).used <= kLeafArea;
        };
        bool found = fitsAt(cut);
        for (std::size_t d = 1; !found && d < size; ++d) {
            if (cut + d < size && fitsAt(cut + d)) {
                cut += d;
                found = true;
            } else if (cut > d && fitsAt(cut - d)) {
                cut -= d;
                found = true;
            }
        }
        // No cut lets both halves fit, so the key cannot be stored in this tag.
        if (!found) throw XbaseError(code::kErrParm, std::string(kErrTextKeyFit));
    }
    Node& r = m_file.NewNode(n.format, n.leaf);
    n.entries.MoveTail(cut, r.entries);
    // The kept plan described the entries before the split, so it no longer holds.
    n.planned = false;
    // The new page goes into the sibling chain between this page and its old right neighbour, and
    // that neighbour's left link is updated to match.
    r.left = n.offset;
    r.right = n.right;
    if (n.right != kNone) {
        Node& after = Load(n.right);
        after.left = r.offset;
        m_file.MarkDirty(after);
    }
    n.right = r.offset;
    m_file.MarkDirty(n);
    return r.offset;
}

bool CdxTag::Remove(std::string_view key, std::uint32_t recno)
{
    CdxFile::Use use(m_file);
    // A missing entry or a key of the wrong length returns false, and the generation is bumped
    // only after an actual removal.
    if (key.size() != static_cast<std::size_t>(m_def.keyLength)) return false;
    if (!RemoveFrom(m_root, key, recno)) return false;
    ++m_file.m_generation;
    // A root with one child hands the root over to it; an empty interior root becomes an empty leaf.
    for (;;) {
        Node& root = Load(m_root);
        if (root.leaf) break;
        if (root.entries.empty()) {
            root.leaf = true;
            root.entries.Clear();
            m_file.MarkDirty(root);
            break;
        }
        if (root.entries.size() != 1) break;
        std::uint32_t child = root.entries.Child(0);
        Node& c = Load(child);
        c.root = true;
        m_file.MarkDirty(c);
        m_file.FreeNode(m_root);
        SetRoot(child);
    }
    return true;
}

bool CdxTag::RemoveFrom(std::uint32_t nodeOffset, std::string_view key, std::uint32_t recno)
{
    Node& n = Load(nodeOffset);
    const std::size_t i = n.entries.LowerBound(key, recno);
    // Past every separator means the entry is greater than anything in the tree, so it is absent.
    if (i == n.entries.size()) return false;
    if (n.leaf) {
        if (n.entries.Key(i) != key || n.entries.RecNo(i) != recno) return false;
        n.entries.Erase(i);
        n.planned = false;
        m_file.MarkDirty(n);
        return true;
    }
    const std::uint32_t child = n.entries.Child(i);
    if (!RemoveFrom(child, key, recno)) return false;
    Node& c = Load(child);
    // An emptied child is unlinked from its siblings and freed, and its entry in this page is
    // erased. If this page becomes empty in turn, its parent handles it the same way, or Remove
    // does at the root.
    if (c.entries.empty()) {
        if (c.left != kNone) {
            Node& l = Load(c.left);
            l.right = c.right;
            m_file.MarkDirty(l);
        }
        if (c.right != kNone) {
            Node& r = Load(c.right);
            r.left = c.left;
            m_file.MarkDirty(r);
        }
        m_file.FreeNode(child);
        n.entries.Erase(i);
        m_file.MarkDirty(n);
        return true;
    }
    // Removing the child's greatest entry changes the key this page must carry for it.
    if (n.entries.Key(i) != c.entries.BackKey() || n.entries.RecNo(i) != c.entries.BackRecNo()) {
        n.entries.Set(i, c.entries.BackKey(), c.entries.BackRecNo());
        m_file.MarkDirty(n);
    }
    // Tries to merge with the right neighbour, or with the left one when the changed child is the
    // last.
    if (i + 1 < n.entries.size())
        MergeChildren(n, i);
    else if (i > 0)
        MergeChildren(n, i - 1);
    return true;
}

void CdxTag::MergeChildren(Node& parent, std::size_t i)
{
    Node& a = Load(parent.entries.Child(i));
    Node& b = Load(parent.entries.Child(i + 1));
    // Works on a copy, so when the joined entries would not fit, neither page changes.
    EntryList joined = a.entries;
    joined.Append(b.entries);
    // Merge only well below a full page, so that a page split by an insert is not merged back by the
    // next removal.
    const bool fits = a.leaf ? PlanLeaf(joined, a.format).used <= kLeafArea * 3 / 4
                             : joined.size() <= static_cast<std::size_t>(
                                                    std::max(1, InteriorCapacity(m_def.keyLength) * 3 / 4));
    if (!fits) return;
    a.entries = std::move(joined);
    a.planned = false;
    a.right = b.right;
    if (b.right != kNone) {
        Node& after = Load(b.right);
        after.left = a.offset;
        m_file.MarkDirty(after);
    }
    m_file.MarkDirty(a);
    m_file.FreeNode(b.offset);  // b is gone from here on
    // The merged page now ends with the right page's greatest entry, so its separator takes that
    // entry, and the right page's separator goes.
    parent.entries.Set(i, a.entries.BackKey(), a.entries.BackRecNo());
    parent.entries.Erase(i + 1);
    m_file.MarkDirty(parent);
}

}  // namespace qs::xbase
