#include "share/api/storage/Tdm.h"

#include "platform/base/App.h"
#include "platform/ui/UserInteraction.h"
#include "platform/xbase/Index.h"
#include "platform/xbase/Table.h"

namespace qs::api {

Tdm::Tdm()
{
    xbase::TableIndex::Install(m_engine);
    // What the engine mended on its own (an index rebuilt on open) is told to the user.
    m_engine.onNotice = [](const std::string& text) { ui::ShowInfo(text); };
    // An index found not to follow its table during a walk: the user is asked whether to rebuild it now.
    m_engine.onRepairOffer = [](const std::string& text) { return ui::Confirm(text); };
}

Tdm& dm() { return App::Instance().GetOrCreate<Tdm>(); }

std::unique_ptr<xbase::Table> OpenWithIndex(xbase::Engine& engine, const std::string& path)
{
    const bool autoOpen = engine.autoOpen;
    engine.autoOpen = true;
    try {
        auto table = xbase::Table::Open(engine, path);
        engine.autoOpen = autoOpen;
        return table;
    } catch (...) {
        engine.autoOpen = autoOpen;
        throw;
    }
}

}  // namespace qs::api
