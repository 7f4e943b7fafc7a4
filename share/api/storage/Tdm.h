// The data module: the program's one table engine (with the index and lock layer joined to it), through
// which every report data table, unit list and submit log opens its table. Owned by the App object.
#pragma once

#include "platform/xbase/Engine.h"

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

}  // namespace qs::api
