// The data module: the program's one table engine (with the index and lock layer joined to it), through
// which every report data table, unit list and submit log opens its table. Owned by the App object.
#pragma once

#include "platform/xbase/Engine.h"

#include <memory>
#include <string>

namespace qs::xbase {
class Table;
}

namespace qs::api {

class Tdm {
public:
    Tdm();
    Tdm(const Tdm&) = delete;
    Tdm& operator=(const Tdm&) = delete;

    xbase::Engine& CBEngine1() noexcept { return m_engine; }

private:
    xbase::Engine m_engine;
};

// The App's data module, made on first use.
Tdm& dm();

// Opens a table with its production index whatever the engine's automatic opening is set to; throws
// the engine's error.
std::unique_ptr<xbase::Table> OpenWithIndex(xbase::Engine& engine, const std::string& path);

}  // namespace qs::api
