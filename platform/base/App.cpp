/*
 * Keeps each installed singleton twice: in m_entries, in installation order, which drives
 * replacement and the reverse-order teardown, and in m_bySlot, indexed by the type's slot, for
 * one-index lookup. Each App becomes current when built and restores the previous one when
 * destroyed.
 */
#include "platform/base/App.h"

#include "platform/base/Error.h"

#include <atomic>
#include <string>

namespace qs {

namespace {
constinit App* g_current = nullptr;
}

App::App() : m_previous(g_current) { g_current = this; }

App::~App()
{
    // Reverse order of installation: later singletons may use earlier ones while they go.
    while (!m_entries.empty()) {
        const Entry e = m_entries.back();
        m_entries.pop_back();
        // The slot is cleared before the object is destroyed, so it can no longer be found while
        // its destructor runs.
        m_bySlot[e.slot] = nullptr;
        const Holder h = e.holder;
        h.destroy(h.object);
    }
    g_current = m_previous;
}

App& App::Instance()
{
    if (!g_current) throw Exception("no App object exists");
    return *g_current;
}

bool App::Exists() noexcept { return g_current != nullptr; }

std::size_t App::NewSlot() noexcept
{
    // Slots are numbered across the whole process, so every App shares them.
    static std::atomic<std::size_t> next{0};
    return next.fetch_add(1, std::memory_order_relaxed);
}

void App::Put(std::type_index type, std::size_t slot, Holder holder)
{
    // Destroys any earlier singleton of this type first, so each type keeps one entry.
    Erase(type, slot);
    m_entries.push_back(Entry{type, slot, holder});
    if (slot >= m_bySlot.size()) m_bySlot.resize(slot + 1, nullptr);
    m_bySlot[slot] = holder.object;
}

void App::Erase(std::type_index type, std::size_t slot)
{
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
        if (it->type == type) {
            Holder h = it->holder;
            m_entries.erase(it);
            m_bySlot[slot] = nullptr;
            h.destroy(h.object);
            return;
        }
    }
}

void App::ThrowMissing(const char* typeName)
{
    throw Exception(std::string("program singleton not installed: ") + typeName);
}

}  // namespace qs
