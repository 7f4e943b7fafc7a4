// The lower units of one upper code in the order of their codes, handed a batch at a time, so that opening
// a summary unit of thousands of lower units reads only the records of the rows shown. Which records are
// children comes from the upper-code tag's entries; their order from the unit tag's keys (code, then
// kind), walked from the first code and resumed behind the last entry taken. Codes compare as the bytes the
// table holds (ordinal); units of one code come in record order.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qs::api {
class TUserList;
}

namespace qs::units {

class TChildrenByCode {
public:
    // The children of upid, without the record ownRec (a unit whose upper code is its own code).
    TChildrenByCode(api::TUserList& list, const std::string& upid, int ownRec);

    // Appends the records of up to `want` further children, in code order (a few more when the last code
    // is shared), to inOrder. Once the walk has ended, late gets the children the unit tag does not list (a
    // code and kind another unit has too): their places lie among those handed already, by code.
    void Next(int want, std::vector<int>& inOrder, std::vector<int>& late);
    bool Done() const noexcept { return m_done; }
    // The order of children: the code as the table holds it (blank-padded), then the record.
    static bool Before(const std::string& codeA, int recA, const std::string& codeB, int recB);

private:
    void SortByRecords(const std::string& upid, int ownRec);
    // Reads the upper-code tag's entries on (in record order within the code) until recNo is passed.
    void KnowUpTo(std::int64_t recNo);
    bool IsChild(std::int64_t recNo) const;

    api::TUserList& m_list;
    bool m_done = false;
    // Without tags that list every live unit: every child, sorted once.
    std::vector<int> m_sorted;
    std::size_t m_next = 0;
    // With them: the children known so far by record number, read from the upper-code tag only as far as
    // the records met in the unit tag need it.
    bool m_byTag = false;
    int m_ownRec = -1;
    std::string m_upidKey;
    bool m_upidStarted = false, m_upidEnded = false;
    std::string m_upidAfterKey;
    std::int64_t m_upidAfterRec = 0;
    std::int64_t m_upidReached = 0;
    enum : std::uint8_t { kNone, kChild, kHanded };
    std::vector<std::uint8_t> m_state;  // by record number
    std::int64_t m_known = 0, m_handed = 0;
    bool m_started = false;
    std::string m_afterKey;  // the last unit-tag entry taken
    std::int64_t m_afterRec = 0;
};

}  // namespace qs::units
