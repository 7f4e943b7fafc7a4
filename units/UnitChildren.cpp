#include "units/UnitChildren.h"

#include <algorithm>
#include <limits>
#include <string_view>
#include <utility>

#include "platform/xbase/Index.h"
#include "platform/xbase/Table.h"
#include "share/api/storage/TablePosition.h"
#include "share/api/storage/UserList.h"

namespace qs::units {

namespace {

// Entries of the upper-code tag read at a time while the unit tag's records need them.
constexpr std::int64_t kUpidPiece = 256;

// The code part of a unit-tag key (a stored key may come with its blanks left out).
std::string_view CodePart(std::string_view key)
{
    return key.substr(0, std::min<std::size_t>(key.size(), api::kUnitCodeWidth));
}

// The code part blank-padded as the field holds it.
std::string Padded(std::string_view code)
{
    std::string out(code);
    out.resize(api::kUnitCodeWidth, ' ');
    return out;
}

// Whether a key's code part is the padded code (compared without making a string: this runs per entry).
bool SameCode(std::string_view part, const std::string& padded)
{
    if (padded.compare(0, part.size(), part) != 0) return false;
    return padded.find_first_not_of(' ', part.size()) == std::string::npos;
}

}  // namespace

bool TChildrenByCode::Before(const std::string& codeA, int recA, const std::string& codeB, int recB)
{
    const int c = codeA.compare(codeB);
    return c != 0 ? c < 0 : recA < recB;
}

TChildrenByCode::TChildrenByCode(api::TUserList& list, const std::string& upid, int ownRec)
    : m_list(list), m_ownRec(ownRec), m_upidKey(api::TUserList::MakeUpidKey(upid))
{
    m_byTag = xbase::TableIndex::Of(*m_list.GetData4()) && m_list.TagsListLiveRecords();
    if (!m_byTag) SortByRecords(upid, ownRec);
}

// Without tags that list every live unit, every child's code is read from its record.
void TChildrenByCode::SortByRecords(const std::string& upid, int ownRec)
{
    xbase::Table& table = *m_list.GetData4();
    xbase::TableIndex* index = xbase::TableIndex::Of(table);
    api::TTablePosition keep(table);
    std::vector<std::int64_t> records;
    m_list.SelectUpidTag();
    if (index)
        index->ForEachRecNo(api::TUserList::MakeUpidKey(upid), [&](std::int64_t recNo) {
            if (recNo != ownRec) records.push_back(recNo);
            return true;
        });
    std::sort(records.begin(), records.end());
    records.erase(std::unique(records.begin(), records.end()), records.end());
    std::vector<std::pair<std::string, int>> coded;
    for (const std::int64_t recNo : records)
        if (table.GoAlong(recNo) == xbase::code::kSuccess && !table.Deleted())
            coded.emplace_back(api::TUserList::MakeUpidKey(m_list.GetUserId()), static_cast<int>(recNo));
    std::sort(coded.begin(), coded.end(),
              [](const auto& a, const auto& b) { return Before(a.first, a.second, b.first, b.second); });
    for (auto& c : coded) m_sorted.push_back(c.second);
    m_done = m_sorted.empty();
}

void TChildrenByCode::KnowUpTo(std::int64_t recNo)
{
    xbase::TableIndex* index = xbase::TableIndex::Of(*m_list.GetData4());
    while (!m_upidEnded && m_upidReached < recNo) {
        m_list.SelectUpidTag();
        const xbase::TableIndex::KeyPlace after{m_upidAfterKey, m_upidAfterRec};
        xbase::TableIndex::KeyPlace reached;
        std::int64_t read = 0;
        index->ForEachRecNo(
            m_upidKey,
            [&](std::int64_t r) {
                ++read;
                // Entries of one key come in record order.
                m_upidReached = std::max(m_upidReached, r);
                if (r < 1 || r == m_ownRec) return true;
                if (static_cast<std::size_t>(r) >= m_state.size())
                    m_state.resize(static_cast<std::size_t>(r) + 1);
                if (m_state[static_cast<std::size_t>(r)] == kNone) {
                    m_state[static_cast<std::size_t>(r)] = kChild;
                    ++m_known;
                }
                return true;
            },
            m_upidStarted ? &after : nullptr, &reached, kUpidPiece);
        if (read > 0) {
            m_upidStarted = true;
            m_upidAfterKey = std::move(reached.key);
            m_upidAfterRec = reached.recNo;
        }
        if (read < kUpidPiece) m_upidEnded = true;
    }
}

bool TChildrenByCode::IsChild(std::int64_t recNo) const
{
    return recNo >= 1 && static_cast<std::size_t>(recNo) < m_state.size() &&
           m_state[static_cast<std::size_t>(recNo)] == kChild;
}

void TChildrenByCode::Next(int want, std::vector<int>& inOrder, std::vector<int>& late)
{
    if (m_done) return;
    want = std::max(want, 1);
    if (!m_byTag) {
        const std::size_t to = std::min(m_sorted.size(), m_next + static_cast<std::size_t>(want));
        inOrder.insert(inOrder.end(), m_sorted.begin() + static_cast<std::ptrdiff_t>(m_next),
                       m_sorted.begin() + static_cast<std::ptrdiff_t>(to));
        m_next = to;
        m_done = m_next >= m_sorted.size();
        return;
    }
    xbase::Table& table = *m_list.GetData4();
    xbase::TableIndex* index = xbase::TableIndex::Of(table);
    api::TTablePosition keep(table);
    std::vector<std::pair<std::string, int>> taken;
    std::string keys;                                           // the piece's keys end to end
    std::vector<std::pair<std::size_t, std::int64_t>> entries;  // (end of key in keys, record)
    bool stopped = false, ended = false;
    while (!stopped && !ended) {
        // A piece of the unit tag's entries, taken out of the walk before the upper-code tag is read.
        keys.clear();
        entries.clear();
        m_list.SelectUnitTag();
        const xbase::TableIndex::KeyPlace after{m_afterKey, m_afterRec};
        index->ForEachKey(
            "",
            [&](std::string_view key, std::int64_t recNo) {
                keys += key;
                entries.emplace_back(keys.size(), recNo);
                return entries.size() < static_cast<std::size_t>(kUpidPiece) * 4;
            },
            m_started ? &after : nullptr);
        ended = entries.empty();
        std::size_t begin = 0;
        for (const auto& [end, recNo] : entries) {
            const std::string_view key = std::string_view(keys).substr(begin, end - begin);
            begin = end;
            const std::string_view code = CodePart(key);
            // A batch ends between two codes, so that units sharing a code are ordered by record together;
            // it ends too once every child was handed.
            if ((static_cast<int>(taken.size()) >= want && !SameCode(code, taken.back().first)) ||
                (m_upidEnded && m_handed == m_known)) {
                stopped = true;
                break;
            }
            m_afterKey.assign(key);
            m_afterRec = recNo;
            m_started = true;
            KnowUpTo(recNo);
            if (!IsChild(recNo)) continue;  // not a child, or met again under a code changed since
            m_state[static_cast<std::size_t>(recNo)] = kHanded;
            ++m_handed;
            taken.emplace_back(Padded(code), static_cast<int>(recNo));
        }
    }
    std::sort(taken.begin(), taken.end(),
              [](const auto& a, const auto& b) { return Before(a.first, a.second, b.first, b.second); });
    for (auto& t : taken) inOrder.push_back(t.second);
    if (stopped && !(m_upidEnded && m_handed == m_known)) return;
    m_done = true;
    // The unit tag ended: the children it does not list are the ones not handed.
    KnowUpTo(std::numeric_limits<std::int64_t>::max() - 1);
    for (std::size_t r = 1; r < m_state.size(); ++r)
        if (m_state[r] == kChild) late.push_back(static_cast<int>(r));
}

}  // namespace qs::units
