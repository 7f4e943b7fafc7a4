// TIntList: a growable list of 32-bit integers (row and column sets, selections, record numbers) with
// optional sorting, a duplicates rule for sorted lists, a change event and replaceable errors.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/Error.h"

namespace qs::lib {

class EListError : public qs::Exception {
public:
    using qs::Exception::Exception;
};

// Raises the list index error of every list of the library ("List index out of bounds (5)").
[[noreturn]] void RaiseListIndexError(std::int64_t index);

class TIntList {
public:
    enum TDuplicates : std::uint8_t { dupIgnore = 0, dupAccept = 1, dupError = 2 };
    enum TNotifyAction : std::uint8_t { lnAdded = 0, lnDeleted = 2 };
    static constexpr std::int32_t kMaxListSize = 134217727;

    TIntList() = default;
    virtual ~TIntList();
    TIntList(const TIntList&) = delete;
    TIntList& operator=(const TIntList&) = delete;

    std::int32_t Add(std::int32_t value);
    void Delete(std::int32_t index);
    std::int32_t Get(std::int32_t index) const;
    void Put(std::int32_t index, std::int32_t value);
    std::int32_t IndexOf(std::int32_t value) const;
    bool Find(std::int32_t value, std::int32_t& index) const;
    void SetCapacity(std::int32_t capacity);
    void SetCount(std::int32_t count);
    void SetSorted(bool sorted);
    void Sort();
    void CustomSort(const std::function<int(const TIntList&, std::int32_t, std::int32_t)>& compare);
    void AddList(const TIntList& other);
    const std::int32_t* GetList() const noexcept { return m_items.data(); }
    virtual void Clear();

    std::int32_t Count() const noexcept { return static_cast<std::int32_t>(m_items.size()); }
    std::int32_t Capacity() const noexcept { return m_capacity; }
    bool Sorted() const noexcept { return m_sorted; }
    TDuplicates Duplicates = dupIgnore;
    std::function<void(TIntList&)> OnChange;

protected:
    virtual void Grow();
    virtual void Notify(std::int32_t value, TNotifyAction action);
    // Raises msg with data in place of its "%d".
    [[noreturn]] virtual void Error(std::string_view msg, std::int32_t data) const;

private:
    void CheckIndex(std::int32_t index) const;
    void Insert(std::int32_t index, std::int32_t value);

    std::vector<std::int32_t> m_items;
    std::int32_t m_capacity = 0;  // kept apart from the vector's, so that growth follows Grow
    bool m_sorted = false;
};

// The values each followed by sep ("1,2,3,").
std::string IntListToStr(const TIntList& list, std::string_view sep);
std::unique_ptr<TIntList> CloneIntList(const TIntList& list);

class TAutoFreeObject;

// Objects that nobody owns are registered here; whatever is still alive when the program ends (when the
// App that owns the recycle goes) is freed then, oldest first.
class TObjectRecycle {
public:
    TObjectRecycle() = default;
    ~TObjectRecycle();
    TObjectRecycle(const TObjectRecycle&) = delete;
    TObjectRecycle& operator=(const TObjectRecycle&) = delete;

    void Add(TAutoFreeObject* object);
    void Remove(TAutoFreeObject* object);
    void FreeAll();
    // Frees a registered object now.
    void Free(TAutoFreeObject* object);
    int Count() const noexcept { return static_cast<int>(m_objects.size()); }

private:
    std::vector<TAutoFreeObject*> m_objects;  // owned
};

// The program-wide recycle, owned by the App, made on first use.
TObjectRecycle& GetObjectRecycle();

class TAutoFreeObject {
public:
    virtual ~TAutoFreeObject();
    TAutoFreeObject(const TAutoFreeObject&) = delete;
    TAutoFreeObject& operator=(const TAutoFreeObject&) = delete;

    // A new object, owned by the program-wide recycle.
    template <class T, class... Args>
    static T* Create(Args&&... args)
    {
        auto object = std::make_unique<T>(std::forward<Args>(args)...);
        GetObjectRecycle().Add(object.get());
        return object.release();
    }

protected:
    TAutoFreeObject();

private:
    TObjectRecycle* m_recycle;
};

}  // namespace qs::lib
