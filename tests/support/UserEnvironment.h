// The environment variables through which the program finds the user's folders and programs (the ones the
// README lists). A test program starts with each of them cleared, or set to a private folder of its own,
// so that no test reads or writes the files of whoever started it; fixtures set what they need on top
// (ScopedEnv), and put it back.
#pragma once

#include <string>

namespace qs::test {

class UserEnvironment {
public:
    // The variables: QUILLSTACK_HOME, QUILLSTACK_REGISTRY_DIR, XDG_DESKTOP_DIR and BROWSER are cleared;
    // XDG_CONFIG_HOME (where the registry stand-in lives by default) names a folder made for this program.
    static constexpr const char* kCleared[] = {"QUILLSTACK_HOME", "QUILLSTACK_REGISTRY_DIR",
                                               "XDG_DESKTOP_DIR", "BROWSER"};
    UserEnvironment();
    // Removes the private folder.
    ~UserEnvironment();
    UserEnvironment(const UserEnvironment&) = delete;
    UserEnvironment& operator=(const UserEnvironment&) = delete;
    // The private folder, ending with "/".
    const std::string& Folder() const noexcept { return m_folder; }

private:
    std::string m_folder;
};

}  // namespace qs::test
