/*
 * Makes a private temporary folder, unsets each variable in kCleared, and points XDG_CONFIG_HOME
 * at that folder's "config" subfolder. The destructor removes the folder and ignores errors.
 */
#include "tests/support/UserEnvironment.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace qs::test {

UserEnvironment::UserEnvironment()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "qs-test-user-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot make " + pattern);
    m_folder = pattern + "/";
    for (const char* name : kCleared) ::unsetenv(name);
    ::setenv("XDG_CONFIG_HOME", (m_folder + "config").c_str(), 1);
}

UserEnvironment::~UserEnvironment()
{
    std::error_code ec;
    std::filesystem::remove_all(m_folder, ec);
}

}  // namespace qs::test
