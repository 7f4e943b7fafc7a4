// The App object owns the program-wide singletons (progress object, event hub, menu loader, configuration
// maps, the user-interaction port, ...). Start-up installs them in building order; they are destroyed in
// the reverse order. A test creates an App of its own and installs what it needs.
#pragma once

#include <cstddef>
#include <memory>
#include <typeindex>
#include <utility>
#include <vector>

namespace qs {

class App {
public:
    App();
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    // The App that is current; throws when none exists.
    static App& Instance();
    static bool Exists() noexcept;

    // Installs a singleton of type T (replacing one installed before) and returns it.
    template <class T>
    T& Install(std::unique_ptr<T> object)
    {
        T& ref = *object;
        Put(std::type_index(typeid(T)), SlotOf<T>(),
            Holder{object.release(), [](void* p) { delete static_cast<T*>(p); }});
        return ref;
    }

    // Creates the singleton of type T on first use (the configuration maps and the undo factory are made
    // when first needed).
    template <class T, class... Args>
    T& GetOrCreate(Args&&... args)
    {
        if (T* p = Find<T>()) return *p;
        return Install(std::make_unique<T>(std::forward<Args>(args)...));
    }

    // The installed singleton of type T, or nullptr.
    template <class T>
    T* Find() const noexcept
    {
        // Hot: calculation reads its switches through here once per cell value.
        const std::size_t slot = SlotOf<T>();
        return slot < m_bySlot.size() ? static_cast<T*>(m_bySlot[slot]) : nullptr;
    }

    // The installed singleton of type T; throws when it was never installed.
    template <class T>
    T& Get() const
    {
        if (T* p = Find<T>()) return *p;
        ThrowMissing(typeid(T).name());
    }

    // Destroys the singleton of type T if one is installed.
    template <class T>
    void Remove()
    {
        Erase(std::type_index(typeid(T)), SlotOf<T>());
    }

private:
    struct Holder {
        void* object;
        void (*destroy)(void*);
    };
    struct Entry {
        std::type_index type;
        std::size_t slot;
        Holder holder;
    };

    // Each singleton type gets a small number on first use, so that finding it is one index.
    static std::size_t NewSlot() noexcept;
    template <class T>
    static std::size_t SlotOf() noexcept
    {
        static const std::size_t slot = NewSlot();
        return slot;
    }

    void Put(std::type_index type, std::size_t slot, Holder holder);
    void Erase(std::type_index type, std::size_t slot);
    [[noreturn]] static void ThrowMissing(const char* typeName);

    std::vector<Entry> m_entries;  // in installation order
    std::vector<void*> m_bySlot;   // the installed object of each slot, or nullptr
    App* m_previous;
};

}  // namespace qs
