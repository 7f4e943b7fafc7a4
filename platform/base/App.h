// The App object owns the program-wide singletons (progress object, event hub, menu loader, configuration
// maps, the user-interaction port, ...). Start-up installs them in building order; they are destroyed in
// the reverse order. A test creates an App of its own and installs what it needs.
#pragma once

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
        Put(std::type_index(typeid(T)), Holder{object.release(), [](void* p) { delete static_cast<T*>(p); }});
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
        return static_cast<T*>(Lookup(std::type_index(typeid(T))));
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
        Erase(std::type_index(typeid(T)));
    }

private:
    struct Holder {
        void* object;
        void (*destroy)(void*);
    };
    struct Entry {
        std::type_index type;
        Holder holder;
    };

    void Put(std::type_index type, Holder holder);
    void* Lookup(std::type_index type) const noexcept;
    void Erase(std::type_index type);
    [[noreturn]] static void ThrowMissing(const char* typeName);

    std::vector<Entry> m_entries;  // in installation order
    App* m_previous;
};

}  // namespace qs
