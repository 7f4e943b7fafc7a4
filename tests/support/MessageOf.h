// The text of the exception that a piece of code raises, for tests that check messages exactly.
#pragma once

#include <exception>
#include <functional>
#include <string>

namespace qs::test {

// The what() of the exception f raises; "(no error)" when it raises none.
inline std::string MessageOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "(no error)";
}

}  // namespace qs::test
