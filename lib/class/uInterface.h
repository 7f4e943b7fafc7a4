// The base of every object handed out through interfaces. Whether an object frees itself when its last
// interface reference goes is chosen at creation: owned objects (the task's facades, the program-wide
// progress object) are made manual and live until their owner frees them; working objects are made
// auto-free and die with their last reference.
//
// Creation is two-step (construct, then the virtual Initialize) and happens only through Create and
// CreateManual: constructors of descendants take a TCreateKey first, which nothing else can make.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <utility>

#include "platform/base/Error.h"

namespace qs::lib {

class TMyInterfacedObject;

// The root of every reference-counted interface. Interfaces derive from it virtually, so that an object
// implementing several of them holds one count.
class IInterface {
public:
    virtual ~IInterface() = default;
    virtual std::int32_t _AddRef() noexcept = 0;
    virtual std::int32_t _Release() noexcept = 0;
};

// Gives the object behind an interface.
class IMyObject : public virtual IInterface {
public:
    virtual TMyInterfacedObject* GetObject() noexcept = 0;
};

// The one intrusive pointer of the reference-counted interfaces.
template <class T>
class TIntfPtr {
public:
    TIntfPtr() noexcept = default;
    TIntfPtr(std::nullptr_t) noexcept {}
    explicit TIntfPtr(T* p) noexcept : m_p(p)
    {
        if (m_p) m_p->_AddRef();
    }
    TIntfPtr(const TIntfPtr& other) noexcept : TIntfPtr(other.m_p) {}
    template <class U>
    TIntfPtr(const TIntfPtr<U>& other) noexcept : TIntfPtr(static_cast<T*>(other.Get()))
    {
    }
    TIntfPtr(TIntfPtr&& other) noexcept : m_p(std::exchange(other.m_p, nullptr)) {}
    ~TIntfPtr() { Reset(); }
    TIntfPtr& operator=(TIntfPtr other) noexcept
    {
        std::swap(m_p, other.m_p);
        return *this;
    }

    void Reset() noexcept
    {
        if (T* p = std::exchange(m_p, nullptr)) p->_Release();
    }
    T* Get() const noexcept { return m_p; }
    T* operator->() const noexcept { return m_p; }
    T& operator*() const noexcept { return *m_p; }
    explicit operator bool() const noexcept { return m_p != nullptr; }
    bool operator==(const TIntfPtr& other) const noexcept { return m_p == other.m_p; }

private:
    T* m_p = nullptr;
};

// The interface I of an object or of another interface, or an empty pointer when it has none.
template <class I, class From>
TIntfPtr<I> QueryInterface(From* from) noexcept
{
    return TIntfPtr<I>(dynamic_cast<I*>(from));
}

// Raised when an object is freed while interface references to it still exist.
class EAssertionFailed : public qs::Exception {
public:
    using qs::Exception::Exception;
};

class TMyInterfacedObject : public IMyObject {
    struct TManualDeleter;

public:
    // Only Create and CreateManual can make one; descendants' constructors take it first.
    class TCreateKey {
        friend class TMyInterfacedObject;
        TCreateKey() = default;
    };
    template <class T>
    using TManualPtr = std::unique_ptr<T, TManualDeleter>;

    explicit TMyInterfacedObject(TCreateKey) noexcept {}
    ~TMyInterfacedObject() override = default;
    TMyInterfacedObject(const TMyInterfacedObject&) = delete;
    TMyInterfacedObject& operator=(const TMyInterfacedObject&) = delete;

    // An auto-free object, held by its first reference.
    template <class T, class... Args>
    static TIntfPtr<T> Create(Args&&... args)
    {
        return TIntfPtr<T>(Make<T>(true, std::forward<Args>(args)...));
    }
    // A manual object, owned by the caller; references only count.
    template <class T, class... Args>
    static TManualPtr<T> CreateManual(Args&&... args)
    {
        return TManualPtr<T>(Make<T>(false, std::forward<Args>(args)...));
    }

    std::int32_t _AddRef() noexcept override;
    std::int32_t _Release() noexcept override;
    TMyInterfacedObject* GetObject() noexcept override { return this; }
    bool AutoFree() const noexcept { return m_autoFree; }
    std::int32_t RefCount() const noexcept { return m_refCount.load(); }

protected:
    // Set-up of descendants; runs once, after construction, while AutoFree is still false.
    virtual void Initialize() {}

private:
    friend void FreeInterfacedObject(TMyInterfacedObject* object);

    struct TManualDeleter {
        void operator()(TMyInterfacedObject* object) const noexcept;
    };

    template <class T, class... Args>
    static T* Make(bool autoFree, Args&&... args)
    {
        std::unique_ptr<T> object(new T(TCreateKey(), std::forward<Args>(args)...));
        static_cast<TMyInterfacedObject&>(*object).Initialize();
        object->m_autoFree = autoFree;
        return object.release();
    }

    std::atomic<std::int32_t> m_refCount{0};
    bool m_autoFree = false;
};

template <class T>
using TManualPtr = TMyInterfacedObject::TManualPtr<T>;

// The object behind an interface, or nullptr when there is none or it is not one of ours.
TMyInterfacedObject* ObjectOfInterface(IInterface* intf) noexcept;

// Frees an object after asserting that nobody holds it; EAssertionFailed (the object kept) otherwise.
void FreeInterfacedObject(TMyInterfacedObject* object);
template <class T>
void FreeInterfacedObject(TManualPtr<T>& object)
{
    if (!object) return;
    FreeInterfacedObject(static_cast<TMyInterfacedObject*>(object.get()));
    (void)object.release();
}

}  // namespace qs::lib
