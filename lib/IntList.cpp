/*
 * Holds TIntList, a list of 32-bit integers whose capacity it tracks itself. In sorted mode, Add
 * places each value by binary search, and Duplicates decides what an equal value does. Errors
 * raise EListError with the message's "%d" replaced by the number at fault. TObjectRecycle holds
 * TAutoFreeObject pointers and deletes them in Free and FreeAll; each object removes itself from
 * it when destroyed.
 */
#include "lib/IntList.h"

#include <algorithm>
#include <memory>

#include "lib/Texts.h"
#include "platform/base/App.h"

namespace qs::lib {

void RaiseListIndexError(std::int64_t index)
{
    std::string text = texts::kListIndexError;
    text.replace(text.find("%d"), 2, std::to_string(index));
    throw EListError(text);
}

TIntList::~TIntList()
{
    m_items.clear();  // Clear is virtual: a descendant is gone by now, so only the values go
}

void TIntList::Error(std::string_view msg, std::int32_t data) const
{
    std::string text(msg);
    const std::size_t at = text.find("%d");
    // A message without "%d" is raised as it is.
    if (at != std::string::npos) text.replace(at, 2, std::to_string(data));
    throw EListError(text);
}

void TIntList::CheckIndex(std::int32_t index) const
{
    if (index < 0 || index >= Count()) Error(texts::kListIndexError, index);
}

void TIntList::Grow()
{
    // Up to 8 adds 4, up to 64 adds 16, beyond that a quarter: 0, 4, 8, 12, 28, 44, 60, 76, 95.
    const std::int32_t delta = m_capacity > 64 ? m_capacity / 4 : m_capacity > 8 ? 16 : 4;
    SetCapacity(m_capacity + delta);
}

void TIntList::Notify(std::int32_t, TNotifyAction)
{
    if (OnChange) OnChange(*this);
}

void TIntList::Insert(std::int32_t index, std::int32_t value)
{
    if (Count() == m_capacity) Grow();
    m_items.insert(m_items.begin() + index, value);
}

bool TIntList::Find(std::int32_t value, std::int32_t& index) const
{
    bool found = false;
    std::int32_t low = 0, high = Count() - 1;
    while (low <= high) {
        const std::int32_t mid = (low + high) / 2;
        if (m_items[static_cast<std::size_t>(mid)] < value) {
            low = mid + 1;
        } else {
            high = mid - 1;
            if (m_items[static_cast<std::size_t>(mid)] == value) {
                found = true;
                // Without dupAccept the search stops at the first equal item it hits. With
                // dupAccept it keeps going left to the first equal one. For 2 in [1,2,2,2,3], the
                // first gives 2 and the second gives 1. When the value is absent, index is where
                // it would be inserted.
                if (Duplicates != dupAccept) low = mid;
            }
        }
    }
    index = low;
    return found;
}

std::int32_t TIntList::Add(std::int32_t value)
{
    std::int32_t index = Count();
    // Unsorted lists append without searching; with dupAccept an equal value goes before the
    // existing ones.
    if (m_sorted && Find(value, index)) {
        if (Duplicates == dupIgnore) return index;
        if (Duplicates == dupError) Error(texts::kListDuplicates, 0);
    }
    Insert(index, value);
    return index;
}

void TIntList::Delete(std::int32_t index)
{
    CheckIndex(index);
    const std::int32_t value = m_items[static_cast<std::size_t>(index)];
    m_items.erase(m_items.begin() + index);
    Notify(value, lnDeleted);
}

std::int32_t TIntList::Get(std::int32_t index) const
{
    CheckIndex(index);
    return m_items[static_cast<std::size_t>(index)];
}

void TIntList::Put(std::int32_t index, std::int32_t value)
{
    CheckIndex(index);
    m_items[static_cast<std::size_t>(index)] = value;
    Notify(value, lnDeleted);
    Notify(value, lnAdded);
}

std::int32_t TIntList::IndexOf(std::int32_t value) const
{
    if (m_sorted) {
        std::int32_t index;
        return Find(value, index) ? index : -1;
    }
    const auto it = std::find(m_items.begin(), m_items.end(), value);
    return it == m_items.end() ? -1 : static_cast<std::int32_t>(it - m_items.begin());
}

void TIntList::SetCapacity(std::int32_t capacity)
{
    // reserve never shrinks the vector's storage, so lowering capacity changes only the count kept
    // here.
    if (capacity < Count() || capacity > kMaxListSize) Error(texts::kListCapacityError, capacity);
    m_capacity = capacity;
    m_items.reserve(static_cast<std::size_t>(capacity));
}

void TIntList::SetCount(std::int32_t count)
{
    if (count < 0 || count > kMaxListSize) Error(texts::kListCountError, count);
    if (count > m_capacity) SetCapacity(count);
    // Growth fills with 0 and notifies nothing; shrinking goes through Delete from the end, with
    // one Notify per value removed.
    if (count > Count()) {
        m_items.resize(static_cast<std::size_t>(count), 0);
        return;
    }
    while (Count() > count) Delete(Count() - 1);
}

void TIntList::SetSorted(bool sorted)
{
    if (sorted == m_sorted) return;
    // Sorting first makes Find's binary search valid from then on; turning sorting off keeps the
    // order.
    if (sorted) Sort();
    m_sorted = sorted;
}

void TIntList::Sort() { std::sort(m_items.begin(), m_items.end()); }

void TIntList::CustomSort(const std::function<int(const TIntList&, std::int32_t, std::int32_t)>& compare)
{
    if (m_sorted || Count() < 2) return;
    std::stable_sort(m_items.begin(), m_items.end(),
                     [&](std::int32_t a, std::int32_t b) { return compare(*this, a, b) < 0; });
}

void TIntList::AddList(const TIntList& other)
{
    // Iterates over a copy, so adding a list to itself takes each original value once.
    for (std::int32_t value : std::vector<std::int32_t>(other.m_items)) Add(value);
}

void TIntList::Clear()
{
    // Count goes to 0 before capacity, since SetCapacity refuses a capacity below Count.
    SetCount(0);
    SetCapacity(0);
}

std::string IntListToStr(const TIntList& list, std::string_view sep)
{
    std::string out;
    // Every value is followed by sep, the last one too: 1 and 2 with "," give "1,2,".
    for (std::int32_t i = 0; i < list.Count(); ++i) out += std::to_string(list.Get(i)) + std::string(sep);
    return out;
}

std::unique_ptr<TIntList> CloneIntList(const TIntList& list)
{
    auto copy = std::make_unique<TIntList>();
    // The copy is a new TIntList filled through Add in index order; the source's sorted and
    // Duplicates settings are not copied.
    for (std::int32_t i = 0; i < list.Count(); ++i) copy->Add(list.Get(i));
    return copy;
}

TObjectRecycle::~TObjectRecycle() { FreeAll(); }

void TObjectRecycle::Add(TAutoFreeObject* object)
{
    // A pointer already held is not added twice, so it is deleted only once.
    if (std::find(m_objects.begin(), m_objects.end(), object) == m_objects.end()) m_objects.push_back(object);
}

void TObjectRecycle::Remove(TAutoFreeObject* object)
{
    const auto it = std::find(m_objects.begin(), m_objects.end(), object);
    if (it != m_objects.end()) m_objects.erase(it);
}

void TObjectRecycle::FreeAll()
{
    while (!m_objects.empty()) {
        // Erased before the object is destroyed, so the Remove in its destructor finds nothing and
        // does not change the vector inside this loop.
        std::unique_ptr<TAutoFreeObject> first(m_objects.front());
        m_objects.erase(m_objects.begin());
    }
}

void TObjectRecycle::Free(TAutoFreeObject* object)
{
    const auto it = std::find(m_objects.begin(), m_objects.end(), object);
    if (it == m_objects.end()) return;
    std::unique_ptr<TAutoFreeObject> owned(*it);
    m_objects.erase(it);
}

TObjectRecycle& GetObjectRecycle() { return qs::App::Instance().GetOrCreate<TObjectRecycle>(); }

TAutoFreeObject::TAutoFreeObject() : m_recycle(&GetObjectRecycle()) {}

// Leaves the recycle list, so a later FreeAll does not delete it a second time.
TAutoFreeObject::~TAutoFreeObject() { m_recycle->Remove(this); }

}  // namespace qs::lib
