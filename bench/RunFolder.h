// The private folder of a bench run: made once under /tmp, named after the bench, "/" at its end.
#pragma once

#include <unistd.h>

#include <stdexcept>
#include <string>

namespace qs::bench {

inline std::string MakeRunFolder(const std::string& bench)
{
    std::string tmpl = "/tmp/qs-" + bench + "-bench-XXXXXX";
    if (!::mkdtemp(tmpl.data())) throw std::runtime_error("cannot make " + tmpl);
    return tmpl + "/";
}

}  // namespace qs::bench
