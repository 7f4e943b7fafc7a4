// Error types shared by the whole program.
#pragma once

#include <exception>
#include <string>

namespace qs {

// Every failure the program reports carries its message text exactly as it is shown to the user.
class Exception : public std::exception {
public:
    explicit Exception(std::string message) : m_message(std::move(message)) {}
    const char* what() const noexcept override { return m_message.c_str(); }
    const std::string& Message() const noexcept { return m_message; }

private:
    std::string m_message;
};

// The silent abort: raised when the user cancels a long operation. It has no message and is never shown.
class EAbort : public std::exception {
public:
    const char* what() const noexcept override { return ""; }
};

// Raises the silent abort.
[[noreturn]] void Abort();

}  // namespace qs
