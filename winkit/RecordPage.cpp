#include "winkit/RecordPage.h"

#include "lib/IntList.h"
#include "platform/base/Error.h"
#include "platform/xbase/Table.h"
#include "share/api/storage/RpDataset.h"
#include "share/api/storage/TablePosition.h"
#include "winkit/Texts.h"

#include <algorithm>
#include <optional>

namespace qs::winkit {

bool TRecord::IsEmpty() const
{
    return std::all_of(Strings.begin(), Strings.end(), [](const std::string& s) { return s.empty(); });
}

TRpDataview::~TRpDataview() = default;

// The range of the page for the outermost walk.
class TRpDataview::TWalk {
public:
    explicit TWalk(TRpDataview& view) : m_view(view)
    {
        if (m_view.m_walking++ == 0 && !m_view.m_rangeTag.empty() && m_view.m_dataset &&
            m_view.m_dataset->Table())
            m_range.emplace(*m_view.m_dataset->Table(), m_view.m_rangeTag, m_view.m_rangeLow,
                            m_view.m_rangeHigh);
    }
    ~TWalk() { --m_view.m_walking; }
    TWalk(const TWalk&) = delete;
    TWalk& operator=(const TWalk&) = delete;

private:
    TRpDataview& m_view;
    std::optional<api::TTableRange> m_range;
};

void TRpDataview::SetRange(const std::string& tag, const std::string& low, const std::string& high)
{
    m_rangeTag = tag;
    m_rangeLow = low;
    m_rangeHigh = high;
}

int TRpDataview::FieldCount() const
{
    return m_dataset && m_dataset->Active() ? m_dataset->Fields().Count() : 0;
}

std::string TRpDataview::FieldName(int index) const
{
    const auto field = m_dataset->Fields().GetField(index - 1);
    return field ? field->GetName() : std::string();
}

TRecord& TRpDataview::GetRecord(int index)
{
    if (index < 0 || index >= Capacity()) lib::RaiseListIndexError(index);
    return *m_records[static_cast<std::size_t>(index)];
}

int TRpDataview::IndexOfRecNo(std::int32_t recNo) const
{
    for (int i = 0; i < m_count; ++i)
        if (m_records[static_cast<std::size_t>(i)]->RecNo == recNo) return i;
    return -1;
}

// Goes to a stored record that is still there: a record another program deleted, or one beyond the
// table's end, cannot take a post, a delete or a re-read.
bool TRpDataview::GoToStored(std::int32_t recNo)
{
    return m_dataset && recNo > 0 && m_dataset->GotoRecNo(recNo) && !m_dataset->Table()->Deleted();
}

int TRpDataview::FirstStored() const
{
    for (int i = 0; i < m_count; ++i)
        if (!m_records[static_cast<std::size_t>(i)]->IsNew()) return i;
    return -1;
}

int TRpDataview::LastStored() const
{
    for (int i = m_count - 1; i >= 0; --i)
        if (!m_records[static_cast<std::size_t>(i)]->IsNew()) return i;
    return -1;
}

// The object of slot from moved to slot to (counted after its removal); a new one when that slot held
// none. The number of loaded records is the caller's to change.
TRecord& TRpDataview::MoveSlot(int from, int to)
{
    std::unique_ptr<TRecord> record = std::move(m_records[static_cast<std::size_t>(from)]);
    m_records.erase(m_records.begin() + from);
    if (!record) record = std::make_unique<TRecord>();
    to = std::clamp(to, 0, static_cast<int>(m_records.size()));
    m_records.insert(m_records.begin() + to, std::move(record));
    return *m_records[static_cast<std::size_t>(to)];
}

// The object for slot index, taken from the last slot (a spare, or the last record dropping off the
// bottom), or, when the slot is at the bottom of a full page, from the first one: the page then scrolls up
// by one. Only for a page with slots.
TRecord& TRpDataview::TakeSlot(int index)
{
    const int capacity = Capacity();
    return MoveSlot(index >= capacity - 1 && m_count == capacity ? 0 : capacity - 1, index);
}

void TRpDataview::LoadRecord(TRecord& record)
{
    const int fields = FieldCount();
    record.Strings.clear();
    for (int i = 1; i <= fields; ++i) record.Strings.push_back(m_dataset->GetFieldText(FieldName(i)));
    record.RecNo = m_dataset->BookMark();
    record.Changed = false;
}

void TRpDataview::SetCapacity(int n)
{
    n = std::max(n, 0);
    const int old = Capacity();
    if (n == old) return;
    // The slots follow the grid even before a table is set, so that a later reload fills them.
    const bool wasFull = m_count == old;
    m_records.resize(std::min<std::size_t>(m_records.size(), static_cast<std::size_t>(n)));
    m_count = std::min(m_count, Capacity());
    while (Capacity() < n) m_records.push_back(std::make_unique<TRecord>());
    if (wasFull && n > old && m_dataset) Fill(true, Capacity() - m_count);
}

int TRpDataview::Reload()
{
    m_count = 0;
    return FetchForward(Capacity());
}

int TRpDataview::LoadLast()
{
    m_count = 0;
    return FetchBackward(Capacity());
}

int TRpDataview::FetchForward(int n)
{
    if (!m_dataset || n <= 0 || Capacity() == 0) return 0;
    TWalk walk(*this);
    bool more = false;
    if (const int last = LastStored(); last >= 0) {
        // A record that went away under the page leaves nothing to walk from.
        if (!m_dataset->GotoRecNo(m_records[static_cast<std::size_t>(last)]->RecNo)) return 0;
        more = m_dataset->Skip(1) == 1;
    } else {
        m_dataset->GoTop();
        more = !m_dataset->Eof();
    }
    int loaded = 0;
    while (more && loaded < n) {
        if (!Filter || Filter()) {
            TRecord& target = m_count < Capacity() ? *m_records[static_cast<std::size_t>(m_count++)]
                                                   : TakeSlot(m_count - 1);
            LoadRecord(target);
            if (++loaded >= n) break;
        }
        more = m_dataset->Skip(1) == 1;
    }
    return loaded;
}

int TRpDataview::FetchBackward(int n)
{
    if (!m_dataset || n <= 0 || Capacity() == 0) return 0;
    TWalk walk(*this);
    bool more = false;
    if (const int first = FirstStored(); first >= 0) {
        if (!m_dataset->GotoRecNo(m_records[static_cast<std::size_t>(first)]->RecNo)) return 0;
        more = m_dataset->Skip(-1) == -1;
    } else {
        m_dataset->GoBottom();
        more = !m_dataset->Eof();
    }
    int loaded = 0;
    while (more && loaded < n) {
        if (!Filter || Filter()) {
            TRecord& target = TakeSlot(0);
            m_count = std::min(m_count + 1, Capacity());
            LoadRecord(target);
            if (++loaded >= n) break;
        }
        more = m_dataset->Skip(-1) == -1;
    }
    return loaded;
}

int TRpDataview::Fill(bool forward, int n)
{
    int got = forward ? FetchForward(n) : FetchBackward(n);
    if (got < n) got += forward ? FetchBackward(n - got) : FetchForward(n - got);
    return got;
}

int TRpDataview::Scroll(int n)
{
    if (Capacity() == 0 || m_count < Capacity()) return 0;
    return n <= 0 ? FetchBackward(-n) : FetchForward(n);
}

int TRpDataview::InsertBlank(int index)
{
    const int capacity = Capacity();
    if (capacity == 0) return -1;
    index = std::clamp(index, 0, m_count);
    TRecord* record = nullptr;
    if (m_count == capacity && capacity > 1 && index == capacity - 1) {
        // Before the bottom record of a full page: the first record drops off the top, and the blank row
        // stands above the record it was put before.
        index = capacity - 2;
        record = &MoveSlot(0, index);
    } else {
        record = &TakeSlot(index);
        index = std::min(index, capacity - 1);
    }
    record->Strings.assign(static_cast<std::size_t>(FieldCount()), std::string());
    record->RecNo = -1;
    record->Changed = false;
    m_count = std::min(m_count + 1, capacity);
    return index;
}

int TRpDataview::AppendBlank() { return InsertBlank(m_count); }

namespace {

// Drops what a failed write left in the table's buffer and lets go of its locks; the failure that led
// here is the one the caller reports.
void Abandon(api::TRpDataset& dataset)
{
    try {
        dataset.CancelEdit();
        dataset.Unlock();
    } catch (...) {
    }
}

}  // namespace

void TRpDataview::DeleteRecord(int index)
{
    if (index < 0 || index >= m_count) return;
    const TRecord& record = *m_records[static_cast<std::size_t>(index)];
    const bool stored = GoToStored(record.RecNo);
    if (stored) {
        if (OnBeforeDelete) OnBeforeDelete(*this);
        // The handler may have moved the table: what goes is this row's record, never the one current now.
        if (OnBeforeDelete && !GoToStored(record.RecNo)) throw Exception(kRecordUnreachable);
        try {
            m_dataset->LockAndDelete();
            m_dataset->Unlock();
        } catch (...) {
            Abandon(*m_dataset);
            throw;
        }
    }
    const bool wasFull = m_count == Capacity();
    std::unique_ptr<TRecord> spare = std::move(m_records[static_cast<std::size_t>(index)]);
    m_records.erase(m_records.begin() + index);
    m_records.push_back(std::move(spare));
    --m_count;
    if (wasFull) Fill(index != 0, 1);
    if (stored && OnAfterDelete) OnAfterDelete(*this);
}

int TRpDataview::PostRecord(int index)
{
    if (index < 0 || index >= m_count) return -1;
    TRecord& record = *m_records[static_cast<std::size_t>(index)];
    if (record.IsEmpty()) {
        DeleteRecord(index);
        return -1;
    }
    if (!m_dataset) return -1;
    if (record.IsNew()) {
        m_dataset->AppendStart();
    } else {
        // Never into whichever other record happens to be current.
        if (!GoToStored(record.RecNo)) throw Exception(kRecordUnreachable);
        m_dataset->RecordLock();
    }
    try {
        const int fields = std::min(FieldCount(), record.Count());
        for (int i = 0; i < fields; ++i)
            m_dataset->SetFieldText(FieldName(i + 1), record.Strings[static_cast<std::size_t>(i)]);
        if (OnBeforePost) OnBeforePost(*this);
        m_dataset->PostAppend();
        record.RecNo = m_dataset->RecNo();
        m_dataset->Unlock();
    } catch (...) {
        Abandon(*m_dataset);
        throw;
    }
    record.Changed = false;
    const std::int32_t recNo = record.RecNo;
    ReloadAround(index);
    return IndexOfRecNo(recNo);
}

void TRpDataview::ReloadAround(int index)
{
    if (!m_dataset || Capacity() == 0) return;
    const std::int32_t recNo =
        index >= 0 && index < m_count ? m_records[static_cast<std::size_t>(index)]->RecNo : -1;
    if (recNo <= 0 || !m_dataset->GotoRecNo(recNo)) {
        LoadLast();
        return;
    }
    LoadRecord(*m_records[0]);
    m_count = 1;
    FetchBackward(std::min(index, Capacity() - 1));
    Fill(true, Capacity() - m_count);
}

bool TRpDataview::RefreshRecord(TRecord& record)
{
    if (!GoToStored(record.RecNo)) return false;
    LoadRecord(record);
    return true;
}

}  // namespace qs::winkit
