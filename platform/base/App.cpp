#include "platform/base/App.h"

#include "platform/base/Error.h"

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
        Holder h = m_entries.back().holder;
        m_entries.pop_back();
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

void App::Put(std::type_index type, Holder holder)
{
    Erase(type);
    m_entries.push_back(Entry{type, holder});
}

void* App::Lookup(std::type_index type) const noexcept
{
    for (const Entry& e : m_entries)
        if (e.type == type) return e.holder.object;
    return nullptr;
}

void App::Erase(std::type_index type)
{
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
        if (it->type == type) {
            Holder h = it->holder;
            m_entries.erase(it);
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
