// A condition as the pair of its source text and its compiled text.
#pragma once

#include <string>

namespace qs::lib {

struct TExp {
    std::string zz;  // the condition as written
    std::string hz;  // its compiled text
};

}  // namespace qs::lib
