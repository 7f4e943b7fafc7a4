// The B+ tree of one tag: seeks, steps, inserts with page splits and removals with page merges.
// Interior entries carry the greatest key (and record number) of the page below, as readers of the
// format expect; every change keeps that true up to the root.
#include <algorithm>

#include "platform/xbase/CdxFile.h"
#include "platform/xbase/CdxPage.h"
#include "platform/xbase/Engine.h"
#include "platform/xbase/Texts.h"

namespace qs::xbase {

using namespace cdx;

namespace {

constexpr int kMaxDepth = 32;

// Compares an entry's key with a search key over the search key's length (a shorter key is a prefix).
int ComparePrefix(std::string_view entryKey, std::string_view key) noexcept
{
    return entryKey.substr(0, key.size()).compare(key);
}

// The first entry of a page not ordered before this key and record (a page holds its entries in order).
std::vector<Entry>::iterator FirstNotBefore(Node& n, std::string_view key, std::uint32_t recno)
{
    return std::partition_point(n.entries.begin(), n.entries.end(),
                                [&](const Entry& x) { return CompareEntry(x.key, x.recno, key, recno) < 0; });
}

void DepthGuard(int depth, const std::string& path)
{
    if (depth > kMaxDepth) throw XbaseError(code::kErrData, kErrTextIndexDamaged + path + " (tree too deep)");
}

}  // namespace

CdxTag::CdxTag(CdxFile& file, CdxTagDef def, std::uint32_t headerOffset, std::uint32_t root)
    : m_file(file), m_def(std::move(def)), m_headerOffset(headerOffset), m_root(root)
{
}

CdxTag::~CdxTag() = default;

void CdxTag::SetKeyType(char type)
{
    if (type == m_def.keyType) return;
    m_def.keyType = type;
    // Pages decoded with the other pad byte no longer hold.
    if (m_file.Dirty()) m_file.Flush();
    m_file.m_nodes.clear();
    ++m_file.m_generation;
}

char CdxTag::Pad() const noexcept { return m_def.keyType == 'C' ? ' ' : '\0'; }

KeyFormat CdxTag::Format() const noexcept { return KeyFormat{m_def.keyLength, Pad()}; }

Node& CdxTag::Load(std::uint32_t offset) { return m_file.LoadNode(offset, Format()); }

std::string CdxTag::MakeKey(std::string_view bytes) const
{
    std::string key(bytes.substr(0, static_cast<std::size_t>(m_def.keyLength)));
    key.resize(static_cast<std::size_t>(m_def.keyLength), Pad());
    return key;
}

void CdxTag::SetRoot(std::uint32_t root)
{
    m_root = root;
    m_headerDirty = true;
}

// ---------------------------------------------------------------------------------------------------
// Positions

CdxTag::Pos CdxTag::LowerBound(std::string_view key, bool upper)
{
    std::uint32_t off = m_root;
    for (int depth = 0;; ++depth) {
        DepthGuard(depth, m_file.Path());
        Node& n = Load(off);
        auto before = [&](const Entry& e) {
            int c = ComparePrefix(e.key, key);
            return upper ? c <= 0 : c < 0;
        };
        auto it = std::partition_point(n.entries.begin(), n.entries.end(), before);
        if (n.leaf) {
            if (it != n.entries.end())
                return Pos{off, static_cast<std::uint32_t>(it - n.entries.begin()), true};
            return n.entries.empty()
                       ? StepForward(Pos{off, 0, true})
                       : StepForward(Pos{off, static_cast<std::uint32_t>(n.entries.size() - 1), true});
        }
        if (it == n.entries.end()) return Pos{};
        off = it->child;
    }
}

CdxTag::Pos CdxTag::LocateEntry(std::string_view key, std::uint32_t recno, bool& exact)
{
    exact = false;
    std::uint32_t off = m_root;
    for (int depth = 0;; ++depth) {
        DepthGuard(depth, m_file.Path());
        Node& n = Load(off);
        auto it = FirstNotBefore(n, key, recno);
        if (n.leaf) {
            if (it == n.entries.end())
                return n.entries.empty()
                           ? Pos{}
                           : StepForward(Pos{off, static_cast<std::uint32_t>(n.entries.size() - 1), true});
            exact = it->key == key && it->recno == recno;
            return Pos{off, static_cast<std::uint32_t>(it - n.entries.begin()), true};
        }
        if (it == n.entries.end()) return Pos{};
        off = it->child;
    }
}

CdxTag::Pos CdxTag::Edge(bool last)
{
    std::uint32_t off = m_root;
    for (int depth = 0;; ++depth) {
        DepthGuard(depth, m_file.Path());
        Node& n = Load(off);
        if (n.entries.empty()) return Pos{};
        if (n.leaf) return Pos{off, last ? static_cast<std::uint32_t>(n.entries.size() - 1) : 0, true};
        off = last ? n.entries.back().child : n.entries.front().child;
    }
}

CdxTag::Pos CdxTag::StepForward(Pos p)
{
    if (!p.valid) return p;
    Node* n = &Load(p.leaf);
    if (p.index + 1 < n->entries.size()) return Pos{p.leaf, p.index + 1, true};
    std::size_t guard = 0;
    for (std::uint32_t off = n->right; off != kNone; off = n->right) {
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
    if (c.generation == m_file.Generation()) {
        exact = true;
        return Pos{c.leaf, c.index, true};
    }
    return LocateEntry(c.key, c.recno, exact);
}

bool CdxTag::Place(CdxCursor& c, Pos p)
{
    if (p.valid) {
        const Entry& e = Load(p.leaf).entries.at(p.index);
        if (InScope(c, e.key)) {
            c.positioned = true;
            c.key = e.key;
            c.recno = e.recno;
            c.leaf = p.leaf;
            c.index = p.index;
            c.generation = m_file.Generation();
            return true;
        }
    }
    c.positioned = false;
    return false;
}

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
    Pos to = forward ? (exact ? StepForward(p) : p) : (p.valid ? StepBack(p) : Edge(true));
    // A step that does not move on in key order means pages that contradict each other: a walk along
    // them could go round for ever.
    if (to.valid) {
        const Entry& e = Load(to.leaf).entries.at(to.index);
        const int order = CompareEntry(e.key, e.recno, c.key, c.recno);
        if (forward ? order <= 0 : order >= 0)
            throw XbaseError(code::kErrData, kErrTextIndexDamaged + m_file.Path() + " (tag " + m_def.name +
                                                 " out of order at record " + std::to_string(e.recno) + ")");
    }
    return to;
}

bool CdxTag::Next(CdxCursor& c)
{
    CdxFile::Use use(m_file);
    if (!c.positioned) return false;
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
    key = key.substr(0, static_cast<std::size_t>(m_def.keyLength));
    Pos p;
    if (!m_def.descending) {
        p = LowerBound(key, false);
        if (c.hasTop && ComparePrefix(key, c.top) < 0)
            return NavFirst(c, false) ? SeekResult::After : SeekResult::Eof;
    } else {
        Pos after = LowerBound(key, true);
        p = after.valid ? StepBack(after) : Edge(true);
        if (c.hasTop && ComparePrefix(key, c.top) > 0)
            return NavFirst(c, false) ? SeekResult::After : SeekResult::Eof;
    }
    if (!Place(c, p)) return SeekResult::Eof;
    return ComparePrefix(c.key, key) == 0 ? SeekResult::Found : SeekResult::After;
}

SeekResult CdxTag::SeekNext(CdxCursor& c, std::string_view key)
{
    CdxFile::Use use(m_file);
    key = key.substr(0, static_cast<std::size_t>(m_def.keyLength));
    if (!c.positioned || ComparePrefix(c.key, key) != 0) return Seek(c, key);
    if (!Next(c)) return SeekResult::Eof;
    return ComparePrefix(c.key, key) == 0 ? SeekResult::Found : SeekResult::After;
}

bool CdxTag::TakeRun(CdxCursor& c, std::string_view key, std::size_t max,
                     const std::function<void(std::string_view key, std::uint32_t recno)>& take)
{
    return RunAlong(c, key, max, [&](const Entry& e) { take(e.key, e.recno); });
}

bool CdxTag::TakeRecNos(CdxCursor& c, std::string_view key, std::size_t max, std::vector<std::uint32_t>& recnos)
{
    return RunAlong(c, key, max, [&](const Entry& e) { recnos.push_back(e.recno); });
}

bool CdxTag::RunAlong(CdxCursor& c, std::string_view key, std::size_t max,
                      const std::function<void(const cdx::Entry&)>& take)
{
    CdxFile::Use use(m_file);
    key = key.substr(0, static_cast<std::size_t>(m_def.keyLength));
    if (!c.positioned || max == 0 || ComparePrefix(c.key, key) != 0) return false;
    bool exact = false;
    Pos p = Revalidate(c, exact);
    if (!p.valid || !exact) return false;
    const bool forward = !m_def.descending;
    const auto belongs = [&](const Entry& e) { return ComparePrefix(e.key, key) == 0 && InScope(c, e.key); };
    const Node* n = &Load(p.leaf);
    std::uint32_t leaf = p.leaf;
    std::size_t i = p.index;
    // When the page's far end still belongs to the run, so does everything before it on the page (a page
    // holds its entries in order): those entries are taken without looking at their keys.
    const auto wholeRest = [&] {
        return !n->entries.empty() && belongs(forward ? n->entries.back() : n->entries.front());
    };
    bool whole = wholeRest();
    const Entry* last = nullptr;
    std::uint32_t lastLeaf = 0, lastIndex = 0;
    std::size_t taken = 0;
    bool follows = false, pageStart = false;
    const std::size_t guardLimit = m_file.m_fileEnd / kPageSize;
    for (;;) {
        if (i >= n->entries.size()) break;  // a page changed under a stale position: stop, seek again
        const Entry& e = n->entries[i];
        if (pageStart && last) {
            pageStart = false;
            // Pages that contradict each other could make the walk go round for ever; within a page the
            // walk cannot go round, so the first entry of each further page is what needs the check.
            const int order = CompareEntry(e.key, e.recno, last->key, last->recno);
            if (forward ? order <= 0 : order >= 0)
                throw XbaseError(code::kErrData, kErrTextIndexDamaged + m_file.Path() + " (tag " +
                                                     m_def.name + " out of order at record " +
                                                     std::to_string(e.recno) + ")");
        }
        if (!whole && !belongs(e)) break;
        if (taken == max) {
            follows = true;
            break;
        }
        take(e);
        ++taken;
        last = &e;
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
        i = forward ? 0 : n->entries.size() - 1;
        pageStart = true;
        whole = wholeRest();
    }
    if (last) {
        c.key = last->key;
        c.recno = last->recno;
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
    Pos p = LocateEntry(MakeKey(key), recno, exact);
    return Place(c, p) && exact;
}

bool CdxTag::HasKey(std::string_view key)
{
    CdxFile::Use use(m_file);
    std::string full = MakeKey(key);
    Pos p = LowerBound(full, false);
    return p.valid && Load(p.leaf).entries[p.index].key == full;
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
    for (Pos p = Edge(false); p.valid; p = StepForward(p)) {
        const Entry& e = Load(p.leaf).entries[p.index];
        out.emplace_back(e.key, e.recno);
    }
    return out;
}

// ---------------------------------------------------------------------------------------------------
// Changes

bool CdxTag::Insert(std::string_view key, std::uint32_t recno)
{
    CdxFile::Use use(m_file);
    if (key.size() != static_cast<std::size_t>(m_def.keyLength))
        throw XbaseError(code::kErrParm, kErrTextKeyFit + m_def.name);
    if (m_def.unique != kUniqueNone && HasKey(key)) return false;
    ++m_file.m_generation;
    Entry e{std::string(key), recno, 0};
    std::uint32_t right = InsertInto(m_root, e);
    if (right != kNone) {
        Node& left = Load(m_root);
        Node& split = Load(right);
        Entry a{left.entries.back().key, left.entries.back().recno, left.offset};
        Entry b{split.entries.back().key, split.entries.back().recno, split.offset};
        left.root = false;
        m_file.MarkDirty(left);
        Node& top = m_file.NewNode(Format(), false);
        top.root = true;
        top.entries = {std::move(a), std::move(b)};
        SetRoot(top.offset);
    }
    return true;
}

std::uint32_t CdxTag::InsertInto(std::uint32_t nodeOffset, const Entry& e)
{
    Node& n = Load(nodeOffset);
    if (n.leaf) {
        const auto at = n.entries.insert(FirstNotBefore(n, e.key, e.recno), e);
        const auto pos = static_cast<std::size_t>(at - n.entries.begin());
        m_file.MarkDirty(n);
        if (PlanAfterInsert(n, pos).used <= kLeafArea) return kNone;
        // Keys added at the tag's end (ascending appends) leave the full page as it is and start a new one.
        return Split(n, n.right == kNone && pos + 1 == n.entries.size());
    }
    if (n.entries.empty())
        throw XbaseError(code::kErrData, kErrTextIndexDamaged + m_file.Path() + " (empty interior page)");
    auto it = FirstNotBefore(n, e.key, e.recno);
    std::size_t i =
        it == n.entries.end() ? n.entries.size() - 1 : static_cast<std::size_t>(it - n.entries.begin());
    std::uint32_t child = n.entries[i].child;
    std::uint32_t right = InsertInto(child, e);
    const Entry& max = Load(child).entries.back();
    if (n.entries[i].key != max.key || n.entries[i].recno != max.recno) {
        n.entries[i].key = max.key;
        n.entries[i].recno = max.recno;
        m_file.MarkDirty(n);
    }
    if (right == kNone) return kNone;
    const Entry& rmax = Load(right).entries.back();
    n.entries.insert(n.entries.begin() + static_cast<std::ptrdiff_t>(i + 1),
                     Entry{rmax.key, rmax.recno, right});
    m_file.MarkDirty(n);
    if (static_cast<int>(n.entries.size()) <= InteriorCapacity(m_def.keyLength)) return kNone;
    return Split(n, n.right == kNone && i + 2 == n.entries.size());
}

std::uint32_t CdxTag::Split(Node& n, bool atEnd)
{
    const std::size_t size = n.entries.size();
    // At the tag's end the page held all but the last entry before (it fitted): the new page starts with
    // that one alone, so that pages filled in key order stay full.
    std::size_t cut = atEnd ? size - 1 : size / 2;
    if (n.leaf) {
        auto fitsAt = [&](std::size_t k) {
            const Entry* first = n.entries.data();
            const Entry* last = first + size;
            return PlanLeaf(first, first + k, n.format).used <= kLeafArea &&
                   PlanLeaf(first + k, last, n.format).used <= kLeafArea;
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
        if (!found) throw XbaseError(code::kErrParm, std::string(kErrTextKeyFit));
    }
    Node& r = m_file.NewNode(n.format, n.leaf);
    r.entries.assign(std::make_move_iterator(n.entries.begin() + static_cast<std::ptrdiff_t>(cut)),
                     std::make_move_iterator(n.entries.end()));
    n.entries.resize(cut);
    n.planned = false;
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
    if (key.size() != static_cast<std::size_t>(m_def.keyLength)) return false;
    if (!RemoveFrom(m_root, key, recno)) return false;
    ++m_file.m_generation;
    // A root with one child hands the root over to it; an empty interior root becomes an empty leaf.
    for (;;) {
        Node& root = Load(m_root);
        if (root.leaf) break;
        if (root.entries.empty()) {
            root.leaf = true;
            m_file.MarkDirty(root);
            break;
        }
        if (root.entries.size() != 1) break;
        std::uint32_t child = root.entries.front().child;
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
    auto it = FirstNotBefore(n, key, recno);
    if (it == n.entries.end()) return false;
    if (n.leaf) {
        if (it->key != key || it->recno != recno) return false;
        n.entries.erase(it);
        n.planned = false;
        m_file.MarkDirty(n);
        return true;
    }
    const auto i = static_cast<std::size_t>(it - n.entries.begin());
    const std::uint32_t child = it->child;
    if (!RemoveFrom(child, key, recno)) return false;
    Node& c = Load(child);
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
        n.entries.erase(n.entries.begin() + static_cast<std::ptrdiff_t>(i));
        m_file.MarkDirty(n);
        return true;
    }
    const Entry& max = c.entries.back();
    if (n.entries[i].key != max.key || n.entries[i].recno != max.recno) {
        n.entries[i].key = max.key;
        n.entries[i].recno = max.recno;
        m_file.MarkDirty(n);
    }
    if (i + 1 < n.entries.size())
        MergeChildren(n, i);
    else if (i > 0)
        MergeChildren(n, i - 1);
    return true;
}

void CdxTag::MergeChildren(Node& parent, std::size_t i)
{
    Node& a = Load(parent.entries[i].child);
    Node& b = Load(parent.entries[i + 1].child);
    std::vector<Entry> joined = a.entries;
    joined.insert(joined.end(), b.entries.begin(), b.entries.end());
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
    parent.entries[i].key = a.entries.back().key;
    parent.entries[i].recno = a.entries.back().recno;
    parent.entries.erase(parent.entries.begin() + static_cast<std::ptrdiff_t>(i + 1));
    m_file.MarkDirty(parent);
}

}  // namespace qs::xbase
